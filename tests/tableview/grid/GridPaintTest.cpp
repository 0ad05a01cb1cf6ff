// Painting a 400 x 300 grid of 30 rows and 6 columns through a renderer that writes "r,c" into each
// cell: grid lines, the selected cell, titles and row labels at their pixels, and a one-row scroll that
// repaints only the uncovered strip, and a lowered row count that clears only the freed rows.
#include "platform/gdi/Snapshot.h"
#include "platform/win32/System.h"
#include "tests/tableview/grid/GridTestSupport.h"

#include <filesystem>

namespace {

using gridtest::GridFixture;

class CellTextRenderer : public TVF_Grid::GridRenderer {
public:
    explicit CellTextRenderer(TVF_Grid::GridControl& grid) : grid_(grid) {}

    // "first-end" table rows of every DrawColumn call.
    std::vector<std::string> columnRows;
    std::vector<int> labelRows;

    void BeginPaint() override {}
    void BeginColumn(int, int, int, int) override {}
    bool DrawColumn(owl::TDC&, const TVF_Grid::GridColumnRecord&, TVF_Grid::RowPosCursor& rows, int endRow, int, int*,
                    int*) override
    {
        columnRows.push_back(std::to_string(rows.Row()) + "-" + std::to_string(endRow));
        return true;
    }
    void BeginRow(int, int) override {}
    void PrepareCell(owl::TDC& dc, int row, int rowBase, int column, int columnBase, int style,
                     const owl::TColor* colour) override
    {
        grid_.PrepareCell(dc, row, rowBase, column, columnBase, style, colour);
    }
    void PrepareHeaderCell(owl::TDC& dc, int row, int, int column, int, const owl::TRect& cell, bool) override
    {
        const std::wstring text = std::to_wstring(row) + L"," + std::to_wstring(column);
        dc.ExtTextOut(cell.left + 2, cell.top + 1, ETO_OPAQUE | ETO_CLIPPED, &cell, text.c_str(),
                      static_cast<int>(text.size()));
    }
    void EndPaint() override {}
    void WriteRowLabel(int row, int, std::wostringstream& out) override
    {
        labelRows.push_back(row);
        out.str(L"");
        out << row << L'\0';
    }
    void SaveScrollAnchor() override {}
    void RestoreScrollAnchor() override {}

private:
    TVF_Grid::GridControl& grid_;
};

// Fills every drawn cell with one dark colour, so that a cell left over from an earlier paint shows.
class FilledCellRenderer : public CellTextRenderer {
public:
    static constexpr COLORREF Fill = RGB(0, 0, 128);
    using CellTextRenderer::CellTextRenderer;
    void PrepareHeaderCell(owl::TDC& dc, int, int, int, int, const owl::TRect& cell, bool) override
    {
        dc.FillSolidRect(cell, Fill);
    }
};

class GridPaintTest : public GridFixture {};

TEST_F(GridPaintTest, CellsLinesTitlesAndLabelsShowAtTheirPixels)
{
    Make({.rows = 30, .widths = {60, 60, 60, 60, 60, 60}});
    CellTextRenderer renderer(*grid);
    Pane().SetRenderer(&renderer);
    grid->rendererWritesRowLabels = true;
    Selection().Set({{2, 1}, {3, 1}, {3, 1}, {4, 1}}); // table cell (2, 3)
    grid->InvalidateAll();
    renderer.labelRows.clear();

    const std::filesystem::path png = std::filesystem::temp_directory_path() / "cardivue_grid.png";
    ASSERT_TRUE(platform::SaveWindowPng(parent->GetHandle(), png.string()));
    std::filesystem::remove(png);

    const HWND pane = Pane().GetHandle();
    const COLORREF light = GetSysColor(COLOR_3DLIGHT);
    // Column i spans 61 i .. 61 i + 59 with its grid line at 61 i + 60; row r's last pixel is 16 r + 15.
    for (int x : {60, 121, 182, 243, 304})
        EXPECT_EQ(platform::PixelAt(pane, x, 40), light) << "column line at " << x;
    for (int y : {15, 31, 47, 255})
        EXPECT_EQ(platform::PixelAt(pane, 50, y), light) << "row line at " << y;
    EXPECT_EQ(platform::PixelAt(pane, 178, 28), GetSysColor(COLOR_HIGHLIGHT)) << "the selected cell";
    EXPECT_EQ(platform::PixelAt(pane, 178, 44), RGB(255, 255, 255)) << "the cell below it";

    const HWND titles = grid->TitleBar().GetHandle();
    EXPECT_EQ(platform::PixelAt(titles, 178, 5), GetSysColor(COLOR_BTNSHADOW)) << "the selected column's title";
    EXPECT_EQ(platform::PixelAt(titles, 56, 5), GetSysColor(COLOR_BTNFACE)) << "another title";

    // 266 pixels of labels: rows 1 to 16 whole and row 17 cut off at the bottom.
    std::vector<int> expected;
    for (int row = 1; row <= 17; ++row)
        expected.push_back(row);
    std::vector<int> painted = renderer.labelRows;
    std::sort(painted.begin(), painted.end());
    painted.erase(std::unique(painted.begin(), painted.end()), painted.end());
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(platform::PixelAt(grid->RowLabels().GetHandle(), 50, 20), GetSysColor(COLOR_BTNSHADOW))
        << "the selected row's label";
}

TEST_F(GridPaintTest, LabelsWidenToTheirLongestTextUntilTheNextLayout)
{
    // "100" in the 13-pixel test font is 3 x 7 = 21 pixels wide, more than the 10 configured.
    Make({.rows = 100, .widths = {60, 60, 60, 60, 60, 60}, .labelWidth = 10});
    grid->ScrollToRow({85, 1});
    UpdateWindow(grid->RowLabels().GetHandle());
    EXPECT_EQ(grid->LabelWidth(), 21);
    grid->MoveWindow(0, 0, 400, 300, true);
    EXPECT_EQ(grid->LabelWidth(), 10);
}

TEST_F(GridPaintTest, OneRowScrollRepaintsOnlyTheUncoveredStrip)
{
    Make({.rows = 30, .widths = {60, 60, 60, 60, 60, 60}});
    CellTextRenderer renderer(*grid);
    Pane().SetRenderer(&renderer);
    UpdateWindow(Pane().GetHandle());
    renderer.columnRows.clear();

    grid->ScrollRowsBy(1);
    UpdateWindow(Pane().GetHandle());
    // The strip y 250..266 below the moved pixels holds table rows (250 + 16) / 16 = 16 + 1 = 17 up to
    // ceil((266 + 16) / 16) + 1 = 19, i.e. up to row 20 (exclusive), in each of the six columns.
    EXPECT_EQ(renderer.columnRows, std::vector<std::string>(6, "17-20"));
}

// Lowering the row count repaints only the freed rows: they are cleared to white, and the rows that stay
// keep every pixel.
TEST_F(GridPaintTest, FewerRowsLeaveTheFreedRowsWhiteAndTheOthersAsTheyWere)
{
    Make({.rows = 30, .widths = {60, 60, 60, 60, 60, 60}});
    FilledCellRenderer renderer(*grid);
    Pane().SetRenderer(&renderer);
    grid->InvalidateAll();
    UpdateWindow(Pane().GetHandle());
    const HWND pane = Pane().GetHandle();
    // Column i spans x 61 i .. 61 i + 59 with its line at 61 i + 60; row r (from 1) spans y 16 (r - 1) up
    // to its line at 16 r - 1. The pane shows rows 1 to 16 whole.
    const auto cellMiddle = [](int row) { return 16 * (row - 1) + 8; };
    ASSERT_EQ(platform::PixelAt(pane, 30, cellMiddle(12)), FilledCellRenderer::Fill);
    std::vector<COLORREF> kept;
    for (int y = 0; y < 16 * 5; ++y)
        for (int x : {0, 30, 59, 60, 61, 150, 304})
            kept.push_back(platform::PixelAt(pane, x, y));

    grid->SetRowCount(5 + 1, 1);
    UpdateWindow(pane);

    for (int row = 6; row <= 16; ++row)
        for (int x : {30, 91, 274}) {
            EXPECT_EQ(platform::PixelAt(pane, x, cellMiddle(row)), RGB(255, 255, 255)) << "row " << row << " x " << x;
            EXPECT_EQ(platform::PixelAt(pane, x, 16 * row - 1), RGB(255, 255, 255)) << "row line " << row << " x " << x;
        }
    std::vector<COLORREF> after;
    for (int y = 0; y < 16 * 5; ++y)
        for (int x : {0, 30, 59, 60, 61, 150, 304})
            after.push_back(platform::PixelAt(pane, x, y));
    EXPECT_EQ(after, kept);
    EXPECT_EQ(platform::PixelAt(pane, 30, cellMiddle(5)), FilledCellRenderer::Fill);
    EXPECT_EQ(platform::PixelAt(pane, 30, 16 * 5 - 1), GetSysColor(COLOR_3DLIGHT)) << "the last row's line";
    Pane().SetRenderer(nullptr);
}

} // namespace
