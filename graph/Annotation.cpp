/*
 * Holds one data point, marks it on the plot and supplies its text as a hint. Mouse tracking and
 * SetPosition both fill a query record with a position in data units and pass it to
 * UpdateFromSource, which asks the plot data and keeps the answer; OnDraw and GetHint then work
 * from that held point. In R2_NOT mode OnDraw also needs the last mark position and the drawn
 * flag, so that it inverts the old mark away before drawing the new one.
 */
#include "graph/Annotation.h"

#include "graph/YCPlotter.h"
#include "platform/gdi/Gdi.h"

#include <cmath>

namespace MGraph1 {

namespace {

void Stroke(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

} // namespace

BasicAnnotation::~BasicAnnotation()
{
    if (ownsSource)
        delete source;
}

void BasicAnnotation::SetSource(PlotData* newSource, int32_t newSeries, bool owned)
{
    source = newSource;
    series = newSeries;
    ownsSource = owned;
}

bool BasicAnnotation::UpdateFromSource(GraphPointInfo* record)
{
    if (record == nullptr)
        return false;
    // Both flags drop before the lookup, so a failed one leaves no point to draw or hint at; a
    // null record returns earlier and changes nothing.
    shown = false;
    pointValid = false;
    auto* data = dynamic_cast<PlotDataBase*>(source);
    if (data == nullptr || !data->GetPointInfo(series, record) || std::isnan(record->x) || std::isnan(record->y))
        return false;
    text = record->text;
    x = record->x;
    y = record->y;
    pointValid = record->valid;
    shown = true;
    return true;
}

bool BasicAnnotation::OnMouseTrack(int mx, int my, const RECT& plot, const RECT&)
{
    if (xPixelMap == nullptr || yPixelMap == nullptr)
        return false;
    // Inverse of the mapping in OnDraw: with plot.left 10, scale 2 and offset 5, mouse column 30
    // gives (30 - 10) / 2 - 5 = 5, which OnDraw maps back to 30.
    x = (mx - plot.left) / xPixelMap->scale - xPixelMap->offset;
    y = (my - plot.top) / yPixelMap->scale - yPixelMap->offset;
    GraphPointInfo record;
    record.px = mx;
    record.py = my;
    record.dx = mx - plot.left;
    record.dy = my - plot.top;
    record.pointerX = x;
    record.pointerY = y;
    UpdateFromSource(&record);
    return shown;
}

bool BasicAnnotation::SetPosition(double px, double py, int, int)
{
    x = px;
    y = py;
    GraphPointInfo record;
    record.pointerX = px;
    record.pointerY = py;
    UpdateFromSource(&record);
    return true;
}

bool BasicAnnotation::GetHint(std::wstring& hint)
{
    if (shown)
        hint = text;
    return shown;
}

void BasicAnnotation::OnDraw(HDC dc, HDC, const RECT& plot, const RECT&)
{
    if (!shown || !pointValid || !visible || std::isnan(x) || std::isnan(y) || xPixelMap == nullptr ||
        yPixelMap == nullptr)
        return;
    const int markX = ClampToPixel(plot.left + (x + xPixelMap->offset) * xPixelMap->scale);
    const int markY = ClampToPixel(plot.top + (y + yPixelMap->offset) * yPixelMap->scale);
    // Only columns are rejected here; a point above or below the plot goes on to DrawMark, which
    // has an edge shape for it.
    if (markX < plot.left || markX >= plot.right)
        return;
    const int oldMode = SetROP2(dc, rasterMode);
    if (markMode == 1) {
        // Drawn again with R2_NOT, the previous mark disappears.
        if (rasterMode == R2_NOT && drawn)
            DrawMark(dc, plot, lastX, lastY);
        DrawMark(dc, plot, markX, markY);
        lastX = markX;
        lastY = markY;
        drawn = true;
    }
    SetROP2(dc, oldMode);
}

void BasicAnnotation::DrawMark(HDC dc, const RECT& plot, int mx, int my) const
{
    const int a = markSize;
    if (my >= plot.top && my < plot.bottom) {
        // LineTo leaves out its end pixel, hence the extra 1: an arm of 3 at column 10 covers
        // columns 7 to 13.
        Stroke(dc, mx, my - a, mx, my + a + 1);
        Stroke(dc, mx - a, my, mx + a + 1, my);
    } else if (my >= plot.bottom) {
        MoveToEx(dc, mx - a, plot.bottom - a - 2, nullptr);
        LineTo(dc, mx, plot.bottom - 2);
        LineTo(dc, mx + a + 1, plot.bottom - a - 3);
    } else {
        MoveToEx(dc, mx - a, plot.top + a, nullptr);
        LineTo(dc, mx, plot.top);
        LineTo(dc, mx + a + 1, plot.top + a + 1);
    }
}

} // namespace MGraph1
