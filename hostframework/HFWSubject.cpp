/*
 * Forwards the subject's operations to a registry pointer fetched once, at construction. A subject
 * built while the host has no registry therefore keeps answering E_FAIL, even if one appears
 * later. The registry is given the subject's address, which is why the destructor removes it.
 */
#include "hostframework/HFWSubject.h"

#include "hostframework/HostServices.h"

HFWSubject::HFWSubject() : registry_(GetSubjectRegistry()) {}

HFWSubject::~HFWSubject()
{
    if (registry_ != nullptr)
        registry_->RemoveSubject(this);
}

STDMETHODIMP HFWSubject::Raise(HostId eventId, const HFWParameterBlock* params)
{
    return registry_ != nullptr ? registry_->Raise(this, eventId, params) : E_FAIL;
}

STDMETHODIMP HFWSubject::SetValue1(LONG_PTR value)
{
    return registry_ != nullptr ? registry_->SetValue1(this, value) : E_FAIL;
}

STDMETHODIMP HFWSubject::SetValue2(LONG_PTR value)
{
    return registry_ != nullptr ? registry_->SetValue2(this, value) : E_FAIL;
}

STDMETHODIMP HFWSubject::Attach(IObserver* observer, HostId eventId, LONG_PTR value)
{
    return registry_ != nullptr ? registry_->Attach(this, observer, eventId, value) : E_FAIL;
}
