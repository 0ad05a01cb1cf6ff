// TVF_Renderer: draws a grid of the table window from the table's data manager, and writes the text of
// copies and CSV files and the blocks appended to the Ledgerix.
//
// Cell flags become fonts, colours and texts: title cells in the bold title font, placeholders grey,
// channel-index cells as the channel's title. Rows are found through the renderer's row map.
#pragma once

#include "core/CComObjectRoot.h"
#include "core/COMPtr.h"
#include "core/String.h"
#include "platform/owl/GdiObject.h"
#include "tableview/TVF_PixMap.h"
#include "tableview/TableInterfaces.h"
#include "tableview/grid/EventGridControl.h"

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

struct ILedgerix;
struct IProgressIndicator;

namespace TVF_Grid {
struct GridRect;
}

// The highlighted cells' background.
inline constexpr COLORREF TableHighlightColour = RGB(230, 78, 28);

// A grid's selection counts for copies, printouts and Ledgerix blocks: all positions non-negative and
// both spans non-empty.
bool SelectionCounts(const TVF_Grid::GridControl& grid);

// How a Ledgerix block ended.
enum class LedgerixWrite {
    Written,   // the whole block
    NoRoom,    // the sheet ran out of rows; the rows written stay
    Cancelled, // the user cancelled the progress; the rows written stay
};

// The Ledgerix's last row that may hold data plus one: no block starts at or beyond it.
inline constexpr int LedgerixRowLimit = 0x3FFF;

class TVF_Renderer : public TVF_Grid::GridRenderer, public KVT::CComObjectRoot {
public:
    explicit TVF_Renderer(TVF_Grid::EventGridControl& grid);
    ~TVF_Renderer() override;

    // Makes the progress indicator of a block (one reference for the caller, null: none); the host's
    // progress service unless replaced.
    using ProgressFactory = std::function<IProgressIndicator*(const KVT::String& title)>;
    static ProgressFactory SetProgressFactory(ProgressFactory factory);

    ULONG AddRef() { return AddRefCount(); }
    ULONG Release() { return ReleaseCount(); }

    // Keeps the column model, the grid id, the data face and the row information, and makes a new row map.
    void Bind(ITableViewMgrInternal* manager, int32_t gridId, ITableDataManager* data, ITableStoredRowInfo* rows);
    // Forgets the data and the row map (the window unbinds).
    void Detach();
    // Re-reads the columns and rows into the grid.
    void Refresh();
    KVT::String ColumnTitle(int index) const;

    int ColumnCount() const { return columnCount_; }
    void SetColumnCount(int count) { columnCount_ = count; }
    int FirstDataColumn() const { return firstDataColumn_; }
    int FirstDataRow() const { return firstDataRow_; }
    void SetDefaultWidth(int width) { defaultWidth_ = width; }
    int32_t GridId() const { return gridId_; }
    TVF_Grid::EventGridControl& Grid() const { return grid_; }
    const owl::TFont& TitleFont() const { return *titleFont_; }

    // GridRenderer
    void BeginPaint() override {}
    void BeginColumn(int, int, int, int) override {}
    bool DrawColumn(owl::TDC& dc, const TVF_Grid::GridColumnRecord& column, TVF_Grid::RowPosCursor& rows, int endRow,
                    int endRowBase, int* widestText, int* bottom) override;
    void BeginRow(int, int) override {}
    void PrepareCell(owl::TDC& dc, int row, int rowBase, int column, int columnBase, int style,
                     const owl::TColor* cellColour) override;
    void PrepareHeaderCell(owl::TDC& dc, int row, int rowBase, int column, int columnBase, const owl::TRect& cell,
                           bool selected) override;
    void EndPaint() override {}
    void WriteRowLabel(int row, int rowBase, std::wostringstream& out) override;
    // While a printout of a selection exists the grid shows as many rows as are selected.
    void SaveScrollAnchor() override;
    void RestoreScrollAnchor() override;

    // The text a cell shows on screen (or on paper while the grid prints) for its table text and flags.
    KVT::String ScreenText(const KVT::String& text, int flags) const;
    // Draws one cell's text at the rectangle's top-left, opaque and clipped; answers its width.
    int DrawCellText(owl::TDC& dc, const owl::TRect& rect, const KVT::String& text, int flags);

    // Appends the copy text of rows [first, end) (all four -1: the whole grid): an optional title line,
    // then one line per row, fields joined by the separator, lines ended by CR LF. False when the user
    // cancelled the progress (the text written so far stays). quoteFields quotes fields as CSV does.
    bool WriteText(std::wostringstream& out, bool labelColumn, bool titleLine, const wchar_t* separator,
                   int firstRow, int firstRowBase, int endRow, int endRowBase, bool quoteFields = false);
    // Appends the block below the sheet's last content, after one empty row.
    LedgerixWrite WriteLedgerix(ILedgerix& ledgerix, bool labelColumn, bool titleLine, int firstRow,
                                int firstRowBase, int endRow, int endRowBase);
    LedgerixWrite WriteLedgerixWhole(ILedgerix& ledgerix, bool labelColumn, bool titleLine)
    {
        return WriteLedgerix(ledgerix, labelColumn, titleLine, -1, -1, -1, -1);
    }

private:
    // The rows (positions from the first data row) and the columns of a block.
    struct Block {
        int firstPos = 0;
        int endPos = 0;
        std::vector<int> columns;
        int rowCount = 0;
    };
    Block MakeBlock(bool labelColumn, int firstRow, int firstRowBase, int endRow, int endRowBase) const;
    // Calls write(dataRow) for each row of the block in order; stops when it answers false.
    template <class Write>
    void ForEachRow(const Block& block, Write&& write);
    // A cell's text as copies and the Ledgerix take it.
    KVT::String ExportText(int row, int column, bool blankPlaceholder) const;
    KVT::String TitleText(int column) const;
    int CellFlags(int row, int column) const;
    KVT::String CellText(int row, int column) const;
    // The channel title of a channel-index cell; empty for an unreadable or negative number.
    KVT::String ChannelTitle(const KVT::String& text) const;
    int RowCountFromInfo() const;

    ITableViewMgrInternal* manager_ = nullptr;
    ITableDataManager* data_ = nullptr;
    ITableStoredRowInfo* rows_ = nullptr;
    KVT::COMPtr<TVF_PixMap> rowMap_;
    std::unique_ptr<owl::TFont> titleFont_;
    TVF_Grid::EventGridControl& grid_;
    int columnCount_ = -1;
    int columnBaseAtRefresh_ = -1;
    int firstDataRow_;
    int firstDataColumn_;
    int32_t gridId_ = 0;
    int builtColumns_ = 0;
    int savedRowCount_ = -1;
    int savedRowBase_ = -1;
    int defaultWidth_ = 100;
};
