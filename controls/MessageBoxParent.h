// The owner of message boxes shown outside any window of the module (the pre-release notice, for one).
#pragma once

#include "platform/win32/WinTypes.h"

#include <vector>

namespace KVT {

// The process's own top-level windows that are not child windows, in the system's enumeration order (top
// of the Z order first), each with its enabled flag; read when the object is made.
class TopmostWindow {
public:
    struct Entry {
        bool enabled;
        HWND window;
    };

    TopmostWindow();

    // The lowest of the listed windows in the Z order; null when there is none.
    HWND Window() const;
    const std::vector<Entry>& Windows() const { return windows_; }

private:
    static BOOL CALLBACK Collect(HWND window, LPARAM self);

    std::vector<Entry> windows_;
};

// The host's main window when the host application object reports one; else the lowest top-level window of
// the process; null when there is neither.
HWND GetMessageBoxParent();

} // namespace KVT
