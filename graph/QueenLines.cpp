/*
 * Draws queens as squares, as lines across the plot, as lines with a value label and as box sides
 * cut to the stretch between two partner queens. Data positions become pixels through PixelX or
 * PixelY and then Pixel, and a line whose pixel falls outside the plot is skipped. Live lines and
 * labels stand at x or y, ghost lines at x0 or y0. A box side first finds its visible segment with
 * Place, then DrawFittedLabel drops a label that does not fit or crowds the one it yields to.
 */
#include "graph/QueenLines.h"

#include "graph/YCPlotter.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cwchar>

namespace MGraph1 {

namespace {

constexpr COLORREF LabelledColour = 0x0000FF;
constexpr COLORREF LabelledTrackColour = 0xDCDCDC;

int Pixel(double value) { return ClampToPixel(value); }

// Text in font at (x, y) with align, in colour on a transparent background; the DC is left as it was.
void Label(HDC dc, HFONT font, COLORREF colour, UINT align, int x, int y, const std::wstring& text)
{
    if (text.empty())
        return;
    HGDIOBJ oldFont = SelectObject(dc, font);
    const UINT oldAlign = SetTextAlign(dc, align);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, colour);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SetTextAlign(dc, oldAlign);
    SelectObject(dc, oldFont);
}

struct TextExtent {
    int width, ascent, descent;
};

// text's width, ascent and descent in font on dc.
TextExtent MeasureText(HDC dc, HFONT font, const std::wstring& text)
{
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    return {size.cx, metrics.tmAscent, metrics.tmDescent};
}

// Two boxes share a pixel.
bool Overlap(const RECT& a, const RECT& b)
{
    // Right and bottom lie outside a RECT, so boxes spanning 0 to 10 and 10 to 20 do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A label box comes within a space's width (in font) of the other's: two such numbers would read as one.
bool TooClose(HDC dc, HFONT font, const RECT& box, const RECT& other)
{
    // With a space 4 wide, another box from 100 to 130 grows to 96 to 134: a box ending at 96
    // still passes, one ending at 97 is too close.
    const int space = MeasureText(dc, font, L" ").width;
    const RECT widened{other.left - space, other.top - space, other.right + space, other.bottom + space};
    return Overlap(box, widened);
}

// The rows (or columns) between two partner positions in pixels, inclusive, cut to [first, last];
// false when nothing of it lies there.
bool Span(double a, double b, int first, int last, int& from, int& to)
{
    // The partners may come in either order. Rows 250 and 30 in a plot from 40 to 199 give 40 to
    // 199; rows 10 and 20 give 40 to 20, hence false, and from and to are then no use.
    const double lo = std::min(a, b), hi = std::max(a, b);
    from = std::max(first, Pixel(lo));
    to = std::min(last, Pixel(hi));
    return from <= to;
}

// Squared distance of v beyond [min(a, b), max(a, b)].
double Beyond(double v, double a, double b)
{
    // Squared so that it can be added to a squared distance: 25 against 30 to 50 gives 25,
    // anything inside gives 0.
    const double lo = std::min(a, b), hi = std::max(a, b);
    const double d = v < lo ? lo - v : (v > hi ? v - hi : 0.0);
    return d * d;
}

} // namespace

std::wstring FormatAxisNumber(double value, int digits)
{
    // The digits are significant ones: with 4, 1234.56 reads 1235 and 123456 reads 1.235e+05.
    // Their number must stay small enough for 64 characters with the terminator.
    wchar_t text[64];
    std::swprintf(text, std::size(text), L"%.*g", digits, value);
    return text;
}

// --- QueenFont ---

void QueenFont::Reset()
{
    // The font must not be selected into a DC at this point; the functions here select the old one
    // back after use.
    if (font_ != nullptr)
        DeleteObject(font_);
    font_ = nullptr;
}

int QueenFont::Build(HDC dc, int points, int escapement)
{
    Reset();
    HDC target = dc != nullptr ? dc : GetDC(nullptr);
    // Points to pixels: 8 points at 96 dpi are 10.67, rounded to 11. The minus sign asks for
    // character height instead of cell height.
    const int height = -MulDiv(points, GetDeviceCaps(target, LOGPIXELSY), 72);
    // Angles are in tenths of a degree, so 900 makes text run upwards.
    font_ = CreateFontW(height, 0, escapement, escapement, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                        L"MS Shell Dlg 2");
    HGDIOBJ old = SelectObject(target, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(target, &metrics);
    SelectObject(target, old);
    if (dc == nullptr)
        ReleaseDC(nullptr, target);
    return metrics.tmHeight;
}

// --- QueenBlob ---

QueenBlob::QueenBlob(COLORREF colour, int32_t id, COLORREF trackColour) : Queen(id)
{
    this->colour = colour;
    this->trackColour = trackColour;
}

// LineTo leaves out the end point, so callers pass one pixel past the last one. Dashed styles such
// as PS_DASHDOT need the pen width of 1.
void QueenBlob::Line(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2, int style)
{
    HPEN pen = CreatePen(style, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

double QueenBlob::HitDistance(double x, double y)
{
    const double dx = x - CommittedPixelX(), dy = y - CommittedPixelY();
    return dx * dx + dy * dy;
}

void QueenBlob::OnDraw(HDC dc, HDC, const RECT& plot, const RECT&)
{
    // The live square comes second and covers the committed one while both coincide.
    const std::pair<COLORREF, std::pair<double, double>> squares[] = {{trackColour, {x0, y0}}, {colour, {x, y}}};
    for (const auto& [c, at] : squares) {
        const int px = Pixel(PixelX(plot, at.first)), py = Pixel(PixelY(plot, at.second));
        // FillRect leaves out right and bottom, so this is 11 pixels wide with px in the middle:
        // 95 to 105 for 100.
        const RECT square{px - 5, py - 5, px + 6, py + 6};
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc, &square, brush);
        DeleteObject(brush);
    }
}

// --- QueenLineV / QueenLineH ---

QueenLineV::QueenLineV(COLORREF colour, int32_t id, COLORREF trackColour) : QueenBlob(colour, id, trackColour)
{
    // Built for the screen, as no DC is at hand here; 900 lays the text along the line.
    labelFont_.Build(nullptr, labelPointSize, 900);
}

double QueenLineV::HitDistance(double x, double)
{
    // Only the horizontal distance counts, so the line can be grabbed anywhere along its height.
    // The parameter hides the live x.
    const double dx = x - CommittedPixelX();
    return dx * dx;
}

void QueenLineV::OnDraw(HDC dc, HDC, const RECT& plot, const RECT&)
{
    const int px = Pixel(PixelX(plot, x));
    if (px < plot.left || px >= plot.right)
        return;
    Line(dc, colour, px, plot.top, px, plot.bottom);
    DrawLabel(dc, plot, px);
}

void QueenLineV::DrawTrackGhost(HDC dc, HDC, const RECT& plot, const RECT&)
{
    const int px = Pixel(PixelX(plot, x0));
    if (px >= plot.left && px < plot.right)
        Line(dc, trackColour, px, plot.top, px, plot.bottom);
}

void QueenLineV::DrawLabel(HDC dc, const RECT& plot, int px)
{
    // The rotated text has its bottom edge towards the line, so it stands 2 pixels to its left and
    // runs up from 5 above the plot's bottom.
    Label(dc, labelFont_.Handle(), colour, TA_LEFT | TA_BOTTOM, px - 2, plot.bottom - 5, label);
}

QueenLineH::QueenLineH(COLORREF colour, int32_t id, COLORREF trackColour) : QueenBlob(colour, id, trackColour)
{
    labelFont_.Build(nullptr, labelPointSize, 0);
}

double QueenLineH::HitDistance(double, double y)
{
    const double dy = y - CommittedPixelY();
    return dy * dy;
}

void QueenLineH::OnDraw(HDC dc, HDC, const RECT& plot, const RECT&)
{
    const int py = Pixel(PixelY(plot, y));
    if (py < plot.top || py >= plot.bottom)
        return;
    Line(dc, colour, plot.left, py, plot.right, py);
    DrawLabel(dc, plot, py);
}

void QueenLineH::DrawTrackGhost(HDC dc, HDC, const RECT& plot, const RECT&)
{
    const int py = Pixel(PixelY(plot, y0));
    if (py >= plot.top && py < plot.bottom)
        Line(dc, trackColour, plot.left, py, plot.right, py);
}

void QueenLineH::DrawLabel(HDC dc, const RECT& plot, int py)
{
    Label(dc, labelFont_.Handle(), colour, TA_LEFT | TA_BOTTOM, plot.left + 2, py, label);
}

// --- labelled lines ---

QueenLineVLabelled::QueenLineVLabelled(int32_t id) : QueenLineV(LabelledColour, id, LabelledTrackColour)
{
    // Virtual calls in a constructor stop at this class, so a derived class with its own metrics
    // must update them itself.
    QueenLineVLabelled::UpdateLabelMetrics();
}

void QueenLineVLabelled::DrawLabel(HDC dc, const RECT& plot, int px)
{
    // Must match the box LabelBox computes, or the fit tests check the wrong place.
    Label(dc, valueFont_.Handle(), colour, TA_CENTER | TA_BASELINE, px, plot.top - 2, LabelText());
}

std::wstring QueenLineVLabelled::LabelText() const
{
    // The live position in display units: offset 0 and scale 0.001 show 1500 as 1.5.
    return FormatAxisNumber((x + xUnitMap->offset) * xUnitMap->scale, 4);
}

bool QueenLineVLabelled::LabelBox(HDC dc, const RECT& plot, const RECT& frame, int px, RECT& box) const
{
    const std::wstring text = LabelText();
    const TextExtent extent = MeasureText(dc, valueFont_.Handle(), text);
    // Centred on the line, its baseline 2 pixels above the plot.
    box.left = px - extent.width / 2;
    box.right = box.left + extent.width;
    box.top = plot.top - 2 - extent.ascent;
    box.bottom = plot.top - 2 + extent.descent;
    // Only the sides are tested, not the top; box is filled in either way.
    return box.left >= frame.left && box.right <= frame.right;
}

void QueenLineVLabelled::DrawFittedLabel(HDC dc, const RECT& plot, const RECT& frame, int px, const RECT* other)
{
    // A label that fails is left out whole rather than moved or clipped.
    RECT box{};
    if (!LabelBox(dc, plot, frame, px, box) || (other != nullptr && TooClose(dc, valueFont_.Handle(), box, *other)))
        return;
    DrawLabel(dc, plot, px);
}

QueenLineHLabelled::QueenLineHLabelled(int32_t id) : QueenLineH(LabelledColour, id, LabelledTrackColour)
{
    QueenLineHLabelled::UpdateLabelMetrics();
}

void QueenLineHLabelled::DrawTrackGhost(HDC dc, HDC, const RECT& plot, const RECT&)
{
    const int py = Pixel(PixelY(plot, y0));
    // Unlike in QueenLineH, a ghost on the top row is not drawn.
    if (py > plot.top && py < plot.bottom)
        Line(dc, trackColour, plot.left, py, plot.right, py);
}

void QueenLineHLabelled::DrawLabel(HDC dc, const RECT& plot, int py)
{
    // Centred on the line: a text height of 13 starts 6 pixels above it.
    Label(dc, valueFont_.Handle(), colour, TA_LEFT | TA_TOP, plot.right + 2, py - textHeight_ / 2, LabelText());
}

std::wstring QueenLineHLabelled::LabelText() const
{
    return FormatAxisNumber((y + yUnitMap->offset) * yUnitMap->scale, 4);
}

bool QueenLineHLabelled::LabelBox(HDC dc, const RECT& plot, const RECT& frame, int py, RECT& box) const
{
    const TextExtent extent = MeasureText(dc, valueFont_.Handle(), LabelText());
    box.left = plot.right + 2;
    box.right = box.left + extent.width;
    box.top = py - textHeight_ / 2;
    box.bottom = box.top + extent.ascent + extent.descent;
    return box.right <= frame.right;
}

void QueenLineHLabelled::DrawFittedLabel(HDC dc, const RECT& plot, const RECT& frame, int py, const RECT* other)
{
    RECT box{};
    if (!LabelBox(dc, plot, frame, py, box) || (other != nullptr && TooClose(dc, valueFont_.Handle(), box, *other)))
        return;
    DrawLabel(dc, plot, py);
}

int QueenLineHLabelled::TextWidth(const std::wstring& text) const
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, valueFont_.Handle());
    SIZE size{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

// --- box sides ---

double QueenLineVBoxSide::HitDistance(double px, double py)
{
    // Squared distance to the segment: 3 columns beside it and 4 rows past its end give 9 + 16 =
    // 25. Lacking a partner, the line counts at full height.
    double d = QueenLineV::HitDistance(px, py);
    if (partner1 != nullptr && partner2 != nullptr) {
        // Relative to the plot like py, so PixelY, which adds plot.top, does not fit here.
        const auto row = [&](const Queen* q) { return (q->y0 + yPixelMap->offset) * yPixelMap->scale; };
        d += Beyond(py, row(partner1), row(partner2));
    }
    return d;
}

bool QueenLineVBoxSide::Place(const RECT& plot, int& px, int& from, int& to) const
{
    px = Pixel(PixelX(plot, x));
    if (px < plot.left || px >= plot.right)
        return false;
    // Last row inside, as Span works with inclusive ends. Without both partners the side keeps the
    // full height.
    from = plot.top, to = plot.bottom - 1;
    return partner1 == nullptr || partner2 == nullptr ||
           Span(PixelY(plot, partner1->y), PixelY(plot, partner2->y), plot.top, plot.bottom - 1, from, to);
}

bool QueenLineVBoxSide::ShownLabelBox(HDC dc, const RECT& plot, const RECT& frame, RECT& box) const
{
    int px = 0, from = 0, to = 0;
    // Looks at position only, not at whether that label yields in turn; two sides yielding to each
    // other would both lose their labels when close.
    return visible && Place(plot, px, from, to) && LabelBox(dc, plot, frame, px, box);
}

void QueenLineVBoxSide::OnDraw(HDC dc, HDC, const RECT& plot, const RECT& frame)
{
    int px = 0, from = 0, to = 0;
    if (!Place(plot, px, from, to))
        return;
    Line(dc, colour, px, from, px, to + 1);
    RECT other{};
    const bool yields = labelYieldsTo != nullptr && labelYieldsTo->ShownLabelBox(dc, plot, frame, other);
    DrawFittedLabel(dc, plot, frame, px, yields ? &other : nullptr);
}

void QueenLineVBoxSide::DrawTrackGhost(HDC dc, HDC, const RECT& plot, const RECT&)
{
    // The ghost lies between the partners' committed positions, so it shows the box as it was
    // before the drag.
    int from = plot.top, to = plot.bottom - 1;
    bool segment = partner1 == nullptr || partner2 == nullptr ||
                   Span(PixelY(plot, partner1->y0), PixelY(plot, partner2->y0), plot.top, plot.bottom - 1, from, to);
    const int committed = Pixel(PixelX(plot, x0));
    segment = segment && committed >= plot.left && committed < plot.right;
    if (segment)
        Line(dc, trackColour, committed, from, committed, to + 1);
    // A dash-dot guide at the live position leads from the label's edge of the plot to the
    // segment.
    const int live = Pixel(PixelX(plot, x));
    if (live < plot.left || live >= plot.right)
        return;
    // Up to just above the segment, or the whole height when the segment does not show.
    Line(dc, sideColour, live, plot.top, live, segment ? from : plot.bottom, PS_DASHDOT);
}

double QueenLineHBoxSide::HitDistance(double px, double py)
{
    // Same sum as for the vertical side, with columns in place of rows.
    double d = QueenLineH::HitDistance(px, py);
    if (partner1 != nullptr && partner2 != nullptr) {
        const auto column = [&](const Queen* q) { return (q->x0 + xPixelMap->offset) * xPixelMap->scale; };
        d += Beyond(px, column(partner1), column(partner2));
    }
    return d;
}

bool QueenLineHBoxSide::Place(const RECT& plot, int& py, int& from, int& to) const
{
    py = Pixel(PixelY(plot, y));
    if (py < plot.top || py >= plot.bottom)
        return false;
    from = plot.left, to = plot.right - 1;
    return partner1 == nullptr || partner2 == nullptr ||
           Span(PixelX(plot, partner1->x), PixelX(plot, partner2->x), plot.left, plot.right - 1, from, to);
}

bool QueenLineHBoxSide::ShownLabelBox(HDC dc, const RECT& plot, const RECT& frame, RECT& box) const
{
    int py = 0, from = 0, to = 0;
    return visible && Place(plot, py, from, to) && LabelBox(dc, plot, frame, py, box);
}

void QueenLineHBoxSide::OnDraw(HDC dc, HDC, const RECT& plot, const RECT& frame)
{
    int py = 0, from = 0, to = 0;
    if (!Place(plot, py, from, to))
        return;
    Line(dc, colour, from, py, to + 1, py);
    RECT other{};
    const bool yields = labelYieldsTo != nullptr && labelYieldsTo->ShownLabelBox(dc, plot, frame, other);
    DrawFittedLabel(dc, plot, frame, py, yields ? &other : nullptr);
}

void QueenLineHBoxSide::DrawTrackGhost(HDC dc, HDC, const RECT& plot, const RECT&)
{
    int from = plot.left, to = plot.right - 1;
    bool segment = partner1 == nullptr || partner2 == nullptr ||
                   Span(PixelX(plot, partner1->x0), PixelX(plot, partner2->x0), plot.left, plot.right - 1, from, to);
    const int committed = Pixel(PixelY(plot, y0));
    segment = segment && committed >= plot.top && committed < plot.bottom;
    if (segment)
        Line(dc, trackColour, from, committed, to + 1, committed);
    // The guide runs to the right edge, because this label stands there; with the segment ending
    // at the last column it has no length.
    const int live = Pixel(PixelY(plot, y));
    if (live < plot.top || live >= plot.bottom)
        return;
    // From just right of the segment, or across the whole width when the segment does not show.
    Line(dc, sideColour, segment ? to + 1 : plot.left, live, plot.right, live, PS_DASHDOT);
}

} // namespace MGraph1
