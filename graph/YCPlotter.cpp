/*
 * Draws a series of evenly spaced values as a joined line, with small crosses where markers are
 * wanted. OnDraw calls MapSeries, which pushes the view into the data, fetches the series and
 * passes it through DrawFetched to DrawSeries. YCPlotterEx has its own MapSeries, where a flag
 * from the data decides on markers instead of the point count. PushViewIntoData also serves the
 * x-y plotters.
 */
#include "graph/YCPlotter.h"

#include "graph/ClipLine.h"
#include "graph/PlotterPen.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <vector>

namespace MGraph1 {

// Each axis is handled on its own, and a pair whose max is not above its min is ignored, which
// lets callers pass 0, 0 to leave an axis alone. SetChanged is called only for a real difference,
// so redrawing an unchanged view does not mark the data as changed.
void PushViewIntoData(PlotDataBase& data, double domainMin, double domainMax, double rangeMin, double rangeMax)
{
    if (domainMax > domainMin && (domainMin != data.domainMin || domainMax != data.domainMax)) {
        data.domainMin = domainMin;
        data.domainMax = domainMax;
        data.SetChanged(true);
    }
    if (rangeMax > rangeMin && (rangeMin != data.rangeMin || rangeMax != data.rangeMax)) {
        data.rangeMin = rangeMin;
        data.rangeMax = rangeMax;
        data.SetChanged(true);
    }
}

void YCPlotter::OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect)
{
    MapSeries(dc, dc2, plotRect, frameRect);
    dirty = false;
}

bool YCPlotter::NeedsFullRedraw()
{
    const auto* base = dynamic_cast<PlotDataBase*>(data);
    return dirty || (base != nullptr && base->redrawPending);
}

void YCPlotter::MapSeries(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect)
{
    auto* series = dynamic_cast<YCPlotData*>(data);
    if (series == nullptr)
        return;
    PushViewIntoData(*series, domainMin, domainMax, rangeMin, rangeMax);
    SeriesDrawArgs args{plotRect, frameRect};
    // Crosses appear only while points are sparse: on a plot 400 pixels wide, 99 points get them
    // and 100 do not. If the fetch fails, redrawPending is not cleared here.
    if (series->GetSeries(this->series, args.count, args.x0, args.dx, args.values, args.colours, args.colour))
        DrawFetched(dc, dc2, *series, args, args.count < (plotRect.right - plotRect.left) / 4);
    dirty = false;
}

void YCPlotterEx::MapSeries(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect)
{
    auto* series = dynamic_cast<YCPlotDataEx*>(data);
    if (series == nullptr)
        return;
    PushViewIntoData(*series, domainMin, domainMax, rangeMin, rangeMax);
    SeriesDrawArgs args{plotRect, frameRect};
    uint32_t flags = 0;
    if (series->GetSeriesEx(this->series, args.count, args.x0, args.dx, args.values, args.colours, args.colour,
                            flags))
        DrawFetched(dc, dc2, *series, args, (flags & YCPlotDataEx::MarkerFlag) != 0);
    dirty = false;
}

void YCPlotter::DrawFetched(HDC dc, HDC dc2, YCPlotData& series, SeriesDrawArgs& args, bool markers)
{
    // Cleared only once a fetch has succeeded, since both MapSeries versions call this after it.
    series.redrawPending = false;
    args.stride = args.colours != nullptr ? 1 : 0;
    args.markers = markers;
    HDC metrics = dc2 != nullptr ? dc2 : dc;
    // The size is 2 points, at least 2 pixels, then halved: 96 dpi gives 1 and 600 dpi gives 8.
    args.markerHalfWidth = std::max(2, GetDeviceCaps(metrics, LOGPIXELSX) * 2 / 72) / 2;
    args.markerHalfHeight = std::max(2, GetDeviceCaps(metrics, LOGPIXELSY) * 2 / 72) / 2;
    DrawSeries(dc, dc2, args);
}

void YCPlotter::DrawSeries(HDC dc, HDC /*dc2*/, const SeriesDrawArgs& a)
{
    if (xPixelMap == nullptr || yPixelMap == nullptr || a.values == nullptr)
        return;
    const RECT& plot = a.plotRect;
    const RECT clip{plot.left + 1, plot.top, plot.right, plot.bottom - 1};
    PlotterPen pen(dc, penStyle, lineWidth, a.stride == 0);
    bool havePrevious = false;
    POINT previous{};
    bool previousClipped = false;
    for (int i = 0; i < a.count; ++i) {
        const COLORREF colour = a.colours != nullptr ? a.colours[static_cast<std::size_t>(i) * a.stride] : a.colour;
        const double value = a.values[i];
        // A NaN value breaks the line, so the next valid point starts a new stretch.
        if (std::isnan(value)) {
            havePrevious = false;
            continue;
        }
        // Floor rounds towards the top even below zero: -0.5 becomes -1 and so counts as above a
        // plot whose top is 0.
        const int py = ClampToPixel(std::floor(plot.top + (value + yPixelMap->offset) * yPixelMap->scale));
        const int px = ClampToPixel(plot.left + (i * a.dx + a.x0 + xPixelMap->offset) * xPixelMap->scale);
        const bool clipped = py < plot.top || py > plot.bottom - 1 || px < plot.left || px >= plot.right;
        if (havePrevious && !clipped && !previousClipped) {
            pen.Segment(previous, {px, py});
        } else if (havePrevious) {
            LineSegment s{static_cast<float>(previous.x), static_cast<float>(previous.y), static_cast<float>(px),
                          static_cast<float>(py)};
            if (ClipLine(s, clip)) {
                pen.Use(colour);
                pen.Segment({ClampToPixel(s.x1), ClampToPixel(s.y1)}, {ClampToPixel(s.x2), ClampToPixel(s.y2)});
            }
        }
        if (!clipped) {
            pen.Use(colour);
            if (a.markers) {
                const int hw = a.markerHalfWidth, hh = a.markerHalfHeight;
                // Each end goes one step further because a GDI line leaves out its last pixel.
                // Around (10, 20) with half sizes 1, the stroke from (9, 21) to (12, 18) fills (9,
                // 21), (10, 20) and (11, 19).
                pen.Segment({px - hw, py + hh}, {px + hw + 1, py - hh - 1});
                pen.Segment({px - hw, py - hh}, {px + hw + 1, py + hh + 1});
            }
        }
        // Clipped points are kept too, so a line that enters or crosses the plot from outside is
        // still drawn.
        previous = {px, py};
        previousClipped = clipped;
        havePrevious = true;
    }
}

} // namespace MGraph1
