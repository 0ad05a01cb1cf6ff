// The grid behind the plot: lines (or dots) at the tick positions of the two axis scales, or evenly
// spaced from their regular ticks when the scales cannot list their ticks.
#pragma once

#include "graph/Graph2DDrawer.h"

#include <span>

namespace MGraph1 {

class GraphGraticule {
public:
    GraphGraticule();
    GraphGraticule(const GraphDisplayInfo& info, IUnknown* xScale, IUnknown* yScale);
    GraphGraticule(const GraphGraticule&) = delete;
    GraphGraticule& operator=(const GraphGraticule&) = delete;
    virtual ~GraphGraticule();
    // clip: nothing is drawn when it does not overlap rect; null for no clip.
    virtual void Draw(HDC dc, HDC dc2, const RECT* clip);

    // Each new scale is referenced before the old one is released; null is allowed.
    void SetScales(IUnknown* xScale, IUnknown* yScale);

    RECT rect{};
    GraphDisplayInfo displayInfo;

private:
    void DrawTickGrid(const RECT* clip, HDC dc, std::span<const AxisTickPosition> yTicks,
                      std::span<const AxisTickPosition> xTicks);
    void DrawRegularGrid(const RECT* clip, HDC dc);

    IUnknown* xScale_ = nullptr;
    IUnknown* yScale_ = nullptr;
};

} // namespace MGraph1
