// Thread hooks: procedures that watch the thread's messages. The newest hook of a kind runs first and
// passes on with CallNextHookEx. A hook may be removed at any time, also from inside a hook procedure:
// it is not called again, and a chain running through it goes on to the hooks after it.
#pragma once

#include "platform/win32/Message.h"

constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;
constexpr DWORD ERROR_INVALID_HOOK_FILTER = 1426;
constexpr DWORD ERROR_INVALID_FILTER_PROC = 1427;

// Kinds: WH_KEYBOARD sees key messages and WH_MOUSE mouse messages as they are removed from the queue
// (a non-zero answer drops the message); WH_CALLWNDPROCRET sees every sent message after the
// procedure answered it.
constexpr int WH_KEYBOARD = 2;
constexpr int WH_MOUSE = 7;
constexpr int WH_CALLWNDPROCRET = 12;

constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;

using HOOKPROC = LRESULT(CALLBACK*)(int code, WPARAM wParam, LPARAM lParam);

// WH_CALLWNDPROCRET: wParam non-zero (sent by this thread), lParam a CWPRETSTRUCT*.
struct CWPRETSTRUCT {
    LRESULT lResult;
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

// WH_MOUSE: wParam the mouse message, lParam a MOUSEHOOKSTRUCT*.
struct MOUSEHOOKSTRUCT {
    POINT pt; // screen position
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
};

// WH_KEYBOARD: wParam the virtual key, lParam the key message's lParam (bit 31 set for a release).

// Installs a hook for this thread (threadId 0 or the user-interface thread's id; module ignored).
// Null with ERROR_INVALID_HOOK_FILTER for another kind, ERROR_INVALID_FILTER_PROC without a procedure,
// ERROR_INVALID_PARAMETER for another thread.
HHOOK WINAPI SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE module, DWORD threadId);
#define SetWindowsHookEx SetWindowsHookExW
// Calls the hooks of the same kind after hook; 0 past the last.
LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// FALSE with ERROR_INVALID_HOOK_HANDLE for a hook that is not installed.
BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);

namespace platform {

// The hooks installed now, for leak checks.
std::size_t LiveHookCount();

} // namespace platform
