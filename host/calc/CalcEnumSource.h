// The source object the host creates an event enumeration on: it leads the enumeration to the data
// document whose child data (the module's analysis) it reads.
#pragma once

#include "core/COMPtr.h"
#include "platform/hostsdk/CalcEnum.h"

namespace hostcalc {

class CalcEnumSource final : public ICalcEnumSource {
public:
    // Starts with one reference for the creator; dataDocument (may be null) is kept with a reference.
    explicit CalcEnumSource(IUnknown* dataDocument) : dataDocument_(dataDocument) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ICalcEnumSource) {
            *out = static_cast<ICalcEnumSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG count = InterlockedDecrement(&refCount_);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    // The data document with a reference for the caller; S_FALSE and null without one.
    STDMETHODIMP GetDataDocument(IUnknown** dataDocument) override
    {
        if (dataDocument == nullptr)
            return E_POINTER;
        *dataDocument = dataDocument_.Get();
        if (*dataDocument == nullptr)
            return S_FALSE;
        (*dataDocument)->AddRef();
        return S_OK;
    }

private:
    ~CalcEnumSource() = default;

    LONG refCount_ = 1;
    KVT::COMPtr<IUnknown> dataDocument_;
};

} // namespace hostcalc
