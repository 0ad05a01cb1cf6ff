// Plotters of y values against an evenly spaced x (waveforms).
#pragma once

#include "graph/Plotter.h"

#include <climits>
#include <cmath>

namespace MGraph1 {

// A double as a pixel coordinate: truncated toward zero, clamped to the int32 range (NaN gives 0).
inline int ClampToPixel(double value)
{
    if (!(value == value))
        return 0;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

// What DrawSeries draws: count samples values[i] at x0 + i × dx.
struct SeriesDrawArgs {
    RECT plotRect{};
    RECT frameRect{};
    int count = 0;
    const float* values = nullptr;
    double x0 = 0;
    double dx = 0;
    const COLORREF* colours = nullptr;
    int stride = 0; // 0: every sample has colour
    COLORREF colour = 0;
    bool markers = false;
    int markerHalfWidth = 0;
    int markerHalfHeight = 0;
};

// Copies the view pair into the data (asking it to change) when the pair is a real interval and differs.
void PushViewIntoData(PlotDataBase& data, double domainMin, double domainMax, double rangeMin, double rangeMax);

class YCPlotter : public Plotter {
public:
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    bool HasChanged() override { return true; }
    bool NeedsFullRedraw() override;
    virtual void MapSeries(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect);
    // Lines between consecutive samples (broken at values that are not numbers), clipped to the plot;
    // single-coloured series go out in batches of PolyPolyline calls.
    virtual void DrawSeries(HDC dc, HDC dc2, const SeriesDrawArgs& args);

protected:
    // Draws fetched values: the data's redraw is no longer pending; marker sizes from dc2 (or dc).
    void DrawFetched(HDC dc, HDC dc2, YCPlotData& series, SeriesDrawArgs& args, bool markers);
};

class YCPlotterEx : public YCPlotter {
public:
    void MapSeries(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
};

} // namespace MGraph1
