// The default printer of the profile and PDF jobs: pages, sizes, text, aborted and failed jobs.
#include "GdiFixture.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Profile.h"

#include "tests/common/CommandOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The value after "key:" in pdfinfo's output.
std::string InfoField(const std::string& info, const std::string& key)
{
    // Takes the first "key:", skips the padding after the colon and stops at the line's end, so
    // "Pages:   3" gives "3". A missing key gives an empty string, which then fails the caller's
    // comparison.
    const std::size_t at = info.find(key + ":");
    if (at == std::string::npos)
        return {};
    std::size_t from = info.find_first_not_of(' ', at + key.size() + 1);
    return info.substr(from, info.find('\n', from) - from);
}

// Gives each test its own directory, named after the test, with the path of one PDF in it. The
// tests open the print output themselves, since one of them needs to see what happens before it is
// open.
class PrinterTest : public GdiFixture {
protected:
    void SetUp() override
    {
        GdiFixture::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("cardivue-printer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
        pdf_ = (dir_ / "out.pdf").string();
    }
    void TearDown() override
    {
        // Closes an output that a failed assertion left open; BeginPrintOutput would refuse the
        // next test otherwise. It comes before the directory is removed, and also runs when the
        // test has already finished its output.
        platform::FinishPrintOutput();
        platform::ResetProfile();
        std::filesystem::remove_all(dir_);
        GdiFixture::TearDown();
    }

    // One job of pages titled "<name> page <n>" in a 100 px font.
    static int PrintJob(HDC printer, const wchar_t* name, int pages, bool end = true)
    {
        // The document name also ends up as the PDF's title, which the tests read back through
        // pdfinfo.
        DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        if (StartDocW(printer, &info) <= 0)
            return -1;
        // A negative height asks for the character height itself, without the internal leading.
        HFONT font = CreateFontW(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
        for (int page = 1; page <= pages; ++page) {
            StartPage(printer);
            HGDIOBJ old = SelectObject(printer, font);
            const std::wstring title = std::wstring(name) + L" page " + std::to_wstring(page);
            // A frame 118 pixels, about 10 mm at 300 dpi, from each edge of the 2480 x 3508 page:
            // 2480 - 118 = 2362 and 3508 - 118 = 3390.
            Rectangle(printer, 118, 118, 2362, 3390);
            TextOutW(printer, 200, 200, title.c_str(), static_cast<int>(title.size()));
            SelectObject(printer, old);
            EndPage(printer);
        }
        DeleteObject(font);
        // With `end` false the pages are drawn in full and then dropped by AbortDoc. Both calls
        // return a positive value on success, so callers check for more than 0.
        return end ? EndDoc(printer) : AbortDoc(printer);
    }

    std::string PageText(int page) const
    {
        return CommandOutput("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + pdf_ + " - 2>&1");
    }

    std::filesystem::path dir_;
    std::string pdf_;
};

TEST(ProfileTest, TheDefaultPrinterIsThePdfPrinterUntilTheHostChangesIt)
{
    wchar_t text[64];
    // The result counts characters without the terminator: 11 + 1 + 3 + 1 + 5 = 21. With room for
    // 4 below, 3 characters and the terminator fit.
    EXPECT_EQ(GetProfileStringW(L"windows", L"device", L"", text, 64), 21u);
    EXPECT_STREQ(text, L"PDF Printer,pdf,FILE:");
    EXPECT_EQ(GetProfileStringW(L"Windows", L"DEVICE", L"", text, 4), 3u) << "names ignore case; cut to the buffer";
    EXPECT_STREQ(text, L"PDF");
    platform::SetProfileString(L"windows", L"device", L"");
    EXPECT_EQ(GetProfileStringW(L"windows", L"device", L"none", text, 64), 4u);
    EXPECT_STREQ(text, L"none");
    // This test has no fixture to undo its change, so it resets the profile itself. The entry is
    // then found again and the null default is not needed.
    platform::ResetProfile();
    EXPECT_EQ(GetProfileStringW(L"windows", L"device", nullptr, text, 64), 21u);
}

TEST_F(PrinterTest, APrinterDcIsAnA4PageAt300Dpi)
{
    HDC printer = CreateDCW(L"PDF", L"PDF Printer", nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    struct Case {
        int index;
        int expected;
    };
    // The pixel sizes follow from the millimetres: 210 / 25.4 * 300 = 2480.3 and 297 / 25.4 * 300
    // = 3507.9, rounded to 2480 and 3508.
    const Case cases[] = {{HORZRES, 2480}, {VERTRES, 3508}, {HORZSIZE, 210},         {VERTSIZE, 297},
                          {LOGPIXELSX, 300}, {LOGPIXELSY, 300}, {TECHNOLOGY, DT_RASPRINTER}};
    for (const Case& c : cases)
        EXPECT_EQ(GetDeviceCaps(printer, c.index), c.expected) << c.index;
    EXPECT_EQ(CreateDCW(L"laser", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(DeleteDC(printer), TRUE);
}

TEST_F(PrinterTest, AThreePageJobMakesThreeA4PagesWithTheirText)
{
    ASSERT_TRUE(platform::BeginPrintOutput(pdf_));
    HDC printer = CreateDCW(L"pdf", L"PDF Printer", nullptr, nullptr);
    EXPECT_GT(PrintJob(printer, L"Trend", 3), 0);
    DeleteDC(printer);
    // Returns the number of pages in the output. The PDF is inspected only after this call.
    EXPECT_EQ(platform::FinishPrintOutput(), 3);

    const std::string info = CommandOutput("pdfinfo " + pdf_ + " 2>&1");
    EXPECT_EQ(InfoField(info, "Pages"), "3") << info;
    EXPECT_EQ(InfoField(info, "Title"), "Trend");
    double width = 0, height = 0;
    ASSERT_EQ(std::sscanf(InfoField(info, "Page size").c_str(), "%lf x %lf", &width, &height), 2) << info;
    // PDF sizes are in points, 72 to the inch: 2480 * 72 / 300 = 595.2 and 3508 * 72 / 300 =
    // 841.92. The tolerance allows for rounding in the printed size.
    EXPECT_NEAR(width, 595.2, 0.5);
    EXPECT_NEAR(height, 841.92, 0.5);
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(PageText(page).find("Trend page " + std::to_string(page)), std::string::npos) << PageText(page);
}

TEST_F(PrinterTest, JobsOfARunJoinOneFileInOrderAndAnAbortedJobLeavesNoPage)
{
    ASSERT_TRUE(platform::BeginPrintOutput(pdf_));
    HDC first = CreateDCW(L"pdf", L"PDF Printer", nullptr, nullptr);
    EXPECT_GT(PrintJob(first, L"First", 1), 0);
    DeleteDC(first);
    HDC second = CreateDCW(L"pdf", L"PDF Printer", nullptr, nullptr);
    // The aborted job and the one after it share a DC, so this also shows that AbortDoc leaves the
    // DC ready for another StartDocW. The page count is 1 + 0 + 2 = 3.
    EXPECT_GT(PrintJob(second, L"Dropped", 2, /*end=*/false), 0);
    EXPECT_GT(PrintJob(second, L"Third", 2), 0);
    DeleteDC(second);
    EXPECT_EQ(platform::FinishPrintOutput(), 3);

    const std::string info = CommandOutput("pdfinfo " + pdf_ + " 2>&1");
    EXPECT_EQ(InfoField(info, "Pages"), "3") << info;
    EXPECT_EQ(InfoField(info, "Title"), "First") << "the first job names the file";
    EXPECT_NE(PageText(1).find("First page 1"), std::string::npos);
    EXPECT_NE(PageText(2).find("Third page 1"), std::string::npos);
    EXPECT_NE(PageText(3).find("Third page 2"), std::string::npos);
    EXPECT_EQ(CommandOutput("pdftotext " + pdf_ + " -").find("Dropped"), std::string::npos);
}

TEST_F(PrinterTest, CallsOutOfOrderFail)
{
    // The DC can be created with no output open; only starting a job needs one.
    HDC printer = CreateDCW(L"pdf", L"PDF Printer", nullptr, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), L"Job", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocW(printer, &info), SP_ERROR) << "no print output open";
    ASSERT_TRUE(platform::BeginPrintOutput(pdf_));
    EXPECT_FALSE(platform::BeginPrintOutput(pdf_)) << "one output at a time";
    EXPECT_EQ(StartPage(printer), SP_ERROR) << "a page outside a job";
    EXPECT_EQ(EndDoc(printer), SP_ERROR);
    // The refused calls above must leave no trace: a job still starts normally. The failed second
    // StartDocW and the EndPage without a page in turn leave this job open, so AbortDoc has
    // something to end.
    EXPECT_GT(StartDocW(printer, &info), 0);
    EXPECT_EQ(StartDocW(printer, &info), SP_ERROR) << "a job inside a job";
    EXPECT_EQ(EndPage(printer), SP_ERROR) << "no page started";
    EXPECT_GT(AbortDoc(printer), 0);
    // By now the output is open and no job is running, so this call and the one on the information
    // DC can fail only because of the kind of DC.
    EXPECT_EQ(StartDocW(dc, &info), SP_ERROR) << "a memory DC prints nothing";
    HDC ic = CreateICW(L"pdf", L"PDF Printer", nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 300);
    EXPECT_EQ(StartDocW(ic, &info), SP_ERROR) << "an information DC starts no job";
    DeleteDC(ic);
    DeleteDC(printer);
    // The only job that started was aborted, so there are no pages to count and no file may appear
    // at the path.
    EXPECT_EQ(platform::FinishPrintOutput(), 0) << "no job ended";
    EXPECT_FALSE(std::filesystem::exists(pdf_));
}

} // namespace
