/*
 * Finds an owner for message boxes by asking the host for its main window and, failing that,
 * listing the process's own top-level windows.
 */
#include "controls/MessageBoxParent.h"

#include "hostframework/HostServices.h"
#include "platform/Windows.h"

namespace KVT {

TopmostWindow::TopmostWindow()
{
    // EnumWindows returns only after the last callback, so the list is complete when the
    // constructor ends.
    EnumWindows(&TopmostWindow::Collect, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK TopmostWindow::Collect(HWND window, LPARAM self)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0)
        reinterpret_cast<TopmostWindow*>(self)->windows_.push_back(Entry{IsWindowEnabled(window) != FALSE, window});
    return TRUE;
}

// Entries run from the top of the Z order down, so back() is the lowest window, whatever the class
// name suggests.
HWND TopmostWindow::Window() const { return windows_.empty() ? nullptr : windows_.back().window; }

HWND GetMessageBoxParent()
{
    if (IHostApplication* application = GetHostApplication()) {
        HWND main = nullptr;
        if (SUCCEEDED(application->GetMainWindow(&main)) && main != nullptr)
            return main;
    }
    return TopmostWindow().Window();
}

} // namespace KVT
