/*
 * Paints button-style cells from a face fill and four lines, using a fresh pen for each line.
 */
#include "tableview/grid/GridDrawing.h"

#include "platform/win32/System.h"

namespace TVF_Grid {

void DrawSysLine(owl::TDC& dc, int colourIndex, int x1, int y1, int x2, int y2)
{
    owl::TPen pen(GetSysColor(colourIndex));
    dc.SelectObject(pen);
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    // The pen is local, so it must leave the DC before its destructor deletes it.
    dc.RestorePen();
}

void DrawRaisedCell(owl::TDC& dc, const owl::TRect& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    dc.FillSolidRect(rect, GetSysColor(COLOR_BTNFACE));
    DrawSysLine(dc, COLOR_BTNHIGHLIGHT, rect.left, rect.top, rect.right, rect.top);
    DrawSysLine(dc, COLOR_BTNHIGHLIGHT, rect.left, rect.top, rect.left, rect.bottom);
    // For a rectangle 0,0,10,5 the shadow covers row 4 and column 9, over the highlight's end
    // pixels.
    DrawSysLine(dc, COLOR_BTNSHADOW, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
    DrawSysLine(dc, COLOR_BTNSHADOW, rect.right - 1, rect.top, rect.right - 1, rect.bottom);
}

} // namespace TVF_Grid
