/*
 * Prints a grid over a matrix of pages. CountPages must run first: it reads the resolutions,
 * scales fonts and column widths from screen to printer, and stores the layout that PrintPageOn
 * uses to find each page's rows and columns. Columns lie on one long horizontal strip that is cut
 * into page widths, so a wide column can continue on the next page. The grid is marked as
 * printing, and its renderer is held, for the lifetime of the printout.
 */
#include "tableview/window/GridPrintout.h"

#include "platform/Windows.h"
#include "tableview/grid/GridColumn.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"
#include "tableview/window/TVF_Renderer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace TVF_Grid {

namespace {

// Rows of one height from a given top: the printout's cursor over the rows of a page.
class PageRowCursor final : public RowPosCursor {
public:
    PageRowCursor(int firstRow, int endRow, int top, int rowHeight)
        : row_(firstRow), endRow_(endRow), top_(top), rowHeight_(rowHeight)
    {
    }
    // Moves on before it answers, so it returns the next row's top and bottom: from top 100 at
    // height 20 it gives 120 and 140. The current row is read through Top and Bottom.
    std::pair<int, int> Next() override
    {
        ++row_;
        top_ += rowHeight_;
        return {top_, top_ + rowHeight_};
    }
    void Skip(int n) override
    {
        row_ += n;
        top_ += n * rowHeight_;
    }
    bool HasMore() const override { return row_ < endRow_; }
    int Row() const override { return row_; }
    int Top() const override { return top_; }
    int Bottom() const override { return top_ + rowHeight_; }

private:
    int row_;
    int endRow_;
    int top_;
    int rowHeight_;
};

} // namespace

// Places the columns on the strip and works out the page counts. With page width 1000, label width
// 100 and columns of 400, 600 and 2500, the lefts are 100, 1000 and 1600. The second column would
// end at 1100, so it moves to the next page; the third is wider than any page and runs on to the
// fifth, making pagesAcross 5.
GridPageLayout LayOutPages(const std::vector<int>& columnWidths, int labelWidth, int pageWidth, int pageHeight,
                           int rowHeight, int titleHeight, int rows)
{
    GridPageLayout layout;
    if (pageWidth <= 0 || pageHeight <= 0 || rowHeight <= 0)
        return layout;
    int page = 0;
    int x = labelWidth;
    for (int m : columnWidths) {
        // A column wider than a page starts on a new page when less than half of the current one
        // is used; otherwise it starts where it is and is split.
        if (m > pageWidth && x > 0 && x < pageWidth / 2) {
            ++page;
            x = 0;
        }
        int left = page * pageWidth + x;
        x += m;
        if (x > pageWidth) {
            if (m > pageWidth) {
                // Leaves x as the used width of the column's last page. A column that ends exactly
                // at the edge leaves x equal to pageWidth, so the next one moves on.
                while (x > pageWidth) {
                    x -= pageWidth;
                    ++page;
                }
            } else {
                ++page;
                left = page * pageWidth;
                x = m;
            }
        }
        layout.columnLefts.push_back(left);
    }
    layout.pagesAcross = page + 1;
    // The first page gives up two title heights, whether or not titles are printed. With page
    // height 1000, title 50 and row 40 it holds 22 rows and later pages 25.
    layout.rowsOnFirstPage = std::max(0, (pageHeight - 2 * titleHeight) / rowHeight);
    layout.rowsPerPage = pageHeight / rowHeight;
    if (layout.rowsPerPage <= 0)
        return GridPageLayout{};
    const int rest = std::max(0, rows - layout.rowsOnFirstPage);
    // Rounds up: 60 rows leave 38 after a first page of 22, and (38 + 24) / 25 is 2, so 3 pages
    // down. There is always at least one.
    layout.pagesDown = 1 + (rest + layout.rowsPerPage - 1) / layout.rowsPerPage;
    return layout;
}

GridPrintout::GridPrintout(IUnknown* hostDocument, ITableDataManager* data, int32_t gridId, EventGridControl& grid,
                           const KVT::String& title, bool labelColumn, bool titleLine)
    : HFWPrintout(title, hostDocument),
      data_(data),
      gridId_(gridId),
      grid_(grid),
      renderer_(dynamic_cast<TVF_Renderer*>(&grid.Pane().Renderer())),
      labelColumn_(labelColumn),
      titleLine_(titleLine)
{
    // Paired with the destructor, which clears the flag and restores the scroll anchor before
    // releasing the renderer.
    grid_.printing = true;
    if (renderer_ != nullptr) {
        renderer_->AddRef();
        renderer_->SaveScrollAnchor();
    }
}

GridPrintout::~GridPrintout()
{
    grid_.printing = false;
    if (renderer_ != nullptr) {
        renderer_->RestoreScrollAnchor();
        renderer_->Release();
    }
}

void GridPrintout::ReadResolutions(const owl::TDC& printer)
{
    // The lower limit of 1 keeps the scaling from dividing by zero when a device reports no
    // resolution.
    printerX_ = std::max(1, printer.GetDeviceCaps(LOGPIXELSX));
    printerY_ = std::max(1, printer.GetDeviceCaps(LOGPIXELSY));
    owl::TScreenDC screen;
    screenX_ = std::max(1, screen.GetDeviceCaps(LOGPIXELSX));
    screenY_ = std::max(1, screen.GetDeviceCaps(LOGPIXELSY));
}

std::unique_ptr<owl::TFont> GridPrintout::ScaleFont(const owl::TFont& font) const
{
    LOGFONTW f = font.GetObject();
    f.lfWidth = static_cast<LONG>(static_cast<long long>(f.lfWidth) * printerX_ / screenX_);
    // Keeps the sign, which in a LOGFONT tells character height from cell height: -16 at 96 dpi
    // becomes -100 at 600 dpi. The product is formed in 64 bits to avoid overflow.
    f.lfHeight = static_cast<LONG>(static_cast<long long>(f.lfHeight) * printerY_ / screenY_);
    return std::make_unique<owl::TFont>(f);
}

int GridPrintout::ScaleWidth(int width) const
{
    return static_cast<int>(static_cast<float>(width) * static_cast<float>(printerX_) / static_cast<float>(screenX_));
}

namespace {

// The metrics of font on dc.
TEXTMETRICW MetricsOf(owl::TDC& dc, const owl::TFont& font)
{
    dc.SelectObject(font);
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(metrics);
    dc.RestoreFont();
    return metrics;
}

} // namespace

int GridPrintout::DataRow(int position) const
{
    const int base = grid_.RowBase();
    // A counting selection shifts the rows unless whole grids are printed: if it starts at row 40,
    // position 3 is row 43.
    if (SelectionCounts(grid_) && !grid_.printWholeGrids)
        return grid_.Selection()->Rect().firstRow.index + position;
    return base + position;
}

int GridPrintout::PrintedRows() const
{
    int rows = grid_.Pane().RowCount();
    const auto flags = [&](int row, int column) {
        int f = 0;
        // Missing data or a failed call reads as no flags, so the row is kept.
        if (data_ == nullptr || FAILED(data_->GetCellFlags(gridId_, row, column, &f)))
            return 0;
        return f;
    };
    // Drops placeholder rows from the end only, judged by their first column; one in the middle
    // stays.
    while (rows > 0 && (flags(DataRow(rows - 1), grid_.ColumnBase()) & TableCellFlags::Placeholder) != 0)
        --rows;
    return rows;
}

int GridPrintout::PrintedColumns() const
{
    int columns = static_cast<int>(columnWidths_.size());
    while (columns > 0) {
        int f = 0;
        // Works like PrintedRows but looks at the first row. The widths come from CountPages, so
        // before that call the result is 0.
        if (data_ == nullptr ||
            FAILED(data_->GetCellFlags(gridId_, grid_.RowBase(), grid_.ColumnBase() + columns - 1, &f)) ||
            (f & TableCellFlags::Placeholder) == 0)
            break;
        --columns;
    }
    return columns;
}

LONG GridPrintout::CountPages()
{
    owl::TDC* dc = PrinterContext() != nullptr ? static_cast<owl::TDC*>(PrinterContext()) : DrawingContext();
    if (dc == nullptr)
        return 0;
    ReadResolutions(*dc);
    const auto cellFont = ScaleFont(grid_.CellFont());
    const auto titleFont = ScaleFont(renderer_ != nullptr ? renderer_->TitleFont() : grid_.TitleFont());
    // The extra 40 percent is space between lines: a text height of 97 gives rows of 135.
    rowHeight_ = static_cast<int>(MetricsOf(*dc, *cellFont).tmHeight * 1.4);
    titleHeight_ = MetricsOf(*dc, *titleFont).tmHeight;
    columnWidths_.clear();
    const GridPane& pane = grid_.Pane();
    for (int i = 0; i < pane.ColumnCount(); ++i)
        columnWidths_.push_back(ScaleWidth(pane.Column(i).width));
    // Leaves room for the longest label plus six average characters; 0 without labels, so the
    // first column starts at the page edge.
    labelWidth_ = labelColumn_ ? (grid_.MaxRowLabelLength() + 6) * MetricsOf(*dc, *cellFont).tmAveCharWidth : 0;
    const RECT& page = JobRecord();
    layout_ = LayOutPages(columnWidths_, labelWidth_, page.right - page.left, page.bottom - page.top, rowHeight_,
                          titleHeight_, pane.RowCount());
    return static_cast<LONG>(layout_.pagesDown) * layout_.pagesAcross;
}

void GridPrintout::PrintPageOn(LONG page, owl::TDC& dc, const RECT*)
{
    // An empty layout has no pages across, and the divisions below would fail on 0.
    if (layout_.pagesAcross <= 0 || renderer_ == nullptr)
        return;
    const RECT& r = JobRecord();
    const int pageWidth = r.right - r.left;
    // Pages count from 0 and run across before down: with 3 across, page 7 is row 2, column 1.
    const int pageRow = static_cast<int>(page) / layout_.pagesAcross;
    const int pageColumn = static_cast<int>(page) % layout_.pagesAcross;
    // Half a millimetre in printer dots, truncated twice: 600 dpi gives 23 dots per millimetre and
    // a width of 11.
    const int penWidth = static_cast<int>(static_cast<int>(dc.GetDeviceCaps(LOGPIXELSX) / 25.4) * 0.5);

    const int printedRows = PrintedRows();
    // With 22 rows on the first page and 25 on the others, the third page down starts at row 47.
    const int firstRow = pageRow == 0 ? 0 : layout_.rowsOnFirstPage + (pageRow - 1) * layout_.rowsPerPage;
    const int endRow =
        std::min(printedRows, pageRow == 0 ? layout_.rowsOnFirstPage : firstRow + layout_.rowsPerPage);
    const int cellsTop = r.top + (pageRow == 0 ? 2 * titleHeight_ : 0);
    // Trimmed placeholder rows can leave firstRow beyond endRow, so the count is held at 0 or
    // more.
    const int rowsBottom = std::min<int>(r.bottom, cellsTop + std::max(0, endRow - firstRow) * rowHeight_);
    const int printedColumns = PrintedColumns();

    const auto cellFont = ScaleFont(grid_.CellFont());
    const auto titleFont = ScaleFont(renderer_->TitleFont());
    owl::TPen black(RGB(0, 0, 0), std::max(1, penWidth));
    owl::TPen dotted(RGB(16, 16, 16), 4, PS_DOT);
    const int rowBase = grid_.RowBase();
    const int stripLeft = pageColumn * pageWidth;

    // Starts as an inverted range; when no column touches this page it stays so and the row lines
    // are skipped.
    int linesLeft = INT32_MAX;
    int linesRight = INT32_MIN;
    for (int i = 0; i < printedColumns; ++i) {
        // Moves from strip to page coordinates. A column at 1600 to 4100 starts at -400 on the
        // third page of width 1000, so its middle part shows there; the box edges are then cut to
        // the page.
        const int left = r.left + layout_.columnLefts[static_cast<std::size_t>(i)] - stripLeft;
        const int right = left + columnWidths_[static_cast<std::size_t>(i)];
        if (right <= r.left || left >= r.right)
            continue;
        const int boxLeft = std::max<int>(left, r.left);
        const int boxRight = std::min<int>(right, r.right);
        linesLeft = std::min(linesLeft, boxLeft);
        linesRight = std::max(linesRight, boxRight);
        if (titleLine_ && pageRow == 0) {
            const owl::TRect box(boxLeft, r.top, boxRight, cellsTop);
            dc.SelectObject(*titleFont);
            dc.SetTextAlign(TA_LEFT | TA_BASELINE);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(RGB(0, 0, 0));
            const KVT::String title = renderer_->ColumnTitle(grid_.Pane().Column(i).index);
            // The text starts at the column's true left and is clipped to the box, so the title of
            // a split column continues across the pages.
            dc.ExtTextOut(left, (box.top + box.bottom) / 2, ETO_CLIPPED, &box, title.c_str(), title.Length());
            dc.RestoreFont();
            dc.SelectObject(black);
            dc.SelectStockObject(NULL_BRUSH);
            dc.Rectangle(owl::TRect(box.left, box.top, box.right, box.bottom - penWidth / 2));
            dc.RestorePen();
        }
        if (endRow > firstRow) {
            // IntersectClipRect can only narrow the clip. Without the save and restore, the next
            // column would be clipped to this one's box and vanish.
            const int saved = dc.SaveDC();
            dc.IntersectClipRect(owl::TRect(boxLeft, cellsTop, boxRight, r.bottom));
            dc.SelectObject(*cellFont);
            dc.SetBkMode(OPAQUE);
            PageRowCursor cursor(rowBase + firstRow, rowBase + endRow, cellsTop, rowHeight_);
            int widest = 0;
            int bottom = 0;
            renderer_->DrawColumn(dc, {i, left, right, left, right}, cursor, rowBase + endRow, rowBase, &widest,
                                  &bottom);
            dc.RestoreFont();
            dc.RestoreDC(saved);
        }
        dc.SelectObject(dotted);
        dc.MoveTo(left, cellsTop);
        dc.LineTo(left, rowsBottom);
        // Each column draws its left border; only the last one adds the right border.
        if (i == printedColumns - 1) {
            dc.MoveTo(right, cellsTop);
            dc.LineTo(right, rowsBottom);
        }
        dc.RestorePen();
    }

    // The label width is reserved at the start of the strip only, so labels belong on the leftmost
    // pages.
    const bool labels = labelColumn_ && pageColumn == 0;
    for (int row = firstRow; row < endRow; ++row) {
        const int top = cellsTop + (row - firstRow) * rowHeight_;
        if (linesLeft <= linesRight) {
            dc.SelectObject(dotted);
            dc.MoveTo(linesLeft, top);
            dc.LineTo(linesRight, top);
            dc.RestorePen();
        }
        if (labels) {
            std::wostringstream label;
            renderer_->WriteRowLabel(DataRow(row), rowBase, label);
            const std::wstring text = label.str().c_str();
            owl::TRect box(r.left, top, r.left + labelWidth_, top + rowHeight_);
            dc.SelectObject(*cellFont);
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(RGB(0, 0, 0));
            dc.DrawText(text.c_str(), static_cast<int>(text.size()), box, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
            dc.RestoreFont();
            dc.SelectObject(black);
            dc.SelectStockObject(NULL_BRUSH);
            dc.Rectangle(owl::TRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1));
            dc.RestorePen();
        }
    }
}

} // namespace TVF_Grid

IHFWPrintout* CreateGridPrintout(IUnknown* hostDocument, ITableDataManager* data, int32_t gridId,
                                 TVF_Grid::EventGridControl& grid, const KVT::String& title, bool labelColumn,
                                 bool titleLine)
{
    // Printing draws through a TVF_Renderer, so a grid with another renderer gets no printout.
    if (dynamic_cast<TVF_Renderer*>(&grid.Pane().Renderer()) == nullptr)
        return nullptr;
    auto* printout = new TVF_Grid::GridPrintout(hostDocument, data, gridId, grid, title, labelColumn, titleLine);
    // The returned pointer carries a reference that the caller has to release.
    printout->AddRef();
    return printout;
}
