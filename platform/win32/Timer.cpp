/*
 * Runs timers on the simulated clock in Ui(), which AdvanceClock moves; no real time is read here.
 * SetTimer puts entries into one table keyed by window and id, and AdvanceClock steps from one due
 * time to the next, posting WM_TIMER messages and pumping them before it goes on. Handlers may
 * therefore set and kill timers in the middle of an advance.
 */
#include "platform/win32/Timer.h"

#include "platform/win32/Errors.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>

using namespace platform::detail;

namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT period;
    std::uint64_t due;
    TIMERPROC proc;
    std::uint64_t order; // arming order: timers due at the same time fire in it
};

struct TimerTable {
    std::vector<Timer> timers;
    std::uint64_t nextOrder = 0;
    // Source of ids for timers without a window; SetTimer hands them out counting up.
    UINT_PTR nextThreadTimer = 0x7FFF0000;
};

TimerTable& Timers()
{
    static TimerTable table;
    return table;
}

auto Find(HWND window, UINT_PTR id)
{
    auto& timers = Timers().timers;
    return std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
}

// Removes ticks already posted but not yet handled, so that none arrives after KillTimer. Takes
// queueMutex, so the caller must not hold it.
void DropQueuedTicks(HWND window, UINT_PTR id)
{
    UiState& ui = Ui();
    std::lock_guard lock(ui.queueMutex);
    ui.queue.erase(
        std::remove_if(ui.queue.begin(), ui.queue.end(),
                       [&](const MSG& m) { return m.hwnd == window && m.message == WM_TIMER && m.wParam == id; }),
        ui.queue.end());
}

} // namespace

namespace platform::detail {

void KillTimersOf(HWND window)
{
    auto& timers = Timers().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [window](const Timer& t) { return t.window == window; }),
                 timers.end());
}

} // namespace platform::detail

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (window != nullptr && WindowOrFail(window) == nullptr)
        return 0;
    TimerTable& table = Timers();
    // Without a window, the caller's id counts only if it names a live timer, which is then
    // replaced; otherwise a new id is given.
    if (window == nullptr && Find(nullptr, id) == table.timers.end())
        id = table.nextThreadTimer++;
    const UINT period = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    // Setting a timer again restarts its period from now and gives it a new order, behind others
    // due at the same time.
    const Timer timer{window, id, period, Ui().clock + period, proc, table.nextOrder++};
    const auto it = Find(window, id);
    if (it != table.timers.end())
        *it = timer;
    else
        table.timers.push_back(timer);
    // 0 would mean failure, so a window's timer with id 0 answers 1; it is still stored, ticked
    // and killed as 0.
    return window != nullptr && id == 0 ? 1 : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id)
{
    auto& timers = Timers().timers;
    const auto it = Find(window, id);
    if (it == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(it);
    DropQueuedTicks(window, id);
    return TRUE;
}

DWORD WINAPI GetTickCount() { return static_cast<DWORD>(Ui().clock); }

ULONGLONG WINAPI GetTickCount64() { return Ui().clock; }

namespace platform {

void AdvanceClock(DWORD ms)
{
    UiState& ui = Ui();
    const std::uint64_t end = ui.clock + ms;
    for (;;) {
        // Looked up anew in each round, since handlers run by PumpMessages may have changed the
        // table. With a period of 100 set at clock 0, AdvanceClock(250) fires at 100 and 200, and
        // leaves the timer due at 300 and the clock at 250.
        auto& timers = Timers().timers;
        const auto next = std::min_element(timers.begin(), timers.end(),
                                           [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (next == timers.end() || next->due > end)
            break;
        const std::uint64_t due = next->due;
        // A handler may itself have advanced the clock beyond this due time; max keeps it from
        // running backwards.
        ui.clock = std::max(ui.clock, due);
        std::vector<Timer> firing;
        for (Timer& t : timers)
            if (t.due == due) {
                // Copied before the due time moves on, so sorting leaves the table's own order
                // alone.
                firing.push_back(t);
                t.due += t.period;
            }
        std::sort(firing.begin(), firing.end(), [](const Timer& a, const Timer& b) { return a.order < b.order; });
        for (const Timer& t : firing)
            PostToQueue(MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(due), {}});
        PumpMessages();
    }
    // Covers the rest of the interval after the last tick.
    ui.clock = std::max(ui.clock, end);
    PumpMessages();
}

std::size_t LiveTimerCount() { return Timers().timers.size(); }

} // namespace platform
