// The message box on the desktop: a captioned dialog window owned by the request's window, with the text
// (broken between words, at most 420 pixels wide) above a centred row of the button set's buttons. The
// default button has the focus; Enter chooses the focused button, Tab moves between them, a button's
// mnemonic chooses it; Esc and the close box answer Cancel when the set has it (OK for a box with OK
// alone) and do nothing otherwise.
#pragma once

#include "platform/win32/MessageBox.h"
#include "platform/x11/ModalWindow.h"

namespace platform {

// Shows the box and runs until the user answers; the button id chosen (IDOK ... IDCONTINUE), 0 for an
// invalid button set.
int ShowMessageBoxWindow(const MessageBoxRequest& request, const ModalRunner& run);

} // namespace platform
