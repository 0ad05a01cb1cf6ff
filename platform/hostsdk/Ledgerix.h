// The Ledgerix: the host's results sheet of a data document, reached through the document's child
// documents. Rows and columns are 0-based; sheet is always 1.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

namespace KVT {
class String;
}

inline constexpr IID IID_ILedgerix = "{4021A444-7899-11D4-8110-00A0C9E26433}"_guid;

struct ILedgerix : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    // The text of a cell; an empty cell reads "". E_INVALIDARG for another sheet or a position outside.
    STDMETHOD(GetCellText)(LONG sheet, LONG row, LONG column, KVT::String* text) PURE;
    // Writes a cell; the module passes VARIANT_TRUE for update.
    STDMETHOD(SetCellText)(LONG sheet, LONG row, LONG column, KVT::String text, VARIANT_BOOL update) PURE;
};

KVT_INTERFACE_ID(ILedgerix, IID_ILedgerix);
