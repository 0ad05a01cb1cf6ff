// The host's analysis manager, which knows the analysis modules that have results in a recording, and the
// host objects of a document through which a module finds it and registers itself.
//
// IAnalysisManager {4790D321-302C-4D78-89FD-D11897CEFEA7}
//   3  RegisterClient (name, caption, out client id)
//   4  ResultsChanged (client id)
//   5  RegisterPersistObject (client id, kind 0 or 1, persistence object, loaded)
//   6  IsClientInUse (client id, out in use)
//   7  ReportRange (client id, value, first position, first block, last position, last block)
// The manager asks its clients through the document's observer: host event set ids (GetHostEventSetId
// << 16) + 5 clear, + 6 analyse, + 7 report the analysed range.
//
// The manager is a service of the document: the inner document's IHostDocument slot 6 hands out the
// document's service container (this host's slot), whose GetService answers the manager for the id
// (host event set id << 16) + 0 and flags 0.
//
// IHostObjectContainer {CD8A64F0-48D2-11D1-8D03-00C0D1570D74} (the inner document's): a module document
// registers the host object it lives in once it has something to save; the host answers with the name
// it files the object under.
#pragma once

#include "platform/com/Persist.h"
#include "platform/hostsdk/HostTypes.h"

inline constexpr IID IID_IAnalysisManager = "{4790D321-302C-4D78-89FD-D11897CEFEA7}"_guid;
inline constexpr IID IID_IHostObjectContainer = "{CD8A64F0-48D2-11D1-8D03-00C0D1570D74}"_guid;
inline constexpr IID IID_IHostServiceContainer = "{8F0B5E43-2C1D-4E7A-9B6A-3D52C8E1A0F7}"_guid; // host's own

namespace AnalysisManagerEvent {
// Numbers of the manager's requests in the host event set.
inline constexpr HostId ClearRequest = 5;
inline constexpr HostId AnalyseRequest = 6;
inline constexpr HostId RangeRequest = 7;
} // namespace AnalysisManagerEvent

struct IAnalysisManager : public IUnknown {
    STDMETHOD(RegisterClient)(KVT::IKVTString* name, KVT::IKVTString* caption, LONG* clientId) PURE;
    STDMETHOD(ResultsChanged)(LONG clientId) PURE;
    STDMETHOD(RegisterPersistObject)(LONG clientId, LONG kind, IPersistStreamInit* object, VARIANT_BOOL loaded) PURE;
    STDMETHOD(IsClientInUse)(LONG clientId, VARIANT_BOOL* inUse) PURE;
    STDMETHOD(ReportRange)(LONG clientId, LONG value, LONG firstPosition, LONG firstBlock, LONG lastPosition,
                           LONG lastBlock) PURE;
};

struct IHostServiceContainer : public IUnknown {
    // The service of the id with a reference for the caller; E_FAIL and null when there is none.
    STDMETHOD(GetService)(HostId id, ULONG flags, IUnknown** service) PURE;
};

struct IHostObjectContainer : public IUnknown {
    // Files object; the name it is filed under comes back in name (the caller frees it).
    STDMETHOD(RegisterHostObject)(IUnknown* object, BSTR* name) PURE;
};
