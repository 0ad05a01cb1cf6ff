// The "Button" control class: push buttons (BS_PUSHBUTTON, BS_DEFPUSHBUTTON), check boxes
// (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE), radio buttons (BS_RADIOBUTTON,
// BS_AUTORADIOBUTTON) and group boxes (BS_GROUPBOX); the styles are in ControlStyles.h.
//
// A press with the left button (or the space bar while focused) pushes the button; the release over
// it clicks: an auto check box toggles, an auto radio button checks itself and unchecks the other radio
// buttons of its group (the siblings from the nearest WS_GROUP before it up to the next WS_GROUP, in Z
// order), then the parent gets WM_COMMAND with BN_CLICKED. BM_CLICK does the same through a press and
// a release sent to the button; a disabled button ignores it. The button types 0x0C..0x0F behave as push buttons that paint nothing
// themselves (a subclass paints them); BS_OWNERDRAW buttons ask the parent through WM_DRAWITEM.
#pragma once

#include "platform/win32/ControlStyles.h"
#include "platform/win32/Message.h"

// Notifications (high word of WM_COMMAND's wParam).
constexpr WORD BN_CLICKED = 0;

// Check and button states.
constexpr WPARAM BST_UNCHECKED = 0x0000;
constexpr WPARAM BST_CHECKED = 0x0001;
constexpr WPARAM BST_INDETERMINATE = 0x0002;
constexpr LRESULT BST_PUSHED = 0x0004;
constexpr LRESULT BST_FOCUS = 0x0008;

// Messages.
constexpr UINT BM_GETCHECK = 0x00F0; // answers BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
constexpr UINT BM_SETCHECK = 0x00F1; // wParam the check state (push buttons ignore it)
constexpr UINT BM_GETSTATE = 0x00F2; // the check state with BST_PUSHED and BST_FOCUS
constexpr UINT BM_SETSTATE = 0x00F3; // wParam TRUE: pushed look, FALSE: normal
constexpr UINT BM_SETSTYLE = 0x00F4; // wParam the new type and alignment bits, lParam redraw
constexpr UINT BM_CLICK = 0x00F5;    // a press and a release at the button's centre
