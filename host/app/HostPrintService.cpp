/*
 * Runs printouts as jobs on the default printer, either into a printer document or into preview
 * bitmaps. RunJob is the frame both share: it finds the printer, holds the printout, runs the body
 * it is given and records the outcome. DrawPages is the shared page loop, and its before and after
 * callbacks hold what differs between a printed and a previewed page. The printout's title, device
 * and page calls go through Guarded, so exceptions arrive as failed HRESULTs.
 */
#include "host/app/HostPrintService.h"

#include "platform/gdi/Gdi.h"
#include "platform/hostsdk/Printout.h"
#include "platform/win32/Profile.h"

#include <optional>

namespace {

struct Printer {
    std::wstring device;
    std::wstring driver;
};

// The default printer: the profile entry "device,driver,port"; none when it is empty or incomplete.
std::optional<Printer> DefaultPrinter()
{
    wchar_t entry[256];
    GetProfileStringW(L"windows", L"device", L"", entry, 256);
    const std::wstring text = entry;
    const std::size_t first = text.find(L',');
    if (first == std::wstring::npos || first == 0)
        return std::nullopt;
    // For "Laser,winspool,LPT1:" first is 5 and second is 14, so the driver is the 8 characters
    // from position 6. Without a second comma the driver runs to the end of the entry.
    const std::size_t second = text.find(L',', first + 1);
    Printer p{text.substr(0, first), text.substr(first + 1, second == std::wstring::npos ? second : second - first - 1)};
    if (p.driver.empty())
        return std::nullopt;
    return p;
}

// A call into the module: an exception that leaves it is a failure, as a failed answer is.
template <class Call>
HRESULT Guarded(Call call)
{
    // The device contexts and the printout's reference are released by plain calls further up,
    // which an escaping exception would skip.
    try {
        return call();
    } catch (...) {
        return E_FAIL;
    }
}

std::wstring TitleOf(IHFWPrintout* printout)
{
    BSTR title = nullptr;
    // A printout that fails to give a title is still printed, under an empty name.
    if (FAILED(Guarded([&] { return printout->GetTitle(&title); })) || title == nullptr)
        return {};
    std::wstring text(title, SysStringLen(title));
    SysFreeString(title);
    return text;
}

// Draws every page until the printout says it is past the end; each page between before and after.
template <class Before, class After>
HRESULT DrawPages(IHFWPrintout* printout, int& pages, Before before, After after)
{
    LONG count = 0;
    // A failure here ends the job before page 0; where the loop stops is decided by IsPastEnd.
    HRESULT hr = Guarded([&] { return printout->GetPageCount(&count); });
    for (LONG page = 0; SUCCEEDED(hr); ++page) {
        const HRESULT past = Guarded([&] { return printout->IsPastEnd(page); });
        if (FAILED(past))
            return past;
        // S_OK lets the page be drawn; another success code, such as S_FALSE, ends the loop with
        // hr still a success.
        if (past != S_OK)
            break;
        before();
        const RECT rect = HostPrintService::kPageRect;
        hr = Guarded([&] { return printout->PrintPage(page, &rect); });
        if (SUCCEEDED(hr)) {
            // Counted before after runs, so a page whose after fails is still in the number.
            ++pages;
            hr = after();
        }
    }
    return hr;
}

} // namespace

void* HostPrintService::Find(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_IHostPrintService ? static_cast<IHostPrintService*>(this) : nullptr;
}

bool HostPrintService::OpenOutput(const std::string& pdfPath)
{
    return platform::BeginPrintOutput(pdfPath);
}

int HostPrintService::CloseOutput()
{
    return platform::FinishPrintOutput();
}

// Makes the same printer lookup as a job does, so without a usable profile entry the answer is
// VARIANT_FALSE and Print would return E_FAIL.
STDMETHODIMP HostPrintService::CanPrint(VARIANT_BOOL* canPrint)
{
    if (canPrint == nullptr)
        return E_POINTER;
    *canPrint = DefaultPrinter() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Only counts the request; no job is started here.
STDMETHODIMP HostPrintService::PrintRequested()
{
    ++printRequests_;
    return S_OK;
}

namespace {

// One job of printout on the default printer: its title taken, body run, its outcome recorded.
template <class Body>
HRESULT RunJob(std::vector<HostPrintService::Job>& jobs, IHFWPrintout* printout, bool preview, Body body)
{
    // A null printout or a missing printer is answered before a job exists, so neither shows up in
    // Jobs().
    if (printout == nullptr)
        return E_POINTER;
    const std::optional<Printer> printer = DefaultPrinter();
    if (!printer)
        return E_FAIL;
    printout->AddRef();
    HostPrintService::Job job;
    job.title = TitleOf(printout);
    job.preview = preview;
    job.result = body(*printer, job);
    // Failed jobs are recorded too, with the pages drawn up to then.
    jobs.push_back(job);
    printout->Release();
    return job.result;
}

} // namespace

STDMETHODIMP HostPrintService::Print(IHFWPrintout* printout, LONG /*flags*/)
{
    return RunJob(jobs_, printout, false, [this, printout](const Printer& printer, Job& job) {
        HDC dc = CreateDCW(printer.driver.c_str(), printer.device.c_str(), nullptr, nullptr);
        DOCINFOW info{sizeof(DOCINFOW), job.title.c_str(), nullptr, nullptr, 0};
        // StartDocW answers a job number above zero on success. With no device context it is not
        // called at all.
        HRESULT hr = dc != nullptr && StartDocW(dc, &info) > 0 ? S_OK : E_FAIL;
        if (SUCCEEDED(hr)) {
            const RECT record = kPageRect;
            hr = Guarded([&] { return printout->SetDevice(&record, dc, nullptr); });
            if (SUCCEEDED(hr))
                hr = DrawPages(
                    printout, job.pages, [dc] { StartPage(dc); },
                    [this, dc] {
                        if (EndPage(dc) <= 0)
                            return E_FAIL;
                        // Without a page check the job runs to its end. A check that answers false
                        // turns a page already ended into a failure, which leads to AbortDoc
                        // below.
                        return goOn_ && !goOn_() ? E_ABORT : S_OK;
                    });
            if (SUCCEEDED(hr) && EndDoc(dc) <= 0)
                hr = E_FAIL;
            // Reached only once the document was started, whether SetDevice, a page or EndDoc
            // failed.
            if (FAILED(hr))
                AbortDoc(dc);
        }
        if (dc != nullptr)
            DeleteDC(dc);
        return hr;
    });
}

STDMETHODIMP HostPrintService::PrintPreview(IHFWPrintout* printout)
{
    return RunJob(jobs_, printout, true, [this, printout](const Printer& printer, Job& job) {
        // An information context is enough here: it gives the printer's measurements, while the
        // drawing goes to a bitmap.
        HDC info = CreateICW(printer.driver.c_str(), printer.device.c_str(), nullptr, nullptr);
        const HRESULT hr = info != nullptr ? Preview(printout, info, job) : E_FAIL;
        if (info != nullptr)
            DeleteDC(info);
        return hr;
    });
}

HRESULT HostPrintService::Preview(IHFWPrintout* printout, HDC info, Job& job)
{
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES);
    const int height = GetDeviceCaps(screen, VERTRES);
    // Made compatible with the screen, because a new memory context holds a monochrome bitmap and
    // would give a bitmap without colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT record = kPageRect;
    HRESULT hr = bitmap != nullptr ? Guarded([&] { return printout->SetDevice(&record, dc, info); }) : E_FAIL;
    if (SUCCEEDED(hr)) {
        // Each page on white, the printer page shrunk onto the bitmap with its proportions kept.
        const auto before = [&] {
            // Drops the mapping of the page before, so that the fill below is in bitmap pixels and
            // covers the whole bitmap.
            RestoreDC(dc, -1);
            const RECT all{0, 0, width, height};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SaveDC(dc);
            SetMapMode(dc, MM_ISOTROPIC);
            // The window extent has to come before the viewport extent, which MM_ISOTROPIC then
            // shrinks to fit. With square pixels, a 2480 x 3508 page on a 1920 x 1080 bitmap is
            // scaled by about 0.308 both ways and fills some 764 x 1080.
            SetWindowExtEx(dc, GetDeviceCaps(info, HORZRES), GetDeviceCaps(info, VERTRES), nullptr);
            SetViewportExtEx(dc, width, height, nullptr);
        };
        const auto after = [&] {
            // Numbers run on across jobs: with two files saved, the next is preview-3.png. A
            // failed save adds no entry, so its number is used again.
            const std::string path =
                previewFolder_ + "/preview-" + std::to_string(previewFiles_.size() + 1) + ".png";
            if (!platform::SaveBitmapPng(bitmap, path))
                return E_FAIL;
            previewFiles_.push_back(path);
            return S_OK;
        };
        // Gives the RestoreDC of the first page a state to return to; each later page returns to
        // the one saved by the page before.
        SaveDC(dc);
        hr = DrawPages(printout, job.pages, before, after);
    }
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return hr;
}
