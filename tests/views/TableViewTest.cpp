// The Table View over an analysed document: its buttons and table layout, the selection kept in step with
// the document's current average, Select All, and the export's choice between CSV and text.
#include "ViewFixture.h"

#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/Shell.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"
#include "tableview/window/TVF_TableView.h"
#include "views/ECGTableViewEx.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using TableViewTest = viewtest::ViewTest<ECGTableViewEx>;

RECT RectIn(HWND window, HWND parent)
{
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The table window the manager made inside the view, or null.
TVF_TableView* TableOf(ECGTableViewEx& view)
{
    TVF_TableView* found = nullptr;
    EnumChildWindows(
        view.GetHandle(),
        [](HWND child, LPARAM out) -> BOOL {
            auto* table = dynamic_cast<TVF_TableView*>(owl::GetWindowPtr(child));
            if (table != nullptr)
                *reinterpret_cast<TVF_TableView**>(out) = table;
            return table == nullptr;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The selected rows [first, end) of a grid; (0, 0) when nothing is selected.
std::pair<int, int> SelectedRows(TVF_Grid::EventGridControl& grid)
{
    const auto& rect = grid.Selection()->Rect();
    if (!rect.IsValid())
        return {0, 0};
    return {rect.firstRow.index, rect.endRow.index};
}

// A click on the first cell of a row (data row, 1 is the first average) of a grid scrolled to its top.
void ClickRow(TVF_Grid::EventGridControl& grid, int row)
{
    POINT at{10, (row - 1) * grid.Pane().RowHeight() + 8};
    ClientToScreen(grid.RowLabels().GetHandle(), &at);
    ASSERT_LT(row - 1, grid.Pane().RowCount());
    platform::Click(at);
    platform::PumpMessages();
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(TableViewTest, ButtonsSitUnderTheTableAndAZeroSizeEmptiesTheLayout)
{
    ECGDoc& doc = Analysed();
    ECGTableViewEx& v = Show(&doc, 400, 300);
    const HWND self = v.GetHandle();
    struct Expected {
        owl::TButton* button;
        RECT rect;
    };
    for (const Expected& e : {Expected{v.exportButton, {8, 269, 83, 292}}, Expected{v.optionsButton, {89, 269, 164, 292}},
                              Expected{v.ledgerixButton, {170, 269, 282, 292}}}) {
        const RECT r = RectIn(e.button->GetHandle(), self);
        EXPECT_EQ(r.left, e.rect.left);
        EXPECT_EQ(r.top, e.rect.top);
        EXPECT_EQ(r.right, e.rect.right);
        EXPECT_EQ(r.bottom, e.rect.bottom);
    }
    TVF_TableView* table = TableOf(v);
    ASSERT_NE(table, nullptr);
    const RECT t = RectIn(table->GetHandle(), self);
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.right, 400);
    EXPECT_EQ(t.bottom, 261);

    SendMessageW(self, WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 0));
    const RECT empty = RectIn(table->GetHandle(), self);
    EXPECT_EQ(empty.right - empty.left, 0);
    EXPECT_EQ(empty.bottom - empty.top, 0);
}

TEST_F(TableViewTest, OneClickedRowMakesItsAverageCurrentAndClearsTheSummary)
{
    ECGDoc& doc = Analysed({60.0});
    doc.settings.tableOptions.showSummary = true;
    ECGTableViewEx& v = Show(&doc);
    v.UpdateFromDocument();
    TVF_TableView* table = TableOf(v);
    ASSERT_NE(table, nullptr);
    KVT::COMPtr<ITableViewManager> manager = v.Manager();

    // A summary row selected first: clearing it must not clear the main grid's new selection.
    manager->SelectRows(TableGridId::Second, 2, 3);
    ASSERT_EQ(SelectedRows(table->SecondGrid()), std::make_pair(2, 3));
    ClickRow(table->MainGrid(), 5);
    EXPECT_EQ(SelectedRows(table->MainGrid()), std::make_pair(5, 6));
    EXPECT_EQ(SelectedRows(table->SecondGrid()), std::make_pair(0, 0));
    EXPECT_EQ(doc.currentAverage, 4);

    // Two rows: the summary is cleared again, the current average stays.
    manager->SelectRows(TableGridId::Second, 1, 2);
    const TableCellRun two{1, 2, 4};
    v.OnSelectionChanged(TableGridId::Main, &two, 1);
    EXPECT_EQ(doc.currentAverage, 4);
    EXPECT_EQ(SelectedRows(table->SecondGrid()), std::make_pair(0, 0));

    // The title row belongs to no average.
    const TableCellRun title{1, 0, 1};
    v.OnSelectionChanged(TableGridId::Main, &title, 1);
    EXPECT_EQ(doc.currentAverage, 4);
}

TEST_F(TableViewTest, TheDocumentsCurrentAverageSelectsItsRowWithoutMovingAgain)
{
    ECGDoc& doc = Analysed({60.0});
    ECGTableViewEx& v = Show(&doc);
    TVF_TableView* table = TableOf(v);
    ASSERT_NE(table, nullptr);
    doc.SetCurrentAverage(2, false, false);
    doc.SetCurrentAverage(4, false, false);
    EXPECT_EQ(SelectedRows(table->MainGrid()), std::make_pair(5, 6));
    EXPECT_EQ(doc.currentAverage, 4);
}

TEST_F(TableViewTest, SelectAllSelectsEveryDataRowOfBothGridsAndKeepsTheCurrentAverage)
{
    ECGDoc& doc = Analysed();
    doc.settings.tableOptions.showSummary = true;
    ECGTableViewEx& v = Show(&doc);
    v.UpdateFromDocument();
    TVF_TableView* table = TableOf(v);
    ASSERT_NE(table, nullptr);
    doc.SetCurrentAverage(1, false, false);
    int rows = 0;
    doc.GetTableViewData()->GetRowCount(TableGridId::Main, &rows);
    ASSERT_GT(rows, 3);
    EXPECT_EQ(v.CmSelectAll(), 1);
    EXPECT_EQ(SelectedRows(table->MainGrid()), std::make_pair(1, rows));
    EXPECT_EQ(SelectedRows(table->SecondGrid()), std::make_pair(1, 5));
    EXPECT_EQ(doc.currentAverage, 1);
}

TEST_F(TableViewTest, ExportWritesCsvForACsvExtensionInAnyCaseAndTextOtherwise)
{
    ECGDoc& doc = Analysed();
    ECGTableViewEx& v = Show(&doc);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "cardivue-table-export";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    platform::SetDocumentsFolder(folder.wstring());
    struct Case {
        const wchar_t* answer;
        const char* written;
        bool csv;
    };
    for (const Case& c : {Case{L"a.csv", "a.csv", true}, Case{L"b.CSV", "b.CSV", true}, Case{L"c.txt", "c.txt", false},
                          Case{L"d", "d.txt", false}}) {
        platform::FileDialogRequest asked;
        platform::ScopedFileDialogResponder responder([&](const platform::FileDialogRequest& request) {
            asked = request;
            return std::optional<platform::FileDialogAnswer>({(folder / c.answer).wstring(), std::nullopt});
        });
        v.CmExport();
        EXPECT_EQ(asked.title, L"Export Cardivue Table View Data");
        EXPECT_EQ(asked.defaultExtension, L"txt");
        EXPECT_EQ(asked.flags, 6u);
        EXPECT_EQ(asked.initialDir, folder.wstring());
        const std::string text = ReadAll(folder / c.written);
        const std::string firstLine = text.substr(0, text.find('\r'));
        ASSERT_FALSE(firstLine.empty()) << c.written;
        EXPECT_EQ(firstLine.find('\t') == std::string::npos, c.csv) << c.written << ": " << firstLine;
    }
    // No documents folder: no dialog, nothing written.
    platform::SetDocumentsFolder(L"");
    bool asked = false;
    platform::ScopedFileDialogResponder responder([&](const platform::FileDialogRequest&) {
        asked = true;
        return std::optional<platform::FileDialogAnswer>();
    });
    v.CmExport();
    EXPECT_FALSE(asked);
    std::filesystem::remove_all(folder);
}

TEST_F(TableViewTest, AForeignDocumentShowsOnlyTheButtons)
{
    ECGTableViewEx& v = Show(nullptr, 400, 300);
    EXPECT_EQ(TableOf(v), nullptr);
    EXPECT_NE(v.exportButton->GetHandle(), nullptr);
    EXPECT_EQ(v.CmSelectAll(), 1);
}

} // namespace
