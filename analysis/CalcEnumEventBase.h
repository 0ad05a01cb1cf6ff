// The common base of the module's event enumerations: one object with the host's two enumeration
// interfaces, ICalcEnum at the object and IEnumEventEx as its second part, under one interlocked
// reference count that starts at 1 (the creator's reference).
//
// The base answers the slots that every enumeration answers alike; each enumeration fills the rest.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "platform/hostsdk/CalcEnum.h"

KVT_INTERFACE_ID(ICalcEnum, IID_ICalcEnum);
KVT_INTERFACE_ID(IEnumEventEx, IID_IEnumEventEx);

namespace CalcEnums {

class CalcEnumEventBase : public SimpleUnknownImp2<ICalcEnum, IEnumEventEx, 1> {
    using Unknown = SimpleUnknownImp2<ICalcEnum, IEnumEventEx, 1>;

public:
    // ICalcEnum
    // The type id of the class object (its GetTypeId). E_FAIL and 0 for an enumeration without one.
    STDMETHODIMP GetTypeId(HostId* typeId) override;
    // The class object with a reference for the caller; null for an enumeration without one.
    STDMETHODIMP GetClassObject(IHFWClassObject** classObject) override;
    // CALCENUM_ONLINE when flag is non-zero, else 0.
    STDMETHODIMP GetFlags(LONG_PTR ignored, LONG flag, ULONG* flags) override;
    STDMETHODIMP Reserved12(LONG_PTR value1, LONG_PTR value2, LONG_PTR value3) override;
    STDMETHODIMP Reserved13(LONG_PTR value1, LONG_PTR value2, LONG_PTR value3) override;
    // 0.
    STDMETHODIMP Reserved15(LONG* value) override;
    // CALCENUM_VALUE_EVENTS.
    STDMETHODIMP GetEventClassId(HostId* eventClass) override;

    // IEnumEventEx
    // Out 0, E_NOTIMPL.
    STDMETHODIMP Reserved6(LONG_PTR value, LONG* out) override;
    // sizeof(CalcEvent).
    STDMETHODIMP GetEventSize(LONG* bytes) override;
    // 0.
    STDMETHODIMP Reserved9(LONG* value) override;

    // What the enumeration was created for (not counted).
    IUnknown* Source() const noexcept { return source_; }

protected:
    // source and classObject are not counted: both outlive the enumeration.
    CalcEnumEventBase(IUnknown* source, IHFWClassObject* classObject) noexcept;
    // A copy is a new object with a count of 1, made for the same source and class.
    CalcEnumEventBase(const CalcEnumEventBase& other) noexcept;
    CalcEnumEventBase& operator=(const CalcEnumEventBase&) = delete;
    ~CalcEnumEventBase() override = default;

private:
    IUnknown* source_;
    IHFWClassObject* classObject_;
};

} // namespace CalcEnums
