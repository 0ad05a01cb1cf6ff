// A window object's painting and timers: WM_PAINT reaches Paint with the update rectangle, the
// erase flag follows WM_ERASEBKGND, and WM_TIMER reaches the table's EvTimer.
#include "platform/owl/Window.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using OwlPaintTimerTest = testing_support::WindowFixture;

// The rectangle is copied and the DC reduced to a flag, because both are good only while Paint
// runs.
struct PaintCall {
    RECT rect;
    bool erase;
    bool hasDc;
};

class PaintingWindow : public owl::TWindow {
public:
    explicit PaintingWindow(bool erasesBackground) : TWindow(nullptr), erases_(erasesBackground)
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = 10;
        Attr.Y = 10;
        Attr.W = 100;
        Attr.H = 80;
    }
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override
    {
        paints.push_back({rect, erase, dc.GetHDC() != nullptr});
    }
    // The return value is the answer to WM_ERASEBKGND. With false the erasing stays due, and Paint
    // then gets erase as true.
    bool EvEraseBkgnd(HDC) { return erases_; }
    // Stamps each tick with the clock, so a test can check when it came as well as how often.
    void EvTimer(UINT timerId) { ticks.push_back({timerId, GetTickCount()}); }

    std::vector<PaintCall> paints;
    std::vector<std::pair<UINT, DWORD>> ticks;

private:
    bool erases_;
    DECLARE_RESPONSE_TABLE(PaintingWindow);
};
// clang-format off
DEFINE_RESPONSE_TABLE1(PaintingWindow, owl::TWindow)
    EV_WM_ERASEBKGND,
    EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

TEST_F(OwlPaintTimerTest, PaintGetsTheUpdateRectangleAndWhetherErasingIsStillDue)
{
    struct Case {
        const char* what;
        bool erasesBackground;
        bool expectedErase;
    };
    const Case cases[] = {
        {"the background was erased", true, false},
        {"WM_ERASEBKGND left it", false, true},
    };
    for (const Case& c : cases) {
        PaintingWindow window(c.erasesBackground);
        ASSERT_TRUE(window.Create());
        platform::PumpMessages();
        // Drops the painting that creation caused, so the counts below start at zero.
        window.paints.clear();

        window.InvalidateRect(owl::TRect(10, 10, 20, 20));
        window.InvalidateRect(owl::TRect(30, 5, 40, 15));
        platform::PumpMessages();
        // Two invalidations before one pump merge into a single WM_PAINT, whose rectangle encloses
        // both: left 10, top 5, right 40, bottom 20.
        ASSERT_EQ(window.paints.size(), 1u) << c.what;
        EXPECT_EQ(window.paints[0].rect, (RECT{10, 5, 40, 20})) << c.what;
        EXPECT_EQ(window.paints[0].erase, c.expectedErase) << c.what;
        EXPECT_TRUE(window.paints[0].hasDc) << c.what;

        // No pump follows, so this second painting has to come from UpdateWindow itself.
        window.Invalidate(false);
        window.UpdateWindow();
        ASSERT_EQ(window.paints.size(), 2u) << c.what << ": UpdateWindow paints at once";
        EXPECT_EQ(window.paints[1].rect, (RECT{0, 0, 100, 80})) << c.what;
    }
}

TEST_F(OwlPaintTimerTest, TimersTickIntoTheResponseTableUntilKilled)
{
    PaintingWindow window(true);
    ASSERT_TRUE(window.Create());
    const DWORD start = GetTickCount();
    EXPECT_EQ(window.SetTimer(7, 100), 7u);
    // With a period of 100, 250 milliseconds hold the ticks at 100 and 200; the third would be due
    // at 300.
    platform::AdvanceClock(250);
    EXPECT_EQ(window.ticks, (std::vector<std::pair<UINT, DWORD>>{{7, start + 100}, {7, start + 200}}));
    EXPECT_TRUE(window.KillTimer(7));
    // Goes past 300 and 400, where a timer still alive would have ticked.
    platform::AdvanceClock(200);
    EXPECT_EQ(window.ticks.size(), 2u);
    // The timer is already gone, so there is nothing left to kill.
    EXPECT_FALSE(window.KillTimer(7));
}

} // namespace
