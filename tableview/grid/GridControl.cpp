/*
 * Ties the cell pane, title bar, row labels, scroll bars and toolbar into one scrollable table. A
 * size change measures the client area, decides which bars are needed, and then places the child
 * windows and sets the bar ranges. Scroll requests go to the pane first; the bars, labels and
 * title bar then follow the position it reports. Cell flags and texts come from the data manager
 * given to Bind, and without one cells count as empty. Table positions carry a base that is
 * subtracted before the pane, which counts from zero, is asked.
 */
#include "tableview/grid/GridControl.h"

#include "platform/win32/Dialog.h"
#include "platform/win32/System.h"
#include "tableview/grid/GridDrawing.h"
#include "tableview/grid/GridFont.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"
#include "tableview/grid/SnapGadgetWindowBase.h"

#include <algorithm>

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(GridControl, owl::TWindow)
    EV_WM_WINDOWPOSCHANGED,
    EV_WM_ERASEBKGND,
    EV_WM_LBUTTONDOWN,
    EV_COMMAND(CmShowLatestRow, CmToggleShowLatestRow),
END_RESPONSE_TABLE;
// clang-format on

namespace {

// The factory is a local static, so it is built on first use and is ready however early
// SetToolbarFactory is called. The reference lets that method replace it.
GridControl::ToolbarFactory& Factory()
{
    // The show-latest-row toolbar unless a test puts another in its place.
    static GridControl::ToolbarFactory factory = [](GridControl& grid) { return new SnapGadgetWindowBase(grid); };
    return factory;
}

} // namespace

GridControl::ToolbarFactory GridControl::SetToolbarFactory(ToolbarFactory factory)
{
    // The former factory is handed back so that a caller can restore it later. An empty factory
    // turns toolbars off, since MakeToolbar checks for it.
    return std::exchange(Factory(), std::move(factory));
}

GridControl::GridControl(owl::TWindow* parent) : owl::TWindow(parent)
{
    pane_ = new GridPane(*this);
    titleBar_ = new GridTitleBar(*this, *pane_);
    labels_ = new RowNumbersPane(*this, *pane_);
    vbar_ = new GridVScrollBar(*this);
    hbar_ = new GridHScrollBar(*this);
    vbarWidth_ = GetSystemMetrics(SM_CXVSCROLL);
    hbarHeight_ = GetSystemMetrics(SM_CYHSCROLL);
    owl::TScreenDC screen;
    cellFont_ = MakeGridFont(screen, 10, false);
    titleFont_ = MakeGridFont(screen, 10, false);
    screen.SelectObject(*titleFont_);
    TEXTMETRICW metrics{};
    screen.GetTextMetrics(metrics);
    screen.RestoreFont();
    // The title bar's height follows the title font: a text height of 16 gives 19.
    titleHeight_ = metrics.tmHeight + 3;
    Attr.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
}

GridControl::~GridControl()
{
    // The editor must not report while the grid goes: its focus loss would reach a half-gone object.
    pane_->DiscardEditor();
    // The windows go while selection_ is still set, so code reached by their last messages can use
    // it.
    Destroy();
    selection_.reset();
}

void GridControl::Bind(int dataGridId, int handlerGridId, ITableDataManager* data, ITableStoredRowInfo* rows,
                       ITableUserActionHandler* handler, ITableMenuSource* menuSource)
{
    // The interfaces are kept as plain pointers and are not released here, so they must outlive
    // their use by the grid.
    dataGridId_ = dataGridId;
    handlerGridId_ = handlerGridId;
    data_ = data;
    rows_ = rows;
    handler_ = handler;
    menuSource_ = menuSource;
}

void GridControl::CreateSelection() { selection_ = std::make_unique<GridSelection>(*this); }

int GridControl::CellTextWidth(const wchar_t* text) const
{
    // A screen DC is used, so text can be measured before the grid has a window, as when a column
    // is built with width -1.
    owl::TScreenDC screen;
    screen.SelectObject(*cellFont_);
    const int width = screen.GetTextExtent(text, -1).cx;
    screen.RestoreFont();
    return width;
}

// Default cell operations.

void GridControl::PrepareCell(owl::TDC& dc, int row, int, int column, int, int style, const owl::TColor* cellColour)
{
    const bool selected = selection_ != nullptr && selection_->Rect().Contains(row, column);
    // On screen a selected cell with its own colour shows that colour as background and the
    // highlight text colour on top. When printing, the background is left alone and the cell
    // colour goes to the text, selected or not. Style 2 overrides both with dark grey text.
    if (!printing)
        dc.SetBkColor(selected ? (cellColour != nullptr ? cellColour->GetValue() : GetSysColor(COLOR_HIGHLIGHT))
                               : RGB(255, 255, 255));
    if (style == 2)
        dc.SetTextColor(RGB(64, 64, 64));
    else if (cellColour != nullptr && (!selected || printing))
        dc.SetTextColor(*cellColour);
    else if (selected)
        dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    else
        dc.SetTextColor(RGB(0, 0, 0));
}

void GridControl::WriteRowLabel(int row, int rowBase, std::wostringstream& out)
{
    if (row - rowBase >= pane_->RowCount())
        return;
    // The check against this grid matters: a grid that is its own renderer would otherwise call
    // itself without end.
    if (rendererWritesRowLabels && &pane_->Renderer() != this) {
        pane_->Renderer().WriteRowLabel(row, rowBase, out);
        return;
    }
    // The label ends with a written null character that counts in the stream's length: row 5 with
    // base 1 gives two characters. MaxRowLabelLength relies on this.
    out.str(L"");
    out << (row - rowBase + 1) << L'\0';
}

int GridControl::GetCellStyle(int, int, int column, int columnBase)
{
    // A column the pane does not have is no column.
    const int index = column - columnBase;
    if (!pane_->HasColumn(index))
        return 0;
    const GridColumn& c = pane_->Column(index);
    // Grey wins over the column's own style; 2 is the value for which PrepareCell picks dark grey
    // text.
    return c.grey ? 2 : c.style;
}

std::unique_ptr<CellData> GridControl::CreateCellData(int row, int rowBase, int column, int columnBase)
{
    const int flags = GetCellFlags(row, rowBase, column, columnBase);
    const KVT::String text = GetCellText(row, column);
    // Bit 0x8 selects a number cell, and any other flags give a string cell. Without a data
    // manager the flags are 0, so the result is an empty string cell.
    if ((flags & 0x8) != 0) {
        auto number = std::make_unique<TVF_CellUint32Data>();
        number->SetNumber(ParseCellNumber(text.GetNarrow()));
        return number;
    }
    auto string = std::make_unique<TVF_CellStringData>();
    string->SetValue(text);
    return string;
}

int GridControl::GetCellFlags(int row, int, int column, int) const
{
    int flags = 0;
    if (data_ != nullptr)
        data_->GetCellFlags(dataGridId_, row, column, &flags);
    return flags;
}

KVT::String GridControl::GetCellText(int row, int column) const
{
    KVT::String text;
    if (data_ != nullptr)
        data_->GetCellText(dataGridId_, row, column, &text);
    return text;
}

// Rows and keys.

void GridControl::SetRowCount(int row, int rowBase)
{
    // The row given is the one past the last, in table numbering: 101 with base 1 means 100 rows.
    // An unchanged count returns before anything is scrolled or laid out.
    const int count = row - rowBase;
    if (pane_->RowCount() == count)
        return;
    pane_->SetRowCount(count);
    const int visible = pane_->VisibleRows();
    if (pane_->FirstRow() > count - visible)
        ScrollToRow(RowPos(std::max(0, pane_->FirstRow() - visible)));
    UpdateVScrollRange();
    UpdateScrollBars(true);
}

void GridControl::InvalidateAll()
{
    // Windows not yet created are skipped, so settings may change before the grid is shown.
    for (owl::TWindow* window : {static_cast<owl::TWindow*>(this), static_cast<owl::TWindow*>(labels_),
                                 static_cast<owl::TWindow*>(pane_), static_cast<owl::TWindow*>(titleBar_)})
        if (window->GetHandle() != nullptr)
            window->Invalidate(false);
}

bool GridControl::TranslateKey(MSG& msg)
{
    // The grid's own keys come before the dialog handling, because IsDialogMessage would take
    // arrow keys and Tab for moving between controls.
    if (msg.message == WM_KEYDOWN && HandleKey(static_cast<UINT>(msg.wParam), LOWORD(msg.lParam), HIWORD(msg.lParam)))
        return true;
    if (msg.message == WM_KEYUP && HandleKeyUp(static_cast<UINT>(msg.wParam)))
        return true;
    const HWND parent = GetParentH();
    return parent != nullptr && IsDialogMessageW(parent, &msg) != FALSE;
}

int GridControl::MaxRowLabelLength()
{
    int longest = 0;
    for (int row = rowBase_; row < rowBase_ + pane_->RowCount(); ++row) {
        std::wostringstream label;
        pane_->Renderer().WriteRowLabel(row, rowBase_, label);
        longest = std::max(longest, static_cast<int>(label.str().size()));
    }
    // One is taken off for the null character that ends each label: 120 rows give "120" plus the
    // null, 4 characters, so 3. With no rows the result stays 0 instead of -1.
    return std::max(0, longest - 1);
}

double GridControl::HScrollFraction() const
{
    int min = 0;
    int max = 0;
    hbar_->GetRange(min, max);
    // The result tells how far the right edge of the visible columns has come: position 100,
    // visible width 300 and range 0 to 800 give 0.5. An empty range would divide by zero.
    if (min == 0 && max == 0)
        return 0.0;
    return static_cast<double>(hbar_->GetPosition() + pane_->VisibleColumnsWidth() - min) / (max - min);
}

// Scrolling.

void GridControl::ScrollToRow(GridPos row)
{
    if (!row.IsValid())
        return;
    const int before = pane_->FirstRow();
    pane_->ScrollRows(row.Offset(), true);
    const int after = pane_->FirstRow();
    if (vbar_->GetHandle() != nullptr)
        vbar_->SetPosition(after);
    if (labels_->GetHandle() != nullptr && after != before) {
        // The labels move by as many pixels as the rows did: from first row 10 to 13 at height 16,
        // dy is -48, so they shift up. A move of a whole client height or more leaves nothing to
        // reuse, so all is repainted.
        const int dy = (before - after) * pane_->RowHeight();
        const owl::TRect client = labels_->GetClientRect();
        if (std::abs(dy) < client.Height())
            labels_->ScrollWindowEx(0, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
        else
            labels_->Invalidate();
    }
}

void GridControl::ScrollRowToBottom(GridPos row)
{
    const auto [first, end] = pane_->VisibleRowRange();
    // With rows 0 to 20 visible, end excluded, n is 19, so a row at offset 30 needs offset 11 at
    // the top. A row nearer the start than n scrolls to the first row.
    const int n = (end - first) - 1;
    if (row.Offset() < n)
        ScrollToRow({rowBase_, rowBase_});
    else
        ScrollToRow({row.index - n, row.base});
}

void GridControl::ScrollRowsBy(int n)
{
    const GridPos target{pane_->FirstRow() + n + rowBase_, rowBase_};
    if (target.IsValid())
        ScrollToRow(target);
}

void GridControl::ScrollToColumn(GridPos column)
{
    const int count = pane_->ColumnCount();
    if (count == 0)
        return;
    const int index = std::clamp(column.Offset(), 0, count - 1);
    pane_->ScrollToColumnIndex(index);
    // The first column is read back from the pane, and the bar, which counts in pixels, gets that
    // column's left edge.
    const int first = pane_->FirstColumn();
    if (hbar_->GetHandle() != nullptr)
        hbar_->SetPosition(pane_->Column(first).left);
    if (titleBar_->GetHandle() != nullptr)
        titleBar_->Invalidate(false);
    OnFirstColumnChanged(first + columnBase_, columnBase_);
}

void GridControl::ScrollColumnsBy(int n)
{
    const int count = pane_->ColumnCount();
    if (count == 0)
        return;
    const int current = pane_->FirstColumn() + columnBase_;
    const int target = std::clamp(current + n, columnBase_, columnBase_ + count - 1);
    // ScrollToColumn reports a first column even if it did not change, so a step past either end
    // must stop here.
    if (target != current)
        ScrollToColumn({target, columnBase_});
}

void GridControl::ScrollToColumnPixel(int x, bool snap)
{
    if (pane_->ColumnCount() == 0)
        return;
    int column = pane_->ColumnAt(x);
    int min = 0;
    int max = 0;
    hbar_->GetRange(min, max);
    // Once the last page is reached, the column under x no longer decides. With range 0 to 800 and
    // page 300, any x from 500 up selects the last allowed first column.
    if (x + hbar_->GetPageMagnitude() >= max)
        column = pane_->MaxFirstColumn();
    if (column != pane_->FirstColumn()) {
        pane_->ScrollToColumnIndex(column);
        if (titleBar_->GetHandle() != nullptr)
            titleBar_->Invalidate(false);
        OnFirstColumnChanged(pane_->FirstColumn() + columnBase_, columnBase_);
    }
    // With snap the thumb jumps to the column's left edge; without it the thumb stays at x,
    // between columns if need be.
    hbar_->SetPosition(snap ? pane_->Column(pane_->FirstColumn()).left : x);
}

void GridControl::SetColumnWidth(int width, int column, int columnBase)
{
    const int index = column - columnBase;
    if (!pane_->HasColumn(index))
        return;
    pane_->ResetWidestChanged();
    pane_->SetColumnRightEdge(index, pane_->Column(index).left + width);
    if (pane_->GetHandle() != nullptr)
        pane_->Invalidate(false);
    if (titleBar_->GetHandle() != nullptr)
        titleBar_->Invalidate(false);
    // The width reported is the one asked for; it is not read back from the pane.
    OnColumnWidthChanged(column, columnBase, width);
}

bool GridControl::IsRowVisible(GridPos row) const
{
    const auto [first, end] = pane_->VisibleRowRange();
    return row.Offset() >= first && row.Offset() < end;
}

bool GridControl::IsColumnVisible(GridPos column) const
{
    const int first = pane_->FirstColumn();
    return column.Offset() >= first && column.Offset() <= first + pane_->VisibleColumnCount();
}

void GridControl::ToggleShowLatestRow()
{
    // The setting flips even when no handler is bound or the grid has no columns; only the
    // notification is left out.
    showLatestRow = !showLatestRow;
    if (handler_ != nullptr && columnEnd_.index != columnBase_)
        handler_->OnShowLatestRowToggled(handlerGridId_, showLatestRow ? VARIANT_TRUE : VARIANT_FALSE);
}

// Layout and bars.

bool GridControl::VBarNeeded() const
{
    // A grid scrolled away from its top keeps the bar, or the rows above could not be reached.
    // Otherwise the horizontal bar's state counts: 12 rows of 16 take 192, which fits a height of
    // 200 but not the 183 left by a 17 pixel bar.
    const int h = hbarShown_ ? hbarHeight_ : 0;
    return pane_->FirstRow() > 0 || paneHeight_ - h < (pane_->RowCount() - pane_->FirstRow()) * pane_->RowHeight();
}

bool GridControl::HBarNeeded() const
{
    const int v = vbarShown_ ? vbarWidth_ : 0;
    return hScrollAllowed && (pane_->FirstColumn() > 0 || paneWidth_ - v < pane_->TotalWidth());
}

void GridControl::ShowVBar(bool show)
{
    vbarShown_ = show;
    vbar_->Show(show ? SW_SHOW : SW_HIDE);
    // The toolbar sits below the vertical bar in the same strip, so the two appear and vanish
    // together.
    if (toolbarWanted && toolbar_ != nullptr && toolbar_->GetHandle() != nullptr)
        toolbar_->Show(show ? SW_SHOW : SW_HIDE);
}

void GridControl::ShowHBar(bool show)
{
    hbarShown_ = show;
    hbar_->Show(show ? SW_SHOW : SW_HIDE);
}

void GridControl::UpdateScrollBars(bool relayout)
{
    if (vbar_->GetHandle() == nullptr || hbar_->GetHandle() == nullptr)
        return;
    // The order matters: the vertical bar is decided with the horizontal bar's former state, and
    // the horizontal one then sees the vertical bar's new state.
    if (const bool needed = VBarNeeded(); needed != vbarShown_)
        ShowVBar(needed);
    if (const bool needed = HBarNeeded(); needed != hbarShown_)
        ShowHBar(needed);
    if (relayout)
        Layout();
}

void GridControl::UpdateVScrollRange()
{
    if (!VBarNeeded() || vbar_->GetHandle() == nullptr)
        return;
    const int count = pane_->RowCount();
    // This bar counts rows from zero, so its position equals the pane's first row. The page
    // shrinks near the end: 100 rows, 20 visible and first row 90 give 10.
    vbar_->SetRange(0, count - 1);
    vbar_->SetPageMagnitude(std::min(count - pane_->FirstRow(), pane_->VisibleRows()));
}

void GridControl::UpdateHScrollRange()
{
    if (!HBarNeeded() || hbar_->GetHandle() == nullptr)
        return;
    int min = 0;
    int max = 0;
    hbar_->GetRange(min, max);
    const int total = pane_->TotalWidth();
    // This range is in pixels, and it is set only when the total width differs.
    if (min != 0 || max != total)
        hbar_->SetRange(0, total);
    if (const int page = pane_->VisibleColumnsWidth(); page > 0) {
        hbar_->SetPageMagnitude(page);
        hbar_->SetLineMagnitude(page);
    }
}

int GridControl::ToolbarHeight() const
{
    if (toolbar_ == nullptr || toolbar_->GetHandle() == nullptr)
        return 0;
    RECT rect{};
    GetWindowRect(toolbar_->GetHandle(), &rect);
    return rect.bottom - rect.top;
}

void GridControl::Layout()
{
    const int h = hbarShown_ ? hbarHeight_ : 0;
    const int v = vbarShown_ ? vbarWidth_ : 0;
    // The height left for the cells: client height 300, title 19 and horizontal bar 17 give 263,
    // so a pane starting at 20 ends at 283, where the bar begins.
    const int e = clientHeight_ - (titleHeight_ + h + 1);
    if (vbarShown_) {
        int t = 0;
        if (toolbarWanted && toolbar_ != nullptr && toolbar_->GetHandle() != nullptr) {
            // The toolbar's height is taken off the vertical bar below, whose strip it shares.
            t = ToolbarHeight();
            toolbar_->MoveWindow(clientWidth_ - v - 1, titleHeight_ + e - t + 2, v, t, true);
        }
        vbar_->MoveWindow(clientWidth_ - v, titleHeight_ + 1, v, e - t + 2, true);
    }
    if (hbarShown_)
        hbar_->MoveWindow(labelWidth_ + 1, clientHeight_ - h, paneWidth_ - v, h, true);
    pane_->MoveWindow(labelWidth_ + 1, titleHeight_ + 1, paneWidth_ - v, e, true);
    labels_->MoveWindow(1, titleHeight_ + 1, std::max(0, std::min(labelWidth_, clientWidth_ - v)), e, true);
    titleBar_->MoveWindow(labelWidth_ + 1, 1, paneWidth_ - v, titleHeight_, true);
    // The ranges come after the moves, because their page sizes depend on what the resized pane
    // shows.
    if (vbarShown_)
        UpdateVScrollRange();
    if (hbarShown_)
        UpdateHScrollRange();
}

void GridControl::SetLabelWidth(int width)
{
    labelWidth_ = width;
    // The extra pixel is the shadow line at the left edge. This label width holds until the next
    // position change, when EvWindowPosChanged takes the configured width again.
    paneWidth_ = clientWidth_ - labelWidth_ - 1;
    Layout();
    InvalidateAll();
}

// Window.

void GridControl::SetupWindow()
{
    owl::TWindow::SetupWindow();
    // A toolbar left from an earlier window must go first, since MakeToolbar does nothing while
    // toolbar_ is set. The member is cleared before the delete runs, so it does not point to a
    // dying window.
    delete std::exchange(toolbar_, nullptr);
    MakeToolbar();
    UpdateVScrollRange();
}

void GridControl::MakeToolbar()
{
    // Repeated calls are harmless once a toolbar exists. If the factory answers null, toolbar_
    // stays null and a later call tries again.
    if (!toolbarWanted || toolbar_ != nullptr || GetHandle() == nullptr || !Factory())
        return;
    toolbar_ = Factory()(*this);
    if (toolbar_ != nullptr)
        toolbar_->Create();
}

void GridControl::EvWindowPosChanged(const WINDOWPOS& pos)
{
    owl::TWindow::EvWindowPosChanged(pos);
    const owl::TRect client = GetClientRect();
    clientWidth_ = client.Width();
    clientHeight_ = client.Height();
    labelWidth_ = std::max(0, labels_->ConfiguredWidth());
    paneWidth_ = clientWidth_ - labelWidth_ - 1;
    paneHeight_ = clientHeight_ - titleHeight_ - 4;
    // No relayout is asked for, because Layout follows in any case and would run twice.
    UpdateScrollBars(false);
    Layout();
    const int v = vbarWidth_;
    const int h = hbarHeight_;
    // These are the corner cells and edge lines that the grid paints itself. The full bar sizes
    // are used even for hidden bars, so a corner that a bar has just left is repainted too.
    const owl::TRect corners[] = {
        {1, 1, labelWidth_ + 1, titleHeight_ + 1},
        {clientWidth_ - v, 1, clientWidth_, titleHeight_ + 1},
        {1, clientHeight_ - h, labelWidth_ + 1, clientHeight_},
        {clientWidth_ - v, clientHeight_ - h, clientWidth_, clientHeight_},
        {0, 0, clientWidth_, 1},
        {0, 0, 1, clientHeight_},
    };
    for (const owl::TRect& corner : corners)
        InvalidateRect(corner, true);
}

// Answering false leaves the background marked as not erased, so Paint is called with erase set
// and does the filling.
bool GridControl::EvEraseBkgnd(HDC) { return false; }

// Child windows receive their own clicks, so only those on the grid's bare parts arrive here.
void GridControl::EvLButtonDown(UINT, const owl::TPoint&) { OnBackgroundClick(); }

void GridControl::Paint(owl::TDC& dc, bool erase, owl::TRect& rect)
{
    DrawRaisedCell(dc, {1, 1, labelWidth_ + 1, titleHeight_ + 1});
    const int v = vbarShown_ ? vbarWidth_ : 0;
    const int h = hbarShown_ ? hbarHeight_ : 0;
    if (erase)
        dc.FillSolidRect({labelWidth_ + 1, titleHeight_ + 1, rect.right - v, rect.bottom - h},
                         GetSysColor(COLOR_WINDOW));
    if (vbarShown_) {
        DrawRaisedCell(dc, {clientWidth_ - vbarWidth_, 1, clientWidth_, titleHeight_ + 1});
        if (hbarShown_)
            DrawRaisedCell(dc, {clientWidth_ - vbarWidth_, clientHeight_ - hbarHeight_, clientWidth_, clientHeight_});
    }
    if (hbarShown_)
        DrawRaisedCell(dc, {1, clientHeight_ - hbarHeight_, labelWidth_ + 1, clientHeight_});
    owl::TPen shadow(GetSysColor(COLOR_BTNSHADOW));
    dc.SelectObject(shadow);
    dc.MoveTo(0, 0);
    dc.LineTo(clientWidth_, 0);
    dc.MoveTo(0, 0);
    dc.LineTo(0, clientHeight_);
    // The pen is local and must leave the DC before it is destroyed.
    dc.RestorePen();
}

} // namespace TVF_Grid
