// The theme library's functions (uxtheme.dll, its own shared library beside the programs). Callers
// load it at run time and bind these names with GetProcAddress; they are exported unmangled.
//
// Classes: "BUTTON" (push button part 1, check box part 3), "TOOLBAR" (button part 1) and "TOOLTIP"
// (balloon part 3, close button part 5, balloon stem part 6). A class list ("A;B") opens its first
// known class. What the library answers follows platform::SetThemeMode (platform/uxtheme/ThemeMode.h);
// every DrawThemeBackground and DrawThemeText is logged there. Failures: E_HANDLE for a theme that is
// not open, E_INVALIDARG for a bad argument or a part the class does not have.
#pragma once

#include "platform/gdi/GdiTypes.h"

using HTHEME = HANDLE;

// GetThemePartSize size kinds.
enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

// Parts and states the module draws.
constexpr int BP_PUSHBUTTON = 1;
constexpr int BP_CHECKBOX = 3;
constexpr int PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5;
constexpr int CBS_UNCHECKEDNORMAL = 1, CBS_CHECKEDNORMAL = 5;
constexpr int TP_BUTTON = 1;
constexpr int TTP_BALLOON = 3;
constexpr int TTP_CLOSE = 5;
constexpr int TTP_BALLOONSTEM = 6;

extern "C" {
// Null when themes are off, opening fails by the mode, or no class of the list is known.
HTHEME WINAPI OpenThemeData(HWND window, LPCWSTR classList);
HRESULT WINAPI CloseThemeData(HTHEME theme);
// Draws the part in rect, inside clip when given.
HRESULT WINAPI DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, const RECT* clip);
// DrawTextW of count characters (-1: up to the NUL) in the part's text colour, transparent; flags2 is
// not used.
HRESULT WINAPI DrawThemeText(HTHEME theme, HDC hdc, int part, int state, LPCWSTR text, int count, DWORD flags,
                             DWORD flags2, const RECT* rect);
HRESULT WINAPI GetThemePartSize(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, THEMESIZE kind,
                                SIZE* size);
// The extent of the text in the DC's font (DrawTextW with DT_CALCRECT), placed at the bounding
// rectangle's top left (0, 0 without one).
HRESULT WINAPI GetThemeTextExtent(HTHEME theme, HDC hdc, int part, int state, LPCWSTR text, int count, DWORD flags,
                                  const RECT* bounding, RECT* extent);
// A new region of the part's shape over rect; the caller deletes it.
HRESULT WINAPI GetThemeBackgroundRegion(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, HRGN* region);
BOOL WINAPI IsThemeActive();
BOOL WINAPI IsAppThemed();
// Has the window's parent paint the part of its client area under rect (window coordinates) into the
// DC: WM_ERASEBKGND, then WM_PRINTCLIENT with PRF_CLIENT. S_OK also for a window without parent.
HRESULT WINAPI DrawThemeParentBackground(HWND window, HDC hdc, const RECT* rect);
}
