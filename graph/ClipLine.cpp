/*
 * Clips a segment in place by repeatedly moving an outside end onto the rectangle's edge until
 * both ends are inside or both lie beyond the same side. The ends may already have been moved when
 * the result is false.
 */
#include "graph/ClipLine.h"

namespace MGraph1 {

namespace {

constexpr int Left = 8, Right = 4, Top = 2, Bottom = 1;

int RegionCode(float x, float y, const RECT& r)
{
    int code = 0;
    if (x < r.left)
        code |= Left;
    else if (x >= r.right)
        code |= Right;
    if (y < r.top)
        code |= Top;
    else if (y >= r.bottom)
        code |= Bottom;
    return code;
}

} // namespace

bool ClipLine(LineSegment& s, const RECT& r)
{
    // Each round puts one end on an edge, so four rounds per end finish any segment.
    for (int round = 0; round < 8; ++round) {
        const int code1 = RegionCode(s.x1, s.y1, r);
        const int code2 = RegionCode(s.x2, s.y2, r);
        if ((code1 | code2) == 0)
            return true;
        // Both ends lie beyond one common side, so nothing between them can be inside. Past this
        // test the ends differ on the side being clipped, which keeps the divisors below from
        // being zero.
        if ((code1 & code2) != 0)
            return false;
        const bool first = code1 != 0;
        const int code = first ? code1 : code2;
        float x = 0, y = 0;
        if (code & Left) {
            x = static_cast<float>(r.left);
            // With left 0, the segment (-50, 0) to (50, 100) gets y = 0 + 100 * 50 / 100 = 50 at x
            // = 0.
            y = s.y1 + (s.y2 - s.y1) * (x - s.x1) / (s.x2 - s.x1);
        } else if (code & Right) {
            x = static_cast<float>(r.right - 1);
            y = s.y1 + (s.y2 - s.y1) * (x - s.x1) / (s.x2 - s.x1);
        } else if (code & Top) {
            y = static_cast<float>(r.top);
            x = s.x1 + (s.x2 - s.x1) * (y - s.y1) / (s.y2 - s.y1);
        } else {
            y = static_cast<float>(r.bottom - 1);
            x = s.x1 + (s.x2 - s.x1) * (y - s.y1) / (s.y2 - s.y1);
        }
        (first ? s.x1 : s.x2) = x;
        (first ? s.y1 : s.y2) = y;
    }
    return false;
}

} // namespace MGraph1
