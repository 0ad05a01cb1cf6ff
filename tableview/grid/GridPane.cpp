/*
 * Shows the grid's cells, keeps the column layout and scroll position, and turns input into
 * selection and editing. Rows and columns are counted from 0 here, and the grid's bases are added
 * for table numbers. The two origins map content coordinates to the window and follow firstRow_
 * and firstColumn_. Paint draws the damaged columns into a bitmap through the renderer, then
 * copies that part to the window. A column resize needs ResetWidestChanged first, then
 * SetColumnRightEdge for each new edge, then FinishColumnResize, which repaints the span collected
 * on the way.
 */
#include "tableview/grid/GridPane.h"

#include "platform/win32/System.h"
#include "tableview/grid/GridControl.h"
#include "tableview/grid/GridEditors.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridSelection.h"

#include <algorithm>
#include <cmath>

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(GridPane, owl::TWindow)
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
    EV_WM_KEYDOWN,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_RBUTTONDOWN,
    EV_MESSAGE(WM_RBUTTONUP, EvRButtonUp),
    EV_WM_MOUSEMOVE,
    EV_MESSAGE(WM_CONTEXTMENU, EvContextMenu),
END_RESPONSE_TABLE;
// clang-format on

GridPane::GridPane(GridControl& grid) : owl::TWindow(&grid), renderer_(&grid), grid_(grid) { columns_.reserve(16); }

// An editor holds a reference to the pane, so it goes before the pane's members do.
GridPane::~GridPane() { DiscardEditor(); }

// Null falls back to the grid itself, which lets Paint use renderer_ without a check.
void GridPane::SetRenderer(GridRenderer* renderer) { renderer_ = renderer != nullptr ? renderer : &grid_; }

// Columns.

void GridPane::AppendColumn(std::unique_ptr<GridColumn> column)
{
    column->owner = this;
    // The left edge comes from the current last column, so it has to be set before the new one is
    // pushed.
    column->left = columns_.empty() ? 0 : columns_.back()->Right() + 1;
    columns_.push_back(std::move(column));
}

void GridPane::RemoveColumns()
{
    // The editor sits on a cell of these columns, so it is discarded before they are. The scroll
    // position is reset as well, since firstColumn_ could otherwise point past the columns added
    // next.
    DiscardEditor();
    columns_.clear();
    firstColumn_ = 0;
    horizontalOrigin_ = 0;
}

// Geometry.

int GridPane::ColumnAt(int x) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (x >= Column(i).left && x <= Column(i).Right())
            return i;
    // Any x outside the columns, also one left of the first, answers the last column, and a pane
    // without columns answers -1. Callers that need a real hit must check x themselves, as CellAt
    // does.
    return ColumnCount() - 1;
}

// The smallest first column from which all columns to the end fit, found by adding widths from the
// right. With three columns of width 100 and a client width of 250 the sums are 101, 202 and 303,
// so the answer is 1. A last column too wide for the window is still answered.
int GridPane::MaxFirstColumn() const
{
    const int width = GetHandle() != nullptr ? GetClientRect().Width() : 0;
    int sum = 0;
    for (int i = ColumnCount() - 1; i >= 0; --i) {
        sum += Column(i).width + 1;
        if (sum > width)
            return i == ColumnCount() - 1 ? i : i + 1;
    }
    return 0;
}

// Counts only columns that fit completely, starting at firstColumn_. A first column 0 that is too
// wide counts as one, but at any other scroll position the answer can be 0.
int GridPane::VisibleColumnCount() const
{
    const int width = GetHandle() != nullptr ? GetClientRect().Width() : 0;
    int sum = 0;
    int count = 0;
    for (int i = firstColumn_; i < ColumnCount(); ++i) {
        sum += Column(i).width + 1;
        if (sum > width)
            break;
        ++count;
    }
    if (count == 0 && firstColumn_ == 0 && ColumnCount() > 0)
        count = 1;
    return count;
}

int GridPane::VisibleColumnsWidth() const
{
    const int count = VisibleColumnCount();
    if (count == 0)
        return 0;
    return Column(firstColumn_ + count - 1).Right() - Column(firstColumn_).left + 1;
}

int GridPane::TotalWidth() const { return WidthFrom(0); }

int GridPane::WidthFrom(int index) const
{
    int sum = 0;
    // Each column takes one pixel more than its width, for the grid line Paint draws at its right
    // edge: widths 80 and 50 give 132.
    for (int i = std::max(0, index); i < ColumnCount(); ++i)
        sum += Column(i).width + 1;
    return sum;
}

int GridPane::MinWidthsBefore(int n) const
{
    int sum = 0;
    for (int i = 0; i < std::min(n, ColumnCount()); ++i)
        sum += Column(i).minimumWidth;
    return sum;
}

std::pair<int, int> GridPane::VisibleRowRange() const
{
    // The second number is one past the last row that is completely visible.
    return {firstRow_, std::min(rowCount_, firstRow_ + visibleRows_)};
}

bool GridPane::CellRect(int row, int column, owl::TRect& rect) const
{
    // The row just below the full ones is accepted too, since part of it may show at the bottom.
    if (row < firstRow_ || row > firstRow_ + visibleRows_ || !HasColumn(column))
        return false;
    const GridColumn& c = Column(column);
    const int width = GetHandle() != nullptr ? GetClientRect().Width() : 0;
    const int left = c.left - horizontalOrigin_;
    const int right = c.Right() - horizontalOrigin_;
    if (right < 0 || left >= width)
        return false;
    // With a row height of 20 and a vertical origin of 40, row 3 spans 20 to 39. The exclusive
    // bottom leaves the cell's last pixel row to the grid line.
    const int top = row * rowHeight_ - verticalOrigin_;
    rect = owl::TRect(left, top, right, top + rowHeight_ - 1);
    return true;
}

void GridPane::InvalidateCell(int row, int column)
{
    owl::TRect rect;
    if (GetHandle() != nullptr && CellRect(row, column, rect))
        InvalidateRect(rect, false);
}

int GridPane::RowAtY(int y) const
{
    // Rounds down rather than toward zero: with height 20 and origin 0, y = -5 gives row -1, which
    // CellAt rejects, where integer division would give row 0.
    return static_cast<int>(std::floor(static_cast<double>(y + verticalOrigin_) / rowHeight_));
}

// Rows and scrolling.

void GridPane::SetRowCount(int count)
{
    const int old = rowCount_;
    rowCount_ = count;
    if (GetHandle() == nullptr)
        return;
    // Only the band of added or removed rows is repainted: going from 10 to 12 rows of height 20
    // at origin 0 invalidates 200 to 240.
    const int top = std::min(old, count) * rowHeight_ - verticalOrigin_;
    const int bottom = std::max(old, count) * rowHeight_ - verticalOrigin_;
    InvalidateRect(owl::TRect(0, top, GetClientRect().Width(), bottom), false);
}

void GridPane::ScrollRows(int first, bool keepPageFull)
{
    if (first < 0)
        first = 0;
    if (first == firstRow_)
        return;
    if (first > rowCount_)
        first = rowCount_ - 1;
    // The horizontal origin is taken from the first column below, so there must be one.
    if (firstColumn_ >= ColumnCount())
        return;
    // Keeps the last page filled: with 100 rows and 20 visible, a request for 95 becomes 80. The
    // result may be the current row again, hence the second comparison.
    if (keepPageFull && rowCount_ - first < visibleRows_)
        first = std::max(0, rowCount_ - visibleRows_);
    if (first == firstRow_)
        return;
    // Negative when scrolling down: from row 0 to row 3 at height 20 the picture moves by -60,
    // that is, upwards.
    const int moved = (firstRow_ - first) * rowHeight_;
    firstRow_ = first;
    horizontalOrigin_ = Column(firstColumn_).left;
    verticalOrigin_ = firstRow_ * rowHeight_;
    if (GetHandle() == nullptr)
        return;
    // A move of a full window height or more leaves no pixels to reuse, so everything is
    // repainted. Otherwise the child windows, such as an open editor, move along with the cells.
    if (std::abs(moved) < GetClientRect().Height())
        ScrollWindowEx(0, moved, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    else
        Invalidate(false);
}

void GridPane::ScrollToColumnIndex(int index)
{
    if (index < 0)
        index = 0;
    if (index == firstColumn_ || index >= ColumnCount())
        return;
    // The limit stops scrolling once the last column fits, and it may lead back to the current
    // column.
    index = std::min(index, MaxFirstColumn());
    if (index == firstColumn_)
        return;
    const int moved = Column(firstColumn_).left - Column(index).left;
    firstColumn_ = index;
    horizontalOrigin_ = Column(index).left;
    verticalOrigin_ = firstRow_ * rowHeight_;
    if (GetHandle() == nullptr)
        return;
    if (std::abs(moved) < GetClientRect().Width())
        ScrollWindowEx(moved, 0, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    else
        Invalidate(false);
    // Paints the uncovered strip at once instead of waiting for the next paint message.
    UpdateWindow();
}

// Resizing.

void GridPane::ResetWidestChanged()
{
    // Starts an empty span: the first resized column's left edge replaces INT_MAX. The end starts
    // at the old right edge, so that the area left behind by shrinking columns is repainted too.
    widestStart_ = INT_MAX;
    widestEnd_ = columns_.empty() ? 0 : columns_.back()->Right();
}

// Moves the right edge of a column to x, in content coordinates. Columns that are not resizable
// keep their width and hand the change to the column on their left, and the columns on the right
// are shifted to follow.
void GridPane::SetColumnRightEdge(int index, int x)
{
    if (!HasColumn(index))
        return;
    int ended = -1;
    if (x > Column(index).Right()) {
        // Growing: the nearest resizable column at or left of index takes the width.
        for (int i = index; i >= 0; --i) {
            GridColumn& c = Column(i);
            if (c.resizable) {
                c.width = x - c.left;
                ended = i;
                break;
            }
            x -= c.width;
        }
    } else {
        // Shrinking: a column that would go below its minimum passes the rest on to its left.
        for (int i = index; i >= 0; --i) {
            GridColumn& c = Column(i);
            if (!c.resizable) {
                x -= c.width;
                continue;
            }
            // A column at 101 with minimum 30, dragged to 120, would end below its minimum. It is
            // set to 30 and passes 90 on as the edge for its left neighbour, which becomes 90 wide
            // if it starts at 0.
            if (c.left + c.minimumWidth < x) {
                c.width = x - c.left;
                ended = i;
                break;
            }
            x = std::max(0, x - c.minimumWidth);
            c.left = x;
            c.width = c.minimumWidth;
            ended = i;
            if (x == 0) {
                widestStart_ = 0;
                break;
            }
        }
    }
    // No column at or left of index was resizable, so no width or position has changed.
    if (ended < 0)
        return;
    // The columns after the last one walked always follow it again, so no two columns overlap.
    widestStart_ = std::min(widestStart_, Column(ended).left);
    for (int i = ended + 1; i < ColumnCount(); ++i)
        Column(i).left = Column(i - 1).Right() + 1;
    widestEnd_ = std::max(widestEnd_, columns_.back()->Right());
}

void GridPane::FinishColumnResize(int index)
{
    if (GetHandle() != nullptr) {
        const int height = GetClientRect().Height();
        InvalidateRect(owl::TRect(widestStart_ - horizontalOrigin_, 0, widestEnd_ - horizontalOrigin_ + 1, height),
                       false);
    }
    // An open editor is a window of its own and has to be moved after the cell beneath it.
    MoveEditorToCell();
    if (HasColumn(index))
        grid_.OnColumnWidthChanged(index + grid_.ColumnBase(), grid_.ColumnBase(), Column(index).width);
}

// Painting.

void GridPane::Paint(owl::TDC& dc, bool, owl::TRect& rect)
{
    const owl::TRect client = GetClientRect();
    // The bitmap is kept between paints and replaced only when the client area outgrows it. At
    // least one pixel each way is requested, because a window can have an empty client area.
    if (bitmap_ == nullptr || bitmap_->Width() < client.Width() || bitmap_->Height() < client.Height()) {
        owl::TScreenDC screen;
        bitmap_ = std::make_unique<owl::TBitmap>(screen, std::max(1, client.Width()), std::max(1, client.Height()));
    }
    owl::TMemoryDC memory(*bitmap_);
    // Only the damaged part goes to the window, so only that part needs its white background.
    const owl::TRect damaged(std::max(client.left, rect.left), std::max(client.top, rect.top),
                             std::min(client.right, rect.right), std::min(client.bottom, rect.bottom));
    if (!damaged.IsEmpty())
        memory.FillSolidRect(damaged, RGB(255, 255, 255));

    const int firstColumn = ColumnAt(rect.left + horizontalOrigin_);
    const int lastColumn = ColumnAt(rect.right + horizontalOrigin_);
    const int firstRow = RowAtY(rect.top);
    // Reaches past the damage, up to rowCount_: a bottom of 95 at origin 0 and height 20 gives 5,
    // plus 1 is 6.
    const int lastRow = std::min(
        rowCount_, static_cast<int>(std::ceil(static_cast<double>(rect.bottom + verticalOrigin_) / rowHeight_)) + 1);
    // Happens only without columns. Leaving here keeps BeginPaint and EndPaint paired.
    if (firstColumn < 0)
        return;

    const int rowBase = grid_.RowBase();
    const int columnBase = grid_.ColumnBase();
    const GridSelection* selection = grid_.Selection();
    renderer_->BeginPaint();
    // Destroyed before the memory DC, so each use below must restore the earlier pen.
    owl::TPen gridPen(GetSysColor(COLOR_3DLIGHT));
    for (int i = firstColumn; i <= lastColumn; ++i) {
        if (!HasColumn(i))
            continue; // a column the pane does not have is no column
        GridColumn& c = Column(i);
        const int tableColumn = columnBase + c.index;
        grid_.BeginColumnPaint(tableColumn, columnBase);
        renderer_->BeginColumn(firstRow + rowBase, rowBase, tableColumn, columnBase);
        const int left = c.left - horizontalOrigin_;
        const int right = left + c.width;
        if (gridLinesShown) {
            memory.SelectObject(gridPen);
            memory.MoveTo(right, 0);
            memory.LineTo(right, client.bottom);
            memory.RestorePen();
        }
        memory.SelectObject(grid_.CellFont());
        int widest = 0;
        int extra = 0;
        bool drawn = false;
        {
            // This cursor belongs to the column drawing alone; the lines and single cells below
            // walk the same rows again with a fresh one.
            const std::unique_ptr<RowPosCursor> cursor =
                c.CreateRowCursor(firstRow + rowBase, rowBase, lastRow + rowBase, rowBase);
            drawn = renderer_->DrawColumn(memory, {i, left, right, client.left, client.right}, *cursor,
                                          lastRow + rowBase, rowBase, &widest, &extra);
        }
        const std::unique_ptr<RowPosCursor> rows =
            c.CreateRowCursor(firstRow + rowBase, rowBase, lastRow + rowBase, rowBase);
        while (rows->HasMore()) {
            const int row = rows->Row();
            if (gridLinesShown) {
                memory.SelectObject(gridPen);
                memory.MoveTo(client.left, rows->Bottom() - 1);
                memory.LineTo(client.right, rows->Bottom() - 1);
                memory.RestorePen();
            }
            // When DrawColumn answers false the column gets its grid lines but no single cells.
            if (drawn) {
                const int style = grid_.GetCellStyle(row, rowBase, tableColumn, columnBase);
                // The cursor's range can include rowCount_, which is one past the last row, so
                // that row is kept from the cell calls.
                if (row - rowBase < rowCount_ && style != 1) {
                    renderer_->BeginRow(row, rowBase);
                    renderer_->PrepareCell(memory, row, rowBase, tableColumn, columnBase, style, nullptr);
                    const bool selected = selection != nullptr && selection->Rect().Contains(row, tableColumn);
                    renderer_->PrepareHeaderCell(memory, row, rowBase, tableColumn, columnBase,
                                                 {left, rows->Top(), right, rows->Bottom() - 1}, selected);
                }
            }
            rows->Next();
        }
        memory.RestoreFont();
    }
    renderer_->EndPaint();
    // The bitmap uses client coordinates, so the same corner serves as source and target.
    dc.BitBlt(rect, memory, rect.TopLeft(), SRCCOPY);
}

// Window messages.

void GridPane::EvSize(UINT sizeType, const owl::TSize& size)
{
    owl::TWindow::EvSize(sizeType, size);
    // Whole rows only; a row cut off at the bottom is not counted.
    visibleRows_ = size.cy / rowHeight_;
}

// Claims the background as erased, since Paint supplies the white itself; erasing in the window
// first would flicker.
bool GridPane::EvEraseBkgnd(HDC) { return true; }

void GridPane::EvKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    if (!grid_.HandleKey(key, repeatCount, flags))
        DefaultProcessing();
}

bool GridPane::CellAt(const owl::TPoint& point, int& row, int& column) const
{
    if (columns_.empty())
        return false;
    row = RowAtY(point.y);
    const int x = point.x + horizontalOrigin_;
    column = ColumnAt(x);
    // ColumnAt never misses while there are columns, so x is checked against the outer edges here.
    // On a miss, row and column may already hold values that name no cell.
    return row >= 0 && row < rowCount_ && x >= 0 && x <= columns_.back()->Right();
}

bool GridPane::PressCell(const owl::TPoint& point, unsigned flags, int& row, int& column)
{
    // Taking the focus first makes an open editor lose it, so its value is saved and its edit
    // ended before the selection changes.
    SetFocus();
    GridSelection* selection = grid_.Selection();
    if (selection == nullptr)
        return false;
    if (!CellAt(point, row, column)) {
        selection->Clear();
        return false;
    }
    selection->ExtendTo(grid_.RowPos(row), grid_.ColumnPos(column), flags);
    return true;
}

void GridPane::EvLButtonDown(UINT, const owl::TPoint& point)
{
    int row = 0;
    int column = 0;
    if (!PressCell(point, MouseModifiers(), row, column))
        return;
    const int flags =
        grid_.GetCellFlags(row + grid_.RowBase(), grid_.RowBase(), column + grid_.ColumnBase(), grid_.ColumnBase());
    // Either bit opens the editor on a single press; a double click looks at bit 0x4 instead.
    if ((flags & (0x2 | 0x8)) != 0)
        BeginEdit(row, column, 0);
}

void GridPane::EvLButtonUp(UINT modKeys, const owl::TPoint& point)
{
    // With whole-row selection the row labels handle release, double click and movement, while the
    // press itself is still handled by the pane.
    if (grid_.wholeRowSelection) {
        grid_.RowLabels().EvLButtonUp(modKeys, point);
        return;
    }
    GridSelection* selection = grid_.Selection();
    if (selection == nullptr)
        return;
    int row = 0;
    int column = 0;
    if (CellAt(point, row, column))
        selection->EndClick(grid_.RowPos(row), grid_.ColumnPos(column), MouseModifiers());
    else
        selection->ClearAnchor();
}

void GridPane::EvLButtonDblClk(UINT modKeys, const owl::TPoint& point)
{
    if (grid_.wholeRowSelection) {
        grid_.RowLabels().EvLButtonDblClk(modKeys, point);
        return;
    }
    GridSelection* selection = grid_.Selection();
    int row = 0;
    int column = 0;
    if (selection == nullptr || !CellAt(point, row, column))
        return;
    const GridPos r = grid_.RowPos(row);
    const GridPos c = grid_.ColumnPos(column);
    const unsigned flags = MouseModifiers() | SelectDouble;
    // Selects exactly one cell, the end being one past the start: row 5 gives 5 to 6.
    selection->Set({r, {r.index + 1, r.base}, c, {c.index + 1, c.base}});
    selection->Click(r, c, flags);
    if (grid_.editable && (grid_.GetCellFlags(r.index, r.base, c.index, c.base) & 0x4) != 0)
        EditCellOnDblClick(row, column);
}

void GridPane::EvRButtonDown(UINT, const owl::TPoint& point)
{
    int row = 0;
    int column = 0;
    // The result is not needed: a right press only selects and never starts an edit.
    PressCell(point, MouseModifiers() | SelectRight, row, column);
}

LRESULT GridPane::EvRButtonUp(WPARAM, LPARAM lParam)
{
    int row = 0;
    int column = 0;
    if (GridSelection* selection = grid_.Selection();
        selection != nullptr && CellAt(owl::TPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), row, column))
        selection->EndClick(grid_.RowPos(row), grid_.ColumnPos(column), MouseModifiers() | SelectRight);
    // The default handling of a right release sends WM_CONTEXTMENU, which is how EvContextMenu
    // gets called, so this must run in every case.
    return DefaultProcessing();
}

void GridPane::EvMouseMove(UINT modKeys, const owl::TPoint& point)
{
    if (grid_.wholeRowSelection) {
        grid_.RowLabels().EvMouseMove(modKeys, point);
        return;
    }
    GridSelection* selection = grid_.Selection();
    if (selection == nullptr || columns_.empty() || rowCount_ == 0 || !DragButtonDown())
        return;
    // A pointer above or below the rows drags to the nearest one. The clamp needs at least one
    // row, which the check above ensures.
    const int row = std::clamp(RowAtY(point.y), 0, rowCount_ - 1);
    const int column = ColumnAt(point.x + horizontalOrigin_);
    selection->DragTo(grid_.RowPos(row), grid_.ColumnPos(column), MouseModifiers());
    // Each mouse move past the completely visible columns or rows scrolls by one, so the drag can
    // reach cells outside the window.
    if (column >= firstColumn_ + VisibleColumnCount())
        grid_.ScrollColumnsBy(1);
    if (row > VisibleRowRange().second - 1)
        grid_.ScrollRowsBy(1);
}

LRESULT GridPane::EvContextMenu(WPARAM, LPARAM)
{
    const GridSelection* selection = grid_.Selection();
    // The menu belongs to one cell, so it opens only when exactly one is selected.
    if (grid_.Handler() == nullptr || grid_.MenuSource() == nullptr || selection == nullptr ||
        !selection->Rect().IsSingleCell())
        return 0;
    const GridRect& rect = selection->Rect();
    const int chosen = TrackGridMenu(grid_, rect.firstRow.index, rect.firstColumn.index);
    if (chosen >= 0)
        grid_.OnCommand(2, rect.firstRow.index, rect.firstRow.base, rect.firstColumn.index, rect.firstColumn.base,
                        chosen);
    return 0;
}

} // namespace TVF_Grid
