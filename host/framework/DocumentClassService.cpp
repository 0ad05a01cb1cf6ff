#include "host/framework/DocumentClassService.h"

#include "host/framework/InnerClassObject.h"

void* DocumentClassService::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IDocumentClassService)
        return static_cast<IDocumentClassService*>(this);
    return nullptr;
}

STDMETHODIMP DocumentClassService::CreateInnerClass(IUnknown** inner, ICustomDocClass* outer, LONG innerFlag)
{
    if (inner == nullptr)
        return E_POINTER;
    // ICustomDocClass derives from IUnknown alone and opens the class object, so its pointer is the
    // class's controlling IUnknown.
    auto* made = new InnerClassObject(reinterpret_cast<IUnknown*>(outer), innerFlag);
    *inner = made->NonDelegating();
    (*inner)->AddRef();
    calls_.push_back({outer, innerFlag, *inner});
    return S_OK;
}
