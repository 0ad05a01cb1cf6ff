/*
 * Supplies the standard behaviour for messages that a window procedure does not handle itself.
 * DefWindowProcW looks up the window, then answers directly or passes the work to a helper.
 * Several messages form chains: the code HitTestFrame returns is what the cursor and non-client
 * button cases later receive, and Alt+F4 becomes a system command sent to the top-level window.
 * Child windows offer cursor, wheel, activation and context menu messages to their parent. An
 * unknown handle or an unlisted message gives 0.
 */
#include "platform/gdi/ObjectInternal.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "platform/win32/System.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>

using namespace platform::detail;

namespace {

// The client area that the style leaves of a window rectangle: borders, caption, client edge and the
// window's scroll bars.
RECT ClientFromStyle(const Window& w, RECT r)
{
    // The frame kinds exclude each other, the thickest first: a window with both WS_THICKFRAME and
    // WS_BORDER loses only the sizing frame's width.
    const DWORD style = FrameStyle(w);
    auto inset = [&r](LONG x, LONG y) {
        r.left += x;
        r.right -= x;
        r.top += y;
        r.bottom -= y;
    };
    if ((style & WS_THICKFRAME) != 0)
        inset(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
    else if ((style & WS_DLGFRAME) != 0)
        inset(GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
    else if ((style & WS_BORDER) != 0)
        inset(GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be present; a plain
    // non-zero test would give every bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += GetSystemMetrics(SM_CYCAPTION);
    if ((w.exStyle & WS_EX_CLIENTEDGE) != 0)
        inset(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
    if ((w.style & WS_VSCROLL) != 0)
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if ((w.style & WS_HSCROLL) != 0)
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its own frame gets an empty client area instead of one with negative
    // width or height.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Takes a screen point and tests from the inside out: client area, scroll bars, sizing edges,
// caption. What remains inside the window is border.
LRESULT HitTestFrame(const Window& w, POINT p)
{
    const RECT window = ScreenRect(w);
    // The shape is held relative to the window's top left corner, so the screen point is shifted
    // first. Points cut away by the shape count as outside the window.
    if (!Contains(window, p) || (w.shape && !w.shape->Contains(p.x - window.left, p.y - window.top)))
        return HTNOWHERE;
    const RECT client = ClientScreenRect(w);
    if (Contains(client, p))
        return HTCLIENT;
    // The scroll bars lie just outside the client area, since ClientFromStyle took their strips
    // off its right and bottom.
    if ((w.style & WS_VSCROLL) != 0 && p.x >= client.right && p.x < client.right + GetSystemMetrics(SM_CXVSCROLL) &&
        p.y >= client.top && p.y < client.bottom)
        return HTVSCROLL;
    if ((w.style & WS_HSCROLL) != 0 && p.y >= client.bottom && p.y < client.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
        p.x >= client.left && p.x < client.right)
        return HTHSCROLL;
    const DWORD style = FrameStyle(w);
    // The sizing edges: the frame's thickness, the corners a caption's height along each side.
    if ((style & WS_THICKFRAME) != 0 && !w.zoomed) {
        const LONG fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
        // Corners reach further along an edge than the frame is thick, so they are easier to grab.
        // With a frame of 4 and a corner of 20, a point 2 below the top and 15 from the left is
        // top and nearLeft: HTTOPLEFT, not HTTOP. Corners must therefore be tested before the
        // plain edges.
        const LONG corner = GetSystemMetrics(SM_CYCAPTION);
        const bool left = p.x < window.left + fx, right = p.x >= window.right - fx;
        const bool top = p.y < window.top + fy, bottom = p.y >= window.bottom - fy;
        const bool nearLeft = p.x < window.left + corner, nearRight = p.x >= window.right - corner;
        const bool nearTop = p.y < window.top + corner, nearBottom = p.y >= window.bottom - corner;
        if ((top && nearLeft) || (left && nearTop))
            return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop))
            return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom))
            return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom))
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    if ((style & WS_CAPTION) == WS_CAPTION && p.y < client.top && p.x >= client.left && p.x < client.right) {
        // CaptionButtonRect works relative to the window's corner, not the screen.
        const POINT at{p.x - window.left, p.y - window.top};
        for (LRESULT button : {HTCLOSE, HTMAXBUTTON}) {
            RECT r{};
            if (CaptionButtonRect(w, button, r) && Contains(r, at))
                return button;
        }
        return HTCAPTION;
    }
    return HTBORDER;
}

// The cursor over a sizing edge: the double arrow across it.
LPCWSTR EdgeCursor(LRESULT hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return nullptr;
    }
}

LRESULT GetText(const Window& w, WPARAM size, LPARAM buffer)
{
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    if (out == nullptr || size == 0)
        return 0;
    // The size includes the terminator: with size 4 the text "Hello" is cut to "Hel" and 3 is
    // returned.
    const std::size_t n = std::min(w.text.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(w.text.begin(), n, out);
    out[n] = L'\0';
    return static_cast<LRESULT>(n);
}

LRESULT SetText(Window& w, LPARAM text)
{
    const auto* in = reinterpret_cast<const wchar_t*>(text);
    // A null text clears the title.
    w.text = in != nullptr ? in : L"";
    // A caption shows the new title at once.
    if ((FrameStyle(w) & WS_CAPTION) == WS_CAPTION)
        PaintNonClient(w.self, GetActiveWindow() == w.self);
    return TRUE;
}

LRESULT PositionChanged(Window& w, const WINDOWPOS& pos)
{
    // The WM_MOVE handler may destroy the window, so the handle is copied up front and dead is
    // checked before WM_SIZE is sent.
    const HWND self = w.self;
    if ((pos.flags & SWP_NOCLIENTMOVE) == 0)
        SendMessageW(self, WM_MOVE, 0, MAKELPARAM(w.client.left, w.client.top));
    if ((pos.flags & SWP_NOCLIENTSIZE) == 0 && !w.dead)
        SendMessageW(self, WM_SIZE, w.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(Width(w.client), Height(w.client)));
    return 0;
}

// A child asks its parent first; the parent's non-zero answer stands.
LRESULT AskParent(const Window& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The question stops at a top-level window, even if that window has a parent recorded.
    if (IsTopLevel(w) || w.parent == nullptr)
        return 0;
    return SendMessageW(w.parent, message, wParam, lParam);
}

LRESULT SetCursorDefault(Window& w, WPARAM wParam, LPARAM lParam)
{
    // The parent may claim the cursor first. Otherwise the class cursor serves the client area and
    // a double arrow the sizing edges; elsewhere FALSE leaves the cursor unchanged.
    if (AskParent(w, WM_SETCURSOR, wParam, lParam) != 0)
        return TRUE;
    if (LOWORD(lParam) == HTCLIENT && w.windowClass->cursor != nullptr) {
        SetCursor(w.windowClass->cursor);
        return TRUE;
    }
    // Hit codes can be negative, such as HTERROR, and LOWORD drops the sign; the cast to SHORT
    // restores it.
    if (const LPCWSTR edge = EdgeCursor(static_cast<SHORT>(LOWORD(lParam)))) {
        SetCursor(LoadCursorW(nullptr, edge));
        return TRUE;
    }
    return FALSE;
}

LRESULT RightButtonUp(Window& w, LPARAM lParam)
{
    // The button message carries client coordinates while WM_CONTEXTMENU expects screen
    // coordinates, hence the shift by the client origin.
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT client = ClientScreenRect(w);
    p.x += client.left;
    p.y += client.top;
    SendMessageW(w.self, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.self), MAKELPARAM(p.x, p.y));
    return 0;
}

// Fills the DC's area with the class background: a brush, or a COLOR_ index + 1. FALSE without one.
LRESULT EraseBackground(const Window& w, HDC dc)
{
    const HBRUSH brush = w.windowClass->background;
    const DcObject* target = DcHandles::Find(dc);
    if (brush == nullptr || target == nullptr)
        return FALSE;
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    COLORREF colour = 0;
    // Small values are system colour indexes plus one, not handles. COLOR_BTNFACE, index 15,
    // arrives as 16 and gives colour 15 again. The offset keeps index 0 distinct from a null
    // brush.
    if (value > 0 && value <= 31)
        colour = GetSysColor(static_cast<int>(value - 1));
    else if (const BrushObject* b = BrushHandles::Find(brush))
        colour = b->colour;
    else
        return FALSE;
    if (platform::Surface* surface = SurfaceOf(target->window)) {
        // The client rectangle is moved to the DC's origin on the surface, and intersecting it
        // with the clip keeps the fill inside the area being repainted.
        const RECT client{target->origin.x, target->origin.y, target->origin.x + Width(w.client),
                          target->origin.y + Height(w.client)};
        surface->Fill(target->clip.Intersect(platform::Region(client)), platform::PixelOf(colour));
    }
    return TRUE;
}

} // namespace

LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return 0;
    DispatchScope scope;
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name may be an integer resource id in pointer form, which must not be read as a
        // string.
        if (create != nullptr && create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName))
            w->text = create->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        // A non-zero wParam means lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // new window rectangle; otherwise it points to a bare RECT. Either is replaced in place by
        // the client area.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (r != nullptr)
            *r = ClientFromStyle(*w, *r);
        return 0;
    }
    case WM_NCHITTEST: return HitTestFrame(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: PaintNonClient(window, GetActiveWindow() == window); return 0;
    case WM_NCACTIVATE: PaintNonClient(window, wParam != FALSE); return TRUE;
    case WM_SETTEXT: return SetText(*w, lParam);
    case WM_GETTEXT: return GetText(*w, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_WINDOWPOSCHANGED: return PositionChanged(*w, *reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_ACTIVATE:
        // Focus already on the window or one of its descendants is kept, so activation does not
        // take it away from a control.
        if (LOWORD(wParam) != WA_INACTIVE && !IsDescendantOrSelf(window, GetFocus()))
            SetFocus(window);
        return 0;
    case WM_SETCURSOR: return SetCursorDefault(*w, wParam, lParam);
    case WM_MOUSEACTIVATE: {
        const LRESULT parent = AskParent(*w, message, wParam, lParam);
        return parent != 0 ? parent : MA_ACTIVATE;
    }
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU: return AskParent(*w, message, wParam, lParam);
    case WM_RBUTTONUP: return RightButtonUp(*w, lParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
        const auto hit = static_cast<LRESULT>(wParam);
        const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (hit == HTHSCROLL || hit == HTVSCROLL)
            return NonClientButtonDown(window, hit, screen);
        return FramePress(window, hit, screen, message == WM_NCLBUTTONDBLCLK);
    }
    case WM_SYSCOMMAND: return SysCommand(window, wParam, lParam);
    case WM_SYSKEYDOWN:
        // The key may arrive at a focused child, so the close command goes to its top-level
        // window, whose procedure can still intercept it.
        if (wParam == VK_F4)
            if (const HWND top = TopLevelOf(window))
                SendMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_CAPTURECHANGED: SettleWindowBarDrag(); return 0;
    case WM_CANCELMODE:
        // Capture held by another window is left alone.
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_ERASEBKGND: return EraseBackground(*w, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
        // The empty paint cycle validates the update region; without it the window would keep
        // being asked to paint.
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    default: return 0;
    }
}
