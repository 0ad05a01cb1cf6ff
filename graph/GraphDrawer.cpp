/*
 * Holds the state a drawable shares with its drawer: the domain and ranges, the plot size, and
 * pointers to pixel and unit maps, each with a flag telling whether it is owned. The setters store
 * the new values first and then call a virtual hook, so an override already reads the new state.
 * Drawing goes through DrawChain, which nests the chained drawable between this one's two drawing
 * steps.
 */
#include "graph/GraphDrawer.h"

#include "platform/gdi/Gdi.h"

namespace MGraph1 {

namespace {

// Points a slot at a borrowed map, deleting the old one if it was owned. Passing the same pointer
// again must not delete it, or the slot would dangle; it still becomes borrowed.
void Replace(AxisTransform*& map, bool& owned, AxisTransform* with)
{
    if (owned && map != with)
        delete map;
    map = with;
    owned = false;
}

} // namespace

GraphDrawer::~GraphDrawer()
{
    for (auto [map, owned] : {std::pair{xPixelMap, ownsXPixelMap}, {auxPixelMap, ownsAuxPixelMap},
                              {yPixelMap, ownsYPixelMap}, {xUnitMap, ownsXUnitMap}, {auxUnitMap, ownsAuxUnitMap},
                              {yUnitMap, ownsYUnitMap}}) {
        if (owned)
            delete map;
    }
}

void GraphDrawer::SetDomain(double min, double max)
{
    domainMin = min;
    domainMax = max;
    OnDomainChanged();
}

void GraphDrawer::SetAuxRange(double min, double max)
{
    auxMin = min;
    auxMax = max;
    OnAuxChanged();
}

void GraphDrawer::SetRange(double min, double max)
{
    rangeMin = min;
    rangeMax = max;
    OnRangeChanged();
}

void GraphDrawer::OnDraw(HDC dc, HDC /*dc2*/, const RECT& plotRect, const RECT& /*frameRect*/)
{
    static const wchar_t text[] = L"You forgot the OnDraw handler";
    const UINT old = SetTextAlign(dc, TA_CENTER | TA_TOP);
    // TA_TOP hangs the text below the middle: a plot from 10 to 110 puts its top at 60. The count
    // leaves out the terminating null.
    TextOutW(dc, (plotRect.left + plotRect.right) / 2, (plotRect.top + plotRect.bottom) / 2, text,
             static_cast<int>(std::size(text) - 1));
    SetTextAlign(dc, old);
}

// With A chained to B the order is A.OnDraw, B.OnDraw, B.OnDrawAfter, A.OnDrawAfter. The chain
// must not form a ring, as the recursion would never end.
void GraphDrawer::DrawChain(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect)
{
    OnDraw(dc, dc2, plotRect, frameRect);
    if (chained != nullptr)
        chained->DrawChain(dc, dc2, plotRect, frameRect);
    OnDrawAfter(dc, dc2, plotRect, frameRect);
}

void GraphDrawer::CopySettings(const GraphDrawer& from)
{
    chained = from.chained;
    domainMin = from.domainMin;
    domainMax = from.domainMax;
    auxMin = from.auxMin;
    auxMax = from.auxMax;
    rangeMin = from.rangeMin;
    rangeMax = from.rangeMax;
    xPixelMap = from.xPixelMap;
    ownsXPixelMap = from.ownsXPixelMap;
    auxPixelMap = from.auxPixelMap;
    ownsAuxPixelMap = from.ownsAuxPixelMap;
    yPixelMap = from.yPixelMap;
    ownsYPixelMap = from.ownsYPixelMap;
    xUnitMap = from.xUnitMap;
    ownsXUnitMap = from.ownsXUnitMap;
    auxUnitMap = from.auxUnitMap;
    ownsAuxUnitMap = from.ownsAuxUnitMap;
    yUnitMap = from.yUnitMap;
    ownsYUnitMap = from.ownsYUnitMap;
    plotWidth = from.plotWidth;
    plotHeight = from.plotHeight;
    visible = from.visible;
}

void GraphDrawer::SetPlotSize(int width, int height)
{
    plotWidth = width;
    plotHeight = height;
    OnPlotSizeChanged();
}

void GraphDrawer::AttachMaps(AxisTransform* xPixel, AxisTransform* yPixel, AxisTransform* xUnit, AxisTransform* yUnit)
{
    // Each hook runs before the next map is replaced, so OnXPixelMapChanged still sees the
    // previous y and unit maps.
    Replace(xPixelMap, ownsXPixelMap, xPixel);
    OnXPixelMapChanged();
    Replace(yPixelMap, ownsYPixelMap, yPixel);
    OnYPixelMapChanged();
    Replace(xUnitMap, ownsXUnitMap, xUnit);
    OnXUnitMapChanged();
    Replace(yUnitMap, ownsYUnitMap, yUnit);
    OnYUnitMapChanged();
}

} // namespace MGraph1
