// The toolkit's geometry values: TPoint, TSize and TRect are the Win32 POINT, SIZE and RECT with
// constructors and the few operations windows need. Rectangles are half-open, as RECT is.
#pragma once

#include "platform/win32/WinTypes.h"

namespace owl {

// Adds no data and no virtual functions to POINT, so its address can go straight to Win32 calls
// that fill or read one.
class TPoint : public POINT {
public:
    constexpr TPoint() : POINT{0, 0} {}
    constexpr TPoint(int x_, int y_) : POINT{x_, y_} {}
    constexpr TPoint(const POINT& p) : POINT(p) {}

    constexpr TPoint operator+(const TPoint& o) const { return TPoint(x + o.x, y + o.y); }
    constexpr TPoint operator-(const TPoint& o) const { return TPoint(x - o.x, y - o.y); }
    TPoint& operator+=(const TPoint& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
};

class TSize : public SIZE {
public:
    constexpr TSize() : SIZE{0, 0} {}
    constexpr TSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    // Implicit, so a SIZE filled by Win32 can be used directly where a TSize is expected.
    constexpr TSize(const SIZE& s) : SIZE(s) {}

    constexpr bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
};

class TRect : public RECT {
public:
    constexpr TRect() : RECT{0, 0, 0, 0} {}
    constexpr TRect(int left_, int top_, int right_, int bottom_) : RECT{left_, top_, right_, bottom_} {}
    constexpr TRect(const RECT& r) : RECT(r) {}
    // The far corner is exclusive: origin (10, 20) with extent (30, 40) gives the edges 10, 20,
    // 40, 60.
    constexpr TRect(const TPoint& origin, const TSize& extent)
        : RECT{origin.x, origin.y, origin.x + extent.cx, origin.y + extent.cy}
    {}

    // Negative when the edges are crossed; IsEmpty detects that case.
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr TSize Size() const { return TSize(Width(), Height()); }
    constexpr TPoint TopLeft() const { return TPoint(left, top); }
    // One past the last pixel on both axes, so Contains is false for this point.
    constexpr TPoint BottomRight() const { return TPoint(right, bottom); }
    // No pixel inside: zero or negative width or height.
    constexpr bool IsEmpty() const { return left >= right || top >= bottom; }
    // TRect(0, 0, 10, 10) contains (9, 9) but not (10, 9), so adjoining rectangles never share a
    // point.
    constexpr bool Contains(const TPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    TRect& Offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Leaves this rectangle unchanged and returns a moved copy, whereas Offset moves the rectangle
    // itself.
    constexpr TRect OffsetBy(int dx, int dy) const { return TRect(left + dx, top + dy, right + dx, bottom + dy); }
    // Moves both opposite edges, so the width changes by twice dx. Negative values shrink and may
    // cross the edges: a width of 3 inflated by -2 becomes -1.
    TRect& Inflate(int dx, int dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
        return *this;
    }

    // Compares edges, not areas, so two empty rectangles at different places are unequal.
    constexpr bool operator==(const TRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

} // namespace owl
