// Dialog boxes from templates (DLGTEMPLATEEX or DLGTEMPLATE, as the resource compiler writes them):
// creation, the default dialog procedure, keyboard navigation and dialog units.
//
// A dialog is a window of the class WC_DIALOG whose procedure (DefDlgProcW) calls the dialog
// procedure first: TRUE means handled, the message's answer then is DWLP_MSGRESULT (the dialog
// procedure's own answer for WM_INITDIALOG and the WM_CTLCOLOR... messages). Its controls are created
// from the template in template order; that order (bottom of the Z order first) is the tab order.
//
// Modal dialogs never block: see platform/win32/DialogSession.h for the responder that drives them.
#pragma once

#include "platform/win32/ControlStyles.h"
#include "platform/win32/DialogCodes.h"
#include "platform/win32/Window.h"

// Messages of dialogs and their controls.
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
// The high word of DM_GETDEFID's answer when there is a default button.
constexpr WORD DC_HASDEFID = 0x534B;

// Indexes of a dialog's own window values (GetWindowLongPtrW / SetWindowLongPtrW).
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;

// The dialog class.
#define WC_DIALOG L"#32770"

using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// The head of the classic template (DIALOG); the extended one (DIALOGEX) starts with the WORDs 1, 0xFFFF.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
#pragma pack(pop)
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// Creates a modeless dialog: the window (hidden), its font (DS_SETFONT: the template's face and
// size, else the system font), every control (with WM_SETFONT of the template's font), then
// WM_INITDIALOG (wParam the first tab stop, lParam param); a TRUE answer gives that control the focus.
// The dialog shows afterwards when its template has WS_VISIBLE. Null when a control cannot be created
// (ERROR_CANNOT_FIND_WND_CLASS) or, with ERROR_INVALID_PARAMETER, for a template that is no template.
HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                       LPARAM param);
// The same from the RT_DIALOG resource name of instance (FindResourceW order of languages). The
// template is read within the resource's size: one that ends early fails with ERROR_INVALID_PARAMETER.
HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
#define CreateDialogParam CreateDialogParamW
#define CreateDialogIndirectParam CreateDialogIndirectParamW

// Runs a modal dialog and answers the value given to EndDialog; -1 when it cannot be created. The
// owner is disabled while it runs. The dialog shows and its responder acts on it; when the responder
// leaves it running, or there is none, it is closed as WM_CLOSE would close it (IDCANCEL).
INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                       LPARAM param);
INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
#define DialogBoxParam DialogBoxParamW
#define DialogBoxIndirectParam DialogBoxIndirectParamW

// Ends a modal dialog with result (it hides at once and is destroyed when its loop returns). For a
// modeless dialog it only records the result: the owner destroys it. FALSE for a window that is no dialog.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);

// The default procedure of dialogs: WM_INITDIALOG, focus (kept across activation), WM_NEXTDLGCTL,
// DM_GETDEFID / DM_SETDEFID, WM_SETFONT / WM_GETFONT, WM_CLOSE (posts WM_COMMAND IDCANCEL unless the
// Cancel button is disabled), WM_CTLCOLORDLG; everything else goes to DefWindowProcW.
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
#define DefDlgProc DefDlgProcW

// The control of an id among the dialog's children; null with ERROR_CONTROL_ID_NOT_FOUND.
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
HWND WINAPI GetDlgItem(HWND dialog, int id);
LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
#define SendDlgItemMessage SendDlgItemMessageW
BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount);
#define SetDlgItemText SetDlgItemTextW
#define GetDlgItemText GetDlgItemTextW

// A button's check (0 unchecked, 1 checked, 2 indeterminate) through BM_SETCHECK / BM_GETCHECK.
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);

// The next (previous: the one before) visible, enabled WS_TABSTOP control after control, wrapping
// around; control null starts before the first. Control itself when it is the only one; null when
// there is none.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (previous) visible, enabled control of control's group (from a WS_GROUP control up to the
// next one), wrapping around within it.
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Takes a message meant for the dialog or one of its controls and handles it as the dialog's keyboard
// interface: Tab / Shift+Tab over the tab stops, arrows within a group (checking an auto radio button
// reached), Enter (the focused push button, else the default button, else IDOK), Esc (IDCANCEL),
// Alt+mnemonic and a mnemonic character where the focus takes no characters; each unless the
// control's WM_GETDLGCODE asks for the key. Other messages are translated and dispatched. FALSE
// (untouched) for a message of another window.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg);
#define IsDialogMessage IsDialogMessageW

// Dialog units to pixels: x by the base width / 4, y by the base height / 8 (rounded half up).
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
// The base units of the system font: width in the low word, height in the high word.
LONG WINAPI GetDialogBaseUnits();

namespace platform {

// The bytes a template handed over as a pointer takes, as far as its fields say (the end of its last
// item); 0 for null.
std::size_t DialogTemplateLength(const DLGTEMPLATE* dialogTemplate);

} // namespace platform
