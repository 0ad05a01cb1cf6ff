/*
 * Turns table rows into pixel positions for painting and gives a column its starting width. A
 * column builds a cursor from its owner pane's first row and row height, or from row 0 and the
 * default height without an owner. The cursor starts on the first row, and Next and Skip shift
 * top, bottom and row together.
 */
#include "tableview/grid/GridColumn.h"

#include "tableview/grid/GridControl.h"
#include "tableview/grid/GridPane.h"

namespace TVF_Grid {

// Rows include their base, while paneFirstRow counts from zero: row 8, base 1, pane first row 5
// and height 16 give a top of (8 - 5 - 1) * 16 = 32.
UniformRowPosCursor::UniformRowPosCursor(int firstRow, int firstRowBase, int endRow, int endRowBase, int paneFirstRow,
                                         int rowHeight)
    : top_((firstRow - paneFirstRow - firstRowBase) * rowHeight),
      bottom_(top_ + rowHeight),
      row_(firstRow),
      rowBase_(firstRowBase),
      endRow_(endRow),
      endRowBase_(endRowBase),
      rowHeight_(rowHeight)
{}

std::pair<int, int> UniformRowPosCursor::Next()
{
    top_ = bottom_;
    bottom_ += rowHeight_;
    ++row_;
    return {top_, bottom_};
}

void UniformRowPosCursor::Skip(int n)
{
    top_ += n * rowHeight_;
    bottom_ += n * rowHeight_;
    row_ += n;
}

GridColumn::GridColumn(GridControl& grid, int columnIndex, const KVT::String& columnTitle, int columnWidth)
    : title(columnTitle), index(columnIndex), width(columnWidth)
{
    if (columnWidth == -1)
        width = grid.CellTextWidth(columnTitle.c_str()) + 10;
}

std::unique_ptr<RowPosCursor> UniformGridColumn::CreateRowCursor(int firstRow, int firstRowBase, int endRow,
                                                                 int endRowBase)
{
    const int paneFirst = owner != nullptr ? owner->FirstRow() : 0;
    const int height = owner != nullptr ? owner->RowHeight() : GridPane::DefaultRowHeight;
    return std::make_unique<UniformRowPosCursor>(firstRow, firstRowBase, endRow, endRowBase, paneFirst, height);
}

} // namespace TVF_Grid
