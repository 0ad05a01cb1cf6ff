/*
 * Forwards theme calls to functions looked up by name, so the program has no load-time dependency
 * on them. An operation asks Bind for its function, Bind reaches the module handle through
 * Instance, and the first such request loads the library. The pointer found is kept in a static
 * local of that operation, which later calls use directly. A failed lookup is kept as well and is
 * not retried.
 */
#include "controls/UxThemeDLL.h"

#include "platform/win32/Library.h"

namespace KVTLinkingUtils {

namespace {

using OpenThemeDataProc = HTHEME(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataProc = HRESULT(WINAPI*)(HTHEME);
using DrawThemeBackgroundProc = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
using DrawThemeTextProc = HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
using GetThemePartSizeProc = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, THEMESIZE, SIZE*);
using GetThemeTextExtentProc = HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, const RECT*, RECT*);
using GetThemeBackgroundRegionProc = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, HRGN*);
using BoolProc = BOOL(WINAPI*)();
using DrawThemeParentBackgroundProc = HRESULT(WINAPI*)(HWND, HDC, const RECT*);

} // namespace

// A failed load leaves module_ null, which Bind turns into null functions and the operations into
// their failure answers.
UxThemeDLL::UxThemeDLL() : module_(LoadLibraryW(L"uxtheme.dll")) {}

// The pointers cached in the operations point into this library, so no operation may run after
// this.
UxThemeDLL::~UxThemeDLL()
{
    if (module_ != nullptr)
        FreeLibrary(module_);
}

UxThemeDLL& UxThemeDLL::Instance()
{
    // A static local is built once, even if several threads arrive together, so the library is
    // loaded a single time.
    static UxThemeDLL library;
    return library;
}

// Proc must match the exported function's signature and calling convention exactly: the cast hides
// a mismatch from the compiler.
template <class Proc>
Proc UxThemeDLL::Bind(const char* name)
{
    const HMODULE module = Instance().module_;
    return module != nullptr ? reinterpret_cast<Proc>(GetProcAddress(module, name)) : nullptr;
}

// Each operation binds its function once, on its first call, and keeps it (null when missing).

HTHEME UxThemeDLL::OpenThemeData(HWND window, LPCWSTR classList)
{
    static const auto proc = Bind<OpenThemeDataProc>("OpenThemeData");
    return proc != nullptr ? proc(window, classList) : nullptr;
}

HRESULT UxThemeDLL::CloseThemeData(HTHEME theme)
{
    static const auto proc = Bind<CloseThemeDataProc>("CloseThemeData");
    return proc != nullptr ? proc(theme) : E_FAIL;
}

HRESULT UxThemeDLL::DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect)
{
    static const auto proc = Bind<DrawThemeBackgroundProc>("DrawThemeBackground");
    return proc != nullptr ? proc(theme, dc, part, state, rect, nullptr) : E_FAIL;
}

HRESULT UxThemeDLL::DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, DWORD flags,
                                  const RECT* rect)
{
    static const auto proc = Bind<DrawThemeTextProc>("DrawThemeText");
    // Length -1 makes the library read up to the terminating NUL, so text must have one; the 0 is
    // the second flags argument.
    return proc != nullptr ? proc(theme, dc, part, state, text, -1, flags, 0, rect) : E_FAIL;
}

HRESULT UxThemeDLL::GetThemePartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect, THEMESIZE kind,
                                     SIZE* size)
{
    static const auto proc = Bind<GetThemePartSizeProc>("GetThemePartSize");
    return proc != nullptr ? proc(theme, dc, part, state, rect, kind, size) : E_FAIL;
}

HRESULT UxThemeDLL::GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, DWORD flags,
                                       const RECT* bounding, RECT* extent)
{
    static const auto proc = Bind<GetThemeTextExtentProc>("GetThemeTextExtent");
    // Here too -1 stands for the length of a NUL-terminated text.
    return proc != nullptr ? proc(theme, dc, part, state, text, -1, flags, bounding, extent) : E_FAIL;
}

HRESULT UxThemeDLL::GetThemeBackgroundRegion(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                             HRGN* region)
{
    static const auto proc = Bind<GetThemeBackgroundRegionProc>("GetThemeBackgroundRegion");
    return proc != nullptr ? proc(theme, dc, part, state, rect, region) : E_FAIL;
}

BOOL UxThemeDLL::IsThemeActive()
{
    static const auto proc = Bind<BoolProc>("IsThemeActive");
    return proc != nullptr ? proc() : FALSE;
}

BOOL UxThemeDLL::IsAppThemed()
{
    static const auto proc = Bind<BoolProc>("IsAppThemed");
    return proc != nullptr ? proc() : FALSE;
}

HRESULT UxThemeDLL::DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect)
{
    static const auto proc = Bind<DrawThemeParentBackgroundProc>("DrawThemeParentBackground");
    // Takes a window rather than a theme handle, so it needs no OpenThemeData beforehand.
    return proc != nullptr ? proc(window, dc, rect) : E_FAIL;
}

} // namespace KVTLinkingUtils
