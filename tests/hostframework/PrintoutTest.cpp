// The printout base as the host's print service drives it, and the copy notice.
#include "HostedFramework.h"

#include "host/app/HostApplication.h"
#include "host/app/HostPrintService.h"
#include "hostframework/CopyNotice.h"
#include "hostframework/HFWPrintout.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Printer.h"
#include "platform/gdi/Text.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/StackComObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Draws its title on every page with a pen and a font of its own; counts the pages drawn.
class TitlePrintout final : public HFWPrintout {
public:
    using HFWPrintout::HFWPrintout;

    // Leaves its own pen selected on return, so selecting the original again is left to PrintPage,
    // which the drawing test checks.
    void PrintPageOn(LONG, owl::TDC& dc, const RECT*) override
    {
        ++pagesDrawn;
        penDuring = nullptr;
        const owl::TPen pen(owl::TColor(255, 0, 0), 3);
        dc.SelectObject(pen);
        // Read while the page's pen is selected, so a test can compare it with the pen before and
        // after the page.
        penDuring = GetCurrentObject(dc.GetHDC(), OBJ_PEN);
        dc.MoveTo(100, 100);
        dc.LineTo(1000, 100);
        dc.TextOut(100, 200, Title().c_str());
    }

    int pagesDrawn = 0;
    HGDIOBJ penDuring = nullptr;
};

class PrintoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        printout = new TitlePrintout(KVT::String(L"Test Printout"), &settings);
        // The test's one reference; its release in TearDown destroys the printout.
        printout->AddRef();
        // Taken before a test makes any device context, as the baseline for the leak check in
        // TearDown.
        dcs = platform::LiveDCCount();
    }
    void TearDown() override
    {
        // Must come before the two checks, since the printout gives up its settings and device
        // contexts when it is destroyed.
        printout->Release();
        EXPECT_EQ(settings.count, 0u) << "destruction releases the settings object";
        EXPECT_EQ(platform::LiveDCCount(), dcs) << "a DC leaked";
    }

    StackComObject<IUnknown> settings{IID_IUnknown};
    TitlePrintout* printout = nullptr;
    std::size_t dcs = 0;
};

TEST_F(PrintoutTest, AnswersItsFlagsTitleAndSettings)
{
    ULONG flags = 0;
    EXPECT_EQ(printout->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, 3u);
    BSTR title = nullptr;
    ASSERT_EQ(printout->GetTitle(&title), S_OK);
    EXPECT_STREQ(title, L"Test Printout");
    // The title is a BSTR handed to the caller, who has to free it.
    SysFreeString(title);
    IUnknown* held = nullptr;
    ASSERT_EQ(printout->GetSettings(&held), S_OK);
    EXPECT_EQ(held, &settings);
    // One reference is the printout's own and one came with the pointer just handed out.
    EXPECT_EQ(settings.count, 2u);
    held->Release();
    EXPECT_EQ(printout->Reserved13(0, 0), E_NOTIMPL);
}

TEST_F(PrintoutTest, PagesPastTheCountAreAtTheEndAndTheCountComesFromCountPages)
{
    EXPECT_EQ(printout->IsPastEnd(0), 1) << "no pages before the host asks";
    LONG count = 0;
    // Asking for the count also stores it for IsPastEnd, so the host has to ask before it tests
    // pages. Page numbers start at 0: with a count of 1, page 0 is inside and page 1 is past the
    // end.
    ASSERT_EQ(printout->GetPageCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(printout->IsPastEnd(0), 0);
    EXPECT_EQ(printout->IsPastEnd(1), 1);
}

TEST_F(PrintoutTest, PrintPageDrawsOnTheDrawingHandleAndSelectsTheOriginalObjectsAgain)
{
    const HDC memory = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(memory, 50, 50);
    // The old bitmap is kept so that it can be selected again at the end; a bitmap must not be
    // deleted while a DC has it selected.
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    const HGDIOBJ penBefore = GetCurrentObject(memory, OBJ_PEN);
    const RECT record{1, 2, 3, 4};
    ASSERT_EQ(printout->SetDevice(&record, memory, nullptr), 0);
    EXPECT_EQ(printout->PrinterContext(), nullptr);
    EXPECT_EQ(printout->DrawingContext()->GetHDC(), memory) << "without a printer, straight on the handle";
    // The last of the four values in the record, which shows that SetDevice took over the whole
    // rectangle.
    EXPECT_EQ(printout->JobRecord().bottom, 4);

    EXPECT_EQ(printout->PrintPage(0, &record), 0);
    EXPECT_EQ(printout->pagesDrawn, 1);
    // The pen differed while the page was drawn and is the old one again afterwards, so PrintPage
    // restored it.
    EXPECT_NE(printout->penDuring, penBefore);
    EXPECT_EQ(GetCurrentObject(memory, OBJ_PEN), penBefore);

    // With a printer: a preview of the printer's page on the drawing handle; a later SetDevice replaces both.
    const HDC printer = CreateICW(L"pdf", nullptr, nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    ASSERT_EQ(printout->SetDevice(&record, memory, printer), 0);
    ASSERT_NE(printout->PrinterContext(), nullptr);
    EXPECT_EQ(printout->PrinterContext()->GetHDC(), printer);
    EXPECT_EQ(printout->DrawingContext()->GetHDC(), memory);
    // The drawing context still has the memory handle but reports the printer's width, so a page
    // is laid out for the printer even in a preview.
    EXPECT_EQ(printout->DrawingContext()->GetDeviceCaps(HORZRES), GetDeviceCaps(printer, HORZRES));
    ASSERT_EQ(printout->SetDevice(&record, memory, nullptr), 0);
    EXPECT_EQ(printout->PrinterContext(), nullptr);
    // Without a printer the width is the memory DC's own again, so nothing of the preview is left
    // over.
    EXPECT_EQ(printout->DrawingContext()->GetDeviceCaps(HORZRES), GetDeviceCaps(memory, HORZRES));

    // Makes the printout let go of both handles before the test, which owns them, deletes them.
    ASSERT_EQ(printout->SetDevice(nullptr, nullptr, nullptr), 0);
    DeleteDC(printer);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

TEST_F(PrintoutTest, TheHostsPrintServicePrintsItAsOnePdfPage)
{
    // The process id keeps test runs at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cardivue-printout-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string pdf = (dir / "printout.pdf").string();
    HostPrintService& service = CurrentHostApplication()->PrintService();
    ASSERT_TRUE(service.OpenOutput(pdf));
    EXPECT_EQ(service.Print(printout, 1), S_OK);
    // The output is closed before pdftotext reads the file below.
    EXPECT_EQ(service.CloseOutput(), 1);
    EXPECT_EQ(printout->pagesDrawn, 1);
    // The "-" sends the extracted text to standard output. Finding the title there shows that the
    // page's TextOut reached the file as text.
    EXPECT_NE(CommandOutput("pdftotext " + pdf + " -").find("Test Printout"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(CopyNoticeTest, TellsTheCopyServiceWithZero)
{
    FakeCopyHostService* copy = Hosted().copyHostService;
    // The fake service is shared with other tests, so the check is for one more copy than before,
    // not for a fixed number.
    const ULONG before = copy->copies;
    NotifyHostOfCopy();
    EXPECT_EQ(copy->copies, before + 1);
    EXPECT_EQ(copy->lastValue, 0);
}

} // namespace
