#include "graph/YCPlotter.h"

#include "graph/ClipLine.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <vector>

namespace MGraph1 {

namespace {

constexpr std::size_t BatchLimit = 128; // points held before a PolyPolyline call

// The pen of a series: switched per colour; segments of a single-coloured series wait in a batch.
class SeriesPen {
public:
    SeriesPen(HDC dc, int style, float width, bool batched)
        : dc_(dc), style_(style), width_(static_cast<int>(width)), batched_(batched)
    {
        pen_ = CreatePen(style_, width_, 0);
        old_ = SelectObject(dc_, pen_);
    }
    ~SeriesPen()
    {
        Flush();
        SelectObject(dc_, old_);
        DeleteObject(pen_);
    }
    void Use(COLORREF colour)
    {
        if (colour == colour_)
            return;
        Flush();
        HPEN next = CreatePen(style_, width_, colour);
        SelectObject(dc_, next);
        DeleteObject(pen_);
        pen_ = next;
        colour_ = colour;
    }
    void Segment(POINT from, POINT to)
    {
        if (!batched_) {
            MoveToEx(dc_, from.x, from.y, nullptr);
            LineTo(dc_, to.x, to.y);
            return;
        }
        points_.push_back(from);
        points_.push_back(to);
        if (points_.size() > BatchLimit)
            Flush();
    }
    void Flush()
    {
        if (points_.empty())
            return;
        counts_.assign(points_.size() / 2, 2);
        PolyPolyline(dc_, points_.data(), counts_.data(), static_cast<DWORD>(counts_.size()));
        points_.clear();
    }

private:
    HDC dc_;
    int style_;
    int width_;
    bool batched_;
    HPEN pen_;
    HGDIOBJ old_;
    COLORREF colour_ = 0;
    std::vector<POINT> points_;
    std::vector<DWORD> counts_;
};

} // namespace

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

void YCPlotter::FillMarkerSizes(HDC dc, HDC dc2, SeriesDrawArgs& args) const
{
    HDC metrics = dc2 != nullptr ? dc2 : dc;
    args.markerHalfWidth = std::max(2, GetDeviceCaps(metrics, LOGPIXELSX) * 2 / 72) / 2;
    args.markerHalfHeight = std::max(2, GetDeviceCaps(metrics, LOGPIXELSY) * 2 / 72) / 2;
}

void YCPlotter::MapSeries(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect)
{
    auto* series = dynamic_cast<YCPlotData*>(data);
    if (series == nullptr)
        return;
    PushViewIntoData(*series, domainMin, domainMax, rangeMin, rangeMax);
    SeriesDrawArgs args{plotRect, frameRect};
    const COLORREF* colours = nullptr;
    COLORREF single = 0;
    if (series->GetSeries(this->series, args.count, args.x0, args.dx, args.values, colours, single)) {
        series->redrawPending = false;
        args.colours = colours;
        args.stride = colours != nullptr ? 1 : 0;
        args.colour = single;
        args.markers = args.count < (plotRect.right - plotRect.left) / 4;
        FillMarkerSizes(dc, dc2, args);
        DrawSeries(dc, dc2, args);
    }
    dirty = false;
}

void YCPlotterEx::MapSeries(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect)
{
    auto* series = dynamic_cast<YCPlotDataEx*>(data);
    if (series == nullptr)
        return;
    PushViewIntoData(*series, domainMin, domainMax, rangeMin, rangeMax);
    SeriesDrawArgs args{plotRect, frameRect};
    const COLORREF* colours = nullptr;
    COLORREF single = 0;
    uint32_t flags = 0;
    if (series->GetSeriesEx(this->series, args.count, args.x0, args.dx, args.values, colours, single, flags)) {
        series->redrawPending = false;
        args.colours = colours;
        args.stride = colours != nullptr ? 1 : 0;
        args.colour = single;
        args.markers = (flags & YCPlotDataEx::MarkerFlag) != 0;
        FillMarkerSizes(dc, dc2, args);
        DrawSeries(dc, dc2, args);
    }
    dirty = false;
}

void YCPlotter::DrawSeries(HDC dc, HDC /*dc2*/, const SeriesDrawArgs& a)
{
    if (xPixelMap == nullptr || yPixelMap == nullptr || a.values == nullptr)
        return;
    const RECT& plot = a.plotRect;
    const RECT clip{plot.left + 1, plot.top, plot.right, plot.bottom - 1};
    SeriesPen pen(dc, penStyle, lineWidth, a.stride == 0);
    bool havePrevious = false;
    POINT previous{};
    bool previousClipped = false;
    for (int i = 0; i < a.count; ++i) {
        const COLORREF colour = a.colours != nullptr ? a.colours[static_cast<std::size_t>(i) * a.stride] : a.colour;
        const double value = a.values[i];
        if (std::isnan(value)) {
            havePrevious = false;
            continue;
        }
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
                pen.Segment({px - hw, py + hh}, {px + hw + 1, py - hh - 1});
                pen.Segment({px - hw, py - hh}, {px + hw + 1, py + hh + 1});
            }
        }
        previous = {px, py};
        previousClipped = clipped;
        havePrevious = true;
    }
}

} // namespace MGraph1
