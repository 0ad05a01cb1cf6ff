/*
 * Answers the host's calls on a printout and leaves the counting and drawing of pages to the
 * derived class. The host's handles arrive through SetDevice, which builds the contexts PrintPage
 * draws on. GetPageCount stores the count that IsPastEnd compares against, so it has to be called
 * first.
 */
#include "hostframework/HFWPrintout.h"

#include <utility>

HFWPrintout::HFWPrintout(const KVT::String& title, IUnknown* settings) : title_(title), settings_(settings)
{
    if (settings_ != nullptr)
        settings_->AddRef();
}

HFWPrintout::~HFWPrintout()
{
    // Left to themselves, members are destroyed in reverse order of declaration, printer_ before
    // drawing_. The explicit resets turn that round, since the preview context still refers to the
    // printer context.
    drawing_.reset();
    printer_.reset();
    if (IUnknown* settings = std::exchange(settings_, nullptr))
        settings->Release();
}

STDMETHODIMP HFWPrintout::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IHFWPrintout && iid != IID_IHFWPrintoutEx) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = static_cast<IHFWPrintoutEx*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP HFWPrintout::GetFlags(ULONG* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = flags_;
    return S_OK;
}

// An empty title is answered as a null BSTR, which COM treats as an empty string. Otherwise the
// caller owns the new string and frees it.
STDMETHODIMP HFWPrintout::GetTitle(BSTR* title)
{
    if (title == nullptr)
        return E_POINTER;
    *title = title_.IsEmpty() ? nullptr : SysAllocString(title_.c_str());
    return S_OK;
}

STDMETHODIMP HFWPrintout::SetDevice(const RECT* record, HDC drawing, HDC printer)
{
    // The record is copied, so the host's RECT need not outlive the call; null gives an all-zero
    // record.
    record_ = record != nullptr ? *record : RECT{};
    // The preview context refers to the printer context: it goes first.
    drawing_.reset();
    printer_.reset();
    if (printer != nullptr) {
        printer_ = std::make_unique<owl::TPrintDC>(printer, false);
        drawing_ = std::make_unique<owl::TPrintPreviewDC>(owl::TDC(drawing), *printer_);
    } else {
        drawing_ = std::make_unique<owl::TDC>(drawing);
    }
    return S_OK;
}

STDMETHODIMP HFWPrintout::GetPageCount(LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    pageCount_ = CountPages();
    *count = pageCount_;
    return S_OK;
}

// Pages count from 0: with a stored count of 3, page 2 answers 0 and page 3 answers 1.
STDMETHODIMP HFWPrintout::IsPastEnd(LONG page) { return page >= pageCount_ ? 1 : 0; }

STDMETHODIMP HFWPrintout::PrintPage(LONG page, const RECT* value)
{
    // Without a drawing context, before SetDevice, the page is skipped and still reported as a
    // success.
    if (drawing_ == nullptr)
        return S_OK;
    PrintPageOn(page, *drawing_, value);
    drawing_->RestoreObjects();
    return S_OK;
}

STDMETHODIMP HFWPrintout::GetSettings(IUnknown** settings)
{
    if (settings == nullptr)
        return E_POINTER;
    *settings = settings_;
    if (settings_ != nullptr)
        settings_->AddRef();
    return S_OK;
}
