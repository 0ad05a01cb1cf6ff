// The progress service (class-set id + 16 in the class registry) and its indicators.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

// A progress window of a long operation; releasing the last reference closes it.
struct IProgressIndicator : public IUnknown {
    // S_OK to go on; S_FALSE when the user has cancelled.
    STDMETHOD(SetPercent)(LONG percent) PURE;
    STDMETHOD(SetText)(KVT::IKVTString* text) PURE;
};

struct IProgressService : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    // A new indicator (one reference for the caller). The module passes 1 for both values.
    STDMETHOD(CreateIndicator)(LONG value1, KVT::IKVTString* title, KVT::IKVTString* text, LONG value2,
                               IProgressIndicator** indicator) PURE;
};
