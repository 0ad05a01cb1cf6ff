// The print service: jobs of a run into one PDF, failed pages abort their job, previews as PNG files.
#include "host/app/HostPrintService.h"

#include "platform/gdi/Gdi.h"
#include "platform/hostsdk/Printout.h"
#include "platform/win32/Profile.h"
#include "tests/host/FakeComObject.h"

#include "tests/common/CommandOutput.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// A printout of `pages` pages, each a black page rectangle with "<title> page <n>" in it; page
// `throwsOn` (from 1) throws as a failing module would.
class FakePrintout final : public FakeComObject<IHFWPrintout> {
public:
    // The new object starts with the creator's one reference, which the test gives back with
    // Release. With throwsOn at 0 no page throws, since page numbers from 1 never match it.
    FakePrintout(std::wstring title, int pages, int throwsOn = 0)
        : FakeComObject(IID_IHFWPrintout), title_(std::move(title)), pages_(pages), throwsOn_(throwsOn)
    {
    }

    STDMETHODIMP GetFlags(ULONG* flags) override { return *flags = 3, S_OK; }
    STDMETHODIMP GetTitle(BSTR* title) override
    {
        *title = SysAllocStringLen(title_.data(), static_cast<UINT>(title_.size()));
        return S_OK;
    }
    STDMETHODIMP SetDevice(const RECT* record, HDC drawing, HDC printer) override
    {
        // The rectangle is copied, as the pointer need not outlive the call, while the DC is kept
        // for PrintPage. The resolution is read now because the DC may be gone when the test looks
        // at it.
        this->record = *record;
        this->drawing = drawing;
        this->printer = printer;
        drawingDpi = GetDeviceCaps(drawing, LOGPIXELSX);
        return S_OK;
    }
    STDMETHODIMP GetPageCount(LONG* count) override { return *count = pages_, S_OK; }
    // Pages count from 0 here: with 3 pages, 0 to 2 answer 0 and page 3 answers 1. Both are
    // success codes, so the answer lies in the value and not in SUCCEEDED.
    STDMETHODIMP IsPastEnd(LONG page) override { return page >= pages_ ? 1 : 0; }
    STDMETHODIMP PrintPage(LONG page, const RECT* rect) override
    {
        // The page argument counts from 0 and throwsOn_ from 1. The throw comes before any
        // drawing, so the failing page leaves no selected object or font behind.
        if (page + 1 == throwsOn_)
            throw std::runtime_error("page failed");
        HGDIOBJ oldBrush = SelectObject(drawing, GetStockObject(BLACK_BRUSH));
        Rectangle(drawing, rect->left, rect->top, rect->right, rect->bottom);
        SelectObject(drawing, oldBrush);
        HFONT font = CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
        HGDIOBJ oldFont = SelectObject(drawing, font);
        SetTextColor(drawing, RGB(255, 255, 255));
        SetBkMode(drawing, TRANSPARENT);
        const std::wstring text = title_ + L" page " + std::to_wstring(page + 1);
        TextOutW(drawing, 200, 200, text.c_str(), static_cast<int>(text.size()));
        // The font has to leave the DC before it is deleted, as GDI objects must not be deleted
        // while selected.
        SelectObject(drawing, oldFont);
        DeleteObject(font);
        // One probe lies well inside the page rectangle and away from the text, the other beyond
        // its right and bottom edges. GetPixel takes logical coordinates, so the same numbers also
        // fit a preview DC that shrinks the page.
        inside.push_back(GetPixel(drawing, 1200, 1700));
        outside.push_back(GetPixel(drawing, 2420, 3450));
        return S_OK;
    }
    STDMETHODIMP GetSettings(IUnknown** settings) override { return *settings = nullptr, S_OK; }

    RECT record{};
    HDC drawing = nullptr;
    HDC printer = nullptr;
    int drawingDpi = 0;
    std::vector<COLORREF> inside, outside;

private:
    std::wstring title_;
    int pages_;
    int throwsOn_;
};

// Gives each test its own folder, output path and print service, and checks afterwards that no
// device context was left open. The service is used directly, without starting a host.
class HostPrintServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs at the same time out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("cardivue-print-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
        pdf_ = (dir_ / "run.pdf").string();
        service_->AddRef();
        // Counted before any job runs, so a higher number in TearDown is a DC that the test's jobs
        // left open.
        dcs_ = platform::LiveDCCount();
    }
    void TearDown() override
    {
        // An output still open would hold its DC and look like a leak, so it is closed before the
        // count. Tests that closed it themselves make this a second call, which has to be
        // harmless.
        service_->CloseOutput();
        EXPECT_EQ(platform::LiveDCCount(), dcs_) << "a DC leaked";
        service_->Release();
        // Undoes the empty printer name one test writes, which would otherwise leave the tests
        // after it without a printer.
        platform::ResetProfile();
        std::filesystem::remove_all(dir_);
    }

    std::string Info() const { return CommandOutput("pdfinfo " + pdf_ + " 2>&1"); }
    std::string Text(int page) const
    {
        // The same number as first and last page limits the text to that page, and the dash sends
        // it to standard output. Error output is mixed in so that a failed check shows it.
        return CommandOutput("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + pdf_ + " - 2>&1");
    }

    HostPrintService* service_ = new HostPrintService;
    std::filesystem::path dir_;
    std::string pdf_;

private:
    std::size_t dcs_ = 0;
};

TEST_F(HostPrintServiceTest, CanPrintWhileTheProfileNamesAPrinter)
{
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(service_->CanPrint(&can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE);
    // Takes the default printer away under the same service object; the changed answer shows that
    // the profile is looked at on each call.
    platform::SetProfileString(L"windows", L"device", L"");
    service_->CanPrint(&can);
    EXPECT_EQ(can, VARIANT_FALSE);
    auto* printout = new FakePrintout(L"Trend", 1);
    EXPECT_TRUE(FAILED(service_->Print(printout, 1))) << "no printer, no job";
    printout->Release();
}

TEST_F(HostPrintServiceTest, AThreePagePrintoutBecomesThreeA4PagesOfThePdf)
{
    ASSERT_TRUE(service_->OpenOutput(pdf_));
    auto* printout = new FakePrintout(L"Trend", 3);
    EXPECT_EQ(service_->Print(printout, 1), S_OK);
    // One reference is the test's own, so everything the service took during the job has been
    // given back.
    EXPECT_EQ(printout->count, 1u) << "the service let its reference go";
    // An A4 page at 300 dpi is 2480 x 3508 px. A margin of 118 px, about 1 cm, on each side gives
    // 2480 - 118 = 2362 and 3508 - 118 = 3390.
    EXPECT_EQ(printout->record.left, 118);
    EXPECT_EQ(printout->record.top, 118);
    EXPECT_EQ(printout->record.right, 2362);
    EXPECT_EQ(printout->record.bottom, 3390);
    EXPECT_EQ(printout->drawingDpi, 300) << "pages are drawn on the printer DC";
    EXPECT_EQ(printout->printer, nullptr);
    printout->Release();
    // Answers the number of pages written. The file is closed before the tools below read it.
    EXPECT_EQ(service_->CloseOutput(), 3);

    const std::string info = Info();
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Trend"), std::string::npos) << info;
    double width = 0, height = 0;
    const std::size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height), 2);
    // PDF sizes are in points, 72 to the inch: 2480 px at 300 dpi are 595.2 points and 3508 px are
    // 841.92.
    EXPECT_NEAR(width, 595.2, 0.5);
    EXPECT_NEAR(height, 841.92, 0.5);
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(Text(page).find("Trend page " + std::to_string(page)), std::string::npos) << Text(page);
}

TEST_F(HostPrintServiceTest, AFailingPageAbortsItsJobAndKeepsTheEarlierJobs)
{
    ASSERT_TRUE(service_->OpenOutput(pdf_));
    auto* first = new FakePrintout(L"First", 1);
    auto* failing = new FakePrintout(L"Failing", 3, /*throwsOn=*/2);
    EXPECT_EQ(service_->Print(first, 1), S_OK);
    // The exception must not leave Print: it comes back as a failing HRESULT after page 1 has been
    // drawn and page 2 has thrown.
    EXPECT_TRUE(FAILED(service_->Print(failing, 1)));
    EXPECT_EQ(failing->count, 1u);
    // The failed job stays in the list with its error, although none of its pages stay in the PDF.
    ASSERT_EQ(service_->Jobs().size(), 2u);
    EXPECT_TRUE(FAILED(service_->Jobs()[1].result));
    first->Release();
    failing->Release();
    // Only the page of the first job counts; the page that the aborted job had already drawn does
    // not.
    EXPECT_EQ(service_->CloseOutput(), 1);

    EXPECT_NE(Info().find("Pages:           1"), std::string::npos) << Info();
    EXPECT_NE(Text(1).find("First page 1"), std::string::npos);
    EXPECT_EQ(CommandOutput("pdftotext " + pdf_ + " -").find("Failing"), std::string::npos)
        << "the page drawn before the failure left with its job";
}

TEST_F(HostPrintServiceTest, PreviewPagesAreScreenSizedPngFilesOfTheShrunkenPage)
{
    // The folder lies inside the test's own, so TearDown removes the PNG files with it.
    service_->SetPreviewFolder(dir_.string());
    auto* printout = new FakePrintout(L"Trend", 2);
    EXPECT_EQ(service_->PrintPreview(printout), S_OK);
    EXPECT_NE(printout->printer, nullptr) << "the printer's information DC";
    EXPECT_EQ(printout->drawingDpi, 96) << "pages are drawn on a screen bitmap";
    // The page rectangle shrinks by 1080 / 3508 onto the bitmap; both probes lie on the page.
    EXPECT_EQ(printout->inside, (std::vector<COLORREF>{RGB(0, 0, 0), RGB(0, 0, 0)}));
    // The outer probe falls on about (745, 1062) of the bitmap, just above its lower edge at 1080,
    // so it reads blank paper and not a point off the bitmap.
    EXPECT_EQ(printout->outside, (std::vector<COLORREF>{RGB(255, 255, 255), RGB(255, 255, 255)}));
    printout->Release();

    ASSERT_EQ(service_->PreviewFiles().size(), 2u);
    for (const std::string& file : service_->PreviewFiles()) {
        std::ifstream png(file, std::ios::binary);
        // 24 bytes reach to the end of the height: 8 of PNG signature, 4 of chunk length, 4 of
        // chunk type, then width at 16 and height at 20. A shorter file makes the read fail, which
        // the ASSERT below catches.
        unsigned char header[24] = {};
        png.read(reinterpret_cast<char*>(header), sizeof header);
        ASSERT_TRUE(png) << file;
        const auto word = [&header](int at) {
            // PNG stores numbers with the highest byte first: 1920 comes as 0, 0, 7, 128, and 7 *
            // 256 + 128 = 1920. The unsigned bytes keep 128 from turning negative.
            return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
        };
        EXPECT_EQ(word(16), 1920) << "the screen's width";
        EXPECT_EQ(word(20), 1080);
    }
}

} // namespace
