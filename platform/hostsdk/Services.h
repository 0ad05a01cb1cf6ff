// The framework's services, fetched by service id through IClassRegistry::GetObject.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

struct IHFWCommandHandler;

// Fixed host ids of the framework's services.
namespace HostServiceId {
inline constexpr HostId MessageCreator = 0x80000007;
inline constexpr HostId PropertyKeyFactory = 0x8000000a;
inline constexpr HostId ViewClass = 0x8000000f;
inline constexpr HostId Document = 0x80000011;
inline constexpr HostId DocumentClass = 0x80000012;
inline constexpr HostId CommandItemFactory = 0x80000013;
inline constexpr HostId View = 0x80000014;
inline constexpr HostId CopyHost = 0x8000001a;
} // namespace HostServiceId

// Property keys of host objects (channel properties and the like).
struct IPropertyKeyFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    // A new key object for propertyId (one reference for the caller); reserved is 0.
    STDMETHOD(CreateKey)(HostId propertyId, LONG reserved, IUnknown** key) PURE;
};

// Makes the host's inner object of a module view class.
struct IViewClassService : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    // The inner object aggregated by outer (the view class); iid is IID_IUnknown.
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** inner) PURE;
};

// Makes the host's half of a module document.
struct IDocumentService : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    STDMETHOD(CreateInnerDocument)(ICustomDocClass* documentClass, IUnknown* hostObject,
                                   ICustomDocument2* document, ULONG flags, IUnknown** inner) PURE;
};

// Makes the host's half of a module document class.
struct IDocumentClassService : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    STDMETHOD(CreateInnerClass)(IUnknown** inner, ICustomDocClass* outer, LONG innerFlag) PURE;
};

// Makes command groups, commands, menu entries and menu items; each is a new object for the caller.
struct ICommandItemFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    // Groups and menu entries: the entry's text (or the group's name text), the group's id text, the item
    // flags and the group's order; the other values are 0.
    STDMETHOD(CreateCommand)(LONG_PTR value1, KVT::IKVTString* entryText, KVT::IKVTString* groupText,
                             LONG_PTR value4, LONG_PTR value5, LONG_PTR value6, KVT::IKVTString* groupIdText,
                             LONG_PTR value8, LONG_PTR value9, ULONG flags, LONG_PTR value11,
                             LONG_PTR value12, LONG order, IHFWCommand** command) PURE;
    // Commands and menu items: command number, the module whose string table holds the texts (menu text
    // at stringBase, status text at stringBase + 1), the menu path, an image id, the module name text,
    // a further text and the item flags; the two values are 0.
    STDMETHOD(CreateCommandItem)(LONG number, HINSTANCE module, UINT stringBase, KVT::IKVTString* menuPath,
                                 UINT bitmapId, KVT::IKVTString* moduleName, KVT::IKVTString* text,
                                 ULONG flags, LONG_PTR value9, LONG_PTR value10, IHFWCommand** command) PURE;
};

// Command owners of document and view classes.
struct IViewService : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    // The host's command owner of the class classGuid (one reference for the caller).
    STDMETHOD(GetCommandOwner)(REFGUID classGuid, IHFWCommandHandler* handler, IUnknown* classObject,
                               IUnknown** owner) PURE;
};

// Told before every copy to the clipboard.
struct ICopyHostService : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    STDMETHOD(BeforeCopy)(LONG value) PURE;
};

// The inner objects' link interfaces: the module keeps and passes them on, calling no slot beyond IUnknown's.
struct IHostDocumentClass : public IUnknown {};
struct IHostDocumentContent : public IUnknown {};
