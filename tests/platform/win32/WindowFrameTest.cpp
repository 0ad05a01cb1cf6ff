// A top-level window's own frame with the mouse and Alt+F4: the hit test's edges and caption buttons, moving
// and sizing by dragging, the buttons acting on release over themselves, the caption's double click; and no
// frame at all while a window manager draws the frames.
#include "tests/common/MessageLog.h"

#include "platform/win32/Input.h"
#include "platform/win32/WindowPos.h"

#include <gtest/gtest.h>

namespace {

using testing_support::MessageLog;
using testing_support::WindowFixture;
using WindowFrameTest = WindowFixture;

constexpr RECT kRect{100, 100, 500, 400};

LRESULT HitAt(HWND window, POINT p) { return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)); }

RECT WindowRect(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

TEST_F(WindowFrameTest, TheHitTestAnswersTheEdgesCornersButtonsAndCaption)
{
    const HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, kRect);
    // Frame 4, caption 19 from y 104; buttons 14 high from y 106, 16 wide: close 478..494, maximise 460..476.
    struct Case {
        POINT at;
        LRESULT hit;
    };
    const Case cases[] = {
        {{101, 250}, HTLEFT},       {{498, 250}, HTRIGHT},     {{300, 101}, HTTOP},
        {{300, 398}, HTBOTTOM},     {{101, 101}, HTTOPLEFT},   {{110, 102}, HTTOPLEFT},
        {{101, 110}, HTTOPLEFT},    {{498, 101}, HTTOPRIGHT},  {{101, 398}, HTBOTTOMLEFT},
        {{498, 398}, HTBOTTOMRIGHT}, {{300, 110}, HTCAPTION},  {{485, 112}, HTCLOSE},
        {{468, 112}, HTMAXBUTTON},  {{300, 250}, HTCLIENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitAt(w, c.at), c.hit) << c.at.x << "," << c.at.y;
    // Maximised, the edges no longer size.
    ShowWindow(w, SW_MAXIMIZE);
    const RECT full = WindowRect(w);
    EXPECT_EQ(HitAt(w, POINT{full.left + 1, (full.top + full.bottom) / 2}), HTBORDER);
}

TEST_F(WindowFrameTest, DragsMoveAndSizeAndTheButtonsActWhenReleasedOverThemselves)
{
    struct Case {
        const char* what;
        POINT press;
        POINT release;
        RECT after; // the window's rectangle then
    };
    const Case cases[] = {
        {"caption drag moves", {300, 110}, {330, 130}, {130, 120, 530, 420}},
        {"right edge drag widens", {498, 250}, {538, 260}, {100, 100, 540, 400}},
        {"top-left corner drag grows up and left", {101, 101}, {91, 81}, {90, 80, 500, 400}},
        {"bottom edge stops at the smallest size", {300, 398}, {300, 0}, {100, 100, 500, 127}},
        {"maximise released elsewhere does nothing", {468, 112}, {300, 250}, kRect},
    };
    for (const Case& c : cases) {
        const HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, kRect);
        platform::MouseDown(platform::MouseButton::Left, c.press);
        platform::MouseMoveTo(POINT{(c.press.x + c.release.x) / 2, (c.press.y + c.release.y) / 2});
        platform::MouseUp(platform::MouseButton::Left, c.release);
        EXPECT_EQ(WindowRect(w), c.after) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        DestroyWindow(w);
    }

    const HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, kRect);
    platform::Click(POINT{468, 112});
    EXPECT_TRUE(IsZoomed(w)) << "the maximise button";
    const RECT full = WindowRect(w);
    platform::Click(POINT{full.right - 4 - 2 - 16 - 2 - 8, full.top + 4 + 8});
    EXPECT_FALSE(IsZoomed(w)) << "the restore button";
    EXPECT_EQ(WindowRect(w), kRect);
    platform::DoubleClick(POINT{300, 110});
    EXPECT_TRUE(IsZoomed(w)) << "a double click on the caption";
    platform::DoubleClick(POINT{300, full.top + 10});
    EXPECT_FALSE(IsZoomed(w)) << "a second double click";
    platform::Click(POINT{485, 112});
    EXPECT_FALSE(IsWindow(w)) << "the close button";
}

// A window that answers WM_GETMINMAXINFO with a smallest size of its own: a fast drag of one edge past it
// stops that edge there, and the opposite edge stays where it was.
TEST_F(WindowFrameTest, AnEdgeDragStopsAtTheWindowsSmallestSizeAndKeepsTheOppositeEdge)
{
    MessageLog log;
    log.On(WM_GETMINMAXINFO, [](HWND, UINT, WPARAM, LPARAM lParam) {
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{300, 200};
        return LRESULT{0};
    });
    struct Case {
        const char* what;
        POINT press;
        POINT release;
        RECT after;
    };
    const Case cases[] = {
        {"left edge far right", {101, 250}, {480, 250}, {200, 100, 500, 400}},
        {"top edge far down", {300, 101}, {300, 390}, {100, 200, 500, 400}},
        {"bottom-right corner far up and left", {498, 398}, {0, 0}, {100, 100, 400, 300}},
    };
    for (const Case& c : cases) {
        const HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, kRect);
        EXPECT_EQ(platform::MinimumTrackSize(w).cx, 300);
        platform::MouseDown(platform::MouseButton::Left, c.press);
        platform::MouseMoveTo(c.release);
        platform::MouseUp(platform::MouseButton::Left, c.release);
        EXPECT_EQ(WindowRect(w), c.after) << c.what;
        DestroyWindow(w);
    }
}

// The display names the top-level window under the pointer (the X window the pointer is in): the hit test
// looks in that one, though the platform's own order has another above it there.
TEST_F(WindowFrameTest, TheHitTestLooksInTheWindowTheDisplayHasUnderThePointer)
{
    const HWND lower = Create(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    const HWND upper = Create(WS_POPUP | WS_VISIBLE, {100, 100, 300, 300});
    const HWND child = Child(lower, {120, 120, 180, 180});
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), upper) << "the platform's order alone";
    platform::SetPointerWindow(lower);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), child) << "the window the display has under the pointer";
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), lower);
    platform::SetPointerWindow(upper);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), upper);
    platform::SetPointerWindow(nullptr);
}

TEST_F(WindowFrameTest, AltF4InAChildClosesItsTopLevelWindow)
{
    const HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, kRect);
    const HWND child = Child(w, {10, 10, 100, 100});
    SetFocus(child);
    platform::KeyDown(VK_MENU);
    platform::PressKey(VK_F4);
    platform::KeyUp(VK_MENU);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowFrameTest, UnderAWindowManagerACaptionedTopLevelWindowHasNoFrameOfItsOwn)
{
    platform::SetFramesByWindowManager(true);
    const HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, kRect);
    const HWND popup = Popup({0, 0, 50, 50}, WS_VISIBLE | WS_BORDER);
    // A child window's caption is no window manager's to draw.
    const HWND child = Child(w, {10, 10, 210, 110}, WS_VISIBLE | WS_CAPTION);
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_LE(client.bottom, 100 - GetSystemMetrics(SM_CYCAPTION)) << "a captioned child keeps its caption";
    GetClientRect(w, &client);
    EXPECT_EQ(client, (RECT{0, 0, 400, 300}));
    EXPECT_EQ(HitAt(w, POINT{300, 101}), HTCLIENT);
    GetClientRect(popup, &client);
    EXPECT_EQ(client, (RECT{0, 0, 48, 48})) << "a window without a caption keeps its border";
    platform::SetFramesByWindowManager(false);
    GetClientRect(w, &client);
    EXPECT_EQ(client, (RECT{0, 0, 392, 273})) << "the frame comes back";
}

} // namespace
