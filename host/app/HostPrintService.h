// The host's print service over the profile's default printer ("device" of the "windows" section).
//
// Print drives a printout page by page into a job of the PDF printer; every job of a run goes, in
// order, into the one PDF file opened with OpenOutput. A page that fails (an exception or a failed
// answer) aborts its job, so none of its pages reach the file, and the failure is answered.
// PrintPreview draws the pages into screen-sized bitmaps, the printer page mapped onto each
// isotropically, and saves them as PNG files in the preview folder.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/HostApplication.h"

#include <functional>
#include <string>
#include <vector>

class HostPrintService final : public HostObject<IHostPrintService> {
public:
    // Every job's page: A4 at 300 dpi less 10 mm margins.
    static constexpr RECT kPageRect{118, 118, 2362, 3390};

    struct Job {
        std::wstring title;
        int pages = 0;     // pages drawn (all of them left the file if the job failed)
        HRESULT result = S_OK;
        bool preview = false;
    };

    // The PDF file of this run; false while another is open.
    bool OpenOutput(const std::string& pdfPath);
    // Closes it: the pages it holds, 0 when nothing was printed (no file), -1 when it failed.
    int CloseOutput();
    // Asked after every printed page: false aborts the job (E_ABORT), as a user's cancel does.
    void SetPageCheck(std::function<bool()> goOn) { goOn_ = std::move(goOn); }
    // Where previews go: <folder>/preview-<n>.png, n counting the run's preview pages from 1.
    void SetPreviewFolder(const std::string& folder) { previewFolder_ = folder; }

    const std::vector<Job>& Jobs() const noexcept { return jobs_; }
    const std::vector<std::string>& PreviewFiles() const noexcept { return previewFiles_; }

    STDMETHODIMP Print(IHFWPrintout* printout, LONG flags) override;
    STDMETHODIMP PrintPreview(IHFWPrintout* printout) override;
    STDMETHODIMP CanPrint(VARIANT_BOOL* canPrint) override;
    STDMETHODIMP PrintRequested() override;

    int PrintRequests() const noexcept { return printRequests_; }

private:
    void* Find(REFIID iid) override;
    HRESULT Preview(IHFWPrintout* printout, HDC info, Job& job);

    std::string previewFolder_ = ".";
    std::vector<Job> jobs_;
    std::vector<std::string> previewFiles_;
    int printRequests_ = 0;
    std::function<bool()> goOn_;
};
