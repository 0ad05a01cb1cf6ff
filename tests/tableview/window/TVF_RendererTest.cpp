// The table renderer: columns and rows from the table, screen texts, copy text and Ledgerix blocks.
#include "TableWindowSupport.h"

#include "platform/gdi/Snapshot.h"
#include "platform/hostsdk/Progress.h"

namespace {

using tabletest::Narrow;

class RendererTest : public tabletest::RendererFixture {
protected:
    // Three rows of two data columns with labels; row 0 holds the titles.
    void MakeThreeByTwo(bool wholeRows = true)
    {
        table.Fill(8, {{L"#", L"A", L"B"}, {L"1", L"a1", L"b1"}, {L"2", L"a2", L"b2"}, {L"3", L"a3", L"b3"}});
        Make(400, 300, wholeRows);
    }
};

TEST_F(RendererTest, RefreshBuildsTheColumnsAndRows)
{
    MakeThreeByTwo();
    TVF_Grid::GridPane& pane = grid->Pane();
    ASSERT_EQ(pane.ColumnCount(), 2);
    EXPECT_EQ(Narrow(pane.Column(0).title.c_str()), "A");
    EXPECT_EQ(Narrow(pane.Column(1).title.c_str()), "B");
    EXPECT_EQ(pane.Column(1).width, 90);
    EXPECT_EQ(pane.RowCount(), 3);

    // The table grows: the row count follows without a new map.
    table.At(8).rows = 6;
    Refresh();
    EXPECT_EQ(pane.RowCount(), 5);

    // No data columns: one untitled column of the default width.
    table.At(8).columns = 1;
    renderer->SetDefaultWidth(70);
    Refresh();
    ASSERT_EQ(pane.ColumnCount(), 1);
    EXPECT_TRUE(pane.Column(0).title.IsEmpty());
    EXPECT_EQ(pane.Column(0).width, 70);
}

TEST_F(RendererTest, ColumnTitleNeedsTheTitleFlag)
{
    MakeThreeByTwo();
    table.At(8).cells[{0, 2}].flags = 0;
    EXPECT_EQ(Narrow(renderer->ColumnTitle(0).c_str()), "A");
    EXPECT_EQ(Narrow(renderer->ColumnTitle(1).c_str()), "");
}

TEST_F(RendererTest, ScreenTexts)
{
    MakeThreeByTwo();
    grid->Choices()[3] = L"ECG";
    constexpr int Channel = TableCellFlags::ChannelIndex | TableCellFlags::ValuePresent;
    struct Case {
        const wchar_t* text;
        int flags;
        bool printing;
        const char* shown;
    };
    const Case cases[] = {
        {L"3", Channel, false, "ECG"},
        {L"3", TableCellFlags::ChannelIndex, false, ""}, // no channel set
        {L"x", Channel, false, ""},
        {L"-1", Channel, false, ""},
        {L"7", Channel, false, ""}, // no such channel
        {L"3", Channel | TableCellFlags::Placeholder, false, "<Select Channel>"},
        {L"3", Channel | TableCellFlags::Placeholder, true, ""},
        {L"a", TableCellFlags::Blank, false, ""},
        {L"a", TableCellFlags::Indented, false, "   a"},
        {L"a", TableCellFlags::Placeholder, false, "a"},
        {L"a", TableCellFlags::Placeholder, true, ""},
    };
    for (const Case& c : cases) {
        grid->printing = c.printing;
        EXPECT_EQ(Narrow(renderer->ScreenText(KVT::String(c.text), c.flags).c_str()), c.shown)
            << Narrow(c.text) << " flags " << c.flags;
    }
    grid->printing = false;
}

TEST_F(RendererTest, RowLabelsComeFromColumnZero)
{
    MakeThreeByTwo();
    table.At(8).cells[{2, 0}].flags = TableCellFlags::Indented;
    std::wostringstream out;
    renderer->WriteRowLabel(1, 1, out);
    EXPECT_EQ(out.str(), std::wstring(L"1\0", 2));
    renderer->WriteRowLabel(2, 1, out);
    EXPECT_EQ(out.str(), std::wstring(L"   2\0", 5));
}

TEST_F(RendererTest, CopyTextOfBlocks)
{
    MakeThreeByTwo();
    // Written whole although no progress indicator exists.
    EXPECT_EQ(Copy(false, true), "A\tB\r\na1\tb1\r\na2\tb2\r\na3\tb3\r\n");
    EXPECT_EQ(Copy(false, false, 2, 4), "a2\tb2\r\na3\tb3\r\n");
    // A block that ends past the table is cut at its last row.
    EXPECT_EQ(Copy(false, false, 3, 9), "a3\tb3\r\n");
    // Whole-row selections take the label column when asked.
    Select(2, 3, 1, 3);
    EXPECT_EQ(Copy(true, true, 2, 3), "#\tA\tB\r\n2\ta2\tb2\r\n");
}

TEST_F(RendererTest, CellSelectionCopiesItsColumnsOnly)
{
    MakeThreeByTwo(false);
    Select(1, 3, 2, 3);
    EXPECT_EQ(Copy(true, true, 1, 3), "B\r\nb1\r\nb2\r\n");
}

TEST_F(RendererTest, CopiedCellTexts)
{
    MakeThreeByTwo();
    grid->Choices()[3] = L"ECG";
    auto& cells = table.At(8).cells;
    cells[{1, 1}] = {L"3", TableCellFlags::ChannelIndex}; // the channel rule of the screen does not apply
    cells[{1, 2}] = {L"x", TableCellFlags::ChannelIndex | TableCellFlags::ValuePresent};
    cells[{2, 1}] = {L"p", TableCellFlags::Placeholder};
    cells[{2, 2}] = {L"t\tu", 0};
    EXPECT_EQ(Copy(false, false, 1, 3), "ECG\t\r\n\tt\tu\r\n");
}

// An indicator that cancels at a given percentage and records what it was told.
class CancellingIndicator final : public IProgressIndicator {
public:
    int cancelAt = 1000;
    std::vector<int> percents;
    int refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP SetPercent(LONG percent) override
    {
        percents.push_back(percent);
        return percent >= cancelAt ? S_FALSE : S_OK;
    }
    STDMETHODIMP SetText(KVT::IKVTString*) override { return S_OK; }
};

TEST_F(RendererTest, CancelledCopyKeepsTheRowsWritten)
{
    MakeThreeByTwo();
    CancellingIndicator indicator;
    auto previous = TVF_Renderer::SetProgressFactory([&](const KVT::String&) {
        indicator.AddRef();
        return &indicator;
    });
    // The percent last shown is remembered across copies: a whole copy of the 4 rows first leaves it at 75
    // (the last row shows none), whatever copied before.
    std::wostringstream whole;
    EXPECT_TRUE(renderer->WriteText(whole, false, false, L",", -1, -1, -1, -1));
    indicator.percents.clear();
    indicator.cancelAt = 50; // 2 of 4 rows: 50 %
    std::wostringstream out;
    EXPECT_FALSE(renderer->WriteText(out, false, false, L",", -1, -1, -1, -1));
    TVF_Renderer::SetProgressFactory(std::move(previous));
    EXPECT_EQ(Narrow(out.str()), "a1,b1\r\na2,b2\r\n");
    EXPECT_EQ(indicator.percents, (std::vector<int>{25, 50}));
    EXPECT_EQ(indicator.refs, 1);
}

TEST_F(RendererTest, LedgerixBlocksFollowTheContent)
{
    MakeThreeByTwo();
    tabletest::FakeLedgerix sheet;
    ASSERT_EQ(renderer->WriteLedgerixWhole(sheet, true, true), LedgerixWrite::Written);
    EXPECT_EQ(sheet.Row(2), "");
    EXPECT_EQ(sheet.Row(3), "#|A|B");
    EXPECT_EQ(sheet.Row(4), "1|a1|b1");
    EXPECT_EQ(sheet.Row(6), "3|a3|b3");
    // A second block gets its own empty row and title line.
    ASSERT_EQ(renderer->WriteLedgerixWhole(sheet, false, true), LedgerixWrite::Written);
    EXPECT_EQ(sheet.Row(7), "");
    EXPECT_EQ(sheet.Row(8), "A|B");
    EXPECT_EQ(sheet.Row(11), "a3|b3");
}

TEST_F(RendererTest, LedgerixStartRowsAndRoom)
{
    MakeThreeByTwo();
    struct Case {
        int filledFrom;
        int filledTo; // inclusive; column 25 holds the text, the last scanned column
        LedgerixWrite result;
        int titleRow; // -1: nothing written
        int lastRow;
    };
    const Case cases[] = {
        {2, 10, LedgerixWrite::Written, 12, 15},
        {2, 16382, LedgerixWrite::NoRoom, -1, -1},
        // Title at 16380, two rows, then no room: the rows written stay.
        {2, 16378, LedgerixWrite::NoRoom, 16380, 16382},
    };
    for (const Case& c : cases) {
        tabletest::FakeLedgerix sheet;
        for (int r = c.filledFrom; r <= c.filledTo; ++r)
            sheet.cells[{r, 25}] = L"x";
        const std::size_t before = sheet.cells.size();
        EXPECT_EQ(renderer->WriteLedgerixWhole(sheet, false, true), c.result) << c.filledTo;
        if (c.titleRow < 0) {
            EXPECT_EQ(sheet.cells.size(), before);
            continue;
        }
        EXPECT_EQ(sheet.Row(c.titleRow - 1), "") << c.filledTo;
        EXPECT_EQ(sheet.Row(c.titleRow), "A|B") << c.filledTo;
        EXPECT_EQ(sheet.Row(c.titleRow + 1), "a1|b1") << c.filledTo;
        EXPECT_NE(sheet.Row(c.lastRow), "") << c.filledTo;
        EXPECT_EQ(sheet.Row(c.lastRow + 1), "") << c.filledTo;
    }
}

TEST_F(RendererTest, HighlightedSelectedRowShowsTheHighlightColour)
{
    MakeThreeByTwo();
    table.At(8).cells[{2, 1}].flags = TableCellFlags::Highlighted;
    table.At(8).cells[{2, 2}].flags = TableCellFlags::Highlighted;
    Select(2, 3, 1, 3);
    grid->Pane().InvalidateCell(1, 0);
    grid->Pane().InvalidateCell(1, 1);
    UpdateWindow(grid->Pane().GetHandle());
    // Right edge of the first cell of table row 2 (pane row 1): 16 pixels per row, text at the left.
    const COLORREF pixel = platform::PixelAt(grid->Pane().GetHandle(), 80, 16 + 8);
    EXPECT_EQ(pixel, TableHighlightColour);
    const COLORREF plain = platform::PixelAt(grid->Pane().GetHandle(), 80, 8);
    EXPECT_EQ(plain, RGB(255, 255, 255));
}

} // namespace
