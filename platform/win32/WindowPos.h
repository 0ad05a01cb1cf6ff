// Where windows are and whether they show: showing and hiding, moving and sizing, Z order, the
// rectangles and the mappings between client and screen coordinates, and the window under a point.
//
// Every call on a window that does not exist fails with ERROR_INVALID_WINDOW_HANDLE.
#pragma once

#include "platform/win32/Window.h"

#include <vector>

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// What WM_GETMINMAXINFO's lParam points to; a window sets the sizes it needs.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
using LPMINMAXINFO = MINMAXINFO*;

namespace platform {
// The smallest size the user may give a top-level window by its border: a caption's height and a few
// buttons wide, or more as the window's WM_GETMINMAXINFO answers.
SIZE MinimumTrackSize(HWND window);
} // namespace platform

// Shows or hides: WM_SHOWWINDOW, then the change as SetWindowPos makes it. SW_SHOW, SW_SHOWNORMAL and
// SW_RESTORE activate a top-level window, SW_SHOWNOACTIVATE and SW_SHOWNA do not; SW_MAXIMIZE fills
// the work area (a child: its parent's client area) and activates; SW_SHOWNORMAL and SW_RESTORE undo
// it. SW_MINIMIZE and SW_SHOWMINIMIZED mark the window minimised (WS_MINIMIZE; it keeps its rectangle,
// as there is no icon to shrink to) and send WM_SIZE with SIZE_MINIMIZED and a zero size; SW_RESTORE,
// SW_SHOWNORMAL and SW_MAXIMIZE end it, SW_RESTORE with WM_SIZE of the size it had (SIZE_MAXIMIZED when
// it was maximised before). Hiding the active window activates the next visible top-level window; hiding the focus or one
// of its ancestors moves the focus to the nearest visible ancestor outside it. Answers whether the
// window was visible before.
BOOL WINAPI ShowWindow(HWND window, int command);
// Whether the window and all its ancestors have WS_VISIBLE.
BOOL WINAPI IsWindowVisible(HWND window);
// Whether the window is maximised.
BOOL WINAPI IsZoomed(HWND window);
// Whether the window is minimised.
BOOL WINAPI IsIconic(HWND window);

// What WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED carry in lParam. The procedure may change the
// values of WM_WINDOWPOSCHANGING; WM_WINDOWPOSCHANGED gets the values applied, with SWP_NOMOVE and
// SWP_NOSIZE added when the position or the size stayed, and SWP_NOCLIENTMOVE and SWP_NOCLIENTSIZE
// when the client area's did.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))

// Moves, sizes, reorders, shows or hides (x, y in the parent's client coordinates; screen for a
// top-level window; negative sizes count as 0). insertAfter is HWND_TOP, HWND_BOTTOM, HWND_TOPMOST,
// HWND_NOTOPMOST (top-level windows) or a sibling to go below. Without SWP_NOACTIVATE a shown
// top-level window is activated. Sends WM_WINDOWPOSCHANGING, WM_NCCALCSIZE when the size or the frame
// changes, then WM_WINDOWPOSCHANGED (whose default sends WM_MOVE and WM_SIZE). Unless SWP_NOREDRAW,
// what the change uncovers or resizes is invalidated (all of it with CS_HREDRAW / CS_VREDRAW when the
// width / height changes). ERROR_INVALID_PARAMETER for an insertAfter that is no sibling.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// SetWindowPos without Z order or activation; repaint FALSE adds SWP_NOREDRAW.
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

// The window's rectangle on screen; the client rectangle with its origin at (0, 0).
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
// Maps count points from one window's client coordinates to another's (null: the screen). Answers the
// offset added, x in the low word and y in the high word; 0 with the last error for a bad window.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

// The deepest visible, enabled window under a screen point: a window answering WM_NCHITTEST with
// HTTRANSPARENT lets the windows below it answer, and a window with a region (SetWindowRgn) owns only
// the points inside it. Null when no window is there.
HWND WINAPI WindowFromPoint(POINT point);

// Shows (or with AW_HIDE hides) at once, without animation and without activation (AW_ACTIVATE
// activates). Each call is recorded for tests. FALSE for a bad window.
constexpr DWORD AW_HOR_POSITIVE = 0x00000001;
constexpr DWORD AW_HOR_NEGATIVE = 0x00000002;
constexpr DWORD AW_VER_POSITIVE = 0x00000004;
constexpr DWORD AW_VER_NEGATIVE = 0x00000008;
constexpr DWORD AW_CENTER = 0x00000010;
constexpr DWORD AW_HIDE = 0x00010000;
constexpr DWORD AW_ACTIVATE = 0x00020000;
constexpr DWORD AW_SLIDE = 0x00040000;
constexpr DWORD AW_BLEND = 0x00080000;
BOOL WINAPI AnimateWindow(HWND window, DWORD time, DWORD flags);

namespace platform {

// One AnimateWindow call.
struct AnimateWindowCall {
    HWND window;
    DWORD time;
    DWORD flags;
};
// The calls since the last clear.
std::vector<AnimateWindowCall> AnimateWindowCalls();
void ClearAnimateWindowCalls();

// A display that knows which top-level window is under the pointer names it before each mouse event:
// the hit test then looks only inside it and its children (the capture still takes everything). Null
// (the start): every top-level window in the platform's order, as headless.
void SetPointerWindow(HWND topLevel);
// Whether a window manager draws the frames of captioned top-level windows: then they have no border or
// caption of their own (their window rectangle is their client area, before scroll bars and client
// edge). The windows there already get SWP_FRAMECHANGED. Off at the start.
void SetFramesByWindowManager(bool managed);
bool FramesByWindowManager();

} // namespace platform
