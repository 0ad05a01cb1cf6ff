// An IEnumInterface over a constant array of GUID pointers.
//
// The array belongs to the owner object (a view class, for one): the enumerator keeps a reference to the
// owner, when there is one, so the array outlives every enumerator and clone made over it.
#pragma once

#include "core/CComObjectRoot.h"
#include "platform/hostsdk/Views.h"

namespace KVTCOM {

class IterEnum final : public IEnumInterface, public KVT::CComObjectRoot {
public:
    // count ids from ids, the cursor at position; owner may be null. The count starts at 0.
    IterEnum(const GUID* const* ids, ULONG count, IUnknown* owner, ULONG position = 0);

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefCount(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseCount(); }

    STDMETHODIMP Next(ULONG count, const GUID** ids, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumInterface** copy) override;

private:
    ~IterEnum() override;

    const GUID* const* ids_;
    ULONG count_;
    ULONG position_;
    IUnknown* owner_;
};

} // namespace KVTCOM
