// Injected mouse and keyboard input: which window a mouse event reaches, the messages around it, double
// clicks, mouse-leave tracking, the wheel, and the key state.
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using testing_support::LoggedMessage;
using testing_support::MessageLog;
using testing_support::WindowFixture;

// A window class that asks for double-click messages. SetUp registers it before any test creates a
// window with it.
constexpr const wchar_t* kDoubleClickClass = L"TestLogDblClkWindow";

using Sequence = std::vector<std::pair<HWND, UINT>>;

// The time between two injected events.
void Wait(unsigned ms) { platform::AdvanceClock(ms); }

// The macros extract signed values, which matters under capture: for a window whose client area
// starts at (600, 600) the screen point (150, 150) is (-450, -450).
POINT ClientPointOf(const LoggedMessage& m) { return POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)}; }

// A top-level window at (100, 100)-(400, 400) without a frame, a child at its client (10, 10)-(110, 110)
// (screen (110, 110)-(210, 210)).
class InputTest : public WindowFixture {
protected:
    // Input and cursor state are kept outside the fixture, so they are reset before the windows
    // exist. Otherwise a key, button or click left by an earlier test could change what this one
    // sees.
    void SetUp() override
    {
        WindowFixture::SetUp();
        MessageLog::Register(kDoubleClickClass, CS_DBLCLKS);
        platform::ResetInputState();
        platform::ResetCursorState();
        top = Popup({100, 100, 400, 400});
        child = Child(top, {10, 10, 110, 110});
        log.Clear();
    }
    // Capture and input state are dropped before the base class cleans up.
    void TearDown() override
    {
        ReleaseCapture();
        platform::ResetInputState();
        WindowFixture::TearDown();
    }

    HWND top = nullptr;
    HWND child = nullptr;
};

TEST_F(InputTest, MouseEventsReachTheWindowThatHitTestingAndCaptureChoose)
{
    struct Case {
        const char* what;
        std::function<HWND()> arrange; // answers the window that must get the press
    };
    // The rows run in order on the same windows, and nothing is undone between them: popups made
    // by one row are still there for the next. The WM_NCHITTEST handler also stays, so no row
    // after it can expect child from hit testing; the capture row can follow because capture
    // bypasses that choice.
    const Case cases[] = {
        {"the deepest window under the point", [&] { return child; }},
        {"a disabled popup over the point is skipped",
         [&] {
             // The popup covers the click at (150, 150), so it would get the press if disabled
             // windows were not passed over.
             Create(WS_POPUP | WS_VISIBLE | WS_DISABLED | WS_BORDER, {140, 140, 300, 300});
             return child;
         }},
        {"a hidden popup over the point is skipped",
         [&] {
             Create(WS_POPUP, {140, 140, 300, 300});
             return child;
         }},
        {"a point outside a window's region is not the window's",
         [&] {
             const HWND shaped = Create(WS_POPUP | WS_VISIBLE, {140, 140, 300, 300});
             // The region is relative to the window's corner at (140, 140). The click is 10 px
             // inside the rectangle and 10 px short of the region. The window takes ownership of
             // the region, so it is not deleted here.
             SetWindowRgn(shaped, CreateRectRgn(20, 20, 100, 100), FALSE); // screen (160, 160)-(240, 240)
             return child;
         }},
        {"a window answering HTTRANSPARENT lets its parent answer",
         [&] {
             // The handler outlives the call to arrange. It reaches top and child through the
             // fixture, not through locals of arrange, so its references stay valid.
             log.On(WM_NCHITTEST, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
                 return w == child ? HTTRANSPARENT : DefWindowProcW(w, m, wp, lp);
             });
             return top;
         }},
        {"capture wins over the window under the point",
         [&] {
             const HWND other = Popup({600, 600, 700, 700});
             SetCapture(other);
             return other;
         }},
    };
    for (const Case& c : cases) {
        // Arranging creates windows and moves the capture, which logs messages, so the log is
        // cleared after it and before the click. Clearing keeps the handlers set with On, or the
        // HTTRANSPARENT row could not work.
        const HWND expected = c.arrange();
        log.Clear();
        platform::Click({150, 150});
        const auto downs = log.Of(WM_LBUTTONDOWN);
        ASSERT_EQ(downs.size(), 1u) << c.what;
        EXPECT_EQ(downs[0].hwnd, expected) << c.what;
        // The press carries client coordinates of the window that receives it. For child, whose
        // client area starts at screen (110, 110), the point becomes (40, 40).
        POINT client{150, 150};
        ScreenToClient(expected, &client);
        EXPECT_EQ(ClientPointOf(downs[0]).x, client.x) << c.what;
        EXPECT_EQ(ClientPointOf(downs[0]).y, client.y) << c.what;
        EXPECT_EQ(log.Of(WM_LBUTTONUP).size(), 1u) << c.what;
        // Ends a capture the row may have taken, so that it cannot decide where a later click
        // goes.
        ReleaseCapture();
    }
}

TEST_F(InputTest, SetCursorGoesToTheParentFirstAndComesBeforeTheMove)
{
    const HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    // The child's message goes to DefWindowProcW, which asks the parent before setting a cursor
    // itself. TRUE from top ends the handling there.
    log.On(WM_SETCURSOR, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (w != top)
            return DefWindowProcW(w, m, wp, lp);
        SetCursor(cross);
        // The cast gives both return statements the type LRESULT; the lambda's deduced return type
        // would not compile with two different ones.
        return static_cast<LRESULT>(TRUE);
    });
    platform::MouseMoveTo({130, 140});
    EXPECT_EQ(log.Sequence({WM_SETCURSOR, WM_MOUSEMOVE}),
              (Sequence{{child, WM_SETCURSOR}, {top, WM_SETCURSOR}, {child, WM_MOUSEMOVE}}));
    const auto setCursor = log.Of(WM_SETCURSOR);
    EXPECT_EQ(setCursor[0].wParam, reinterpret_cast<WPARAM>(child));
    // The low word of lParam is the hit-test code, the high word the mouse message that caused the
    // question.
    EXPECT_EQ(LOWORD(setCursor[0].lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(setCursor[0].lParam), WM_MOUSEMOVE);
    EXPECT_EQ(GetCursor(), cross) << "the parent's answer stands, the child's class cursor is not set";
    const auto move = log.Of(WM_MOUSEMOVE)[0];
    // The child's client area starts at screen (110, 110), so 130 - 110 = 20 and 140 - 110 = 30.
    EXPECT_EQ(ClientPointOf(move).x, 20);
    EXPECT_EQ(ClientPointOf(move).y, 30);
    POINT pointer{};
    GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, 130);
    EXPECT_EQ(pointer.y, 140);

    SetCapture(child);
    log.Clear();
    // This point is over top but outside child. Capture still sends the move to child, with 390 -
    // 110 = 280 in its coordinates.
    platform::MouseMoveTo({390, 390});
    EXPECT_EQ(log.Sequence({WM_SETCURSOR, WM_MOUSEMOVE}), (Sequence{{child, WM_MOUSEMOVE}}))
        << "a captured mouse asks for no cursor";
    EXPECT_EQ(ClientPointOf(log.Of(WM_MOUSEMOVE)[0]).x, 280) << "client coordinates of the capture window";
}

TEST_F(InputTest, APressIntoAnInactiveWindowAsksForActivation)
{
    // Creating the popup activates it, which leaves top inactive for the click that follows.
    const HWND other = Popup({500, 100, 600, 200});
    ASSERT_EQ(GetActiveWindow(), other);
    log.Clear();
    platform::Click({150, 150});
    const auto activate = log.Of(WM_MOUSEACTIVATE);
    ASSERT_EQ(activate.size(), 2u) << "the child, then its parent through DefWindowProc";
    EXPECT_EQ(activate[0].hwnd, child);
    // wParam names the top-level window that would become active, not the child that was pressed.
    EXPECT_EQ(activate[0].wParam, reinterpret_cast<WPARAM>(top));
    EXPECT_EQ(LOWORD(activate[0].lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(activate[0].lParam), WM_LBUTTONDOWN);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(log.Of(WM_LBUTTONDOWN).size(), 1u);

    // Makes the other window active again. This has to come before the handler below, which would
    // refuse this activation as well.
    platform::Click({550, 150});
    log.Clear();
    log.On(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return MA_NOACTIVATEANDEAT; });
    platform::Click({150, 150});
    EXPECT_EQ(GetActiveWindow(), other) << "MA_NOACTIVATEANDEAT";
    EXPECT_TRUE(log.Of(WM_LBUTTONDOWN).empty()) << "the press is eaten";
    EXPECT_EQ(log.Of(WM_LBUTTONUP).size(), 1u) << "the release is not";
    log.Clear();
    platform::Click({150, 150});
    // One message instead of two: the handler answers for the child itself, so DefWindowProcW
    // never passes the question on to the parent.
    EXPECT_EQ(log.Of(WM_MOUSEACTIVATE).size(), 1u) << "still inactive: asked again";
}

TEST_F(InputTest, ASecondPressIsADoubleClickOnlyCloseInTimeAndPlaceWithTheClassStyle)
{
    // Lies to the right of child without overlapping it, so a click reaches exactly one of the
    // two.
    const HWND dbl = Create(WS_CHILD | WS_VISIBLE, {150, 10, 250, 110}, top, 0, kDoubleClickClass);
    struct Case {
        const char* what;
        HWND window;
        unsigned ms;
        int dx;
        int dy;
        UINT second;
    };
    // The rows stand on both sides of each limit: 500 ms still counts and 600 ms does not, 2 px
    // still counts and 3 px does not. The last row uses no delay and no offset, so the missing
    // class style alone decides it.
    const Case cases[] = {
        {"400 ms, 2 px apart", dbl, 400, 2, 0, WM_LBUTTONDBLCLK},
        {"2 px up", dbl, 0, 0, -2, WM_LBUTTONDBLCLK},
        {"500 ms", dbl, 500, 0, 0, WM_LBUTTONDBLCLK},
        {"3 px apart", dbl, 400, 3, 0, WM_LBUTTONDOWN},
        {"3 px down", dbl, 0, 0, 3, WM_LBUTTONDOWN},
        {"600 ms", dbl, 600, 0, 0, WM_LBUTTONDOWN},
        {"no CS_DBLCLKS", child, 0, 0, 0, WM_LBUTTONDOWN},
    };
    for (const Case& c : cases) {
        RECT r{};
        GetWindowRect(c.window, &r);
        // Both windows are 100 px wide and high, so a start 50 px in keeps the shifted second
        // click inside the same window.
        const POINT first{r.left + 50, r.top + 50};
        platform::Click(first);
        // Moves the clock instead of sleeping. The log is cleared afterwards, so just the second
        // click's press is compared.
        Wait(c.ms);
        log.Clear();
        platform::Click({first.x + c.dx, first.y + c.dy});
        EXPECT_EQ(log.Messages(c.window, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), std::vector<UINT>{c.second}) << c.what;
        Wait(1000); // the next case starts afresh
    }
    RECT r{};
    GetWindowRect(dbl, &r);
    log.Clear();
    // All three clicks hit the same point with no time between them. The double click uses up the
    // first press, so the third has nothing to pair with.
    for (int i = 0; i < 3; ++i)
        platform::Click({r.left + 5, r.top + 5});
    EXPECT_EQ(log.Messages(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}))
        << "a third press starts a new click";
}

TEST_F(InputTest, LeaveTrackingPostsOneLeaveWhenThePointerLeavesTheClientArea)
{
    // One request yields at most one WM_MOUSELEAVE and has to be renewed after that. The checks
    // below therefore move the pointer twice after leaving and still expect a single message.
    const auto track = [](HWND window) {
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, HOVER_DEFAULT};
        return TrackMouseEvent(&t);
    };
    // Over top but beyond child, which ends at screen (210, 210). Tracking has to start with the
    // pointer inside the tracked client area for a later move to leave it.
    platform::MouseMoveTo({300, 300});
    ASSERT_TRUE(track(top));
    log.Clear();
    platform::MouseMoveTo({310, 300});
    EXPECT_TRUE(log.Of(WM_MOUSELEAVE).empty()) << "still over the client area";
    platform::MouseMoveTo({150, 150});
    platform::MouseMoveTo({160, 150});
    EXPECT_EQ(log.Sequence({WM_MOUSELEAVE}), (Sequence{{top, WM_MOUSELEAVE}})) << "entering a child leaves the parent";

    ASSERT_TRUE(track(child));
    log.Clear();
    platform::MouseMoveTo({700, 700});
    platform::MouseMoveTo({710, 700});
    EXPECT_EQ(log.Sequence({WM_MOUSELEAVE}), (Sequence{{child, WM_MOUSELEAVE}})) << "out of every window";

    log.Clear();
    // The pointer is still at (710, 700), outside top, so the leave is due at once. It waits in
    // the queue until messages are pumped.
    ASSERT_TRUE(track(top));
    EXPECT_EQ(log.Sequence({WM_MOUSELEAVE}), (Sequence{})) << "posted, not sent";
    platform::PumpMessages();
    EXPECT_EQ(log.Sequence({WM_MOUSELEAVE}), (Sequence{{top, WM_MOUSELEAVE}})) << "the pointer is not over it now";

    platform::MouseMoveTo({300, 300});
    ASSERT_TRUE(track(top));
    // TME_CANCEL together with TME_LEAVE withdraws the pending leave request of this window; the
    // move out afterwards must stay silent.
    TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_CANCEL, top, 0};
    ASSERT_TRUE(TrackMouseEvent(&cancel));
    log.Clear();
    platform::MouseMoveTo({700, 700});
    EXPECT_TRUE(log.Of(WM_MOUSELEAVE).empty()) << "cancelled";

    // Hover tracking is refused as an invalid flag, not silently ignored.
    TRACKMOUSEEVENT hover{sizeof(TRACKMOUSEEVENT), TME_HOVER, top, HOVER_DEFAULT};
    EXPECT_FALSE(TrackMouseEvent(&hover));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST_F(InputTest, RightReleaseRaisesTheContextMenuAndTheWheelGoesToTheFocusUpwards)
{
    platform::Click({150, 160}, platform::MouseButton::Right);
    // wParam still names the clicked child when the message has reached the parent, so the parent
    // can tell where it came from.
    const auto menu = log.Of(WM_CONTEXTMENU);
    ASSERT_EQ(menu.size(), 2u) << "the child's default passes it to the parent";
    EXPECT_EQ(menu[0].hwnd, child);
    EXPECT_EQ(menu[1].hwnd, top);
    EXPECT_EQ(menu[1].wParam, reinterpret_cast<WPARAM>(child));
    EXPECT_EQ(GET_X_LPARAM(menu[1].lParam), 150) << "screen coordinates";
    EXPECT_EQ(GET_Y_LPARAM(menu[1].lParam), 160);

    SetFocus(child);
    log.Clear();
    // The point is over top but not over child. Two notches give two messages of -WHEEL_DELTA each
    // rather than one of double size, and each is seen by child and then by top: 2 * 2 = 4.
    platform::Wheel({350, 350}, -2);
    const auto wheel = log.Of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 4u) << "two notches, each passed up to the parent";
    EXPECT_EQ(wheel[0].hwnd, child) << "the focus window, not the one under the pointer";
    EXPECT_EQ(wheel[1].hwnd, top);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), 350);
}

TEST_F(InputTest, KeyStateKeepsLeftAndRightKeysAndTheButtonsApart)
{
    // The key to press, the keys that must then read as down, and those that must still read as
    // up.
    struct Case {
        const char* what;
        UINT pressed;
        std::vector<int> down;
        std::vector<int> up;
    };
    const Case cases[] = {
        {"right Ctrl", VK_RCONTROL, {VK_RCONTROL, VK_CONTROL}, {VK_LCONTROL, VK_SHIFT}},
        {"Ctrl stands for the left one", VK_CONTROL, {VK_LCONTROL, VK_CONTROL}, {VK_RCONTROL}},
        {"right Shift", VK_RSHIFT, {VK_RSHIFT, VK_SHIFT}, {VK_LSHIFT, VK_CONTROL}},
        {"left Shift", VK_LSHIFT, {VK_LSHIFT, VK_SHIFT}, {VK_RSHIFT}},
    };
    for (const Case& c : cases) {
        platform::KeyDown(c.pressed);
        for (int vk : c.down) {
            // A pressed key has the top bit set, which makes GetKeyState's signed result negative.
            // For GetAsyncKeyState the same bit is masked out.
            EXPECT_LT(GetKeyState(vk), 0) << c.what << " " << vk;
            EXPECT_NE(GetAsyncKeyState(vk) & 0x8000, 0) << c.what << " " << vk;
        }
        for (int vk : c.up) {
            EXPECT_GE(GetKeyState(vk), 0) << c.what << " " << vk;
            // The whole value must be 0, so a mark for a press since the last query would fail
            // this too.
            EXPECT_EQ(GetAsyncKeyState(vk), 0) << c.what << " " << vk;
        }
        platform::KeyUp(c.pressed);
        for (int vk : c.down)
            EXPECT_GE(GetKeyState(vk), 0) << c.what << " released " << vk;
    }
    // One press for each row, in row order: keys[0] is right Ctrl and keys[1] plain Ctrl. Bit 24
    // of lParam is the extended-key flag that tells them apart.
    const auto keys = log.Of(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 4u) << "to the focus window";
    EXPECT_EQ(keys[0].hwnd, top);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_CONTROL)) << "the message names the generic key";
    EXPECT_NE(keys[0].lParam & (1 << 24), 0) << "right Ctrl is an extended key";
    EXPECT_EQ(keys[1].lParam & (1 << 24), 0);

    // The low bit of the key state flips with each press. After press and release the top bit is
    // clear and the low bit set, so the value is exactly 1.
    platform::PressKey(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1) << "up, toggled";

    platform::MouseDown(platform::MouseButton::Middle, {150, 150});
    EXPECT_LT(GetKeyState(VK_MBUTTON), 0);
    EXPECT_NE(GetAsyncKeyState(VK_MBUTTON) & 0x8000, 0);
    EXPECT_EQ(log.Of(WM_MBUTTONDOWN).size(), 1u);
    EXPECT_EQ(log.Of(WM_MBUTTONDOWN)[0].wParam & MK_MBUTTON, MK_MBUTTON);
    platform::MouseUp(platform::MouseButton::Middle, {150, 150});
    EXPECT_EQ(GetAsyncKeyState(VK_MBUTTON), 0);

    // The release below is sent while the buttons are still swapped, so that it matches the press.
    // Only then is the swap turned off, to keep it from later input.
    platform::SetSwapMouseButtons(true);
    log.Clear();
    platform::MouseDown(platform::MouseButton::Left, {150, 150});
    EXPECT_EQ(log.Sequence({WM_LBUTTONDOWN, WM_RBUTTONDOWN}), (Sequence{{child, WM_RBUTTONDOWN}}))
        << "swapped: the physical left button sends the right button's messages";
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0) << "the logical state";
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << "the physical state";
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
    platform::MouseUp(platform::MouseButton::Left, {150, 150});
    platform::SetSwapMouseButtons(false);
}

TEST_F(InputTest, TypedTextArrivesAsCharactersAtTheFocus)
{
    SetFocus(child);
    log.Clear();
    // The text mixes plain characters, characters that need Shift, and one that no key produces
    // and that arrives without a WM_KEYDOWN.
    platform::TypeText(L"aB1!\u00e9");
    std::wstring typed;
    for (const LoggedMessage& m : log.Of(WM_CHAR)) {
        EXPECT_EQ(m.hwnd, child);
        typed += static_cast<wchar_t>(m.wParam);
    }
    EXPECT_EQ(typed, L"aB1!\u00e9");
    EXPECT_EQ(log.Of(WM_KEYDOWN).size(), 6u) << "a, Shift, B, 1, Shift, 1; the accented letter has no key";
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "Shift is let go again";
}

TEST_F(InputTest, AWindowDestroyedByItsOwnPressLeavesTheRestToOthers)
{
    const HWND dbl = Create(WS_CHILD | WS_VISIBLE, {150, 10, 250, 110}, top, 0, kDoubleClickClass);
    TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, dbl, HOVER_DEFAULT};
    // The window covers screen (250, 110)-(350, 210). The pointer must be inside it before
    // tracking is requested, or the leave would be due at once.
    platform::MouseMoveTo({300, 150});
    ASSERT_TRUE(TrackMouseEvent(&t));
    // Destroys the window inside its own press, while it is still tracked and its button is still
    // down.
    log.On(WM_LBUTTONDOWN, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (w == dbl)
            DestroyWindow(w);
        return DefWindowProcW(w, m, wp, lp);
    });
    platform::Click({300, 150});
    EXPECT_FALSE(IsWindow(dbl));
    EXPECT_EQ(log.Messages(top, {WM_LBUTTONUP}), std::vector<UINT>{WM_LBUTTONUP}) << "the release finds the parent";
    log.Clear();
    // Same point and no time in between: the press that went to the destroyed window must not
    // count as the first half of a double click on top.
    platform::Click({300, 150});
    platform::MouseMoveTo({700, 700});
    EXPECT_EQ(log.Messages(top, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), std::vector<UINT>{WM_LBUTTONDOWN});
    EXPECT_TRUE(log.Of(WM_MOUSELEAVE).empty()) << "a destroyed window is not tracked";
}

TEST_F(InputTest, AModalMessageBoxCancelsTheMouseGesture)
{
    platform::MouseDown(platform::MouseButton::Left, {150, 150});
    SetCapture(child);
    log.Clear();
    // Starts as child, so the null expected below also proves that the responder ran.
    HWND captureSeen = child;
    // Answers the box in place of a user. It runs while the box is up, so it can see that the
    // capture was already gone by then.
    platform::ScopedMessageBoxResponder scoped([&](const platform::MessageBoxRequest&) {
        captureSeen = GetCapture();
        return IDOK;
    });
    MessageBoxW(top, L"text", L"caption", MB_OK);
    EXPECT_EQ(log.Sequence({WM_CANCELMODE, WM_CAPTURECHANGED}),
              (Sequence{{child, WM_CANCELMODE}, {child, WM_CAPTURECHANGED}}));
    EXPECT_EQ(captureSeen, nullptr);
    platform::MouseUp(platform::MouseButton::Left, {150, 150});
}

TEST_F(InputTest, ApplicationSwitchTellsEveryTopLevelWindow)
{
    // Created after top and therefore above it, which is why it is told first.
    const HWND other = Popup({500, 100, 600, 200});
    log.Clear();
    platform::ActivateApplication(false);
    const auto seen = log.Of(WM_ACTIVATEAPP);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, other) << "in Z order";
    EXPECT_EQ(seen[1].hwnd, top);
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(FALSE));
}

} // namespace
