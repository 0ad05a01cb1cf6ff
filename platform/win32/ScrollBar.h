// Scroll bars: a window's own bars (WS_HSCROLL, WS_VSCROLL: SB_HORZ, SB_VERT) and the "SCROLLBAR"
// control class (SB_CTL, styles SBS_HORZ, SBS_VERT). Each bar holds a range, a page, a position and,
// while its thumb is dragged, a track position.
//
// The mouse drives them as the system's bars do: a press on an arrow sends SB_LINEUP / SB_LINEDOWN, a
// press in the shaft before or after the thumb SB_PAGEUP / SB_PAGEDOWN, dragging the thumb
// SB_THUMBTRACK at every move that changes the track position and SB_THUMBPOSITION at the release;
// every release ends with SB_ENDSCROLL. A focused SCROLLBAR control takes the keys: Home SB_TOP, End
// SB_BOTTOM, arrows the lines, Page Up / Page Down the pages, and SB_ENDSCROLL when the key goes up.
// Holding a button down does not repeat. Notices go as WM_HSCROLL / WM_VSCROLL with the code in the
// low word of wParam and the position in the high word (16 bits only: a wider position is read with
// GetScrollInfo and SIF_TRACKPOS); a window's own bars notify the window (lParam 0), a control its
// parent (lParam the control). The bars never change their position themselves: the window does, in
// answer to the notices. The parts' geometry (arrows, shaft, thumb) is in ScrollBarInternal.h.
// Nothing is drawn here, and setting values neither shows nor hides a window's bars.
//
// Calls on a window that does not exist fail with ERROR_INVALID_WINDOW_HANDLE.
#pragma once

#include "platform/win32/ControlStyles.h"
#include "platform/win32/Window.h"

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

// Notice codes.
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

// SCROLLBAR control styles (SBS_HORZ, SBS_VERT) are in ControlStyles.h.

// What SCROLLINFO carries (fMask).
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// Control messages (SetScrollInfo and the others send them for SB_CTL).
constexpr UINT SBM_SETPOS = 0x00E0; // wParam position, lParam redraw; answers the previous one
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2; // wParam min, lParam max; answers the previous position
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_GETRANGE = 0x00E3;      // wParam int* min, lParam int* max
constexpr UINT SBM_SETSCROLLINFO = 0x00E9; // wParam redraw, lParam SCROLLINFO*; answers the position
constexpr UINT SBM_GETSCROLLINFO = 0x00EA; // lParam SCROLLINFO*

// Sets what fMask names and answers the new position. The page is kept within 0..max - min + 1 and the
// position within min..max - (page - 1) (max without a page). SIF_DISABLENOSCROLL and redraw change
// nothing while bars are not drawn. 0 with ERROR_INVALID_PARAMETER for a wrong cbSize or bar.
int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
// Reads what fMask names; SIF_TRACKPOS gives the full 32-bit thumb position during a drag (the
// position otherwise). FALSE with ERROR_INVALID_PARAMETER for a wrong cbSize or bar, or nothing named.
BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
// Set the range or the position alone; SetScrollPos answers the previous position.
BOOL WINAPI SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw);
BOOL WINAPI GetScrollRange(HWND window, int bar, int* min, int* max);
int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
int WINAPI GetScrollPos(HWND window, int bar);
