// How a grid spreads over printed pages, and the printout's hold on the grid while it lives.
#include "TableWindowSupport.h"

#include "tableview/window/GridPrintout.h"

namespace {

TEST(GridPageLayout, PagesAcross)
{
    struct Case {
        std::vector<int> widths;
        int labelWidth;
        int pagesAcross;
        std::vector<int> lefts;
    };
    const Case cases[] = {
        {{300, 300, 300}, 0, 2, {0, 300, 800}},
        // The wide column starts after the first one and runs over three more pages.
        {{500, 2000}, 0, 4, {0, 500}},
        // A wide column on an empty page starts there: no empty first page.
        {{2000}, 0, 3, {0}},
        // Less than half of the page used by the labels: the wide column starts a fresh page.
        {{2000}, 100, 4, {800}},
        {{300, 300}, 250, 2, {250, 800}},
        {{}, 0, 1, {}},
    };
    for (const Case& c : cases) {
        const auto layout = TVF_Grid::LayOutPages(c.widths, c.labelWidth, 800, 1000, 50, 40, 10);
        EXPECT_EQ(layout.pagesAcross, c.pagesAcross) << c.widths.size() << " " << c.labelWidth;
        EXPECT_EQ(layout.columnLefts, c.lefts) << c.widths.size() << " " << c.labelWidth;
    }
}

TEST(GridPageLayout, PagesDown)
{
    struct Case {
        int rows, rowHeight, titleHeight, pageHeight;
        int first, perPage, down;
    };
    const Case cases[] = {
        {100, 50, 40, 1000, 18, 20, 6},  // 18 + 4 × 20 + 2
        {600, 60, 40, 1000, 15, 16, 38}, // 15 + 37 × 16 = 607: the last page holds 9
        {18, 50, 40, 1000, 18, 20, 1},
        {19, 50, 40, 1000, 18, 20, 2},
        {0, 50, 40, 1000, 18, 20, 1},    // the title band alone
        {10, 0, 40, 1000, 0, 0, 0},
        {10, 50, 40, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto layout = TVF_Grid::LayOutPages({100}, 0, 800, c.pageHeight, c.rowHeight, c.titleHeight, c.rows);
        EXPECT_EQ(layout.rowsOnFirstPage, c.first) << c.rows;
        EXPECT_EQ(layout.rowsPerPage, c.perPage) << c.rows;
        EXPECT_EQ(layout.pagesDown, c.down) << c.rows;
    }
}

class GridPrintoutTest : public tabletest::RendererFixture {};

TEST_F(GridPrintoutTest, PrintoutNarrowsTheGridToTheSelectionWhileItLives)
{
    std::vector<std::vector<std::wstring>> rows{{L"#", L"A"}};
    for (int r = 1; r <= 8; ++r)
        rows.push_back({std::to_wstring(r), L"a" + std::to_wstring(r)});
    table.Fill(8, rows);
    Make();
    Select(3, 6, 1, 2);
    IHFWPrintout* printout = CreateGridPrintout(nullptr, &table, 8, *grid, KVT::String(L"Rec: T"), true, true);
    ASSERT_NE(printout, nullptr);
    EXPECT_TRUE(grid->printing);
    EXPECT_EQ(grid->Pane().RowCount(), 3);
    printout->Release();
    EXPECT_FALSE(grid->printing);
    EXPECT_EQ(grid->Pane().RowCount(), 8);
}

} // namespace
