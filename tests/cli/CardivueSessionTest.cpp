// The cli's host session runs the thread's messages after each step, as the host's message loop would,
// and stops a session whose windows never stop posting.
#include "host/app/HostApplication.h"
#include "host/app/UnitTestRegistry.h"
#include "host/app/HostStartup.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/HostDocument.h"
#include "host/recording/EcgGenerator.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives cli::CardivueSession inside the test process and checks what it leaves behind. The
// sessions share the thread's message queue, the pump limit and the process's loaded modules, so
// the tests look at these after a step or after a session has ended. Two tests open the flat
// recording of 100 samples built here; the module test generates an ECG instead, because it needs
// beats to count.
std::shared_ptr<hostrec::Recording> OneChannelRecording()
{
    auto recording = std::make_shared<hostrec::Recording>();
    recording->name = L"tiny";
    hostrec::Block block;
    block.sampleInterval = 0.001;
    block.channels.push_back({L"ECG", L"mV", {}, std::vector<float>(100, 0.0f)});
    recording->blocks.push_back(std::move(block));
    return recording;
}

// Posts itself another message for every one it gets.
LRESULT CALLBACK RepostingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posting, unlike sending, returns at once, so nothing recurses: each message handled leaves
    // one new message in the queue, which therefore never runs empty.
    if (message == WM_USER)
        PostMessageW(window, WM_USER, 0, 0);
    // Creation messages have to reach the default procedure too, or CreateWindowExW would fail.
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(CardivueSessionTest, StepsRunTheMessagesLeftBehind)
{
    cli::CardivueSession session;
    HWND main = nullptr;
    ASSERT_EQ(CurrentHostApplication()->GetMainWindow(&main), S_OK);
    // WM_NULL asks for nothing; it only has to lie in the queue until the next step of the session
    // runs it.
    PostMessageW(main, WM_NULL, 0, 0);
    session.OpenRecording(OneChannelRecording());
    EXPECT_EQ(platform::QueuedMessageCount(), 0u);
}

TEST(CardivueSessionTest, WindowThatKeepsPostingStopsTheSession)
{
    cli::CardivueSession session;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RepostingProc;
    windowClass.lpszClassName = L"CliRepostingWindow";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, L"CliRepostingWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The limit outlives this call, so the old value is kept and put back below. EXPECT_THROW does
    // not leave the test, so that happens even when the check fails.
    const std::size_t previous = platform::SetPumpLimit(1000);
    PostMessageW(window, WM_USER, 0, 0);
    EXPECT_THROW(session.Pump(), cli::CliError);
    platform::SetPumpLimit(previous);
    // When the pump gives up, a reposted message is still waiting. Destroying the window discards
    // it, which the empty queue below confirms.
    DestroyWindow(window);
    EXPECT_EQ(platform::QueuedMessageCount(), 0u);
}

TEST(CardivueSessionTest, TheRecordingsSelectionControlIsItsChildDocumentOfHostClassTwo)
{
    cli::CardivueSession session;
    hostrec::DataDocument& data = session.OpenRecording(OneChannelRecording());
    IUnknown* child = nullptr;
    ASSERT_EQ(data.GetChildDocument(cli::HostDocument::HostClassId(2), 0, &child), S_OK);
    void* control = nullptr;
    // The query adds a reference of its own, so control and child are each released once at the
    // end.
    ASSERT_EQ(child->QueryInterface(IID_IPlexaSelectionControl, &control), S_OK);
    EXPECT_EQ(static_cast<IPlexaSelectionControl*>(control)->SelectPosition(40, 0, 1), S_OK);
    EXPECT_EQ(data.GetCursor(), (hostrec::CursorPoint{40, 0, 1})) << "the module moves the host's cursor through it";
    static_cast<IPlexaSelectionControl*>(control)->Release();
    child->Release();
}

// Each session loads the module, registers it with its own host and unloads it when the host stops: the
// next session's module registers afresh (its self-test object, its classes) and analyses alike.
TEST(CardivueSessionTest, TheModuleLoadsUnloadsAndLoadsAgainInOneProcess)
{
    const std::filesystem::path module = cli::ProgramFolder() / "Cardivue.zfwext";
    const std::wstring modulePath = platform::Utf8ToWide(module.string());
    hostrec::EcgGeneratorOptions generator = hostrec::EcgGeneratorOptions::Human();
    generator.duration = 20.0;
    // Declared outside the loop because the counts of all three sessions are compared after the
    // sessions are gone.
    std::vector<size_t> comments;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("session " + std::to_string(round + 1));
        {
            cli::CardivueSession session;
            session.LoadModule(module);
            // Shows that this path finds the module while it is loaded. Otherwise the null handle
            // expected after the session could just mean a path that never matched.
            ASSERT_NE(GetModuleHandleW(modulePath.c_str()), nullptr);
            const std::vector<IUnitTest*>& tests = CurrentUnitTestRegistry()->Tests();
            // A second entry would mean that an earlier round's object had stayed registered. The
            // assertion also guards tests[0] below.
            ASSERT_EQ(tests.size(), 1u) << "the module registers its self-test object with this host";
            LONG count = 0;
            EXPECT_EQ(tests[0]->RegisterTests(), S_OK);
            EXPECT_EQ(tests[0]->GetCount(&count), S_OK);
            EXPECT_EQ(count, 1);
            session.OpenRecording(std::make_shared<hostrec::Recording>(
                hostrec::EcgGenerator(generator).GenerateOnDemand().recording));
            // The order matters: the module is loaded first, then the recording is opened, then
            // the ECG document on it, and only then is there something for the menu command to
            // analyse.
            session.OpenEcgDocument();
            session.RunMenuCommand(L"Cardivue|A&nalyze Channel");
            // Has to be read before the closing brace, which destroys the session and its data.
            comments.push_back(session.Data().Comments().List().size());
        }
        EXPECT_EQ(GetModuleHandleW(modulePath.c_str()), nullptr) << "the module is unloaded with its host";
    }
    // Rules out three equal counts of zero. The generator's options are the same each round, so a
    // differing count would point to state carried over from an earlier session.
    EXPECT_GT(comments[0], 10u);
    EXPECT_EQ(comments[1], comments[0]);
    EXPECT_EQ(comments[2], comments[0]);
}

} // namespace
