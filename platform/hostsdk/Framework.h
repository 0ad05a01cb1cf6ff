// The framework's registries and object tracker, all answered by the CLSID_HFWFrameWork class object.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

// What a class object tells about itself; the class registry files class objects under their type id.
struct IHFWClassObject : public IUnknown {
    STDMETHOD(GetTypeId)(HostId* typeId) PURE;
    // A pointer to a GUID that lives as long as the class object.
    STDMETHOD(GetCategory)(const GUID** category) PURE;
    // Null for an empty name.
    STDMETHOD(GetName)(BSTR* name) PURE;
    // S_OK when category is the class's category (same pointer or equal GUID), S_FALSE otherwise.
    STDMETHOD(IsCategory)(const GUID* category) PURE;
};

// 16-bit ids for GUIDs, valid for one run of the host, and the text forms of host ids.
//
// Text forms: an id whose high half is a registry id is "{GUID}+n" (the GUID in braced upper-case form,
// n the low half in decimal); any other id is "0x" and eight upper-case hex digits. GetTextId also
// accepts a bare "{GUID}" (n = 0), lower-case hex digits and surrounding blanks.
struct IIdRegistry : public IUnknown {
    // The registry id of guid, handed out on first request (1, 2, ... below 0x8000) and kept for the run.
    // E_POINTER for a null out; E_OUTOFMEMORY when no id is left.
    STDMETHOD(GetGuidId)(REFGUID guid, USHORT* id) PURE;
    // The GUID of a registry id; the pointer stays valid for the process. E_INVALIDARG (and null) for an
    // id that was never handed out.
    STDMETHOD(GetIdGuid)(USHORT id, const GUID** guid) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    // The text form of id as a new BSTR that the caller frees. reserved is 0.
    STDMETHOD(GetIdText)(LONG reserved, HostId id, BSTR* text) PURE;
    // The id of a text form; a GUID not yet known gets its registry id. E_INVALIDARG (id 0) for any
    // other text. reserved is 0.
    STDMETHOD(GetTextId)(LONG reserved, LPCOLESTR text, HostId* id) PURE;
};

// Class objects and services of the process, filed by host id.
struct IClassRegistry : public IUnknown {
    // A new object from the class object filed under classId: its IClassFactory::CreateInstance(outer,
    // iid, out). REGDB_E_CLASSNOTREG when nothing is filed there, E_NOINTERFACE when the class object
    // cannot create.
    STDMETHOD(CreateInstance)(HostId classId, IUnknown* outer, REFIID iid, void** out) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    // The object filed under a class or service id, asked for iid. REGDB_E_CLASSNOTREG (and null) when
    // nothing is filed there.
    STDMETHOD(GetObject)(HostId classId, REFIID iid, void** out) PURE;
    // Files the class object under its type id for the rest of the process (one reference kept). A later
    // registration under the same id replaces the earlier one.
    STDMETHOD(RegisterClassObject)(IHFWClassObject* classObject) PURE;
};

// The debug name of a tracked object.
struct IObjInfo : public IUnknown {
    STDMETHOD(GetName)(BSTR* name) PURE;
};

// Host ids of the object-tracker events.
inline constexpr HostId HFW_OBJECT_CREATED = 0x80030000;
inline constexpr HostId HFW_OBJECT_DESTROYED = 0x80030003;

// Hears the creation and destruction of module objects.
struct IObjectTracker : public IUnknown {
    STDMETHOD(TrackObject)(HostId eventId, IObjInfo* object) PURE;
};
