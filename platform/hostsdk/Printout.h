// The printout interfaces that a module's printout objects answer and the host's print service drives.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

inline constexpr IID IID_IHFWPrintout = "{90A2D5E0-CF63-11D3-80CD-005004AD3C53}"_guid;
inline constexpr IID IID_IHFWPrintoutEx = "{6E20F842-83CB-4BD6-B034-F2D7CB61CBC6}"_guid;

struct IHFWPrintout : public IUnknown {
    STDMETHOD(GetFlags)(ULONG* flags) PURE;
    // The title, or null when it is empty.
    STDMETHOD(GetTitle)(BSTR* title) PURE;
    // The devices of a job: record, the four values of the print job (this host: the page rectangle in
    // printer pixels), the handle pages are drawn on and the printer's handle (null: none).
    STDMETHOD(SetDevice)(const RECT* record, HDC drawing, HDC printer) PURE;
    STDMETHOD(GetPageCount)(LONG* count) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return S_OK; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return S_OK; }
    // 1 when page (from 0) lies past the last page, else 0.
    STDMETHOD(IsPastEnd)(LONG page) PURE;
    // Draws page on the drawing handle; value: the page rectangle.
    STDMETHOD(PrintPage)(LONG page, const RECT* value) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return S_OK; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return S_OK; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13(LONG_PTR, LONG_PTR) { return E_NOTIMPL; }
    // The settings object with a new reference (null: none).
    STDMETHOD(GetSettings)(IUnknown** settings) PURE;
};

struct IHFWPrintoutEx : public IHFWPrintout {};
