// Drawing of the non-client parts (border, caption, client edge, window scroll bars) and of scroll bars,
// in the classic look with the system colours.
#include "platform/gdi/Gdi.h"
#include "platform/win32/ScrollBar.h"
#include "platform/win32/ScrollBarInternal.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>

using namespace platform::detail;

namespace {

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The one-pixel ring just inside r.
void Frame(HDC dc, const RECT& r, COLORREF colour)
{
    Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, colour);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

void Inset(RECT& r, int dx, int dy)
{
    r.left += dx;
    r.right -= dx;
    r.top += dy;
    r.bottom -= dy;
}

// The shaft shows the average of the highlight and face colours (the classic look's dither of the two).
COLORREF ShaftColour()
{
    const COLORREF a = GetSysColor(COLOR_3DHILIGHT), b = GetSysColor(COLOR_3DFACE);
    return RGB((GetRValue(a) + GetRValue(b) + 1) / 2, (GetGValue(a) + GetGValue(b) + 1) / 2,
               (GetBValue(a) + GetBValue(b) + 1) / 2);
}

// The caption's text: the default GUI face in bold.
HFONT CaptionFont()
{
    return CreateFontW(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg 2");
}

// The caption bar in window coordinates: inside the frame, SM_CYCAPTION high.
RECT CaptionBar(const Window& w)
{
    const DWORD style = FrameStyle(w);
    int fx = 0, fy = 0;
    if ((style & WS_THICKFRAME) != 0)
        fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    else if ((style & WS_DLGFRAME) != 0)
        fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
    else if ((style & WS_BORDER) != 0)
        fx = GetSystemMetrics(SM_CXBORDER), fy = GetSystemMetrics(SM_CYBORDER);
    return RECT{fx, fy, Width(w.rect) - fx, fy + GetSystemMetrics(SM_CYCAPTION)};
}

// The caption bar: its colour, then the title from two pixels in, centred on the bar's height, and the
// buttons at the right; the bar's last row is the face colour that parts it from the client area.
void PaintCaption(HDC dc, const Window& w, const RECT& bar, bool active)
{
    RECT fill = bar;
    fill.bottom -= 1;
    Fill(dc, fill, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    Fill(dc, RECT{bar.left, bar.bottom - 1, bar.right, bar.bottom}, GetSysColor(COLOR_3DFACE));
    HFONT font = CaptionFont();
    HGDIOBJ old = SelectObject(dc, font);
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text = fill;
    text.left += 2;
    text.right -= 2;
    for (LRESULT button : {HTCLOSE, HTMAXBUTTON}) {
        RECT r{};
        if (!CaptionButtonRect(w, button, r))
            continue;
        text.right = std::min(text.right, r.left - 2);
        const UINT glyph = button == HTCLOSE ? DFCS_CAPTIONCLOSE : w.zoomed ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
        DrawFrameControl(dc, &r, DFC_CAPTION, glyph);
    }
    DrawTextW(dc, w.text.c_str(), static_cast<int>(w.text.size()), &text,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SetTextColor(dc, colour);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
    DeleteObject(font);
}

} // namespace

namespace platform::detail {

LONG CaptionFitWidth(const Window& w)
{
    // As PaintCaption lays the bar out: the title from two pixels in, two pixels before the first button,
    // each button two apart and the close button two from the bar's end.
    HDC dc = GetDC(nullptr);
    HFONT font = CaptionFont();
    HGDIOBJ old = SelectObject(dc, font);
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, w.text.c_str(), static_cast<int>(w.text.size()), &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    int frame = 0;
    if ((w.style & WS_THICKFRAME) != 0)
        frame = GetSystemMetrics(SM_CXFRAME);
    else if ((w.style & WS_DLGFRAME) != 0)
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    else if ((w.style & WS_BORDER) != 0)
        frame = GetSystemMetrics(SM_CXBORDER);
    const int button = GetSystemMetrics(SM_CYCAPTION) - 5 + 2;
    int buttons = 0;
    if ((w.style & WS_SYSMENU) != 0)
        buttons = button + 2 + ((w.style & WS_MAXIMIZEBOX) != 0 ? button + 2 : 0);
    return Width(text) + 2 + 2 + buttons + 2 * frame + 1;
}

bool CaptionButtonRect(const Window& w, LRESULT button, RECT& rect)
{
    if (!IsTopLevel(w) || (FrameStyle(w) & WS_CAPTION) != WS_CAPTION || (w.style & WS_SYSMENU) == 0)
        return false;
    if (button == HTMAXBUTTON && (w.style & WS_MAXIMIZEBOX) == 0)
        return false;
    if (button != HTCLOSE && button != HTMAXBUTTON)
        return false;
    // Square-ish buttons two pixels in from the bar's top and right, two pixels apart, close rightmost.
    const RECT bar = CaptionBar(w);
    const int height = GetSystemMetrics(SM_CYCAPTION) - 5, width = height + 2;
    int right = bar.right - 2;
    if (button == HTMAXBUTTON)
        right -= width + 2;
    rect = RECT{right - width, bar.top + 2, right, bar.top + 2 + height};
    return rect.left > bar.left;
}

void DrawBar(HDC dc, const RECT& r, bool vertical, const ScrollValues& values)
{
    const int length = vertical ? Height(r) : Width(r), thickness = vertical ? Width(r) : Height(r);
    if (length <= 0 || thickness <= 0)
        return;
    const BarLayout layout = LayoutBar(values, length, thickness);
    auto span = [&](int from, int to) {
        return vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
    };
    const UINT inactive = layout.thumbLength == 0 ? DFCS_INACTIVE : 0;
    RECT first = span(0, layout.arrow), last = span(length - layout.arrow, length);
    DrawFrameControl(dc, &first, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
    DrawFrameControl(dc, &last, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
    Fill(dc, span(layout.arrow, length - layout.arrow), ShaftColour());
    if (layout.thumbLength > 0) {
        RECT thumb = span(layout.thumbStart, layout.thumbStart + layout.thumbLength);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

void PaintNonClient(HWND window, bool active)
{
    const Window* w = LookupWindow(window);
    if (w == nullptr || !ShowsOnScreen(*w))
        return;
    const HDC dc = CreateFrameDc(window);
    if (dc == nullptr)
        return;
    const RECT screen = ScreenRect(*w);
    RECT r{0, 0, Width(screen), Height(screen)};
    const DWORD style = FrameStyle(*w);
    if ((style & (WS_THICKFRAME | WS_DLGFRAME)) != 0) {
        // A raised edge, then the face up to the frame's thickness.
        const bool thick = (style & WS_THICKFRAME) != 0;
        const int fx = GetSystemMetrics(thick ? SM_CXFRAME : SM_CXDLGFRAME);
        const int fy = GetSystemMetrics(thick ? SM_CYFRAME : SM_CYDLGFRAME);
        RECT edge = r;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_ADJUST);
        for (int k = 2; k < std::max(fx, fy); ++k) {
            Frame(dc, edge, GetSysColor(COLOR_3DFACE));
            Inset(edge, 1, 1);
        }
        Inset(r, fx, fy);
    } else if ((style & WS_BORDER) != 0) {
        Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
        Inset(r, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
    }
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const RECT bar{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION)};
        PaintCaption(dc, *w, bar, active);
        r.top = bar.bottom;
    }
    if ((w->exStyle & WS_EX_CLIENTEDGE) != 0)
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    const RECT client = ClientScreenRect(*w);
    const RECT c{client.left - screen.left, client.top - screen.top, client.right - screen.left,
                 client.bottom - screen.top};
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    if ((w->style & WS_VSCROLL) != 0)
        DrawBar(dc, RECT{c.right, c.top, c.right + cx, c.bottom}, true, w->bars[SB_VERT]);
    if ((w->style & WS_HSCROLL) != 0)
        DrawBar(dc, RECT{c.left, c.bottom, c.right, c.bottom + cy}, false, w->bars[SB_HORZ]);
    if ((w->style & WS_VSCROLL) != 0 && (w->style & WS_HSCROLL) != 0)
        Fill(dc, RECT{c.right, c.bottom, c.right + cx, c.bottom + cy}, GetSysColor(COLOR_3DFACE));
    ReleaseDC(window, dc);
}

} // namespace platform::detail
