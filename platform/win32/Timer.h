// Window timers on a virtual clock: time passes only when the host or a test advances it with
// platform::AdvanceClock, so timed behaviour is exact and repeatable.
#pragma once

#include "platform/win32/Message.h"

using TIMERPROC = void(CALLBACK*)(HWND window, UINT message, UINT_PTR id, DWORD time);

constexpr UINT USER_TIMER_MINIMUM = 10;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Starts timer id of window (periods under 10 ms become 10), or restarts it from now with the new
// period and procedure when it runs already. Each period WM_TIMER (wParam id, lParam proc) is posted;
// DispatchMessageW calls proc instead of the window procedure when there is one. Timers die with their
// window. A null window makes a thread timer whose id is new (the answer). 0 with
// ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
// Stops the timer and drops its queued WM_TIMER. FALSE with ERROR_INVALID_PARAMETER when there is none.
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// The virtual clock in milliseconds.
DWORD WINAPI GetTickCount();
ULONGLONG WINAPI GetTickCount64();

namespace platform {

// Advances the virtual clock by ms: for each due time in order the clock is set to it, WM_TIMER is
// posted for every timer due then and the messages are pumped; at the end the clock is set to the end
// time and pumped once more.
void AdvanceClock(DWORD ms);
// The timers running now, for leak checks.
std::size_t LiveTimerCount();

} // namespace platform
