#include "host/calc/HostCalcClass.h"

#include "host/calc/HostCalculation.h"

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
    const HRESULT hr = registry->RegisterClassObject(classObject);
    classObject->Release();
    return hr;
}

} // namespace hostcalc
