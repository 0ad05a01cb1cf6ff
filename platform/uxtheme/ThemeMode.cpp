/*
 * Keeps the theme mode and a log of theme draws for the whole process. A change of mode is stored
 * before WM_THEMECHANGED goes out to the windows, so a handler that asks for the mode gets the new
 * one.
 */
#include "platform/uxtheme/ThemeMode.h"

#include "platform/win32/HandleTable.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"

namespace platform {

namespace {

ThemeMode mode = ThemeMode::On;

std::vector<ThemeDraw>& Log()
{
    static std::vector<ThemeDraw> log;
    return log;
}

BOOL CALLBACK Notify(HWND window, LPARAM)
{
    SendMessageW(window, WM_THEMECHANGED, 0, 0);
    return TRUE;
}

BOOL CALLBACK NotifyWithChildren(HWND window, LPARAM)
{
    Notify(window, 0);
    // Handling the message may have destroyed the window, so it is checked before its children are
    // enumerated.
    if (IsWindow(window))
        EnumChildWindows(window, Notify, 0);
    return TRUE;
}

} // namespace

void SetThemeMode(ThemeMode next)
{
    if (next == mode)
        return;
    mode = next;
    EnumWindows(NotifyWithChildren, 0);
}

ThemeMode CurrentThemeMode()
{
    return mode;
}

void LogThemeDraw(ThemeDraw draw)
{
    Log().push_back(std::move(draw));
}

const std::vector<ThemeDraw>& ThemeDrawLog()
{
    return Log();
}

void ClearThemeDrawLog()
{
    Log().clear();
}

std::size_t LiveThemeCount()
{
    return detail::Handles::LiveCount(detail::HandleKind::Theme);
}

} // namespace platform
