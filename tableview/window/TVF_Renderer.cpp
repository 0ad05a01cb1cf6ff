/*
 * Paints one grid's cells from the table's data manager and writes the same cells as delimited
 * text or as rows of a Ledgerix sheet. Bind supplies the data and a new row map, and Refresh then
 * builds the pane's columns and row count, after which DrawColumn has something to paint. Painting
 * turns a cursor row into a map position, and the map's section offset gives the table row to
 * read. WriteText and WriteLedgerix both settle their rows and columns in MakeBlock and walk them
 * with ForEachRow. Table row numbers include the rows before the first data row; map positions
 * start at it.
 */
#include "tableview/window/TVF_Renderer.h"

#include "hostframework/HostServices.h"
#include "platform/Windows.h"
#include "platform/hostsdk/Ledgerix.h"
#include "tableview/grid/GridColumn.h"
#include "tableview/window/CsvExport.h"
#include "tableview/grid/GridFont.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

using TVF_Grid::GridRect;

namespace {

// Percentages last shown by each kind of block, kept across calls.
int g_lastCopyPercent = -1;
int g_lastLedgerixPercent = -1;

// The factory lives in a function-local static, built on first use and handed out by reference, so
// that SetProgressFactory can swap it in place.
TVF_Renderer::ProgressFactory& Progress()
{
    static TVF_Renderer::ProgressFactory factory = [](const KVT::String& title) {
        return CreateProgressIndicator(title, KVT::String());
    };
    return factory;
}

// The progress indicator of one block; without one the block is written without progress.
class BlockProgress {
public:
    // An empty factory is tested before it is called, because calling an empty std::function
    // throws. The indicator comes with one reference, which the destructor gives back.
    BlockProgress(const wchar_t* title, int& lastPercent)
        : indicator_(Progress() ? Progress()(KVT::String(title)) : nullptr), lastPercent_(lastPercent)
    {
    }
    ~BlockProgress()
    {
        if (indicator_ != nullptr)
            indicator_->Release();
    }
    // A copy would release the indicator's single reference a second time.
    BlockProgress(const BlockProgress&) = delete;
    BlockProgress& operator=(const BlockProgress&) = delete;

    // After a row: false when the user cancelled.
    bool Step(int rowsWritten, int rowCount)
    {
        if (rowCount <= 0)
            return true;
        // Computed in double so that a large row number times 100 cannot overflow an int. The cast
        // cuts the fraction: 3 of 8 rows give 37.
        const int percent = static_cast<int>(static_cast<double>(rowsWritten) * 100.0 / rowCount);
        // The indicator is called only when the whole percentage changes. With 1000 rows, row 10
        // reaches 1 percent and rows 11 to 19 return here, so a cancel is noticed at the next
        // change.
        if (percent == lastPercent_ || indicator_ == nullptr)
            return true;
        // Any result other than S_OK counts as a cancel, and the remembered percentage then stays
        // as it was.
        if (indicator_->SetPercent(percent) != S_OK)
            return false;
        lastPercent_ = percent;
        const KVT::String text((std::to_wstring(percent) + L" %").c_str());
        indicator_->SetText(text.GetInterface());
        return true;
    }

private:
    IProgressIndicator* indicator_;
    int& lastPercent_;
};

} // namespace

TVF_Renderer::ProgressFactory TVF_Renderer::SetProgressFactory(ProgressFactory factory)
{
    // Hands back the factory used so far, so a caller can put it back later.
    return std::exchange(Progress(), std::move(factory));
}

bool SelectionCounts(const TVF_Grid::GridControl& grid)
{
    const TVF_Grid::GridSelection* selection = grid.Selection();
    if (selection == nullptr)
        return false;
    const GridRect& r = selection->Rect();
    for (const TVF_Grid::GridPos& p : {r.firstRow, r.endRow, r.firstColumn, r.endColumn})
        if (p.index < 0 || p.base < 0)
            return false;
    // The ends are exclusive: rows 3 to 4 hold one row, while rows 3 to 3 hold none and do not
    // count.
    return r.firstRow.index < r.endRow.index && r.firstColumn.index < r.endColumn.index;
}

TVF_Renderer::TVF_Renderer(TVF_Grid::EventGridControl& grid)
    : titleFont_([] {
          owl::TScreenDC screen;
          return TVF_Grid::MakeGridFont(screen, 10, true);
      }()),
      grid_(grid),
      firstDataRow_(grid.RowBase()),
      firstDataColumn_(grid.ColumnBase())
{
}

TVF_Renderer::~TVF_Renderer() = default;

// The three interfaces are kept as plain pointers and no reference is taken here, so they must
// outlive their use by the renderer. The row map is built from the row and column bases read in
// the constructor.
void TVF_Renderer::Bind(ITableViewMgrInternal* manager, int32_t gridId, ITableDataManager* data,
                        ITableStoredRowInfo* rows)
{
    manager_ = manager;
    gridId_ = gridId;
    data_ = data;
    rows_ = rows;
    // Cleared first, so that binding without row information leaves no map from an earlier
    // binding.
    rowMap_ = nullptr;
    if (rows != nullptr)
        rowMap_ = KVT::COMPtr<TVF_PixMap>(new TVF_PixMap(rows, firstDataRow_, firstDataColumn_, gridId));
}

// With the map gone, DrawColumn and ForEachRow return at once. Without data, cell texts read as
// empty, flags as 0, and Refresh changes nothing.
void TVF_Renderer::Detach()
{
    data_ = nullptr;
    rowMap_ = nullptr;
}

int TVF_Renderer::RowCountFromInfo() const
{
    int count = 0;
    if (rows_ == nullptr || FAILED(rows_->GetRowCount(gridId_, &count)))
        return 0;
    return count;
}

int TVF_Renderer::CellFlags(int row, int column) const
{
    int flags = 0;
    if (data_ == nullptr || FAILED(data_->GetCellFlags(gridId_, row, column, &flags)))
        return 0;
    return flags;
}

KVT::String TVF_Renderer::CellText(int row, int column) const
{
    KVT::String text;
    if (data_ != nullptr)
        data_->GetCellText(gridId_, row, column, &text);
    return text;
}

// The index counts pane columns: with first data column 1, index 0 reads table column 1. TitleText
// does the same for a table column number.
KVT::String TVF_Renderer::ColumnTitle(int index) const
{
    const int column = index + firstDataColumn_;
    return (CellFlags(0, column) & TableCellFlags::TitleRow) != 0 ? CellText(0, column) : KVT::String();
}

void TVF_Renderer::Refresh()
{
    if (data_ == nullptr)
        return;
    int count = 0;
    if (FAILED(data_->GetColumnCount(gridId_, &count)))
        count = 0;
    columnCount_ = count;
    columnBaseAtRefresh_ = grid_.ColumnBase();
    TVF_Grid::GridPane& pane = grid_.Pane();
    pane.RemoveColumns();
    // Five table columns with first data column 1 give four pane columns. The maximum covers
    // tables that have nothing beyond the label columns.
    builtColumns_ = std::max(0, columnCount_ - firstDataColumn_);
    for (int i = 0; i < builtColumns_; ++i) {
        // The default width stands unless the manager writes another one.
        int width = defaultWidth_;
        if (manager_ != nullptr)
            manager_->GetColumnWidth(0, i + firstDataColumn_, &width);
        pane.AppendColumn(std::make_unique<TVF_Grid::UniformGridColumn>(grid_, i, ColumnTitle(i), width));
    }
    // The pane still gets one empty column. builtColumns_ stays 0, so DrawColumn skips it.
    if (builtColumns_ == 0)
        pane.AppendColumn(std::make_unique<TVF_Grid::UniformGridColumn>(grid_, 0, KVT::String(), defaultWidth_));
    // The map has to be rebuilt before its extent is read; the comma expression keeps that order.
    // Without a map the grid has no data rows.
    const int64_t extent = rowMap_ != nullptr ? (rowMap_->Rebuild(0), rowMap_->TotalExtent()) : 0;
    // The first argument is an end index rather than a plain count: first data row 1 and an extent
    // of 10 give 11.
    grid_.SetRowCount(firstDataRow_ + static_cast<int>(extent), firstDataRow_);
    grid_.UpdateScrollBars(true);
    if (grid_.GetHandle() != nullptr)
        grid_.InvalidateAll();
}

KVT::String TVF_Renderer::ChannelTitle(const KVT::String& text) const
{
    const int32_t channel = TVF_Grid::ParseCellNumber(text.GetNarrow());
    if (channel < 0)
        return {};
    const auto& names = grid_.Choices();
    // Looked up with find, because operator[] would add an empty entry for each unknown channel to
    // the grid's own map.
    const auto it = names.find(channel);
    return it != names.end() ? it->second : KVT::String();
}

void TVF_Renderer::PrepareCell(owl::TDC& dc, int row, int rowBase, int column, int columnBase, int style,
                               const owl::TColor* cellColour)
{
    grid_.PrepareCell(dc, row, rowBase, column, columnBase, style, cellColour);
}

void TVF_Renderer::PrepareHeaderCell(owl::TDC& dc, int row, int rowBase, int column, int columnBase,
                                     const owl::TRect& cell, bool selected)
{
    grid_.PrepareHeaderCell(dc, row, rowBase, column, columnBase, cell, selected);
}

// Draws one column from the cursor's row up to endRow, advancing the cursor as it goes. Columns or
// rows it cannot draw are skipped and still answer true.
bool TVF_Renderer::DrawColumn(owl::TDC& dc, const TVF_Grid::GridColumnRecord& column, TVF_Grid::RowPosCursor& rows,
                              int endRow, int, int* widestText, int* bottom)
{
    const int index = column.paneColumn;
    if (index >= builtColumns_ || !rows.HasMore() || rowMap_ == nullptr)
        return true;
    const int tableColumn = firstDataColumn_ + index;
    int rowLimit = RowCountFromInfo();
    // With first data row 1 and a printed selection starting at row 5 the shift is 4, so the
    // grid's row 1 shows table row 5.
    int rowShift = 0; // from the cursor's row to the table row drawn
    if (grid_.printing) {
        // Trailing placeholder rows and columns stay off the paper.
        while (rowLimit > 0 && (CellFlags(rowLimit - 1, firstDataColumn_) & TableCellFlags::Placeholder) != 0)
            --rowLimit;
        // A placeholder in the first data row marks the entire column as one to leave off the
        // printout.
        if ((CellFlags(firstDataRow_, tableColumn) & TableCellFlags::Placeholder) != 0)
            return true;
        // A printed selection: the narrowed grid's rows stand for the selected rows, page by page.
        if (SelectionCounts(grid_) && !grid_.printWholeGrids)
            rowShift = grid_.Selection()->Rect().firstRow.index - firstDataRow_;
    }
    const int rowBase = grid_.RowBase();
    PixSectionPos pos;
    int64_t sectionEnd = 0;
    if (rowMap_->PixelToSection(rows.Row() - rowBase, &pos, &sectionEnd) != S_OK)
        return true;
    // The section is looked up once and its start is kept for the loop. Position 12 at offset 2
    // gives a start of 10, so position 13 is the fourth row of the section.
    const int64_t sectionStart = rows.Row() - rowBase - pos.offset;
    for (; rows.HasMore() && rows.Row() < endRow; rows.Next()) {
        const int64_t position = rows.Row() - rowBase;
        if (position >= sectionEnd)
            break; // the map has no further section
        const int row = firstDataRow_ + static_cast<int>(position - sectionStart) + rowShift;
        const owl::TRect rect(column.left, rows.Top(), column.right, rows.Bottom() - 1);
        // Style and preparation go by the cursor's row, which is the grid's own numbering; the
        // shifted row is used for reading the table.
        const int style = grid_.GetCellStyle(rows.Row(), rowBase, tableColumn, firstDataColumn_);
        PrepareCell(dc, rows.Row(), rowBase, tableColumn, firstDataColumn_, style, nullptr);
        // This must follow PrepareCell to override the colours chosen there. A highlighted cell is
        // prepared once more further down.
        if (grid_.printing) {
            // On paper no row shows as selected: the narrowed grid's rows are not the selected ones.
            dc.SetTextColor(RGB(0, 0, 0));
            dc.SetBkColor(RGB(255, 255, 255));
        }
        KVT::String text;
        // Cells outside the table keep this value and an empty text. They still reach
        // DrawCellText, whose opaque output paints over their area.
        int flags = 1;
        if (row < rowLimit && tableColumn < columnCount_) {
            // Only rows that exist in the table move the reported bottom edge, not the filler rows
            // below them.
            if (bottom != nullptr)
                *bottom = std::max(*bottom, rect.bottom);
            text = CellText(row, tableColumn);
            flags = CellFlags(row, tableColumn);
        }
        text = ScreenText(text, flags);
        if ((flags & TableCellFlags::Highlighted) != 0) {
            const owl::TColor highlight(TableHighlightColour);
            PrepareCell(dc, rows.Row(), rowBase, tableColumn, firstDataColumn_, style, &highlight);
        }
        const int width = DrawCellText(dc, rect, text, flags);
        if (widestText != nullptr)
            *widestText = std::max(*widestText, width);
    }
    return true;
}

// The steps build on each other. The channel number is looked up before indentation is put in
// front of it, the selection prompt replaces a missing value, and blanking placeholders on paper
// comes last so that it wins over both.
KVT::String TVF_Renderer::ScreenText(const KVT::String& cellText, int flags) const
{
    KVT::String text = cellText;
    if ((flags & TableCellFlags::Blank) != 0)
        text = KVT::String();
    if ((flags & TableCellFlags::ChannelIndex) != 0) {
        text = ChannelTitle(text);
        if ((flags & TableCellFlags::ValuePresent) == 0)
            text = KVT::String();
        if ((flags & TableCellFlags::Placeholder) != 0)
            text = L"<Select Channel>";
    }
    if ((flags & TableCellFlags::Indented) != 0)
        text = KVT::String((L"   " + std::wstring(text.c_str())).c_str());
    if (grid_.printing && (flags & TableCellFlags::Placeholder) != 0)
        text = KVT::String();
    return text;
}

int TVF_Renderer::DrawCellText(owl::TDC& dc, const owl::TRect& rect, const KVT::String& text, int flags)
{
    if ((flags & TableCellFlags::Placeholder) != 0)
        dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    // While printing, the font already selected in the dc is kept, since the title font was made
    // for a screen dc.
    if (!grid_.printing) {
        const bool title = (flags & TableCellFlags::TitleRow) != 0 &&
                           (flags & (TableCellFlags::Blank | TableCellFlags::Placeholder)) == 0;
        ::SelectObject(dc, static_cast<HFONT>(title ? *titleFont_ : grid_.CellFont()));
    }
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    // ETO_OPAQUE fills the rectangle even for an empty text. The width answered below is that of
    // the unclipped text, so it can exceed the cell, which is how DrawColumn learns the widest
    // text.
    dc.ExtTextOut(rect.left, rect.top, ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(), text.Length());
    return dc.GetTextExtent(text.c_str(), text.Length()).cx;
}

// Replaces whatever the stream held. The closing NUL becomes part of the content, so the stream's
// string is one character longer than the label.
void TVF_Renderer::WriteRowLabel(int row, int, std::wostringstream& out)
{
    out.str(L"");
    if ((CellFlags(row, 0) & TableCellFlags::Indented) != 0)
        out << L"   ";
    out << CellText(row, 0).c_str() << L'\0';
}

// For a selection of rows 3 to 6 and row base 1, the grid is cut to end at row 4, which leaves
// three rows. DrawColumn shifts those onto the selected ones. Minus one tells RestoreScrollAnchor
// that nothing was changed.
void TVF_Renderer::SaveScrollAnchor()
{
    if (SelectionCounts(grid_) && !grid_.printWholeGrids) {
        const GridRect& r = grid_.Selection()->Rect();
        savedRowBase_ = grid_.RowBase();
        savedRowCount_ = savedRowBase_ + grid_.Pane().RowCount();
        grid_.SetRowCount(savedRowBase_ + (r.endRow.index - r.firstRow.index), savedRowBase_);
    } else {
        savedRowCount_ = savedRowBase_ = -1;
    }
}

void TVF_Renderer::RestoreScrollAnchor()
{
    if (savedRowCount_ < 0)
        return;
    grid_.SetRowCount(savedRowCount_, savedRowBase_);
    savedRowCount_ = savedRowBase_ = -1;
}

// Turns table rows into half-open positions: with first data row 1, rows 3 to 6 become positions 2
// to 5. One negative argument is enough to mean the whole table. The two bases are tested for
// their sign and not used otherwise.
TVF_Renderer::Block TVF_Renderer::MakeBlock(bool labelColumn, int firstRow, int firstRowBase, int endRow,
                                            int endRowBase) const
{
    Block block;
    block.rowCount = RowCountFromInfo();
    if (firstRow < 0 || firstRowBase < 0 || endRow < 0 || endRowBase < 0) {
        block.firstPos = 0;
        // The row count includes the rows before the first data row: 11 rows with first data row 1
        // give positions 0 to 10.
        block.endPos = block.rowCount - firstDataRow_;
    } else {
        block.firstPos = firstRow - firstDataRow_;
        block.endPos = std::min(endRow, block.rowCount) - firstDataRow_;
    }
    if (SelectionCounts(grid_) && !grid_.wholeRowSelection) {
        // A cell selection takes its own columns and never the label column.
        const GridRect& r = grid_.Selection()->Rect();
        for (int c = r.firstColumn.index; c < r.endColumn.index; ++c)
            block.columns.push_back(c);
    } else {
        // Starting at 0 takes in the label column, which lies before the first data column.
        for (int c = labelColumn ? 0 : firstDataColumn_; c < columnCount_; ++c)
            block.columns.push_back(c);
    }
    return block;
}

// Looks up the section holding the first position and walks it up to the block's end or the
// section's end, whichever comes first. With the section starting at 0 and first data row 1,
// positions 2 to 5 hand out table rows 3, 4 and 5.
template <class Write>
void TVF_Renderer::ForEachRow(const Block& block, Write&& write)
{
    if (rowMap_ == nullptr || block.endPos <= block.firstPos)
        return;
    PixSectionPos first;
    int64_t sectionEnd = 0;
    rowMap_->PixelToSection(block.firstPos, &first, &sectionEnd);
    // An offset of -1 is read as the start of the section; other negative offsets end the walk
    // without a row.
    if (first.offset == -1)
        first.offset = 0;
    if (first.offset < 0)
        return;
    const int64_t sectionStart = block.firstPos - first.offset;
    const int64_t end = std::min<int64_t>(block.endPos, sectionEnd) - sectionStart;
    for (int64_t r = first.offset; r < end; ++r)
        if (!write(firstDataRow_ + static_cast<int>(r)))
            return;
}

KVT::String TVF_Renderer::TitleText(int column) const
{
    return (CellFlags(0, column) & TableCellFlags::TitleRow) != 0 ? CellText(0, column) : KVT::String();
}

// Unlike ScreenText this adds no indentation and no selection prompt. Copies ask for placeholders
// to be blanked, while Ledgerix blocks keep their text.
KVT::String TVF_Renderer::ExportText(int row, int column, bool blankPlaceholder) const
{
    KVT::String text = CellText(row, column);
    if (text.IsEmpty())
        return text;
    const int flags = CellFlags(row, column);
    if ((flags & TableCellFlags::ChannelIndex) != 0)
        text = ChannelTitle(text);
    if (blankPlaceholder && (flags & TableCellFlags::Placeholder) != 0)
        text = KVT::String();
    return text;
}

bool TVF_Renderer::WriteText(std::wostringstream& out, bool labelColumn, bool titleLine, const wchar_t* separator,
                             int firstRow, int firstRowBase, int endRow, int endRowBase, bool quoteFields)
{
    BlockProgress progress(L"Copying", g_lastCopyPercent);
    const Block block = MakeBlock(labelColumn, firstRow, firstRowBase, endRow, endRowBase);
    // Each line is put together first and goes to the stream in one write.
    std::wstring line;
    // Takes the source of the cell text as a parameter, so the title line and the data rows share
    // the same quoting and separators.
    const auto writeLine = [&](auto&& cellText) {
        line.clear();
        for (std::size_t j = 0; j < block.columns.size(); ++j) {
            const KVT::String cell = cellText(block.columns[j]);
            const std::wstring_view text(cell.c_str()); // up to the first NUL, as the stream takes it
            if (quoteFields && TableCsv::NeedsQuotes(text, separator))
                line += TableCsv::Field(text, separator);
            else
                line += text;
            line += j + 1 < block.columns.size() ? separator : L"\r\n";
        }
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    };
    if (titleLine && !block.columns.empty())
        writeLine([&](int column) { return TitleText(column); });
    bool completed = true;
    int written = 0;
    ForEachRow(block, [&](int row) {
        if (!block.columns.empty())
            writeLine([&](int column) { return ExportText(row, column, true); });
        // Reaching the table's row count ends the walk as completed, without another progress step
        // that could report a cancel.
        if (++written >= block.rowCount)
            return false;
        completed = progress.Step(written, block.rowCount);
        return completed;
    });
    return completed;
}

LedgerixWrite TVF_Renderer::WriteLedgerix(ILedgerix& ledgerix, bool labelColumn, bool titleLine, int firstRow,
                                          int firstRowBase, int endRow, int endRowBase)
{
    const Block block = MakeBlock(labelColumn, firstRow, firstRowBase, endRow, endRowBase);
    BlockProgress progress(L"Adding to Ledgerix", g_lastLedgerixPercent);

    // The block starts at the second of two empty rows in a row, from row 2 on.
    constexpr int ScannedColumns = 26;
    // If the last content is in row 4, rows 5 and 6 are the first empty pair and the block starts
    // at row 6, leaving row 5 as the gap. With nothing from row 2 on, it starts at row 3.
    int start = 2;
    for (int emptyRun = 0; start < LedgerixRowLimit; ++start) {
        bool empty = true;
        for (int c = 0; c < ScannedColumns && empty; ++c) {
            KVT::String text;
            ledgerix.GetCellText(1, start, c, &text);
            empty = text.IsEmpty();
        }
        // Any content restarts the count, so a single empty row inside earlier data does not end
        // the search.
        emptyRun = empty ? emptyRun + 1 : 0;
        if (emptyRun == 2)
            break;
    }
    if (start >= LedgerixRowLimit)
        return LedgerixWrite::NoRoom;

    int target = start;
    // Columns are packed from sheet column 0 by their place in the block, whatever their table
    // column number is.
    const auto writeRow = [&](auto&& cellText) {
        for (std::size_t j = 0; j < block.columns.size(); ++j)
            ledgerix.SetCellText(1, target, static_cast<LONG>(j), cellText(block.columns[j]), VARIANT_TRUE);
        ++target;
    };
    if (titleLine)
        writeRow([&](int column) { return TitleText(column); });
    LedgerixWrite result = LedgerixWrite::Written;
    int written = 0;
    ForEachRow(block, [&](int row) {
        // Tested before each row because the title line may already have used the last one. The
        // scan above guarantees room for the title itself.
        if (target >= LedgerixRowLimit) {
            result = LedgerixWrite::NoRoom;
            return false;
        }
        writeRow([&](int column) { return ExportText(row, column, false); });
        if (++written >= block.rowCount)
            return false;
        if (!progress.Step(written, block.rowCount)) {
            result = LedgerixWrite::Cancelled;
            return false;
        }
        return true;
    });
    return result;
}
