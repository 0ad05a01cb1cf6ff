// The base of everything a 2-D drawer draws apart from axes, grid and frame: plotters, overlays and the
// draggable cursors. A drawable reads the drawer's pixel and unit maps through pointers, so an update by
// the drawer reaches every drawable at once.
#pragma once

#include "graph/AxisTransform.h"
#include "platform/Windows.h"

#include <cfloat>

namespace MGraph1 {

class GraphDrawer {
public:
    GraphDrawer() = default;
    GraphDrawer(const GraphDrawer&) = delete;
    GraphDrawer& operator=(const GraphDrawer&) = delete;

    virtual ~GraphDrawer(); // frees the maps it owns
    virtual void SetDomain(double min, double max);
    virtual void SetAuxRange(double min, double max);
    virtual void SetRange(double min, double max);
    virtual void OnXPixelMapChanged() {}
    virtual void OnAuxPixelMapChanged() {}
    virtual void OnYPixelMapChanged() {}
    virtual void OnXUnitMapChanged() {}
    virtual void OnAuxUnitMapChanged() {}
    virtual void OnYUnitMapChanged() {}
    virtual void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect);
    virtual void OnDrawAfter(HDC /*dc*/, HDC /*dc2*/, const RECT& /*plotRect*/, const RECT& /*frameRect*/) {}
    virtual void OnDomainChanged() {}
    virtual void OnAuxChanged() {}
    virtual void OnRangeChanged() {}
    virtual void OnHook1() {}
    virtual void OnHook2() {}
    virtual void OnHook3() {}
    virtual void OnPlotSizeChanged() {}

    // OnDraw, the chained drawable's chain, then OnDrawAfter.
    void DrawChain(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect);
    void CopySettings(const GraphDrawer& from);
    void SetPlotSize(int width, int height);

    // Point the maps at the drawer's transforms (not owned), telling the hooks.
    void AttachMaps(AxisTransform* xPixel, AxisTransform* yPixel, AxisTransform* xUnit, AxisTransform* yUnit);

    GraphDrawer* chained = nullptr; // drawn right after this one; not owned
    double domainMin = -DBL_MAX, domainMax = DBL_MAX;
    double auxMin = -DBL_MAX, auxMax = DBL_MAX;
    double rangeMin = -DBL_MAX, rangeMax = DBL_MAX;
    AxisTransform* xPixelMap = nullptr;
    bool ownsXPixelMap = false;
    AxisTransform* auxPixelMap = nullptr;
    bool ownsAuxPixelMap = false;
    AxisTransform* yPixelMap = nullptr;
    bool ownsYPixelMap = false;
    AxisTransform* xUnitMap = nullptr;
    bool ownsXUnitMap = false;
    AxisTransform* auxUnitMap = nullptr;
    bool ownsAuxUnitMap = false;
    AxisTransform* yUnitMap = nullptr;
    bool ownsYUnitMap = false;
    int plotWidth = 0;
    int plotHeight = 0;
    bool visible = true;
};

} // namespace MGraph1
