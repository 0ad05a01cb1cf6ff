// The table window made by the table view manager: options and layout, grid events, selection and
// scrolling for the manager, copy, print choice, Ledgerix, CSV export and the newest row.
#include "TableWindowSupport.h"

#include "core/LocaleInfo.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/hostsdk/Progress.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Locale.h"
#include "platform/win32/MessageBox.h"
#include "tableview/TVF_TableViewMgr.h"
#include "tableview/grid/SnapGadgetWindowBase.h"
#include "tableview/window/TVF_TableView.h"
#include "tableview/grid/SnapGadgetWindowBase.h"
#include "tests/common/RemovedAtEnd.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using tabletest::Narrow;

// Each test drives a real table view manager over a fake table. SetUp fills the data and gives the
// manager a window factory. Open then makes the manager call that factory, lays the window out and
// drains the message queue. Tests act either through the manager or directly on the window in
// view, and compare grids, texts and recorded events. Grid 8 is the main one and 16 the summary
// below it. In both, table row 0 holds the titles and column 0 the labels, so a pane's row or
// column number is one less than the table's.
class TableViewTest : public testing_support::WindowFixture {
protected:
    static constexpr int MainRows = 30;

    // The fixed-metric font is switched on before any window exists, so that sizes do not depend
    // on the fonts installed. No table window is made here; view stays null until Open.
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::UseFixedMetricFont(true);
        std::vector<std::vector<std::wstring>> main{{L"#", L"A", L"B"}};
        for (int r = 1; r <= MainRows; ++r)
            main.push_back({std::to_wstring(r), L"a" + std::to_wstring(r), L"b" + std::to_wstring(r)});
        table.Fill(8, main);
        table.Fill(16, {{L"#", L"A", L"B"}, {L"Avg", L"a", L"b"}, {L"Min", L"c", L"d"}, {L"Max", L"e", L"f"},
                        {L"Count", L"3", L"3"}});
        parent = std::make_unique<owl::TWindow>(nullptr);
        parent->GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
        parent->GetWindowAttr().W = 400;
        parent->GetWindowAttr().H = 300;
        ASSERT_TRUE(parent->Create());
        // The factory runs later, inside CreateView. It captures this, so the manager must not
        // outlive the fixture.
        ASSERT_EQ(CreateTableViewManager(
                      [this](const TableWindowArgs& args) -> std::unique_ptr<TableWindow> {
                          auto made = std::make_unique<TVF_TableView>(owl::GetWindowPtr(args.parent), args.manager,
                                                                      args.hostView, args.ownerMessageHandler,
                                                                      &registry);
                          if (!made->Create())
                              return nullptr;
                          // The raw pointer is taken before ownership leaves with the returned
                          // unique_ptr. The tests only borrow the window and must not delete it.
                          view = made.get();
                          return made;
                      },
                      &manager),
                  S_OK);
    }
    // Runs even when an assertion in SetUp failed, hence the null check. The manager goes before
    // the parent because its table window is a child of that parent.
    void TearDown() override
    {
        if (manager != nullptr)
            manager->Release();
        parent.reset();
        platform::UseFixedMetricFont(false);
        WindowFixture::TearDown();
    }

    // Makes the window 400 x 300 with the summary grid unless other options are given. A failed
    // assertion here ends only this helper, not the calling test.
    void Open(int32_t options = TableOptionBits::WithSummary)
    {
        ASSERT_EQ(manager->CreateView(options, parent->GetHandle(), &hostView, nullptr, &table, &table, &handler,
                                      nullptr),
                  S_OK);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(manager->SetLayout(0, 0, 0, 400, 300, 60, 100, 100), S_OK);
        Pump();
    }
    // Handles what is already queued and returns without waiting for more. Messages are not
    // translated, so a key press would produce no character message.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    // The rectangle is in screen coordinates. Comparing a top edge with a layout position
    // therefore relies on the parent, a frameless popup, lying at the top of the screen.
    static RECT WindowRectOf(owl::TWindow& w)
    {
        RECT r{};
        GetWindowRect(w.GetHandle(), &r);
        return r;
    }
    // Rows are table rows and end is exclusive: (grid, 3, 4) selects row 3 alone. Columns 1 up to
    // but not including 3 are the two data columns; the label column stays outside the selection.
    static void SelectRowsOf(TVF_Grid::GridControl& grid, int first, int end)
    {
        grid.Selection()->Set({{first, 1}, {end, 1}, {1, 1}, {3, 1}});
    }
    TVF_Renderer& Main() { return *view->MainRenderer(); }
    // The copy text of rows [first, last] of the main table, with labels and titles.
    static std::string MainBlock(int first, int last)
    {
        std::string text = "#\tA\tB\r\n";
        // Here last is included, unlike the end of SelectRowsOf: a selection of (3, 4) corresponds
        // to MainBlock(3, 3).
        for (int r = first; r <= last; ++r)
            text += std::to_string(r) + "\ta" + std::to_string(r) + "\tb" + std::to_string(r) + "\r\n";
        return text;
    }
    // The copy text of the whole summary table, with titles and labels. It must match the rows
    // given to table 16 in SetUp.
    static constexpr const char* SummaryBlock = "#\tA\tB\r\nAvg\ta\tb\r\nMin\tc\td\r\nMax\te\tf\r\nCount\t3\t3\r\n";

    tabletest::FakeTable table;
    gridtest::RecordingHandler handler;
    gridtest::RecordingRegistry registry;
    tabletest::FakeHostView hostView;
    std::unique_ptr<owl::TWindow> parent;
    // Holds one reference, given back in TearDown.
    ITableViewManager* manager = nullptr;
    TVF_TableView* view = nullptr;
};

TEST_F(TableViewTest, OptionsSetTheGridsAndTheLayout)
{
    Open();
    auto& main = view->MainGrid();
    auto& second = view->SecondGrid();
    EXPECT_TRUE(main.wholeRowSelection && second.wholeRowSelection);
    EXPECT_TRUE(main.columnsMovable);
    EXPECT_FALSE(main.editable);
    EXPECT_FALSE(main.hScrollAllowed); // the second grid's bar serves both
    EXPECT_TRUE(second.hScrollAllowed);
    // With the summary shown, the main grid gets 200 of the 300 pixels and the second grid starts
    // right below it, at 200. Without the summary the main grid takes all 300.
    EXPECT_EQ(WindowRectOf(main).bottom - WindowRectOf(main).top, 200);
    EXPECT_TRUE(IsWindowVisible(second.GetHandle()));
    EXPECT_EQ(WindowRectOf(second).top, 200);

    ASSERT_EQ(manager->SetOptions(TableOptionBits::WithoutSummary), S_OK);
    EXPECT_TRUE(main.hScrollAllowed);
    EXPECT_EQ(WindowRectOf(main).bottom - WindowRectOf(main).top, 300);
    EXPECT_FALSE(IsWindowVisible(second.GetHandle()));

    // Columns wider than the pane show the bar of the grid that is alone.
    table.width = 300;
    TVF_TableViewMgr* concrete = static_cast<TVF_TableViewMgr*>(manager);
    // Two columns of 300 need 600 pixels in a window 400 wide, so the main grid has to scroll
    // sideways.
    concrete->SetColumnWidth(0, 1, 300);
    concrete->SetColumnWidth(0, 2, 300);
    ASSERT_EQ(manager->Refresh(0), S_OK);
    EXPECT_TRUE(main.HBarShown());
}

TEST_F(TableViewTest, ColumnWidthEventStoresAndResizesBothGrids)
{
    Open();
    // The event carries two words: the column as the table counts it, with the label column as 0,
    // and its new width in pixels.
    HFWParameterBlock block{};
    block.count = 2;
    block.words[0] = 2;
    block.words[1] = 75;
    view->NotifyEvent(TVF_Grid::GridEventColumnWidthChanged, &block);
    const auto& widths = static_cast<TVF_TableViewMgr*>(manager)->ColumnWidths();
    ASSERT_EQ(widths.size(), 3u);
    // The manager stores 10 more than the width reported: 75 becomes 85. Its list is indexed by
    // table column, so entry 2 belongs to pane column 1, which itself shows 75.
    EXPECT_EQ(widths[2], 85);
    EXPECT_EQ(view->MainGrid().Pane().Column(1).width, 75);
    EXPECT_EQ(view->SecondGrid().Pane().Column(1).width, 75);
    // Re-published to the window's own observers.
    ASSERT_FALSE(registry.events.empty());
    EXPECT_EQ(registry.events.back(), "80140007 2 75");
}

TEST_F(TableViewTest, BackgroundClickClearsBothGrids)
{
    Open();
    SelectRowsOf(view->MainGrid(), 2, 4);
    SelectRowsOf(view->SecondGrid(), 1, 2);
    // This event has no parameters, so the block is null. Both grids had a selection beforehand,
    // otherwise the checks below would pass without any clearing.
    view->NotifyEvent(TVF_Grid::GridEventBackgroundClicked, nullptr);
    EXPECT_FALSE(view->MainGrid().Selection()->Rect().IsValid());
    EXPECT_FALSE(view->SecondGrid().Selection()->Rect().IsValid());
}

TEST_F(TableViewTest, WheelScrollsTheMainGridByNotches)
{
    Open();
    // The wheel distance travels in the high word of wParam. The cast to WORD keeps the bit
    // pattern of a negative distance, so scrolling down survives the packing.
    const auto wheel = [&](int delta) {
        SendMessageW(view->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
        return view->MainGrid().Pane().FirstRow();
    };
    // One notch is 120, so -240 moves two rows down, from 0 to 2. The 60 that follows is half a
    // notch and moves nothing.
    EXPECT_EQ(wheel(-240), 2);
    EXPECT_EQ(wheel(60), 2);
    EXPECT_EQ(wheel(120), 1);
    // From row 1, two notches up would lead to -1. The whole move is refused instead of being
    // shortened to end at row 0.
    EXPECT_EQ(wheel(240), 1); // not before the first row
}

TEST_F(TableViewTest, SelectRowsForTheManager)
{
    Open();
    auto& main = view->MainGrid();
    ASSERT_EQ(manager->SelectRows(0, 5, 6), S_OK);
    EXPECT_EQ(main.Selection()->Rect().firstRow.index, 5);
    EXPECT_EQ(main.Selection()->Rect().endRow.index, 6);
    // Table row 5 is pane row 4, as the title row is not part of the pane.
    EXPECT_EQ(main.Pane().FirstRow(), 4); // row 5 at the top
    // An empty range and a negative start both clear the selection. Rows are selected again in
    // each round so that the clearing can be seen. Grid numbers 0 and 8 both reach the main grid.
    for (auto [first, end] : {std::pair{0, 0}, std::pair{-1, 3}}) {
        manager->SelectRows(0, 5, 6);
        manager->SelectRows(8, first, end);
        EXPECT_FALSE(main.Selection()->Rect().IsValid()) << first << " " << end;
    }
    // The second grid by bit 0x10.
    manager->SelectRows(16, 2, 4);
    EXPECT_EQ(view->SecondGrid().Selection()->Rect().firstRow.index, 2);
}

TEST_F(TableViewTest, CopyTextFollowsTheSelections)
{
    Open();
    // With nothing selected both grids are copied whole, with a single line feed between the
    // blocks. That gives an empty line, since the first block already ends its last row.
    EXPECT_EQ(Narrow(view->BuildText(L"\t").c_str()), MainBlock(1, MainRows) + "\n" + SummaryBlock);
    SelectRowsOf(view->SecondGrid(), 2, 4);
    // A selection in one grid leaves the other out entirely. Rows 2 and 3 are Min and Max; Count
    // is row 4, the exclusive end.
    EXPECT_EQ(Narrow(view->BuildText(L"\t").c_str()), "#\tA\tB\r\nMin\tc\td\r\nMax\te\tf\r\n");
    SelectRowsOf(view->MainGrid(), 3, 4);
    view->SecondGrid().Selection()->Clear();
    EXPECT_EQ(Narrow(view->BuildText(L"\t").c_str()), MainBlock(3, 3));
    // The main grid alone.
    view->MainGrid().Selection()->Clear();
    // With the summary hidden neither its block nor the separating line feed appears.
    manager->SetOptions(TableOptionBits::WithoutSummary);
    EXPECT_EQ(Narrow(view->BuildText(L"\t").c_str()), MainBlock(1, MainRows));
}

TEST_F(TableViewTest, CopyPutsTheTextOnTheClipboard)
{
    Open();
    SelectRowsOf(view->MainGrid(), 1, 2);
    view->CmCopy();
    ASSERT_TRUE(OpenClipboard(parent->GetHandle()));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    // Clipboard text consists of 16-bit units whatever the width of wchar_t, hence char16_t. The
    // text is copied into a string before the unlock because the memory belongs to the clipboard.
    const auto* units = static_cast<const char16_t*>(GlobalLock(data));
    const std::u16string text(units);
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(text, u"#\tA\tB\r\n1\ta1\tb1\r\n");
}

TEST_F(TableViewTest, BusyClipboardShowsTheMessage)
{
    Open();
    std::vector<platform::MessageBoxRequest> boxes;
    // Answers the box in place of a user, so the test does not wait for a click, and records what
    // would have been shown.
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    // The test itself holds the clipboard open for the parent window, which makes the copy below
    // fail to open it.
    ASSERT_TRUE(OpenClipboard(parent->GetHandle()));
    view->CmCopy();
    CloseClipboard();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Unable to copy to clipboard at present");
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK));
}

TEST_F(TableViewTest, PrintChoice)
{
    Open();
    struct Case {
        bool mainSelected;
        bool secondSelected;
        int32_t options;
        std::vector<int32_t> grids;
    };
    // A selection in just one grid prints that grid alone; selections in both or in neither print
    // both. A hidden summary is not printed. PrintWholeGrids brings the second grid back even when
    // only the main one has a selection.
    const Case cases[] = {
        {true, false, TableOptionBits::WithSummary, {8}},
        {false, true, TableOptionBits::WithSummary, {16}},
        {true, true, TableOptionBits::WithSummary, {8, 16}},
        {false, false, TableOptionBits::WithSummary, {8, 16}},
        {false, false, TableOptionBits::WithoutSummary, {8}},
        {true, true, TableOptionBits::WithSummary | TableOptionBits::PrintWholeGrids, {8, 16}},
        {true, false, TableOptionBits::WithSummary | TableOptionBits::PrintWholeGrids, {8, 16}},
    };
    for (const Case& c : cases) {
        manager->SetOptions(c.options);
        // The grids are shared by all cases, so selections of the previous case must go first.
        view->MainGrid().Selection()->Clear();
        view->SecondGrid().Selection()->Clear();
        if (c.mainSelected)
            SelectRowsOf(view->MainGrid(), 2, 3);
        if (c.secondSelected)
            SelectRowsOf(view->SecondGrid(), 1, 2);
        EXPECT_EQ(view->PrintedGrids(), c.grids) << c.mainSelected << c.secondSelected << " " << c.options;
    }
}

TEST_F(TableViewTest, LedgerixTakesBothGridsInBlocks)
{
    Open();
    EXPECT_EQ(manager->AddToLedgerix(0), S_FALSE); // the document has none
    tabletest::FakeLedgerix sheet;
    hostView.document.ledgerix = &sheet;
    ASSERT_EQ(manager->AddToLedgerix(0), S_OK);
    // Titles stand in row 3 and the 30 data rows fill 4 to 33. Row 34 stays empty, and the summary
    // follows with titles in 35 and its four rows in 36 to 39.
    EXPECT_EQ(sheet.Row(3), "#|A|B");
    EXPECT_EQ(sheet.Row(4), "1|a1|b1");
    EXPECT_EQ(sheet.Row(33), "30|a30|b30");
    EXPECT_EQ(sheet.Row(34), "");
    EXPECT_EQ(sheet.Row(35), "#|A|B");
    EXPECT_EQ(sheet.Row(36), "Avg|a|b");
    EXPECT_EQ(sheet.Row(39), "Count|3|3");
    EXPECT_EQ(sheet.Row(40), "");
    EXPECT_EQ(hostView.document.askedFor & 0xFFFF, 11u);
}

TEST_F(TableViewTest, CsvExportUsesTheListSeparatorAndQuotes)
{
    Open();
    // The text contains the separator used below, so this cell has to be quoted in the file while
    // the others are written bare.
    table.At(8).cells[{1, 1}].text = L"a;1";
    // The settings are read once: an earlier export has read them already, so they are read again.
    const auto useListSeparator = [](const wchar_t* separator) {
        platform::SetLocaleInfoValue(LOCALE_SLIST, separator);
        LocaleInfo::Shutdown();
        LocaleInfo::Initialize();
    };
    useListSeparator(L";");
    const auto dir = std::filesystem::temp_directory_path() / "cardivue-table-csv";
    std::filesystem::create_directories(dir);
    const testfiles::RemovedAtEnd removed(dir);
    KVT::String name((dir / "t.csv").wstring().c_str());
    SelectRowsOf(view->MainGrid(), 1, 3);
    const HRESULT written = manager->ExportCsv(0, &name);
    // The comma is put back before the result is asserted, so a failed export does not leave the
    // semicolon to later tests.
    useListSeparator(L",");
    ASSERT_EQ(written, S_OK);
    // Binary mode keeps the carriage returns, so the line ends are compared exactly. The stream is
    // closed before the folder is removed, since Windows refuses to delete a file that is open.
    std::ifstream in(dir / "t.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "#;A;B\r\n1;\"a;1\";b1\r\n2;a2;b2\r\n");
    in.close();

    KVT::String empty;
    EXPECT_EQ(manager->ExportCsv(0, &empty), E_FAIL);
    std::filesystem::remove_all(dir);
}

TEST_F(TableViewTest, CsvExportAsksForANameOnlyWithoutOne)
{
    Open();
    std::vector<platform::FileDialogRequest> asked;
    // An empty optional stands for a cancelled dialog, which the export reports as E_FAIL.
    platform::ScopedFileDialogResponder responder([&](const platform::FileDialogRequest& r) {
        asked.push_back(r);
        return std::optional<platform::FileDialogAnswer>{}; // cancelled
    });
    KVT::String empty;
    // An empty name is an error and opens no dialog; only a null pointer makes the export ask.
    EXPECT_EQ(manager->ExportCsv(0, &empty), E_FAIL);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(manager->ExportCsv(0, nullptr), E_FAIL);
    ASSERT_EQ(asked.size(), 1u);
    const platform::FileDialogRequest& r = asked[0];
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, L"Export to CSV file");
    ASSERT_EQ(r.filter.size(), 1u);
    EXPECT_EQ(r.filter[0].first, L"CSV (Comma delimited) (*.csv)");
    EXPECT_EQ(r.filter[0].second, L"*.csv");
    EXPECT_EQ(r.filterIndex, 1u);
    EXPECT_EQ(r.flags, 6u);
    EXPECT_EQ(r.initialDir, L".");
    EXPECT_EQ(r.defaultExtension, L"csv");
}

// Cancels at the first percentage it is told.
class CancelAtOnce final : public IProgressIndicator {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The indicator lives on the test's stack, so the reference count is a constant and Release
    // destroys nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetPercent(LONG) override { return S_FALSE; }
    STDMETHODIMP SetText(KVT::IKVTString*) override { return S_OK; }
};

TEST_F(TableViewTest, CancelledCsvLeavesNoFileAndAFileThatCannotBeWrittenFails)
{
    Open();
    const auto dir = std::filesystem::temp_directory_path() / "cardivue-table-csv-cancel";
    std::filesystem::create_directories(dir);
    const testfiles::RemovedAtEnd removed(dir);
    KVT::String name((dir / "t.csv").wstring().c_str());
    CancelAtOnce indicator;
    // The factory is shared by all renderers and this one hands out a local object. The previous
    // factory is therefore restored right after the export, before any check.
    auto previous = TVF_Renderer::SetProgressFactory([&](const KVT::String&) { return &indicator; });
    const HRESULT cancelled = manager->ExportCsv(0, &name);
    TVF_Renderer::SetProgressFactory(std::move(previous));
    // A cancelled export returns E_ABORT, which sets it apart from the E_FAIL of a file that
    // cannot be written.
    EXPECT_EQ(cancelled, E_ABORT);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.csv"));

    std::vector<platform::MessageBoxRequest> boxes;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    // The folder in this path does not exist. The export must report that in one message box and
    // must not create the folder.
    KVT::String unwritable((dir / "no-such-folder" / "t.csv").wstring().c_str());
    EXPECT_EQ(manager->ExportCsv(0, &unwritable), E_FAIL);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
    std::filesystem::remove_all(dir);
}

TEST_F(TableViewTest, NewestRowStaysInViewWhileFollowing)
{
    Open();
    auto& pane = view->MainGrid().Pane();
    // The count includes the title row: 41 rows are 40 data rows, ten more than SetUp gave.
    table.At(8).rows = MainRows + 11;
    ASSERT_EQ(manager->Refresh(0), S_OK);
    EXPECT_EQ(pane.FirstRow(), 0); // not following: the top row stays

    ASSERT_EQ(manager->SetShowLatestRow(0, VARIANT_TRUE), S_OK);
    for (int rows : {MainRows + 12, MainRows + 20}) {
        table.At(8).rows = rows;
        ASSERT_EQ(manager->Refresh(0), S_OK);
        // With 42 rows the last table row is 41, which is pane row 40.
        const int last = rows - 2; // pane row of the last table row
        EXPECT_TRUE(view->MainGrid().IsRowVisible(view->MainGrid().RowPos(last))) << rows;
        // The row just above the first one shown is out of view. The pane has thus really
        // scrolled, and is not merely tall enough to hold every row.
        EXPECT_FALSE(view->MainGrid().IsRowVisible(view->MainGrid().RowPos(pane.FirstRow() - 1))) << rows;
        // The range's end is exclusive, so end - 1 is the last row in view.
        const auto [first, end] = pane.VisibleRowRange();
        EXPECT_GE(end - 1, last) << rows;
        EXPECT_GT(first, 0) << rows;
    }
}

TEST_F(TableViewTest, TheManagersModeShowsOnTheToolbarButton)
{
    Open(TableOptionBits::WithSummary | TableOptionBits::ShowLatestRowButton);
    TVF_Grid::SnapGadgetWindowBase* toolbar = TVF_Grid::SnapToolbarOf(view->MainGrid());
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(manager->SetShowLatestRow(0, VARIANT_TRUE), S_OK);
    EXPECT_TRUE(view->MainGrid().showLatestRow);
    // The mode was set through the manager and not by a click, so the button has to be brought in
    // line with it.
    EXPECT_EQ(toolbar->Button()->GetButtonState(), owl::TButtonGadget::Down);
    ASSERT_EQ(manager->SetShowLatestRow(0, VARIANT_FALSE), S_OK);
    EXPECT_FALSE(view->MainGrid().showLatestRow);
    EXPECT_EQ(toolbar->Button()->GetButtonState(), owl::TButtonGadget::Up);
}

TEST_F(TableViewTest, KeysGoToTheGridWithTheFocus)
{
    Open();
    SelectRowsOf(view->MainGrid(), 2, 3);
    SelectRowsOf(view->SecondGrid(), 1, 2);
    // Addresses the key to whichever window has the focus and hands it straight to the table
    // window, bypassing the queue. The result tells whether the window took the key.
    const auto press = [&](UINT key) {
        MSG msg{};
        msg.hwnd = GetFocus();
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        msg.lParam = 1;
        return view->PreProcessMsg(msg);
    };
    SetFocus(view->SecondGrid().Pane().GetHandle());
    // Only the focused grid moves its selection: the second goes from row 1 to 2 while the main
    // grid stays at 2. After the focus changes, the main grid goes to 3 and the second stays.
    EXPECT_TRUE(press(VK_DOWN));
    EXPECT_EQ(view->SecondGrid().Selection()->Rect().firstRow.index, 2);
    EXPECT_EQ(view->MainGrid().Selection()->Rect().firstRow.index, 2);
    SetFocus(view->MainGrid().Pane().GetHandle());
    EXPECT_TRUE(press(VK_DOWN));
    EXPECT_EQ(view->MainGrid().Selection()->Rect().firstRow.index, 3);
    EXPECT_EQ(view->SecondGrid().Selection()->Rect().firstRow.index, 2);
}

TEST(TableViewFactory, TheDefaultManagerMakesTableWindows)
{
    owl::TWindow parent(nullptr);
    parent.GetWindowAttr().Style = WS_POPUP;
    ASSERT_TRUE(parent.Create());
    tabletest::FakeTable table;
    table.Fill(8, {{L"#", L"A"}, {L"1", L"x"}});
    ITableViewManager* manager = nullptr;
    // This overload takes no factory, so the manager must make the table window by itself.
    ASSERT_EQ(CreateTableViewManager(&manager), S_OK);
    // Host view, message handler and observers are all null here; the window must come up without
    // them.
    EXPECT_EQ(manager->CreateView(0x78, parent.GetHandle(), nullptr, nullptr, &table, &table, nullptr, nullptr), S_OK);
    EXPECT_TRUE(static_cast<TVF_TableViewMgr*>(manager)->HasWindow());
    // The view is destroyed while the parent still exists; the parent goes only at the end of the
    // test.
    EXPECT_EQ(manager->DestroyView(0), S_OK);
    manager->Release();
}

} // namespace
