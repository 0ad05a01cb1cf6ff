/*
 * Gives the fixed answers shared by event enumerations: type and class come from the class object,
 * the event size from CalcEvent, and the remaining slots return constants. Apart from Reserved6,
 * methods with an out pointer refuse null with E_POINTER before writing.
 */
#include "analysis/CalcEnumEventBase.h"

#include "analysis/CalcEvent.h"

namespace CalcEnums {

CalcEnumEventBase::CalcEnumEventBase(IUnknown* source, IHFWClassObject* classObject) noexcept
    : source_(source), classObject_(classObject)
{
}

// Copies the two uncounted pointers without AddRef, so the copy depends on the same outside
// lifetimes as the original.
CalcEnumEventBase::CalcEnumEventBase(const CalcEnumEventBase& other) noexcept
    : Unknown(other), source_(other.source_), classObject_(other.classObject_)
{
}

STDMETHODIMP CalcEnumEventBase::GetTypeId(HostId* typeId)
{
    if (typeId == nullptr)
        return E_POINTER;
    if (classObject_ == nullptr) {
        *typeId = 0;
        return E_FAIL;
    }
    classObject_->GetTypeId(typeId);
    return S_OK;
}

STDMETHODIMP CalcEnumEventBase::GetClassObject(IHFWClassObject** classObject)
{
    // A missing class object is not an error here, unlike in GetTypeId: the caller gets null with
    // S_OK and must test the pointer.
    if (classObject == nullptr)
        return E_POINTER;
    *classObject = classObject_;
    if (classObject_ != nullptr)
        classObject_->AddRef();
    return S_OK;
}

STDMETHODIMP CalcEnumEventBase::GetFlags(LONG_PTR, LONG flag, ULONG* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = flag != 0 ? CALCENUM_ONLINE : 0;
    return S_OK;
}

STDMETHODIMP CalcEnumEventBase::Reserved12(LONG_PTR, LONG_PTR, LONG_PTR) { return S_OK; }

STDMETHODIMP CalcEnumEventBase::Reserved13(LONG_PTR, LONG_PTR, LONG_PTR) { return S_OK; }

STDMETHODIMP CalcEnumEventBase::Reserved15(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = 0;
    return S_OK;
}

STDMETHODIMP CalcEnumEventBase::GetEventClassId(HostId* eventClass)
{
    if (eventClass == nullptr)
        return E_POINTER;
    *eventClass = CALCENUM_VALUE_EVENTS;
    return S_OK;
}

STDMETHODIMP CalcEnumEventBase::Reserved6(LONG_PTR, LONG* out)
{
    // The out pointer is optional in this slot, and the result is E_NOTIMPL either way.
    if (out != nullptr)
        *out = 0;
    return E_NOTIMPL;
}

STDMETHODIMP CalcEnumEventBase::GetEventSize(LONG* bytes)
{
    if (bytes == nullptr)
        return E_POINTER;
    *bytes = static_cast<LONG>(sizeof(CalcEvent));
    return S_OK;
}

STDMETHODIMP CalcEnumEventBase::Reserved9(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = 0;
    return S_OK;
}

} // namespace CalcEnums
