// The one rectangular selection of a grid, driven by the mouse in the cell pane, the title bar and the
// row labels and by the grid's keys; every change is reported to the action handler.
#pragma once

#include "tableview/grid/GridPos.h"

namespace TVF_Grid {

class GridControl;

// Modifier flags of mouse gestures: left Ctrl 4, left Shift 2; callers add 8 for a left double click
// and 1 for a right-button gesture.
inline constexpr unsigned SelectRight = 0x1;
inline constexpr unsigned SelectShift = 0x2;
inline constexpr unsigned SelectCtrl = 0x4;
inline constexpr unsigned SelectDouble = 0x8;
// The left Ctrl and Shift keys as the mouse gestures read them (the right-hand keys do not count).
unsigned MouseModifiers();
// The primary button is down (the right one when the buttons are swapped) and neither left Ctrl nor
// left Shift is.
bool DragButtonDown();

struct GridRect {
    GridPos firstRow;
    GridPos endRow;
    GridPos firstColumn;
    GridPos endColumn;

    bool IsValid() const;
    bool IsSingleCell() const;
    bool SameSpans(const GridRect& other) const;
    bool ContainsRow(int row) const { return IsValid() && row >= firstRow.index && row < endRow.index; }
    bool ContainsColumn(int column) const
    {
        return IsValid() && column >= firstColumn.index && column < endColumn.index;
    }
    bool Contains(int row, int column) const { return ContainsRow(row) && ContainsColumn(column); }
};

class GridSelection {
public:
    explicit GridSelection(GridControl& grid);

    bool ExtendTo(GridPos row, GridPos column, unsigned flags);
    bool DragTo(GridPos row, GridPos column, unsigned flags);
    void EndClick(GridPos row, GridPos column, unsigned flags);
    // A press and its release at once (double clicks, right-button releases).
    void Click(GridPos row, GridPos column, unsigned flags)
    {
        ExtendTo(row, column, flags);
        EndClick(row, column, flags);
    }
    bool Set(const GridRect& rect);
    void Clear();
    void Report();

    const GridRect& Rect() const { return rect_; }
    bool WholeRows() const { return wholeRows_; }
    GridPos AnchorRow() const { return anchorRow_; }
    GridPos AnchorColumn() const { return anchorColumn_; }
    bool HasAnchor() const { return anchorRow_.IsValid() || anchorColumn_.IsValid(); }
    void ClearAnchor() { anchorRow_ = anchorColumn_ = GridPos{}; }
    GridPos CursorRow() const { return cursorRow_; }
    GridPos CursorColumn() const { return cursorColumn_; }

private:
    GridPos AllRowsEnd() const;
    GridPos AllColumnsEnd() const;
    void Widen(GridPos row, GridPos column);

    GridControl& grid_;
    GridRect rect_;
    bool wholeRows_;
    GridPos anchorRow_;
    GridPos anchorColumn_;
    GridPos cursorRow_;
    GridPos cursorColumn_;
    bool reportPending_ = false;
};

} // namespace TVF_Grid
