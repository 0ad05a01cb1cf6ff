// The Table View's data source over a document analysed on the stand-in host: number format, cells and
// flags, row counts offline and while sampling, the summary rows and the text export.
#include "DocumentHost.h"

#include "document/TableViewData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace doctest {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
    double value;
    ParameterKind kind;
    int32_t precision;
    const wchar_t* expected;
};

// The parameterised fixture carries no state: FormatValue is static, so the number, its kind and
// the precision are the whole input and no document has to be opened.
class FormatValueTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValueTest, FormatsToSignificantFiguresOrWholeNumbers)
{
    const FormatCase& c = GetParam();
    // The kind is an enum in the case but an int32_t in the format, hence the cast. The streamed
    // values tell which of the cases failed, since they share this one body.
    EXPECT_EQ(TableViewData::FormatValue(c.value, {c.precision, static_cast<int32_t>(c.kind)}), c.expected)
        << c.value << " kind " << static_cast<int>(c.kind) << " precision " << c.precision;
}

// The kind picks the rule. For measured kinds, precision counts significant figures: 0.35 at 4 is
// 0.3500, 1234.4 at 4 would end in a bare point and becomes 1234, and 123456 at 4 has more whole
// digits than figures and turns to 1.235e+05. Counting kinds ignore precision, so 1234567 at 2
// stays whole, and TimeDate follows them, 12345.678 giving 12346. A value without a finite number
// becomes one space, not an empty string, for both groups.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatValueTest,
    ::testing::Values(
        // Seconds: significant figures, trailing zeros kept, a bare decimal point dropped.
        FormatCase{0.3456789, ParameterKind::QTInterval, 4, L"0.3457"},
        FormatCase{0.35, ParameterKind::RRInterval, 4, L"0.3500"},
        FormatCase{0.000123456, ParameterKind::QTInterval, 3, L"0.000123"},
        // Milliseconds and other large numbers.
        FormatCase{345.6789, ParameterKind::QTInterval, 4, L"345.7"},
        FormatCase{12.5, ParameterKind::HeartRate, 4, L"12.50"},
        FormatCase{1234.4, ParameterKind::HeartRate, 4, L"1234"},
        FormatCase{123456.0, ParameterKind::HeartRate, 4, L"1.235e+05"},
        FormatCase{-0.0012345, ParameterKind::RAmplitude, 2, L"-0.0012"},
        FormatCase{1.0, ParameterKind::RAmplitude, 8, L"1.0000000"},
        // Not a number, either way round.
        FormatCase{NaN, ParameterKind::QTInterval, 4, L" "},
        FormatCase{std::numeric_limits<double>::infinity(), ParameterKind::RRInterval, 4, L" "},
        FormatCase{-std::numeric_limits<double>::infinity(), ParameterKind::Used, 4, L" "},
        FormatCase{NaN, ParameterKind::Used, 4, L" "},
        // Counting kinds: rounded half away from zero, clamped to int32.
        FormatCase{2.5, ParameterKind::Used, 4, L"3"},
        FormatCase{-2.5, ParameterKind::Used, 4, L"-3"},
        FormatCase{2.4999, ParameterKind::FirstBeat, 1, L"2"},
        FormatCase{1234567.0, ParameterKind::LastBeat, 2, L"1234567"},
        FormatCase{3e9, ParameterKind::LastBeat, 4, L"2147483647"},
        FormatCase{-3e9, ParameterKind::Edited, 4, L"-2147483648"},
        FormatCase{1.0, ParameterKind::Edited, 4, L"1"},
        FormatCase{12345.678, ParameterKind::TimeDate, 4, L"12346"}));

class TableViewDataTest : public DocumentTest {
protected:
    // A document with the analysis of a generated recording and its table data.
    TableViewData& Analysed(std::vector<double> blockSeconds = {8.0})
    {
        // Braces give one length in seconds per block, so {4.0} is a single short block; longer
        // recordings yield more averages, which is how the tests choose their number of rows.
        ECGDoc& doc = Open(GeneratedRecording(std::move(blockSeconds)));
        doc.RunAnalysis(true);
        return *doc.GetTableViewData();
    }

    static std::wstring Cell(TableViewData& table, int grid, int row, int column)
    {
        // The marker text tells a call that left the string alone from one that wrote an empty
        // string. The result code is dropped here, so tests that care about it call GetCellText
        // themselves.
        KVT::String text(L"<unset>");
        table.GetCellText(grid, row, column, &text);
        return text.c_str();
    }
    static int Rows(TableViewData& table, int grid)
    {
        // Starting from -1, which is no valid count, exposes a call that reports S_OK without
        // writing. The check is an EXPECT because the fatal ASSERT macros need a function
        // returning void.
        int count = -1;
        EXPECT_EQ(table.GetRowCount(grid, &count), S_OK);
        return count;
    }
    static int Columns(TableViewData& table)
    {
        int count = -1;
        EXPECT_EQ(table.GetColumnCount(TableGridId::Main, &count), S_OK);
        return count;
    }
    // The table column (1-based) that shows kind; 0 when none does.
    int ColumnOf(ParameterKind kind)
    {
        // The column count is dropped; the loop below reads the analyser's column list instead.
        // Going through GetTableViewData also copies the current significant figures into the
        // table, so a ColumnOf call after a settings change has that side effect. The analyser
        // counts columns from 0 while table column 0 holds the row labels, hence the 1 added to
        // the result.
        Columns(*document->GetTableViewData());
        for (int32_t c = 0; c < document->Analyser().ColumnCount(); ++c)
            if (document->Analyser().GetColumnKind(c) == kind)
                return c + 1;
        return 0;
    }
    // The index of the first analysed average.
    int32_t FirstAnalysed()
    {
        // The result is a 0-based average index; its row in the main grid is one more, because row
        // 0 holds the captions. With no match the test is marked failed and 0 is returned, so the
        // caller goes on running.
        const BeatAnalyser& analyser = document->Analyser();
        for (size_t i = 0; i < analyser.AverageCount(); ++i)
            if (analyser.GetAverage(i).state == AveragedBeat::Analysed)
                return static_cast<int32_t>(i);
        ADD_FAILURE() << "no analysed average";
        return 0;
    }
    static std::string ReadFile(const std::filesystem::path& path)
    {
        // Binary mode keeps the \r\n line ends that the export tests compare. A file that cannot
        // be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path TempPath(const char* name)
    {
        // The process id keeps test programs running side by side from sharing a file. Within one
        // process the name argument must tell the files apart.
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           (std::string("cardivue-tvd-") + std::to_string(::getpid()) + "-" + name);
        // A leftover from an earlier run would spoil the checks that no file exists. The path is
        // noted for removal before anything is written, so a test that stops early still cleans
        // up.
        std::filesystem::remove(path);
        removeAtEnd.push_back(path);
        return path;
    }
    void TearDown() override
    {
        // Removing a path that does not exist just returns false, so tests whose export leaves no
        // file need no special case.
        for (const auto& path : removeAtEnd)
            std::filesystem::remove(path);
        DocumentTest::TearDown();
    }
    std::vector<std::filesystem::path> removeAtEnd;
};

TEST_F(TableViewDataTest, InterfacesAndFixedTexts)
{
    TableViewData& table = Analysed({4.0});
    void* found = nullptr;
    ASSERT_EQ(table.QueryInterface(IID_ITableStoredRowInfo, &found), S_OK);
    // The void pointer must hold the address of the interface part of the object, which can differ
    // from the object's own address when a class has several bases; comparing after the casts
    // checks that part.
    EXPECT_EQ(static_cast<ITableStoredRowInfo*>(found), static_cast<ITableStoredRowInfo*>(&table));
    // A successful QueryInterface adds a reference, which this gives back.
    static_cast<ITableStoredRowInfo*>(found)->Release();
    KVT::String text;
    EXPECT_EQ(table.GetSourceName(TableGridId::Main, &text), S_OK);
    EXPECT_STREQ(text.c_str(), L"Cardivue");
    EXPECT_EQ(table.GetTableTitle(TableGridId::Second, &text), S_OK);
    EXPECT_STREQ(text.c_str(), L"Cardivue Table View");
    // The document makes one and keeps it, copying the significant figures each time.
    document->settings.tableOptions.significantFigures = 6;
    // Comparing addresses shows that the second request made no new table, so references taken by
    // Analysed stay good across later calls.
    EXPECT_EQ(document->GetTableViewData(), &table);
    EXPECT_EQ(table.SignificantFigures(), 6);
}

TEST_F(TableViewDataTest, CaptionsLabelsAndValueCells)
{
    TableViewData& table = Analysed();
    BeatAnalyser& analyser = document->Analyser();
    const int columns = Columns(table);
    // The one extra column is the row labels, so table column c stands for analyser column c - 1
    // throughout.
    ASSERT_EQ(columns, analyser.ColumnCount() + 1);
    ASSERT_GT(analyser.AverageCount(), 1u);
    EXPECT_EQ(Cell(table, TableGridId::Main, 0, 0), L"");
    EXPECT_EQ(Cell(table, TableGridId::Second, 0, 0), L"");
    for (int c = 1; c < columns; ++c) {
        EXPECT_EQ(Cell(table, TableGridId::Main, 0, c), analyser.GetColumnCaption(c - 1).c_str());
        EXPECT_EQ(Cell(table, TableGridId::Second, 0, c), analyser.GetColumnCaption(c - 1).c_str());
    }
    EXPECT_EQ(Cell(table, TableGridId::Main, 1, 0), L"1");
    // The label is the row number itself: row 12 is asked for although the test has made sure of
    // just two averages.
    EXPECT_EQ(Cell(table, TableGridId::Main, 12, 0), L"12");
    const wchar_t* labels[] = {L"Avg", L"Min", L"Max", L"Count", L""};
    // Row 5 lies past the four summary rows and gives an empty label. No UpdateSummary has run
    // yet, so the labels do not depend on the records.
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(Cell(table, TableGridId::Second, r, 0), labels[r - 1]) << r;

    // A value cell: the analyser's number in the user's significant figures; the kind's format follows.
    document->settings.tableOptions.significantFigures = 3;
    // Called for its side effect: the new number of figures reaches the table when the document
    // hands it out.
    document->GetTableViewData();
    const int rr = ColumnOf(ParameterKind::RRInterval);
    ASSERT_GT(rr, 0);
    double value = 0.0;
    // Both indices are 0-based here, so average 1 is what row 2 shows. The wanted number comes
    // back through the last argument; the returned text is not used.
    analyser.GetColumnValueText(rr - 1, 1, value);
    EXPECT_EQ(Cell(table, TableGridId::Main, 2, rr),
              TableViewData::FormatValue(value, {3, static_cast<int32_t>(ParameterKind::RRInterval)}));
    // Drawing the cell above left the precision it used under the column's kind, so the format can
    // be looked up afterwards.
    EXPECT_EQ(table.ColumnFormats().at(ParameterKind::RRInterval).precision, 3);
    // The TimeDate column shows the analyser's text as it is.
    const int time = ColumnOf(ParameterKind::TimeDate);
    ASSERT_GT(time, 0);
    // Row 1 is average 0. The text is taken over without FormatValue, which would turn the number
    // behind a TimeDate cell into a whole number.
    EXPECT_EQ(Cell(table, TableGridId::Main, 1, time), analyser.GetColumnValueText(time - 1, 0, value).c_str());
    // A column that does not exist is refused, whatever the grid.
    KVT::String text;
    // Valid columns run from 0 to columns - 1, so this is the first one past the end. A value row
    // and the caption row are both tried, as they get their text in different ways.
    EXPECT_FALSE(SUCCEEDED(table.GetCellText(TableGridId::Main, 1, columns, &text)));
    EXPECT_FALSE(SUCCEEDED(table.GetCellText(TableGridId::Main, 0, columns, &text)));
}

TEST_F(TableViewDataTest, MillisecondsShowInTheCaptionAndTheValue)
{
    TableViewData& table = Analysed();
    const int qt = ColumnOf(ParameterKind::QTInterval);
    ASSERT_GT(qt, 0);
    const int row = FirstAnalysed() + 1;
    const std::wstring secondsCaption = Cell(table, TableGridId::Main, 0, qt);
    const std::wstring seconds = Cell(table, TableGridId::Main, row, qt);
    // The next two reads pick up the unit with no new GetTableViewData call, unlike the
    // significant figures, which are copied.
    document->settings.tableOptions.intervalUnits = 1;
    const std::wstring msCaption = Cell(table, TableGridId::Main, 0, qt);
    const std::wstring ms = Cell(table, TableGridId::Main, row, qt);
    EXPECT_NE(secondsCaption.find(L"(s)"), std::wstring::npos) << secondsCaption;
    EXPECT_NE(msCaption.find(L"(ms)"), std::wstring::npos) << msCaption;
    // Both texts are already rounded to four figures, so they cannot agree exactly. With 0.3457 s
    // against 345.7 ms, each rounding is off by at most 0.05 ms, well inside the 0.1 % allowed,
    // here about 0.35 ms.
    EXPECT_NEAR(std::stod(ms), std::stod(seconds) * 1000.0, std::stod(seconds) * 1000.0 * 1e-3);
    EXPECT_EQ(ms.size(), 5u) << ms; // four figures and the decimal point
}

TEST_F(TableViewDataTest, RowCountsLeaveOutAnOpenAverageWhileSampling)
{
    TableViewData& table = Analysed();
    BeatAnalyser& analyser = document->Analyser();
    const int averages = static_cast<int>(analyser.AverageCount());
    ASSERT_GT(averages, 1);
    // Whether the analysis ends with an open group depends on how the beats divide into averages,
    // so the test makes one if needed rather than rely on the recording's length.
    if (analyser.Averages().back().state != AveragedBeat::Open) {
        // One more beat opens a new group.
        BeatMetrics beat = document->Beats()[document->Beats().Count() - 1];
        // The copy of the last beat gets the next id and a later position, so that it follows the
        // existing beats in order.
        beat.id += 1;
        beat.position += 1.0;
        const ECGDoc::BeatWindow window = document->GetBeatWindow(beat.block);
        // The samples have to match the beat's window in length; zeros will do, because this test
        // looks at counts and not at measured points.
        const std::vector<float> samples(static_cast<size_t>(window.Length()), 0.0f);
        analyser.AddBeat(beat, document->settings.averagingBeats, document->settings.averagingMode, samples,
                         document->settings.averagingTime);
    }
    ASSERT_EQ(analyser.Averages().back().state, AveragedBeat::Open);
    const int all = static_cast<int>(analyser.AverageCount());

    // The caption row is included: with 3 averages the main grid has 4 rows, and while sampling,
    // with the last one open, 3. The second grid has its caption and four summary rows, 5 in all.
    EXPECT_EQ(Rows(table, TableGridId::Main), 1 + all);
    EXPECT_EQ(Rows(table, TableGridId::Second), 5);
    document->sampling = true;
    EXPECT_EQ(Rows(table, TableGridId::Main), all);
    // Summary cells read stored records, so the records are made again after each change of the
    // sampling flag.
    table.UpdateSummary();
    const int time = ColumnOf(ParameterKind::TimeDate);
    const int used = ColumnOf(ParameterKind::Used);
    // Row 4 is Count. Used is checked beside TimeDate because one holds numbers and the other
    // shows a count alone, and both must leave out the open average.
    EXPECT_EQ(Cell(table, TableGridId::Second, 4, time), std::to_wstring(all - 1));
    EXPECT_EQ(Cell(table, TableGridId::Second, 4, used), std::to_wstring(all - 1));
    document->sampling = false;
    table.UpdateSummary();
    // The open average's Used value (its good beats so far) now counts too.
    EXPECT_EQ(Cell(table, TableGridId::Second, 4, time), std::to_wstring(all));
}

// Records compared bit for bit (NaN equal to NaN).
bool SameRecords(const std::vector<TableViewData::SummaryRecord>& a, const std::vector<TableViewData::SummaryRecord>& b)
{
    // The sizes are compared first because std::equal with three iterators reads as many elements
    // from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               // An ordinary == would make two NaN averages differ, as a column without values has
               // them. Comparing bits is also stricter: 0.0 and -0.0 count as different, so adding
               // up in steps must give exactly the result of one pass.
               return std::bit_cast<uint64_t>(x.average) == std::bit_cast<uint64_t>(y.average) &&
                      std::bit_cast<uint64_t>(x.minimum) == std::bit_cast<uint64_t>(y.minimum) &&
                      std::bit_cast<uint64_t>(x.maximum) == std::bit_cast<uint64_t>(y.maximum) && x.count == y.count;
           });
}

// Inside an append scope only a grown count over the same columns adds to the totals: fewer counted
// averages or other columns start afresh, and so does every update outside a scope.
TEST_F(TableViewDataTest, AnAppendScopeAddsOnlyToTheSameColumnsGrown)
{
    Analysed({20.0});
    // The steps below count 3 and later 4 averages, so at least that many must exist.
    ASSERT_GT(document->Analyser().AverageCount(), 3u);
    size_t counted = 2;
    // The callback reads counted by reference at the time of the call, so assigning to counted is
    // how the test grows or shrinks what the next update sees.
    KVT::COMPtr<TableViewData> grown(new TableViewData(&document->Analyser(), [&] { return counted; }));
    // The reference result comes from a new table with no earlier totals and outside an append
    // scope, so it has to go over the counted averages from the start.
    auto check = [&](const char* what) {
        KVT::COMPtr<TableViewData> scratch(new TableViewData(&document->Analyser(), [&] { return counted; }));
        scratch->UpdateSummary();
        EXPECT_TRUE(SameRecords(grown->Summary(), scratch->Summary())) << what;
    };
    grown->UpdateSummary();
    check("from scratch");
    {
        // The scope lasts until the closing brace. While it is open, the caller promises that the
        // averages already added have not changed.
        const TableViewData::AppendedAverages appended(grown.Get());
        // Starting from the 2 averages summed above, each turn adds one. The loop leaves counted
        // one past the number of averages, so it must be set again before the next update.
        for (counted = 3; counted <= document->Analyser().AverageCount(); ++counted) {
            grown->UpdateSummary();
            check("grown");
        }
        // Totals cannot be taken back, above all a minimum or maximum, so a smaller count has to
        // begin again.
        counted = 1;
        grown->UpdateSummary();
        check("fewer");
        counted = 3;
        // The count grows from 1 to 3, which alone would allow adding; the changed columns must
        // prevent it, or totals would land under the wrong column.
        document->settings.tableOptions.columnVisible[3] = false;
        grown->UpdateSummary();
        check("a column fewer");
    }
    // Outside a scope the values may have changed: intervals in milliseconds.
    document->settings.tableOptions.intervalUnits = 1;
    // The count grows from 3 to 4 over the same columns, so only the closed scope tells the table
    // to start again. Adding here would mix three intervals in seconds with one in milliseconds.
    counted = 4;
    grown->UpdateSummary();
    check("milliseconds");
}

TEST_F(TableViewDataTest, WithoutAveragesOnlyTheCaptionRows)
{
    ECGDoc& doc = Open();
    TableViewData& table = *doc.GetTableViewData();
    EXPECT_EQ(Rows(table, TableGridId::Main), 1);
    EXPECT_EQ(Rows(table, TableGridId::Second), 1);
    table.UpdateSummary();
    const int time = ColumnOf(ParameterKind::TimeDate);
    // Cells of the summary rows can still be asked for although the grid reports just its caption
    // row. TimeDate shows 0, not a blank.
    EXPECT_EQ(Cell(table, TableGridId::Second, 4, time), L"0");
    const int rr = ColumnOf(ParameterKind::RRInterval);
    // With nothing to average the record holds no number, which FormatValue shows as one space;
    // the count beside it is a plain 0.
    EXPECT_EQ(Cell(table, TableGridId::Second, 1, rr), L" ");
    EXPECT_EQ(Cell(table, TableGridId::Second, 4, rr), L"0");
}

TEST_F(TableViewDataTest, FlagsHighlightEditedCellsOfTheMainGridOnly)
{
    TableViewData& table = Analysed();
    const int qt = ColumnOf(ParameterKind::QTInterval);
    const int rr = ColumnOf(ParameterKind::RRInterval);
    ASSERT_GT(qt, 0);
    ASSERT_GT(rr, 0);
    // The value starts at -1, a pattern no expected flag matches, so a call that writes nothing
    // fails the comparison.
    auto flags = [&](int grid, int row, int column) {
        int value = -1;
        EXPECT_EQ(table.GetCellFlags(grid, row, column, &value), S_OK);
        return value;
    };
    // The corner cell belongs to both the caption row and the label column, so its flags are
    // combined with a bitwise or.
    EXPECT_EQ(flags(TableGridId::Main, 0, 0), TableCellFlags::TitleRow | TableCellFlags::LabelColumn);
    EXPECT_EQ(flags(TableGridId::Main, 0, qt), TableCellFlags::TitleRow);
    EXPECT_EQ(flags(TableGridId::Second, 3, 0), TableCellFlags::LabelColumn);
    const int32_t edited = FirstAnalysed();
    const int row = edited + 1;
    EXPECT_EQ(flags(TableGridId::Main, row, qt), 0);

    const AveragedBeat& average = document->Analyser().GetAverage(static_cast<size_t>(edited));
    // Moving the end of the T wave by 0.004 changes QT but not RR. That is why the checks below
    // expect the highlight on one cell alone: not on RR in the same row, not on QT in the next
    // row, and not at the same place in the summary grid.
    ASSERT_TRUE(document->Analyser().EditFiducialPoint(edited, BeatAnalyser::PointIdTEnd, false,
                                                       average.points[AveragedBeat::TEnd].time + 0.004));
    EXPECT_EQ(flags(TableGridId::Main, row, qt), TableCellFlags::Highlighted);
    EXPECT_EQ(flags(TableGridId::Main, row, rr), 0);
    EXPECT_EQ(flags(TableGridId::Main, row + 1, qt), 0);
    EXPECT_EQ(flags(TableGridId::Second, row, qt), 0);
    // Extra bits beside the grid id change nothing.
    EXPECT_EQ(flags(TableGridId::Main | 0x100, row, qt), TableCellFlags::Highlighted);
}

TEST_F(TableViewDataTest, SummaryRowsOverTheShownColumns)
{
    TableViewData& table = Analysed();
    BeatAnalyser& analyser = document->Analyser();
    const int rr = ColumnOf(ParameterKind::RRInterval);
    // Before the first update no column has a record: S_FALSE and the text left as it was.
    KVT::String text(L"kept");
    // S_FALSE passes the SUCCEEDED test, so a caller that needs to know whether text was written
    // has to compare the code itself.
    EXPECT_EQ(table.GetCellText(TableGridId::Second, 1, rr, &text), S_FALSE);
    EXPECT_STREQ(text.c_str(), L"kept");

    table.UpdateSummary();
    ASSERT_EQ(table.Summary().size(), static_cast<size_t>(analyser.ColumnCount()));
    double sum = 0.0;
    // The limits start far outside RR intervals in seconds, so the first finite value replaces
    // both.
    double low = 1e9;
    double high = -1e9;
    int count = 0;
    for (size_t j = 0; j < analyser.AverageCount(); ++j) {
        double value = 0.0;
        analyser.GetColumnValueText(rr - 1, static_cast<int32_t>(j), value);
        // Averages without a finite RR are left out of the sum and the count alike, so the mean
        // divides by the values really added.
        if (std::isfinite(value)) {
            sum += value;
            low = std::min(low, value);
            high = std::max(high, value);
            ++count;
        }
    }
    ASSERT_GT(count, 1);
    const TableViewData::SummaryRecord& record = table.Summary()[static_cast<size_t>(rr - 1)];
    EXPECT_EQ(record.count, count);
    // The mean may differ in the last bits with the way it is summed, hence a tolerance, whereas
    // the count must match exactly.
    EXPECT_NEAR(record.average, sum / count, 1e-12);
    // Minimum and maximum are kept in float precision, so the expected value takes the same way
    // round: 0.85 becomes about 0.85000002. Comparing with the plain double would fail.
    EXPECT_EQ(record.minimum, static_cast<double>(static_cast<float>(low)));
    EXPECT_EQ(record.maximum, static_cast<double>(static_cast<float>(high)));
    const int32_t kind = static_cast<int32_t>(ParameterKind::RRInterval);
    EXPECT_EQ(Cell(table, TableGridId::Second, 1, rr), TableViewData::FormatValue(sum / count, {4, kind}));
    EXPECT_EQ(Cell(table, TableGridId::Second, 2, rr), TableViewData::FormatValue(record.minimum, {4, kind}));
    EXPECT_EQ(Cell(table, TableGridId::Second, 3, rr), TableViewData::FormatValue(record.maximum, {4, kind}));
    EXPECT_EQ(Cell(table, TableGridId::Second, 4, rr), std::to_wstring(count));

    // TimeDate has only a count.
    const int time = ColumnOf(ParameterKind::TimeDate);
    // These cells are empty strings, unlike the single space of a numeric column that has no
    // values.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(Cell(table, TableGridId::Second, r, time), L"") << r;
    EXPECT_EQ(Cell(table, TableGridId::Second, 4, time), std::to_wstring(analyser.AverageCount()));

    // The summary follows the settings' significant figures, not what a main-grid cell used last.
    document->settings.tableOptions.significantFigures = 2;
    document->GetTableViewData();
    // This draws a main-grid cell of the same column at 2 figures, so the stored column format
    // holds 2 when the setting moves to 7. A summary cell that reused that format would show too
    // few figures.
    Cell(table, TableGridId::Main, 1, rr);
    document->settings.tableOptions.significantFigures = 7;
    document->GetTableViewData();
    EXPECT_EQ(Cell(table, TableGridId::Second, 1, rr), TableViewData::FormatValue(sum / count, {7, kind}));
}

TEST_F(TableViewDataTest, ExportWritesTheGridsAsTabSeparatedLines)
{
    TableViewData& table = Analysed({12.0});
    // A few columns keep the expected text short; the always-shown ones stay.
    TableViewOptions& options = document->settings.tableOptions;
    // With every flag off, the captions expected below still show TimeDate, First Beat, Last Beat,
    // Used and Edited; RR Interval and Heart Rate appear through the two flags set next.
    options.columnVisible.fill(false);
    options.columnVisible[static_cast<size_t>(TableViewOptions::ColumnFlagIndex(ParameterKind::RRInterval))] = true;
    options.columnVisible[static_cast<size_t>(TableViewOptions::ColumnFlagIndex(ParameterKind::HeartRate))] = true;
    options.showSummary = true;
    // There is one record per shown column, so the records are made after the columns have been
    // chosen.
    table.UpdateSummary();
    // Clearing the log drops what the analysis reported, so that the first line below is the
    // export's own.
    Progress() = {};
    const std::filesystem::path path = TempPath("export.txt");
    EXPECT_EQ(table.ExportText(path), TableViewData::ExportResult::Written);
    // Three averages (the last still open: its beats are not used) and the four summary rows. Avg of the
    // counting columns is rounded; TimeDate has only its count.
    const std::string captions = "\tTimeDate\tRR Interval (s)\tHeart Rate (BPM)\tFirst Beat\tLast Beat\tUsed\tEdited\r\n";
    // Checking the Avg row: RR is (0.8790 + 0.8590 + 0.8500) / 3 = 0.8627, First Beat (2 + 6 + 10)
    // / 3 = 6, Last Beat 26 / 3 = 8.67, shown as 9, and Used 8 / 3 = 2.67, shown as 3. An empty
    // label caption gives the leading tab, and a blank line parts the two grids.
    EXPECT_EQ(ReadFile(path), captions +
                                  "1\t00:00:02.204\t0.8790\t68.26\t2\t5\t4\t0\r\n"
                                  "2\t00:00:05.656\t0.8590\t69.85\t6\t9\t4\t0\r\n"
                                  "3\t00:00:09.104\t0.8500\t70.59\t10\t12\t0\t0\r\n"
                                  "\r\n" +
                                  captions +
                                  "Avg\t\t0.8627\t69.57\t6\t9\t3\t0\r\n"
                                  "Min\t\t0.8500\t68.26\t2\t5\t0\t0\r\n"
                                  "Max\t\t0.8790\t70.59\t10\t12\t4\t0\r\n"
                                  "Count\t3\t3\t3\t3\t3\t3\t3\r\n");
    EXPECT_EQ(Progress().lines.front(), L"open Exporting Table View \"\"");
    EXPECT_EQ(Progress().lines.back(), L"close");
    // Nine lines: the percentage after each.
    EXPECT_EQ(Progress().percents, (std::vector<LONG>{11, 22, 33, 44, 55, 66, 77, 88, 100}));
}

TEST_F(TableViewDataTest, ExportWithoutSummaryAndWithoutAverages)
{
    ECGDoc& doc = Open();
    TableViewData& table = *doc.GetTableViewData();
    TableViewOptions& options = doc.settings.tableOptions;
    options.columnVisible.fill(false);
    options.showSummary = false;
    const std::filesystem::path path = TempPath("empty.txt");
    EXPECT_EQ(table.ExportText(path), TableViewData::ExportResult::Written);
    std::string captions;
    {
        // The expected line is built from the table's own caption cells, so this test checks the
        // layout of the file and does not depend on the wording of the captions.
        std::ostringstream line;
        const int columns = Columns(table);
        for (int c = 0; c < columns; ++c) {
            KVT::String caption;
            table.GetCellText(TableGridId::Main, 0, c, &caption);
            line << caption.GetNarrow() << (c + 1 < columns ? "\t" : "\r\n");
        }
        captions = line.str();
    }
    EXPECT_EQ(ReadFile(path), captions);
    options.showSummary = true;
    EXPECT_EQ(table.ExportText(path), TableViewData::ExportResult::Written);
    // Without averages the summary adds its captions but no Avg to Count rows. The second export
    // replaces the first file instead of adding to it.
    EXPECT_EQ(ReadFile(path), captions + "\r\n" + captions);
}

TEST_F(TableViewDataTest, CancelledExportLeavesNoFile)
{
    TableViewData& table = Analysed();
    const std::filesystem::path path = TempPath("cancel.txt");
    Progress() = {};
    // The user's cancel is played at the third percentage report. Exactly three calls afterwards
    // show that writing stopped there, and the file begun by then must be gone.
    Progress().cancelAtPercentCall = 3;
    EXPECT_EQ(table.ExportText(path), TableViewData::ExportResult::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Progress().percentCalls, 3);
    EXPECT_EQ(Progress().lines.back(), L"close");
}

TEST_F(TableViewDataTest, WithoutAnIndicatorNothingIsWritten)
{
    TableViewData& table = Analysed({4.0});
    const std::filesystem::path path = TempPath("noindicator.txt");
    {
        // The inner scope closes the stream, so the text is on disk before the export runs.
        std::ofstream earlier(path, std::ios::binary);
        earlier << "earlier";
    }
    Progress().makeIndicators = false;
    // The indicator has to be obtained before the file is opened for writing, since opening it
    // first would already have emptied the earlier contents.
    EXPECT_EQ(table.ExportText(path), TableViewData::ExportResult::NoProgress);
    EXPECT_EQ(ReadFile(path), "earlier");
}

TEST_F(TableViewDataTest, AFileThatCannotBeWrittenIsReported)
{
    TableViewData& table = Analysed({4.0});
    // TempPath returns a path that does not exist, and no folder is made there, so the file inside
    // it cannot be created.
    const std::filesystem::path path = TempPath("missing-folder") / "table.txt";
    std::vector<std::wstring> shown;
    // The responder answers in place of a user, so the test does not wait on a box. Its lambda
    // writes to shown, which must therefore be declared before it.
    platform::ScopedMessageBoxResponder record([&](const platform::MessageBoxRequest& request) {
        shown.push_back(request.text);
        return IDOK;
    });
    EXPECT_EQ(table.ExportText(path), TableViewData::ExportResult::Failed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(path.wstring()), std::wstring::npos) << shown[0];
    EXPECT_FALSE(std::filesystem::exists(path));
    // The progress indicator is closed on failure as well, after having been opened.
    EXPECT_EQ(Progress().lines.back(), L"close");
}

} // namespace
} // namespace doctest
