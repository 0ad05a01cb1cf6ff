/*
 * Turns GUIDs into host ids through the id registry, with the named getters resting on the caching
 * templates of the header.
 */
#include "hostframework/HostId.h"

#include "core/XKVT.h"
#include "hostframework/HostServices.h"

HostId LookUpRegistryId(REFGUID guid)
{
    IIdRegistry* registry = GetIdRegistry();
    // Thrown rather than answered as 0, so that the caching getters keep no id that was never
    // given.
    if (registry == nullptr)
        throw XKVT(E_FAIL);
    USHORT id = 0;
    if (const HRESULT hr = registry->GetGuidId(guid, &id); FAILED(hr))
        throw XKVT(hr);
    return id;
}

HostId GetHostDataEventSetId() { return GetRegistryId<HostDataEventSetGUID>(); }
HostId GetHostClassSetId() { return GetRegistryId<HostClassSetGUID>(); }
HostId GetHostEventSetId() { return GetRegistryId<HostEventSetGUID>(); }
HostId GetECGDocTypeId() { return GetRegistryId<ECGDocGUID>(); }

HostId GetAnalyserChildDataKey() { return GetHostId<AnalyserChildDataGUID, 0>(); }
HostId GetChannelCalcInterfaceKey() { return GetHostId<ChannelCalcInterfaceGUID, 0>(); }
// A registry id of 0xC123 gives 0xC1230010.
HostId GetProgressServiceId() { return GetHostId<HostClassSetGUID, 16>(); }
