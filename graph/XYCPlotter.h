// Plotters of scattered x-y points: per-point colour, markers, optional joining lines, a target box and
// the hit map the mouse uses to find drawn points.
#pragma once

#include "graph/YCPlotter.h"

namespace MGraph1 {

// What DrawCore draws.
struct PointDrawArgs {
    RECT plotRect{};
    RECT frameRect{};
    int count = 0;
    const float* ys = nullptr;
    const float* xs = nullptr;
    double domainMin = 0, domainMax = 0, rangeMin = 0, rangeMax = 0;
    COLORREF colour = 0;
    const COLORREF* colours = nullptr;
    int stride = 0;
    XYCPlotDataBase* hitMap = nullptr; // where the drawn points are recorded; null for none
    int indexBase = 0;
    bool markers = false;
    bool joinLines = false;
    int markerWidth = 0; // pixels
    int markerHeight = 0;
    uint32_t flags = 0;
};

class XYCPlotterBase : public Plotter {
public:
    void OnDomainChanged() override;
    void OnRangeChanged() override;
    void OnDataAttached() override;
    bool HasChanged() override;
    bool NeedsFullRedraw() override;
    virtual XYCPlotDataBase* GetXYCData() { return dynamic_cast<XYCPlotDataBase*>(data); }
    virtual void DrawCore(HDC dc, const PointDrawArgs& args) = 0;

    double markerWidth = 2.0; // points
    double markerHeight = 2.0;

protected:
    void DrawTargetBox(HDC dc, const PointDrawArgs& args, XYCPlotDataBase& target);
    // The data's legend row at (x, y) (the plot's top-left corner): a line, a marker sample and the label;
    // the data's legend extent grows to cover it.
    void DrawLegendEntry(HDC dc, XYCPlotDataBase& data, int x, int y, int mw, int mh, COLORREF colour, uint32_t flags);
};

// The marker of flags at (px, py), sizes in pixels; filled shapes in colour, outlines in the current pen.
void DrawMarker(HDC dc, int px, int py, int mw, int mh, COLORREF colour, uint32_t flags, float lineWidth);

class XYCPlotter : public XYCPlotterBase {
public:
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void DrawCore(HDC dc, const PointDrawArgs& args) override;
    XYCPlotData* GetPointData() { return dynamic_cast<XYCPlotData*>(data); }

    // The process-wide drawing pass: each DrawCore call starts a new one.
    static int CurrentPass();
};

} // namespace MGraph1
