// cardivue show [FILE]: the desktop program. Opens the recording (the generated demo without one) as analyse
// does, or a host document with its recording as open does, shows the host's main window on the X display
// with the host's menus and a status bar, and runs until the main window is closed or File|Exit is chosen
// (the host asks first about unsaved changes). Message boxes and file dialogs wait for the user on the display.
#pragma once

#include <string>
#include <vector>

namespace cli {

const char* ShowUsage();
// Returns the exit status; 1 without an X display (or with one whose pixels could not be exact).
int ShowMain(const std::vector<std::string>& args);

} // namespace cli
