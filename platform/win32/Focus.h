// Which window takes the keyboard, the mouse and the user's attention: enabled state, keyboard focus,
// mouse capture and the active top-level window.
//
// Calls on a window that does not exist fail with ERROR_INVALID_WINDOW_HANDLE.
#pragma once

#include "platform/win32/Window.h"

// Enables or disables the window (WS_DISABLED) and sends WM_ENABLE when that changes; disabling the
// focus or an ancestor of it takes the focus away. Answers whether the window was disabled before.
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);

// Gives the keyboard focus to window (null: to none) and answers the previous focus: WM_KILLFOCUS to
// the window losing it, WM_SETFOCUS to the window gaining it, each with the other window in wParam.
// The top-level window holding the new focus is activated first.
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus();

// Sends all mouse input to window and answers the previous capture window, which gets
// WM_CAPTURECHANGED (lParam: the new capture window) when it is another window.
HWND WINAPI SetCapture(HWND window);
// Ends the capture; the window that held it gets WM_CAPTURECHANGED with lParam 0.
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();

// The active top-level window: WM_NCACTIVATE and WM_ACTIVATE (WA_INACTIVE) to the window giving it
// up, then to the new one (WA_ACTIVE), whose default takes the focus. SetActiveWindow answers the
// previous one; a child window is no candidate (null, ERROR_INVALID_PARAMETER).
HWND WINAPI SetActiveWindow(HWND window);
HWND WINAPI GetActiveWindow();
// Of the windows owner owns, the one active most recently while it still exists and shows; owner
// itself when there is none.
HWND WINAPI GetLastActivePopup(HWND owner);
