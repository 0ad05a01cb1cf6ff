// The cli's host session runs the thread's messages after each step, as the host's message loop would,
// and stops a session whose windows never stop posting.
#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/HostDocument.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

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
    if (message == WM_USER)
        PostMessageW(window, WM_USER, 0, 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(CardivueSessionTest, StepsRunTheMessagesLeftBehind)
{
    cli::CardivueSession session;
    HWND main = nullptr;
    ASSERT_EQ(CurrentHostApplication()->GetMainWindow(&main), S_OK);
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
    const std::size_t previous = platform::SetPumpLimit(1000);
    PostMessageW(window, WM_USER, 0, 0);
    EXPECT_THROW(session.Pump(), cli::CliError);
    platform::SetPumpLimit(previous);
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
    ASSERT_EQ(child->QueryInterface(IID_IPlexaSelectionControl, &control), S_OK);
    EXPECT_EQ(static_cast<IPlexaSelectionControl*>(control)->SelectPosition(40, 0, 1), S_OK);
    EXPECT_EQ(data.GetCursor(), (hostrec::CursorPoint{40, 0, 1})) << "the module moves the host's cursor through it";
    static_cast<IPlexaSelectionControl*>(control)->Release();
    child->Release();
}

} // namespace
