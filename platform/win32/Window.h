// Windows, headless: in-memory objects of the one user-interface thread, kept in a tree (children in Z
// order, top first) under the screen's top-level windows. Each has a class, a procedure, styles, a
// rectangle, a client area worked out by WM_NCCALCSIZE and a text.
//
// Handles are numbered and never reused. Every call on a window that does not exist fails with
// ERROR_INVALID_WINDOW_HANDLE. A window destroyed while one of its procedures runs is gone at once for
// every call, and its memory is released when the outermost message dispatch returns.
#pragma once

#include "platform/win32/Cursor.h"
#include "platform/win32/Message.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>

constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_INDEX = 1413;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000; // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

// Extended styles.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;

// Default position or size of a top-level window.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // a brush, or a COLOR_ index + 1
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
using LPWNDCLASSW = WNDCLASSW*;
#define WNDCLASS WNDCLASSW

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;
#define CREATESTRUCT CREATESTRUCTW

// What WM_STYLECHANGING and WM_STYLECHANGED carry in lParam (wParam: GWL_STYLE or GWL_EXSTYLE).
struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};

// A class name is a text or an atom (MAKEINTATOM). Names compare without regard to case. A class
// belongs to the instance that registered it; a window of a name that instance has not registered
// uses the class of that name of any instance. 0 with ERROR_CLASS_ALREADY_EXISTS when the instance
// has the name already, ERROR_INVALID_PARAMETER without a procedure or a name.
ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass);
#define RegisterClass RegisterClassW
// FALSE with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of it exist.
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
#define UnregisterClass UnregisterClassW
#define MAKEINTATOM(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// Creates a window: WM_NCCREATE (FALSE refuses, after which the window gets WM_NCDESTROY), WM_NCCALCSIZE,
// WM_CREATE (-1 refuses: the window is destroyed), WM_SIZE and WM_MOVE, then, with WS_VISIBLE, the
// showing of ShowWindow(SW_SHOW). WS_CHILD needs a parent (ERROR_TLW_WITH_WSCHILD without one); for
// other windows parent is the owner, and menu the child's id (GWLP_ID). A window without WS_CHILD and
// WS_POPUP gains WS_CAPTION and WS_CLIPSIBLINGS. CW_USEDEFAULT places a top-level window at (0, 0)
// and sizes it to three quarters of the work area. Null with ERROR_CANNOT_FIND_WND_CLASS, or with the
// last error the refusing procedure left.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
#define CreateWindowEx CreateWindowExW
#define CreateWindowW(cls, name, style, x, y, w, h, parent, menu, instance, param) \
    CreateWindowExW(0, cls, name, style, x, y, w, h, parent, menu, instance, param)
#define CreateWindow CreateWindowW

// Destroys the window's owned windows, hides it, sends WM_DESTROY to it and its descendants (parents
// first) and WM_NCDESTROY (children first); focus, capture and activation leave it, its queued
// messages are dropped and its timers killed.
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
// The parent of a child window, the owner of a WS_POPUP window, otherwise null.
HWND WINAPI GetParent(HWND window);
// Whether child is a descendant of parent.
BOOL WINAPI IsChild(HWND parent, HWND child);

// Window values: GWL_STYLE and GWL_EXSTYLE (WM_STYLECHANGING and WM_STYLECHANGED around a change),
// GWLP_ID, GWLP_WNDPROC, GWLP_USERDATA, GWLP_HINSTANCE, GWLP_HWNDPARENT (a child's parent, read only;
// a top-level window's owner, which may be set: to the top-level window of the one given, or none; 0 with
// ERROR_INVALID_PARAMETER for a child, a bad window or one owned by it). The previous value is returned;
// 0 with ERROR_INVALID_INDEX for another index.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowLongPtr SetWindowLongPtrW
// The same values as 32-bit numbers.
LONG WINAPI GetWindowLongW(HWND window, int index);
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
#define GetWindowLong GetWindowLongW
#define SetWindowLong SetWindowLongW
// The window's id (GWLP_ID); 0 with ERROR_INVALID_WINDOW_HANDLE for a dead handle.
int WINAPI GetDlgCtrlID(HWND window);

// Copies the class name (at most maxCount - 1 characters and a terminating zero); the characters copied.
int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int maxCount);
#define GetClassName GetClassNameW

// Window text through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH (DefWindowProcW keeps the text).
// GetWindowTextW copies at most maxCount - 1 characters and a terminating zero.
BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int maxCount);
int WINAPI GetWindowTextLengthW(HWND window);
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW

// Calls proc for every top-level window in Z order (topmost first) until it answers FALSE; FALSE then.
using WNDENUMPROC = BOOL(CALLBACK*)(HWND, LPARAM);
BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam);
// Calls proc for every descendant of parent, each window before its children, children in Z order.
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

// GetWindow's relations: the first child (the top of its Z order), and the sibling below or above.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_CHILD = 5;
// The window in that relation to window; null when there is none (or for another relation).
HWND WINAPI GetWindow(HWND window, UINT relation);

// The creating thread's id, and the process id into *processId when given; 0 for a bad window.
DWORD WINAPI GetWindowThreadProcessId(HWND window, DWORD* processId);

namespace platform {

// The windows alive now (created and not destroyed), for leak checks.
std::size_t LiveWindowCount();

} // namespace platform
