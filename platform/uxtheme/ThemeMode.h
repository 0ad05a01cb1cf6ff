// The visual-styles setting the theme library (uxtheme.dll, loaded at run time) answers from, and the
// log of what it drew. These live in the platform library so that tests and the host can set and read
// them without loading the theme library.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Off: no visual styles (IsThemeActive and IsAppThemed FALSE, OpenThemeData null). On: the classes
// open. OpenFails: styles are on but OpenThemeData answers null.
enum class ThemeMode { Off, On, OpenFails };

// Sets the mode (On when never set) and, when it changed, sends WM_THEMECHANGED to every window,
// children after their parents.
void SetThemeMode(ThemeMode mode);
ThemeMode CurrentThemeMode();

// One themed drawing call: DrawThemeBackground or DrawThemeText, the theme's class (as opened, upper
// case), part, state and the rectangle in the DC's logical coordinates.
struct ThemeDraw {
    std::string call;
    std::wstring className;
    int part = 0;
    int state = 0;
    RECT rect{0, 0, 0, 0};
};
void LogThemeDraw(ThemeDraw draw);
const std::vector<ThemeDraw>& ThemeDrawLog();
void ClearThemeDrawLog();

// Themes opened and not yet closed, for leak checks.
std::size_t LiveThemeCount();

} // namespace platform
