// Windows from creation to destruction: the messages of each step, refusals, and what a destroyed
// window's handle does afterwards.
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

namespace {

using testing_support::MessageLog;
using testing_support::WindowFixture;
using WindowLifetimeTest = WindowFixture;

// The messages of a window's life cycle that it saw, in order.
std::vector<UINT> Life(const MessageLog& log, HWND window)
{
    // The list only filters. Other messages, such as those of activation, are left out, so a test
    // states just the steps it is about.
    return log.Messages(
        window, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_DESTROY, WM_NCDESTROY});
}

TEST_F(WindowLifetimeTest, CreationSendsItsStepsInOrderAndTheCreateParameters)
{
    // Only its address matters: a value that the window procedure can have got solely through the
    // create parameter.
    int marker = 0;
    LPVOID seenParam = nullptr;
    std::wstring seenName;
    // The structure is valid only during the message, so the name is copied into a string. This
    // handler answers in place of the default, so it passes the message on; an answer of -1 would
    // refuse the window.
    log.On(WM_CREATE, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
        seenParam = cs->lpCreateParams;
        seenName = cs->lpszName;
        return DefWindowProcW(h, m, w, l);
    });
    const HWND window = CreateWindowExW(0, MessageLog::kClass, L"Title", WS_POPUP | WS_VISIBLE, 10, 20, 300, 200,
                                        nullptr, nullptr, nullptr, &marker);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Life(log, window),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    EXPECT_EQ(seenParam, &marker);
    EXPECT_EQ(seenName, L"Title");
    const auto size = log.Of(WM_SIZE);
    ASSERT_EQ(size.size(), 1u);
    // A popup without a border has a client area as large as the window, so WM_SIZE carries the
    // full 300 by 200, width in the low word.
    EXPECT_EQ(size[0].lParam, MAKELPARAM(300, 200));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), window) << "a shown top-level window is activated";
    EXPECT_TRUE(DestroyWindow(window));
}

TEST_F(WindowLifetimeTest, RefusedCreationLeavesNoWindow)
{
    struct Case {
        const char* what;
        UINT message;
        LRESULT answer;
        // The later the refusal, the more there is to undo. After WM_NCCREATE only WM_NCDESTROY
        // follows; after WM_CREATE the window also gets WM_DESTROY.
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {"WM_NCCREATE answers FALSE", WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {"WM_CREATE answers -1", WM_CREATE, -1, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        // A new log for each row, so its entries hold only this attempt.
        MessageLog local;
        local.On(c.message, [&c](HWND, UINT, WPARAM, LPARAM) { return c.answer; });
        const std::size_t live = platform::LiveWindowCount();
        const HWND window =
            CreateWindowExW(0, MessageLog::kClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(window, nullptr) << c.what;
        EXPECT_EQ(platform::LiveWindowCount(), live) << c.what;
        // Creation returned null, so the handle can only be taken from the first logged message;
        // an empty log has to stop the test before front() is called.
        ASSERT_FALSE(local.Entries().empty()) << c.what;
        EXPECT_EQ(Life(local, local.Entries().front().hwnd), c.expected) << c.what;
    }
}

TEST_F(WindowLifetimeTest, CreationFailsWithoutClassOrParent)
{
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // A child style without a parent. The last error is not cleared between these calls, but each
    // expects a different code, so a stale one would not pass.
    EXPECT_EQ(CreateWindowExW(0, MessageLog::kClass, L"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
    // Leaves a handle that was valid once, to show that a dead parent is refused with an error of
    // its own.
    const HWND gone = Popup({0, 0, 5, 5});
    DestroyWindow(gone);
    EXPECT_EQ(CreateWindowExW(0, MessageLog::kClass, L"", WS_CHILD, 0, 0, 1, 1, gone, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_NE(Create(WS_POPUP, {0, 0, 1, 1}, nullptr, 0, L"testlogwindow"), nullptr)
        << "class names compare without regard to case";
}

TEST_F(WindowLifetimeTest, DestructionSendsDestroyParentsFirstAndNcDestroyChildrenFirst)
{
    const HWND top = Popup({0, 0, 100, 100});
    const HWND child = Child(top, {0, 0, 50, 50});
    const HWND grandChild = Child(child, {0, 0, 10, 10});
    // For a popup the parent argument names its owner: it is no child of top, yet it must go when
    // top goes.
    const HWND ownedPopup =
        CreateWindowExW(0, MessageLog::kClass, L"", WS_POPUP, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    ASSERT_EQ(GetParent(ownedPopup), top) << "a popup's parent is its owner";
    // Drops the messages of creation so that the sequence below starts with the destruction.
    log.Clear();

    ASSERT_TRUE(DestroyWindow(top));
    // The owned popup is finished completely before top gets its first message. Then WM_DESTROY
    // runs down the tree, while each window's children can still be reached, and WM_NCDESTROY
    // comes back up from the innermost child.
    EXPECT_EQ(log.Sequence({WM_DESTROY, WM_NCDESTROY}), (std::vector<std::pair<HWND, UINT>>{{ownedPopup, WM_DESTROY},
                                                                                            {ownedPopup, WM_NCDESTROY},
                                                                                            {top, WM_DESTROY},
                                                                                            {child, WM_DESTROY},
                                                                                            {grandChild, WM_DESTROY},
                                                                                            {grandChild, WM_NCDESTROY},
                                                                                            {child, WM_NCDESTROY},
                                                                                            {top, WM_NCDESTROY}}));
    for (HWND w : {top, child, grandChild, ownedPopup})
        EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowLifetimeTest, CallsOnADestroyedWindowFailAndHandlesAreNeverReused)
{
    const HWND gone = Popup({0, 0, 10, 10});
    ASSERT_TRUE(DestroyWindow(gone));
    // Created right after the destruction, when an allocator would be most likely to hand out the
    // same value again.
    const HWND next = Popup({0, 0, 10, 10});
    EXPECT_NE(next, gone) << "a new window never takes a dead handle";

    RECT r{};
    POINT p{};
    wchar_t text[8];
    struct Case {
        const char* what;
        // True when the call gave its failure value. The lambdas use the locals above by
        // reference.
        std::function<bool()> fails;
    };
    const Case cases[] = {
        {"DestroyWindow", [&] { return !DestroyWindow(gone); }},
        {"SendMessageW", [&] { return SendMessageW(gone, WM_USER, 0, 0) == 0; }},
        {"PostMessageW", [&] { return !PostMessageW(gone, WM_USER, 0, 0); }},
        {"SetWindowPos", [&] { return !SetWindowPos(gone, nullptr, 0, 0, 1, 1, SWP_NOZORDER); }},
        {"ShowWindow", [&] { return !ShowWindow(gone, SW_SHOW); }},
        {"GetWindowRect", [&] { return !GetWindowRect(gone, &r); }},
        {"ClientToScreen", [&] { return !ClientToScreen(gone, &p); }},
        {"GetWindowLongPtrW", [&] { return GetWindowLongPtrW(gone, GWL_STYLE) == 0; }},
        {"SetWindowTextW", [&] { return !SetWindowTextW(gone, L"x"); }},
        {"GetWindowTextW", [&] { return GetWindowTextW(gone, text, 8) == 0; }},
        {"EnableWindow", [&] { return !EnableWindow(gone, FALSE); }},
        {"SetFocus", [&] { return SetFocus(gone) == nullptr; }},
        {"SetCapture", [&] { return SetCapture(gone) == nullptr; }},
        {"GetParent", [&] { return GetParent(gone) == nullptr; }},
        {"DefWindowProcW", [&] { return DefWindowProcW(gone, WM_GETTEXTLENGTH, 0, 0) == 0; }},
    };
    for (const Case& c : cases) {
        // Zero or null can also be a proper answer, for instance from GetWindowLongPtrW, so the
        // last error is what proves the failure. It is cleared for each row so that each call has
        // to set it itself.
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << c.what;
    }
    const HMENU menu = CreatePopupMenu();
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(menu))) << "a menu handle is no window";
    DestroyMenu(menu);
}

// The window destroys itself in its own WM_LBUTTONDOWN handler and then still reads its own state
// through the platform: the object must stay alive until the dispatch returns (ASan checks it).
TEST_F(WindowLifetimeTest, WindowDestroyedByItsOwnHandlerIsFreedAfterTheDispatch)
{
    const HWND window = Popup({0, 0, 40, 40});
    const HWND other = Popup({50, 0, 90, 40});
    bool inside = false;
    log.On(WM_LBUTTONDOWN, [&](HWND h, UINT, WPARAM, LPARAM) {
        // Taken inside the handler, so that the effect of DestroyWindow shows before the dispatch
        // returns: the count must fall by one at once, even though the object itself lives on
        // until then.
        const std::size_t live = platform::LiveWindowCount();
        DestroyWindow(h);
        inside = !IsWindow(h) && platform::LiveWindowCount() == live - 1;
        EXPECT_EQ(DefWindowProcW(h, WM_GETTEXTLENGTH, 0, 0), 0) << "the handle is dead at once";
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)));
    // Queued behind the click, so its window is gone by the time its turn comes. The message to
    // other, posted last, shows that the rest of the queue is still delivered.
    ASSERT_TRUE(PostMessageW(window, WM_USER, 0, 0));
    ASSERT_TRUE(PostMessageW(other, WM_USER + 1, 0, 0));
    EXPECT_TRUE(platform::PumpMessages());
    // Also proves that the handler ran at all; otherwise its checks would be passed over in
    // silence.
    EXPECT_TRUE(inside);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(log.Messages(window, {WM_USER}), std::vector<UINT>{}) << "its queued messages went with it";
    EXPECT_EQ(log.Messages(other, {WM_USER + 1}), std::vector<UINT>{WM_USER + 1});
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0)) << "later posts fail";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowLifetimeTest, WindowValuesAndStyleChanges)
{
    const HWND top = Popup({0, 0, 50, 50});
    // For a child window the menu argument carries the control's id, which is read back below
    // through GWLP_ID.
    const HWND child = CreateWindowExW(0, MessageLog::kClass, L"", WS_CHILD, 0, 0, 5, 5, top,
                                       reinterpret_cast<HMENU>(1234), nullptr, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 1234);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));
    // Leaves only the messages of the style change for the comparison, WM_STYLECHANGING before
    // WM_STYLECHANGED.
    log.Clear();
    // Returns the style from before the call, not the new one.
    const LONG_PTR old = SetWindowLongPtrW(child, GWL_STYLE, WS_CHILD | WS_BORDER);
    EXPECT_EQ(old, static_cast<LONG_PTR>(WS_CHILD));
    EXPECT_EQ(log.Messages(child), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(GetWindowLongPtrW(child, GWL_STYLE), static_cast<LONG_PTR>(WS_CHILD | WS_BORDER));
    SetLastError(0);
    // Zero is also a valid window value, so only the last error tells that the index was refused.
    EXPECT_EQ(GetWindowLongPtrW(child, 12345), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

    // Subclassing: the new procedure sees messages first and passes them on.
    static WNDPROC previous = nullptr;
    // Static like previous, because a window procedure is a plain function pointer and its lambda
    // cannot capture locals.
    static int seen = 0;
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_USER)
                ++seen;
            // Handing every message to the earlier procedure keeps the log working; without it the
            // WM_USER sent below would be counted here but missing from the log.
            return CallWindowProcW(previous, h, m, w, l);
        })));
    // The value returned by the exchange is the class procedure itself, so it compares equal to
    // the function.
    EXPECT_EQ(previous, &MessageLog::Proc);
    log.Clear();
    SendMessageW(child, WM_USER, 0, 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(log.Messages(child), std::vector<UINT>{WM_USER}) << "passed on to the class procedure";

    wchar_t name[64];
    // The length leaves out the terminator.
    EXPECT_EQ(GetClassNameW(child, name, 64), 13);
    EXPECT_EQ(std::wstring(name), MessageLog::kClass);
    // The count passed in includes the terminator, so room for 5 gives four characters and a NUL:
    // the name is cut, not refused.
    EXPECT_EQ(GetClassNameW(child, name, 5), 4);
    EXPECT_EQ(std::wstring(name), L"Test");
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(child, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
}

TEST_F(WindowLifetimeTest, TextGoesThroughTheTextMessages)
{
    const HWND window = Popup({0, 0, 10, 10}, 0);
    log.Clear();
    ASSERT_TRUE(SetWindowTextW(window, L"Averaging View"));
    EXPECT_EQ(GetWindowTextLengthW(window), 14);
    // Filled with x so that a NUL after the text can only have been written by the call.
    wchar_t small[5] = {L'x', L'x', L'x', L'x', L'x'};
    // Four of the fourteen characters fit beside the terminator, and the return value is the
    // number copied, not the full length.
    EXPECT_EQ(GetWindowTextW(window, small, 5), 4);
    EXPECT_EQ(std::wstring(small), L"Aver");
    // Each of the three calls sent exactly one message, so a procedure that handles these messages
    // controls what callers see.
    EXPECT_EQ(log.Messages(window), (std::vector<UINT>{WM_SETTEXT, WM_GETTEXTLENGTH, WM_GETTEXT}));

    // A procedure answering WM_GETTEXT itself is what the caller sees.
    log.On(WM_GETTEXT, [](HWND, UINT, WPARAM size, LPARAM buffer) {
        auto* out = reinterpret_cast<wchar_t*>(buffer);
        const std::wstring summary = L"0; 2";
        // The size passed in includes the terminator, so one place is kept for it. With 16 the
        // smaller of 4 and 15 is 4, and the NUL goes to index 4.
        const std::size_t n = std::min(summary.size(), static_cast<std::size_t>(size - 1));
        std::copy_n(summary.begin(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    });
    wchar_t buffer[16];
    // The count is the handler's own answer; the text set earlier no longer shows.
    EXPECT_EQ(GetWindowTextW(window, buffer, 16), 4);
    EXPECT_EQ(std::wstring(buffer), L"0; 2");
}

TEST_F(WindowLifetimeTest, EnumWindowsWalksTopLevelWindowsInZOrder)
{
    const HWND a = Popup({0, 0, 10, 10});
    const HWND b = Popup({0, 0, 10, 10});
    const HWND topmost = Create(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr, WS_EX_TOPMOST);
    const HWND c = Popup({0, 0, 10, 10});
    Child(a, {0, 0, 5, 5});
    std::vector<HWND> order;
    // The callback captures nothing, so the vector travels through the LPARAM. Returning TRUE
    // keeps the walk going; FALSE would end it after the first window.
    EnumWindows(
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&order));
    // The walk may also meet top-level windows this test did not make, so the comparison keeps
    // only its own four, in the order they came.
    std::vector<HWND> ours;
    for (HWND h : order)
        if (h == a || h == b || h == c || h == topmost)
            ours.push_back(h);
    // c was created after topmost and still comes behind it: a new window goes to the front of the
    // ordinary windows only.
    EXPECT_EQ(ours, (std::vector<HWND>{topmost, c, b, a})) << "newest first, topmost windows in front";

    // From topmost, c, b, a, raising a gives topmost, a, c, b; sending c to the bottom then gives
    // topmost, a, b, c.
    ASSERT_TRUE(SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    ASSERT_TRUE(SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    // The callback only appends, so the first walk has to be emptied out before the second.
    order.clear();
    EnumWindows(
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&order));
    ours.clear();
    for (HWND h : order)
        if (h == a || h == b || h == c || h == topmost)
            ours.push_back(h);
    EXPECT_EQ(ours, (std::vector<HWND>{topmost, a, b, c})) << "HWND_TOP stays behind the topmost windows";
}

} // namespace
