// Column geometry, row scrolling, the scroll bars and the layout of the grid's parts.
#include "tests/tableview/grid/GridTestSupport.h"

namespace {

using gridtest::GridFixture;
using gridtest::GridShape;
using TVF_Grid::GridPane;

// Five 80-pixel columns overflow the pane, so the horizontal bar shows and the pane is 266 pixels high.
const std::vector<int> kWide = {80, 80, 80, 80, 80};

// Checks the grid's pixel arithmetic: where columns lie, how far rows and columns scroll, when the
// scroll bars show and where each part is placed. Some tests resize the pane or rewrite its
// columns directly, others go through the grid or send the messages a scroll bar would. Pane rows
// and columns count from 0, while grid calls take an index with its base, so table row {11, 1} is
// pane row 10. Row counts are passed as an exclusive end: 101 with base 1 means 100 rows.
class GridGeometryTest : public GridFixture {
protected:
    // Columns of widths 50, 60, 70 at lefts 0, 51, 112, all resizable unless said.
    void ResetColumns(bool firstOnlyResizable = false)
    {
        const int widths[] = {50, 60, 70};
        int left = 0;
        for (int i = 0; i < 3; ++i) {
            TVF_Grid::GridColumn& c = Pane().Column(i);
            c.width = widths[i];
            c.left = left;
            // With firstOnlyResizable set, just column 0 may change; otherwise the left side of
            // the test is true for each column.
            c.resizable = !firstOnlyResizable || i == 0;
            // The extra pixel is the grid line: 0 + 50 + 1 = 51, then 51 + 60 + 1 = 112.
            left += widths[i] + 1;
        }
    }
    std::vector<int> Widths() { return {Pane().Column(0).width, Pane().Column(1).width, Pane().Column(2).width}; }
    std::vector<int> Lefts() { return {Pane().Column(0).left, Pane().Column(1).left, Pane().Column(2).left}; }
    // Resizes the pane alone and leaves the grid's other parts where they are.
    void PaneWidth(int width) { Pane().MoveWindow(61, 17, width, 266); }
    RECT RectIn(HWND child)
    {
        RECT r{};
        GetWindowRect(child, &r);
        // Converts from screen to grid coordinates. A RECT is two adjacent points, hence the count
        // of 2.
        MapWindowPoints(nullptr, grid->GetHandle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    void VScroll(WORD code, WORD pos = 0)
    {
        // The bar's handle in the last parameter marks the message as coming from that control, as
        // a real bar's notice would.
        SendMessageW(grid->GetHandle(), WM_VSCROLL, MAKEWPARAM(code, pos),
                     reinterpret_cast<LPARAM>(grid->VBar().GetHandle()));
    }
};

TEST_F(GridGeometryTest, ColumnsSitOnePixelOfGridLineApart)
{
    Make({.rows = 10, .widths = {50, 60, 70}});
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 51, 112}));
    // Each column counts with its grid line, the last one too: 51 + 61 + 71 = 183.
    EXPECT_EQ(Pane().TotalWidth(), 183);

    struct Case {
        int x;
        int column;
    };
    // Pixel 50 is column 0's grid line and still belongs to it. An x beyond the last column gives
    // the last column, not a failure value.
    for (const Case& c : {Case{50, 0}, Case{51, 1}, Case{112, 2}, Case{500, 2}})
        EXPECT_EQ(Pane().ColumnAt(c.x), c.column) << "x " << c.x;

    PaneWidth(120);
    // Columns 0 and 1 take 51 + 61 = 112 of the 120 pixels; the third is cut off and doesn't
    // count.
    EXPECT_EQ(Pane().VisibleColumnCount(), 2);
    EXPECT_EQ(Pane().VisibleColumnsWidth(), 112);
    PaneWidth(100);
    // The last two columns need 61 + 71 = 132 pixels, more than 100, so scrolling may go on until
    // the last column stands alone. At 200 all 183 pixels fit and there is nothing to scroll.
    EXPECT_EQ(Pane().MaxFirstColumn(), 2);
    PaneWidth(200);
    EXPECT_EQ(Pane().MaxFirstColumn(), 0);
}

TEST_F(GridGeometryTest, RightEdgeTakesWidthFromResizableColumnsAtOrLeftOfIt)
{
    Make({.rows = 10, .widths = {50, 60, 70}});
    struct Case {
        const char* what;
        bool firstOnlyResizable;
        int column;
        int x;
        std::vector<int> widths;
        std::vector<int> lefts;
    };
    // When growing, column 1 reaches 150 from its left at 51, so 99 wide, and the next column
    // shifts to 151 with its width kept. A column that has shrunk to its 5-pixel minimum passes
    // the rest to its left neighbour, and fixed columns keep their widths while the first one
    // takes the change.
    const Case cases[] = {
        {"growing", false, 1, 150, {50, 99, 70}, {0, 51, 151}},
        {"below the minimum passes on left", false, 1, 53, {48, 5, 70}, {0, 49, 55}},
        {"past fixed columns", true, 2, 200, {70, 60, 70}, {0, 71, 132}},
    };
    for (const Case& c : cases) {
        // SetColumnRightEdge changes the columns in place, so each case needs fresh ones.
        ResetColumns(c.firstOnlyResizable);
        Pane().SetColumnRightEdge(c.column, c.x);
        EXPECT_EQ(Widths(), c.widths) << c.what;
        EXPECT_EQ(Lefts(), c.lefts) << c.what;
    }
}

TEST_F(GridGeometryTest, TitleWidthColumnIsItsTitleInTheCellFontPlusTen)
{
    Make({.rows = 1, .widths = {50}});
    // Four characters of the 13-pixel test font advance 7 pixels each.
    const TVF_Grid::UniformGridColumn beat(*grid, 0, KVT::String(L"Beat"), -1);
    // 28 pixels of text plus 10 make 38, whatever the width of the pane's own column.
    EXPECT_EQ(beat.width, 4 * 7 + 10);
}

TEST_F(GridGeometryTest, RowScrollingKeepsTheLastPageFull)
{
    Make({.rows = 100, .widths = kWide});
    ASSERT_EQ(Pane().VisibleRows(), 16) << "266 pixels of 16-pixel rows";
    struct Case {
        int target;
        int first;
    };
    // The target is an absolute row held between 0 and 100 - 16 = 84. After the first case a
    // relative -3 would have given 81, not 0.
    for (const Case& c : {Case{95, 84}, Case{-3, 0}, Case{150, 84}}) {
        Pane().ScrollRows(c.target, true);
        EXPECT_EQ(Pane().FirstRow(), c.first) << "to " << c.target;
    }
    grid->SetRowCount(6, 1);
    Pane().ScrollRows(3, true);
    EXPECT_EQ(Pane().FirstRow(), 0) << "fewer rows than a page";

    grid->SetRowCount(101, 1);
    grid->ScrollToRow({1, 1});
    grid->ScrollRowToBottom({21, 1});
    // Table row 21 is pane row 20, and the last of 16 visible rows lies 15 below the first: 20 -
    // 15 = 5.
    EXPECT_EQ(Pane().FirstRow(), 5) << "table row 21 becomes the last of the page";
}

TEST_F(GridGeometryTest, FewerRowsMoveTheFirstRowUpByAPage)
{
    Make({.rows = 100, .widths = kWide});
    struct Case {
        int first;
        int rows;
        int expected;
    };
    // The first row goes back a whole page of 16 and is then held to the valid range. From 20 it
    // goes to 4, though 14 would already fill the page of 30 rows; from 84 it would be 68, but 50
    // rows allow at most 34; from 5 it stops at 0.
    for (const Case& c : {Case{20, 30, 4}, Case{84, 50, 34}, Case{5, 10, 0}}) {
        // Restores all 100 rows, because the previous case shortened the table and the starting
        // row might be out of reach.
        grid->SetRowCount(101, 1);
        grid->ScrollToRow({c.first + 1, 1});
        ASSERT_EQ(Pane().FirstRow(), c.first);
        grid->SetRowCount(c.rows + 1, 1);
        EXPECT_EQ(Pane().FirstRow(), c.expected) << c.first << " to " << c.rows << " rows";
    }
}

TEST_F(GridGeometryTest, PaneWithoutColumnsIgnoresRowScrolling)
{
    Make({.rows = 100, .widths = {}});
    Pane().ScrollRows(40, true);
    grid->ScrollRowsBy(3);
    EXPECT_EQ(Pane().FirstRow(), 0);
}

TEST_F(GridGeometryTest, VerticalBarShowsWhenTheRowsPassThePaneAboveTheHorizontalBar)
{
    // Two 200-pixel columns need the horizontal bar; 280 - 17 = 263 pixels remain for rows.
    Make({.rows = 16, .widths = {200, 200}});
    EXPECT_FALSE(IsWindowVisible(grid->VBar().GetHandle())) << "16 rows need 256 pixels";
    EXPECT_TRUE(IsWindowVisible(grid->HBar().GetHandle()));
    grid->SetRowCount(18, 1);
    EXPECT_TRUE(IsWindowVisible(grid->VBar().GetHandle())) << "17 rows need 272 pixels";
}

TEST_F(GridGeometryTest, VerticalBarStepsByItsOwnRules)
{
    Make({.rows = 100, .widths = kWide});
    struct Case {
        const char* what;
        WORD code;
        WORD pos;
        int first;
    };
    // The page codes don't move by a page: page up goes back one row, like line up, and page down
    // goes forward two. Bottom is 100 - 16 = 84.
    const Case cases[] = {
        {"line up", SB_LINEUP, 0, 9}, {"line down", SB_LINEDOWN, 0, 11},
        {"page up", SB_PAGEUP, 0, 9}, {"page down", SB_PAGEDOWN, 0, 12},
        {"top", SB_TOP, 0, 0},        {"bottom", SB_BOTTOM, 0, 84},
    };
    for (const Case& c : cases) {
        grid->ScrollToRow({11, 1});
        ASSERT_EQ(Pane().FirstRow(), 10);
        VScroll(c.code, c.pos);
        EXPECT_EQ(Pane().FirstRow(), c.first) << c.what;
        EXPECT_EQ(grid->VBar().GetPosition(), c.first) << c.what;
    }

    // The thumb (37 of the 234-pixel shaft, 197 pixels of travel for positions 0..84) starts at 40
    // for row 10; moved to 110 it stands for position (93 * 84 + 98) / 197 = 40.
    grid->ScrollToRow({11, 1});
    const HWND bar = grid->VBar().GetHandle();
    // The press lands 10 pixels below the thumb's top at 40. That distance is kept during the
    // drag, so a pointer at 120 puts the top at 110, which is 93 pixels past the 17-pixel arrow.
    platform::MouseDown(platform::MouseButton::Left, At(bar, 8, 50));
    platform::MouseMoveTo(At(bar, 8, 120));
    EXPECT_EQ(Pane().FirstRow(), 40) << "thumb track";
    platform::MouseUp(platform::MouseButton::Left, At(bar, 8, 120));
    // Letting go sends a final position that must agree with the last tracked one, or the rows
    // would jump on release.
    EXPECT_EQ(Pane().FirstRow(), 40) << "thumb position";
}

TEST_F(GridGeometryTest, HorizontalBarStepsByColumns)
{
    // Ten rows need no vertical bar: the pane is 339 wide, four 81-pixel columns (324) fit, so the
    // range is 0..405 with a page of 324 and column 2 is the last first column.
    Make({.rows = 10, .widths = kWide});
    const HWND bar = grid->HBar().GetHandle();
    // SendMessageW returns after the grid has handled the code, so the first column read next is
    // already the new one.
    auto notice = [&](WORD code) {
        SendMessageW(grid->GetHandle(), WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(bar));
        return Pane().FirstColumn();
    };
    // The share of the range reached by the right end of the view: (0 + 324) / 405 here and (81 +
    // 324) / 405 = 1 after one step.
    EXPECT_DOUBLE_EQ(grid->HScrollFraction(), 324.0 / 405);
    EXPECT_EQ(notice(SB_LINERIGHT), 1);
    EXPECT_EQ(grid->HBar().GetPosition(), 81);
    EXPECT_DOUBLE_EQ(grid->HScrollFraction(), 1.0);
    EXPECT_EQ(notice(SB_LINERIGHT), 1) << "81 + 324 reaches the maximum";
    EXPECT_EQ(notice(SB_LINELEFT), 0);
    EXPECT_EQ(notice(SB_RIGHT), 1);
    EXPECT_EQ(notice(SB_LEFT), 0);

    grid->ScrollToColumnPixel(60, true);
    EXPECT_EQ(Pane().FirstColumn(), 0);
    // Pixel 90 falls in column 1, which starts at 81.
    grid->ScrollToColumnPixel(90, true);
    EXPECT_EQ(Pane().FirstColumn(), 1);
    EXPECT_EQ(grid->HBar().GetPosition(), 81) << "snapped to the column's left edge";
}

TEST_F(GridGeometryTest, PartsAreLaidOutAroundTheCellPane)
{
    // 100 rows and 400 pixels of columns show both bars (17 pixels each); titles are 13 + 3 high.
    Make({.rows = 100, .widths = {80, 80, 80, 80, 80}});
    ASSERT_EQ(grid->TitleHeight(), 16);
    EXPECT_EQ(RectIn(Pane().GetHandle()), (RECT{61, 17, 61 + 322, 17 + 266}));
    EXPECT_EQ(RectIn(grid->TitleBar().GetHandle()), (RECT{61, 1, 61 + 322, 1 + 16}));
    EXPECT_EQ(RectIn(grid->RowLabels().GetHandle()), (RECT{1, 17, 1 + 60, 17 + 266}));
    // Both bars run to the outer edge of the 400 x 300 grid: 383 + 17 = 400 here and 283 + 17 =
    // 300 for the horizontal one.
    EXPECT_EQ(RectIn(grid->VBar().GetHandle()), (RECT{383, 17, 383 + 17, 17 + 268}));
    EXPECT_EQ(RectIn(grid->HBar().GetHandle()), (RECT{61, 283, 61 + 322, 283 + 17}));
}

TEST_F(GridGeometryTest, ToolbarSitsAtTheFootOfTheVerticalBar)
{
    // The factory is shared by all grids, so the previous one is put back right after Make, ahead
    // of any assertion that could end the test early.
    const auto previous = TVF_Grid::GridControl::SetToolbarFactory([](TVF_Grid::GridControl& owner) {
        auto* toolbar = new owl::TWindow(&owner);
        toolbar->GetWindowAttr().Style = WS_CHILD | WS_VISIBLE;
        toolbar->GetWindowAttr().W = 17;
        toolbar->GetWindowAttr().H = 20;
        return toolbar;
    });
    Make({.rows = 100, .widths = {80, 80, 80, 80, 80}}, [this] { grid->toolbarWanted = true; });
    TVF_Grid::GridControl::SetToolbarFactory(previous);

    ASSERT_NE(grid->Toolbar(), nullptr);
    EXPECT_EQ(RectIn(grid->Toolbar()->GetHandle()), (RECT{382, 264, 382 + 17, 264 + 20}));
    // The bar gives up the toolbar's 20 pixels of height: 268 - 20 = 248.
    EXPECT_EQ(RectIn(grid->VBar().GetHandle()), (RECT{383, 17, 383 + 17, 17 + 248}));

    // Two rows fit the pane, so the vertical bar goes and the toolbar must go with it.
    grid->SetRowCount(3, 1);
    EXPECT_FALSE(IsWindowVisible(grid->Toolbar()->GetHandle())) << "hidden with the vertical bar";
}

} // namespace
