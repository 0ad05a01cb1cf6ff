/*
 * Makes an inner view class object for each valid request and queries it for the interface asked
 * for.
 */
#include "host/framework/ViewClassService.h"

#include "host/framework/InnerViewClass.h"

void* ViewClassService::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IViewClassService)
        return static_cast<IViewClassService*>(this);
    return nullptr;
}

STDMETHODIMP ViewClassService::CreateInstance(IUnknown* outer, REFIID iid, void** inner)
{
    if (inner == nullptr)
        return E_POINTER;
    *inner = nullptr;
    if (outer != nullptr && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    auto* made = new InnerViewClass(outer);
    // Held across the query; the hold is dropped whether or not iid was answered.
    made->HoldOwn();
    const HRESULT hr = made->NonDelegating()->QueryInterface(iid, inner);
    made->DropOwn();
    // Failed requests are not recorded.
    if (SUCCEEDED(hr))
        calls_.push_back({outer, *inner});
    return hr;
}
