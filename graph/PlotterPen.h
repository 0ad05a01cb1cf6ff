// The pen the plotters draw with (private to the plotters).
#pragma once

#include "platform/gdi/Gdi.h"

#include <cstddef>
#include <vector>

namespace MGraph1 {

inline constexpr std::size_t BatchLimit = 128; // points held before a PolyPolyline call

// The pen of a plotter, switched per colour. Batched, segments wait and go out in PolyPolyline calls.
class PlotterPen {
public:
    PlotterPen(HDC dc, int style, float width, bool batched)
        : dc_(dc), style_(style), width_(static_cast<int>(width)), batched_(batched)
    {
        pen_ = CreatePen(style_, width_, 0);
        old_ = SelectObject(dc_, pen_);
    }
    ~PlotterPen()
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

} // namespace MGraph1
