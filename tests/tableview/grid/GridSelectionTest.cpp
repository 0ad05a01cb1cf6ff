// Selection by mouse and keys in a grid of 10 rows and 5 columns (bases 1), and what the handler hears.
#include "tests/tableview/grid/GridTestSupport.h"

namespace {

using gridtest::GridFixture;
using platform::MouseButton;
using Calls = std::vector<std::string>;

// Drives a real grid with simulated mouse and key input and compares the lines that the recording
// handler has collected. The tests built on a table of cases call Fresh before each case, run the
// gesture and compare the whole list, so a missing, extra or reordered call fails. In a select
// line each brace holds a column, its first row and the row after its last, while click, edited
// and command lines name the row before the column.
class GridSelectionTest : public GridFixture {
protected:
    void Fresh()
    {
        platform::ResetInputState(); // no double click with the last case's click
        // A new selection for each case, so an extending gesture does not start from the last
        // case's cell. The log is cleared afterwards, which drops anything this step reports.
        grid->CreateSelection();
        handler.calls.clear();
        handler.commandAnswer = S_OK;
    }
    void WithKey(UINT key, const std::function<void()>& gesture)
    {
        platform::KeyDown(key);
        gesture();
        platform::KeyUp(key);
    }
    void ClickTitle(int column)
    {
        // Tests count columns from 1, the pane from 0. No scroll origin is subtracted here, unlike
        // in CellPoint, so this fits an unscrolled pane.
        const TVF_Grid::GridColumn& c = Pane().Column(column - 1);
        platform::Click(At(grid->TitleBar().GetHandle(), c.left + c.width / 2, 8));
    }
};

TEST_F(GridSelectionTest, GesturesReportTheRectangleAndTheClicks)
{
    Make({.rows = 10});
    struct Case {
        const char* what;
        std::function<void()> gesture;
        Calls expected;
    };
    // Column 2, rows 3 up to but not including 4, then the click at row 3, column 2. The selection
    // is reported before the click.
    const Calls click32 = {"select 9 {2,3,4}", "click 9 3 2"};
    // Takes the first list by value and appends to that copy, so click32 stays unchanged for the
    // other cases.
    auto then = [](Calls first, const Calls& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };
    const Case cases[] = {
        {"click", [&] { ClickCell(3, 2); }, click32},
        {"ctrl click widens to the rectangle",
         [&] {
             ClickCell(3, 2);
             // Columns 2 to 4 and rows 3 to 6 make three runs that end at 7. The result is a
             // block, so no click line follows.
             WithKey(VK_CONTROL, [&] { ClickCell(6, 4); });
         },
         then(click32, {"select 9 {2,3,7} {3,3,7} {4,3,7}"})},
        {"title click selects the column", [&] { ClickTitle(3); }, {"select 9 {3,1,11}", "click 9 0 3"}},
        {"double click is kind 2", [&] { platform::DoubleClick(CellPoint(3, 2)); },
         then(click32, {"click 10 3 2", "click 9 3 2"})},
        {"right click is kind 4", [&] { ClickCell(3, 2, MouseButton::Right); }, {"select 9 {2,3,4}", "click 12 3 2"}},
        {"right shift does not extend",
         [&] {
             ClickCell(3, 2);
             // With the right shift key a mouse click stays plain: cell 6,4 replaces the selection
             // and is reported as a click.
             WithKey(VK_RSHIFT, [&] { ClickCell(6, 4); });
         },
         then(click32, {"select 9 {4,6,7}", "click 9 6 4"})},
        {"esc without an editor clears",
         [&] {
             ClickCell(3, 2);
             // The cleared selection is reported too, as one run of zeros and not as a select line
             // without runs.
             platform::PressKey(VK_ESCAPE);
         },
         then(click32, {"select 8 {0,0,0}"})},
        {"shift right at the last column",
         [&] {
             ClickCell(3, 5);
             // Column 5 is the last, so the rectangle cannot grow, and an unchanged selection
             // brings no further line.
             WithKey(VK_SHIFT, [&] { platform::PressKey(VK_RIGHT); });
         },
         {"select 9 {5,3,4}", "click 9 3 5"}},
        {"either shift key extends by keys",
         [&] {
             ClickCell(3, 2);
             WithKey(VK_RSHIFT, [&] { platform::PressKey(VK_DOWN); });
         },
         then(click32, {"select 8 {2,3,5}"})},
        {"delete clears a block row by row",
         [&] {
             ClickCell(2, 1);
             WithKey(VK_SHIFT, [&] { ClickCell(3, 2); });
             // The runs go by column but the commands by row: 2,1 then 2,2 then 3,1 then 3,2. The
             // first number is 10 for the first cell, 12 for the last and 8 between; a single
             // cell, as in the next case, gets 1.
             platform::PressKey(VK_DELETE);
         },
         {"select 9 {1,2,3}", "click 9 2 1", "select 9 {1,2,4} {2,2,4}", "command 10 1 2 1 0", "command 8 1 2 2 0",
          "command 8 1 3 1 0", "command 12 1 3 2 0"}},
        {"delete on one cell",
         [&] {
             ClickCell(3, 2);
             platform::PressKey(VK_BACK);
         },
         then(click32, {"command 1 1 3 2 0"})},
        {"a cleared cell the handler answers for reports an empty edit",
         [&] {
             // With this answer to the command, an edit with empty text follows. Its line ends in
             // the space that the recorder puts before the text.
             handler.commandAnswer = S_FALSE;
             ClickCell(3, 2);
             platform::PressKey(VK_DELETE);
         },
         then(click32, {"command 1 1 3 2 0", "edited 8 3 2 "})},
    };
    for (const Case& c : cases) {
        Fresh();
        c.gesture();
        EXPECT_EQ(handler.calls, c.expected) << c.what;
    }
}

TEST_F(GridSelectionTest, ArrowsMoveTheCellWithinTheTable)
{
    Make({.rows = 10});
    struct Case {
        int row;
        int column;
        UINT key;
        const char* expected; // the report of the move, or none
    };
    // Return moves like Down, to rows 4 up to 5. At the table's edge the cell stays and nothing is
    // reported.
    const Case cases[] = {
        {3, 2, VK_RIGHT, "select 8 {3,3,4}"},
        {3, 2, VK_LEFT, "select 8 {1,3,4}"},
        {3, 2, VK_UP, "select 8 {2,2,3}"},
        {3, 2, VK_DOWN, "select 8 {2,4,5}"},
        {3, 2, VK_RETURN, "select 8 {2,4,5}"},
        {3, 1, VK_LEFT, nullptr},
        {1, 2, VK_UP, nullptr},
        {10, 2, VK_DOWN, nullptr},
    };
    for (const Case& c : cases) {
        Fresh();
        ClickCell(c.row, c.column);
        handler.calls.clear();
        platform::PressKey(c.key);
        EXPECT_EQ(handler.calls, c.expected != nullptr ? Calls{c.expected} : Calls{})
            << c.row << "," << c.column << " key " << c.key;
    }
}

TEST_F(GridSelectionTest, HostPreTranslationHandsKeyDownsToTheKeyboardModel)
{
    Make({.rows = 10});
    ClickCell(3, 2);
    handler.calls.clear();
    MSG down{Pane().GetHandle(), WM_KEYDOWN, VK_DOWN, 1, 0, {}};
    EXPECT_TRUE(grid->TranslateKey(down));
    EXPECT_EQ(handler.calls, Calls{"select 8 {2,4,5}"});
}

TEST_F(GridSelectionTest, TabOnACellThatAsksForItMovesDown)
{
    Make({.rows = 10});
    // Only this cell has the flag: the first Tab goes from 3,2 down to 4,2, whose flags are 0, so
    // the second goes right to 4,3.
    table.flags[{3, 2}] = 0x800;
    ClickCell(3, 2);
    handler.calls.clear();
    platform::PressKey(VK_TAB);
    EXPECT_EQ(handler.calls, Calls{"select 8 {2,4,5}"});
    handler.calls.clear();
    platform::PressKey(VK_TAB);
    EXPECT_EQ(handler.calls, Calls{"select 8 {3,4,5}"}) << "a plain cell moves right";
}

TEST_F(GridSelectionTest, WholeRowsKeepAllColumnsAndSideKeysScroll)
{
    Make({.rows = 10, .widths = {80, 80, 80, 80, 80}, .wholeRows = true});
    ClickCell(3, 2);
    EXPECT_EQ(handler.calls, Calls{"select 9 {1,3,4} {2,3,4} {3,3,4} {4,3,4} {5,3,4}"}) << "a block: no click";
    handler.calls.clear();
    platform::PressKey(VK_DOWN);
    EXPECT_EQ(handler.calls, Calls{"select 8 {1,4,5} {2,4,5} {3,4,5} {4,4,5} {5,4,5}"});
    handler.calls.clear();
    platform::PressKey(VK_UP);
    EXPECT_EQ(handler.calls, Calls{"select 8 {1,3,4} {2,3,4} {3,3,4} {4,3,4} {5,3,4}"});
    handler.calls.clear();
    // The side keys move the first visible column from 0 to 1 and back; the selection stays, so no
    // line is added.
    platform::PressKey(VK_RIGHT);
    EXPECT_EQ(Pane().FirstColumn(), 1);
    platform::PressKey(VK_LEFT);
    EXPECT_EQ(Pane().FirstColumn(), 0);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(GridSelectionTest, PageKeysJumpByTheVisibleRows)
{
    // 100 rows, 16 visible from row 40 (table row 41): page up targets 41 - 16 = 25, page down 1 + 56 = 57.
    Make({.rows = 100, .widths = {80, 80, 80, 80, 80}});
    struct Case {
        UINT key;
        int first;
    };
    // The expected rows count from 0: table row 25 is first row 24, and End gives 100 - 16 = 84.
    for (const Case& c : {Case{VK_PRIOR, 24}, Case{VK_NEXT, 56}, Case{VK_HOME, 0}, Case{VK_END, 84}}) {
        grid->ScrollToRow({41, 1});
        Pane().SetFocus();
        platform::PressKey(c.key);
        EXPECT_EQ(Pane().FirstRow(), c.first) << "key " << c.key;
    }

    grid->ScrollToRow({41, 1});
    ClickCell(50, 1);
    handler.calls.clear();
    // The target is 41 - 16 = 25, counted from the top row and not from the selected row 50, so
    // rows 25 to 50 are reported with end 51.
    WithKey(VK_SHIFT, [] { platform::PressKey(VK_PRIOR); });
    EXPECT_EQ(handler.calls, Calls{"select 8 {1,25,51}"}) << "shift widens to the target row";
}

TEST_F(GridSelectionTest, EmptyPaneTakesTheNavigationKeysAndChangesNothing)
{
    Make({.rows = 0});
    for (UINT key : {VK_RETURN, VK_ESCAPE, VK_HOME, VK_UP, VK_PRIOR, VK_DOWN, VK_END, VK_NEXT, VK_TAB})
        EXPECT_TRUE(grid->HandleKey(key, 1, 0)) << key;
    Make({.rows = 10, .widths = {}});
    EXPECT_TRUE(grid->HandleKey(VK_LEFT, 1, 0));
    EXPECT_TRUE(grid->HandleKey(VK_RIGHT, 1, 0));
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_FALSE(Selection().Rect().IsValid());
}

} // namespace
