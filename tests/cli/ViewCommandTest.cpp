// The view and print commands' options, and the host's Copy, Print and Print Preview on a module view
// in-process: the clipboard's two metafile forms, the copy notice before the clipboard is opened, the
// busy clipboard's message, and the printout's title.
#include "host/app/HostApplication.h"
#include "host/app/HostPrintService.h"
#include "host/app/HostStartup.h"
#include "host/cli/CliError.h"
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

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ViewOptionsTest, OptionsAreCheckedBeforeAnythingRuns)
{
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
            ADD_FAILURE() << "accepted";
        } catch (const cli::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
    const cli::ViewOptions sized = cli::ParseViewOptions({"--view", "qt-rr", "--png", "a.png", "--size", "640x48"}, false);
    EXPECT_EQ(sized.width, 640);
    EXPECT_EQ(sized.height, 48);
    const cli::ViewOptions plain = cli::ParseViewOptions({"--view", "qt-rr", "--png", "a.png"}, false);
    EXPECT_EQ(plain.width, 800);
    EXPECT_EQ(plain.height, 600);
}

template <class Proc>
Proc FrameworkExport(const char* name)
{
    return reinterpret_cast<Proc>(GetProcAddress(HostFrameworkModule(), name));
}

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
    void SetUp() override
    {
        session.LoadModule(cli::ProgramFolder() / "Cardivue.zfwext");
        session.OpenRecording(FlatRecording());
        session.OpenEcgDocument();
        // Every module view answers the host's commands alike; a view that shows nothing yet does too.
        view = cli::OpenModuleView(session, session.EcgDocument(), kind);
        cli::SizeModuleView(session, view, 800, 600);
    }

    ULONG BeforeCopyCalls()
    {
        auto calls = FrameworkExport<HfwTestServiceCallCountProc>(HfwTestServiceCallCountName);
        return calls != nullptr ? calls(HostServiceId::CopyHost) : 0;
    }

    const cli::ViewKindEntry kind{"qt-rr", L"Cardivue|Analysis &Plots|&QT/RR Plot"};
    cli::CardivueSession session;
    cli::OpenedView view;
    std::vector<std::wstring> shown;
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
    cli::SendViewMessage(session, view, 0x80010008u);
    EXPECT_EQ(BeforeCopyCalls(), before + 1);
    EXPECT_TRUE(shown.empty());

    ASSERT_TRUE(OpenClipboard(nullptr));
    const auto metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    ASSERT_NE(metafile, nullptr);
    ENHMETAHEADER header{};
    ASSERT_NE(GetEnhMetaFileHeader(metafile, sizeof(header), &header), 0u);
    EXPECT_EQ(header.rclFrame.right, 20000);
    EXPECT_EQ(header.rclFrame.bottom, 15000) << "600 pixels over 300 mm of 1200";
    const HGLOBAL block = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), sizeof(METAFILEPICT)) << "the whole structure, its handle pointer-sized";
    const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(block));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->mm, 8);
    EXPECT_EQ(picture->xExt, 20000);
    EXPECT_EQ(picture->yExt, 15000);
    EXPECT_NE(picture->hMF, nullptr);
    GlobalUnlock(block);
    CloseClipboard();
}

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
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    const ULONG before = BeforeCopyCalls();
    platform::SetClipboardBusy(true);
    cli::SendViewMessage(session, view, 0x80010008u);
    platform::SetClipboardBusy(false);
    EXPECT_EQ(BeforeCopyCalls(), before + 1) << "the notice comes before the clipboard is tried";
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
    VARIANT_BOOL canPrint = VARIANT_FALSE;
    service.CanPrint(&canPrint);
    RecordingCommandUI preview;
    EXPECT_EQ(handler->Update(0x80170001u, &preview), S_OK);
    EXPECT_EQ(preview.calls, std::vector<std::wstring>{canPrint != VARIANT_FALSE ? L"enable -1" : L"enable 0"});
    handler->Release();
    ASSERT_NE(canPrint, VARIANT_FALSE) << "the stand-in host prints to PDF";

    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "viewcommands";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(service.OpenOutput((dir / "first.pdf").string()));
    cli::SendViewMessage(session, view, 0x8001000bu);
    auto setTitle = FrameworkExport<HfwSetDocumentTitleProc>(HfwSetDocumentTitleName);
    ASSERT_NE(setTitle, nullptr);
    ASSERT_EQ(setTitle(session.EcgDocument(), L"renamed"), S_OK);
    cli::SendViewMessage(session, view, 0x8001000bu);
    EXPECT_EQ(service.CloseOutput(), 2);
    ASSERT_GE(service.Jobs().size(), 2u);
    const size_t n = service.Jobs().size();
    EXPECT_EQ(service.Jobs()[n - 2].title, L"flat: ECG QT/RR Plot");
    EXPECT_EQ(service.Jobs()[n - 1].title, L"renamed: ECG QT/RR Plot");
    EXPECT_EQ(service.Jobs()[n - 1].pages, 1);
}

} // namespace
