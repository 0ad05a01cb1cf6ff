// The host's main window: the top-level window that owns the module's message boxes and dialogs and
// holds the frames the views are shown in. The application object reports it (GetMainWindow).
#pragma once

#include "platform/win32/WinTypes.h"

// Makes the main window (default size), hidden: a headless command shows nobody the window, so it is not
// painted and gets no surface; the desktop shows it. Null with the last error when it cannot be made.
HWND CreateHostMainWindow();
