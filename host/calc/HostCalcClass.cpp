/*
 * Supplies the class object through which calculations are created, and files it in a class
 * registry together with the class of the host object they aggregate. The registry hands the class
 * object out, and each CreateCalculation call on it makes a new calculation bound to the given
 * data document. Registration files the calculation class first, because the second class needs an
 * id registry that may be absent.
 */
#include "host/calc/HostCalcClass.h"

#include "host/calc/ChannelCalcHost.h"
#include "host/calc/HostCalculation.h"
#include "platform/hostsdk/Guids.h"

#include <new>

namespace hostcalc {

STDMETHODIMP HostCalcClass::GetTypeId(HostId* typeId)
{
    if (typeId == nullptr)
        return E_POINTER;
    *typeId = typeId_;
    return S_OK;
}

STDMETHODIMP HostCalcClass::GetCategory(const GUID** category)
{
    if (category == nullptr)
        return E_POINTER;
    *category = &HostCalcCategory;
    return S_OK;
}

STDMETHODIMP HostCalcClass::GetName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = SysAllocString(L"Channel calculation");
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP HostCalcClass::IsCategory(const GUID* category)
{
    // A null category is answered with S_FALSE. That is a success code, so callers must compare
    // with S_OK and not use SUCCEEDED.
    return category != nullptr && (category == &HostCalcCategory || *category == HostCalcCategory) ? S_OK
                                                                                                   : S_FALSE;
}

STDMETHODIMP HostCalcClass::CreateCalculation(IUnknown* dataDocument, IHostCalculation** calculation)
{
    if (calculation == nullptr)
        return E_POINTER;
    *calculation = new (std::nothrow) HostCalculation(dataDocument);
    return *calculation != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT RegisterChannelCalcService(IClassRegistry* registry, HostId key)
{
    if (registry == nullptr)
        return E_POINTER;
    auto* classObject = new (std::nothrow) HostCalcClass(key);
    if (classObject == nullptr)
        return E_OUTOFMEMORY;
    HRESULT hr = registry->RegisterClassObject(classObject);
    // Gives up the creator's reference whether or not the registry accepted the object.
    classObject->Release();
    if (FAILED(hr))
        return hr;
    // The host object the module's channel calculations aggregate: host class set + 17.
    // A registry without ids (a bare class registry) gets the calculation class only.
    IIdRegistry* ids = nullptr;
    if (FAILED(registry->QueryInterface(IID_IIdRegistry, reinterpret_cast<void**>(&ids))) || ids == nullptr)
        return S_OK;
    USHORT set = 0;
    hr = ids->GetGuidId(HostClassSetGUID, &set);
    ids->Release();
    if (FAILED(hr))
        return hr;
    // The set number fills the upper 16 bits and the class number the lower ones: set 3 with class
    // 17 gives 0x00030011. The cast comes before the shift so that a large set number does not
    // overflow a signed int.
    auto* hostObjectClass =
        new (std::nothrow) ChannelCalcHostClass((static_cast<HostId>(set) << 16) + ChannelCalcHost::ClassNumber);
    if (hostObjectClass == nullptr)
        return E_OUTOFMEMORY;
    hr = registry->RegisterClassObject(hostObjectClass);
    hostObjectClass->Release();
    return hr;
}

} // namespace hostcalc
