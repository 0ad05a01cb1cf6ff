/*
 * Runs a window class that shows text, a coloured rectangle or frame, or a bitmap, chosen by the
 * type bits of the window style. StaticProc looks up the window's StaticState, which Create
 * attaches in WM_NCCREATE and WM_NCDESTROY removes, and passes each message to a small handler.
 * Paint reads the style, text and state afresh each time, so a handler that changes one of them
 * just has to ask for a redraw. RegisterStaticClass has to run before a window of the class can be
 * created.
 */
#include "platform/ctl/Static.h"

#include "platform/ctl/ControlsInternal.h"
#include "platform/win32/DialogCodes.h"

using namespace platform::detail;

namespace {

struct StaticState : FontedState {
    HBITMAP bitmap = nullptr; // SS_BITMAP's picture; the caller owns it
};

DWORD TypeOf(HWND window) { return StyleOf(window) & SS_TYPEMASK; }

// Types without a case of their own wrap at the left like SS_LEFT; just SS_LEFTNOWORDWRAP and
// SS_SIMPLE stay on one line. SS_CENTER with SS_NOPREFIX, for instance, gives DT_NOPREFIX |
// DT_CENTER | DT_WORDBREAK.
UINT TextFormat(DWORD style)
{
    UINT format = (style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: return format | DT_CENTER | DT_WORDBREAK;
    case SS_RIGHT: return format | DT_RIGHT | DT_WORDBREAK;
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: return format | DT_LEFT | DT_SINGLELINE;
    default: return format | DT_LEFT | DT_WORDBREAK;
    }
}

void PaintBitmap(HWND window, const StaticState& s, HDC dc, const RECT& r)
{
    BITMAP info{};
    // Without a bitmap, or with a handle GetObjectW cannot describe, the control shows just the
    // background Paint has filled.
    if (s.bitmap == nullptr || GetObjectW(s.bitmap, sizeof info, &info) == 0)
        return;
    HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, s.bitmap);
    const DWORD style = StyleOf(window);
    if ((style & SS_REALSIZECONTROL) != 0) {
        StretchBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    } else {
        const bool centre = (style & SS_CENTERIMAGE) != 0;
        // A 40 pixel wide bitmap in a 100 pixel wide control starts at 30; one 140 wide starts at
        // -20, so it loses the same amount on both sides.
        const int x = centre ? (r.right - info.bmWidth) / 2 : 0;
        const int y = centre ? (r.bottom - info.bmHeight) / 2 : 0;
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    }
    // The caller's bitmap is taken out of the DC before the DC goes, so it is free to be selected
    // elsewhere.
    SelectObject(source, old);
    DeleteDC(source);
}

void Paint(HWND window, const StaticState& s, HDC dc)
{
    RECT r{};
    GetClientRect(window, &r);
    // The background is filled here because WM_ERASEBKGND answers 1 without drawing.
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const DWORD style = StyleOf(window);
    switch (style & SS_TYPEMASK) {
    case SS_BITMAP: PaintBitmap(window, s, dc, r); return;
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: FrameInColour(dc, r, COLOR_3DDKSHADOW); return;
    case SS_GRAYFRAME:
    case SS_ETCHEDFRAME: FrameInColour(dc, r, COLOR_BTNSHADOW); return;
    case SS_WHITEFRAME: FrameInColour(dc, r, COLOR_WINDOW); return;
    // These types show the plain background and no text.
    case SS_ICON:
    case SS_OWNERDRAW:
    case SS_ENHMETAFILE: return;
    default: break;
    }
    DrawControlText(dc, FontOf(s), TextOf(window), r, TextFormat(style), (style & WS_DISABLED) == 0);
}

// The control takes the bitmap's size unless it centres or stretches the picture.
void FitToBitmap(HWND window, HBITMAP bitmap)
{
    BITMAP info{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0)
        return;
    if ((StyleOf(window) & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) != 0)
        return;
    SetWindowPos(window, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT SetImage(HWND window, StaticState& s, WPARAM type, HBITMAP bitmap)
{
    if (type != IMAGE_BITMAP || TypeOf(window) != SS_BITMAP)
        return 0;
    // The new bitmap is stored before the resize, so painting caused by the resize already shows
    // it. The old handle goes back to the caller, who still owns it.
    const HBITMAP previous = s.bitmap;
    s.bitmap = bitmap;
    FitToBitmap(window, bitmap);
    Redraw(window);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT GetImage(const StaticState& s, WPARAM type)
{
    return type == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(s.bitmap) : 0;
}

// A resource ordinal as the text ({0xFFFF, id}) names a picture, not a text: the static keeps no text.
LRESULT Create(HWND window, const CREATESTRUCTW& create)
{
    CreateState<StaticState>(window);
    // The name is changed in a copy, as the caller's structure is const; DefWindowProcW then sees
    // no name.
    CREATESTRUCTW copy = create;
    if (copy.lpszName != nullptr && copy.lpszName[0] == 0xFFFF)
        copy.lpszName = nullptr;
    return DefWindowProcW(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&copy));
}

LRESULT HitTest(HWND window, WPARAM wp, LPARAM lp)
{
    if ((StyleOf(window) & SS_NOTIFY) == 0)
        return HTTRANSPARENT;
    return DefWindowProcW(window, WM_NCHITTEST, wp, lp);
}

LRESULT PaintStatic(HWND window, const StaticState& s)
{
    return PaintWith(window, [&](HDC dc) { Paint(window, s, dc); });
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    StaticState* s = StateOf<StaticState>(hwnd);
    // Messages can arrive before WM_NCCREATE or after WM_NCDESTROY, when there is no state for the
    // handlers to use.
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: return Create(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(lp));
    case WM_NCDESTROY: DestroyState<StaticState>(hwnd); return 0;
    case WM_PAINT: return PaintStatic(hwnd, *s);
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: return SetTextAndRedraw(hwnd, wp, lp);
    case WM_SETFONT: return SetFont(hwnd, *s, reinterpret_cast<HFONT>(wp), lp != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Paint passes the enabled state to DrawControlText, so a change of it needs a repaint.
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_NCHITTEST: return HitTest(hwnd, wp, lp);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE: return SetImage(hwnd, *s, wp, reinterpret_cast<HBITMAP>(lp));
    case STM_GETIMAGE: return GetImage(*s, wp);
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace

void platform::detail::RegisterStaticClass()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &StaticProc;
    wc.lpszClassName = L"Static";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
}
