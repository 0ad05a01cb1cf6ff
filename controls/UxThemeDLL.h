// The visual-styles library reached at run time: "uxtheme.dll" is loaded on the first call of any operation
// and each function is bound by name on its own first call. Callers ask IsThemedWindowsVersion (and
// IsAppThemed) before using themes.
//
// Where the library or a function is missing, the operations fail as the library does for a theme that
// cannot be opened: OpenThemeData answers null, the drawing calls E_FAIL, the questions FALSE, so callers
// paint the classic look.
#pragma once

#include "platform/uxtheme/UxTheme.h"

namespace KVTLinkingUtils {

class UxThemeDLL {
public:
    static HTHEME OpenThemeData(HWND window, LPCWSTR classList);
    static HRESULT CloseThemeData(HTHEME theme);
    // Draws without a clip rectangle.
    static HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect);
    // Draws the whole NUL-terminated text.
    static HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, DWORD flags,
                                 const RECT* rect);
    static HRESULT GetThemePartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect, THEMESIZE kind,
                                    SIZE* size);
    // The extent of the whole NUL-terminated text.
    static HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, DWORD flags,
                                      const RECT* bounding, RECT* extent);
    static HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                            HRGN* region);
    static BOOL IsThemeActive();
    static BOOL IsAppThemed();
    static HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect);

    // The library object, loaded on the first call; unloaded with the module.
    static UxThemeDLL& Instance();
    // The loaded library; null when it could not be loaded.
    HMODULE Module() const { return module_; }

    UxThemeDLL(const UxThemeDLL&) = delete;
    UxThemeDLL& operator=(const UxThemeDLL&) = delete;

private:
    UxThemeDLL();
    ~UxThemeDLL();

    // The exported function name of the library as Proc; null when it is missing.
    template <class Proc>
    static Proc Bind(const char* name);

    HMODULE module_ = nullptr;
};

} // namespace KVTLinkingUtils
