// Window geometry: client areas from the style, coordinate mapping through nested windows, the
// messages of moving, sizing, showing and maximising, and the window under a point.
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

namespace {

using testing_support::WindowFixture;
using WindowPosTest = WindowFixture;

// Creates windows through the shared fixture, calls the Win32 geometry and visibility functions on
// them, and compares the resulting rectangles, return values and logged messages with fixed
// numbers. Several tests run a table of cases. Where the rows share one window, each starts from
// the state the row before left, so their order matters, and the log is cleared first so that a
// row sees only its own messages. Handlers set with log.On stand in for a window procedure that
// answers or alters a message. The numbers depend on the fixture's screen metrics, such as a
// 17-pixel scroll bar and a 1920 x 1040 work area.
TEST_F(WindowPosTest, ClientAreaFollowsTheStyle)
{
    struct Case {
        const char* what;
        DWORD style;
        DWORD exStyle;
        RECT client; // on screen, for a 200 x 100 window at (0, 0)
    };
    const Case cases[] = {
        {"no frame", 0, 0, {0, 0, 200, 100}},
        {"border", WS_BORDER, 0, {1, 1, 199, 99}},
        {"caption: dialog frame 3, caption 19", WS_CAPTION, 0, {3, 22, 197, 97}},
        {"border and client edge", WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 197, 97}},
        {"both scroll bars", WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 183, 83}},
        {"sizing frame", WS_THICKFRAME, 0, {4, 4, 196, 96}},
    };
    for (const Case& c : cases) {
        const HWND w = Create(WS_POPUP | c.style, {0, 0, 200, 100}, nullptr, c.exStyle);
        RECT client{};
        ASSERT_TRUE(GetClientRect(w, &client)) << c.what;
        // GetClientRect answers in client coordinates, so left and top are 0 and only the size is
        // compared; ClientToScreen below checks where that area lies. For the caption case the
        // size is 194 x 75 and the origin (3, 22), the 3-pixel frame plus the 19-pixel caption.
        EXPECT_EQ(client, (RECT{0, 0, c.client.right - c.client.left, c.client.bottom - c.client.top})) << c.what;
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        EXPECT_EQ(origin.x, c.client.left) << c.what;
        EXPECT_EQ(origin.y, c.client.top) << c.what;
        DestroyWindow(w);
    }
    const HWND overlapped = Create(0, {0, 0, 200, 100});
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the masked style is compared
    // with the whole mask; a test for non-zero would pass with just one of them set.
    EXPECT_EQ(GetWindowLongPtrW(overlapped, GWL_STYLE) & (WS_CAPTION | WS_CLIPSIBLINGS),
              static_cast<LONG_PTR>(WS_CAPTION | WS_CLIPSIBLINGS))
        << "an overlapped window always has a caption";
}

TEST_F(WindowPosTest, PointsMapThroughNestedWindows)
{
    const HWND top = Popup({100, 50, 400, 250}, WS_VISIBLE | WS_BORDER);
    const HWND child = Child(top, {10, 20, 110, 100}, WS_VISIBLE | WS_BORDER);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The parent's 1-pixel border puts its client origin at (101, 51), and the child's offset of
    // (10, 20) counts from there. The child's own border then moves its client origin to (112,
    // 72).
    EXPECT_EQ(r, (RECT{111, 71, 211, 151}));
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 112);
    EXPECT_EQ(p.y, 72);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    POINT pts[2] = {{0, 0}, {5, 5}};
    // The return value packs the shift applied to the points, x in the low word and y in the high
    // word. It does not depend on the points themselves: (5, 5) becomes (16, 26) by the same (11,
    // 21).
    EXPECT_EQ(MapWindowPoints(child, top, pts, 2), MAKELONG(11, 21));
    EXPECT_EQ(pts[1].x, 16);
    EXPECT_EQ(pts[1].y, 26);
    // A null window stands for the screen, so the shift is the child's client origin negated.
    EXPECT_EQ(MapWindowPoints(nullptr, child, pts, 1), MAKELONG(-112, -72));

    ASSERT_TRUE(MoveWindow(top, 0, 0, 300, 200, TRUE));
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r, (RECT{11, 21, 111, 101})) << "a child moves with its parent";
}

TEST_F(WindowPosTest, SetWindowPosSendsMoveAndSizeOnlyForWhatChanged)
{
    const HWND w = Popup({0, 0, 100, 100});
    struct Case {
        const char* what;
        int x, y, cx, cy;
        UINT flags;
        std::vector<UINT> expected;
    };
    // The rows build on one window that starts at (0, 0) with size 100 x 100. The third asks for
    // (10, 10) and 50 x 60, which the first two have already set, so neither WM_MOVE nor WM_SIZE
    // is due; reordering the rows would break that.
    const Case cases[] = {
        {"move", 10, 10, 0, 0, SWP_NOSIZE, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
        {"size", 0, 0, 50, 60, SWP_NOMOVE, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}},
        {"same place and size", 10, 10, 50, 60, 0, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
        {"both", 0, 0, 70, 70, 0, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}},
    };
    for (const Case& c : cases) {
        log.Clear();
        ASSERT_TRUE(SetWindowPos(w, nullptr, c.x, c.y, c.cx, c.cy, c.flags | SWP_NOZORDER | SWP_NOACTIVATE)) << c.what;
        EXPECT_EQ(log.Messages(w), c.expected) << c.what;
    }
    // The log still holds the last row alone, hence a single WM_SIZE. The window has no frame, so
    // its client size is the full 70 x 70.
    const auto size = log.Of(WM_SIZE);
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].lParam, MAKELPARAM(70, 70));

    // The procedure may change the position on its way.
    log.On(WM_WINDOWPOSCHANGING, [](HWND, UINT, WPARAM, LPARAM l) {
        // lParam points to the structure the call goes on to use, so writing to it changes the
        // outcome: 90 x 90 was asked for and 40 x 90 results.
        reinterpret_cast<WINDOWPOS*>(l)->cx = 40;
        return LRESULT{0};
    });
    SetWindowPos(w, nullptr, 0, 0, 90, 90, SWP_NOMOVE | SWP_NOZORDER);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r, (RECT{0, 0, 40, 90}));
    SetLastError(0);
    // SWP_NOZORDER is left out here so that the insert-after handle, which names no window, is
    // actually used.
    EXPECT_FALSE(SetWindowPos(w, reinterpret_cast<HWND>(0x7777), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WindowPosTest, ShowHideAndMaximise)
{
    const HWND w = Create(WS_POPUP | WS_BORDER, {10, 10, 110, 60});
    // ShowWindow returns whether the window was visible before the call, not whether the call
    // succeeded.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNOACTIVATE)) << "it was hidden";
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_NE(GetActiveWindow(), w);
    log.Clear();
    EXPECT_TRUE(ShowWindow(w, SW_MAXIMIZE));
    EXPECT_TRUE(IsZoomed(w));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r, (RECT{0, 0, 1920, 1040})) << "the work area";
    const auto size = log.Of(WM_SIZE);
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].wParam, SIZE_MAXIMIZED);
    // WM_SIZE carries the client size: 1920 x 1040 less the 1-pixel border on each side.
    EXPECT_EQ(size[0].lParam, MAKELPARAM(1918, 1038));
    EXPECT_EQ(GetActiveWindow(), w);
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r, (RECT{10, 10, 110, 60}));
    log.Clear();
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(log.Messages(w, {WM_SHOWWINDOW}), std::vector<UINT>{WM_SHOWWINDOW});
    EXPECT_FALSE(ShowWindow(w, SW_HIDE)) << "already hidden";

    const HWND child = Child(w, {0, 0, 10, 10});
    EXPECT_FALSE(IsWindowVisible(child)) << "a child of a hidden window does not show";
    ShowWindow(w, SW_SHOWNA);
    // The child was never shown by a call of its own; IsWindowVisible also looks at the ancestors,
    // so showing the parent is enough.
    EXPECT_TRUE(IsWindowVisible(child));

    // The record of animation calls lives outside the fixture, so it is emptied before use and
    // again at the end, to keep this call out of other tests.
    platform::ClearAnimateWindowCalls();
    ASSERT_TRUE(AnimateWindow(w, 200, AW_HIDE | AW_BLEND));
    EXPECT_FALSE(IsWindowVisible(w)) << "at once";
    ASSERT_EQ(platform::AnimateWindowCalls().size(), 1u);
    EXPECT_EQ(platform::AnimateWindowCalls()[0].window, w);
    EXPECT_EQ(platform::AnimateWindowCalls()[0].time, 200u);
    EXPECT_EQ(platform::AnimateWindowCalls()[0].flags, AW_HIDE | AW_BLEND);
    platform::ClearAnimateWindowCalls();
}

TEST_F(WindowPosTest, MinimisingKeepsTheRectangleAndRestoringSaysTheSizeAgain)
{
    const HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 210, 160});
    struct Step {
        const char* what;
        int command;
        bool iconic, zoomed;
        std::vector<WPARAM> sizes; // the WM_SIZE kinds sent
    };
    // Each step starts from the state the previous one left. Minimising a maximised window keeps
    // both states, so the first restore returns to maximised and only the second to the normal
    // rectangle.
    const Step steps[] = {
        {"minimise", SW_MINIMIZE, true, false, {SIZE_MINIMIZED}},
        {"minimise again", SW_SHOWMINIMIZED, true, false, {}},
        {"restore", SW_RESTORE, false, false, {SIZE_RESTORED}},
        {"maximise", SW_MAXIMIZE, false, true, {SIZE_MAXIMIZED}},
        {"minimise when maximised", SW_MINIMIZE, true, true, {SIZE_MINIMIZED}},
        {"restore to maximised", SW_RESTORE, false, true, {SIZE_MAXIMIZED}},
        {"restore to normal", SW_RESTORE, false, false, {SIZE_RESTORED}},
        {"minimise, then show normal", SW_MINIMIZE, true, false, {SIZE_MINIMIZED}},
        {"show normal", SW_SHOWNORMAL, false, false, {SIZE_RESTORED}},
    };
    for (const Step& step : steps) {
        log.Clear();
        ShowWindow(w, step.command);
        EXPECT_EQ(IsIconic(w) != FALSE, step.iconic) << step.what;
        EXPECT_EQ(IsZoomed(w) != FALSE, step.zoomed) << step.what;
        RECT r{}, client{};
        GetWindowRect(w, &r);
        GetClientRect(w, &client);
        // The width follows the zoomed state alone: a window minimised from maximised still
        // reports 1920, one minimised from normal 200.
        EXPECT_EQ(r.right - r.left, step.zoomed ? 1920 : 200) << step.what << ": minimised, it keeps its rectangle";
        std::vector<WPARAM> sizes;
        for (const auto& m : log.Of(WM_SIZE)) {
            sizes.push_back(m.wParam);
            // A minimised window says no size; otherwise the client area's.
            EXPECT_EQ(m.lParam, m.wParam == SIZE_MINIMIZED ? 0 : MAKELPARAM(client.right, client.bottom)) << step.what;
        }
        EXPECT_EQ(sizes, step.sizes) << step.what;
    }
}

TEST_F(WindowPosTest, WindowFromPointSkipsHiddenDisabledAndTransparentWindows)
{
    const HWND main = Popup({0, 0, 200, 200});
    const HWND child = Child(main, {50, 50, 100, 100});
    Child(main, {0, 150, 40, 190}, WS_VISIBLE | WS_DISABLED);
    const HWND transparent = Child(main, {120, 0, 140, 20});
    Popup({150, 150, 250, 250}, WS_VISIBLE | WS_DISABLED);
    Popup({0, 0, 50, 50}, 0); // hidden
    // HTTRANSPARENT makes the search go on to the window beneath, here the parent; the other
    // windows keep the default answer.
    log.On(WM_NCHITTEST, [transparent](HWND h, UINT m, WPARAM w, LPARAM l) {
        return h == transparent ? HTTRANSPARENT : DefWindowProcW(h, m, w, l);
    });
    struct Case {
        const char* what;
        POINT point;
        HWND expected;
    };
    // The popups were created after the main window and lie above it, so (160, 160) falls through
    // the disabled one to main, while (220, 220) is outside main and finds nothing.
    const Case cases[] = {
        {"child", {60, 60}, child},
        {"hidden popup over the main window", {10, 10}, main},
        {"disabled popup over the main window", {160, 160}, main},
        {"disabled popup over nothing", {220, 220}, nullptr},
        {"disabled child", {10, 160}, main},
        {"HTTRANSPARENT child", {130, 10}, main},
        {"child's right edge is outside it", {100, 60}, main},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFromPoint(c.point), c.expected) << c.what;
}

} // namespace
