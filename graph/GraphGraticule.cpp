/*
 * Draws a grid inside rect from two axis scales, which it keeps referenced. Draw asks both scales
 * for a renderer and places lines at the ticks they list; if a renderer or a tick list is missing,
 * both axes fall back to evenly spaced ticks. Either way the result is a list of x and a list of y
 * positions, drawn as dotted lines or as dots at the crossings. The scales and rect must be set
 * before Draw has something to show.
 */
#include "graph/GraphGraticule.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <vector>

namespace MGraph1 {

namespace {

// Bounds the intervals per axis, so that a tiny step cannot keep the drawing loop busy.
constexpr double MaxRegularLines = 10000;

// Right and bottom edges are exclusive, so rectangles that merely touch do miss: a clip ending at
// 10 misses a rect starting at 10. A null clip misses nothing.
bool Misses(const RECT* clip, const RECT& r)
{
    return clip != nullptr && (clip->right <= r.left || r.right <= clip->left || clip->bottom <= r.top ||
                               r.bottom <= clip->top);
}

// The renderer of a scale or state object, or null; released by the holder.
IAxisScaleRenderer* RendererOf(IUnknown* scale)
{
    IAxisScaleRenderer* renderer = nullptr;
    if (scale == nullptr ||
        FAILED(scale->QueryInterface(IID_IAxisScaleRenderer, reinterpret_cast<void**>(&renderer))))
        return nullptr;
    return renderer;
}

// The ticks a renderer lists; at most as many as the buffer holds, whatever it claims to have written.
std::vector<AxisTickPosition> TicksOf(IAxisScaleRenderer* renderer)
{
    LONG count = 0;
    if (FAILED(renderer->GetTickCount(&count)) || count <= 0)
        return {};
    std::vector<AxisTickPosition> ticks(static_cast<size_t>(count));
    LONG written = 0;
    if (FAILED(renderer->GetTickPositions(count, ticks.data(), &written)))
        return {};
    // With room for 5, a reported 8 becomes 5 and a reported -1 becomes 0.
    ticks.resize(static_cast<size_t>(std::clamp<LONG>(written, 0, count)));
    return ticks;
}

// Vertical lines at xs, then horizontal lines at ys, in a dotted pen of the grid colour.
void DrawLines(HDC dc, const RECT& r, COLORREF colour, const std::vector<int>& xs, const std::vector<int>& ys)
{
    // GDI draws dotted pens only at a width of one pixel, which width 0 gives.
    HPEN pen = CreatePen(PS_DOT, 0, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    for (const int x : xs) {
        MoveToEx(dc, x, r.top, nullptr);
        LineTo(dc, x, r.bottom);
    }
    for (const int y : ys) {
        MoveToEx(dc, r.left, y, nullptr);
        LineTo(dc, r.right, y);
    }
    // The pen must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// One pixel per crossing, so 100 by 50 positions cost 5000 calls, and an empty list on either axis
// draws nothing.
void DrawDots(HDC dc, COLORREF colour, const std::vector<int>& xs, const std::vector<int>& ys)
{
    for (const int x : xs)
        for (const int y : ys)
            SetPixel(dc, x, y, colour);
}

} // namespace

GraphGraticule::GraphGraticule() = default;

GraphGraticule::GraphGraticule(const GraphDisplayInfo& info, IUnknown* xScale, IUnknown* yScale)
    : displayInfo(info)
{
    SetScales(xScale, yScale);
}

GraphGraticule::~GraphGraticule() { SetScales(nullptr, nullptr); }

void GraphGraticule::SetScales(IUnknown* xScale, IUnknown* yScale)
{
    for (auto [held, next] : {std::pair{&xScale_, xScale}, {&yScale_, yScale}}) {
        // Taking the new reference first keeps a scale alive when it is set again and this holder
        // has its last reference.
        if (next != nullptr)
            next->AddRef();
        if (*held != nullptr)
            (*held)->Release();
        *held = next;
    }
}

void GraphGraticule::Draw(HDC dc, HDC /*dc2*/, const RECT* clip)
{
    IAxisScaleRenderer* x = RendererOf(xScale_);
    IAxisScaleRenderer* y = RendererOf(yScale_);
    if (x == nullptr || y == nullptr) {
        if (x != nullptr)
            x->Release();
        if (y != nullptr)
            y->Release();
        DrawRegularGrid(clip, dc);
        return;
    }
    RECT xBand{}, yBand{};
    // Both axes must report exactly S_OK and a band more than one pixel across; otherwise no grid
    // is drawn, not even the regular one.
    const bool bands = x->GetAxisRect(&xBand) == S_OK && y->GetAxisRect(&yBand) == S_OK &&
                       xBand.right - xBand.left > 1 && yBand.bottom - yBand.top > 1;
    if (bands) {
        const std::vector<AxisTickPosition> xTicks = TicksOf(x);
        const std::vector<AxisTickPosition> yTicks = TicksOf(y);
        // One empty list is enough to send both axes to the regular grid, so the two kinds are not
        // mixed.
        if (!xTicks.empty() && !yTicks.empty())
            DrawTickGrid(clip, dc, yTicks, xTicks);
        else
            DrawRegularGrid(clip, dc);
    }
    x->Release();
    y->Release();
}

void GraphGraticule::DrawTickGrid(const RECT* clip, HDC dc, std::span<const AxisTickPosition> yTicks,
                                  std::span<const AxisTickPosition> xTicks)
{
    if (Misses(clip, rect))
        return;
    std::vector<int> xs, ys;
    for (const AxisTickPosition& t : xTicks) {
        // The sum is formed in 64 bits so that a large offset cannot wrap back into the rectangle.
        // The right and bottom edges are excluded.
        const long long x = static_cast<long long>(rect.left) + t.offset;
        if (rect.left <= x && x < rect.right)
            xs.push_back(static_cast<int>(x));
    }
    for (const AxisTickPosition& t : yTicks) {
        const long long y = static_cast<long long>(rect.top) + t.offset;
        if (rect.top <= y && y < rect.bottom)
            ys.push_back(static_cast<int>(y));
    }
    if (displayInfo.gridDots != 0)
        DrawDots(dc, displayInfo.gridColour, xs, ys);
    else
        DrawLines(dc, rect, displayInfo.gridColour, xs, ys);
}

void GraphGraticule::DrawRegularGrid(const RECT* clip, HDC dc)
{
    if (Misses(clip, rect) || xScale_ == nullptr || yScale_ == nullptr)
        return;
    double lasts[2] = {}, steps[2] = {};
    IUnknown* scales[2] = {xScale_, yScale_};
    for (int i = 0; i < 2; ++i) {
        IAxisScale* scale = nullptr;
        if (FAILED(scales[i]->QueryInterface(IID_IAxisScale, reinterpret_cast<void**>(&scale))))
            return;
        double value = 0;
        scale->GetRegularTicks(&value, &lasts[i], &steps[i]);
        scale->Release();
        // Steps must be negative, since positions are walked back from the last tick. The negated
        // tests also reject NaN, and the initial zeros if nothing was written. A last of 200 with
        // a step of -50 gives 4 and passes.
        if (!(steps[i] < 0) || !(lasts[i] / -steps[i] <= MaxRegularLines))
            return;
    }
    auto positions = [](double origin, double last, double step, long limit) {
        std::vector<int> out;
        // Origin 40, last 200 and step -50 give 240, 190, 140, 90 and 40; a limit of 200 drops the
        // 240. Unlike in the tick grid, a position on the limit itself is kept.
        for (double offset = last; offset >= 0; offset += step) {
            const int p = static_cast<int>(origin + offset);
            if (p <= limit)
                out.push_back(p);
        }
        return out;
    };
    const std::vector<int> xs = positions(rect.left, lasts[0], steps[0], rect.right);
    const std::vector<int> ys = positions(rect.top, lasts[1], steps[1], rect.bottom);
    if (displayInfo.gridDots != 0)
        DrawDots(dc, displayInfo.gridColour, xs, ys);
    else
        DrawLines(dc, rect, displayInfo.gridColour, xs, ys);
}

} // namespace MGraph1
