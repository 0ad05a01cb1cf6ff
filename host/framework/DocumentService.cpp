#include "host/framework/DocumentService.h"

#include "host/framework/InnerDocument.h"

void* DocumentService::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IDocumentService)
        return static_cast<IDocumentService*>(this);
    return nullptr;
}

STDMETHODIMP DocumentService::CreateInnerDocument(ICustomDocClass* documentClass, IUnknown* hostObject,
                                                  ICustomDocument2* document, ULONG flags, IUnknown** inner)
{
    if (inner == nullptr)
        return E_POINTER;
    // A module document's first base is its ICustomDocument2, an IUnknown-derived interface at the start
    // of the object, so the pointer is the document's controlling IUnknown.
    auto* made = new InnerDocument(reinterpret_cast<IUnknown*>(document), hostObject, flags);
    *inner = made->NonDelegating();
    (*inner)->AddRef();
    calls_.push_back({documentClass, hostObject, document, flags, *inner});
    return S_OK;
}
