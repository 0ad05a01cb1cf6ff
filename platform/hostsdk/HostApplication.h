// The host application object (CLSID_HostApplication), the objects reached from it, and the host document
// interface that leads to it.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

struct IHostServiceContainer;

// Prints and previews printouts.
struct IHostPrintService : public IUnknown {
    // The host takes its own reference to the printout for as long as it needs it.
    STDMETHOD(Print)(IHFWPrintout* printout, LONG flags) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    STDMETHOD(PrintPreview)(IHFWPrintout* printout) PURE;
    STDMETHOD(CanPrint)(VARIANT_BOOL* canPrint) PURE;
    // A view has seen the host's print message.
    STDMETHOD(PrintRequested)() PURE;
};

// Colours of the host's display settings.
struct IHostDisplaySettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    // The colour of a colour number.
    STDMETHOD(GetColor)(LONG index, COLORREF* color) PURE;
};

// The host's settings store. Keys are paths such as "kvt\application\visible".
struct IHostSettings : public IUnknown {
    // The stored value, or defaultValue when the key has none.
    STDMETHOD(GetBool)(LPCOLESTR key, VARIANT_BOOL defaultValue, VARIANT_BOOL* value) PURE;
    STDMETHOD(SetBool)(LPCOLESTR key, VARIANT_BOOL value) PURE;
};

struct IHostApplication : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    // S_OK with the main window; S_FALSE and null while the host has none.
    STDMETHOD(GetMainWindow)(HWND* window) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    // One reference for the caller.
    STDMETHOD(GetPrintService)(IHostPrintService** service) PURE;
    STDMETHOD(ShowHelp)(LPCOLESTR topic, LPCOLESTR book) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved23() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved24() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved25() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved26() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved27() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved28() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved29() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved30() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved31() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved32() { return E_NOTIMPL; }
    // The user-interface language.
    STDMETHOD(GetUILanguage)(LANGID* language) PURE;
    // One reference for the caller.
    STDMETHOD(GetSettings)(IHostSettings** settings) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved36() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved37() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved38() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved39() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved40() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved41() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved42() { return E_NOTIMPL; }
    // Whether modules show their pre-release notice when loaded.
    STDMETHOD(GetShowPreReleaseNotice)(VARIANT_BOOL* show) PURE;
};

// The host document interface of documents and of the objects that stand for them.
struct IHostDocument : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    // One reference for the caller.
    STDMETHOD(GetHostApplication)(IHostApplication** application) PURE;
    // The document's service container with a reference for the caller (this host's slot); E_NOTIMPL and
    // null where the object has none.
    virtual HRESULT STDMETHODCALLTYPE GetServiceContainer(IHostServiceContainer** container)
    {
        if (container)
            *container = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved20() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved21() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved22() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved23() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved24() { return E_NOTIMPL; }
    // The document of class classId that belongs to this one (one reference for the caller); reserved 0.
    STDMETHOD(GetChildDocument)(HostId classId, LONG reserved, IUnknown** document) PURE;
};
