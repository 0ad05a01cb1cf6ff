// The Table View over an analysed document: its buttons and table layout, the selection kept in step with
// the document's current average, Select All, and the export's choice between CSV and text.
#include "ViewFixture.h"

#include "host/app/HostApplication.h"
#include "host/app/HostPrintService.h"
#include "host/app/HostSettings.h"
#include "host/recording/SamplingSession.h"
#include "host/recording/WfdbRecord.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Snapshot.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/Profile.h"
#include "platform/win32/Shell.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"
#include "tableview/window/TVF_TableView.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/RecordingData.h"
#include "tests/online/OnlineHost.h"
#include "views/ECGTableViewEx.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
    for (const Expected& e :
         {Expected{v.exportButton, {8, 269, 83, 292}}, Expected{v.optionsButton, {89, 269, 164, 292}},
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

TEST_F(TableViewTest, TheCsvFileIsUnicodeForTheLanguagesOfTheHostsSetting)
{
    ECGDoc& doc = Analysed();
    ECGTableViewEx& v = Show(&doc);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("cardivue-table-language-" + std::to_string(::getpid()) + ".csv");
    HostSettings& settings = CurrentHostApplication()->Settings();
    struct Case {
        long language;
        bool unicode;
    };
    // Japanese, Chinese and the bare German primary language (7, not 0x407) write UTF-16.
    for (const Case& c :
         {Case{0x409, false}, Case{0x411, true}, Case{0x804, true}, Case{7, true}, Case{0x407, false}}) {
        settings.SetNumber(HostSettings::UILanguageKey, c.language);
        v.ExportTo(file);
        const std::string bytes = ReadAll(file);
        ASSERT_GT(bytes.size(), 2u) << std::hex << c.language;
        EXPECT_EQ(bytes.rfind("\xFF\xFE", 0) == 0, c.unicode) << std::hex << c.language;
        EXPECT_NE(bytes.find(c.unicode ? std::string("T\0i\0m\0e\0", 8) : std::string("Time")), std::string::npos)
            << std::hex << c.language;
    }
    settings.SetNumber(HostSettings::UILanguageKey, HostSettings::DefaultUILanguage);
    std::filesystem::remove(file);
}

TEST_F(TableViewTest, AForeignDocumentShowsOnlyTheButtons)
{
    ECGTableViewEx& v = Show(nullptr, 400, 300);
    EXPECT_EQ(TableOf(v), nullptr);
    EXPECT_NE(v.exportButton->GetHandle(), nullptr);
    EXPECT_EQ(v.CmSelectAll(), 1);
}

// Record 100 analysed as the host analyses it, in the Table View.
class Record100TableTest : public TableViewTest {
protected:
    ECGDoc& Record100()
    {
        ECGDoc& doc = Open(std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100"))));
        Notify(0x80000000u, {3, 3});
        doc.RunAnalysis(true);
        doc.settings.tableOptions.showSummary = true;
        return doc;
    }
    // The view over the document with its summary shown, and its table window.
    TVF_TableView& ShowTable(ECGDoc& doc, int width = 800, int height = 600)
    {
        ECGTableViewEx& v = Show(&doc, width, height);
        v.UpdateFromDocument();
        platform::PumpMessages();
        TVF_TableView* table = TableOf(v);
        EXPECT_NE(table, nullptr);
        return *table;
    }
};

std::string CellText(ECGDoc& doc, int gridId, int row, int column)
{
    KVT::String text;
    doc.GetTableViewData()->GetCellText(gridId, row, column, &text);
    return platform::WideToUtf8(text.c_str());
}

// The table column whose caption is caption; -1 for none.
int ColumnOf(ECGDoc& doc, const std::string& caption)
{
    int columns = 0;
    doc.GetTableViewData()->GetColumnCount(TableGridId::Main, &columns);
    for (int c = 1; c < columns; ++c)
        if (CellText(doc, TableGridId::Main, 0, c) == caption)
            return c;
    return -1;
}

// The non-empty texts a window draws when its whole client area is painted, in drawing order, taken from
// the drawing recorded into a metafile.
template <class Window>
std::vector<std::string> TextsPainted(Window& window)
{
    struct Painter : Window {
        static void PaintClient(Window& w, owl::TDC& dc)
        {
            owl::TRect rect = w.GetClientRect();
            (w.*&Painter::Paint)(dc, true, rect);
        }
    };
    const HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    {
        owl::TDC dc(recorder);
        Painter::PaintClient(window, dc);
        dc.RestoreObjects();
    }
    const HENHMETAFILE picture = CloseEnhMetaFile(recorder);
    std::vector<std::string> texts;
    for (const std::string& call : platform::DescribeMetafile(picture)) {
        if (call.rfind("Text ", 0) != 0)
            continue;
        const size_t open = call.find('"');
        const size_t close = call.find("\" font ", open + 1);
        if (open != std::string::npos && close != std::string::npos && close > open + 1)
            texts.push_back(call.substr(open + 1, close - open - 1));
    }
    DeleteEnhMetaFile(picture);
    return texts;
}

TEST_F(Record100TableTest, EveryAverageIsARowTheOpenLastOneIncludedAndSelectAllCoversThem)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100();
    // `cardivue analyse 100.hea` lists 567 finished averages in results.txt and marks 2271 beats; the last
    // group of four never fills, so a 568th average stays open. The table shows it, the results do not.
    const BeatAnalyser& analyser = doc.Analyser();
    ASSERT_EQ(analyser.AverageCount(), 568u);
    EXPECT_EQ(analyser.GetAverage(567).state, AveragedBeat::Open);
    const std::filesystem::path results =
        std::filesystem::temp_directory_path() / ("cardivue-table-results-" + std::to_string(::getpid()) + ".txt");
    ASSERT_TRUE(analyser.DumpText(results));
    const std::string text = ReadAll(results);
    std::filesystem::remove(results);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 567);

    TVF_TableView& table = ShowTable(doc);
    int rows = 0;
    int summaryRows = 0;
    doc.GetTableViewData()->GetRowCount(TableGridId::Main, &rows);
    doc.GetTableViewData()->GetRowCount(TableGridId::Second, &summaryRows);
    EXPECT_EQ(rows, 569); // the title row and 568 averages
    EXPECT_EQ(summaryRows, 5);
    EXPECT_EQ(table.MainGrid().Pane().RowCount(), 568);
    // The open average's row: the recording's last beat, no beat used yet.
    EXPECT_EQ(CellText(doc, TableGridId::Main, 568, 0), "568");
    EXPECT_EQ(CellText(doc, TableGridId::Main, 568, ColumnOf(doc, "Last Beat")), "2271");
    EXPECT_EQ(CellText(doc, TableGridId::Main, 568, ColumnOf(doc, "Used")), "0");
    EXPECT_EQ(CellText(doc, TableGridId::Main, 567, ColumnOf(doc, "Used")), "4");

    // Select All: rows [1, 569) of the main grid and [1, 5) of the summary.
    ECGTableViewEx& v = *view;
    const int32_t current = doc.currentAverage;
    EXPECT_EQ(v.CmSelectAll(), 1);
    EXPECT_EQ(SelectedRows(table.MainGrid()), std::make_pair(1, 569));
    EXPECT_EQ(SelectedRows(table.SecondGrid()), std::make_pair(1, 5));
    EXPECT_EQ(doc.currentAverage, current);
}

TEST_F(Record100TableTest, TheWindowShowsTheCaptionsTheFirstLabelsTheSummaryAndAClickedRowSelected)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100();
    TVF_TableView& table = ShowTable(doc, 800, 600);
    TVF_Grid::EventGridControl& main = table.MainGrid();

    // The title bar: the table's captions from the first column on, as many as start inside the bar.
    const std::vector<std::string> titles = TextsPainted(main.TitleBar());
    ASSERT_GE(titles.size(), 8u);
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(titles[i], CellText(doc, TableGridId::Main, 0, static_cast<int>(i) + 1)) << i;
    const int barWidth = main.TitleBar().GetClientRect().Width();
    EXPECT_LT(main.Pane().Column(static_cast<int>(titles.size()) - 1).left, barWidth);
    EXPECT_GE(main.Pane().Column(static_cast<int>(titles.size())).left, barWidth);

    // 600 - 39 pixels of table less the 100 of the summary leave the main grid 461: under the title bar
    // of height T and its line, 460 - T pixels of 16-pixel rows, the last one cut at the bottom.
    const int titleHeight = main.TitleBar().GetClientRect().Height();
    ASSERT_GT(titleHeight, 0);
    const int shown = (460 - titleHeight + 15) / 16;
    EXPECT_NE((460 - titleHeight) % 16, 0) << "no row is cut with this title height";
    std::vector<std::string> labels;
    for (int row = 1; row <= shown; ++row)
        labels.push_back(std::to_string(row));
    EXPECT_EQ(TextsPainted(main.RowLabels()), labels);
    EXPECT_EQ(TextsPainted(table.SecondGrid().RowLabels()), (std::vector<std::string>{"Avg", "Min", "Max", "Count"}));

    // A click on row 5: its average is current and the row shows in the selection colour, the next not.
    ClickRow(main, 5);
    EXPECT_EQ(doc.currentAverage, 4);
    const HWND pane = main.Pane().GetHandle();
    UpdateWindow(pane);
    const TVF_Grid::GridColumn& first = main.Pane().Column(0);
    const int x = first.Right() - 3;
    const int rowHeight = main.Pane().RowHeight();
    EXPECT_EQ(platform::PixelAt(pane, x, 4 * rowHeight + rowHeight / 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(platform::PixelAt(pane, x, 5 * rowHeight + rowHeight / 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(platform::PixelAt(main.RowLabels().GetHandle(), 3, 4 * rowHeight + rowHeight / 2),
              GetSysColor(COLOR_BTNSHADOW));
    if (const char* keep = std::getenv("CARDIVUE_KEEP_PICTURES"))
        platform::SaveWindowPng(view->GetHandle(), std::string(keep) + "/table-record100.png");
}

// Pages a printed grid takes on the host's printer, worked out from the printer's resolution, the page
// rectangle and the grid's fonts scaled to the printer: rows of 1.4 cell-font heights under a band of two
// title-font heights on the first page row; equal columns after the label column, packed page by page.
struct PrintedPages {
    int down = 0;
    int across = 0;
};

// The metrics of a screen font scaled to the printer, as the printout scales the grid's fonts.
TEXTMETRICW PrinterMetrics(HDC printer, const owl::TFont& font)
{
    const HDC screen = GetDC(nullptr);
    const int sx = GetDeviceCaps(screen, LOGPIXELSX);
    const int sy = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTW f = font.GetObject();
    f.lfWidth = f.lfWidth * GetDeviceCaps(printer, LOGPIXELSX) / sx;
    f.lfHeight = f.lfHeight * GetDeviceCaps(printer, LOGPIXELSY) / sy;
    const HFONT scaled = CreateFontIndirectW(&f);
    const HGDIOBJ old = SelectObject(printer, scaled);
    TEXTMETRICW m{};
    GetTextMetricsW(printer, &m);
    SelectObject(printer, old);
    DeleteObject(scaled);
    return m;
}

PrintedPages PagesOf(HDC printer, const TVF_Grid::EventGridControl& grid, const owl::TFont& titleFont, int longestLabel)
{
    const HDC screen = GetDC(nullptr);
    const int sx = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const int px = GetDeviceCaps(printer, LOGPIXELSX);
    const auto metrics = [&](const owl::TFont& font) { return PrinterMetrics(printer, font); };
    const TEXTMETRICW cell = metrics(grid.CellFont());
    const int rowHeight = static_cast<int>(cell.tmHeight * 1.4);
    const int band = 2 * metrics(titleFont).tmHeight;
    const RECT page = HostPrintService::kPageRect;
    const int width = page.right - page.left;
    const int height = page.bottom - page.top;
    const int rows = grid.Pane().RowCount();
    const int firstRows = (height - band) / rowHeight;
    const int rowsPerPage = height / rowHeight;
    PrintedPages pages;
    pages.down = 1 + (std::max(0, rows - firstRows) + rowsPerPage - 1) / rowsPerPage;

    const int columns = grid.Pane().ColumnCount();
    const int columnWidth = static_cast<int>(static_cast<float>(grid.Pane().Column(0).width) * px / sx);
    for (int i = 0; i < columns; ++i)
        EXPECT_EQ(grid.Pane().Column(i).width, grid.Pane().Column(0).width) << "column " << i;
    const int labelWidth = (longestLabel + 6) * cell.tmAveCharWidth;
    const int firstColumns = (width - labelWidth) / columnWidth;
    const int columnsPerPage = width / columnWidth;
    pages.across = 1 + (std::max(0, columns - firstColumns) + columnsPerPage - 1) / columnsPerPage;
    return pages;
}

// The default printer of the profile, as the host's print service opens it.
HDC DefaultPrinterDC()
{
    wchar_t entry[256] = {};
    GetProfileStringW(L"windows", L"device", L"", entry, 256);
    const std::wstring text = entry;
    const size_t first = text.find(L',');
    const size_t second = text.find(L',', first + 1);
    if (first == std::wstring::npos)
        return nullptr;
    const std::wstring device = text.substr(0, first);
    const std::wstring driver = text.substr(first + 1, second == std::wstring::npos ? second : second - first - 1);
    return CreateDCW(driver.c_str(), device.c_str(), nullptr, nullptr);
}

// The integers that begin the lines of a page of pdftotext -layout output.
std::vector<int> LeadingNumbers(const std::string& page)
{
    std::vector<int> numbers;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        if (words >> word && word.find_first_not_of("0123456789") == std::string::npos)
            numbers.push_back(std::stoi(word));
    }
    return numbers;
}

TEST_F(Record100TableTest, PrintingPutsEveryRowOnPaperOnceOverThePagesTheFontsNeed)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100();
    TVF_TableView& table = ShowTable(doc);
    // Nothing selected: the whole table, then the whole summary.
    table.SelectRows(TableGridId::Main, 0, 0);
    table.SelectRows(TableGridId::Second, 0, 0);
    const HDC printer = DefaultPrinterDC();
    ASSERT_NE(printer, nullptr) << "the profile names no printer";
    const PrintedPages main = PagesOf(printer, table.MainGrid(), table.MainRenderer()->TitleFont(), 3); // "568"
    const PrintedPages summary =
        PagesOf(printer, table.SecondGrid(), table.SecondRenderer()->TitleFont(), 5); // "Count"
    DeleteDC(printer);
    ASSERT_GT(main.down, 1);

    const auto dir = std::filesystem::temp_directory_path() / ("cardivue-table-print-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string pdf = (dir / "table.pdf").string();
    HostPrintService& service = CurrentHostApplication()->PrintService();
    ASSERT_TRUE(service.OpenOutput(pdf));
    table.CmPrint();
    const int pages = service.CloseOutput();
    EXPECT_EQ(pages, main.down * main.across + summary.down * summary.across);

    // pdftotext ends every page with a form feed.
    const std::string text = CommandOutput("pdftotext -layout " + pdf + " -");
    std::vector<std::string> pageTexts;
    for (size_t at = 0, end; (end = text.find('\f', at)) != std::string::npos; at = end + 1)
        pageTexts.push_back(text.substr(at, end - at));
    ASSERT_EQ(static_cast<int>(pageTexts.size()), pages);
    for (const char* caption : {"TimeDate", "RR Interval (s)", "Heart Rate"})
        EXPECT_NE(pageTexts[0].find(caption), std::string::npos) << caption;
    // The labels, on the first page column of every page row: 1 to 568, each once, in order.
    std::vector<int> labels;
    for (int row = 0; row < main.down; ++row) {
        const std::vector<int> numbers = LeadingNumbers(pageTexts[static_cast<size_t>(row * main.across)]);
        labels.insert(labels.end(), numbers.begin(), numbers.end());
    }
    std::vector<int> expected(568);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(labels, expected);
    // Then the summary's printout: Avg, Min, Max and Count, in order, at the start of their lines.
    const std::string& summaryPage = pageTexts[static_cast<size_t>(main.down * main.across)];
    size_t at = 0;
    for (const char* label : {"\nAvg ", "\nMin ", "\nMax ", "\nCount "}) {
        const size_t found = summaryPage.find(label, at);
        EXPECT_NE(found, std::string::npos) << label << " in\n" << summaryPage;
        at = found == std::string::npos ? at : found;
    }
    if (std::getenv("CARDIVUE_KEEP_PRINT") == nullptr)
        std::filesystem::remove_all(dir);
}

// The calls of one page of a printout drawn on a metafile over the printer, on the print service's page.
std::vector<std::string> PrintedCalls(IHFWPrintout* printout, HDC printer, int page)
{
    const HDC recorder = CreateEnhMetaFileW(printer, nullptr, nullptr, nullptr);
    const RECT area = HostPrintService::kPageRect;
    EXPECT_EQ(printout->SetDevice(&area, recorder, nullptr), S_OK);
    LONG pages = 0;
    printout->GetPageCount(&pages);
    EXPECT_LT(page, pages);
    EXPECT_EQ(printout->PrintPage(page, &area), S_OK);
    const HENHMETAFILE picture = CloseEnhMetaFile(recorder);
    std::vector<std::string> calls = platform::DescribeMetafile(picture);
    DeleteEnhMetaFile(picture);
    return calls;
}

// Page 1 of record 100's table printout and the summary's, as recorded: every column title is drawn whole
// from its column's rule (the left of its outlined box), clipped to that box, and each printout's label
// column fits its own grid's labels: (3 characters of "568" + 6) and (5 of "Count" + 6) average widths.
TEST_F(Record100TableTest, PrintedTitlesStartAtTheirRulesAndEachLabelColumnFitsItsOwnGrid)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100();
    TVF_TableView& table = ShowTable(doc);
    const HDC printer = DefaultPrinterDC();
    ASSERT_NE(printer, nullptr) << "the profile names no printer";
    static const std::regex title(R"re(^Text \((-?\d+),(-?\d+)\) "([^"]*)" .* clipped \[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\]$)re");
    const struct {
        const char* what;
        TVF_Grid::EventGridControl& grid;
        int32_t id;
        int longestLabel;
    } grids[] = {
        {"main grid", table.MainGrid(), TableGridId::Main, 3},
        {"summary", table.SecondGrid(), TableGridId::Second, 5},
    };
    std::set<std::string> captions;
    for (int c = 1; c <= table.MainGrid().Pane().ColumnCount(); ++c)
        captions.insert(CellText(doc, TableGridId::Main, 0, c));
    for (const auto& g : grids) {
        SCOPED_TRACE(g.what);
        IHFWPrintout* printout = table.CreatePrintout(g.grid, g.id);
        ASSERT_NE(printout, nullptr);
        const std::vector<std::string> calls = PrintedCalls(printout, printer, 0);
        printout->Release();
        std::vector<RECT> boxes;
        int titles = 0;
        for (const std::string& call : calls) {
            std::smatch m;
            if (!std::regex_match(call, m, title))
                continue;
            const RECT clip{std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
            if (clip.top != HostPrintService::kPageRect.top)
                continue; // a row label, below the titles' band
            ++titles;
            EXPECT_EQ(std::stoi(m[1]), clip.left) << m[3] << " starts at its rule";
            EXPECT_TRUE(captions.count(m[3]) == 1) << '"' << m[3] << "\" is a whole caption";
            const std::string outline = "Rectangle [" + std::to_string(clip.left) + ',' + std::to_string(clip.top) +
                                        ',' + std::to_string(clip.right) + ',';
            EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                    [&](const std::string& c) { return c.rfind(outline, 0) == 0; }))
                << m[3] << " clipped to its outlined box";
            boxes.push_back(clip);
        }
        EXPECT_GT(titles, 3);
        ASSERT_FALSE(boxes.empty());
        const int average = PrinterMetrics(printer, g.grid.CellFont()).tmAveCharWidth;
        const int first = std::min_element(boxes.begin(), boxes.end(), [](const RECT& a, const RECT& b) {
                              return a.left < b.left;
                          })->left;
        EXPECT_EQ(first - HostPrintService::kPageRect.left, (g.longestLabel + 6) * average) << "the label column";
    }
    DeleteDC(printer);
}

// On screen the main grid's label column is six average characters of its cell font and the summary's the
// view's row-label width (60), whether the summary is shown or not: each grid's cells start after its own.
TEST_F(Record100TableTest, EachGridsLabelColumnKeepsItsOwnWidthOnScreen)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = Record100();
    TVF_TableView& table = ShowTable(doc);
    owl::TScreenDC screen;
    screen.SelectObject(table.MainGrid().CellFont());
    TEXTMETRICW metrics{};
    screen.GetTextMetrics(metrics);
    screen.RestoreFont();
    const int mainWidth = 6 * metrics.tmAveCharWidth;
    ASSERT_NE(mainWidth, ECGTableViewEx::RowLabelWidth) << "the widths must differ to tell them apart";
    const auto paneLeft = [](TVF_Grid::EventGridControl& grid) {
        RECT pane{}, whole{};
        GetWindowRect(grid.Pane().GetHandle(), &pane);
        GetWindowRect(grid.GetHandle(), &whole);
        return pane.left - whole.left;
    };
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "summary shown" : "summary hidden");
        doc.settings.tableOptions.showSummary = shown;
        doc.RefreshTableView();
        platform::PumpMessages();
        EXPECT_EQ(table.MainGrid().RowLabels().ConfiguredWidth(), mainWidth);
        EXPECT_EQ(table.SecondGrid().RowLabels().ConfiguredWidth(), ECGTableViewEx::RowLabelWidth);
        EXPECT_EQ(paneLeft(table.MainGrid()), mainWidth + 1);
        if (shown) {
            EXPECT_EQ(paneLeft(table.SecondGrid()), ECGTableViewEx::RowLabelWidth + 1);
        }
    }
}

// The Table View open while the host samples the first 90 s of record 100 into an empty document of the
// same layout, analysing as it goes.
class SampledTableTest : public viewtest::SampledViewTest<TableViewTest> {
protected:
    ECGDoc& OpenSampling()
    {
        source = onlinetest::Record100({90.0});
        return SampledViewTest::OpenSampling(*source);
    }

    // Samples the whole source; after every batch that brought new rows, check (first row, rows).
    template <class Check>
    int Sample(TVF_Grid::EventGridControl& grid, Check check)
    {
        hostrec::SamplingSession session(*sampled, source);
        EXPECT_TRUE(session.Start());
        int grown = 0;
        while (session.BeginBlock()) {
            int rows = grid.Pane().RowCount();
            while (session.DeliverBatch()) {
                platform::PumpMessages();
                if (grid.Pane().RowCount() == rows)
                    continue;
                rows = grid.Pane().RowCount();
                ++grown;
                check(grid.Pane().FirstRow(), rows);
            }
            session.EndBlock();
        }
        session.Stop();
        return grown;
    }

    std::shared_ptr<hostrec::Recording> source;
};

TEST_F(SampledTableTest, FollowingKeepsTheNewestRowTheLastWholeRowShown)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = OpenSampling();
    // 308 - 39 - 100 pixels of main grid: 152 - (T - 16) pixels of rows, room for 9 whole rows and a part.
    TVF_TableView& table = *TableOf(Show(&doc, 400, 308));
    KVT::COMPtr<ITableViewManager> manager;
    doc.GetTableViewManager(manager.ReleaseAndGetAddressOf());
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->SetShowLatestRow(0, VARIANT_TRUE), S_OK);
    TVF_Grid::EventGridControl& grid = table.MainGrid();
    const int height = grid.Pane().GetClientRect().Height();
    const int rowHeight = grid.Pane().RowHeight();
    const int whole = height / rowHeight;
    ASSERT_GT(height % rowHeight, 0) << "the last row shown is to be a part of one";
    int scrolled = 0;
    const int grown = Sample(grid, [&](int first, int rows) {
        // The newest row ends inside the pane and no further whole row would fit under it.
        EXPECT_LE((rows - first) * rowHeight, height) << rows << " rows from " << first;
        if (rows > whole)
            EXPECT_GT((rows - first + 1) * rowHeight, height) << rows << " rows from " << first;
        else
            EXPECT_EQ(first, 0) << rows << " rows";
        scrolled += first > 0;
    });
    EXPECT_GT(grown, whole + 5);
    EXPECT_GT(scrolled, 5);
}

// The summary records as raw bits: NaN equals NaN, 0 differs from -0.
std::vector<std::array<uint64_t, 4>> SummaryBits(const TableViewData& data)
{
    std::vector<std::array<uint64_t, 4>> bits;
    for (const TableViewData::SummaryRecord& r : data.Summary())
        bits.push_back({std::bit_cast<uint64_t>(r.average), std::bit_cast<uint64_t>(r.minimum),
                        std::bit_cast<uint64_t>(r.maximum), static_cast<uint64_t>(r.count)});
    return bits;
}

// The summary a new data source works out from scratch over the same counted averages.
std::vector<std::array<uint64_t, 4>> SummaryFromScratch(ECGDoc& doc)
{
    TableViewData& shown = *doc.GetTableViewData();
    KVT::COMPtr<TableViewData> scratch(new TableViewData(&doc.Analyser(), [&shown] { return shown.CountedAverages(); }));
    scratch->UpdateSummary();
    return SummaryBits(*scratch);
}

// While sampling the summary grows by each new average; between the batches the document changes what the
// table shows as the user would (an edit, the QTc formula, the units, a hidden and a moved column), and
// after sampling with the last average open and a rerun: every time the records equal those worked out
// from scratch, bit for bit.
TEST_F(SampledTableTest, TheSummaryGrowsByTheNewAveragesAsIfWorkedOutAfresh)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = OpenSampling();
    doc.settings.tableOptions.showSummary = true;
    TVF_TableView& table = *TableOf(Show(&doc, 800, 600));
    TableViewData& data = *doc.GetTableViewData();
    const std::vector<std::function<void()>> changes{
        [&] { // a moved T end, as the Averaging View makes it
            const int32_t first = 0;
            const AveragedBeat& average = doc.Analyser().GetAverage(first);
            ASSERT_TRUE(doc.Analyser().EditFiducialPoint(first, BeatAnalyser::PointIdTEnd, false,
                                                         average.points[AveragedBeat::TEnd].time + 0.004));
            doc.RefreshViews();
        },
        [&] {
            doc.settings.qtcFormula = QTcFormula::Fridericia;
            doc.RefreshViews();
        },
        [&] {
            doc.settings.tableOptions.intervalUnits = 1;
            doc.RefreshTableView();
        },
        [&] {
            doc.settings.tableOptions.columnVisible[3] = false;
            doc.RefreshTableView();
        },
        [&] {
            std::vector<ParameterKind>& order = doc.settings.tableOptions.columnOrder;
            std::rotate(order.begin(), order.begin() + 1, order.begin() + 4);
            doc.RefreshTableView();
        },
    };
    int checked = 0;
    size_t changed = 0;
    Sample(table.MainGrid(), [&](int, int rows) {
        ASSERT_EQ(SummaryBits(data), SummaryFromScratch(doc)) << rows << " rows";
        ++checked;
        // Each change a few averages after the last, the averages that follow growing from it.
        if (checked % 4 == 0 && changed < changes.size()) {
            changes[changed++]();
            ASSERT_EQ(SummaryBits(data), SummaryFromScratch(doc)) << "change " << changed;
        }
    });
    EXPECT_EQ(changed, changes.size());
    EXPECT_GT(checked, 20);
    // Stopped, the open last average counts too.
    ASSERT_EQ(doc.Analyser().Averages().back().state, AveragedBeat::Open);
    EXPECT_EQ(data.CountedAverages(), doc.Analyser().AverageCount());
    EXPECT_EQ(SummaryBits(data), SummaryFromScratch(doc));
    doc.RunAnalysis(true);
    EXPECT_EQ(SummaryBits(data), SummaryFromScratch(doc));
}

TEST_F(SampledTableTest, WithoutFollowingTheTopRowStaysTheFirst)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ECGDoc& doc = OpenSampling();
    TVF_TableView& table = *TableOf(Show(&doc, 400, 308));
    TVF_Grid::EventGridControl& grid = table.MainGrid();
    const int whole = grid.Pane().GetClientRect().Height() / grid.Pane().RowHeight();
    int last = 0;
    const int grown = Sample(grid, [&](int first, int rows) {
        EXPECT_EQ(first, 0) << rows << " rows";
        last = rows;
    });
    EXPECT_GT(grown, whole + 5);
    EXPECT_GT(last, whole + 5);
}

} // namespace
