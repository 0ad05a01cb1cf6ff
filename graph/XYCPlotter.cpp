/*
 * Draws scattered x-y points as markers or single pixels, with optional joining lines, a legend
 * row and a target box. XYCPlotter::OnDraw hands the view to the data, fetches the points, packs
 * them into PointDrawArgs and calls DrawCore, with EndHitMap after it when BeginHitMap agreed.
 * DrawCore turns values into pixels, enters visible points in the hit map and draws them, then
 * adds legend and target box on top. The shared counter drawingPass tells points drawn in this
 * call from those of earlier calls. The data's redrawPending and redrawRequested flags decide
 * whether the series is prepared afresh.
 */
#include "graph/XYCPlotter.h"

#include "graph/ClipLine.h"
#include "graph/PlotterPen.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>

namespace MGraph1 {

namespace {

int drawingPass = 0;

// DrawMarker stops at the first match, so the lowest set bit wins: flags 0x18 give shape 0x8.
// DrawLegendEntry counts set bits over the same table, so a new shape belongs here as well as in
// the switch.
constexpr uint32_t ShapeOrder[] = {0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400};

// The border comes from the pen already in dc, so the caller selects one first. The brush is taken
// out of dc before it is deleted, as GDI requires.
void Filled(HDC dc, COLORREF colour, const POINT* points, int count)
{
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(dc, brush);
    Polygon(dc, points, count);
    SelectObject(dc, old);
    DeleteObject(brush);
}

// Polyline does not close a figure, so the first point is added again at the end. The list must
// not be empty, since its first element is read.
void Outline(HDC dc, std::initializer_list<POINT> points)
{
    std::vector<POINT> closed(points);
    closed.push_back(*points.begin());
    Polyline(dc, closed.data(), static_cast<int>(closed.size()));
}

void Stroke(HDC dc, POINT from, POINT to)
{
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
}

} // namespace

void DrawMarker(HDC dc, int px, int py, int mw, int mh, COLORREF colour, uint32_t flags, float lineWidth)
{
    // Half sizes are cut to whole pixels: a width of 3 gives 7. Shapes 0x80, 0x100 and 0x400 reach
    // twice the size instead, while the outlined diamond 0x200 shares these values.
    const int f = static_cast<int>(2.5 * mw);
    const int e = static_cast<int>(2.5 * mh);
    uint32_t shape = 0;
    for (const uint32_t bit : ShapeOrder)
        if ((flags & bit) != 0) {
            shape = bit;
            break;
        }
    switch (shape) {
    case 0x8: {
        const POINT p[] = {{px, py - e}, {px - f, py + e}, {px + f, py + e}};
        Filled(dc, colour, p, 3);
        break;
    }
    case 0x10: {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ old = SelectObject(dc, brush);
        Rectangle(dc, px - f, py - e, px + f, py + e);
        SelectObject(dc, old);
        DeleteObject(brush);
        break;
    }
    case 0x20: {
        const POINT p[] = {{px - f, py}, {px, py + e}, {px + f, py}, {px, py - e}};
        Filled(dc, colour, p, 4);
        break;
    }
    case 0x40: {
        const POINT p[] = {{px, py + e}, {px - f, py - e}, {px + f, py - e}};
        Filled(dc, colour, p, 3);
        break;
    }
    case 0x80: Outline(dc, {{px, py - 2 * mh}, {px - 2 * mw, py + 2 * mh}, {px + 2 * mw, py + 2 * mh}}); break;
    case 0x100:
        Outline(dc, {{px - 2 * mw, py - 2 * mh},
                     {px + 2 * mw, py - 2 * mh},
                     {px + 2 * mw, py + 2 * mh},
                     {px - 2 * mw, py + 2 * mh}});
        break;
    case 0x200: Outline(dc, {{px - f, py}, {px, py + e}, {px + f, py}, {px, py - e}}); break;
    case 0x400: Outline(dc, {{px, py + 2 * mh}, {px - 2 * mw, py - 2 * mh}, {px + 2 * mw, py - 2 * mh}}); break;
    default: {
        // LineTo leaves out the end pixel, so a thin cross aims one step further. With lineWidth
        // 1, g is 1 and a width of 2 runs from px - 2 to px + 3, filling px - 2 to px + 2. Thicker
        // lines need less: width 2 gives g = 0.
        const int g = 2 - static_cast<int>(lineWidth);
        Stroke(dc, {px - mw, py + mh}, {px + g + mw, py - g - mh});
        Stroke(dc, {px - mw, py - mh}, {px + g + mw, py + mh + g});
        break;
    }
    }
}

void XYCPlotterBase::OnDomainChanged()
{
    // The zero pair passed for the range fails PushViewIntoData's max > min test, so the range
    // held by the data stays as it is. OnRangeChanged does the same for the domain.
    if (auto* d = GetXYCData())
        PushViewIntoData(*d, domainMin, domainMax, 0, 0);
}

void XYCPlotterBase::OnRangeChanged()
{
    if (auto* d = GetXYCData())
        PushViewIntoData(*d, 0, 0, rangeMin, rangeMax);
}

void XYCPlotterBase::OnDataAttached()
{
    if (auto* d = GetXYCData())
        PushViewIntoData(*d, domainMin, domainMax, rangeMin, rangeMax);
}

bool XYCPlotterBase::HasChanged()
{
    // Without data this answers true, whereas NeedsFullRedraw then goes by dirty alone.
    const auto* d = GetXYCData();
    return d == nullptr || d->redrawPending;
}

bool XYCPlotterBase::NeedsFullRedraw()
{
    const auto* d = GetXYCData();
    return dirty || (d != nullptr && (d->redrawPending || d->redrawRequested));
}

void XYCPlotterBase::DrawTargetBox(HDC dc, const PointDrawArgs& a, XYCPlotDataBase& target)
{
    // Both coordinates must be finite and set; one NoTarget is enough to draw no box.
    if (!std::isfinite(target.targetX) || !std::isfinite(target.targetY) || target.targetX == NoTarget ||
        target.targetY == NoTarget || xPixelMap == nullptr || yPixelMap == nullptr)
        return;
    const RECT& plot = a.plotRect;
    const long long cx = ClampToPixel(plot.left + (target.targetX + xPixelMap->offset) * xPixelMap->scale);
    const long long cy = ClampToPixel(plot.top + (target.targetY + yPixelMap->offset) * yPixelMap->scale);
    long long half = static_cast<long long>(a.markerWidth) * target.targetBoxScale * 4;
    long long halfHeight = static_cast<long long>(a.markerHeight) * target.targetBoxScale * 4;
    // The box shrinks evenly about its centre to stay inside the right and bottom edges. With
    // plot.right 200, cx 190 and half 16, half becomes 9 and the right side lands on 199.
    half = std::min(half, plot.right - 1 - cx);
    halfHeight = std::min(halfHeight, plot.bottom - 1 - cy);
    // A box shrunk to a pixel or less, or centred on or beyond the plot's border, is left out.
    if (half <= 1 || halfHeight <= 1 || cx <= plot.left + 1 || cy <= plot.top + 1 || cx >= plot.right - 1 ||
        cy >= plot.bottom - 1)
        return;
    HPEN pen = CreatePen(penStyle, static_cast<int>(lineWidth), target.targetBoxColour);
    HGDIOBJ old = SelectObject(dc, pen);
    const int l = static_cast<int>(cx - half), r = static_cast<int>(cx + half);
    const int t = static_cast<int>(cy - halfHeight), b = static_cast<int>(cy + halfHeight);
    Outline(dc, {{l, t}, {r, t}, {r, b}, {l, b}});
    SelectObject(dc, old);
    DeleteObject(pen);
}

void XYCPlotterBase::DrawLegendEntry(HDC dc, XYCPlotDataBase& d, int x, int top, int mw, int mh, COLORREF colour,
                                     uint32_t flags)
{
    const int points = 9;
    const bool display = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
    // The negative height asks for character height without internal leading: 9 points at 96 dpi
    // give -12. Devices other than a raster display are limited to TrueType fonts.
    HFONT font = CreateFontW(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, display ? OUT_DEFAULT_PRECIS : OUT_TT_ONLY_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg 2");
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int rowHeight = static_cast<int>(tm.tmHeight * 1.5);
    const int sampleWidth = 15 * tm.tmAveCharWidth;
    // The first shape bit places the row; every further shape bit moves it on by a row per legend index.
    int further = -1;
    for (const uint32_t bit : ShapeOrder)
        further += (flags & bit) != 0;
    // With index 2 and one shape bit, or none, the row lies 3 row heights below top. A second
    // shape bit adds 1 * 2 rows, making 5.
    const int y = top + rowHeight * (d.legendIndex + 1) + std::max(0, further) * rowHeight * d.legendIndex;
    Stroke(dc, {x + rowHeight, y}, {x + sampleWidth, y});
    // TextOutW places text by the alignment set in dc, so top-left is set for the label to be
    // centred on the sample line, and the old setting is put back afterwards.
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    TextOutW(dc, x + sampleWidth + rowHeight / 2, y - tm.tmHeight / 2, d.label.c_str(),
             static_cast<int>(d.label.size()));
    SetTextAlign(dc, oldAlign);
    DrawMarker(dc, x + rowHeight + (sampleWidth - rowHeight) / 2, y, mw, mh, colour, flags, lineWidth);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    // The width is estimated, not measured: 10 characters averaging 6 pixels count as 78. The
    // extents below only widen, so several entries add up to one common area.
    const int labelWidth = static_cast<int>(1.3 * static_cast<double>(d.label.size() * tm.tmAveCharWidth));
    d.legendLeft = std::min(d.legendLeft, x + rowHeight);
    d.legendRight = std::max(d.legendRight, x + sampleWidth + rowHeight / 2 + 1 + labelWidth);
    d.legendTop = std::min(d.legendTop, rowHeight - rowHeight / 2);
    d.legendBottom = std::max(d.legendBottom, y + rowHeight / 2);
    d.legendRowHeight = std::max(d.legendRowHeight, rowHeight);
}

int XYCPlotter::CurrentPass() { return drawingPass; }

void XYCPlotter::OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect)
{
    XYCPlotData* d = GetPointData();
    if (d == nullptr)
        return;
    // The view goes in before the fetch, so the data knows the ranges it is about to be drawn
    // with.
    PushViewIntoData(*d, domainMin, domainMax, rangeMin, rangeMax);
    PointDrawArgs a{plotRect, frameRect};
    const COLORREF* colours = nullptr;
    COLORREF single = 0;
    uint32_t flags = 0;
    bool rebuild = true;
    // A request alone fetches the points without PrepareSeries and keeps the hit map. A pending
    // redraw, or a call with neither flag set, prepares the series and clears the map. When a
    // fetch fails, nothing is drawn and this method leaves both flags as they were.
    if (!d->redrawPending && d->redrawRequested) {
        if (!d->GetPoints(series, a.count, a.indexBase, a.xs, a.ys, colours, single, flags)) {
            dirty = false;
            return;
        }
        d->redrawRequested = false;
        rebuild = false;
    } else if (!d->PrepareSeries(series) ||
               !d->GetPoints(series, a.count, a.indexBase, a.xs, a.ys, colours, single, flags)) {
        dirty = false;
        return;
    }
    d->redrawPending = false;
    a.domainMin = domainMin;
    a.domainMax = domainMax;
    a.rangeMin = rangeMin;
    a.rangeMax = rangeMax;
    a.colours = colours;
    // Stride 0 marks a single-colour series, which is what lets DrawCore batch its lines.
    a.stride = colours != nullptr ? 1 : 0;
    a.colour = colours != nullptr ? colour : single;
    a.markers = (flags & PointFlags::Marker) != 0;
    a.joinLines = (flags & PointFlags::JoinLines) != 0;
    a.flags = flags;
    HDC metrics = dc2 != nullptr ? dc2 : dc;
    // Points become pixels at the resolution of dc2 when there is one, and never less than 2: 2
    // points give 2 pixels at 96 dpi and 16 at 600 dpi.
    a.markerWidth = std::max(2, static_cast<int>(GetDeviceCaps(metrics, LOGPIXELSX) * markerWidth / 72));
    a.markerHeight = std::max(2, static_cast<int>(GetDeviceCaps(metrics, LOGPIXELSY) * markerHeight / 72));
    if (rebuild)
        d->ClearHitMap();
    int out = 0;
    // Only when the map opens does DrawCore receive it, and only then is EndHitMap called.
    if (d->BeginHitMap(std::abs(plotRect.right - plotRect.left), std::abs(plotRect.bottom - plotRect.top), out))
        a.hitMap = d;
    DrawCore(dc, a);
    if (a.hitMap != nullptr)
        d->EndHitMap();
    dirty = false;
}

void XYCPlotter::DrawCore(HDC dc, const PointDrawArgs& a)
{
    // The pass advances before the early return, so even a call that draws nothing uses up a
    // number.
    ++drawingPass;
    if (a.count <= 0 || xPixelMap == nullptr || yPixelMap == nullptr || a.xs == nullptr || a.ys == nullptr)
        return;
    const RECT& plot = a.plotRect;
    const RECT clip{plot.left + 1, plot.top, plot.right, plot.bottom - 1};
    // One colour: lines and marks share it, so the lines may wait in batches without changing the picture.
    PlotterPen pen(dc, penStyle, lineWidth, a.stride == 0);
    const bool record = (a.flags & PointFlags::NoHitMap) == 0 && a.hitMap != nullptr;
    bool havePrevious = false;
    double previousX = 0, previousY = 0;
    bool previousOutside = false;
    COLORREF lastColour = a.colour;
    for (int i = 0; i < a.count; ++i) {
        const COLORREF colour = a.colours != nullptr ? a.colours[static_cast<std::size_t>(i) * a.stride] : a.colour;
        lastColour = colour;
        // The offset is added in data units before scaling: with left 40, offset -10 and scale 5,
        // an x of 12 lands on 40 + 2 * 5 = 50.
        const double px = plot.left + (a.xs[i] + xPixelMap->offset) * xPixelMap->scale;
        const double py = plot.top + (a.ys[i] + yPixelMap->offset) * yPixelMap->scale;
        // A point with no x is not drawn; one with no y shows as a stroke at the top edge. Neither joins a
        // line nor enters the hit map.
        if (std::isnan(px) || std::isnan(py)) {
            if (!std::isnan(px) && a.markers && px >= plot.left && px < plot.right) {
                pen.Use(colour);
                const int x = ClampToPixel(px);
                pen.Segment({x - a.markerWidth, plot.top}, {x + a.markerWidth + 1, plot.top});
            }
            // Forgetting the previous point leaves a gap, so the neighbours on either side are not
            // joined across it.
            havePrevious = false;
            continue;
        }
        // Right edge and last row count as outside: with bottom 100, a py of 98.9 is inside and 99
        // is not.
        const bool outside = px < plot.left || px >= plot.right || py < plot.top || py >= plot.bottom - 1;
        bool skip = false;
        if (record && !outside) {
            const int cellX = ClampToPixel(px - plot.left);
            const int cellY = ClampToPixel(py - plot.top);
            GraphHitRecord held;
            const bool occupied = a.hitMap->GetPointAt(cellX, cellY, &held);
            // A point on a pixel already taken in this pass by the same colour is not drawn again,
            // though MarkPoint still reports it. The pass test matters because a kept map holds
            // records of earlier draws, which must not suppress new markers.
            skip = occupied && held.pass == drawingPass && held.colour == colour;
            const double x = a.xs[i], y = a.ys[i];
            if (occupied)
                a.hitMap->MarkPoint(cellX, cellY, x, y, a.indexBase + i, colour, drawingPass);
            else
                a.hitMap->AddPointRecord(cellX, cellY,
                                         GraphHitRecord{-1, 0, x, y, a.indexBase + i, drawingPass, colour, 0});
        }
        if (a.joinLines && havePrevious) {
            LineSegment s{static_cast<float>(previousX), static_cast<float>(previousY), static_cast<float>(px),
                          static_cast<float>(py)};
            // Two inside ends need no clipping. Otherwise the line may still cross the plot, even
            // with both ends outside, and ClipLine decides whether a part is left to draw.
            if (!outside && !previousOutside) {
                pen.Use(colour);
                pen.Segment({ClampToPixel(previousX), ClampToPixel(previousY)}, {ClampToPixel(px), ClampToPixel(py)});
            } else if (ClipLine(s, clip)) {
                pen.Use(colour);
                pen.Segment({ClampToPixel(s.x1), ClampToPixel(s.y1)}, {ClampToPixel(s.x2), ClampToPixel(s.y2)});
            }
        }
        if (!skip && !outside) {
            // Needed for filled shapes too, because their borders, like outlines and crosses, are
            // drawn with the pen in dc.
            pen.Use(colour);
            if (!a.markers)
                SetPixel(dc, ClampToPixel(px), ClampToPixel(py), colour);
            else
                DrawMarker(dc, ClampToPixel(px), ClampToPixel(py), a.markerWidth, a.markerHeight, colour, a.flags,
                           lineWidth);
        }
        // Outside points are remembered as well, unclamped, so a line coming in from beyond the
        // edge keeps its true slope.
        havePrevious = true;
        previousX = px;
        previousY = py;
        previousOutside = outside;
    }
    // Lines still waiting in a batch must reach dc now, or they would be painted over the legend
    // and target box.
    pen.Flush();
    if ((a.flags & PointFlags::Legend) != 0)
        if (auto* d = GetXYCData())
            DrawLegendEntry(dc, *d, plot.left + 1, plot.top, a.markerWidth, a.markerHeight, lastColour, a.flags);
    if (auto* target = GetXYCData())
        DrawTargetBox(dc, a, *target);
    dirty = false;
}

} // namespace MGraph1
