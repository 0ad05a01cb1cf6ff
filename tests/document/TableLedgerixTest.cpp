// The Table View's table of record 100 appended to the document's Ledgerix through the table window,
// and written as the host's ledgerix.csv.
#include "DocumentHost.h"

#include "document/TableViewData.h"
#include "host/app/LedgerixSheet.h"
#include "host/recording/WfdbRecord.h"
#include "tableview/TVF_TableViewMgr.h"
#include "tableview/window/TVF_TableView.h"
#include "tests/common/RecordingData.h"
#include "tests/tableview/window/TableWindowSupport.h"

#include <filesystem>
#include <sstream>

namespace doctest {
namespace {

// Adds nothing to DocumentTest. GoogleTest names a suite after its fixture class, so these tests
// need a type of their own.
class TableLedgerixTest : public DocumentTest {};

// The CSV rows of the sheet, each without its CR LF.
std::vector<std::string> CsvRows(const std::string& csv)
{
    std::vector<std::string> rows;
    std::size_t at = 0;
    while (at < csv.size()) {
        // Every row, the last one included, has to end in CR LF. An empty row is kept as an empty
        // string: "a", CR LF, CR LF, "b", CR LF gives "a", "" and "b".
        const std::size_t end = csv.find("\r\n", at);
        rows.push_back(csv.substr(at, end - at));
        at = end + 2;
    }
    return rows;
}

TEST_F(TableLedgerixTest, Record100GoesInTwoBlocks)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100")));
    ECGDoc& doc = Open(recording);
    doc.RunAnalysis(true);
    TableViewData& table = *doc.GetTableViewData();
    int mainRows = 0;
    int summaryRows = 0;
    table.GetRowCount(TableGridId::Main, &mainRows);
    table.GetRowCount(TableGridId::Second, &summaryRows);
    // The main grid's count includes its title row, so one is taken off to get the averages.
    const int averages = mainRows - 1;
    ASSERT_GT(averages, 500);
    ASSERT_EQ(summaryRows, 5); // title, Avg, Min, Max, Count

    owl::TWindow parent(nullptr);
    parent.GetWindowAttr().Style = WS_POPUP;
    parent.GetWindowAttr().W = 800;
    parent.GetWindowAttr().H = 600;
    ASSERT_TRUE(parent.Create());
    auto* sheet = new LedgerixSheet;
    // The test's own reference keeps the sheet alive after the view and the manager are gone,
    // since the CSV is only read then.
    sheet->AddRef();
    tabletest::FakeHostView hostView;
    // The sheet is reached through the host view's document, which is where the table window finds
    // the Ledgerix to append to.
    hostView.document.ledgerix = sheet;
    ITableViewManager* manager = nullptr;
    ASSERT_EQ(CreateTableViewManager(&manager), S_OK);
    // The same table object is handed over twice, as it serves two of the interfaces the view asks
    // for.
    ASSERT_EQ(manager->CreateView(TableOptionBits::WithSummary, parent.GetHandle(), &hostView, nullptr, &table, &table,
                                  nullptr, nullptr),
              S_OK);
    ASSERT_EQ(manager->SetLayout(0, 0, 0, 800, 600, 60, 100, 100), S_OK);
    ASSERT_EQ(manager->AddToLedgerix(0), S_OK);
    manager->DestroyView(0);
    manager->Release();

    const std::vector<std::string> rows = CsvRows(sheet->ToCsv());
    sheet->Release();
    // Rows 0-based: 0 to 2 empty, main titles at 3, the averages from 4, one empty row, then the summary.
    ASSERT_EQ(static_cast<int>(rows.size()), 3 + 1 + averages + 1 + 5);
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows[3].substr(0, 1), ",") << "the label column's title is empty: " << rows[3];
    EXPECT_NE(rows[3].find("Time"), std::string::npos) << rows[3];
    EXPECT_EQ(rows[4].substr(0, 2), "1,");
    // The first column numbers the averages from 1, so with 600 of them row 603 starts with
    // "600,". Including the comma rules out a longer number with the same digits in front.
    EXPECT_EQ(rows[3 + averages].substr(0, std::to_string(averages).size() + 1), std::to_string(averages) + ",");
    EXPECT_EQ(rows[4 + averages], "");
    // The summary block opens with the same titles as the main block, at row 605 in that example,
    // and its four labelled rows follow from 606.
    EXPECT_EQ(rows[5 + averages], rows[3]);
    const char* labels[] = {"Avg", "Min", "Max", "Count"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(6 + averages + i)].rfind(labels[i], 0), 0u)
            << rows[static_cast<std::size_t>(6 + averages + i)];
}

TEST_F(TableLedgerixTest, ChannelTitlesComeFromTheDataDocumentAndReloadOnItsNotice)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(testdata::File("100")));
    ECGDoc& doc = Open(recording);
    TableViewData& table = *doc.GetTableViewData();
    owl::TWindow parent(nullptr);
    parent.GetWindowAttr().Style = WS_POPUP;
    ASSERT_TRUE(parent.Create());
    tabletest::FakeHostView hostView;
    // The channel titles are read from this data document, so no analysis has to run first.
    hostView.document.dataDocument = static_cast<IPlexaDataDocument*>(data);
    TVF_TableView* view = nullptr;
    ITableViewManager* manager = nullptr;
    // The factory hook exists to get hold of the window: view is a plain pointer to an object that
    // passes on to the manager, and must not be used after DestroyView.
    ASSERT_EQ(CreateTableViewManager(
                  [&](const TableWindowArgs& args) -> std::unique_ptr<TableWindow> {
                      auto made = MakeTableView(args);
                      view = static_cast<TVF_TableView*>(made.get());
                      return made;
                  },
                  &manager),
              S_OK);
    ASSERT_EQ(manager->CreateView(TableOptionBits::WithSummary, parent.GetHandle(), &hostView, nullptr, &table, &table,
                                  nullptr, nullptr),
              S_OK);
    ASSERT_NE(view, nullptr);
    // An ASSERT in here leaves only the lambda, and the text passed in tells which of the two
    // rounds failed.
    const auto expectTitles = [&](const char* when) {
        for (auto* grid : {&view->MainGrid(), &view->SecondGrid()}) {
            ASSERT_EQ(grid->Choices().size(), 2u) << when;
            EXPECT_STREQ(grid->Choices()[0].c_str(), L"MLII") << when;
            EXPECT_STREQ(grid->Choices()[1].c_str(), L"V5") << when;
        }
    };
    expectTitles("at creation");
    // Both lists are emptied first, otherwise the titles from creation would satisfy the second
    // check without any reload.
    view->MainGrid().Choices().clear();
    view->SecondGrid().Choices().clear();
    HFWParameterBlock none{};
    view->NotifyEvent(DataEvent(4), &none);
    expectTitles("after the notice");
    manager->DestroyView(0);
    manager->Release();
}

} // namespace
} // namespace doctest
