// The host's view interfaces: module view classes and document views as the host calls them, and the host
// objects a document view talks to (its frame, its host view object, the view class's inner object), the
// enumeration of interface ids, the document title and a channel's display properties.
#pragma once

#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/hostsdk/HostTypes.h"

struct IDocView2;
struct IEnumInterface;

// The view class and document view interfaces the module answers.
inline constexpr IID IID_IViewClass = "{216EA591-42AF-11D2-B79C-008048C36FE8}"_guid;
inline constexpr IID IID_IDocViewClass = "{CD8A64F1-48D2-11D1-8D03-00C0D1570D74}"_guid;
inline constexpr IID IID_IView = "{BB2BB384-D4ED-11D1-B2EF-00600894D72A}"_guid;
inline constexpr IID IID_IDocView = "{CD8A64F2-48D2-11D1-8D03-00C0D1570D74}"_guid;
inline constexpr IID IID_IDocView2 = "{51EA15C1-D849-4601-9D9D-3783ABE89035}"_guid;
inline constexpr IID IID_IClientWindow = "{168D30B1-30B5-11D1-8CEB-00C0D1570D74}"_guid;
inline constexpr IID IID_IEnumInterface = "{0AE13F60-6A62-11D3-80B3-005004AD3C53}"_guid;
// The host's category of views.
inline constexpr GUID HostViewCategoryGUID = "{D6F52E80-B34D-11D3-80C7-005004AD3C53}"_guid;

// The host objects a document view calls.
inline constexpr IID IID_IHostViewClass = "{165E5211-D987-11D1-B2F2-00600894D72A}"_guid;
inline constexpr IID IID_IHostFrame = "{3B0E41A5-6F2C-4C1B-9E57-2D1C8A0F4E61}"_guid;         // host's own
inline constexpr IID IID_IHostView = "{8F4D2C7E-1A3B-4E59-B6C0-7D2E9A1F3B84}"_guid;          // host's own
inline constexpr IID IID_IHostDocumentTitle = "{6786FCE0-0F95-11D1-8CC5-00C0D1570D74}"_guid;
inline constexpr IID IID_IHostPropertyObject = "{C61A9E02-5B7D-4F3A-8E1C-49D0B2A6F715}"_guid; // host's own
// The host's own ways to its channels' display property objects (the module never calls them).
inline constexpr IID IID_IHostPropertyWriter = "{5D2B8E47-0C9A-4F31-A6E8-1B7C3D90F254}"_guid;       // host's own
inline constexpr IID IID_IChannelPropertiesFactory = "{E8A31F06-92D4-4B7C-85F0-6C2A9D13B7E5}"_guid; // host's own

// The fixed host message that asks the host to open a view; word 0 of its block is the view type id.
inline constexpr HostId HFW_MSG_OPEN_VIEW = 0x80010000u;

// Interface ids one at a time, as pointers to GUIDs that live as long as the enumerator's owner.
struct IEnumInterface : public IUnknown {
    // Copies up to count pointers from the cursor into ids. S_OK when all were copied, else S_FALSE.
    // E_POINTER for a null ids, or for a null fetched when count is not 1.
    STDMETHOD(Next)(ULONG count, const GUID** ids, ULONG* fetched) PURE;
    // S_OK when count ids were skipped, else S_FALSE.
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    // A new enumerator at the same place (one reference for the caller).
    STDMETHOD(Clone)(IEnumInterface** copy) PURE;
};

// A view class. Slots 3 to 6 are IHFWClassObject's.
struct IViewClass : public IHFWClassObject {
    STDMETHOD(GetDefaultName)(BSTR* name) PURE;
    // The instance handle of the module the views' resources come from.
    STDMETHOD(GetModuleInstance)(HINSTANCE* instance, LONG_PTR value) PURE;
    STDMETHOD(GetValue)(LONG* value) PURE;
    // Called once, after the class is registered.
    STDMETHOD(Initialise)() PURE;
};

// A view class that makes document views.
struct IDocViewClass : public IViewClass {
    // A new document view for hostView (one reference for the caller).
    STDMETHOD(CreateDocView)(LONG_PTR ignored, IUnknown* hostView, IDocView2** view) PURE;
    // The interface ids of the documents the class's views can show (one reference for the caller).
    STDMETHOD(EnumInterfaces)(IEnumInterface** ids) PURE;
    STDMETHOD(ViewOpened)() PURE;
    STDMETHOD(ViewClosed)() PURE;
    STDMETHOD(GetOpenViewCount)(LONG_PTR ignored, LONG* count) PURE;
};

// The host's frame window of a view.
struct IHostFrame : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    STDMETHOD(GetWindow)(HWND* window) PURE;
    // Closes the frame; a non-zero answer refuses, and nothing closes.
    STDMETHOD(Close)() PURE;
};

// The window side of a document view.
struct IClientWindow : public IUnknown {
    // Makes the view window in frame's window and answers its handle. E_FAIL when a window exists already
    // or none can be made.
    STDMETHOD(Attach)(IHostFrame* frame, HWND* window) PURE;
    STDMETHOD(Detach)() PURE;
    STDMETHOD(Slot5)() PURE;
    // One reference for the caller; null before Attach.
    STDMETHOD(GetFrame)(IHostFrame** frame) PURE;
};

// A document view, as the host calls it.
struct IView : public IUnknown {
    STDMETHOD(GetName)(BSTR* name) PURE;
    // S_OK with true when the view may close, S_FALSE with false when not.
    STDMETHOD(QueryClose)(VARIANT_BOOL* mayClose) PURE;
    STDMETHOD(Close)() PURE;
};

struct IDocView : public IView {
    STDMETHOD(SetValue1)(LONG value) PURE;
    STDMETHOD(GetValue1)(LONG* value) PURE;
    // The view class's type id, then (second value << 16) | low half of the first value.
    STDMETHOD(GetIds)(HostId* typeId, ULONG* packed) PURE;
    STDMETHOD(Activate)() PURE;
    // One reference for the caller.
    STDMETHOD(GetViewClass)(IDocViewClass** viewClass) PURE;
    // One reference for the caller.
    STDMETHOD(GetHostView)(IUnknown** hostView) PURE;
};

struct IDocView2 : public IDocView {
    STDMETHOD(Slot12)(LONG* value) PURE;
    STDMETHOD(GetValue2)(LONG* value) PURE;
    STDMETHOD(SetValue2)(LONG value) PURE;
};

// The host's object of one open view.
struct IHostView : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    // One reference for the caller.
    STDMETHOD(GetHostApplication)(IHostApplication** application) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    // The document the view shows, with a reference for the caller (null: none).
    STDMETHOD(GetRegistration)(IUnknown** registration) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    // The host's say on closing: it may turn mayClose to false.
    STDMETHOD(QueryClose)(IDocView2* view, VARIANT_BOOL* mayClose) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    STDMETHOD(ViewClosed)(IDocView2* view) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved20() { return E_NOTIMPL; }
    STDMETHOD(ViewActivated)(IDocView2* view) PURE;
};

// The host's inner object of a view class, reached through the class's QueryInterface.
struct IHostViewClass : public IUnknown {
    STDMETHOD(ViewActivated)(IUnknown* view) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    STDMETHOD(Initialise)() PURE;
};

// The title of a host document.
struct IHostDocumentTitle : public IUnknown {
    // A new BSTR that the caller frees.
    STDMETHOD(GetTitle)(BSTR* title) PURE;
};

// Typed reads of a host object's properties by property key (GetPropertyKey).
struct IHostPropertyObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    // A signed 16-bit value.
    STDMETHOD(GetShort)(IUnknown* key, SHORT* value) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    // A 32-bit value.
    STDMETHOD(GetLong)(IUnknown* key, LONG* value) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    // An unsigned 16-bit value.
    STDMETHOD(GetUShort)(IUnknown* key, USHORT* value) PURE;
};

// Writes a property of a host property object by its id (the host's own settings and tests).
struct IHostPropertyWriter : public IUnknown {
    // E_INVALIDARG for an id without the high bit (no property).
    STDMETHOD(SetLong)(HostId propertyId, LONG value) PURE;
};

// Makes the display property object of a channel with the host's defaults for it; answered by the
// framework's property-key factory.
struct IChannelPropertiesFactory : public IUnknown {
    // A new object (one reference for the caller) that answers IHostPropertyObject and IHostPropertyWriter.
    STDMETHOD(CreateChannelProperties)(LONG channel, IHostPropertyObject** properties) PURE;
};

KVT_INTERFACE_ID(IHostPropertyObject, IID_IHostPropertyObject);
