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

#include "host/app/HostPrintService.h"
#include "platform/win32/Profile.h"
#include "tests/common/CommandOutput.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// A grid of 150 rows printed to the stand-in host's PDF printer: every label once, in order, the
// titles on the first page, and as many pages as the rows need.
TEST_F(GridPrintoutTest, LongTablePrintsEveryRowOnce)
{
    constexpr int Rows = 150;
    std::vector<std::vector<std::wstring>> rows{{L"#", L"Time", L"RR"}};
    for (int r = 1; r <= Rows; ++r)
        rows.push_back({std::to_wstring(r), L"t" + std::to_wstring(r), L"rr"});
    table.Fill(8, rows);
    Make();
    const auto dir = std::filesystem::temp_directory_path() / ("cardivue-grid-print-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string pdf = (dir / "grid.pdf").string();
    auto* service = new HostPrintService;
    service->AddRef();
    ASSERT_TRUE(service->OpenOutput(pdf));
    IHFWPrintout* printout = CreateGridPrintout(nullptr, &table, 8, *grid, KVT::String(L"Rec: T"), true, true);
    ASSERT_NE(printout, nullptr);
    ASSERT_EQ(service->Print(printout, 1), S_OK);
    const TVF_Grid::GridPageLayout layout = static_cast<TVF_Grid::GridPrintout*>(printout)->Layout();
    const int expectedPages = layout.pagesDown * layout.pagesAcross;
    printout->Release();
    const int pages = service->CloseOutput();
    service->Release();

    EXPECT_EQ(layout.pagesAcross, 1);
    EXPECT_GT(layout.pagesDown, 1);
    EXPECT_EQ(pages, expectedPages);
    // Rows on pages after the first: the rest of the rows, and the last page is not empty.
    EXPECT_GT(Rows - layout.rowsOnFirstPage, (layout.pagesDown - 2) * layout.rowsPerPage);
    EXPECT_LE(Rows - layout.rowsOnFirstPage, (layout.pagesDown - 1) * layout.rowsPerPage);

    const std::string first = CommandOutput("pdftotext -layout -f 1 -l 1 " + pdf + " -");
    EXPECT_NE(first.find("Time"), std::string::npos);
    EXPECT_NE(first.find("RR"), std::string::npos);
    // Every label once, in order, over all pages.
    const std::string all = CommandOutput("pdftotext -layout " + pdf + " -");
    std::istringstream lines(all);
    std::string line;
    int next = 1;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string label;
        if (words >> label && label == std::to_string(next))
            ++next;
    }
    EXPECT_EQ(next, Rows + 1);
    if (std::getenv("CARDIVUE_KEEP_PRINT") == nullptr)
        std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// The printed rows of a selection are drawn in black although the narrowed grid's rows overlap the
// selection's own rows.
TEST_F(GridPrintoutTest, PrintedSelectionIsNotDrawnAsSelected)
{
    std::vector<std::vector<std::wstring>> rows{{L"#", L"A"}};
    for (int r = 1; r <= 8; ++r)
        rows.push_back({std::to_wstring(r), L"WWWW"});
    table.Fill(8, rows);
    Make();
    Select(1, 3, 1, 2); // rows 1 and 2: the narrowed grid's rows are the same positions
    IHFWPrintout* printout = CreateGridPrintout(nullptr, &table, 8, *grid, KVT::String(L"T"), false, false);
    ASSERT_NE(printout, nullptr);
    owl::TScreenDC screen;
    owl::TBitmap bitmap(screen, 100, 40);
    owl::TMemoryDC dc(bitmap);
    dc.FillSolidRect(owl::TRect(0, 0, 100, 40), RGB(255, 255, 255));
    dc.SelectObject(grid->CellFont());
    TVF_Grid::UniformRowPosCursor cursor(1, 1, 3, 1, 0, 16);
    int widest = 0;
    int bottom = 0;
    renderer->DrawColumn(dc, {0, 0, 90, 0, 90}, cursor, 3, 1, &widest, &bottom);
    dc.RestoreFont();
    int dark = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 90; ++x)
            if (const COLORREF c = dc.GetPixel(x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 200)
                ++dark;
    EXPECT_GT(dark, 20);
    printout->Release();
}

} // namespace

#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"

#include <algorithm>
#include <cstdio>

namespace {

// One drawn text of a recorded page: its baseline's start.
struct PrintedText {
    std::string text;
    int x = 0;
    int y = 0;
};

// The page rectangle the printed pages below are laid out on: 2000 x 3000 printer pixels from (100, 100).
constexpr RECT TestPage{100, 100, 2100, 3100};

// Page index of printout drawn on a metafile that records on the PDF printer (300 dpi), the texts and
// the rectangles of its calls in drawing order.
void RecordPage(IHFWPrintout* printout, int index, std::vector<PrintedText>& texts, std::vector<std::string>& boxes)
{
    const HDC printer = CreateICW(L"pdf", L"PDF Printer", nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    const HDC recorder = CreateEnhMetaFileW(printer, nullptr, nullptr, nullptr);
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(printout->SetDevice(&TestPage, recorder, nullptr), S_OK);
    LONG pages = 0;
    ASSERT_EQ(printout->GetPageCount(&pages), S_OK);
    ASSERT_LT(index, pages);
    ASSERT_EQ(printout->PrintPage(index, &TestPage), S_OK);
    const HENHMETAFILE picture = CloseEnhMetaFile(recorder);
    DeleteDC(printer);
    for (const std::string& call : platform::DescribeMetafile(picture)) {
        if (call.rfind("Rectangle ", 0) == 0) {
            boxes.push_back(call.substr(10, call.find(']') - 9));
            continue;
        }
        if (call.rfind("Text (", 0) != 0)
            continue;
        PrintedText t;
        const size_t open = call.find('"');
        t.text = call.substr(open + 1, call.find("\" font ", open + 1) - open - 1);
        std::sscanf(call.c_str(), "Text (%d,%d)", &t.x, &t.y);
        texts.push_back(t);
    }
    DeleteEnhMetaFile(picture);
}

const PrintedText* Find(const std::vector<PrintedText>& texts, const std::string& text)
{
    for (const PrintedText& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// Page 0 of a printed three-row grid with the label column. The grid's fonts are 13 pixels high on the
// 96-dpi screen; on the 300-dpi printer they scale to 13 × 300 / 96 = 40 pixels (the fixed-metric test
// font: ascent 32, average width 20). Rows are 40 × 1.4 = 56 high and start below the 2 × 40 title band,
// at 180 + 56 k. The labels "1" to "3" give a label column of (1 + 6) × 20 = 140, so the first column's
// cells start at x 240. A cell's text hangs from its row's top: baseline top + 32. A label is centred
// across and bottom aligned in its row's label box (100..240): text top top + 56 − 40, baseline top + 48;
// across, (140 − 20) / 2 from the box's left 100, at x 160. The box inset by 1 is outlined.
TEST_F(GridPrintoutTest, RowLabelsAreCentredAndBottomAlignedInTheirRows)
{
    table.Fill(8, {{L"#", L"A", L"B"}, {L"1", L"a1", L"b1"}, {L"2", L"a2", L"b2"}, {L"3", L"a3", L"b3"}});
    Make();
    ASSERT_EQ(grid->CellFont().GetObject().lfHeight, 13);
    IHFWPrintout* printout = CreateGridPrintout(nullptr, &table, 8, *grid, KVT::String(L"T"), true, true);
    ASSERT_NE(printout, nullptr);
    std::vector<PrintedText> texts;
    std::vector<std::string> boxes;
    RecordPage(printout, 0, texts, boxes);
    printout->Release();

    for (int k = 0; k < 3; ++k) {
        const int top = 180 + 56 * k;
        SCOPED_TRACE("row " + std::to_string(k + 1));
        const PrintedText* cell = Find(texts, "a" + std::to_string(k + 1));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->x, 240);
        EXPECT_EQ(cell->y, top + 32);
        const PrintedText* label = Find(texts, std::to_string(k + 1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->x, 160);
        EXPECT_EQ(label->y, top + 48);
        const std::string box = "[101," + std::to_string(top + 1) + ",239," + std::to_string(top + 55) + "]";
        EXPECT_NE(std::find(boxes.begin(), boxes.end(), box), boxes.end()) << box;
    }
}

// Each printed grid's label column is as wide as its own longest label needs: (characters + 6) × the
// printer's average character width of 20, so the first column's cells start at 100 + that width.
TEST_F(GridPrintoutTest, EachGridsLabelColumnFitsItsOwnLabels)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> labels;
        int labelFlags;
        bool labelColumn;
        int firstCellX;
    };
    const Case cases[] = {
        {"numbers up to 12", {L"1", L"7", L"12"}, 0, true, 100 + 8 * 20},
        {"summary labels", {L"Avg", L"Min", L"Max", L"Count"}, 0, true, 100 + 11 * 20},
        {"indented labels", {L"x", L"y"}, TableCellFlags::Indented, true, 100 + 10 * 20},
        {"no label column", {L"Avg", L"Count"}, 0, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::wstring>> rows{{L"#", L"A"}};
        for (size_t i = 0; i < c.labels.size(); ++i)
            rows.push_back({c.labels[i], L"cell" + std::to_wstring(i + 1)});
        table.Fill(8, rows);
        for (size_t i = 1; i <= c.labels.size(); ++i)
            table.At(8).cells[{static_cast<int>(i), 0}].flags = c.labelFlags;
        Make();
        IHFWPrintout* printout =
            CreateGridPrintout(nullptr, &table, 8, *grid, KVT::String(L"T"), c.labelColumn, true);
        ASSERT_NE(printout, nullptr);
        std::vector<PrintedText> texts;
        std::vector<std::string> boxes;
        RecordPage(printout, 0, texts, boxes);
        printout->Release();
        const PrintedText* cell = Find(texts, "cell1");
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->x, c.firstCellX);
        grid->Pane().SetRenderer(nullptr);
        renderer->Release();
        renderer = nullptr;
        grid.reset();
        parent.reset();
    }
}

} // namespace
