// The host application object (CLSID_HostApplication), the objects reached from it, and the host document
// interface that leads to it.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

// Prints and previews printouts.
struct IHostPrintService : public IUnknown {
    // The host takes its own reference to the printout for as long as it needs it.
    STDMETHOD(Print)(IHFWPrintout* printout, LONG flags) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() PURE;
    STDMETHOD(PrintPreview)(IHFWPrintout* printout) PURE;
    STDMETHOD(CanPrint)(VARIANT_BOOL* canPrint) PURE;
    // A view has seen the host's print message.
    STDMETHOD(PrintRequested)() PURE;
};

// Colours of the host's display settings.
struct IHostDisplaySettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() PURE;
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
    virtual HRESULT STDMETHODCALLTYPE Reserved3() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() PURE;
    // S_OK with the main window; S_FALSE and null while the host has none.
    STDMETHOD(GetMainWindow)(HWND* window) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() PURE;
    // One reference for the caller.
    STDMETHOD(GetPrintService)(IHostPrintService** service) PURE;
    STDMETHOD(ShowHelp)(LPCOLESTR topic, LPCOLESTR book) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() PURE;
    // The user-interface language.
    STDMETHOD(GetUILanguage)(LANGID* language) PURE;
    // One reference for the caller.
    STDMETHOD(GetSettings)(IHostSettings** settings) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved38() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved39() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved40() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved41() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved42() PURE;
    // Whether modules show their pre-release notice when loaded.
    STDMETHOD(GetShowPreReleaseNotice)(VARIANT_BOOL* show) PURE;
};

// The host document interface of documents and of the objects that stand for them.
struct IHostDocument : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() PURE;
    // One reference for the caller.
    STDMETHOD(GetHostApplication)(IHostApplication** application) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() PURE;
    // The document of class classId that belongs to this one (one reference for the caller); reserved 0.
    STDMETHOD(GetChildDocument)(HostId classId, LONG reserved, IUnknown** document) PURE;
};
