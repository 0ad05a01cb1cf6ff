// What the dialog files share: the per-dialog state, the template reader's entry point, the control
// order and the messages of the standard controls the dialog manager sends. Private to platform/win32.
#pragma once

#include "platform/win32/Dialog.h"
#include "platform/win32/WindowInternal.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform::detail {

// Messages and notifications of the standard controls that dialogs use.
constexpr UINT kEmSetSel = 0x00B1;
constexpr UINT kBmGetCheck = 0x00F0; // answers 1 for a checked button
constexpr UINT kChecked = 1;
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kBmSetStyle = 0x00F4;
constexpr UINT kBmClick = 0x00F5;
constexpr WORD kBnClicked = 0;

struct DialogState : ControlState {
    HFONT font = nullptr;
    bool ownsFont = false;
    int baseX = 0; // dialog base units: average character width and font height in pixels
    int baseY = 0;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    WORD defId = 0;          // DM_SETDEFID's id; 0 while none was set
    HWND focus = nullptr;    // the control that had the focus when the dialog was last active
    bool initialising = false;
};

// The state of a dialog window; null for any other window.
DialogState* DialogOf(HWND window);

// A template handed over as a pointer carries no size: it is read as far as its fields say.
constexpr std::size_t kUnboundedTemplate = static_cast<std::size_t>(1) << 30;

// Creates a dialog from template bytes (size: how many may be read). Null on failure (last error set).
HWND CreateDialogFromTemplate(HINSTANCE instance, const BYTE* bytes, std::size_t size, HWND parent, DLGPROC proc,
                              LPARAM param, bool modal);
// The template bytes of a named RT_DIALOG resource; false (last error set) when there is none.
bool FindDialogTemplate(HINSTANCE instance, LPCWSTR name, const BYTE*& bytes, std::size_t& size);

// The dialog's controls in tab order (the bottom of the Z order first).
std::vector<HWND> DialogControls(HWND dialog);
// The focus moves to control as the dialog moves it: an edit's text is selected, the default push
// button follows a focused push button.
void SetDialogFocus(HWND dialog, HWND control);
// A window's whole text.
std::wstring WindowTextOf(HWND window);
// WM_COMMAND with BN_CLICKED of a control id to the dialog, from the control's window when it has one.
void SendDialogCommand(HWND dialog, int id);

} // namespace platform::detail
