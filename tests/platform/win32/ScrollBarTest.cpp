// Scroll bars: values kept within range and page, and the notices that injected presses, drags and keys
// send, for a window's own bars and for the SCROLLBAR control.
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testing_support::WindowFixture;

// One WM_HSCROLL / WM_VSCROLL as the notified window saw it, with the 32-bit track position read
// during the notice.
struct Notice {
    UINT message;
    WORD code;
    // The high word of wParam, which cuts a position to 16 bits; trackPos holds the whole value.
    WORD pos16;
    // The lParam of the notice: the control's window handle, or 0 when the bar is part of the
    // window itself.
    LPARAM bar;
    int trackPos;
};

// A parent at (0, 0)-(300, 300) and in it a horizontal SCROLLBAR control at client (0, 100)-(200, 117):
// 17-pixel arrows and a 166-pixel shaft.
class ScrollBarTest : public WindowFixture {
protected:
    // Input state is reset first, so that no button or capture from an earlier test affects the
    // injected mouse. The log is cleared last to drop the messages of creating the windows.
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::ResetInputState();
        parent = Popup({0, 0, 300, 300});
        bar = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 100, 200, 17, parent,
                              reinterpret_cast<HMENU>(100), nullptr, nullptr);
        ASSERT_NE(bar, nullptr);
        // Both messages share a handler that records each notice and returns 0 as handled. It
        // never sets a position, so the tests see what the bar does when its owner does not react.
        for (UINT message : {WM_HSCROLL, WM_VSCROLL})
            log.On(message, [this](HWND w, UINT m, WPARAM wp, LPARAM lp) {
                // A non-zero lParam names the control that sent the notice, and the bar is then
                // SB_CTL. Otherwise the bar belongs to the notified window, and the message tells
                // which of the two it is.
                const HWND source = lp != 0 ? reinterpret_cast<HWND>(lp) : w;
                const int which = lp != 0 ? SB_CTL : (m == WM_VSCROLL ? SB_VERT : SB_HORZ);
                SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
                // Has to be read while the notice is being handled, because the track position
                // falls back to the normal position when the drag ends.
                GetScrollInfo(source, which, &info);
                notices.push_back({m, LOWORD(wp), HIWORD(wp), lp, info.nTrackPos});
                return 0;
            });
        log.Clear();
    }
    void TearDown() override
    {
        DestroyWindow(bar);
        WindowFixture::TearDown();
    }

    // Sets range, page and position in one call, so the position is limited against the new range
    // and page and not against the old ones.
    void SetBar(HWND window, int which, int min, int max, UINT page, int pos)
    {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, min, max, page, pos, 0};
        SetScrollInfo(window, which, &info, TRUE);
    }
    std::vector<WORD> Codes() const
    {
        std::vector<WORD> codes;
        for (const Notice& n : notices)
            codes.push_back(n.code);
        return codes;
    }

    HWND parent = nullptr;
    HWND bar = nullptr;
    std::vector<Notice> notices;
};

TEST_F(ScrollBarTest, PositionStopsAtTheLastFullPage)
{
    struct Case {
        const char* what;
        int pos;
        UINT page;
        int expected;
        UINT expectedPage;
    };
    // The highest position is max - page + 1, so 200000 - 100 + 1 = 199901; without a page it is
    // max itself. A page is cut to the size of the range, 200001, which leaves 0 as the only
    // position.
    const Case cases[] = {
        {"past the end", 250000, 100, 199901, 100},
        {"before the start", -5, 100, 0, 100},
        {"no page", 250000, 0, 200000, 0},
        {"a page wider than the range", 5, 300000, 0, 200001},
    };
    for (const Case& c : cases) {
        SetBar(bar, SB_CTL, 0, 200000, c.page, c.pos);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), c.expected) << c.what;
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &info)) << c.what;
        EXPECT_EQ(info.nPage, c.expectedPage) << c.what;
        EXPECT_EQ(info.nTrackPos, c.expected) << c.what << ": no drag, the track position is the position";
    }
    // The returned 0 is the position left by the last case above.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 7, TRUE), 0) << "the previous position";
    int min = -1;
    int max = -1;
    ASSERT_TRUE(SetScrollRange(bar, SB_CTL, 5, 50, TRUE));
    ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &min, &max));
    EXPECT_EQ(min, 5);
    EXPECT_EQ(max, 50);
}

TEST_F(ScrollBarTest, DraggingTheThumbReportsTheFull32BitTrackPosition)
{
    SetBar(bar, SB_CTL, 0, 200000, 100, 0);
    // The thumb: max(8, 166 x 100 / 200001) = 8 pixels at the shaft's start, x 17..25.
    platform::MouseDown(platform::MouseButton::Left, {20, 108});
    EXPECT_EQ(GetCapture(), bar);
    platform::MouseMoveTo({20 + 79, 108}); // half of the 158 pixels the thumb can travel
    platform::MouseMoveTo({1000, 108});    // beyond the end
    platform::MouseMoveTo({1010, 108});    // no change: no notice
    platform::MouseUp(platform::MouseButton::Left, {1010, 108});
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Codes(),
              (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices[1].trackPos, 99951) << "79 / 158 of 199901, rounded";
    EXPECT_EQ(notices[2].trackPos, 199901) << "the last full page";
    // 199901 - 3 x 65536 = 3293 is all that the wParam can carry, so a handler for long ranges has
    // to ask GetScrollInfo instead.
    EXPECT_EQ(notices[2].pos16, 199901 & 0xFFFF) << "the notice itself carries 16 bits only";
    EXPECT_EQ(notices[3].trackPos, 199901) << "still readable at the release";
    EXPECT_EQ(notices[3].pos16, 199901 & 0xFFFF);
    EXPECT_EQ(notices[2].message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(notices[2].bar, reinterpret_cast<LPARAM>(bar)) << "the parent hears from its control";
    // Moving the thumb for good is up to whoever handles the notice, and the recording handler
    // here does not do it.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the bar never moves itself";
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &info);
    EXPECT_EQ(info.nTrackPos, 0) << "after the drag the track position is the position again";
}

TEST_F(ScrollBarTest, PressesOnAWindowsOwnBarSendTheirNotices)
{
    // 200 x 200 with both bars: client 183 x 183; the vertical bar at x 183..200, y 0..183. Range 0..100,
    // page 10, position 50: thumb 149 x 10 / 101 = 14 pixels at 17 + 135 x 50 / 91 = 91, so y 91..105.
    const HWND window = Create(WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, {400, 0, 600, 200});
    SetBar(window, SB_VERT, 0, 100, 10, 50);
    SetBar(window, SB_HORZ, 0, 100, 10, 50);
    struct Case {
        const char* what;
        POINT at;
        UINT message;
        std::vector<WORD> codes;
    };
    // The window's left edge is at x 400, so x 590 lies in the vertical bar at 583..600. The thumb
    // covers y 91 up to but not including 105, and therefore 90 and 105 hit the shaft on either
    // side. The corner sends nothing, so its WM_NULL is never compared.
    const Case cases[] = {
        {"top arrow", {590, 5}, WM_VSCROLL, {SB_LINEUP, SB_ENDSCROLL}},
        {"bottom arrow", {590, 178}, WM_VSCROLL, {SB_LINEDOWN, SB_ENDSCROLL}},
        {"shaft above the thumb", {590, 90}, WM_VSCROLL, {SB_PAGEUP, SB_ENDSCROLL}},
        {"shaft below the thumb", {590, 105}, WM_VSCROLL, {SB_PAGEDOWN, SB_ENDSCROLL}},
        {"thumb", {590, 91}, WM_VSCROLL, {SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}},
        {"horizontal right arrow", {570, 190}, WM_HSCROLL, {SB_LINERIGHT, SB_ENDSCROLL}},
        {"corner between the bars", {590, 190}, WM_NULL, {}},
    };
    for (const Case& c : cases) {
        // Each case starts with empty records, as the codes are compared as a whole list.
        notices.clear();
        log.Clear();
        platform::Click(c.at);
        EXPECT_EQ(Codes(), c.codes) << c.what;
        for (const Notice& n : notices) {
            EXPECT_EQ(n.message, c.message) << c.what;
            EXPECT_EQ(n.bar, 0) << c.what << ": a window's own bar";
        }
        EXPECT_TRUE(log.Of(WM_LBUTTONUP).empty()) << c.what << ": the bar takes the release";
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
    }

    notices.clear();
    platform::MouseDown(platform::MouseButton::Left, {590, 95}); // 4 pixels into the thumb
    // The thumb can travel 135 pixels in all. It starts 74 pixels down, so this move overshoots
    // and stops at the last full page, 100 - 10 + 1 = 91.
    platform::MouseMoveTo({590, 95 + 135});                      // to the end of the shaft
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
    EXPECT_EQ(info.nTrackPos, 91);
    // The position stays at 50 during the drag; only the track position follows the mouse.
    EXPECT_EQ(info.nPos, 50);
    // Cancels the drag while the button is still down.
    SendMessageW(window, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(Codes(), (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBTRACK, SB_ENDSCROLL}))
        << "losing the capture ends the drag without a thumb position";
    ASSERT_TRUE(GetScrollInfo(window, SB_VERT, &info));
    EXPECT_EQ(info.nTrackPos, 50);
    log.Clear();
    // The button has not been released yet, so this move would still drag the thumb if the bar had
    // kept hold of the mouse.
    platform::MouseMoveTo({590, 100});
    platform::MouseUp(platform::MouseButton::Left, {590, 100});
    // The three codes are those from before the cancel: neither the move nor the release added
    // any.
    EXPECT_EQ(Codes().size(), 3u) << "the mouse goes to the windows again";
    // The point lies on the bar, outside the client area, so the release now arrives as a
    // non-client message instead of being taken by the bar.
    EXPECT_EQ(log.Of(WM_NCLBUTTONUP).size(), 1u);
}

TEST_F(ScrollBarTest, AFocusedBarTakesTheKeys)
{
    SetBar(bar, SB_CTL, 0, 100, 10, 50);
    SetFocus(bar);
    struct Case {
        UINT key;
        WORD code;
    };
    // The bar is horizontal, yet VK_DOWN works as a line step just like VK_LEFT. Each key press
    // also ends with SB_ENDSCROLL, as a mouse press does.
    const Case cases[] = {{VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM},  {VK_PRIOR, SB_PAGEUP},
                          {VK_NEXT, SB_PAGEDOWN}, {VK_LEFT, SB_LINEUP}, {VK_DOWN, SB_LINEDOWN}};
    for (const Case& c : cases) {
        notices.clear();
        platform::PressKey(c.key);
        EXPECT_EQ(Codes(), (std::vector<WORD>{c.code, SB_ENDSCROLL})) << c.key;
    }
}

// Each mistake is corrected before the next one is tried, so a call fails for one reason at a
// time: size, bar number, empty mask, a window that is no scroll bar, a destroyed window.
TEST_F(ScrollBarTest, BadArgumentsFail)
{
    SCROLLINFO info{sizeof(SCROLLINFO) + 1, SIF_ALL, 0, 0, 0, 0, 0};
    SetLastError(0);
    EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    info.cbSize = sizeof(SCROLLINFO);
    EXPECT_FALSE(GetScrollInfo(bar, 7, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    info.fMask = 0;
    EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &info)) << "nothing asked for";
    info.fMask = SIF_ALL;
    EXPECT_FALSE(GetScrollInfo(parent, SB_CTL, &info)) << "no SCROLLBAR control";
    const HWND gone = Popup({0, 0, 10, 10}, 0);
    DestroyWindow(gone);
    // SetScrollInfo returns a position, for which 0 is also an ordinary value, so the error code
    // is what shows the failure.
    EXPECT_EQ(SetScrollInfo(gone, SB_HORZ, &info, TRUE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

} // namespace
