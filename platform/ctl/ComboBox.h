// The "ComboBox" control class: a selection field with a button and a list that drops down below it
// (the box in ComboBox.cpp, the list in ComboBoxList.cpp, their shared state in ComboBoxInternal.h).
// CBS_DROPDOWNLIST shows the selected item in the field; CBS_DROPDOWN has an "Edit" child (id 1001)
// in the field instead, whose typing sends CBN_EDITCHANGE and which takes the selected item's text
// after CBN_SELCHANGE has returned. CBS_OWNERDRAWFIXED leaves measuring (WM_MEASUREITEM at creation,
// once for the items and once for the field, itemID -1) and drawing (WM_DRAWITEM, ODS_COMBOBOXEDIT for
// the field) to the parent; without CBS_HASSTRINGS an owner-drawn box keeps only the item data.
//
// The dropped list is a popup window of the combo box itself; while it shows it has the mouse. A
// click on an item selects it and sends CBN_SELCHANGE, CBN_SELENDOK and CBN_CLOSEUP; a click outside,
// or Escape, closes it with CBN_SELENDCANCEL and CBN_CLOSEUP. Dropping sends CBN_DROPDOWN first. F4
// and Alt+Down open or close the list; the arrows, Home and End change the selection of a closed list
// (CBN_SELCHANGE each time) or move the highlighted item of an open one, where Enter takes it. The
// height given at creation is the height of the box with its list; the box itself keeps the height of
// its field (CB_GETITEMHEIGHT -1) and a frame of 3 pixels above and below. The open list lies below
// the box (above it when the work area has no room below), as wide as the box, with a one-pixel frame
// round its items: item i (from CB_GETTOPINDEX on) at 1 + (i - top) x CB_GETITEMHEIGHT from its top.
#pragma once

#include "platform/win32/ControlStyles.h"
#include "platform/win32/Message.h"

constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// Notifications (high word of WM_COMMAND's wParam).
constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// Messages. Item indices count from 0; CB_ERR answers a bad index.
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141; // wParam the edit's text limit (CBS_DROPDOWN)
constexpr UINT CB_SETEDITSEL = 0x0142;
// lParam the text (the item data when owner-drawn without CBS_HASSTRINGS); answers the index.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147; // CB_ERR when nothing is selected
constexpr UINT CB_GETLBTEXT = 0x0148; // wParam index, lParam buffer; answers the length
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;   // wParam the index to start after (-1: all), lParam a prefix
constexpr UINT CB_SELECTSTRING = 0x014D; // the same, selecting the item found; a miss changes nothing
constexpr UINT CB_SETCURSEL = 0x014E;    // wParam index (-1: none); answers it, CB_ERR for -1 or a bad one
constexpr UINT CB_SHOWDROPDOWN = 0x014F; // wParam TRUE opens, FALSE closes
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152; // lParam RECT*: the box with its dropped list, on screen
constexpr UINT CB_SETITEMHEIGHT = 0x0153;         // wParam -1: the selection field, else the items; lParam the height
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158; // the whole text, ignoring case
constexpr UINT CB_GETTOPINDEX = 0x015B;     // the first item the open list shows
constexpr UINT CB_SETTOPINDEX = 0x015C;
