/*
 * Draws focus rectangles, edges, the parts of standard controls and plain or disabled text on a
 * DC. Each public function finds the DcObject behind the handle first and returns FALSE without
 * one. The shapes are then built from two helpers, Fill for logical rectangles and Line for
 * one-colour lines, in system colours read at each call. DrawFrameControl and ScrollArrow leave
 * their borders to DrawEdge, while DrawStateW works through the DC's text settings and puts them
 * back afterwards.
 */
#include "platform/gdi/Frame.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/win32/Errors.h"
#include "platform/win32/System.h"

#include <algorithm>
#include <cwchar>

using namespace platform::gdi;

namespace {

// The system colours these helpers draw with.
COLORREF Face() { return GetSysColor(COLOR_3DFACE); }
COLORREF Shadow() { return GetSysColor(COLOR_3DSHADOW); }
COLORREF DarkShadow() { return GetSysColor(COLOR_3DDKSHADOW); }
COLORREF Light() { return GetSysColor(COLOR_3DLIGHT); }
COLORREF Highlight() { return GetSysColor(COLOR_3DHILIGHT); }
COLORREF WindowColour() { return GetSysColor(COLOR_WINDOW); }
COLORREF Text() { return GetSysColor(COLOR_WINDOWTEXT); }

// Converts to device coordinates itself, so callers must pass logical ones.
void Fill(DcObject& dc, const RECT& logical, COLORREF colour)
{
    const RECT r = ToDevice(dc, logical);
    DrawScope scope(dc, true, r);
    dc.device->FillRects(std::span<const RECT>(&r, 1), colour, DeviceClip(dc));
}

// One ring of an edge on the sides flags names.
void Ring(DcObject& dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight, UINT flags)
{
    // Bottom and right are drawn after top and left, so they win the shared corners: in a 10 by 10
    // ring the pixels (9, 0) and (0, 9) end up in bottomRight.
    if (flags & BF_TOP)
        Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    if (flags & BF_LEFT)
        Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    if (flags & BF_BOTTOM)
        Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    if (flags & BF_RIGHT)
        Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// Takes one unit off the sides named and no others: 0, 0, 10, 10 with BF_LEFT and BF_TOP becomes
// 1, 1, 10, 10. It must get the same flags as the Ring before it.
RECT Inset(const RECT& r, UINT flags)
{
    return RECT{r.left + ((flags & BF_LEFT) ? 1 : 0), r.top + ((flags & BF_TOP) ? 1 : 0),
                r.right - ((flags & BF_RIGHT) ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)};
}

// The pixel at b is not drawn, so callers pass a point one step past the last pixel they want.
void Line(DcObject& dc, POINT a, POINT b, COLORREF colour)
{
    const POINT points[] = {ToDevice(dc, a), ToDevice(dc, b)};
    PenValue pen;
    pen.colour = colour;
    DrawScope scope(dc);
    dc.device->Polyline(points, pen, DrawMode{}, DeviceClip(dc));
}

// A scroll-bar arrow button: the face, its edge and a triangle pointing the button's way, its base
// about half the button wide and its height half the base.
void ScrollArrow(DcObject& dc, HDC hdc, const RECT& r, UINT state)
{
    Fill(dc, r, Face());
    RECT edge = r;
    if (state & DFCS_FLAT)
        DrawEdge(hdc, &edge, BDR_OUTER, BF_RECT | BF_FLAT);
    else
        DrawEdge(hdc, &edge, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int side = std::min(w, h);
    // For a side of 17, 17 / 2 = 8 becomes 9 and the depth is 5: rows of 1, 3, 5, 7 and 9 pixels.
    const int base = std::max(1, (side / 2) | 1); // odd, so the tip is one pixel
    const int depth = (base + 1) / 2;
    // A pushed button moves its triangle one unit right and down.
    const int shift = (state & DFCS_PUSHED) ? 1 : 0;
    const int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
    const COLORREF ink = (state & DFCS_INACTIVE) ? Shadow() : Text();
    const UINT direction = state & 0xFF;
    for (int k = 0; k < depth; ++k) {
        const int half = k; // row k from the tip spans 2k + 1 pixels
        // Centres the triangle on cx, cy: with a depth of 5 it runs from -2 at the tip to 2 at the
        // base. Up and left add it; down and right subtract it, which mirrors the shape.
        const int along = k - depth / 2;
        switch (direction) {
        case DFCS_SCROLLUP: Fill(dc, RECT{cx - half, cy + along, cx + half + 1, cy + along + 1}, ink); break;
        case DFCS_SCROLLDOWN: Fill(dc, RECT{cx - half, cy - along, cx + half + 1, cy - along + 1}, ink); break;
        case DFCS_SCROLLLEFT: Fill(dc, RECT{cx + along, cy - half, cx + along + 1, cy + half + 1}, ink); break;
        // Stands for DFCS_SCROLLRIGHT, the one value left after the caller's range check.
        default: Fill(dc, RECT{cx - along, cy - half, cx - along + 1, cy + half + 1}, ink); break;
        }
    }
}

} // namespace

// Inverts every second border pixel, chosen by device position, so a second call with the same
// rectangle and clip takes the first one away again. For that to work no pixel may be inverted
// twice within one call. An empty rectangle counts as success.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr || rect == nullptr)
        return FALSE;
    const RECT r = ToDevice(*dc, *rect);
    if (IsEmpty(r))
        return TRUE;
    DrawScope scope(*dc);
    const Clip clip = DeviceClip(*dc);
    auto dot = [&](int x, int y) {
        if ((x + y) % 2 == 0)
            dc->device->PatBlt(RECT{x, y, x + 1, y + 1}, BrushValue{}, DSTINVERT, clip);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one row high, top and bottom are the same row, and a second inversion
        // would wipe the dots out.
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // Leaves out the first and last rows, whose corners the loop above has already done. For 0, 0,
    // 4, 3 this visits just row 1, where x = 3 is inverted and x = 0 is not.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    return TRUE;
}

// Draws up to two rings, the outer first, and shrinks a local copy after each one, so the inner
// ring and the middle start where the last ring ended. EDGE_RAISED with BF_RECT on 0, 0, 10, 10
// leaves 2, 2, 8, 8. The caller's rectangle changes only with BF_ADJUST.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr || rect == nullptr)
        return FALSE;
    RECT r = *rect;
    const bool flat = (flags & BF_FLAT) != 0, mono = (flags & BF_MONO) != 0;
    if (edge & BDR_OUTER) {
        COLORREF tl, br;
        // BF_MONO wins over BF_FLAT, and both win over raised or sunken; if both outer bits are
        // set, raised is taken.
        if (mono)
            tl = br = Text();
        else if (flat)
            tl = br = Shadow();
        else if (edge & BDR_RAISEDOUTER)
            tl = Light(), br = DarkShadow();
        else
            tl = Shadow(), br = Highlight();
        Ring(*dc, r, tl, br, flags);
        r = Inset(r, flags);
    }
    if (edge & BDR_INNER) {
        COLORREF tl, br;
        if (mono)
            tl = br = WindowColour();
        else if (flat)
            tl = br = Face();
        else if (edge & BDR_RAISEDINNER)
            tl = Highlight(), br = Shadow();
        else
            tl = DarkShadow(), br = Light();
        Ring(*dc, r, tl, br, flags);
        r = Inset(r, flags);
    }
    // With no edge bits set this fills the whole rectangle.
    if ((flags & BF_MIDDLE) && !IsEmpty(r))
        Fill(*dc, r, mono ? WindowColour() : Face());
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

// The low byte of state picks the shape and the higher bits alter it. Each case checks the shape
// before it draws anything, so an unsupported one breaks out to the ERROR_INVALID_PARAMETER at the
// end with the DC untouched. The caller's rectangle is only read.
BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr || rect == nullptr)
        return FALSE;
    const RECT r = *rect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    switch (type) {
    case DFC_SCROLL: {
        if ((state & 0xFF) <= DFCS_SCROLLRIGHT) {
            ScrollArrow(*dc, hdc, r, state);
            return TRUE;
        }
        if ((state & 0xFF) != DFCS_SCROLLSIZEGRIP)
            break;
        Fill(*dc, r, Face());
        // Three pairs of diagonals, highlight above shadow, towards the bottom-right corner.
        const int side = std::min(w, h);
        for (int k = 0; k < 3; ++k) {
            // For a side of 16, off is 15, 11 and 7, so the pairs have d = 14 and 13, 10 and 9, 6
            // and 5. Stopping below 2 keeps d from going negative in a small grip.
            const int off = side - 1 - 4 * k;
            if (off < 2)
                break;
            for (int j = 0; j < 2; ++j) {
                const int d = off - 1 - j;
                // Both ends are d + 1 steps apart in x and y, so the line is an exact diagonal,
                // and its last pixel lies in the rectangle's right column.
                Line(*dc, POINT{r.right - 1 - d, r.bottom - 1}, POINT{r.right, r.bottom - 2 - d},
                     j == 0 ? Highlight() : Shadow());
            }
        }
        return TRUE;
    }
    case DFC_BUTTON: {
        if ((state & 0xFF) != DFCS_BUTTONCHECK)
            break;
        // The box grows to 13 at most and is centred: in 20 by 16 it starts 3 from the left and 1
        // from the top.
        const int side = std::min({w, h, 13});
        const RECT box{r.left + (w - side) / 2, r.top + (h - side) / 2, r.left + (w - side) / 2 + side,
                       r.top + (h - side) / 2 + side};
        const bool flat = (state & (DFCS_FLAT | DFCS_MONO)) != 0;
        const COLORREF inside = (state & (DFCS_PUSHED | DFCS_INACTIVE)) ? Face() : WindowColour();
        Fill(*dc, box, inside);
        RECT edge = box;
        if (flat)
            DrawEdge(hdc, &edge, BDR_OUTER, BF_RECT | BF_MONO | BF_ADJUST);
        else
            DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        if (state & DFCS_CHECKED) {
            // A tick of three pixel rows' thickness across the middle of the box.
            const COLORREF ink = (state & DFCS_INACTIVE) ? Shadow() : Text();
            // In a box of 13 the tick starts at (3, 5), goes down to (5, 7) and up to (9, 3); the
            // second line starts on the pixel that the first leaves out. The stroke lengths are
            // fixed and do not shrink with the box.
            const int x = box.left + side / 4, y = box.top + side / 2 - 1;
            for (int t = 0; t < 3; ++t) {
                Line(*dc, POINT{x, y + t}, POINT{x + 2, y + 2 + t}, ink);
                Line(*dc, POINT{x + 2, y + 2 + t}, POINT{x + 7, y - 3 + t}, ink);
            }
        }
        return TRUE;
    }
    case DFC_CAPTION: {
        const UINT kind = state & 0xFF;
        if (kind != DFCS_CAPTIONCLOSE && kind != DFCS_CAPTIONMAX && kind != DFCS_CAPTIONRESTORE)
            break;
        Fill(*dc, r, Face());
        if (!(state & DFCS_FLAT)) {
            RECT edge = r;
            DrawEdge(hdc, &edge, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
        // The glyph in the middle square, a quarter of the size in from each side.
        const int side = std::min(w, h);
        // A side of 16 gives an inset of 4 and n = 8. At a side of 4 or less n is not positive,
        // and no cross is drawn.
        const int inset = std::max(2, side / 4);
        const int x0 = r.left + (w - side) / 2 + inset, y0 = r.top + (h - side) / 2 + inset;
        const int n = side - 2 * inset;
        const COLORREF ink = (state & DFCS_INACTIVE) ? Shadow() : Text();
        if (kind == DFCS_CAPTIONCLOSE) {
            for (int t = 0; t < 2 && n > 0; ++t) { // a cross two pixels thick
                Line(*dc, POINT{x0 + t, y0}, POINT{x0 + n + t, y0 + n}, ink);
                // Starts at n - 1 and ends at -1 because the end pixel is left out; both strokes
                // with their second pass then cover the columns x0 to x0 + n.
                Line(*dc, POINT{x0 + n - 1 + t, y0}, POINT{x0 - 1 + t, y0 + n}, ink);
            }
            return TRUE;
        }
        // A window's outline, its top two pixels thick; restore shows a smaller one behind, up and right.
        auto window = [&](int left, int top, int size) {
            if (size < 3)
                return;
            Fill(*dc, RECT{left, top, left + size, top + 2}, ink);
            Fill(*dc, RECT{left, top + size - 1, left + size, top + size}, ink);
            Fill(*dc, RECT{left, top, left + 1, top + size}, ink);
            Fill(*dc, RECT{left + size - 1, top, left + size, top + size}, ink);
        };
        if (kind == DFCS_CAPTIONMAX) {
            // The size n + 1 makes the outline span the same columns as the close cross.
            window(x0, y0, n + 1);
        } else {
            // With n = 8 each window is 9 * 2 / 3 = 6 wide, the back one 3 to the right and the
            // front one 3 down.
            const int small = (n + 1) * 2 / 3;
            window(x0 + n + 1 - small, y0, small);
            // Clears the front window's area first, or the back window's lines would show through
            // it.
            Fill(*dc, RECT{x0, y0 + n + 1 - small, x0 + small, y0 + n + 1}, Face());
            window(x0, y0 + n + 1 - small, small);
        }
        return TRUE;
    }
    case DFC_MENU: {
        const UINT kind = state & 0xFF;
        if (kind != DFCS_MENUARROW && kind != DFCS_MENUCHECK && kind != DFCS_MENUBULLET)
            break;
        // Takes the DC's text colour and not a system colour, so the caller decides how the menu
        // mark looks; DFCS_INACTIVE has no effect here.
        const COLORREF ink = GetTextColor(hdc);
        const int side = std::min(w, h);
        const int x0 = r.left + (w - side) / 2, y0 = r.top + (h - side) / 2;
        if (kind == DFCS_MENUCHECK) {
            // A tick three rows thick: down a third of the side, then up to the right.
            const int x = x0 + side / 4, y = y0 + side / 2 - 1, a = std::max(2, side / 6), b = std::max(4, side / 3);
            for (int t = 0; t < 3; ++t) {
                Line(*dc, POINT{x, y + t}, POINT{x + a, y + a + t}, ink);
                Line(*dc, POINT{x + a, y + a + t}, POINT{x + a + b + 1, y + a - b - 1 + t}, ink);
            }
        } else if (kind == DFCS_MENUBULLET) {
            // A round dot, a third of the side across, in the middle.
            const double radius = std::max(2, side / 3) / 2.0;
            const double cx = x0 + side / 2.0, cy = y0 + side / 2.0;
            for (int y = y0; y < y0 + side; ++y)
                for (int x = x0; x < x0 + side; ++x) {
                    // Tests pixel centres, hence the 0.5. With a side of 15 the radius is 2.5,
                    // giving a 5 by 5 dot without its corner pixels: there 2 * 2 + 2 * 2 = 8
                    // exceeds 6.25.
                    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                    if (dx * dx + dy * dy <= radius * radius)
                        Fill(*dc, RECT{x, y, x + 1, y + 1}, ink);
                }
        } else {
            // A solid triangle pointing right: columns shrinking by a pixel at each end.
            const int height = std::max(3, side / 2) | 1, left = x0 + (side - height / 2 - 1) / 2;
            const int top = y0 + (side - height) / 2;
            for (int c = 0; c <= height / 2; ++c)
                Fill(*dc, RECT{left + c, top + c, left + c + 1, top + height - c}, ink);
        }
        return TRUE;
    }
    default: break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Handles text only; other kinds and null data fail with ERROR_INVALID_PARAMETER. The brush, the
// callback and the width and height are ignored.
BOOL WINAPI DrawStateW(HDC hdc, HBRUSH, DRAWSTATEPROC, LPARAM data, WPARAM length, int x, int y, int, int,
                       UINT flags)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    if ((flags & 0x000F) != DST_TEXT || data == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* text = reinterpret_cast<LPCWSTR>(data);
    // A length of 0 means that the text ends at its terminator.
    const int count = length != 0 ? static_cast<int>(length) : static_cast<int>(std::wcslen(text));
    // Each setter returns the old value, kept for the end. Left and top alignment make x, y the
    // text's top-left corner whatever the DC had set.
    const int mode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF colour = GetTextColor(hdc);
    const UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    // Disabled text looks engraved: a highlight copy one unit right and down goes first, so that
    // the shadow copy drawn below covers it where they overlap.
    if (flags & DSS_DISABLED) {
        SetTextColor(hdc, Highlight());
        TextOutW(hdc, x + 1, y + 1, text, count);
        SetTextColor(hdc, Shadow());
    }
    TextOutW(hdc, x, y, text, count);
    SetTextColor(hdc, colour);
    SetTextAlign(hdc, align);
    SetBkMode(hdc, mode);
    return TRUE;
}
