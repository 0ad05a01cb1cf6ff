// Window timers on the virtual clock.
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

namespace {

using testing_support::WindowFixture;
using TimerTest = WindowFixture;

// Each row arms timer 7 in a fresh window, lets drive move the clock and compares the tick times.
// The clock is not set back between rows, so times are kept relative to each row's start.
TEST_F(TimerTest, TicksFollowTheVirtualClock)
{
    struct Case {
        const char* what;
        UINT period;
        std::function<void(HWND window, DWORD start)> drive; // after SetTimer at the start time
        std::function<void(HWND window, DWORD now)> onTick;  // besides recording
        std::vector<DWORD> expected;                         // tick times after the start
    };
    const Case cases[] = {
        {"100 ms over 250 ms", 100, [](HWND, DWORD) { platform::AdvanceClock(250); }, nullptr, {100, 200}},
        {"re-armed at 150, run to 400",
         100,
         [](HWND w, DWORD) {
             // Re-arming timer 7 restarts its period: the next ticks come at 150 + 100 = 250 and
             // at 350, and the clock stops at 400, before 450. Were the old schedule kept, a tick
             // would show at 200.
             platform::AdvanceClock(150);
             SetTimer(w, 7, 100, nullptr);
             platform::AdvanceClock(250);
         },
         nullptr,
         {100, 250, 350}},
        {"killed in its handler",
         100,
         [](HWND, DWORD) { platform::AdvanceClock(1000); },
         [](HWND w, DWORD) { KillTimer(w, 7); },
         {100}},
        {"5 ms becomes 10 ms", 5, [](HWND, DWORD) { platform::AdvanceClock(35); }, nullptr, {10, 20, 30}},
        {"window destroyed",
         100,
         [](HWND w, DWORD) {
             // Stops halfway to the first tick at 100, so the timer is still pending when its
             // window goes; the 500 ms after that must bring no tick.
             platform::AdvanceClock(50);
             DestroyWindow(w);
             platform::AdvanceClock(500);
         },
         nullptr,
         {}},
    };
    for (const Case& c : cases) {
        const HWND window = Popup({0, 0, 10, 10}, 0);
        const DWORD start = GetTickCount();
        std::vector<DWORD> ticks;
        // The handler holds this pass's locals by reference, so no tick may reach it once the pass
        // ends; the kill and destroy below see to that.
        log.On(WM_TIMER, [&](HWND h, UINT, WPARAM id, LPARAM) {
            EXPECT_EQ(id, 7u) << c.what;
            ticks.push_back(GetTickCount() - start);
            if (c.onTick)
                c.onTick(h, GetTickCount());
            return LRESULT{0};
        });
        ASSERT_EQ(SetTimer(window, 7, c.period, nullptr), 7u) << c.what;
        c.drive(window, start);
        EXPECT_EQ(ticks, c.expected) << c.what;
        if (IsWindow(window))
            KillTimer(window, 7);
        DestroyWindow(window);
        // In the destroyed-window row KillTimer is skipped, so a count of 0 there shows that the
        // timer went with its window.
        EXPECT_EQ(platform::LiveTimerCount(), 0u) << c.what;
    }
}

// A timer procedure gets no context argument, so the test lends it its local vector here. It must
// be set before the clock moves, because RecordTick does not check for null.
std::vector<std::pair<UINT_PTR, DWORD>>* procTicks = nullptr;

void CALLBACK RecordTick(HWND, UINT message, UINT_PTR id, DWORD time)
{
    EXPECT_EQ(message, WM_TIMER);
    procTicks->emplace_back(id, time);
}

TEST_F(TimerTest, ATimerProcedureRunsInsteadOfTheWindowProcedure)
{
    std::vector<std::pair<UINT_PTR, DWORD>> ticks;
    procTicks = &ticks;
    const HWND window = Popup({0, 0, 10, 10}, 0);
    const DWORD start = GetTickCount();
    // Over 50 ms timer 1 ticks at 25 and 50 into RecordTick, while timer 2 ticks once, at 50, into
    // the window procedure and so into the log.
    SetTimer(window, 1, 25, &RecordTick);
    SetTimer(window, 2, 50, nullptr);
    platform::AdvanceClock(50);
    EXPECT_EQ(ticks, (std::vector<std::pair<UINT_PTR, DWORD>>{{1, start + 25}, {1, start + 50}}));
    EXPECT_EQ(log.Messages(window, {WM_TIMER}), std::vector<UINT>{WM_TIMER}) << "timer 2 only";
    EXPECT_EQ(GetTickCount(), start + 50);

    // Without a window the id passed in is not used; the returned one is needed to recognise the
    // tick and to kill the timer.
    const UINT_PTR thread = SetTimer(nullptr, 0, 10, &RecordTick);
    EXPECT_NE(thread, 0u) << "a thread timer gets an id of its own";
    ticks.clear();
    platform::AdvanceClock(10);
    // The clock is now at start + 60. Timer 1 is next due at 75 and timer 2 at 100, so only the
    // thread timer has ticked.
    EXPECT_EQ(ticks, (std::vector<std::pair<UINT_PTR, DWORD>>{{thread, start + 60}}));
    EXPECT_TRUE(KillTimer(nullptr, thread));
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_TRUE(KillTimer(window, 2));
    SetLastError(0);
    EXPECT_FALSE(KillTimer(window, 2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DestroyWindow(window);
    EXPECT_EQ(SetTimer(window, 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The vector it points to ends with this test.
    procTicks = nullptr;
}

TEST_F(TimerTest, KillTimerDropsATickAlreadyQueued)
{
    const HWND window = Popup({0, 0, 10, 10}, 0);
    SetTimer(window, 3, 10, nullptr);
    // A handler of another message kills the timer after its tick was posted, before it runs.
    const HWND other = Popup({0, 0, 10, 10}, 0);
    SetTimer(other, 3, 10, nullptr);
    // Both windows share this handler, but only other's tick kills window's timer. A tick that
    // still reached window would be logged and fail the last check.
    log.On(WM_TIMER, [window](HWND h, UINT, WPARAM, LPARAM) {
        if (h != window)
            KillTimer(window, 3);
        return LRESULT{0};
    });
    // Killing and arming again moves window's timer behind other's in arming order, while both
    // still fall due at the same 10 ms.
    KillTimer(window, 3);
    SetTimer(window, 3, 10, nullptr); // armed after other's: other's tick comes first
    platform::AdvanceClock(10);
    EXPECT_EQ(log.Messages(other, {WM_TIMER}), std::vector<UINT>{WM_TIMER});
    EXPECT_EQ(log.Messages(window, {WM_TIMER}), std::vector<UINT>{}) << "its queued tick was dropped";
    KillTimer(other, 3);
}

} // namespace
