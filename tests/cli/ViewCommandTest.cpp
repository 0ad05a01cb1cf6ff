// The view and print commands' options, and the host's Copy, Print and Print Preview on a module view
// in-process: the clipboard's two metafile forms, the copy notice before the clipboard is opened, the
// busy clipboard's message, and the printout's title.
#include "host/app/HostApplication.h"
#include "host/app/HostPrintService.h"
#include "host/app/HostStartup.h"
#include "host/cli/CliError.h"
#include "host/cli/OutputFiles.h"
#include "host/cli/ViewCommand.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/hostsdk/HostSdk.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "tests/common/RecordingCommandUI.h"
#include "tests/common/RemovedAtEnd.h"
#include "tests/host/FakeComObject.h"
#include "platform/com/Bstr.h"
#include "platform/gdi/Gdi.h"
#include "platform/hostsdk/Printout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Calls the parser alone, without a session or any files, so the file names in the cases need not
// exist. A case with an empty error must not throw; the others must throw a UsageError whose text
// contains the given fragment. Any other exception type is not caught here and fails the test.
TEST(ViewOptionsTest, OptionsAreCheckedBeforeAnythingRuns)
{
    // The print flag selects the command, and with it whether --png or --pdf is known. The sizes
    // sit on the edges of the range: 8192 and 1 pass, 0 and 8193 do not. "-8x6" is rejected for
    // its form, not for its range.
    const struct {
        bool print;
        std::vector<std::string> args;
        std::string error; // empty: accepted
    } cases[] = {
        {false, {"100.hea", "--view", "averaging", "--png", "a.png"}, ""},
        {false, {"--view=classifier", "--png=a.png", "--size", "8192x1"}, ""},
        {true, {"--view", "table", "--pdf", "a.pdf"}, ""},
        {false, {"--png", "a.png"}, "no view given"},
        {false, {"--view", "averaging"}, "no picture file given"},
        {true, {"--view", "averaging"}, "no PDF file given"},
        {false, {"--view", "plots", "--png", "a.png"}, "unknown view 'plots'"},
        {false, {"--view", "averaging", "--png", "a.png", "--size", "0x600"}, "1 to 8192"},
        {false, {"--view", "averaging", "--png", "a.png", "--size", "800x8193"}, "1 to 8192"},
        {false, {"--view", "averaging", "--png", "a.png", "--size", "800"}, "not WIDTHxHEIGHT"},
        {false, {"--view", "averaging", "--png", "a.png", "--size", "-8x6"}, "not WIDTHxHEIGHT"},
        {true, {"--view", "averaging", "--pdf", "a.pdf", "--png", "a.png"}, "unknown option '--png'"},
        {false, {"--view", "averaging", "--png", "a.png", "--pdf", "a.pdf"}, "unknown option '--pdf'"},
        {false, {"a.hea", "b.hea", "--view", "averaging", "--png", "a.png"}, "more than one recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args.size() << " " << c.error);
        if (c.error.empty()) {
            EXPECT_NO_THROW(cli::ParseViewOptions(c.args, c.print));
            continue;
        }
        try {
            cli::ParseViewOptions(c.args, c.print);
            // Reached only when the parser returned normally. ADD_FAILURE records the failure
            // without throwing, so the handler below does not see it.
            ADD_FAILURE() << "accepted";
        } catch (const cli::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    const cli::ViewOptions sized = cli::ParseViewOptions({"--view", "qt-rr", "--png", "a.png", "--size", "640x48"}, false);
    EXPECT_EQ(sized.width, 640);
    EXPECT_EQ(sized.height, 48);
    // Without --size the picture is 800 by 600.
    const cli::ViewOptions plain = cli::ParseViewOptions({"--view", "qt-rr", "--png", "a.png"}, false);
    EXPECT_EQ(plain.width, 800);
    EXPECT_EQ(plain.height, 600);
}

// The cast is unchecked, so Proc must be the type that belongs to the name. GetProcAddress gives
// null for a name that is not exported, and callers have to test for that.
template <class Proc>
Proc FrameworkExport(const char* name)
{
    return reinterpret_cast<Proc>(GetProcAddress(HostFrameworkModule(), name));
}

// One ECG channel of 2000 zero samples, so there are no beats to find. The name "flat" matters:
// the print test expects it at the start of the printed title.
std::shared_ptr<hostrec::Recording> FlatRecording()
{
    auto recording = std::make_shared<hostrec::Recording>();
    recording->name = L"flat";
    hostrec::Block block;
    block.sampleInterval = 0.001;
    block.channels.push_back({L"ECG", L"mV", {}, std::vector<float>(2000, 0.0f)});
    recording->blocks.push_back(std::move(block));
    return recording;
}

// A module view open in the stand-in host, sized, with the message boxes it shows collected.
class ViewCommandsTest : public testing::Test {
protected:
    // The steps depend on each other: the view is opened on the ECG document, which must exist by
    // then, and the size is given to the opened view. The copy test calculates its frame from
    // these 800 by 600 pixels.
    void SetUp() override
    {
        session.LoadModule(cli::ProgramFolder() / "Cardivue.zfwext");
        session.OpenRecording(FlatRecording());
        session.OpenEcgDocument();
        // Every module view answers the host's commands alike; a view that shows nothing yet does too.
        view = cli::OpenModuleView(session, session.EcgDocument(), kind);
        cli::SizeModuleView(session, view, 800, 600);
    }

    // The counter is a running total, so tests take it before and after a command and compare. If
    // the export is missing this returns 0 both times, and the expected "before + 1" fails instead
    // of the test crashing.
    ULONG BeforeCopyCalls()
    {
        auto calls = FrameworkExport<HfwTestServiceCallCountProc>(HfwTestServiceCallCountName);
        return calls != nullptr ? calls(HostServiceId::CopyHost) : 0;
    }

    const cli::ViewKindEntry kind{"qt-rr", L"Cardivue|Analysis &Plots|&QT/RR Plot"};
    cli::CardivueSession session;
    cli::OpenedView view;
    std::vector<std::wstring> shown;
    // Declared last on purpose of order: members are destroyed in reverse, so the responder is
    // gone before the list its callback writes to. Each box is stored as "caption: text" and
    // answered with OK.
    platform::ScopedMessageBoxResponder responder{[this](const platform::MessageBoxRequest& request) {
        shown.push_back(request.caption + L": " + request.text);
        return IDOK;
    }};
};

TEST_F(ViewCommandsTest, CopyPutsBothMetafileFormsSizedInHundredthsOfAMillimetre)
{
    // 1600 pixels over 400 mm: 800 pixels are 200 mm, 20000 hundredths.
    const platform::ScreenMetricsScope metrics =
        platform::SetScreenMetrics({.horzRes = 1600, .vertRes = 1200, .horzSize = 400, .vertSize = 300});
    const ULONG before = BeforeCopyCalls();
    // The message that makes the view perform the host's Copy; the other clipboard tests send the
    // same one.
    cli::SendViewMessage(session, view, 0x80010008u);
    EXPECT_EQ(BeforeCopyCalls(), before + 1);
    EXPECT_TRUE(shown.empty());

    // Handles from GetClipboardData belong to the clipboard. They are not freed here and must not
    // be used after CloseClipboard, so all reading happens in between.
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    ASSERT_NE(metafile, nullptr);
    ENHMETAHEADER header{};
    ASSERT_NE(GetEnhMetaFileHeader(metafile, sizeof(header), &header), 0u);
    // rclFrame is measured in hundredths of a millimetre. The screen set above has 0.25 mm per
    // pixel on both axes, so 800 pixels give 800 * 0.25 * 100 = 20000.
    EXPECT_EQ(header.rclFrame.right, 20000);
    EXPECT_EQ(header.rclFrame.bottom, 15000) << "600 pixels over 300 mm of 1200";
    const HGLOBAL block = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), sizeof(METAFILEPICT)) << "the whole structure, its handle pointer-sized";
    const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(block));
    ASSERT_NE(picture, nullptr);
    // Mapping mode 8 is MM_ANISOTROPIC, under which xExt and yExt give the suggested size in
    // hundredths of a millimetre, the same unit as the frame above.
    EXPECT_EQ(picture->mm, 8);
    EXPECT_EQ(picture->xExt, 20000);
    EXPECT_EQ(picture->yExt, 15000);
    EXPECT_NE(picture->hMF, nullptr);
    GlobalUnlock(block);
    CloseClipboard();
}

// Zero pixels are zero hundredths on a screen of any resolution, so no screen metrics are set
// here. Both formats must still be present.
TEST_F(ViewCommandsTest, AnEmptyViewStillGivesBothFormsWithAZeroFrame)
{
    cli::SizeModuleView(session, view, 0, 0);
    cli::SendViewMessage(session, view, 0x80010008u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    ASSERT_NE(metafile, nullptr);
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(metafile, sizeof(header), &header);
    EXPECT_EQ(header.rclFrame.right, 0);
    EXPECT_EQ(header.rclFrame.bottom, 0);
    EXPECT_NE(GetClipboardData(CF_METAFILEPICT), nullptr);
    CloseClipboard();
}

TEST_F(ViewCommandsTest, ABusyClipboardIsToldOnceAfterTheCopyNotice)
{
    // The clipboard is emptied first, so that a metafile left by an earlier copy cannot be found
    // by the last check.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    const ULONG before = BeforeCopyCalls();
    platform::SetClipboardBusy(true);
    cli::SendViewMessage(session, view, 0x80010008u);
    // The busy state has to end before the checks, because the test opens the clipboard itself to
    // look inside.
    platform::SetClipboardBusy(false);
    EXPECT_EQ(BeforeCopyCalls(), before + 1) << "the notice comes before the clipboard is tried";
    // Comparing the whole list checks the number of boxes as well as the text: a second message
    // would fail.
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Cardivue: Unable to copy to the clipboard"});
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), nullptr);
    CloseClipboard();
}

TEST_F(ViewCommandsTest, PreviewFollowsPrintAndTheTitleFollowsTheDocument)
{
    IHFWCommandHandler* handler = nullptr;
    ASSERT_EQ(view.docView->QueryInterface(IID_IHFWCommandHandler, reinterpret_cast<void**>(&handler)), S_OK);
    HostPrintService& service = CurrentHostApplication()->PrintService();
    // The expected state is built from what the service itself answers, so the check is that
    // preview and print agree. VARIANT_TRUE is -1, hence "enable -1".
    VARIANT_BOOL canPrint = VARIANT_FALSE;
    service.CanPrint(&canPrint);
    RecordingCommandUI preview;
    EXPECT_EQ(handler->Update(0x80170001u, &preview), S_OK);
    EXPECT_EQ(preview.calls, std::vector<std::wstring>{canPrint != VARIANT_FALSE ? L"enable -1" : L"enable 0"});
    // Released before the ASSERT below, which leaves the function when it fails and would
    // otherwise leak the reference.
    handler->Release();
    ASSERT_NE(canPrint, VARIANT_FALSE) << "the stand-in host prints to PDF";

    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "viewcommands";
    std::filesystem::create_directories(dir);
    const testfiles::RemovedAtEnd removed(dir);
    ASSERT_TRUE(service.OpenOutput((dir / "first.pdf").string()));
    cli::SendViewMessage(session, view, 0x8001000bu);
    // The document is renamed between two prints of the same open view, so the second title is
    // right only if it is made anew for each print.
    auto setTitle = FrameworkExport<HfwSetDocumentTitleProc>(HfwSetDocumentTitleName);
    ASSERT_NE(setTitle, nullptr);
    ASSERT_EQ(setTitle(session.EcgDocument(), L"renamed"), S_OK);
    cli::SendViewMessage(session, view, 0x8001000bu);
    // Both prints went into the one open output, so closing it reports two.
    EXPECT_EQ(service.CloseOutput(), 2);
    // The two jobs are addressed from the end of the list, which allows for older entries. The
    // check also keeps n - 2 from wrapping round, as size_t is unsigned.
    ASSERT_GE(service.Jobs().size(), 2u);
    const size_t n = service.Jobs().size();
    EXPECT_EQ(service.Jobs()[n - 2].title, L"flat: ECG QT/RR Plot");
    EXPECT_EQ(service.Jobs()[n - 1].title, L"renamed: ECG QT/RR Plot");
    EXPECT_EQ(service.Jobs()[n - 1].pages, 1);
}

// A printout of `pages` pages whose page `failsOn` (from 1) fails, and a view that prints it on the host's
// Print (or prints nothing when it has no printout): what the print command's outcomes are made of.
class CountedPrintout final : public FakeComObject<IHFWPrintout> {
public:
    CountedPrintout(int pages, int failsOn) : FakeComObject(IID_IHFWPrintout), pages_(pages), failsOn_(failsOn) {}
    // This and the other getters use the comma operator: the value is stored first, and S_OK is
    // what gets returned.
    STDMETHODIMP GetFlags(ULONG* flags) override { return *flags = 3, S_OK; }
    STDMETHODIMP GetTitle(BSTR* title) override { return *title = SysAllocString(L"counted"), S_OK; }
    // The drawing context is kept because PrintPage is not given one, so SetDevice has to be
    // called before any page is printed.
    STDMETHODIMP SetDevice(const RECT*, HDC drawing, HDC) override { return drawing_ = drawing, S_OK; }
    STDMETHODIMP GetPageCount(LONG* count) override { return *count = pages_, S_OK; }
    // Pages are counted from 0 here. With two pages, 0 and 1 answer 0, and 2 answers 1 for past
    // the end.
    STDMETHODIMP IsPastEnd(LONG page) override { return page >= pages_ ? 1 : 0; }
    STDMETHODIMP PrintPage(LONG page, const RECT* rect) override
    {
        // failsOn_ counts from 1 and page from 0, so 2 fails the page with index 1. A failsOn_ of
        // 0 never matches, which is how a case asks for no failure.
        if (page + 1 == failsOn_)
            return E_FAIL;
        Rectangle(drawing_, rect->left, rect->top, rect->right, rect->bottom);
        return S_OK;
    }
    STDMETHODIMP GetSettings(IUnknown** settings) override { return *settings = nullptr, S_OK; }

private:
    HDC drawing_ = nullptr;
    int pages_;
    int failsOn_;
};

// Stands in for a module view: any message it receives counts as the print command, so the test
// controls the outcome through the constructor alone.
class PrintingView final : public FakeComObject<IMessageHandler> {
public:
    PrintingView(int pages, int failsOn, bool prints)
        : FakeComObject(IID_IMessageHandler), pages_(pages), failsOn_(failsOn), prints_(prints)
    {
    }
    STDMETHODIMP HandleMessage(IMessage*) override
    {
        if (!prints_)
            return S_OK;
        auto* printout = new CountedPrintout(pages_, failsOn_);
        // The result of Print is not passed on, and a failed page returns S_FALSE just as a good
        // print does. The test thus requires the print command to learn of failures other than
        // through the view's answer.
        CurrentHostApplication()->PrintService().Print(printout, 0);
        printout->Release();
        return S_FALSE;
    }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParent(IMessageHandler** parent) override { return *parent = nullptr, E_NOTIMPL; }
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_TRUE; }

private:
    int pages_;
    int failsOn_;
    bool prints_;
};

// A print that made no page, started no job or failed is a failure that says so with the file's name; the
// earlier file stays and no temporary file is left. Only a print of pages replaces it.
TEST_F(ViewCommandsTest, APrintWithoutPagesIsAFailureNamingTheFile)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "printoutcomes";
    // A folder left by an interrupted run is cleared first, because the test later expects exactly
    // one entry in it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const testfiles::RemovedAtEnd removed(dir);
    const std::filesystem::path pdf = dir / "view.pdf";
    struct Case {
        const char* what;
        int pages;
        int failsOn;
        bool prints;
        std::string message; // empty: printed
    };
    const std::string failed = "cannot print the test view into " + pdf.string() + ": ";
    const Case cases[] = {
        {"no page", 0, 0, true, failed + "the printout made no pages"},
        {"no job", 2, 0, false, failed + "the view started no print job"},
        {"a failed page", 3, 2, true, failed + "the printout failed on page 2 (error 0x80004005); nothing was printed"},
        {"two pages", 2, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a file with known contents that are not a PDF, so it can be told
        // afterwards whether the file was replaced.
        std::ofstream(pdf, std::ios::binary | std::ios::trunc) << "earlier";
        auto* fake = new PrintingView(c.pages, c.failsOn, c.prints);
        // Borrows the real frame and window and swaps in the fake as the part that receives the
        // command.
        const cli::OpenedView printing{view.frame, view.window, fake};
        std::string message;
        {
            // The inner scope destroys the OutputFiles object before the folder is inspected, so
            // whatever its destructor does to unfinished files has happened by then.
            cli::OutputFiles files;
            files.Add(pdf, "--pdf");
            try {
                // Only the two-page case gets past this line, returning 2. The others have to
                // throw, which skips Commit and so leaves the earlier file in place.
                EXPECT_EQ(cli::PrintViewToPdf(session, printing, files, pdf, "the test view"), c.pages);
                files.Commit();
            } catch (const cli::CliError& error) {
                message = error.what();
            }
        }
        fake->Release();
        EXPECT_EQ(message, c.message);
        const bool replaced = c.message.empty();
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // rfind with position 0 can match only at the start, so this asks whether the file begins
        // with the PDF signature. It must do so exactly when no error was expected.
        EXPECT_EQ(replaced, bytes.rfind("%PDF", 0) == 0) << bytes.substr(0, 16);
        // Counts the entries of the folder: view.pdf must be the one file there, after a failure
        // as well as after a success.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
            << "a temporary file is left";
    }
}

} // namespace
