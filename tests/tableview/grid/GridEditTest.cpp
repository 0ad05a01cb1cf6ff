// In-place editing: typed keys open an edit box, key cells a drop-down of the grid's choices, and the
// handler hears the committed text at the cell's table position.
#include "platform/ctl/ComboBox.h"
#include "platform/ctl/Edit.h"
#include "platform/win32/Focus.h"
#include "tableview/grid/GridEditors.h"
#include "tests/tableview/grid/GridTestSupport.h"

namespace {

using gridtest::GridFixture;
using Calls = std::vector<std::string>;

// Opens cell editors in a live grid by key, mouse or direct call and checks the editor window and
// what the handler logged; one test draws a string list into a bitmap instead. Table cells get
// their flags and texts first, then SelectCell picks one and gives the pane the focus so that
// pressed keys reach it. The editor window comes and goes with each edit, so the helpers look it
// up again at every call. The log is compared whole, which is why it must be emptied between the
// setup and the step under test.
class GridEditTest : public GridFixture {
protected:
    // Table cell (3, 2) selected without a click (a click on an editable cell opens the editor at once).
    void SelectCell(int row, int column)
    {
        // Ends are exclusive: row 3 gives the range 3 to 4, a single row.
        Selection().Set({{row, 1}, {row + 1, 1}, {column, 1}, {column + 1, 1}});
        Pane().SetFocus();
        // Emptied last, because setting a selection can itself log a "select" entry that the exact
        // comparisons would trip over.
        handler.calls.clear();
    }
    HWND Editor() { return Pane().EditorWindow() != nullptr ? Pane().EditorWindow()->GetHandle() : nullptr; }
    std::string EditorText()
    {
        wchar_t text[64] = {};
        GetWindowTextW(Editor(), text, 64);
        return gridtest::Narrow(text);
    }
    // EM_GETSEL returns the selection's start in the low word and its end in the high word; equal
    // halves mean a plain caret with nothing selected.
    DWORD Caret() { return static_cast<DWORD>(SendMessageW(Editor(), EM_GETSEL, 0, 0)); }
};

TEST_F(GridEditTest, TypedKeyStartsTheEditWithItsCharacter)
{
    Make({.rows = 10, .editable = true});
    table.flags[{3, 2}] = 0x2;
    table.texts[{3, 2}] = L"old";
    struct Case {
        UINT key;
        const char* text;
    };
    // No Shift is held, so 'A' types a small letter. Each result stands alone, which shows that
    // the typed character replaces "old" rather than joining it.
    const Case cases[] = {
        {'A', "a"}, {VK_NUMPAD0 + 7, "7"}, {VK_OEM_MINUS, "-"}, {VK_DECIMAL, "."}, {VK_OEM_COMMA, ","}, {'5', "5"},
    };
    for (const Case& c : cases) {
        SelectCell(3, 2);
        platform::PressKey(c.key);
        ASSERT_NE(Editor(), nullptr) << c.text;
        EXPECT_EQ(EditorText(), c.text);
        EXPECT_EQ(Caret(), static_cast<DWORD>(MAKELONG(1, 1))) << "caret after the character";
        EXPECT_EQ(::GetFocus(), Editor());
        // Closed here so that the next key opens a new editor instead of being typed into this
        // one.
        Pane().DiscardEditor();
    }
    SelectCell(3, 2);
    platform::PressKey(VK_F2);
    EXPECT_EQ(EditorText(), "old") << "another key keeps the loaded text";
}

TEST_F(GridEditTest, EndingKeysAndFocusLossReportTheEdit)
{
    Make({.rows = 10, .editable = true});
    table.flags[{3, 2}] = 0x2;
    table.texts[{3, 2}] = L"old";
    table.flags[{4, 2}] = 0x82;
    table.texts[{4, 2}] = L"<none>";
    struct Case {
        const char* what;
        int row;
        std::function<void()> end;
        const char* report;
    };
    const Case cases[] = {
        {"enter commits", 3, [] { platform::PressKey(VK_RETURN); }, "edited 8 3 2 a"},
        {"tab commits", 3, [] { platform::PressKey(VK_TAB); }, "edited 8 3 2 a"},
        {"esc reports the old text", 3, [] { platform::PressKey(VK_ESCAPE); }, "edited 8 3 2 old"},
        {"esc on a placeholder reports empty", 4, [] { platform::PressKey(VK_ESCAPE); }, "edited 8 4 2 "},
        {"focus loss commits", 3, [this] { grid->TitleBar().SetFocus(); }, "edited 8 3 2 a"},
    };
    for (const Case& c : cases) {
        SelectCell(c.row, 2);
        platform::PressKey('A');
        ASSERT_NE(Editor(), nullptr) << c.what;
        c.end();
        // Comparing the whole log also rules out a second report, which the closing editor could
        // cause by losing the focus.
        EXPECT_EQ(handler.calls, Calls{c.report}) << c.what;
        EXPECT_EQ(Editor(), nullptr) << c.what;
    }
}

TEST_F(GridEditTest, SelectionReportDiscardsTheEditorUnreported)
{
    Make({.rows = 10, .editable = true});
    table.flags[{3, 2}] = 0x2;
    SelectCell(3, 2);
    platform::PressKey('A');
    ASSERT_NE(Editor(), nullptr);
    // Selects row 5 of column 1, logged as column, first row, exclusive end row. With no "edited"
    // entry beside it, the typed "a" is dropped.
    Selection().Set({{5, 1}, {6, 1}, {1, 1}, {2, 1}});
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(handler.calls, Calls{"select 8 {1,5,6}"});
}

TEST_F(GridEditTest, KeyCellChoosesAmongTheChoicesInKeyOrder)
{
    Make({.rows = 10});
    grid->Choices() = {{5, KVT::String(L"V5")}, {2, KVT::String(L"V2")}, {9, KVT::String(L"V9")}};
    table.flags[{3, 2}] = 0x8;
    // The text is a position in the sorted list, not a key: 1 means the second entry, V5, although
    // no choice has the key 1.
    table.texts[{3, 2}] = L"1";
    table.flags[{4, 2}] = 0x8;
    table.texts[{4, 2}] = L"abc";

    ClickCell(3, 2);
    ASSERT_NE(Editor(), nullptr) << "a key cell edits without the editable setting";
    std::vector<std::string> items;
    for (int i = 0; i < SendMessageW(Editor(), CB_GETCOUNT, 0, 0); ++i) {
        // CB_GETLBTEXT takes no buffer length, so the array must hold the longest choice and its
        // terminator.
        wchar_t text[16] = {};
        SendMessageW(Editor(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(gridtest::Narrow(text));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"V2", "V5", "V9"}));
    EXPECT_EQ(SendMessageW(Editor(), CB_GETCURSEL, 0, 0), 1) << "the cell's number";
    // A 16-pixel row gives a 15-pixel cell: items 4 less, the closed box the cell's height.
    EXPECT_EQ(SendMessageW(Editor(), CB_GETITEMHEIGHT, 0, 0), 11);
    EXPECT_EQ(SendMessageW(Editor(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 15);
    // CB_SETCURSEL sends the parent no change notification, so the choice is first reported on
    // Return, as position 2 (V9) and not as key 9.
    SendMessageW(Editor(), CB_SETCURSEL, 2, 0);
    handler.calls.clear();
    platform::PressKey(VK_RETURN);
    EXPECT_EQ(handler.calls, Calls{"edited 8 3 2 2"});

    platform::ResetInputState();
    ClickCell(4, 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(SendMessageW(Editor(), CB_GETCURSEL, 0, 0), CB_ERR) << "unreadable text selects no entry";
}

TEST_F(GridEditTest, StringListDrawsNothingForANumberOutsideIt)
{
    TVF_Grid::GridStringList list;
    list.Add(KVT::String(L"Lead II"));
    owl::TScreenDC screen;
    owl::TBitmap bitmap(screen, 60, 16);
    owl::TMemoryDC dc(bitmap);
    dc.SetBkColor(RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 0));
    const owl::TRect rect(0, 0, 60, 16);
    // Counts the pixels that differ from the white background after drawing one number. The red
    // fill beforehand is a marker: red that survives means DrawCell left part of the cell
    // unpainted, which a white start would hide.
    auto inked = [&](int number) {
        dc.FillSolidRect(rect, RGB(255, 0, 0));
        TVF_Grid::TVF_CellUint32Data cell;
        cell.SetNumber(number);
        list.DrawCell(cell, dc, rect);
        int dark = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 60; ++x) {
                const COLORREF pixel = dc.GetPixel(x, y);
                EXPECT_NE(pixel, RGB(255, 0, 0)) << "the cell is filled";
                dark += pixel != RGB(255, 255, 255) ? 1 : 0;
            }
        return dark;
    };
    EXPECT_GT(inked(0), 0);
    // With one entry only 0 is valid; 1 lies just past the end and -1 just before the start.
    for (int number : {1, -1, TVF_Grid::NoCellNumber})
        EXPECT_EQ(inked(number), 0) << number;
}

TEST_F(GridEditTest, OnlyVisibleCellsOpenAndDoubleClickEdits)
{
    Make({.rows = 100, .editable = true});
    // BeginEdit counts from 0, so its row 49 and column 0 are table cell (50, 1). Flagging that
    // cell leaves its position as the reason for the refusal.
    table.flags[{50, 1}] = 0x2;
    EXPECT_FALSE(Pane().BeginEdit(49, 0, 0)) << "row 49 is below the page";
    EXPECT_EQ(Editor(), nullptr);

    table.flags[{3, 2}] = 0x4;
    table.texts[{3, 2}] = L"abc";
    platform::DoubleClick(CellPoint(3, 2));
    ASSERT_NE(Editor(), nullptr);
    // Unlike a typed key, the double click keeps the cell's text.
    EXPECT_EQ(EditorText(), "abc");
}

} // namespace
