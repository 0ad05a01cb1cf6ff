// The class-object templates of the module's channel calculations and event enumerations.
//
// CalcClass<Calc> needs of Calc: a constructor (class object, context, channel, creation value); a nested
// Settings (IPersistObject) with a constructor (channel, type) and Load; static ClassRecord(),
// SettingsRecord(), ClassName(), and ShowSettingsDialog(old, application, data document, out, channel).
//
// CalcEnumNumericParamsClass<Enum> needs of Enum: a constructor (source, class object); static
// ClassRecord(), ClassName(), ClassDescription(), FunctionName(), ParameterName(), ParameterUpper(),
// ParameterLower(), FunctionInfoFlags().
#pragma once

#include "hostframework/CalcClassBase.h"

#include <new>

// Makes object, asks it for iid and drops the creation reference: a failed request frees the object.
template <class Object>
HRESULT HandNewObject(Object* object, REFIID iid, void** out)
{
    // Null here is a nothrow new that failed, so callers pass the new expression straight in
    // without a test of their own.
    if (object == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    // After a successful request the count goes from 2 back to 1, the caller's; after a failed one
    // it goes from 1 to 0.
    object->Release();
    return hr;
}

// Joins a calculation's statics to the host's class-object interface. The constructor makes the
// settings class and the destructor gives up the reference to it. New calculations get this object
// as their class, so it must outlive them; their AddRef can't ensure that, since it counts nothing
// here.
template <class Calc>
class CalcClass final : public CalcClassBase {
public:
    // Makes settings objects either fresh (CreateInstance) or filled from a stream (Load); in both
    // cases they start from channel -1 and type 1.
    class SettingsClass final : public CalcSettingClassBase {
    public:
        SettingsClass() : CalcSettingClassBase(Calc::SettingsRecord()) {}

        STDMETHODIMP CreateInstance(LONG_PTR, REFIID iid, void** out) override
        {
            if (out == nullptr)
                return E_POINTER;
            *out = nullptr;
            return HandNewObject(new (std::nothrow) typename Calc::Settings(-1, 1), iid, out);
        }
        STDMETHODIMP Load(LONG_PTR, IBinInStream* stream, IPersistObject** out) override
        {
            if (out == nullptr)
                return E_POINTER;
            auto* settings = new (std::nothrow) typename Calc::Settings(-1, 1);
            *out = settings;
            if (settings == nullptr)
                return E_OUTOFMEMORY;
            return settings->Load(stream);
        }

    private:
        KVT::String Name() const override
        {
            KVT::String name = Calc::ClassName();
            name += L"Settings";
            return name;
        }
    };

    // Links itself, then the settings class, on the static list.
    CalcClass() : CalcClassBase(Calc::ClassRecord()), settingsClass_(new SettingsClass) {}
    // Drops the reference the settings class was born with, as CalcSettingClassBase starts its
    // count at 1; the class lives on while someone else still holds one.
    ~CalcClass() override { settingsClass_->Release(); }

    STDMETHODIMP ShowSettingsDialog(IUnknown* oldSettings, IUnknown* application, IUnknown* dataDocument,
                                    IUnknown** newSettings, LONG channel) override
    {
        return Calc::ShowSettingsDialog(oldSettings, application, dataDocument, newSettings, channel);
    }
    STDMETHODIMP CreateInstance(LONG channel, LONG value, IUnknown* context, IUnknown** calculation) override
    {
        if (calculation == nullptr)
            return E_POINTER;
        *calculation = nullptr;
        if (context == nullptr)
            return E_FAIL;
        return HandNewObject(new (std::nothrow) Calc(this, context, channel, value), IID_IChannelCalcHolder,
                             reinterpret_cast<void**>(calculation));
    }

    SettingsClass* Settings() const noexcept { return settingsClass_; }

private:
    KVT::String Name() const override { return Calc::ClassName(); }
    // Calc supplies no text for a description, unlike Enum further down, so the class name serves
    // for both.
    KVT::String Description() const override { return Calc::ClassName(); }

    SettingsClass* settingsClass_;
};

namespace CalcEnums {

// An enumeration inside an outer host object: its IUnknown goes to the outer object; the non-delegating
// IUnknown counts the enumeration itself. Clones are plain enumerations of their own.
template <class Enum>
class CalcEnumAgg final : public Enum {
public:
    CalcEnumAgg(IUnknown* outer, IUnknown* source, IHFWClassObject* classObject)
        : Enum(source, classObject), outer_(outer), inner_(this)
    {
    }

    // These three reach the outer object, so a client that holds an interface of the enumeration
    // sees the outer object's identity and keeps the outer object alive.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return outer_->QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

    IUnknown* NonDelegatingUnknown() noexcept { return &inner_; }

private:
    // The way to the enumeration's own count. The qualified Enum:: calls go past the overrides
    // above; a plain virtual call would land in outer_, which may ask this object again and
    // recurse without end.
    class Inner final : public IUnknown {
    public:
        explicit Inner(CalcEnumAgg* owner) : owner_(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override
        {
            if (out == nullptr)
                return E_POINTER;
            // IUnknown has to be this object and not the enumeration: the outer object needs a
            // pointer whose Release reaches the inner count.
            if (iid == IID_IUnknown) {
                *out = this;
                AddRef();
                return S_OK;
            }
            return owner_->Enum::QueryInterface(iid, out);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return owner_->Enum::AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return owner_->Enum::Release(); }

    private:
        CalcEnumAgg* owner_;
    };

    // No reference is taken on the outer object: it owns the enumeration, and a reference back
    // would be a cycle that keeps both alive.
    IUnknown* outer_;
    Inner inner_;
};

// Offers Enum to the host as one function with one numeric parameter, so 0 is the only valid index
// in the methods below that take one.
template <class Enum>
class CalcEnumNumericParamsClass final : public CalcEnumClassBase2 {
public:
    CalcEnumNumericParamsClass() : CalcEnumClassBase2(Enum::ClassRecord()) {}

    // ICalcEnumClass2
    STDMETHODIMP CreateEnum(IUnknown* source, ICalcEnum** enumeration) override
    {
        if (enumeration == nullptr)
            return E_POINTER;
        *enumeration = nullptr;
        return HandNewObject(new (std::nothrow) Enum(source, GetClassObject()), IID_ICalcEnum,
                             reinterpret_cast<void**>(enumeration));
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, IUnknown* source, IUnknown** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer == nullptr)
            return HandNewObject(new (std::nothrow) Enum(source, GetClassObject()), IID_IUnknown,
                                 reinterpret_cast<void**>(object));
        // HandNewObject can't be used here: the aggregate's QueryInterface and Release go to the
        // outer object, so the request would return the outer object's IUnknown and the release
        // would drop a reference that was never taken.
        auto* aggregate = new (std::nothrow) CalcEnumAgg<Enum>(outer, source, GetClassObject());
        if (aggregate == nullptr)
            return E_OUTOFMEMORY;
        *object = aggregate->NonDelegatingUnknown(); // the creation reference
        return S_OK;
    }

    // ICalcNumericParamsFuncClass
    STDMETHODIMP GetFunctionCount(LONG* count) override
    {
        if (count == nullptr)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetFunctionName(LONG index, KVT::IKVTString** name) override
    {
        if (name == nullptr)
            return E_POINTER;
        *name = nullptr;
        // The name is already null here, so index 1 returns E_INVALIDARG and leaves nothing to
        // release.
        if (index != 0)
            return E_INVALIDARG;
        return CalcClassDetail::HandString(Enum::FunctionName(), name);
    }
    STDMETHODIMP GetFunctionInfo(LONG index, KVT::IKVTString** className, HostId* typeId, LONG* a, LONG* b,
                                 LONG* c, ULONG* d) override
    {
        if (className == nullptr || typeId == nullptr || a == nullptr || b == nullptr || c == nullptr ||
            d == nullptr)
            return E_POINTER;
        if (index != 0)
            return E_INVALIDARG;
        *className = KVT::String(Enum::ClassName()).NewReference();
        *typeId = Record().TypeId();
        *a = 1;
        *b = 0;
        *c = 0;
        *d = Enum::FunctionInfoFlags();
        // The type id may be 0 here: without an id registry this call still succeeds, where
        // GetTypeId answers E_FAIL.
        return S_OK;
    }
    STDMETHODIMP GetParameterInfo(LONG index, double* upper, double* lower, ULONG* flags,
                                  KVT::IKVTString** name) override
    {
        // The index is tested before the pointers, the reverse of GetFunctionInfo: index 1 with a
        // null name is E_INVALIDARG here and E_POINTER there.
        if (index != 0)
            return E_INVALIDARG;
        if (upper == nullptr || lower == nullptr || flags == nullptr || name == nullptr)
            return E_POINTER;
        *upper = Enum::ParameterUpper();
        *lower = Enum::ParameterLower();
        *flags = 0;
        *name = KVT::String(Enum::ParameterName()).NewReference();
        return S_OK;
    }

private:
    KVT::String Name() const override { return Enum::ClassName(); }
    KVT::String Description() const override { return Enum::ClassDescription(); }
};

} // namespace CalcEnums
