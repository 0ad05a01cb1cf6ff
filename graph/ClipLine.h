// Clipping a segment to a rectangle whose right and bottom edges are exclusive.
#pragma once

#include "platform/Windows.h"

namespace MGraph1 {

struct LineSegment {
    float x1, y1, x2, y2;
};

// Cohen-Sutherland: moves the ends of segment onto rect (x at most right - 1, y at most bottom - 1); false
// when no part of the segment lies inside.
bool ClipLine(LineSegment& segment, const RECT& rect);

} // namespace MGraph1
