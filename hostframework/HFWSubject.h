// A subject that keeps no state of its own: every operation is forwarded to the host's subject registry with
// the subject as first argument. It lives inside its owner (no reference counting) and removes itself from
// the registry when destroyed.
#pragma once

#include "hostframework/EventTable.h"

class HFWSubject : public NoDeleteUnknownImp1<ISubject> {
public:
    // The host's subject registry unless another is given.
    HFWSubject();
    explicit HFWSubject(ISubjectRegistry* registry) noexcept : registry_(registry) {}
    HFWSubject(const HFWSubject&) = delete;
    HFWSubject& operator=(const HFWSubject&) = delete;
    ~HFWSubject() override;

    // ISubject. E_FAIL without a registry.
    STDMETHODIMP Raise(HostId eventId, const HFWParameterBlock* params) override;
    STDMETHODIMP SetValue1(LONG_PTR value) override;
    STDMETHODIMP SetValue2(LONG_PTR value) override;
    STDMETHODIMP Attach(IObserver* observer, HostId eventId, LONG_PTR value) override;

private:
    ISubjectRegistry* registry_;
};
