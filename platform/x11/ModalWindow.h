// What the desktop's own modal windows (the message box, the file dialogs) share: a captioned dialog
// window made without a template's controls, and the loop that waits for the user.
#pragma once

#include "platform/win32/Dialog.h"

#include <functional>
#include <string>

namespace platform {

// Runs display rounds until done answers true.
using ModalRunner = std::function<void(const std::function<bool()>&)>;

namespace modal {

// A hidden modeless dialog of this caption (WS_POPUP | WS_CAPTION | WS_SYSMENU), owned by owner's
// top-level window; proc gets param with WM_INITDIALOG, where it makes its controls.
HWND CreateForm(HWND owner, const std::wstring& caption, DLGPROC proc, LPARAM param);
// A child control of the form in the desktop's GUI font.
HWND AddControl(HWND form, const wchar_t* className, const std::wstring& text, DWORD style, int id, RECT box);
// Gives the form a client area of width x height, centred over its owner (over the screen without one).
void PlaceForm(HWND form, int width, int height);
// Shows the form with the focus on its control focusId and runs until done answers true or the form is
// gone: the owner is disabled meanwhile, and the form's messages go through its keyboard interface (Tab,
// Enter, Esc). Then the form is destroyed, the owner enabled again, and the window active before (the owner
// when it has gone) activated with its focus as it was.
void RunForm(HWND form, int focusId, const ModalRunner& run, const std::function<bool()>& done);
// The extent of text in the GUI font (DT_CALCRECT with these flags, within width for DT_WORDBREAK).
SIZE TextExtent(HWND window, const std::wstring& text, UINT flags, int width = 0);

} // namespace modal
} // namespace platform
