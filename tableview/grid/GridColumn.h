// The columns of a cell pane and the cursors that walk a column's rows while it is painted.
#pragma once

#include "core/String.h"

#include <memory>
#include <utility>

namespace TVF_Grid {

class GridControl;
class GridPane;

// Walks the rows [row, end) of a column: each row's top and bottom y in the pane's client area.
class RowPosCursor {
public:
    virtual ~RowPosCursor() = default;
    // Moves to the next row; answers its (top, bottom).
    virtual std::pair<int, int> Next() = 0;
    virtual void Skip(int n) = 0;
    virtual bool HasMore() const = 0;
    virtual int Row() const = 0;
    virtual int Top() const = 0;
    virtual int Bottom() const = 0;
};

// Rows of one height; the top of the first row follows the pane's first visible row.
class UniformRowPosCursor : public RowPosCursor {
public:
    UniformRowPosCursor(int firstRow, int firstRowBase, int endRow, int endRowBase, int paneFirstRow, int rowHeight);
    std::pair<int, int> Next() override;
    void Skip(int n) override;
    bool HasMore() const override { return row_ < endRow_; }
    int Row() const override { return row_; }
    int Top() const override { return top_; }
    int Bottom() const override { return bottom_; }

private:
    int top_;
    int bottom_;
    int row_;
    int rowBase_;
    int endRow_;
    int endRowBase_;
    int rowHeight_;
};

class GridColumn {
public:
    // width -1: the title's width in the grid's cell font + 10.
    GridColumn(GridControl& grid, int index, const KVT::String& title, int width);
    virtual ~GridColumn() = default;
    GridColumn(const GridColumn&) = delete;
    GridColumn& operator=(const GridColumn&) = delete;

    // The caller owns the cursor.
    virtual std::unique_ptr<RowPosCursor> CreateRowCursor(int firstRow, int firstRowBase, int endRow,
                                                          int endRowBase) = 0;

    KVT::String title;
    KVT::String shortTitle;
    GridPane* owner = nullptr;
    int style = 0; // 0 plain, 1 not painted by the pane's per-cell pass
    int index = 0; // table column - column base
    int left = 0;
    int width = 0;
    int minimumWidth = 5;
    bool grey = false;
    bool resizable = true;

    int Right() const noexcept { return left + width; }
};

class UniformGridColumn : public GridColumn {
public:
    using GridColumn::GridColumn;
    std::unique_ptr<RowPosCursor> CreateRowCursor(int firstRow, int firstRowBase, int endRow, int endRowBase) override;
};

} // namespace TVF_Grid
