// The title bar (borders, resizing, moving), the row labels' auto-scroll and dragging with swapped
// buttons.
#include "platform/win32/Cursor.h"
#include "platform/win32/System.h"
#include "platform/win32/Timer.h"
#include "tests/tableview/grid/GridTestSupport.h"

namespace {

using gridtest::GridFixture;
using platform::MouseButton;
using Calls = std::vector<std::string>;

// Works the grid's title bar and row labels with simulated mouse input and a clock the tests
// advance by hand. A press on a title starts either a resize, near a column's border, or a move,
// elsewhere on a movable title; what it led to is read from the columns, the handler's calls and
// the published events. Pointer positions are relative to the window they are aimed at. Buttons,
// swap setting and selection outlast a single step, so the tests that loop over such cases reset
// them first.
class GridFrameTest : public GridFixture {
protected:
    void TearDown() override
    {
        // Runs even when an assertion ends a test early, so swapped buttons can't leak into the
        // next test.
        platform::SetSwapMouseButtons(false);
        GridFixture::TearDown();
    }
    HWND Titles() { return grid->TitleBar().GetHandle(); }
    std::vector<int> Widths()
    {
        std::vector<int> widths;
        for (int i = 0; i < Pane().ColumnCount(); ++i)
            widths.push_back(Pane().Column(i).width);
        return widths;
    }
    std::vector<int> Lefts()
    {
        std::vector<int> lefts;
        for (int i = 0; i < Pane().ColumnCount(); ++i)
            lefts.push_back(Pane().Column(i).left);
        return lefts;
    }
};

TEST_F(GridFrameTest, BorderBandIsThreePixelsEitherSideOfARightEdge)
{
    Make({.rows = 10});
    // Column 1's right edge is at 50.
    struct Case {
        int x;
        int border;
    };
    // The band includes both ends: 50 - 3 = 47 and 50 + 3 = 53 hit, 46 and 54 miss. A hit gives
    // the column counted from 0, a miss -1.
    for (const Case& c : {Case{47, 0}, Case{53, 0}, Case{46, -1}, Case{54, -1}, Case{50, 0}})
        EXPECT_EQ(grid->TitleBar().BorderAt(c.x), c.border) << "x " << c.x;

    platform::MouseMoveTo(At(Titles(), 47, 8));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
    platform::MouseMoveTo(At(Titles(), 46, 8));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(GridFrameTest, BorderDraggedFarLeftStopsWithEveryColumnAtLeastItsMinimum)
{
    Make({.rows = 10, .widths = {50, 60, 70}});
    // Column 3's border at 182: the columns up to it at 5 pixels each, a grid line after each, end at 17.
    platform::MouseDown(MouseButton::Left, At(Titles(), 182, 8));
    ASSERT_TRUE(grid->TitleBar().Resizing());
    // Three columns of 5 pixels and the two grid lines between them: 3 x 5 + 2 = 17.
    EXPECT_EQ(grid->TitleBar().ResizeMinimum(), 17);
    platform::MouseMoveTo(At(Titles(), 0, 8));
    // The right edge goes to 17: columns 3 and 2 give up all but 5 pixels, column 1 keeps 7.
    EXPECT_EQ(Widths(), (std::vector<int>{7, 5, 5}));
    EXPECT_EQ(Lefts(), (std::vector<int>{0, 8, 14}));
    platform::MouseUp(MouseButton::Left, At(Titles(), 0, 8));
    EXPECT_FALSE(grid->TitleBar().Resizing());
    // One event for the whole drag, naming the dragged column and its final width, although
    // columns 1 and 2 shrank too.
    EXPECT_EQ(registry.events, Calls{"80140007 3 5"});
}

TEST_F(GridFrameTest, DroppedTitleMovesTheColumnOrClicksIt)
{
    Make({.rows = 10}, [this] { grid->columnsMovable = true; });
    struct Case {
        const char* what;
        int dropX;
        Calls calls;
        Calls events;
    };
    const Case cases[] = {
        {"on itself", 25, {"select 9 {1,1,11}", "click 9 0 1"}, {}},
        {"on column 3", 127, {}, {"8014000a 1 3"}},
        {"past the last column", 300, {}, {}},
    };
    for (const Case& c : cases) {
        platform::ResetInputState();
        // Comes before the logs are emptied, so that anything the reset reports is not taken for a
        // result of the drag.
        grid->CreateSelection();
        handler.calls.clear();
        registry.events.clear();
        platform::MouseDown(MouseButton::Left, At(Titles(), 25, 8));
        // The press alone starts the move; whether it becomes a click, a move or nothing is
        // settled by where the button is released.
        ASSERT_TRUE(grid->TitleBar().Moving()) << c.what;
        platform::MouseMoveTo(At(Titles(), c.dropX, 8));
        platform::MouseUp(MouseButton::Left, At(Titles(), c.dropX, 8));
        EXPECT_FALSE(grid->TitleBar().Moving());
        EXPECT_EQ(handler.calls, c.calls) << c.what;
        EXPECT_EQ(registry.events, c.events) << c.what;
    }
}

TEST_F(GridFrameTest, DragPastTheRowsScrollsOneRowAfterTheTimer)
{
    Make({.rows = 100, .widths = {80, 80, 80, 80, 80}});
    const HWND labels = grid->RowLabels().GetHandle();
    struct Case {
        const char* what;
        int first;
        int y; // in the labels, where the pointer goes
        int expected;
    };
    // Sixteen rows of 16 pixels fit, so y 240 is the top of the last whole row and 100 - 16 = 84
    // is the last first row. The cases at 0 and 84 have nowhere left to scroll.
    const Case cases[] = {
        {"above the first row", 10, 0, 9},
        {"above row 0", 0, 0, 0},
        {"below the last visible row", 10, 15 * 16, 11},
        {"below the last page", 84, 15 * 16, 84},
    };
    for (const Case& c : cases) {
        grid->ScrollToRow({c.first + 1, 1});
        // Presses in the middle of the sixth visible label, well away from both edges, so that
        // only the move can set off scrolling.
        platform::MouseDown(MouseButton::Left, At(labels, 30, 5 * 16 + 8));
        platform::MouseMoveTo(At(labels, 30, c.y));
        // Stopping one millisecond short and then adding it pins the delay to 25 ms and the step
        // to one row.
        platform::AdvanceClock(24);
        EXPECT_EQ(Pane().FirstRow(), c.first) << c.what << ": not before 25 ms";
        platform::AdvanceClock(1);
        EXPECT_EQ(Pane().FirstRow(), c.expected) << c.what;
        platform::MouseUp(MouseButton::Left, At(labels, 30, c.y));
    }
}

TEST_F(GridFrameTest, SwappedButtonsDragWithTheRightButton)
{
    Make({.rows = 10});
    struct Case {
        bool swapped;
        int endRow;
        int endColumn;
    };
    // With swapped buttons the physical right button is the primary one and drags out (3,2)-(5,4).
    for (const Case& c : {Case{true, 6, 5}, Case{false, 4, 3}}) {
        platform::ResetInputState();
        platform::SetSwapMouseButtons(c.swapped);
        grid->CreateSelection();
        platform::MouseDown(MouseButton::Right, CellPoint(3, 2));
        platform::MouseMoveTo(CellPoint(5, 4));
        // Read while the button is still down, so this is the selection as the drag shapes it.
        const TVF_Grid::GridRect rect = Selection().Rect();
        EXPECT_EQ(rect.endRow.index, c.endRow) << "swapped " << c.swapped;
        EXPECT_EQ(rect.endColumn.index, c.endColumn) << "swapped " << c.swapped;
        platform::MouseUp(MouseButton::Right, CellPoint(5, 4));
    }
}

} // namespace
