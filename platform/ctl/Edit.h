// The single-line "Edit" control class: ES_LEFT, ES_AUTOHSCROLL (the text scrolls to keep the caret in
// view; without it typing stops at the right edge), ES_NUMBER (only the digits 0..9 are taken),
// ES_READONLY. The text is the window text. The caret keys move the caret (Shift extends the
// selection), Backspace and Delete remove the selection or one character, typed characters replace the
// selection; typing past the limit is refused. Every change of the text (typing, EM_REPLACESEL,
// WM_SETTEXT) sends EN_CHANGE to the parent; gaining and losing the focus EN_SETFOCUS and EN_KILLFOCUS.
#pragma once

#include "platform/win32/ControlStyles.h"
#include "platform/win32/Message.h"

// Notifications (high word of WM_COMMAND's wParam).
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_MAXTEXT = 0x0501;

// Messages.
// wParam DWORD* start, lParam DWORD* end (either may be null); answers MAKELRESULT(start, end).
constexpr UINT EM_GETSEL = 0x00B0;
// wParam start (-1: no selection, the caret stays), lParam end (-1: the end); the caret goes to end.
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2; // lParam the text that replaces the selection (cut to the limit)
constexpr UINT EM_LIMITTEXT = 0x00C5;  // wParam the most characters typing may give (0: no limit)
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_SETREADONLY = 0x00CF; // wParam TRUE: read-only
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
