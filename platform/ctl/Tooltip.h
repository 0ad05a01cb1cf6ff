// The "tooltips_class32" control class as gadget windows use it: tools are rectangles of a window
// (TTM_ADDTOOL), the owner relays its mouse messages (TTM_RELAYEVENT), and when the pointer has rested
// 500 ms (the virtual clock) on a tool the tip shows its text below the pointer: the tool's own text,
// or, for LPSTR_TEXTCALLBACKW, the text the tool's window gives to WM_NOTIFY TTN_GETDISPINFOW. A
// button press, leaving the tool or TTM_ACTIVATE FALSE hides it.
#pragma once

#include "platform/win32/Message.h"

constexpr const wchar_t* TOOLTIPS_CLASSW = L"tooltips_class32";
#define TOOLTIPS_CLASS TOOLTIPS_CLASSW

// Tip window styles.
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;

// WM_NOTIFY's header.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// Tool flags.
constexpr UINT TTF_IDISHWND = 0x0001; // uId is a window: the tool is that window's client area
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;

#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW

struct TOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;    // the window the tool belongs to (it gets TTN_GETDISPINFOW)
    UINT_PTR uId; // the tool's id, or its window with TTF_IDISHWND
    RECT rect;    // in hwnd's client coordinates
    HINSTANCE hinst;
    LPWSTR lpszText; // a text, or LPSTR_TEXTCALLBACKW
    LPARAM lParam;
};
using LPTOOLINFOW = TOOLINFOW*;
#define TOOLINFO TOOLINFOW

// The text request: the tool's window fills lpszText (or szText) and hinst.
constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;
constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;
constexpr UINT TTN_SHOW = TTN_FIRST - 1;
constexpr UINT TTN_POP = TTN_FIRST - 2;
struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
#define TOOLTIPTEXTW NMTTDISPINFOW
#define TOOLTIPTEXT NMTTDISPINFOW

// Messages.
constexpr UINT TTM_ACTIVATE = WM_USER + 1;   // wParam TRUE: tips may show, FALSE: hidden and none shows
constexpr UINT TTM_RELAYEVENT = WM_USER + 7; // lParam the MSG* of a mouse message of a tool's window
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_ADDTOOLW =
    WM_USER + 50; // lParam TOOLINFOW*; TRUE when added (a tool of the same window and id is replaced)
constexpr UINT TTM_DELTOOLW = WM_USER + 51; // lParam TOOLINFOW* naming hwnd and uId
constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTW

namespace platform {

// How long the pointer rests on a tool before its tip shows, in milliseconds.
constexpr UINT kTooltipDelay = 500;

} // namespace platform
