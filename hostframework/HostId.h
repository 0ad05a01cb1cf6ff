// Host ids made from GUIDs.
//
// The host names commands, messages, notifications, view types, services and properties by 32-bit ids
// (HostId). An id made from a GUID is (registry id << 16) + n: the registry id is the 16-bit number the
// host's id registry gives the GUID for the current run of the host, n a small number chosen by the
// GUID's owner. Registry ids hold for one run only, so they are never stored; each is looked up on first
// use and kept in a function-local static.
//
// GetRegistryId<G>() asks the registry once per GUID G, however many getters use it; each
// GetHostId<G, n>() form is computed once from it. A lookup that throws leaves nothing cached, so the next
// call asks again. Without an id registry the getters throw XKVT(E_FAIL); a failed lookup throws XKVT
// with the registry's HRESULT.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

// GUIDs of the module whose ids it makes (the host's own id sets are in platform/hostsdk/Guids.h).
inline constexpr GUID AnalyserChildDataGUID = "{9F2C8C9A-7CCB-4944-BA9D-564B55FAD749}"_guid;
inline constexpr GUID ECGDocGUID = "{A211E67D-81FD-44F7-8E7D-D0FBBFF972E2}"_guid;
// The id of the interface by which views recognise an ECG document (IID_IECGDocInterface of the document
// library, which the framework's view classes name without depending on it).
inline constexpr GUID ECGDocInterfaceGUID = "{C3E53371-BA24-4FAE-AED2-87E573969344}"_guid;

// View classes; each view type id is GetViewTypeId<its GUID>().
inline constexpr GUID RRViewGUID = "{60126516-C833-4B16-996D-37B4A2C842A5}"_guid;
inline constexpr GUID QTViewGUID = "{7ECE8CCB-940C-4B77-8A58-F9A4E611880B}"_guid;
inline constexpr GUID QTRRViewGUID = "{53381AD9-F623-4EEB-B1AA-C4D80ED0AE08}"_guid;
inline constexpr GUID AveragingViewGUID = "{45BD8016-AC99-414F-B728-EA793F05895B}"_guid;
inline constexpr GUID ClassifierViewGUID = "{B774AE4D-5D17-4CBA-AD71-6A4DB127E665}"_guid;
inline constexpr GUID TableViewGUID = "{A931C857-656D-4D8A-A8BC-C60C9029ABAC}"_guid;
inline constexpr GUID WaterfallViewGUID = "{24DC3F51-3BE6-4564-99F0-3EDC0CE0E421}"_guid;

// Asks the id registry for the registry id of guid, every call. Code uses the getters below.
HostId LookUpRegistryId(REFGUID guid);

// The registry id of Guid for this run of the host (the high half of its ids, in the low 16 bits).
template <const GUID& Guid>
HostId GetRegistryId()
{
    // An initialiser that throws leaves the static uninitialised: the next call asks again.
    static const HostId id = LookUpRegistryId(Guid);
    return id;
}

// (registry id of Guid << 16) + N.
template <const GUID& Guid, HostId N>
HostId GetHostId()
{
    static_assert(N <= 0xFFFF, "the owner's number is the low 16 bits of the id");
    static const HostId id = (GetRegistryId<Guid>() << 16) + N;
    return id;
}

// The type id of a view class: (registry id of its GUID << 16) + 1.
template <const GUID& ViewGuid>
HostId GetViewTypeId()
{
    return GetHostId<ViewGuid, 1>();
}

// Registry ids of the host's id sets and of the document class.
HostId GetHostDataEventSetId();
HostId GetHostClassSetId();
HostId GetHostEventSetId();
HostId GetECGDocTypeId();

// Whole ids.
HostId GetAnalyserChildDataKey();    // analyser child data + 0
HostId GetChannelCalcInterfaceKey(); // channel-calculation interface + 0
HostId GetProgressServiceId();       // host class set + 16
