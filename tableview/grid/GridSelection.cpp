/*
 * Turns presses, drags and releases on cells, titles and row labels into one rectangle of table
 * positions with exclusive ends. ExtendTo handles a press and sets the anchor, DragTo moves the
 * edges relative to that anchor, and EndClick tells the handler and clears it. The cursor is
 * separate from the anchor: it outlives the gesture and is the fixed end for a later Shift press.
 * A press reports at once only when it selects a single cell; larger rectangles wait for the drag
 * or the release. Report also discards a running edit and invalidates the grid.
 */
#include "tableview/grid/GridSelection.h"

#include "platform/win32/Input.h"
#include "platform/win32/System.h"
#include "tableview/grid/GridControl.h"
#include "tableview/grid/GridPane.h"

#include <algorithm>
#include <vector>

namespace TVF_Grid {

// The sign bit of GetAsyncKeyState means the key is down now. Both keys together give 4 | 2 = 6;
// callers add the right-button and double-click flags themselves.
unsigned MouseModifiers()
{
    return (GetAsyncKeyState(VK_LCONTROL) < 0 ? SelectCtrl : 0u) | (GetAsyncKeyState(VK_LSHIFT) < 0 ? SelectShift : 0u);
}

// GetAsyncKeyState reads the physical buttons, so swapped buttons have to be mapped here.
bool DragButtonDown()
{
    const int button = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
    return GetAsyncKeyState(button) < 0 && GetAsyncKeyState(VK_LCONTROL) >= 0 && GetAsyncKeyState(VK_LSHIFT) >= 0;
}

// Ends are exclusive, so equal first and end indexes mean an empty, invalid rectangle. A default
// GridRect is invalid too, as its bases are -1.
bool GridRect::IsValid() const
{
    return firstRow.IsValid() && endRow.IsValid() && firstColumn.IsValid() && endColumn.IsValid() &&
           firstRow.index < endRow.index && firstColumn.index < endColumn.index;
}

bool GridRect::IsSingleCell() const
{
    return IsValid() && endRow.index - firstRow.index == 1 && endColumn.index - firstColumn.index == 1;
}

bool GridRect::SameSpans(const GridRect& other) const
{
    return firstRow.index == other.firstRow.index && endRow.index == other.endRow.index &&
           firstColumn.index == other.firstColumn.index && endColumn.index == other.endColumn.index;
}

namespace {

GridPos Next(GridPos p) { return {p.index + 1, p.base}; }

// The span [min(a, b), max(a, b) + 1).
void Span(GridPos a, GridPos b, GridPos& first, GridPos& end)
{
    // With a at 5 and b at 3, first becomes 3 and end 6, so both positions lie inside.
    first = a.index <= b.index ? a : b;
    end = Next(a.index <= b.index ? b : a);
}

} // namespace

GridSelection::GridSelection(GridControl& grid) : grid_(grid), wholeRows_(grid.wholeRowSelection) {}

// With base 1 and 10 rows the end is 11. Without rows it equals the base, which makes a rectangle
// over all rows invalid.
GridPos GridSelection::AllRowsEnd() const { return {grid_.RowBase() + grid_.Pane().RowCount(), grid_.RowBase()}; }

GridPos GridSelection::AllColumnsEnd() const
{
    return {grid_.ColumnBase() + grid_.Pane().ColumnCount(), grid_.ColumnBase()};
}

// Grows rect_ just enough to take in the position; an invalid row or column leaves its axis alone.
// Rows [3, 5) widened by row 7 become [3, 8), by row 1 [1, 5).
void GridSelection::Widen(GridPos row, GridPos column)
{
    if (row.IsValid()) {
        if (row.index < rect_.firstRow.index)
            rect_.firstRow = row;
        if (row.index >= rect_.endRow.index)
            rect_.endRow = Next(row);
    }
    if (column.IsValid()) {
        if (column.index < rect_.firstColumn.index)
            rect_.firstColumn = column;
        if (column.index >= rect_.endColumn.index)
            rect_.endColumn = Next(column);
    }
}

// Validity picks the case: no row means a title, row and column a cell, a row alone a row label.
// Without Shift the cursor moves to the press; with Shift it stays and the rectangle spans from
// it, and Ctrl is then ignored. Answers whether the spans changed.
bool GridSelection::ExtendTo(GridPos r, GridPos c, unsigned flags)
{
    anchorRow_ = r;
    anchorColumn_ = c;
    // Marks the next Report as the first one after a press; it adds 1 to the handler's id.
    reportPending_ = true;
    const GridRect old = rect_;
    const bool shift = (flags & SelectShift) != 0;
    const bool ctrl = (flags & SelectCtrl) != 0;
    const GridPos allRows{grid_.RowBase(), grid_.RowBase()};
    const GridPos allColumns{grid_.ColumnBase(), grid_.ColumnBase()};
    const auto moveCursor = [&] {
        cursorRow_ = r;
        cursorColumn_ = c;
    };
    // Ctrl keeps the old rectangle, to be widened.
    const auto keepOld = [&] {
        if (ctrl && old.IsValid())
            rect_ = old;
        return ctrl && old.IsValid();
    };

    if (!r.IsValid() && !wholeRows_) {
        // A title: all rows of column c.
        rect_ = {allRows, AllRowsEnd(), c, Next(c)};
        if (!shift) {
            moveCursor();
            // The old rows survive here. Rows [2, 4) with column 1, then Ctrl on title 4, give
            // columns [1, 5) over the same rows.
            if (keepOld())
                Widen({}, c);
        } else {
            if (!cursorColumn_.IsValid())
                moveCursor();
            Span(cursorColumn_, c, rect_.firstColumn, rect_.endColumn);
        }
    } else if (r.IsValid() && c.IsValid() && !wholeRows_) {
        rect_ = {r, Next(r), c, Next(c)};
        if (!shift) {
            moveCursor();
            // There is one rectangle, so cells in between join it: cell (2, 2), then Ctrl on (5,
            // 4), selects rows [2, 6) and columns [2, 5).
            if (keepOld()) {
                Widen(r, {});
                Widen(cursorRow_, cursorColumn_);
            }
        } else {
            if (!cursorRow_.IsValid() || !cursorColumn_.IsValid())
                moveCursor();
            // Span sets the rows and Widen brings in the cursor's column. Cursor (2, 5) and a
            // press at (4, 3) give rows [2, 5) and columns [3, 6).
            Span(cursorRow_, r, rect_.firstRow, rect_.endRow);
            Widen(cursorRow_, cursorColumn_);
        }
    } else if (r.IsValid()) {
        // Whole rows, or a row label: all columns of row r.
        rect_ = {r, Next(r), allColumns, AllColumnsEnd()};
        if (!shift) {
            moveCursor();
            if (keepOld())
                Widen(r, {});
        } else {
            if (!cursorRow_.IsValid())
                moveCursor();
            Span(cursorRow_, r, rect_.firstRow, rect_.endRow);
        }
    }
    // Whole rows and a title press leave the rectangle as it is.

    const bool changed = !rect_.SameSpans(old);
    if (changed && rect_.IsSingleCell())
        Report();
    return changed;
}

// Does nothing without the anchor of an earlier ExtendTo. A right-button drag is treated as a
// fresh press instead.
bool GridSelection::DragTo(GridPos r, GridPos c, unsigned flags)
{
    if (!HasAnchor())
        return false;
    if ((flags & SelectRight) != 0)
        return ExtendTo(r, c, flags);
    const GridRect old = rect_;
    const bool both = r.IsValid() && c.IsValid();
    // Before the anchor the first edge follows the pointer, after it the end does, and on the
    // anchor both do. With the anchor at 5, dragging to 3 gives [3, 6) and back to 5 gives [5, 6).
    if ((wholeRows_ || !c.IsValid() || both) && r.IsValid() && anchorRow_.IsValid()) {
        if (r.index < anchorRow_.index) {
            rect_.firstRow = r;
        } else {
            rect_.endRow = Next(r);
            if (r.index == anchorRow_.index)
                rect_.firstRow = r;
        }
    }
    if (!wholeRows_ && (!r.IsValid() || both) && c.IsValid() && anchorColumn_.IsValid()) {
        if (c.index < anchorColumn_.index) {
            rect_.firstColumn = c;
        } else {
            rect_.endColumn = Next(c);
            if (c.index == anchorColumn_.index)
                rect_.firstColumn = c;
        }
    }
    const bool changed = !rect_.SameSpans(old);
    if (changed)
        Report();
    return changed;
}

void GridSelection::EndClick(GridPos r, GridPos c, unsigned flags)
{
    if (ITableUserActionHandler* handler = grid_.Handler()) {
        // Right button wins over double click, and a plain click is 1. The kind is or-ed into the
        // low bits of the grid's id.
        const int kind = (flags & SelectRight) != 0 ? 4 : (flags & SelectDouble) != 0 ? 2 : 1;
        const int id = grid_.HandlerGridId() | kind;
        if (rect_.IsSingleCell())
            handler->OnCellClick(id, r.index, c.index);
        else if (rect_.IsValid())
            Report();
        // A title press gets its own cell click, after whatever the rectangle gave.
        if (!r.IsValid())
            handler->OnCellClick(id, r.index, c.index);
    }
    ClearAnchor();
}

// Whole-row selection replaces the caller's columns with the full range. Equal spans answer false
// without a report; the cursor follows only a single cell.
bool GridSelection::Set(const GridRect& rect)
{
    GridRect next = rect;
    if (wholeRows_) {
        next.firstColumn = {grid_.ColumnBase(), grid_.ColumnBase()};
        next.endColumn = AllColumnsEnd();
    }
    if (next.SameSpans(rect_))
        return false;
    rect_ = next;
    Report();
    if (rect_.IsSingleCell()) {
        cursorRow_ = rect_.firstRow;
        cursorColumn_ = rect_.firstColumn;
    }
    return true;
}

// The cursor stays, so a later Shift press still spans from it. An already invalid rectangle is
// not reported again.
void GridSelection::Clear()
{
    ClearAnchor();
    if (rect_.IsValid()) {
        rect_ = {};
        Report();
    }
}

void GridSelection::Report()
{
    grid_.Pane().DiscardEditor();
    grid_.InvalidateAll();
    if (ITableUserActionHandler* handler = grid_.Handler()) {
        if (!rect_.firstColumn.IsValid() || !rect_.endColumn.IsValid()) {
            const TableCellRun none{0, 0, 0};
            handler->OnSelectionChanged(grid_.HandlerGridId(), &none, 1);
        } else {
            // One run per column: rows [2, 5) and columns [1, 3) become {1, 2, 5} and {2, 2, 5}.
            // The array lives only during the call, so a handler that needs it later must copy it.
            std::vector<TableCellRun> runs;
            for (int column = rect_.firstColumn.index; column < rect_.endColumn.index; ++column)
                runs.push_back({column, rect_.firstRow.index, rect_.endRow.index});
            handler->OnSelectionChanged(grid_.HandlerGridId() | (reportPending_ ? 1 : 0), runs.data(),
                                        static_cast<int>(runs.size()));
        }
    }
    reportPending_ = false;
}

} // namespace TVF_Grid
