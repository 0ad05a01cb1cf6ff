// Sent and posted messages, the queue's filters, keyboard translation, the pump with its extension
// points and runaway limit, and thread hooks.
#include "platform/win32/WindowInternal.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

namespace {

using testing_support::WindowFixture;

// Gives each test one visible window, an empty queue and an empty log. What the tests change
// through the platform functions outlives the window, so TearDown has to undo it.
class MessageDispatchTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window = Popup({0, 0, 100, 100});
        // Drains what creating the window left behind; clearing the log afterwards leaves a test
        // with just the messages it causes itself.
        platform::PumpMessages(); // the first paint
        log.Clear();
    }
    void TearDown() override
    {
        // A test's preprocessor and idle handler capture its locals by reference, so leaving them
        // installed would let a later pump use dead variables.
        platform::SetMessagePreprocessor(nullptr);
        platform::SetIdleHandler(nullptr);
        platform::SetPumpLimit(1000000);
        platform::HoldPaints(false);
        // Key state is shared too; a Shift or Ctrl left down would change the characters of later
        // tests.
        platform::detail::Ui().keys = {};
        WindowFixture::TearDown();
    }

    HWND window = nullptr;
};

TEST_F(MessageDispatchTest, PostThenSendDeliversTheSentMessageFirst)
{
    ASSERT_TRUE(PostMessageW(window, WM_USER + 1, 0, 0));
    // Sending runs the window procedure before returning, so it overtakes the message already in
    // the queue.
    EXPECT_EQ(SendMessageW(window, WM_USER + 2, 0, 0), 0);
    EXPECT_EQ(log.Messages(window), std::vector<UINT>{WM_USER + 2}) << "the posted message waits for the pump";
    EXPECT_TRUE(platform::PumpMessages());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(log.Messages(window), (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
    EXPECT_EQ(platform::QueuedMessageCount(), 0u);
}

TEST_F(MessageDispatchTest, SendAnswersWhatTheProcedureAnswers)
{
    // Both parameters show up in the result: 7 * 1000 + 42 = 7042.
    log.On(WM_USER, [](HWND, UINT, WPARAM w, LPARAM l) { return static_cast<LRESULT>(w * 1000 + l); });
    EXPECT_EQ(SendMessageW(window, WM_USER, 7, 42), 7042);
}

TEST_F(MessageDispatchTest, PeekAndGetTakeWhatTheFilterNames)
{
    // Four messages with four kinds of target: an unrelated window, a child, the thread itself,
    // and the window with a different message number. Each filter below has to skip some of them.
    const HWND child = Child(window, {0, 0, 10, 10});
    const HWND other = Popup({0, 0, 10, 10});
    PostMessageW(other, WM_USER + 1, 0, 0);
    PostMessageW(child, WM_USER + 2, 0, 0);
    PostMessageW(nullptr, WM_USER + 3, 0, 0);
    PostMessageW(window, WM_TIMER, 0, 0);

    MSG msg{};
    // The unrelated window's message is first in the queue but does not match. The child's comes
    // next and does, ahead of the window's own WM_TIMER. PM_NOREMOVE leaves all four queued.
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u) << "a window's filter takes its descendants' messages";
    EXPECT_EQ(platform::QueuedMessageCount(), 4u);
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u) << "(HWND)-1 takes thread messages";
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // Two messages are left, and without a filter they come out in the order they were posted.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, other);
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, child);
    // Windows itself would wait here for a message. This platform returns FALSE with WM_QUIT, so a
    // loop written for Windows ends instead of hanging.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0)) << "an empty queue ends a message loop";
    EXPECT_EQ(msg.message, WM_QUIT);
    // The exit code travels in wParam of the WM_QUIT message.
    PostQuitMessage(3);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageDispatchTest, TranslateMessagePostsTheCharacterOfTheUsLayout)
{
    // A reference, so that what the loop writes reaches the table the translation reads.
    auto& keys = platform::detail::Ui().keys;
    struct Case {
        const char* what;
        UINT vk;
        bool shift, capsLock, control;
        wchar_t expected; // 0: no character
    };
    // Shift and Caps Lock cancel each other out for letters, hence the small q. Ctrl with a letter
    // gives its control code: C is 0x43, less 0x40 is 0x03. Ctrl with a digit and the arrow key
    // give no character.
    const Case cases[] = {
        {"letter", 'A', false, false, false, L'a'},
        {"shifted letter", 'A', true, false, false, L'A'},
        {"caps lock", 'Q', false, true, false, L'Q'},
        {"caps lock and shift", 'Q', true, true, false, L'q'},
        {"control letter", 'C', false, false, true, 0x03},
        {"digit", '5', false, false, false, L'5'},
        {"shifted digit", '5', true, false, false, L'%'},
        {"comma", VK_OEM_COMMA, false, false, false, L','},
        {"period", VK_OEM_PERIOD, false, false, false, L'.'},
        {"shifted minus", VK_OEM_MINUS, true, false, false, L'_'},
        {"numpad decimal", VK_DECIMAL, false, false, false, L'.'},
        {"numpad subtract", VK_SUBTRACT, false, false, false, L'-'},
        {"numpad 7", VK_NUMPAD0 + 7, false, false, false, L'7'},
        {"return", VK_RETURN, false, false, false, L'\r'},
        {"arrow key", VK_LEFT, false, false, false, 0},
        {"control digit", '1', false, false, true, 0},
    };
    for (const Case& c : cases) {
        keys = {};
        // The high bit, 0x80, means the key is down; Caps Lock counts by its low bit, 0x01, which
        // means switched on.
        keys[VK_SHIFT] = c.shift ? 0x80 : 0;
        keys[VK_CONTROL] = c.control ? 0x80 : 0;
        keys[VK_CAPITAL] = c.capsLock ? 0x01 : 0;
        log.Clear();
        PostMessageW(window, WM_KEYDOWN, c.vk, 1);
        // One pump is enough: the character that translation posts is delivered in the same run as
        // its key.
        ASSERT_TRUE(platform::PumpMessages());
        const auto chars = log.Of(WM_CHAR);
        if (c.expected == 0) {
            EXPECT_TRUE(chars.empty()) << c.what;
            continue;
        }
        // Must stop the test on failure, because the next line reads the first element.
        ASSERT_EQ(chars.size(), 1u) << c.what;
        EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(c.expected)) << c.what;
        EXPECT_EQ(log.Messages(window), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR})) << c.what;
    }
    keys = {};
    log.Clear();
    // The key-up is already queued when the key-down is translated. A character added at the end
    // of the queue would arrive after it, and the expected order below would not hold.
    PostMessageW(window, WM_SYSKEYDOWN, 'F', 1);
    PostMessageW(window, WM_KEYUP, 'F', 1);
    platform::PumpMessages();
    EXPECT_EQ(log.Messages(window), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSCHAR, WM_KEYUP}))
        << "the character comes right after its key, before what was queued";
}

TEST_F(MessageDispatchTest, PumpRunsThePreprocessorThenTheIdlePassOnce)
{
    std::vector<std::string> order;
    // Returning true swallows the message, so number 2 shows up as "pre 2" with no dispatch after
    // it.
    platform::SetMessagePreprocessor([&](MSG& msg) {
        order.push_back("pre " + std::to_string(msg.message - WM_USER));
        return msg.message == WM_USER + 2; // consumed: never dispatched
    });
    int idle = 0;
    platform::SetIdleHandler([&] {
        order.push_back("idle");
        // Posts on the first idle pass only, so a second pass would show in the order list without
        // feeding the queue further.
        if (++idle == 1)
            PostMessageW(window, WM_USER + 3, 0, 0); // the same pump runs it, without a second idle pass
    });
    PostMessageW(window, WM_USER + 1, 0, 0);
    PostMessageW(window, WM_USER + 2, 0, 0);
    // Setting the handlers after posting is fine, as the posted messages are delivered only once
    // the pump runs.
    log.On(WM_USER + 1, [&](HWND, UINT, WPARAM, LPARAM) {
        order.push_back("dispatch 1");
        return LRESULT{0};
    });
    log.On(WM_USER + 3, [&](HWND, UINT, WPARAM, LPARAM) {
        order.push_back("dispatch 3");
        return LRESULT{0};
    });
    EXPECT_TRUE(platform::PumpMessages());
    // Idle comes when messages 1 and 2 have emptied the queue. Message 3, posted from there, still
    // passes the preprocessor before it is dispatched, and no second "idle" follows.
    EXPECT_EQ(order, (std::vector<std::string>{"pre 1", "dispatch 1", "pre 2", "idle", "pre 3", "dispatch 3"}));
    EXPECT_EQ(log.Messages(window, {WM_USER + 2}), std::vector<UINT>{});
}

TEST_F(MessageDispatchTest, HeldPaintsWaitWhileThePumpRunsTheMessages)
{
    // The return value is the previous setting: false here, and true when the hold is lifted
    // below.
    EXPECT_FALSE(platform::HoldPaints(true));
    InvalidateRect(window, nullptr, FALSE);
    PostMessageW(window, WM_USER + 1, 0, 0);
    // The pump reports success although a paint is still owed; a held paint does not count as
    // unfinished work.
    EXPECT_TRUE(platform::PumpMessages());
    EXPECT_EQ(log.Messages(window, {WM_USER + 1, WM_PAINT}), std::vector<UINT>{WM_USER + 1});
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(window, &pending, FALSE)) << "the update region is kept";
    EXPECT_TRUE(platform::HoldPaints(false));
    EXPECT_TRUE(platform::PumpMessages());
    EXPECT_EQ(log.Messages(window, {WM_USER + 1, WM_PAINT}), (std::vector<UINT>{WM_USER + 1, WM_PAINT}));
    EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE));
}

TEST_F(MessageDispatchTest, APostingLoopEndsThePumpWithTheDiagnostic)
{
    // Far below the usual limit, so the endless loop ends quickly. TearDown sets the usual value
    // again.
    platform::SetPumpLimit(10000);
    int handled = 0;
    // Every handled message posts its successor, so the queue never runs empty and only the limit
    // can end the pump.
    log.On(WM_USER, [&](HWND h, UINT, WPARAM, LPARAM) {
        ++handled;
        PostMessageW(h, WM_USER, 0, 0);
        return LRESULT{0};
    });
    PostMessageW(window, WM_USER, 0, 0);
    EXPECT_FALSE(platform::PumpMessages());
    EXPECT_EQ(handled, 10000);
    EXPECT_NE(platform::PumpDiagnostic().find(L"stopped after 10000 messages"), std::wstring::npos)
        << "diagnostic: " << std::string(platform::PumpDiagnostic().begin(), platform::PumpDiagnostic().end());
    // One message was posted by the test and 10000 by the handler, and 10000 were handled, which
    // leaves one.
    EXPECT_EQ(platform::QueuedMessageCount(), 1u) << "the message that would have been next stays queued";
}

// Hooks record into one list; each is a plain function, so they live in statics.
std::vector<std::string>* hookTrace = nullptr;
// The hook procedures need their own handle for CallNextHookEx. Both hook tests reuse these two
// variables for different kinds of hook, so each test must set them before messages flow.
HHOOK firstHook = nullptr;
HHOOK secondHook = nullptr;

// Runs after the window procedure has finished, which is why lResult already holds its answer.
// Messages below WM_USER are passed on unrecorded, to keep the system's own out of the trace.
LRESULT CALLBACK RecordingRetHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (info->message >= WM_USER)
        hookTrace->push_back("ret " + std::to_string(info->message - WM_USER) + " = " + std::to_string(info->lResult));
    return CallNextHookEx(firstHook, code, wParam, lParam);
}

LRESULT CALLBACK SelfRemovingHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (info->message >= WM_USER) {
        hookTrace->push_back("self-removing");
        // An ASSERT would not compile here, because it returns without a value from a function
        // that has a result.
        EXPECT_TRUE(UnhookWindowsHookEx(secondHook));
    }
    return CallNextHookEx(secondHook, code, wParam, lParam); // the chain goes on after a removed hook
}

TEST_F(MessageDispatchTest, CallWndProcRetHooksSeeSentMessagesAndMayUnhookThemselves)
{
    std::vector<std::string> trace;
    // The trace is a local variable, so the hooks must be gone and this pointer cleared before the
    // test returns.
    hookTrace = &trace;
    // The thread is named by its id here and by 0 in the next call; both forms are accepted for
    // the current thread.
    firstHook = SetWindowsHookExW(WH_CALLWNDPROCRET, &RecordingRetHook, nullptr, GetCurrentThreadId());
    secondHook = SetWindowsHookExW(WH_CALLWNDPROCRET, &SelfRemovingHook, nullptr, 0);
    ASSERT_NE(firstHook, nullptr);
    ASSERT_NE(secondHook, nullptr);
    log.On(WM_USER + 1, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{5}; });

    SendMessageW(window, WM_USER + 1, 0, 0);
    PostMessageW(window, WM_USER + 2, 0, 0);
    platform::PumpMessages();
    SendMessageW(window, WM_USER + 3, 0, 0);
    // Message 1 reaches the newer hook, which removes itself and passes it on to the older one.
    // Message 2 is posted and leaves no entry. Message 3 has no handler, so its result is 0.
    EXPECT_EQ(trace, (std::vector<std::string>{"self-removing", "ret 1 = 5", "ret 3 = 0"}))
        << "newest hook first; posted messages are not seen; a removed hook is not called again";
    EXPECT_TRUE(UnhookWindowsHookEx(firstHook));
    SetLastError(0);
    EXPECT_FALSE(UnhookWindowsHookEx(firstHook));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HOOK_HANDLE);
    EXPECT_EQ(SetWindowsHookExW(99, &RecordingRetHook, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HOOK_FILTER);
    hookTrace = nullptr;
}

// For a mouse hook wParam is the message number. Returning non-zero without calling the next hook
// drops the message.
LRESULT CALLBACK DropRightButtonHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    hookTrace->push_back("mouse " + std::to_string(wParam) + " at " + std::to_string(info->pt.x));
    if (wParam == WM_RBUTTONDOWN)
        return 1;
    return CallNextHookEx(firstHook, code, wParam, lParam);
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    hookTrace->push_back("key " + std::to_string(wParam));
    return CallNextHookEx(secondHook, code, wParam, lParam);
}

TEST_F(MessageDispatchTest, MouseAndKeyboardHooksSeeMessagesAsTheyAreRemoved)
{
    std::vector<std::string> trace;
    hookTrace = &trace;
    // The posted messages carry 0 as their position, so the 33 in the trace must come from the
    // cursor.
    SetCursorPos(33, 44);
    firstHook = SetWindowsHookExW(WH_MOUSE, &DropRightButtonHook, nullptr, 0);
    secondHook = SetWindowsHookExW(WH_KEYBOARD, &KeyboardHook, nullptr, 0);
    PostMessageW(window, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(window, WM_RBUTTONDOWN, 0, 0);
    PostMessageW(window, WM_KEYDOWN, VK_F5, 0);
    PostMessageW(window, WM_USER, 0, 0);
    platform::PumpMessages();
    // 513 is WM_LBUTTONDOWN, 516 is WM_RBUTTONDOWN and 116 is VK_F5. WM_USER is neither mouse nor
    // keyboard input and reaches no hook.
    EXPECT_EQ(trace, (std::vector<std::string>{"mouse 513 at 33", "mouse 516 at 33", "key 116"}));
    EXPECT_EQ(log.Messages(window), (std::vector<UINT>{WM_LBUTTONDOWN, WM_KEYDOWN, WM_USER}))
        << "a hook answering non-zero drops the message";
    UnhookWindowsHookEx(firstHook);
    UnhookWindowsHookEx(secondHook);
    // The cursor position outlives the test's window, so it is put back here.
    platform::ResetCursorState();
    hookTrace = nullptr;
}

TEST_F(MessageDispatchTest, SysColorChangeReachesEveryTopLevelWindow)
{
    // Created without WS_VISIBLE, so the test also covers a hidden top-level window.
    const HWND other = Popup({0, 0, 10, 10}, 0);
    const HWND child = Child(window, {0, 0, 5, 5});
    log.Clear();
    // The log is read without running the pump, so the message has to be sent rather than posted.
    platform::BroadcastSysColorChange();
    EXPECT_EQ(log.Messages(window), std::vector<UINT>{WM_SYSCOLORCHANGE});
    EXPECT_EQ(log.Messages(other), std::vector<UINT>{WM_SYSCOLORCHANGE});
    EXPECT_EQ(log.Messages(child, {WM_SYSCOLORCHANGE}), std::vector<UINT>{});
}

} // namespace
