/*
 * Answers the host's questions about a class object from its CalcClassRecord and its names. The
 * slot methods of the three bases forward to the CalcClassDetail functions, which test their
 * pointer argument and then read the record; QueryInterface goes through Answer, which sets the
 * pointer and counts the reference. A type id is looked up on demand, so that request can fail
 * until the host's registry is there.
 */
#include "hostframework/CalcClassBase.h"

namespace CalcClassDetail {

HRESULT GetTypeId(CalcClassRecord& record, HostId* typeId)
{
    if (typeId == nullptr)
        return E_POINTER;
    *typeId = record.TypeId();
    return *typeId != 0 ? S_OK : E_FAIL;
}

HRESULT GetCategory(const CalcClassRecord& record, const GUID** category)
{
    if (category == nullptr)
        return E_POINTER;
    *category = record.category;
    return S_OK;
}

HRESULT GetName(const KVT::String& name, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = name.IsEmpty() ? nullptr : SysAllocString(name.c_str());
    return S_OK;
}

HRESULT IsCategory(const CalcClassRecord& record, const GUID* category)
{
    // Equal addresses settle it without comparing the GUIDs; otherwise the values decide. A null
    // category is S_FALSE, which SUCCEEDED takes for success, so callers must compare with S_OK.
    return category != nullptr && (category == record.category || *category == *record.category) ? S_OK : S_FALSE;
}

HRESULT HandString(const KVT::String& text, KVT::IKVTString** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = text.NewReference();
    return S_OK;
}

} // namespace CalcClassDetail

namespace {

template <class I, class Object>
HRESULT Answer(Object* object, void** out)
{
    *out = static_cast<I*>(object);
    object->AddRef();
    return S_OK;
}

} // namespace

STDMETHODIMP CalcClassBase::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IHFWClassObject || iid == IID_ICalculationClass)
        return Answer<ICalculationClass>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CalcClassBase::GetValue(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = record_.value;
    return S_OK;
}

STDMETHODIMP CalcSettingClassBase::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IHFWClassObject || iid == IID_IGenericClassObject ||
        iid == IID_IPersistClassObject)
        return Answer<IPersistClassObject>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

namespace CalcEnums {

STDMETHODIMP CalcEnumClassBase2::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // IUnknown is answered with the ICalcEnumClass2 pointer every time: COM clients compare these
    // pointers to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IHFWClassObject || iid == IID_ICalcEnumClass2)
        return Answer<ICalcEnumClass2>(this, out);
    if (iid == IID_ICalcNumericParamsFuncClass)
        return Answer<ICalcNumericParamsFuncClass>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CalcEnumClassBase2::GetValue(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = record_.value;
    return S_OK;
}

STDMETHODIMP CalcEnumClassBase2::Reserved10(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR,
                                            LONG_PTR, LONG_PTR* out)
{
    if (out != nullptr)
        *out = 0;
    return E_NOTIMPL;
}

} // namespace CalcEnums
