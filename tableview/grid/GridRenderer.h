// What draws a grid's cells: the cell pane calls these while it paints. The grid itself answers with
// defaults (grid lines only, colours of selected and plain cells, row numbers); the table's renderer
// replaces it.
#pragma once

#include "platform/owl/Dc.h"

#include <sstream>

namespace TVF_Grid {

class RowPosCursor;

// One column as the pane paints it: pixel edges in the pane's client coordinates.
struct GridColumnRecord {
    int paneColumn = 0;
    int left = 0;
    int right = 0;
    int clientLeft = 0;
    int clientRight = 0;
};

class GridRenderer {
public:
    virtual ~GridRenderer() = default;

    virtual void BeginPaint() = 0;
    virtual void BeginColumn(int row, int rowBase, int column, int columnBase) = 0;
    // true asks the pane for the per-cell calls (BeginRow, PrepareCell, PrepareHeaderCell).
    virtual bool DrawColumn(owl::TDC& dc, const GridColumnRecord& column, RowPosCursor& rows, int endRow,
                            int endRowBase, int* widestText, int* extra) = 0;
    virtual void BeginRow(int row, int rowBase) = 0;
    // cellColour may be null.
    virtual void PrepareCell(owl::TDC& dc, int row, int rowBase, int column, int columnBase, int style,
                             const owl::TColor* cellColour) = 0;
    // Called for every painted data cell right after PrepareCell.
    virtual void PrepareHeaderCell(owl::TDC& dc, int row, int rowBase, int column, int columnBase,
                                   const owl::TRect& cell, bool selected) = 0;
    virtual void EndPaint() = 0;
    virtual void WriteRowLabel(int row, int rowBase, std::wostringstream& out) = 0;
    virtual void SaveScrollAnchor() = 0;
    virtual void RestoreScrollAnchor() = 0;
};

} // namespace TVF_Grid
