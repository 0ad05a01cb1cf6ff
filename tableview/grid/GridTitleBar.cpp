/*
 * Draws the column titles in step with the pane's horizontal scrolling and turns the mouse on them
 * into resizing, moving or selecting columns. A left press selects the column and may also start
 * one of two captured gestures, marked by resizing_ or moving_; mouse moves and the release look
 * at these flags first and fall back to selecting. Pointer positions are client pixels, while
 * column edges are column coordinates, so the pane's HorizontalOrigin is applied between them.
 * During a captured gesture the bar is repainted directly instead of waiting for a paint message.
 */
#include "platform/win32/Cursor.h"
#include "platform/win32/System.h"
#include "tableview/grid/GridControl.h"
#include "tableview/grid/GridDrawing.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(GridTitleBar, owl::TWindow)
    EV_WM_SETCURSOR,
    EV_WM_LBUTTONDOWN,
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_MESSAGE(WM_RBUTTONUP, EvRButtonUp),
    EV_MESSAGE(WM_CONTEXTMENU, EvContextMenu),
END_RESPONSE_TABLE;
// clang-format on

GridTitleBar::GridTitleBar(GridControl& grid, GridPane& pane) : owl::TWindow(&grid), grid_(grid), pane_(pane) {}

// A border reaches three pixels to either side of the column's right edge: with the edge at 100, x
// from 97 to 103 hits it. The first match wins.
int GridTitleBar::BorderAt(int x) const
{
    for (int i = 0; i < pane_.ColumnCount(); ++i) {
        const int r = pane_.Column(i).Right() - pane_.HorizontalOrigin();
        if (r - 4 < x && x < r + 4)
            return i;
    }
    return -1;
}

// A column ends four pixels before its right edge, so with the edge at 100 the last x it claims is
// 95. Offset receives the distance from x to that edge and stays untouched when the answer is -1.
int GridTitleBar::ColumnAt(int x, int* offset) const
{
    for (int i = 0; i < pane_.ColumnCount(); ++i) {
        const int r = pane_.Column(i).Right() - pane_.HorizontalOrigin();
        if (x < r - 4) {
            if (offset != nullptr)
                *offset = r - x;
            return i;
        }
    }
    return -1;
}

// Painting.

void GridTitleBar::DrawTitle(owl::TDC& dc, int column, int x, int right, bool selected)
{
    const int height = grid_.TitleHeight();
    DrawSysLine(dc, COLOR_BTNHIGHLIGHT, x, 0, x, height);
    owl::TRect text(x + 1, 0, right, height - 1);
    dc.SetBkColor(GetSysColor(selected ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    dc.SetTextColor(selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const GridColumn& c = pane_.Column(column);
    const KVT::String* title = &c.title;
    int width = dc.GetTextExtent(title->c_str(), title->Length()).cx;
    unsigned align = TA_CENTER | TA_TOP;
    // A title too wide for its column gives way to the short title, centred if that fits.
    // Otherwise the text is left-aligned, so that clipping cuts its end and not its beginning.
    // With 50 pixels of room, a title of 80 and a short one of 30, the short one is centred.
    if (width > text.Width()) {
        align = TA_LEFT | TA_TOP;
        if (!c.shortTitle.IsEmpty()) {
            title = &c.shortTitle;
            width = dc.GetTextExtent(title->c_str(), title->Length()).cx;
            if (width <= text.Width())
                align = TA_CENTER | TA_TOP;
        }
    }
    dc.SetTextAlign(align);
    // TA_CENTER shares a bit with TA_RIGHT, hence the comparison with the full mask. Centred text
    // is placed by its middle, left-aligned text by its left edge.
    const int tx = (align & TA_CENTER) == TA_CENTER ? (text.left + text.right) / 2 : text.left;
    // ETO_OPAQUE fills the rectangle with the background colour set above, so the title needs no
    // separate fill.
    dc.ExtTextOut(tx, text.top, ETO_OPAQUE | ETO_CLIPPED, &text, title->c_str(), title->Length());
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    DrawSysLine(dc, COLOR_BTNSHADOW, right, 0, right, height);
    DrawSysLine(dc, COLOR_BTNSHADOW, x + 1, height - 1, right, height - 1);
}

// Fills the whole bar before drawing, which also wipes a floating title left by the previous mouse
// move.
void GridTitleBar::PaintTitles(owl::TDC& dc)
{
    const owl::TRect client = GetClientRect();
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    dc.SelectObject(grid_.TitleFont());
    const GridSelection* selection = grid_.Selection();
    for (int i = pane_.FirstColumn(); i < pane_.ColumnCount(); ++i) {
        const GridColumn& c = pane_.Column(i);
        const int x = c.left - pane_.HorizontalOrigin();
        if (x >= client.right)
            break;
        // The selection holds table positions: with base 1, column index 2 is looked up as 3.
        const int tableColumn = c.index + grid_.ColumnBase();
        DrawTitle(dc, i, x, x + c.width, selection != nullptr && selection->Rect().ContainsColumn(tableColumn));
    }
    DrawSysLine(dc, COLOR_BTNHIGHLIGHT, 0, 0, client.right, 0);
    dc.RestoreFont();
}

void GridTitleBar::Paint(owl::TDC& dc, bool, owl::TRect&) { PaintTitles(dc); }

void GridTitleBar::DrawFloatingTitle(owl::TDC& dc, int pointerX)
{
    if (!pane_.HasColumn(dragged_))
        return;
    // Keeps the title under the pointer at the spot where it was grabbed. An edge at 100 grabbed
    // at 80 gives an offset of 20; with the pointer at 130 the title's right edge is 150, and a
    // width of 60 puts its left at 90.
    const int right = pointerX + pointerOffset_;
    const int x = right - pane_.Column(dragged_).width;
    dc.SelectObject(grid_.TitleFont());
    DrawTitle(dc, dragged_, x, right, false);
    DrawSysLine(dc, COLOR_BTNHIGHLIGHT, x, 0, right + 1, 0);
    dc.RestoreFont();
}

// A null point repaints the titles without a floating one, as resizing does.
void GridTitleBar::RepaintTitles(const owl::TPoint* floatingAt)
{
    owl::TClientDC dc(GetHandle());
    PaintTitles(dc);
    if (floatingAt != nullptr)
        DrawFloatingTitle(dc, floatingAt->x);
}

// Mouse.

bool GridTitleBar::EvSetCursor(HWND, UINT hitTest, UINT)
{
    if (hitTest != HTCLIENT)
        return DefaultProcessing() != 0;
    // WM_SETCURSOR carries no pointer position, so it is fetched and converted to client
    // coordinates.
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(GetHandle(), &point);
    const bool border = grid_.columnsResizable && BorderAt(point.x) >= 0;
    ::SetCursor(LoadCursorW(nullptr, border ? IDC_SIZEWE : IDC_ARROW));
    return true;
}

void GridTitleBar::EvLButtonDown(UINT, const owl::TPoint& point)
{
    pane_.SetFocus();
    GridSelection* selection = grid_.Selection();
    const int border = BorderAt(point.x);
    // On a border the column to its left is meant, and pointerOffset_ is not set by this line; the
    // moving branch below computes it.
    int column = border >= 0 ? border : ColumnAt(point.x, &pointerOffset_);
    if (column < 0) {
        if (selection != nullptr)
            selection->Clear();
        return;
    }
    // Also sets the anchor that DragTo needs when the mouse moves on.
    if (selection != nullptr)
        selection->ExtendTo(grid_.TitleRow(), grid_.ColumnPos(column), MouseModifiers());
    dragged_ = column;
    // With MinWidthsBefore(2) at 50 and an own minimum of 25, border 2 stops at 50 + 25 + 2 = 77.
    // The capture keeps moves and the release coming when the pointer leaves the bar.
    if (grid_.columnsResizable && border >= 0) {
        // A border never goes left of where every column up to it would sit at its minimum width,
        // one pixel of grid line after each.
        resizeMinimum_ = pane_.MinWidthsBefore(border) + pane_.Column(border).minimumWidth + border;
        resizing_ = true;
        SetCapture();
        pane_.ResetWidestChanged();
    } else if (grid_.columnsMovable) {
        // The pointer may be on either side of the edge: x 102 with the edge at 100 gives -2.
        if (border >= 0)
            pointerOffset_ = pane_.Column(border).Right() - pane_.HorizontalOrigin() - point.x;
        moving_ = true;
        RepaintTitles(&point);
        SetCapture();
    }
}

void GridTitleBar::EvMouseMove(UINT, const owl::TPoint& point)
{
    if (resizing_) {
        // Converted to column coordinates before the limit applies: x 40 with an origin of 150 is
        // 190.
        const int x = std::max(point.x + pane_.HorizontalOrigin(), resizeMinimum_);
        pane_.SetColumnRightEdge(dragged_, x);
        RepaintTitles(nullptr);
        return;
    }
    if (moving_) {
        RepaintTitles(&point);
        return;
    }
    const int column = ColumnAt(point.x);
    GridSelection* selection = grid_.Selection();
    // Selecting runs without capture, so the button state is read here. DragButtonDown is also
    // false while left Ctrl or Shift is held, which leaves the selection as the press made it.
    if (selection == nullptr || column < 0 || !DragButtonDown())
        return;
    selection->DragTo(grid_.TitleRow(), grid_.ColumnPos(column), MouseModifiers());
    if (column > pane_.FirstColumn() + pane_.VisibleColumnCount())
        grid_.ScrollColumnsBy(1);
    grid_.RowLabels().DragStep({point.x, -1}, grid_.wholeRowSelection);
}

void GridTitleBar::EvLButtonUp(UINT, const owl::TPoint& point)
{
    GridSelection* selection = grid_.Selection();
    // A resize ends without EndClick, so the handler gets no click for it.
    if (resizing_) {
        ReleaseCapture();
        resizing_ = false;
        pane_.FinishColumnResize(dragged_);
        return;
    }
    const int target = ColumnAt(point.x);
    if (moving_) {
        ReleaseCapture();
        moving_ = false;
        // Removes the floating title through a normal paint; no erase is needed because
        // PaintTitles fills the bar.
        Invalidate(false);
        // Dropped on its own column, the gesture was just a click. On another column the grid is
        // told the table positions: pane column 1 dropped on 3 with base 1 is sent as 2 and 4.
        // Past the last column nothing moves.
        if (target == dragged_) {
            if (selection != nullptr)
                selection->EndClick(grid_.TitleRow(), grid_.ColumnPos(target), MouseModifiers());
        } else if (target >= 0) {
            const int base = grid_.ColumnBase();
            grid_.OnColumnMoved(dragged_ + base, base, target + base, base);
        }
        return;
    }
    if (target >= 0 && selection != nullptr)
        selection->EndClick(grid_.TitleRow(), grid_.ColumnPos(target), MouseModifiers());
}

// Press and release are handled in one Click, and neither dragged_ nor the capture is touched, so
// the second press starts no resize or move.
void GridTitleBar::EvLButtonDblClk(UINT, const owl::TPoint& point)
{
    GridSelection* selection = grid_.Selection();
    if (selection == nullptr)
        return;
    const int border = BorderAt(point.x);
    const int column = border >= 0 ? border : ColumnAt(point.x);
    if (column < 0) {
        selection->Clear();
        return;
    }
    selection->Click(grid_.TitleRow(), grid_.ColumnPos(column), MouseModifiers() | SelectDouble);
}

LRESULT GridTitleBar::EvRButtonUp(WPARAM, LPARAM lParam)
{
    GridSelection* selection = grid_.Selection();
    const int x = GET_X_LPARAM(lParam);
    if (selection != nullptr) {
        const int column = ColumnAt(x);
        // The count is tested first because an empty pane has no last column to ask for its edge.
        if (pane_.ColumnCount() == 0 || x > pane_.Column(pane_.ColumnCount() - 1).Right() - pane_.HorizontalOrigin() ||
            column < 0) {
            selection->Clear();
        } else {
            selection->Click(grid_.TitleRow(), grid_.ColumnPos(column), MouseModifiers() | SelectRight);
        }
    }
    // Default processing of the button release is what sends WM_CONTEXTMENU, so the selection is
    // already updated when the menu opens.
    return DefaultProcessing();
}

// Needs both a handler and a menu source. The column comes from the current pointer position, not
// from the message, and a pointer outside the columns opens no menu.
LRESULT GridTitleBar::EvContextMenu(WPARAM, LPARAM)
{
    if (grid_.Handler() == nullptr || grid_.MenuSource() == nullptr)
        return 0;
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(GetHandle(), &point);
    const int column = ColumnAt(point.x);
    if (column < 0)
        return 0;
    const GridPos c = grid_.ColumnPos(column);
    const int chosen = TrackGridMenu(grid_, 0, c.index);
    // A negative result sends no command.
    if (chosen >= 0) {
        const GridPos title = grid_.TitleRow();
        grid_.OnCommand(2, title.index, title.base, c.index, c.base, chosen);
    }
    return 0;
}

} // namespace TVF_Grid
