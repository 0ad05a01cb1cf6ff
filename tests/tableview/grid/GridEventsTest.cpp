// Published events, handler calls that need data columns, context menus, and the default cell
// operations (numbers, row labels, styles, cell data).
#include "platform/win32/Menu.h"
#include "tableview/grid/TableMenuSource.h"
#include "tests/tableview/grid/GridTestSupport.h"

namespace {

using gridtest::GridFixture;
using Calls = std::vector<std::string>;

// Calls the grid's methods and clicks its windows, then compares two logs: the registry's
// published events and the calls the bound handler heard. Later tests ask the grid directly for
// numbers, cell data, styles and row labels. FakeMenuSource serves the context menu test with two
// fixed entries and notes which cell it was asked about. Its reference count stays at 1 because it
// lives on the test's stack, where Release must not delete it.
class FakeMenuSource : public ITableMenuSource {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetMenuItemCount(int, int row, int column, int* count) override
    {
        // Noted on each call, so a single entry in the test also shows that the count was asked
        // for once.
        asked.push_back(std::to_string(row) + "," + std::to_string(column));
        *count = 2;
        return S_OK;
    }
    STDMETHODIMP GetMenuItemText(int, int, int, int index, KVT::String* text) override
    {
        *text = KVT::String(index == 0 ? L"First" : L"Second");
        return S_OK;
    }
    std::vector<std::string> asked;
};

class GridEventsTest : public GridFixture {};

TEST_F(GridEventsTest, ColumnEventsArePublishedOnceAndOnlyWithDataColumns)
{
    Make({.rows = 10, .widths = {80, 80, 80, 80, 80}});
    grid->OnFirstColumnChanged(3, 1);
    grid->OnFirstColumnChanged(3, 2);
    grid->OnColumnMoved(1, 1, 4, 1);
    // The width comes before the column here, while the event lists the column first: "80140007 2
    // 70".
    grid->SetColumnWidth(70, 2, 1);
    grid->OnBackgroundClick();
    EXPECT_EQ(registry.events, (Calls{"8014000b 3", "8014000a 1 4", "80140007 2 70", "8014000d"}))
        << "the same first column with another base is no change";

    registry.events.clear();
    grid->ScrollColumnsBy(-1);
    EXPECT_EQ(Pane().FirstColumn(), 0);
    // Columns 2 to 5 need at most 4 x 81 = 324 of the pane's 339 pixels, so the request for column
    // 5 stops at pane column 1. The event counts from 1 and says 2.
    grid->ScrollToColumn({5, 1});
    ASSERT_EQ(Pane().FirstColumn(), 1) << "the last first column that fills the pane";
    grid->ScrollColumnsBy(1);
    EXPECT_EQ(Pane().FirstColumn(), 1);
    EXPECT_EQ(registry.events, Calls{"8014000b 2"}) << "nothing from the two edges";

    registry.events.clear();
    // The child windows start one pixel in, so (0, 0) hits the grid window itself.
    platform::Click(At(grid->GetHandle(), 0, 0));
    EXPECT_EQ(registry.events, Calls{"8014000d"}) << "a click on the grid's own frame";
}

TEST_F(GridEventsTest, WithoutDataColumnsOnlyWidthEventsAndNoHandlerCalls)
{
    Make({.rows = 10});
    // The end is exclusive: an end of 1 with base 1 leaves no data columns, and the end of 6
    // further down gives five.
    grid->SetColumnEnd({1, 1});
    grid->ScrollToColumn({3, 1});
    grid->OnColumnMoved(1, 1, 2, 1);
    grid->OnCellEdited(3, 1, 2, 1, KVT::String(L"x"));
    grid->OnCommand(2, 3, 1, 2, 1, 0);
    grid->OnClearCell(1, 3, 1, 2, 1);
    grid->ToggleShowLatestRow();
    grid->SetColumnWidth(40, 1, 1);
    EXPECT_EQ(registry.events, Calls{"80140007 1 40"});
    EXPECT_TRUE(handler.calls.empty());

    grid->SetColumnEnd({6, 1});
    grid->ToggleShowLatestRow();
    grid->ToggleShowLatestRow();
    // The unheard toggle still counts. Had it been ignored, these two values would come in the
    // opposite order.
    EXPECT_EQ(handler.calls, (Calls{"latest 8 0", "latest 8 -1"})) << "the first toggle flipped the mode unheard";
}

TEST_F(GridEventsTest, ContextMenuItemBecomesACommandForTheCell)
{
    FakeMenuSource menu;
    Make({.rows = 10});
    // Binds the same table and handler again, this time with a menu source.
    grid->Bind(8, 8, &table, nullptr, &handler, &menu);
    std::vector<std::wstring> offered;
    // Stands in for the user while the popup is open and must be in place before the click; its
    // return value is the chosen command.
    const platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest& request) {
        for (const platform::PopupMenuItem& item : request.items)
            offered.push_back(item.text);
        EXPECT_EQ(request.flags, 0x182u);
        return 2u;
    });
    ClickCell(3, 2, platform::MouseButton::Right);
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"First", L"Second"}));
    EXPECT_EQ(menu.asked, Calls{"3,2"});
    // Selection and click are reported before the command, so a handler already knows the clicked
    // cell when the command arrives.
    EXPECT_EQ(handler.calls, (Calls{"select 9 {2,3,4}", "click 12 3 2", "command 8 2 3 2 1"}));
}

TEST_F(GridEventsTest, CellNumbersReadALeadingDecimal)
{
    struct Case {
        const char* text;
        int32_t number;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit. Text
    // without a leading number gives NoCellNumber, which keeps it apart from a real 0.
    for (const Case& c :
         {Case{"  12abc", 12}, Case{"-7", -7}, Case{"abc", TVF_Grid::NoCellNumber}, Case{"", TVF_Grid::NoCellNumber}})
        EXPECT_EQ(TVF_Grid::ParseCellNumber(c.text), c.number) << "'" << c.text << "'";

    TVF_Grid::TVF_CellUint32Data cell;
    // Despite the type's name the value is printed as signed: 0x80000001 is 2147483649, less
    // 4294967296 gives -2147483647.
    cell.SetNumber(static_cast<int32_t>(0x80000001u));
    EXPECT_STREQ(cell.GetText().c_str(), L"-2147483647");
}

TEST_F(GridEventsTest, CellDataFollowsTheKeyFlag)
{
    Make({.rows = 10});
    table.flags[{3, 2}] = 0x8;
    table.texts[{3, 2}] = L" 4";
    table.texts[{3, 3}] = L"text";
    const auto key = grid->CreateCellData(3, 1, 2, 1);
    // The raw pointer is valid only as long as key owns the object.
    const auto* number = dynamic_cast<TVF_Grid::CellUint32Data*>(key.get());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetValue(), 4);
    const auto plain = grid->CreateCellData(3, 1, 3, 1);
    EXPECT_NE(dynamic_cast<TVF_Grid::CellStringData*>(plain.get()), nullptr);
    EXPECT_STREQ(plain->GetText().c_str(), L"text");
}

TEST_F(GridEventsTest, StylesComeFromTheColumnAndNoColumnIsPlain)
{
    Make({.rows = 10, .widths = {50, 50, 50}});
    // Pane columns count from 0 and table columns from 1, so this greys table column 2 (style 2
    // below), and the next line styles table column 3.
    Pane().Column(1).grey = true;
    Pane().Column(2).style = 1;
    struct Case {
        int column;
        int style;
    };
    // Columns 4, 0 and -5 lie outside the three columns and must fall back to style 0 instead of
    // reading past them.
    for (const Case& c : {Case{1, 0}, Case{2, 2}, Case{3, 1}, Case{4, 0}, Case{0, 0}, Case{-5, 0}})
        EXPECT_EQ(grid->GetCellStyle(3, 1, c.column, 1), c.style) << "column " << c.column;
}

TEST_F(GridEventsTest, DefaultRowLabelsAreOneBasedNumbers)
{
    Make({.rows = 100});
    std::wostringstream label;
    grid->WriteRowLabel(1, 1, label);
    // The label carries its terminating null in the stream. The explicit length 2 keeps that null
    // in the expected string, which would otherwise end at "1".
    EXPECT_EQ(label.str(), std::wstring(L"1\0", 2));
    std::wostringstream past;
    grid->WriteRowLabel(101, 1, past);
    EXPECT_TRUE(past.str().empty());
    EXPECT_EQ(grid->MaxRowLabelLength(), 3) << "\"100\"";
    // An exclusive end of 1 means no rows, hence no label to measure.
    grid->SetRowCount(1, 1);
    EXPECT_EQ(grid->MaxRowLabelLength(), 0);
}

} // namespace
