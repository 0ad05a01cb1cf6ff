/*
 * Paints and handles the column of row labels, forwards the scroll bars' actions to the grid, and
 * runs the grid's context menu. The label handlers turn a mouse y into a pane row with RowAt,
 * convert it with RowPos and pass it to the grid's shared selection, so the labels and the cell
 * pane work on the same selection. Dragging near an edge sets a target row and a timer, and the
 * timer's handler does the scrolling. Pane rows count from 0; labels, cell flags and menus take
 * table rows, which are pane rows plus RowBase.
 */
#include "platform/win32/Menu.h"
#include "platform/win32/System.h"
#include "tableview/grid/GridControl.h"
#include "tableview/grid/GridDrawing.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"
#include "tableview/grid/TableMenuSource.h"

#include <algorithm>
#include <cmath>

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(RowNumbersPane, owl::TWindow)
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_MESSAGE(WM_RBUTTONUP, EvRButtonUp),
    EV_WM_MOUSEMOVE,
    EV_WM_TIMER,
    EV_WM_SETFOCUS,
    EV_WM_KILLFOCUS,
    EV_MESSAGE(WM_CONTEXTMENU, EvContextMenu),
END_RESPONSE_TABLE;
// clang-format on

RowNumbersPane::RowNumbersPane(GridControl& grid, GridPane& pane) : owl::TWindow(&grid), grid_(grid), pane_(pane) {}

void RowNumbersPane::SetConfiguredWidth(int width)
{
    // The configured value is kept as given, even when negative; only the width in use is clamped.
    // Passing -1 stores -1 and sets a label width of 0.
    configuredWidth_ = width;
    grid_.SetLabelWidth(std::max(0, width));
}

int RowNumbersPane::RowAt(int y) const
{
    // Adds the scrolled-off pixels before dividing: at origin 50 and row height 20, y = 15 gives
    // 65 / 20, so row 3. floor keeps a y above the first row negative (-5 at origin 0 gives -1),
    // where integer division would give row 0. The result has no upper limit, so callers compare
    // it with RowCount.
    return static_cast<int>(std::floor(static_cast<double>(y + pane_.VerticalOrigin()) / pane_.RowHeight()));
}

void RowNumbersPane::Paint(owl::TDC& dc, bool, owl::TRect& rect)
{
    const int height = pane_.RowHeight();
    const owl::TRect client = GetClientRect();
    const int width = client.Width();
    const int bottom = std::min(rect.bottom, client.bottom);
    int row = RowAt(rect.top);
    dc.SelectObject(grid_.CellFont());
    lastFirstRow_ = pane_.FirstRow();
    const GridSelection* selection = grid_.Selection();
    const int rowBase = grid_.RowBase();
    // Starts at the row that holds the top of the update rectangle, usually a little above it: row
    // 3 at origin 50 and height 20 starts at pixel 10. The loop ends at the pixel limit and not at
    // RowCount, so the area below the last row gets label cells too.
    for (int top = row * height - pane_.VerticalOrigin(); top < bottom; ++row, top += height) {
        owl::TRect cell(0, top, width, top + height);
        const bool selected = selection != nullptr && selection->Rect().ContainsRow(row + rowBase);
        if (selected) {
            dc.FillSolidRect(cell, GetSysColor(COLOR_BTNSHADOW));
            dc.SetBkColor(GetSysColor(COLOR_BTNSHADOW));
            dc.SetTextColor(RGB(255, 255, 255));
        } else {
            DrawRaisedCell(dc, cell);
            dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
            dc.SetTextColor(RGB(0, 0, 0));
        }
        std::wostringstream label;
        grid_.WriteRowLabel(row + rowBase, rowBase, label);
        const std::wstring text = label.str().c_str(); // up to the terminating NUL
        owl::TRect inner(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1);
        const int textWidth = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
        // Compares with the current width, so painting can only widen the labels, never narrow
        // them.
        if (textWidth > grid_.LabelWidth()) {
            // The labels widen the pane until the next window-position change.
            grid_.SetLabelWidth(textWidth);
        }
        unsigned format = DT_SINGLELINE | DT_VCENTER;
        // The column before the first real one stands for the labels, and bit 0x1 of its flags
        // picks left alignment. Rows past the end have no cell to ask about, so they take 0 and
        // are centred.
        const int flags = row < pane_.RowCount()
                              ? grid_.GetCellFlags(row + rowBase, rowBase, grid_.ColumnBase() - 1, grid_.ColumnBase())
                              : 0;
        format |= (flags & 0x1) != 0 ? DT_LEFT : DT_CENTER;
        // Transparent text leaves the cell background just drawn intact; opaque mode is put back
        // for the next user of the device context.
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(text.c_str(), static_cast<int>(text.size()), inner, format);
        dc.SetBkMode(OPAQUE);
    }
    dc.RestoreFont();
}

void RowNumbersPane::RepaintSelectedRows()
{
    // Both windows show the selection, so both are redrawn. Passing false skips erasing the
    // background first. The pane is left alone while it has no window handle.
    Invalidate(false);
    if (pane_.GetHandle() != nullptr)
        pane_.Invalidate(false);
}

void RowNumbersPane::EvSetFocus(HWND)
{
    focused_ = true;
    RepaintSelectedRows();
}

void RowNumbersPane::EvKillFocus(HWND)
{
    focused_ = false;
    RepaintSelectedRows();
}

void RowNumbersPane::EvLButtonDown(UINT, const owl::TPoint& point)
{
    GridSelection* selection = grid_.Selection();
    if (selection == nullptr)
        return;
    const int row = RowAt(point.y);
    // A press below the last row clears the selection and returns before SetFocus, so it does not
    // move the focus to the pane.
    if (row >= pane_.RowCount()) {
        selection->Clear();
        return;
    }
    selection->ExtendTo(grid_.RowPos(row), grid_.LabelColumn(), MouseModifiers());
    pane_.SetFocus();
}

void RowNumbersPane::EvLButtonUp(UINT, const owl::TPoint& point)
{
    GridSelection* selection = grid_.Selection();
    if (selection == nullptr || pane_.RowCount() == 0)
        return;
    // A release below the last row counts as one on the last row, so a drag that overshoots still
    // ends. The check for an empty pane must come first, or the clamp would give row -1.
    const int row = std::min(RowAt(point.y), pane_.RowCount() - 1);
    selection->EndClick(grid_.RowPos(row), grid_.LabelColumn(), MouseModifiers());
}

void RowNumbersPane::ClickRow(int y, unsigned flags)
{
    // Shared by the double click and the right button, which differ only in the flag they add to
    // the keyboard modifiers.
    GridSelection* selection = grid_.Selection();
    if (selection == nullptr)
        return;
    const int row = RowAt(y);
    if (row >= pane_.RowCount())
        selection->Clear();
    else
        selection->Click(grid_.RowPos(row), grid_.LabelColumn(), flags);
}

void RowNumbersPane::EvLButtonDblClk(UINT, const owl::TPoint& point)
{
    ClickRow(point.y, MouseModifiers() | SelectDouble);
}

LRESULT RowNumbersPane::EvRButtonUp(WPARAM, LPARAM lParam)
{
    // The selection has to change before default processing: Windows answers WM_RBUTTONUP there by
    // sending WM_CONTEXTMENU, and EvContextMenu takes its row from the selection.
    ClickRow(GET_Y_LPARAM(lParam), MouseModifiers() | SelectRight);
    return DefaultProcessing();
}

void RowNumbersPane::EvMouseMove(UINT, const owl::TPoint& point)
{
    if (DragButtonDown())
        DragStep(point, true);
}

void RowNumbersPane::DragStep(const owl::TPoint& point, bool extend)
{
    GridSelection* selection = grid_.Selection();
    // Without an anchor there is no drag to continue, for example when the button went down
    // outside the rows.
    if (selection == nullptr || !selection->HasAnchor() || pane_.RowCount() == 0)
        return;
    const int count = pane_.RowCount();
    const int row = std::min(RowAt(point.y), count - 1);
    // The range is half open, so the last visible row is end - 1. With rows 10 to 29 visible,
    // height 20 and origin 200, firstTop is 0 and lastTop is 380; a pointer at y = 385 makes row
    // 11 the target.
    const auto [first, end] = pane_.VisibleRowRange();
    const int firstTop = first * pane_.RowHeight() - pane_.VerticalOrigin();
    const int lastTop = (end - 1) * pane_.RowHeight() - pane_.VerticalOrigin();
    if (point.y <= firstTop && row > 0) {
        target_ = row - 1;
        armed_ = true;
        // Setting a timer that is already pending restarts it, so the delay counts from the latest
        // move in the edge zone.
        SetTimer(AutoScrollTimer, AutoScrollDelay);
    }
    if (point.y >= lastTop && row < count) {
        target_ = first + 1;
        armed_ = true;
        SetTimer(AutoScrollTimer, AutoScrollDelay);
    }
    // With extend false the step only arms the scrolling and leaves the selection as it is.
    if (extend)
        selection->DragTo(grid_.RowPos(row), grid_.LabelColumn(), MouseModifiers());
}

void RowNumbersPane::EvTimer(UINT timerId)
{
    if (timerId != AutoScrollTimer)
        return;
    // Windows timers repeat until killed, so this makes each arming scroll once; a later DragStep
    // has to arm it again.
    KillTimer(AutoScrollTimer);
    armed_ = false;
    grid_.ScrollToRow(grid_.RowPos(target_));
}

LRESULT RowNumbersPane::EvContextMenu(WPARAM, LPARAM)
{
    if (grid_.Handler() == nullptr || grid_.MenuSource() == nullptr)
        return 0;
    const GridSelection* selection = grid_.Selection();
    const int rowBase = grid_.RowBase();
    // The menu is for the first selected row, not the row under the pointer. Without a valid
    // selection it falls back to the first table row.
    const int row =
        rowBase + (selection != nullptr && selection->Rect().IsValid() ? selection->Rect().firstRow.Offset() : 0);
    const GridPos label = grid_.LabelColumn();
    const int chosen = TrackGridMenu(grid_, row, label.index);
    // TrackGridMenu returns the item's index from 0, or -1 when nothing was chosen, so 0 is a real
    // choice.
    if (chosen >= 0)
        grid_.OnCommand(2, row, rowBase, label.index, label.base, chosen);
    return 0;
}

// Scroll bars.

// clang-format off
DEFINE_RESPONSE_TABLE1(GridVScrollBar, owl::TScrollBar)
    EV_WM_VSCROLL,
END_RESPONSE_TABLE;

DEFINE_RESPONSE_TABLE1(GridHScrollBar, owl::TScrollBar)
    EV_WM_HSCROLL,
END_RESPONSE_TABLE;
// clang-format on

GridVScrollBar::GridVScrollBar(GridControl& grid) : owl::TScrollBar(&grid, Id, 0, 0, 0, 0, false), grid_(grid)
{
    // Takes the bar out of the dialog's Tab order.
    Attr.Style &= ~WS_TABSTOP;
}

// Every vertical action ends here with a pane row. Nothing is clamped on this side: a line up at
// the top passes row -1, and SBBottom passes RowCount, one past the last row.
void GridVScrollBar::StepTo(int paneRow) { grid_.ScrollToRow(grid_.RowPos(paneRow)); }
void GridVScrollBar::SBLineUp() { StepTo(grid_.Pane().FirstRow() - 1); }
void GridVScrollBar::SBLineDown() { StepTo(grid_.Pane().FirstRow() + 1); }
// Page up moves one row and page down two.
void GridVScrollBar::SBPageUp() { StepTo(grid_.Pane().FirstRow() - 1); }
void GridVScrollBar::SBPageDown() { StepTo(grid_.Pane().FirstRow() + 2); }
void GridVScrollBar::SBThumbPosition(int thumbPos) { StepTo(thumbPos); }
void GridVScrollBar::SBThumbTrack(int thumbPos) { StepTo(thumbPos); }
void GridVScrollBar::SBTop() { StepTo(0); }
void GridVScrollBar::SBBottom() { StepTo(grid_.Pane().RowCount()); }

void GridVScrollBar::EvVScroll(UINT scrollCode, UINT thumbPos, HWND control)
{
    // The base class calls the matching SB method, which scrolls the grid; the bars are updated
    // afterwards so that they show the resulting position.
    owl::TScrollBar::EvVScroll(scrollCode, thumbPos, control);
    grid_.UpdateScrollBars(true);
}

GridHScrollBar::GridHScrollBar(GridControl& grid) : owl::TScrollBar(&grid, Id, 0, 0, 0, 0, true), grid_(grid)
{
    Attr.Style &= ~WS_TABSTOP;
}

void GridHScrollBar::SBLineUp() { grid_.ScrollColumnsBy(-1); }

void GridHScrollBar::SBLineDown()
{
    int min = 0;
    int max = 0;
    GetRange(min, max);
    // The last reachable position is max less one page: with max 1000 and page 300, position 700
    // no longer scrolls.
    if (GetPosition() + GetPageMagnitude() < max)
        grid_.ScrollColumnsBy(1);
}

void GridHScrollBar::SBPageUp() { grid_.ScrollColumnsBy(-1); }
void GridHScrollBar::SBPageDown() { grid_.ScrollColumnsBy(1); }
// Thumb positions are pixels here, while the vertical bar's are rows. The flag tells the final
// position (true) from those passed while dragging (false).
void GridHScrollBar::SBThumbPosition(int thumbPos) { grid_.ScrollToColumnPixel(thumbPos, true); }
void GridHScrollBar::SBThumbTrack(int thumbPos) { grid_.ScrollToColumnPixel(thumbPos, false); }
void GridHScrollBar::SBTop() { grid_.ScrollToColumn(grid_.ColumnPos(0)); }
void GridHScrollBar::SBBottom() { grid_.ScrollToColumn(grid_.ColumnPos(grid_.Pane().MaxFirstColumn())); }

void GridHScrollBar::EvHScroll(UINT scrollCode, UINT thumbPos, HWND control)
{
    owl::TScrollBar::EvHScroll(scrollCode, thumbPos, control);
    grid_.UpdateScrollBars(true);
}

// Context menus.

int TrackGridMenu(GridControl& grid, int row, int column)
{
    ITableMenuSource* source = grid.MenuSource();
    if (source == nullptr || grid.Handler() == nullptr)
        return -1;
    int count = 0;
    // Returns before a menu is created, so a failed call or an empty list shows nothing and leaves
    // nothing to destroy.
    if (FAILED(source->GetMenuItemCount(0, row, column, &count)) || count <= 0)
        return -1;
    const HMENU menu = CreatePopupMenu();
    for (int i = 0; i < count; ++i) {
        KVT::String text;
        source->GetMenuItemText(0, row, column, i, &text);
        // Ids start at 1 because TrackPopupMenu returns 0 when the menu is dismissed. The first
        // item has id 1 and comes back as index 0.
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(i + 1), text.c_str());
    }
    POINT point{};
    GetCursorPos(&point);
    // TPM_RETURNCMD makes the call return the chosen id, and TPM_NONOTIFY keeps the owner window
    // from receiving menu messages.
    const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;
    const int chosen = static_cast<int>(TrackPopupMenu(menu, flags, point.x, point.y, 0, grid.GetParentH(), nullptr));
    DestroyMenu(menu);
    return chosen > 0 ? chosen - 1 : -1;
}

} // namespace TVF_Grid
