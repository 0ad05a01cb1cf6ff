// The open and save file dialogs on the desktop, in a simple form of their own: the folder, the file
// name and the file type (the request's filter descriptions) in three rows, then OK (the default button)
// and Cancel. OK joins the folder and the name (a name that starts with "/" stands alone) and adds the
// default extension to a name without one; then it checks, telling the user in a message box and staying
// open: a folder that does not exist, a file that does not exist for OFN_FILEMUSTEXIST, and for
// OFN_OVERWRITEPROMPT a file that exists asks whether to replace it (No keeps the dialog open). An empty
// name does nothing. Esc, Cancel and the close box cancel.
#pragma once

#include "platform/comdlg/FileNameDialog.h"
#include "platform/x11/ModalWindow.h"

namespace platform {

// Control ids of the form.
inline constexpr int kFileFolderId = 1152;
inline constexpr int kFileNameId = 1148;
inline constexpr int kFileTypeId = 1136;

// Shows the dialog and runs until the user answers: the path and the file type chosen, nothing for cancel.
std::optional<FileDialogAnswer> ShowFileDialogWindow(const FileDialogRequest& request, const ModalRunner& run);

} // namespace platform
