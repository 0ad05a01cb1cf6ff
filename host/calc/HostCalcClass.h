// The class object of the host's channel calculations, filed in the framework's class registry under the
// channel-calculation key: the module takes it from there as IHostCalcClass and makes its calculations
// with CreateCalculation.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "platform/hostsdk/Calc.h"
#include "platform/hostsdk/Framework.h"

KVT_INTERFACE_ID(IHFWClassObject, IID_IHFWClassObject);

namespace hostcalc {

// Category of the host's calculation classes (host's own).
inline constexpr GUID HostCalcCategory = "{DA401F46-FBDB-4EC2-8341-050762FDEBCC}"_guid;

class HostCalcClass final : public SimpleUnknownImp2<IHFWClassObject, IHostCalcClass, 1> {
public:
    // Starts with one reference for the creator; typeId is the key it is filed under.
    explicit HostCalcClass(HostId typeId) : typeId_(typeId) {}

    // IHFWClassObject
    STDMETHODIMP GetTypeId(HostId* typeId) override;
    STDMETHODIMP GetCategory(const GUID** category) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP IsCategory(const GUID* category) override;

    // IHostCalcClass
    STDMETHODIMP CreateCalculation(IUnknown* dataDocument, IHostCalculation** calculation) override;

private:
    HostId typeId_;
};

// Files a new HostCalcClass under key in registry (the registry keeps the one reference it needs), and the
// class of the channel-calculation host object (ChannelCalcHostClass) under host class set + 17 (the id
// registry is the registry's IIdRegistry; without one only the calculation class is filed). E_POINTER for a
// null registry, else the first failure.
HRESULT RegisterChannelCalcService(IClassRegistry* registry, HostId key);

} // namespace hostcalc
