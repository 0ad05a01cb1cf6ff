/*
 * Turns grid happenings into notifications and keys into grid actions. Column scrolls, resizes,
 * moves and background clicks are raised as events with a small parameter block, while edits,
 * commands and clears go straight to the handler when it may be called. A key enters at HandleKey,
 * which settles empty grids and an open editor first, then tries MoveByKey, and last may start an
 * edit. Delete and Backspace run from MoveByKey through ClearSelectedCells to OnClearCell.
 */
#include "tableview/grid/EventGridControl.h"

#include "platform/win32/Input.h"
#include "tableview/grid/GridEditors.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"

#include <algorithm>

namespace TVF_Grid {

EventGridControl::EventGridControl(owl::TWindow* parent) : GridControl(parent) {}

EventGridControl::EventGridControl(owl::TWindow* parent, ISubjectRegistry* registry)
    : GridControl(parent), HFWSubject(registry)
{}

EventGridControl::~EventGridControl()
{
    // Done here and not left to the base destructor: virtual calls made during these two steps
    // still reach this class's overrides.
    Pane().DiscardEditor();
    Destroy();
}

// The words keep their list order, so {column, width} arrives as words[0] and words[1]. The block
// lives on the stack and is valid only until Raise returns.
void EventGridControl::Publish(HostId id, std::initializer_list<LONG_PTR> words)
{
    HFWParameterBlock block;
    for (LONG_PTR word : words)
        block.words[block.count++] = word;
    Raise(id, &block);
}

void EventGridControl::OnFirstColumnChanged(int column, int columnBase)
{
    const GridPos first{column, columnBase};
    if (first == lastFirstColumn_)
        return;
    // Stored before the scroll bars are updated, so a nested call with the same position returns
    // at once.
    lastFirstColumn_ = first;
    UpdateScrollBars(true);
    if (HasDataColumns())
        Publish(GridEventFirstColumnChanged, {column});
}

void EventGridControl::OnColumnWidthChanged(int column, int, int width)
{
    UpdateScrollBars(true);
    Publish(GridEventColumnWidthChanged, {column, width});
}

void EventGridControl::OnColumnMoved(int from, int, int to, int)
{
    if (HasDataColumns())
        Publish(GridEventColumnMoved, {from, to});
}

void EventGridControl::OnBackgroundClick() { Publish(GridEventBackgroundClicked, {}); }

void EventGridControl::OnCellEdited(int row, int, int column, int, const KVT::String& text)
{
    if (MayCallHandler())
        Handler()->OnCellEdited(HandlerGridId(), row, column, text);
}

void EventGridControl::OnCommand(int kind, int row, int, int column, int, int index)
{
    if (MayCallHandler())
        Handler()->OnCommand(HandlerGridId(), kind, row, column, index);
}

void EventGridControl::OnClearCell(int code, int row, int rowBase, int column, int columnBase)
{
    if (!MayCallHandler())
        return;
    // The position code travels in the grid id argument. S_OK means the handler has dealt with the
    // clear; any other result, S_FALSE and failures included, falls back to an edit with empty
    // text.
    if (Handler()->OnCommand(code, 1, row, column, 0) != 0)
        OnCellEdited(row, rowBase, column, columnBase, KVT::String());
}

// True means the key is used up; false leaves it to the caller.
bool EventGridControl::HandleKey(UINT key, UINT, UINT)
{
    GridPane& pane = Pane();
    if (pane.ColumnCount() == 0 && (key == VK_LEFT || key == VK_RIGHT))
        return true;
    if (pane.RowCount() == 0) {
        switch (key) {
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_HOME:
        case VK_UP:
        case VK_PRIOR:
        case VK_DOWN:
        case VK_END:
        case VK_NEXT:
        case VK_TAB: return true;
        default: break;
        }
    }
    if (pane.IsEditing()) {
        if (key == VK_ESCAPE || key == VK_TAB || key == VK_RETURN) {
            pane.Alias()->KeyDown(key);
            return true;
        }
        // Other keys must not get past this point during an edit, or arrows would move the
        // selection and Delete would clear cells.
        return false;
    }
    GridSelection* selection = Selection();
    if (selection == nullptr)
        return false;
    const GridRect& rect = selection->Rect();
    // On a single cell with flag 0x800, Tab acts as Down: the row advances and the column stays.
    if (key == VK_TAB && rect.IsSingleCell() &&
        (GetCellFlags(rect.firstRow.index, rect.firstRow.base, rect.firstColumn.index, rect.firstColumn.base) &
         0x800) != 0)
        key = VK_DOWN;
    if (MoveByKey(key, GetKeyState(VK_SHIFT) < 0))
        return true;
    // MoveByKey returns false only for keys it does not know and has then changed nothing, so rect
    // still describes the selection. Any one of the three bits allows the edit. The result stays
    // false even when an edit begins.
    if (rect.IsSingleCell() &&
        (GetCellFlags(rect.firstRow.index, rect.firstRow.base, rect.firstColumn.index, rect.firstColumn.base) &
         (0x2 | 0x4 | 0x8)) != 0)
        pane.BeginEdit(rect.firstRow.Offset(), rect.firstColumn.Offset(), key);
    return false;
}

// Needs a selection object, which HandleKey has checked. Moves without Shift select anew or only
// scroll; with Shift they widen the rectangle and never shrink it.
bool EventGridControl::MoveByKey(UINT key, bool shift)
{
    GridSelection& selection = *Selection();
    GridPane& pane = Pane();
    const GridRect rect = selection.Rect();
    const bool valid = rect.IsValid();
    const bool wholeRows = selection.WholeRows();
    const int rb = RowBase();
    const int cb = ColumnBase();
    // Inclusive, whereas the ends of a GridRect are exclusive: with base 1 and 10 rows this is 10,
    // and a selection reaching the last row has endRow 11. With no rows it would lie before the
    // base, but HandleKey stops the row keys in that case.
    const int lastRow = rb + pane.RowCount() - 1;
    const int lastColumn = cb + pane.ColumnCount() - 1;
    const GridPos cursorRow = selection.CursorRow().IsValid() ? selection.CursorRow() : rect.firstRow;
    const GridPos cursorColumn = selection.CursorColumn().IsValid() ? selection.CursorColumn() : rect.firstColumn;
    const auto single = [](int row, int rowBase, int column, int columnBase) {
        return GridRect{{row, rowBase}, {row + 1, rowBase}, {column, columnBase}, {column + 1, columnBase}};
    };
    const auto [first, end] = pane.VisibleRowRange();

    switch (key) {
    case VK_RIGHT:
    case VK_TAB:
    case VK_LEFT: {
        const bool right = key != VK_LEFT;
        // Whole-row selections have no column to move, so the view scrolls sideways instead.
        if (!valid || wholeRows) {
            ScrollColumnsBy(right ? 1 : -1);
            return true;
        }
        GridRect next = rect;
        int column = 0;
        if (!shift) {
            column = right ? std::min(cursorColumn.index + 1, lastColumn) : std::max(cursorColumn.index - 1, cb);
            next = single(cursorRow.index, rb, column, cb);
        } else if (right) {
            // Shift pushes out the edge on the arrow's side. From column 3 alone (3 to 4),
            // Shift+Right gives 3 to 5, and Shift+Left after that gives 2 to 5.
            if (rect.endColumn.index <= lastColumn)
                next.endColumn.index += 1;
            column = next.endColumn.index;
        } else {
            if (rect.firstColumn.index > cb)
                next.firstColumn.index -= 1;
            column = next.firstColumn.index;
        }
        selection.Set(next);
        if (!IsColumnVisible({column, cb}))
            ScrollToColumn({column, cb});
        return true;
    }
    case VK_DOWN:
    case VK_RETURN:
    case VK_UP: {
        const bool down = key != VK_UP;
        if (!valid) {
            ScrollRowsBy(down ? 1 : -1);
            return true;
        }
        // Whole rows step from the top of the block: with rows 4 to 6 selected, Down selects row 5
        // alone.
        const GridPos from = wholeRows ? rect.firstRow : cursorRow;
        GridRect next = rect;
        int row = 0;
        if (!shift) {
            row = down ? std::min(from.index + 1, lastRow) : std::max(from.index - 1, rb);
            next = wholeRows ? GridRect{{row, rb}, {row + 1, rb}, rect.firstColumn, rect.endColumn}
                             : single(row, rb, cursorColumn.index, cb);
        } else if (down) {
            if (rect.endRow.index <= lastRow)
                next.endRow.index += 1;
            row = next.endRow.index;
        } else {
            if (rect.firstRow.index > rb)
                next.firstRow.index -= 1;
            row = next.firstRow.index;
        }
        selection.Set(next);
        if (!IsRowVisible({row, rb})) {
            if (down)
                ScrollRowToBottom({row, rb});
            else
                ScrollToRow({row, rb});
        }
        return true;
    }
    case VK_HOME:
    case VK_END: {
        // End aims one past the last row because endRow is exclusive. Without Shift both keys only
        // scroll and the selection stays.
        const GridPos target = key == VK_HOME ? GridPos{rb, rb} : GridPos{rb + pane.RowCount(), rb};
        if (shift && valid) {
            GridRect next = rect;
            if (key == VK_HOME)
                next.firstRow = target;
            else
                next.endRow = target;
            selection.Set(next);
        }
        ScrollToRow(target);
        return true;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        // The visible range holds offsets, hence the added base. With base 1 and range 20 to 30,
        // Page Up goes to 1 + 20 - 10 = 11 and Page Down to 31, each clamped to the existing rows.
        const int row = key == VK_PRIOR ? std::max(rb + first - (end - first), rb) : std::min(rb + end, lastRow);
        if (shift && valid) {
            GridRect next = rect;
            if (row < next.firstRow.index)
                next.firstRow = {row, rb};
            // The target row itself is to be included, so the exclusive end lies one beyond it.
            if (row >= next.endRow.index)
                next.endRow = {row + 1, rb};
            selection.Set(next);
        }
        ScrollToRow({row, rb});
        return true;
    }
    case VK_ESCAPE: selection.Clear(); return true;
    case VK_DELETE:
    case VK_BACK:
        if (valid)
            ClearSelectedCells();
        return true;
    default: return false;
    }
}

void EventGridControl::ClearSelectedCells()
{
    // A copy, so the loop bounds hold even if a handler changes the selection during a clear.
    const GridRect rect = Selection()->Rect();
    const bool single = rect.IsSingleCell();
    for (int row = rect.firstRow.index; row < rect.endRow.index; ++row)
        for (int column = rect.firstColumn.index; column < rect.endColumn.index; ++column) {
            // The code tells the handler where a cell stands in the run: a 2 by 2 block sends 10,
            // 8, 8, 12, row by row. The single cell is tested first because it is both first and
            // last, and gets 1.
            int code = 8;
            if (single)
                code = 1;
            else if (row == rect.firstRow.index && column == rect.firstColumn.index)
                code = 10;
            else if (row == rect.endRow.index - 1 && column == rect.endColumn.index - 1)
                code = 12;
            OnClearCell(code, row, rect.firstRow.base, column, rect.firstColumn.base);
        }
}

} // namespace TVF_Grid
