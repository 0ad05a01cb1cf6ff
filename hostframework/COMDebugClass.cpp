/*
 * Answers IObjInfo itself and leaves every other interface, IUnknown included, to the owner, so
 * the object's COM identity stays the owner's.
 */
#include "hostframework/COMDebugClass.h"

#include "hostframework/HostServices.h"

STDMETHODIMP COMDebugClass::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IObjInfo) {
        *out = static_cast<IObjInfo*>(this);
        AddRef();
        return S_OK;
    }
    return owner_->QueryInterface(iid, out);
}

STDMETHODIMP COMDebugClass::GetName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = SysAllocString(ObjectName().c_str());
    // An empty name still gives a BSTR; null means that the allocation failed.
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

void COMDebugClass::ReportTo(HostId eventId)
{
    if (IObjectTracker* tracker = GetObjectTracker())
        tracker->TrackObject(eventId, this);
}
