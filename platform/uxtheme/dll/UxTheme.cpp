// The theme library: a light, flat look drawn with GDI, one small drawing per class and part.
#include "platform/uxtheme/UxTheme.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Region.h"
#include "platform/uxtheme/ThemeMode.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cwctype>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace {

using platform::ThemeMode;

// Part numbers overlap between the classes: 1 is both the push button and the toolbar button, 3
// both the check box and the balloon. Code that looks at a part therefore has to look at the class
// as well.
enum class ThemeClass { Button, Toolbar, Tooltip };

// What an open theme handle stands for. The kind picks the drawing code, while the name, kept in
// upper case as it was matched, goes into the draw log.
struct ThemeObject final : platform::detail::HandleObject {
    ThemeClass kind = ThemeClass::Button;
    std::wstring name;
};
using ThemeHandles = platform::detail::HandleTable<ThemeObject, platform::detail::HandleKind::Theme>;

constexpr LPARAM kPrintClient = 0x4; // PRF_CLIENT

// Gatekeeper of the exported functions that take a part: they answer E_INVALIDARG when it says no.
// The drawing code below relies on this, as DrawThemeBackground treats a button part other than
// the push button as a check box.
bool HasPart(ThemeClass kind, int part)
{
    switch (kind) {
    case ThemeClass::Button: return part == BP_PUSHBUTTON || part == BP_CHECKBOX;
    case ThemeClass::Toolbar: return part == TP_BUTTON;
    case ThemeClass::Tooltip: return part == TTP_BALLOON || part == TTP_CLOSE || part == TTP_BALLOONSTEM;
    }
    return false;
}

// Fill and frame of a rectangle (frame colour CLR_INVALID: none), through the DC's own objects.
void Box(HDC hdc, const RECT& r, COLORREF fill, COLORREF frame)
{
    // Without a frame the null pen is selected, and GDI then fills one pixel less at the right and
    // bottom. The 1 added to both edges makes up for it, so a 10 by 10 rect is covered in full
    // either way.
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = frame == CLR_INVALID ? static_cast<HPEN>(GetStockObject(NULL_PEN)) : CreatePen(PS_SOLID, 1, frame);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    Rectangle(hdc, r.left, r.top, r.right + (frame == CLR_INVALID ? 1 : 0), r.bottom + (frame == CLR_INVALID ? 1 : 0));
    // The old objects go back before the deletes, because GDI does not delete an object that is
    // still selected into a DC. Deleting the stock null pen is harmless.
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Joins the points in order without closing the figure, through a pen that lives only for this
// call.
void Lines(HDC hdc, std::initializer_list<POINT> points, COLORREF colour, int width)
{
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ old = SelectObject(hdc, pen);
    Polyline(hdc, points.begin(), static_cast<int>(points.size()));
    SelectObject(hdc, old);
    DeleteObject(pen);
}

// Hot and defaulted share the blue frame and differ in fill. A state that is not listed,
// PBS_NORMAL among them, gets the plain grey look, so an unknown state is no error.
void DrawPushButton(HDC hdc, const RECT& r, int state)
{
    switch (state) {
    case PBS_HOT: Box(hdc, r, RGB(229, 241, 251), RGB(0, 120, 215)); break;
    case PBS_PRESSED: Box(hdc, r, RGB(204, 228, 247), RGB(0, 84, 153)); break;
    case PBS_DISABLED: Box(hdc, r, RGB(204, 204, 204), RGB(191, 191, 191)); break;
    case PBS_DEFAULTED: Box(hdc, r, RGB(225, 225, 225), RGB(0, 120, 215)); break;
    default: Box(hdc, r, RGB(225, 225, 225), RGB(173, 173, 173)); break;
    }
}

// A 13-pixel box at the left of rect, vertically centred; states 5 and above are checked.
void DrawCheckBox(HDC hdc, const RECT& r, int state)
{
    // In a rect 21 pixels high the box starts (21 - 13) / 2 = 4 pixels below the top. The width of
    // rect plays no part, so the caller can put a label to the right.
    const int top = r.top + (r.bottom - r.top - 13) / 2;
    const RECT box{r.left, top, r.left + 13, top + 13};
    // States come in two groups of four, unchecked 1 to 4 and checked 5 to 8, with disabled last
    // in each: (4 - 1) % 4 and (8 - 1) % 4 are both 3.
    const bool disabled = (state - 1) % 4 == 3;
    Box(hdc, box, disabled ? RGB(230, 230, 230) : RGB(255, 255, 255), disabled ? RGB(188, 188, 188) : RGB(51, 51, 51));
    if (state >= CBS_CHECKEDNORMAL)
        Lines(hdc, {{box.left + 3, top + 6}, {box.left + 5, top + 9}, {box.left + 10, top + 3}},
              disabled ? RGB(188, 188, 188) : RGB(51, 51, 51), 2);
}

// Draws nothing for a flat state, so what the DC already shows stays visible behind the button.
// DrawThemeBackground still logs such a call and answers S_OK.
void DrawToolbarButton(HDC hdc, const RECT& r, int state)
{
    switch (state) {
    case 2: Box(hdc, r, RGB(229, 241, 251), RGB(204, 232, 255)); break;          // hot
    case 3: Box(hdc, r, RGB(204, 232, 255), RGB(153, 209, 255)); break;          // pressed
    case 5: case 6: Box(hdc, r, RGB(204, 232, 255), RGB(153, 209, 255)); break;  // checked
    default: break;                                                                 // normal, disabled: flat
    }
}

void DrawTooltip(HDC hdc, int part, int state, const RECT& r)
{
    switch (part) {
    case TTP_BALLOON: Box(hdc, r, RGB(255, 255, 255), RGB(118, 118, 118)); break;
    case TTP_BALLOONSTEM: {
        // The stem points up-left for states 1 and 2, else down-left.
        HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(118, 118, 118));
        HGDIOBJ oldBrush = SelectObject(hdc, brush), oldPen = SelectObject(hdc, pen);
        // Both triangles have their tip at the left edge and their base on the right half of the
        // opposite edge. The rect's right and bottom lie outside it, hence the - 1: for 0, 0, 20,
        // 20 the upward stem is (0, 0), (19, 19), (10, 19).
        const POINT up[] = {{r.left, r.top}, {r.right - 1, r.bottom - 1}, {r.left + (r.right - r.left) / 2, r.bottom - 1}};
        const POINT down[] = {{r.left, r.bottom - 1}, {r.right - 1, r.top}, {r.left + (r.right - r.left) / 2, r.top}};
        Polygon(hdc, state <= 2 ? up : down, 3);
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        break;
    }
    case TTP_CLOSE: {
        // Only states 2 and 3 get a coloured ground, without a frame, and the cross turns white to
        // stand out on it. In other states the cross is dark grey on whatever is already there.
        if (state == 2 || state == 3)
            Box(hdc, r, state == 2 ? RGB(232, 17, 35) : RGB(241, 112, 122), CLR_INVALID);
        const COLORREF ink = state == 2 || state == 3 ? RGB(255, 255, 255) : RGB(80, 80, 80);
        // GDI leaves out the last pixel of a line, so the end points lie one step beyond the
        // cross. In a 14 by 14 rect at 0, 0 this stroke covers x 3 to 10 and the next one x 10
        // down to 3, which keeps the cross symmetrical.
        Lines(hdc, {{r.left + 3, r.top + 3}, {r.right - 3, r.bottom - 3}}, ink, 1);
        Lines(hdc, {{r.right - 4, r.top + 3}, {r.left + 2, r.bottom - 3}}, ink, 1);
        break;
    }
    default: break;
    }
}

// The class is tested along with the state because state numbers belong to a class. Tooltip text
// has one grey for all its parts and states.
COLORREF TextColour(ThemeClass kind, int part, int state)
{
    if ((kind == ThemeClass::Button && part == BP_PUSHBUTTON && state == PBS_DISABLED) ||
        (kind == ThemeClass::Toolbar && state == 4))
        return RGB(131, 131, 131);
    if (kind == ThemeClass::Tooltip)
        return RGB(87, 87, 87);
    return RGB(0, 0, 0);
}

// The exported functions that take a theme start here and turn null into E_HANDLE before they look
// at any other argument.
ThemeObject* FindTheme(HTHEME theme)
{
    return ThemeHandles::Find(theme);
}

// Lets class names match in any letter case, so "Button" and "BUTTON" open the same theme.
std::wstring Upper(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

} // namespace

extern "C" {

HTHEME WINAPI OpenThemeData(HWND, LPCWSTR classList)
{
    // OpenFails ends here together with Off, although IsThemeActive answers TRUE for it. A caller
    // must therefore test the handle even when styles are active.
    if (classList == nullptr || platform::CurrentThemeMode() != ThemeMode::On)
        return nullptr;
    std::wstring list(classList);
    std::size_t start = 0;
    while (start <= list.size()) {
        // With no further semicolon, find answers npos and min cuts it to the list's end.
        // "A;TOOLBAR" gives "A" from 0 to 1, then "TOOLBAR" from 2 to 9.
        const std::size_t end = std::min(list.find(L';', start), list.size());
        const std::wstring name = Upper(list.substr(start, end - start));
        std::optional<ThemeClass> kind;
        if (name == L"BUTTON")
            kind = ThemeClass::Button;
        else if (name == L"TOOLBAR")
            kind = ThemeClass::Toolbar;
        else if (name == L"TOOLTIP")
            kind = ThemeClass::Tooltip;
        if (kind) {
            auto theme = std::make_unique<ThemeObject>();
            theme->kind = *kind;
            theme->name = name;
            // The handle table takes over the object, which stays there until CloseThemeData
            // removes it. Each successful call adds a theme of its own, so each needs its own
            // close.
            return ThemeHandles::Add<HTHEME>(std::move(theme));
        }
        // After the last name, start becomes size + 1 and the loop ends. An empty list goes round
        // once with an empty name, which matches no class.
        start = end + 1;
    }
    return nullptr;
}

HRESULT WINAPI CloseThemeData(HTHEME theme)
{
    // A handle that is no longer in the table, such as one closed before, yields E_HANDLE.
    return ThemeHandles::Remove(theme) != nullptr ? S_OK : E_HANDLE;
}

HRESULT WINAPI DrawThemeBackground(HTHEME handle, HDC hdc, int part, int state, const RECT* rect, const RECT* clip)
{
    const ThemeObject* theme = FindTheme(handle);
    if (theme == nullptr)
        return E_HANDLE;
    if (rect == nullptr || !HasPart(theme->kind, part))
        return E_INVALIDARG;
    // The saved state brackets the clip and all drawing, so RestoreDC gives the caller's DC back
    // unchanged.
    const int saved = SaveDC(hdc);
    if (saved == 0)
        return E_HANDLE;
    // Logged only once the theme, arguments and DC have passed, so refused calls leave no entry.
    // The entry holds the full rect, not what the clip leaves of it.
    platform::LogThemeDraw({"DrawThemeBackground", theme->name, part, state, *rect});
    // Intersecting can only narrow the clip the DC already had, so a caller's own clip region
    // stays in force.
    if (clip != nullptr)
        IntersectClipRect(hdc, clip->left, clip->top, clip->right, clip->bottom);
    switch (theme->kind) {
    case ThemeClass::Button:
        if (part == BP_PUSHBUTTON)
            DrawPushButton(hdc, *rect, state);
        else
            DrawCheckBox(hdc, *rect, state);
        break;
    case ThemeClass::Toolbar: DrawToolbarButton(hdc, *rect, state); break;
    case ThemeClass::Tooltip: DrawTooltip(hdc, part, state, *rect); break;
    }
    RestoreDC(hdc, saved);
    return S_OK;
}

HRESULT WINAPI DrawThemeText(HTHEME handle, HDC hdc, int part, int state, LPCWSTR text, int count, DWORD flags,
                             DWORD, const RECT* rect)
{
    const ThemeObject* theme = FindTheme(handle);
    if (theme == nullptr)
        return E_HANDLE;
    if (rect == nullptr || text == nullptr || !HasPart(theme->kind, part))
        return E_INVALIDARG;
    const int saved = SaveDC(hdc);
    if (saved == 0)
        return E_HANDLE;
    platform::LogThemeDraw({"DrawThemeText", theme->name, part, state, *rect});
    // Without this GDI would fill the text cells with the DC's background colour, over the part
    // drawn beneath.
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, TextColour(theme->kind, part, state));
    RECT r = *rect;
    // DT_CALCRECT would make DrawTextW measure instead of draw, so it is masked out. DrawTextW
    // takes a writable rect, hence the copy of the caller's const one.
    DrawTextW(hdc, text, count, &r, flags & ~DT_CALCRECT);
    RestoreDC(hdc, saved);
    return S_OK;
}

// Sizes are fixed per class and part. The DC, state and rect have no influence, and kind is only
// checked for range, so minimum, true and draw size are the same.
HRESULT WINAPI GetThemePartSize(HTHEME handle, HDC, int part, int, const RECT*, THEMESIZE kind, SIZE* size)
{
    const ThemeObject* theme = FindTheme(handle);
    if (theme == nullptr)
        return E_HANDLE;
    if (size == nullptr || !HasPart(theme->kind, part) || kind < TS_MIN || kind > TS_DRAW)
        return E_INVALIDARG;
    switch (theme->kind) {
    case ThemeClass::Button: *size = part == BP_CHECKBOX ? SIZE{13, 13} : SIZE{4, 4}; break;
    case ThemeClass::Toolbar: *size = SIZE{6, 6}; break;
    case ThemeClass::Tooltip: *size = part == TTP_CLOSE ? SIZE{14, 14} : part == TTP_BALLOONSTEM ? SIZE{20, 20} : SIZE{8, 8}; break;
    }
    return S_OK;
}

HRESULT WINAPI GetThemeTextExtent(HTHEME handle, HDC hdc, int part, int, LPCWSTR text, int count, DWORD flags,
                                  const RECT* bounding, RECT* extent)
{
    const ThemeObject* theme = FindTheme(handle);
    if (theme == nullptr)
        return E_HANDLE;
    if (text == nullptr || extent == nullptr || !HasPart(theme->kind, part))
        return E_INVALIDARG;
    RECT r = bounding != nullptr ? *bounding : RECT{0, 0, 0, 0};
    // Without a bounding rectangle the width is 0, and a word-breaking format would wrap at every
    // word. A single line gives the text's natural extent.
    if (bounding == nullptr)
        flags |= DT_SINGLELINE;
    // DrawTextW answers 0 on failure, but a count of 0 may give 0 as well and is no error. The
    // caller's extent is written only after this test.
    if (DrawTextW(hdc, text, count, &r, flags | DT_CALCRECT) == 0 && count != 0)
        return E_FAIL;
    *extent = r;
    return S_OK;
}

// The balloon gets rounded corners, other parts the plain rectangle. The class test matters
// because part 3 is also the check box. On success the region belongs to the caller.
HRESULT WINAPI GetThemeBackgroundRegion(HTHEME handle, HDC, int part, int, const RECT* rect, HRGN* region)
{
    const ThemeObject* theme = FindTheme(handle);
    if (theme == nullptr)
        return E_HANDLE;
    if (rect == nullptr || region == nullptr || !HasPart(theme->kind, part))
        return E_INVALIDARG;
    *region = theme->kind == ThemeClass::Tooltip && part == TTP_BALLOON
                  ? CreateRoundRectRgn(rect->left, rect->top, rect->right + 1, rect->bottom + 1, 7, 7)
                  : CreateRectRgnIndirect(rect);
    return *region != nullptr ? S_OK : E_FAIL;
}

// Compares against Off, so TRUE covers OpenFails too.
BOOL WINAPI IsThemeActive()
{
    return platform::CurrentThemeMode() != ThemeMode::Off;
}

BOOL WINAPI IsAppThemed()
{
    return platform::CurrentThemeMode() != ThemeMode::Off;
}

HRESULT WINAPI DrawThemeParentBackground(HWND window, HDC hdc, const RECT* rect)
{
    const HWND parent = GetParent(window);
    if (parent == nullptr)
        return S_OK;
    const int saved = SaveDC(hdc);
    if (saved == 0)
        return E_HANDLE;
    // The clip has to be set before the origin moves, since rect is in the child's coordinates.
    // GDI keeps the clip in device units, so it stays in place after the shift.
    if (rect != nullptr)
        IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    // The parent paints in its own client coordinates: move the origin to where its (0, 0) lies.
    POINT origin{0, 0};
    MapWindowPoints(window, parent, &origin, 1);
    // For a child at (10, 20) in its parent, origin becomes (10, 20) and the viewport moves by
    // (-10, -20). The parent's point (10, 20) then lands on the child's (0, 0).
    OffsetViewportOrgEx(hdc, -origin.x, -origin.y, nullptr);
    SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), kPrintClient);
    // Undoes the clip and the origin, along with attributes the parent changed in the DC while it
    // painted.
    RestoreDC(hdc, saved);
    return S_OK;
}

} // extern "C"
