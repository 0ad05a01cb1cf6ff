// Drawing helpers shared by the grid's frame, title bar and row labels.
#pragma once

#include "platform/owl/Dc.h"

namespace TVF_Grid {

// Fills the rectangle with the button face and frames it raised: highlight on the top and left edges,
// shadow on the bottom and right.
void DrawRaisedCell(owl::TDC& dc, const owl::TRect& rect);
// A one-pixel line in a system colour from (x1, y1) to (x2, y2), the end point not drawn.
void DrawSysLine(owl::TDC& dc, int colourIndex, int x1, int y1, int x2, int y2);

} // namespace TVF_Grid
