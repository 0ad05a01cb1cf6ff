// Bases of the module's static calculation class objects: the channel-calculation class (ICalculationClass),
// the class of its settings objects (IPersistClassObject) and the event-enumeration class (ICalcEnumClass2
// with ICalcNumericParamsFuncClass). Each answers the IHFWClassObject slots from its CalcClassRecord.
#pragma once

#include "core/CComObjectRoot.h"
#include "core/SimpleUnknownImp.h"
#include "core/String.h"
#include "hostframework/CalcClassRecord.h"
#include "hostframework/HFWClassObject.h"
#include "platform/hostsdk/Calc.h"
#include "platform/hostsdk/CalcEnum.h"

namespace CalcClassDetail {
// The IHFWClassObject slots over a record and a name.
HRESULT GetTypeId(CalcClassRecord& record, HostId* typeId);
// Gives the record's own GUID pointer, not a copy, so the caller must not free it.
HRESULT GetCategory(const CalcClassRecord& record, const GUID** category);
// An empty name gives a null BSTR with S_OK, so callers must accept null on success; otherwise the
// caller frees the string with SysFreeString.
HRESULT GetName(const KVT::String& name, BSTR* out);
// S_OK when the GUIDs match, S_FALSE when they differ or category is null; the record's own
// category must not be null.
HRESULT IsCategory(const CalcClassRecord& record, const GUID* category);
// The caller gets a reference of its own and must release it; text may be a temporary.
HRESULT HandString(const KVT::String& text, KVT::IKVTString** out);
} // namespace CalcClassDetail

// A static channel-calculation class object: AddRef and Release count nothing.
class CalcClassBase : public ICalculationClass, public HFWClassObject {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    // A constant 1 tells nothing about users: no Release ends the object, so its lifetime must
    // cover that of every pointer handed out.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    // Not a pure read: the first success writes the id into the record, where later calls find it.
    STDMETHODIMP GetTypeId(HostId* typeId) override { return CalcClassDetail::GetTypeId(record_, typeId); }
    STDMETHODIMP GetCategory(const GUID** category) override { return CalcClassDetail::GetCategory(record_, category); }
    STDMETHODIMP GetName(BSTR* name) override { return CalcClassDetail::GetName(Name(), name); }
    STDMETHODIMP IsCategory(const GUID* category) override { return CalcClassDetail::IsCategory(record_, category); }
    STDMETHODIMP GetNameString(KVT::IKVTString** name) override { return CalcClassDetail::HandString(Name(), name); }
    STDMETHODIMP GetDescription(KVT::IKVTString** text) override
    {
        return CalcClassDetail::HandString(Description(), text);
    }
    STDMETHODIMP GetValue(LONG* value) override;

    // Lent without AddRef, which would count nothing here anyway.
    IHFWClassObject* GetClassObject() override { return this; }

protected:
    // Keeps a reference to the record, not a copy, so the record must outlive this object, and a
    // type id cached there serves whatever else uses the same record.
    explicit CalcClassBase(CalcClassRecord& record) noexcept : record_(record) {}
    ~CalcClassBase() override = default;
    // Supplied by the derived template from its parameter's statics and called on each name
    // request. It must not be called from this constructor, where the override isn't in place yet.
    virtual KVT::String Name() const = 0;
    virtual KVT::String Description() const = 0;

private:
    CalcClassRecord& record_;
};

// The class of a calculation's settings objects; made on the heap, counted on CComObjectRoot.
class CalcSettingClassBase : public IPersistClassObject, public HFWClassObject, public KVT::CComObjectRoot {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    // Unlike the two static classes, this one is really counted: CalcClass holds the first
    // reference, and others may keep the object beyond it.
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefCount(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseCount(); }

    STDMETHODIMP GetTypeId(HostId* typeId) override { return CalcClassDetail::GetTypeId(record_, typeId); }
    STDMETHODIMP GetCategory(const GUID** category) override { return CalcClassDetail::GetCategory(record_, category); }
    STDMETHODIMP GetName(BSTR* name) override { return CalcClassDetail::GetName(Name(), name); }
    STDMETHODIMP IsCategory(const GUID* category) override { return CalcClassDetail::IsCategory(record_, category); }

    // Returned without AddRef: a caller who keeps the pointer past the life of their own reference
    // must add one.
    IHFWClassObject* GetClassObject() override { return this; }

protected:
    // Starts with one reference, the owner's.
    explicit CalcSettingClassBase(CalcClassRecord& record) noexcept : KVT::CComObjectRoot(1), record_(record) {}
    ~CalcSettingClassBase() override = default;
    virtual KVT::String Name() const = 0;

private:
    CalcClassRecord& record_;
};

namespace CalcEnums {

// A static event-enumeration class object that offers its enumeration as functions with numeric
// parameters. AddRef and Release count nothing.
class CalcEnumClassBase2 : public ICalcEnumClass2, public ICalcNumericParamsFuncClass, public HFWClassObject {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP GetTypeId(HostId* typeId) override { return CalcClassDetail::GetTypeId(record_, typeId); }
    STDMETHODIMP GetCategory(const GUID** category) override { return CalcClassDetail::GetCategory(record_, category); }
    STDMETHODIMP GetName(BSTR* name) override { return CalcClassDetail::GetName(Name(), name); }
    STDMETHODIMP IsCategory(const GUID* category) override { return CalcClassDetail::IsCategory(record_, category); }
    STDMETHODIMP GetNameString(KVT::IKVTString** name) override { return CalcClassDetail::HandString(Name(), name); }
    STDMETHODIMP GetDescription(KVT::IKVTString** text) override
    {
        return CalcClassDetail::HandString(Description(), text);
    }
    STDMETHODIMP GetValue(LONG* value) override;
    // Out 0, E_NOTIMPL.
    STDMETHODIMP Reserved10(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR,
                            LONG_PTR* out) override;
    // E_INVALIDARG.
    STDMETHODIMP Reserved7(LONG_PTR, LONG_PTR) override { return E_INVALIDARG; }

    // Named through ICalcEnumClass2, so that it is the same pointer QueryInterface gives for
    // IID_IHFWClassObject; the other interface base sits at a different address.
    IHFWClassObject* GetClassObject() override { return static_cast<ICalcEnumClass2*>(this); }

protected:
    explicit CalcEnumClassBase2(CalcClassRecord& record) noexcept : record_(record) {}
    ~CalcEnumClassBase2() override = default;
    virtual KVT::String Name() const = 0;
    virtual KVT::String Description() const = 0;
    // Not const, because TypeId fills the cache in the record; the enumeration template calls it
    // in GetFunctionInfo.
    CalcClassRecord& Record() noexcept { return record_; }

private:
    CalcClassRecord& record_;
};

} // namespace CalcEnums
