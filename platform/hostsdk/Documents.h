// The host's document interfaces as the module implements them: module documents, module document classes,
// and the command objects that the host's command-item factory makes for them.
#pragma once

#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/HostTypes.h"

// Host interfaces of module documents and document classes, with the ids they are asked for.
inline constexpr IID IID_ICustomDocument2 = "{959D8C66-894B-44B9-8F77-A2E42F47B82D}"_guid; // host's own
inline constexpr IID IID_ICustomDocClass = "{7B542011-6854-11D1-B2A7-00600894D72A}"_guid;
// The host's category of documents.
inline constexpr GUID HostDocumentCategoryGUID = "{D6F52E84-B34D-11D3-80C7-005004AD3C53}"_guid;

// A module document, as the host calls it.
struct ICustomDocument2 : public IUnknown {
    // Null for an empty name.
    STDMETHOD(GetName)(BSTR* name) PURE;
    STDMETHOD(IsDocumentAlive)(VARIANT_BOOL* alive) PURE;
    // The host lets the document go: it drops its links into the host.
    STDMETHOD(Detach)() PURE;
    STDMETHOD(GetValue6)(LONG* value) PURE;
    // The creation flags.
    STDMETHOD(GetFlags)(ULONG* flags) PURE;
    // The inner document's content interface, with a reference for the caller.
    STDMETHOD(GetContent)(IUnknown** content) PURE;
    // The persistence object of a kind and format (with a reference), or null and S_FALSE.
    STDMETHOD(GetPersistObject)(LONG kind, LONG format, LONG* value, IUnknown** object) PURE;
    STDMETHOD(SetTitle)(LONG_PTR ignored, KVT::IKVTString* title) PURE;
    // The title with a reference for the caller.
    STDMETHOD(GetTitle)(LONG_PTR ignored, KVT::IKVTString** title) PURE;
    STDMETHOD(GetValue)(LONG* value) PURE;
    STDMETHOD(SetValue)(LONG value) PURE;
    STDMETHOD(Slot14)() PURE;
    STDMETHOD(Slot15)() PURE;
    STDMETHOD(Slot16)() PURE;
    STDMETHOD(Slot17)() PURE;
};

// A module document class, as the host calls it. Slots 3 to 6 are IHFWClassObject's.
struct ICustomDocClass : public IHFWClassObject {
    // Null for an empty name.
    STDMETHOD(GetDocumentName)(BSTR* name) PURE;
    STDMETHOD(GetFlags)(ULONG* flags) PURE;
    // A new document in hostObject, with one reference for the caller.
    STDMETHOD(CreateInstance)(LONG_PTR ignored1, IUnknown* hostObject, ULONG flags, ICustomDocument2** document,
                              LONG_PTR ignored2) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    // RegisterCommands with object's command handler, when it has one.
    STDMETHOD(RegisterObjectCommands)(IUnknown* object, IUnknown* classObject) PURE;
    STDMETHOD(Slot12)() PURE;
    STDMETHOD(GetDocumentGUID)(const GUID** guid) PURE;
    // Fetches the command owner of the document type and registers the type's commands with it.
    STDMETHOD(RegisterCommands)(IHFWCommandHandler* handler, IUnknown* classObject) PURE;
};

// A command object made by the host's command-item factory.
struct IHFWCommand : public IUnknown {};
