// The base of the module's printout objects, which the host's print service drives page by page.
//
// It answers the host's printout interfaces, keeps the title and the print-job record, and builds the OWL
// contexts pages are drawn on from the handles the host passes: with a printer handle, a preview context
// that shows the printer's page on the drawing handle; without one, a plain context of the drawing handle.
// Derived classes count the pages and draw each one.
//
// Counting: the framework root's (guarded) count, starting at 0; the creator takes the first reference.
#pragma once

#include "core/CComObjectRoot.h"
#include "core/String.h"
#include "platform/hostsdk/Printout.h"
#include "platform/owl/PrintDc.h"

#include <memory>

class HFWPrintout : public IHFWPrintoutEx, public KVT::CComObjectRoot {
public:
    // settings may be null; it is held with a reference.
    HFWPrintout(const KVT::String& title, IUnknown* settings);

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefCount(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseCount(); }

    STDMETHODIMP GetFlags(ULONG* flags) override;
    STDMETHODIMP GetTitle(BSTR* title) override;
    // Replaces both contexts (the earlier ones are deleted first).
    STDMETHODIMP SetDevice(const RECT* record, HDC drawing, HDC printer) override;
    // CountPages, stored for IsPastEnd.
    STDMETHODIMP GetPageCount(LONG* count) override;
    STDMETHODIMP Reserved7() override { return S_OK; }
    STDMETHODIMP Reserved8() override { return S_OK; }
    // 1 when page is at or past the stored page count (0 until GetPageCount), else 0.
    STDMETHODIMP IsPastEnd(LONG page) override;
    // PrintPageOn, then the drawing context's original objects are selected again.
    STDMETHODIMP PrintPage(LONG page, const RECT* value) override;
    STDMETHODIMP Reserved11() override { return S_OK; }
    STDMETHODIMP Reserved12() override { return S_OK; }
    STDMETHODIMP Reserved13(LONG_PTR, LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetSettings(IUnknown** settings) override;

    // Draws page on dc.
    virtual void PrintPageOn(LONG page, owl::TDC& dc, const RECT* value) = 0;
    virtual LONG CountPages() { return 1; }

    const RECT& JobRecord() const noexcept { return record_; }
    const KVT::String& Title() const noexcept { return title_; }
    owl::TDC* DrawingContext() const noexcept { return drawing_.get(); }
    owl::TPrintDC* PrinterContext() const noexcept { return printer_.get(); }

protected:
    ~HFWPrintout() override;

private:
    RECT record_{};
    KVT::String title_;
    std::unique_ptr<owl::TDC> drawing_;
    std::unique_ptr<owl::TPrintDC> printer_;
    ULONG flags_ = 3;
    IUnknown* settings_;
    LONG pageCount_ = 0;
};
