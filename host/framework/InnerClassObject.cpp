/*
 * Answers two interface ids for the aggregating class object and takes none of its commands. Find
 * returns a plain pointer; the own IUnknown in InnerObject then adds the reference, which counts
 * on the outer.
 */
#include "host/framework/InnerClassObject.h"

void* InnerClassObject::Find(REFIID iid)
{
    if (iid == IID_IHostDocumentClass)
        return static_cast<IHostDocumentClass*>(this);
    if (iid == IID_IHFWCommandHandler)
        return static_cast<IHFWCommandHandler*>(this);
    return nullptr;
}

STDMETHODIMP InnerClassObject::Execute(HostId /*commandId*/)
{
    ++commands_;
    return S_FALSE;
}

STDMETHODIMP InnerClassObject::Update(HostId /*commandId*/, ICommandUI* /*state*/)
{
    ++commands_;
    return S_FALSE;
}

STDMETHODIMP InnerClassObject::Dispatch(HostId /*commandId*/, LONG /*kind*/, LONG_PTR /*value1*/, LONG_PTR /*value2*/)
{
    ++commands_;
    return S_FALSE;
}
