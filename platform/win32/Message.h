// Window messages, headless: SendMessageW calls the window procedure at once; posted messages wait in
// the one thread queue until the host or a test pumps it with platform::PumpMessages (or the module
// pulls them with GetMessageW / PeekMessageW).
//
// Calls on a window that does not exist (never created, or destroyed: handles are never reused) fail
// with ERROR_INVALID_WINDOW_HANDLE.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <functional>
#include <string>

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// A message taken from the queue. time is the virtual clock in milliseconds, pt the pointer position
// on screen when it was posted.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// Message numbers.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_THEMECHANGED = 0x031A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states (low word of wParam).
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// WM_NCHITTEST answers.
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTCLOSE = 20;

// WM_SYSCOMMAND's commands (the low four bits carry what the command came from: for SC_SIZE the edge,
// WMSZ_LEFT 1 ... WMSZ_BOTTOMRIGHT 8, in the order of HTLEFT ... HTBOTTOMRIGHT; 2 with SC_MOVE from the caption).
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] comes in as the new window rectangle and goes out as the
// client rectangle, both in the parent's client coordinates.
struct WINDOWPOS;
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

// Mouse-key flags of the mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;
#define GET_WHEEL_DELTA_WPARAM(wp) (static_cast<SHORT>(HIWORD(wp)))

// Sends a message: the window's procedure runs now and its answer is returned, then the thread's
// WH_CALLWNDPROCRET hooks see it. 0 with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define SendMessage SendMessageW

// HWND_BROADCAST posts to every top-level window.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xFFFF)))

// Appends a message to the thread queue (a null window posts a thread message). FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define PostMessage PostMessageW
// Posts WM_QUIT with exitCode as wParam.
void WINAPI PostQuitMessage(int exitCode);

// Which messages GetMessageW and PeekMessageW take: window null takes every message, a window takes its
// own and its descendants', (HWND)-1 only thread messages; first = last = 0 takes every number, else
// first..last. The WH_MOUSE and WH_KEYBOARD hooks see mouse and key messages as they are removed; a
// hook answering non-zero drops the message.
//
// GetMessageW removes the first such message; FALSE for WM_QUIT. Nothing here can arrive while the
// thread would wait (input and timers come from the host), so an empty queue answers as WM_QUIT does:
// FALSE, with msg set to WM_QUIT, instead of blocking for ever.
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last);
#define GetMessage GetMessageW
// PeekMessageW copies the first such message (removing it with PM_REMOVE); FALSE when there is none.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
#define PeekMessage PeekMessageW

// Key-down messages of character keys post WM_CHAR (WM_SYSCHAR for WM_SYSKEYDOWN) with the character
// of the US keyboard layout under the current Shift, Caps Lock and Ctrl state, right after the key
// message. TRUE when a character was posted.
BOOL WINAPI TranslateMessage(const MSG* msg);
// Hands a taken message to its window's procedure and answers its result; 0 for a thread message.
// WM_TIMER with a timer procedure in lParam calls that instead.
LRESULT WINAPI DispatchMessageW(const MSG* msg);
#define DispatchMessage DispatchMessageW

// Calls a window procedure (one taken from GWLP_WNDPROC when subclassing).
LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define CallWindowProc CallWindowProcW

// The default answers of a window to the messages it does not handle itself: text (WM_SETTEXT,
// WM_GETTEXT, WM_GETTEXTLENGTH from the stored text), frame (WM_NCCALCSIZE from the style,
// WM_NCHITTEST, WM_NCPAINT), WM_WINDOWPOSCHANGED (raises WM_MOVE and WM_SIZE), WM_CLOSE (destroys),
// WM_ACTIVATE (takes the focus), WM_SETCURSOR and WM_MOUSEACTIVATE (asks the parent first),
// WM_MOUSEWHEEL and WM_CONTEXTMENU (passed to the parent), WM_RBUTTONUP (raises WM_CONTEXTMENU),
// WM_NCLBUTTONDOWN on a window scroll bar (drags it: see ScrollBar.h; WM_CAPTURECHANGED ends the drag),
// WM_CANCELMODE (releases the capture), WM_ERASEBKGND and WM_PAINT (painting state).
// The frame of a top-level window that draws its own (no window manager does): WM_NCHITTEST answers the
// eight sizing edges of a WS_THICKFRAME window that is not maximised, the caption's close (WS_SYSMENU) and
// maximise (WS_MAXIMIZEBOX) buttons, the caption and the border. WM_NCLBUTTONDOWN on the caption is
// WM_SYSCOMMAND SC_MOVE, on an edge SC_SIZE; on a button it presses it, and the release over the same
// button is SC_CLOSE, or SC_MAXIMIZE or SC_RESTORE. WM_NCLBUTTONDBLCLK on the caption maximises or
// restores. WM_SYSCOMMAND: SC_MOVE and SC_SIZE drag the window (or that edge) with the mouse under the
// capture until the button is released (not while maximised); SC_CLOSE sends WM_CLOSE; SC_MAXIMIZE,
// SC_MINIMIZE and SC_RESTORE show the window so. WM_SYSKEYDOWN of F4 (Alt+F4) is SC_CLOSE to the
// window's top-level window.
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#define DefWindowProc DefWindowProcW

namespace platform {

// Runs the thread's messages: every queued message in turn (the message preprocessor first, then
// TranslateMessage and DispatchMessageW), then WM_PAINT to the windows with an update region (parents
// before children), again until nothing is left, then one idle pass, then once more the messages and
// paints the idle pass caused. Nested calls are allowed.
//
// A handler that keeps posting would never let it return: after the runaway limit of messages in one
// call it stops with a diagnostic (stderr and PumpDiagnostic) and answers false; the rest stay queued.
bool PumpMessages();
// The runaway limit (1,000,000 at start); answers the previous one.
std::size_t SetPumpLimit(std::size_t messages);
// The diagnostic of the last pump that hit the limit; empty when none has.
std::wstring PumpDiagnostic();
// While paints are held, PumpMessages runs the messages and leaves the windows' update regions as they
// are: a host that pumps far more often than anyone looks paints them once, when it takes a picture
// (SaveWindowPng paints what is pending) or pumps after releasing the hold. Answers the previous setting.
bool HoldPaints(bool hold);

// Extension points of the pump for the application framework.
// The preprocessor sees each message before translation and dispatch; answering true consumes it.
using MessagePreprocessor = std::function<bool(MSG& msg)>;
// The idle handler runs once per pump after the queue is empty and the windows are painted.
using IdleHandler = std::function<void()>;
// Each answers the handler it replaces; an empty one removes it.
MessagePreprocessor SetMessagePreprocessor(MessagePreprocessor preprocessor);
IdleHandler SetIdleHandler(IdleHandler handler);

// Sends WM_SYSCOLORCHANGE to every top-level window, as a change of the system colours does.
void BroadcastSysColorChange();

// The number of queued messages, for tests.
std::size_t QueuedMessageCount();

} // namespace platform
