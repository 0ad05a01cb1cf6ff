// BeatAnalyser as the host's child data (interfaces, reference count, clone, channel events), its table
// columns and cell values, and what it does without a document.
#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/BeatAnalyser.h"
#include "analysis/BeatList.h"
#include "analysis/DerivedCounts.h"
#include "analysis/ParameterKinds.h"
#include "analysis/TableViewOptions.h"
#include "core/XKVT.h"
#include "hostframework/HostId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Drives BeatAnalyser as a host would, through its reference count, interface queries, Clone and
// OnChannelEvent, and then as the source of a table. FakeDocument supplies the settings and block
// times through a pointer that may also be null, and counts the requests to clear and refresh.
// Analyse feeds synthetic beats straight into AddBeat, so no detector or recorded signal is
// involved. Order matters in the table tests: averages come first, and BuildColumns runs before a
// column is looked up by number. The interval is a power of two, so the beat times used here fall
// on whole samples without rounding error.
constexpr double Dt = 1.0 / 256.0;

// Owns its settings and beat list by value, so a test can change an option directly and the
// analyser sees it through GetSettings. It must outlive an analyser that still points to it, which
// is why the tests declare it first.
class FakeDocument : public AnalysisContext {
public:
    FakeDocument()
    {
        settings.SetDefaults();
        // Set after SetDefaults, which would otherwise overwrite it. The channel event tests rely
        // on 2 being the analysed channel.
        settings.channel = 2;
        beats.SetSampleInterval(0, Dt);
    }
    const AnalysisSettings& GetSettings() const override { return settings; }
    BeatList& GetBeatList() override { return beats; }
    double GetSampleInterval(int32_t block) const override { return beats.GetSampleInterval(block); }
    // A start other than zero shows whether the block's offset is added to a beat's time; the
    // TimeDate test expects 100 + 5 = 105 s.
    double GetBlockStartTime(int32_t) const override { return 100.0; }
    ChannelInfo GetChannelInfo(int32_t) const override { return {KVT::String(L"mV"), 1000.0, 1.0, -1.0}; }
    void ClearAnalysis() override
    {
        // Counted before the throw, so a test can see that the call was made even when it fails.
        ++clears;
        if (failClear)
            throw std::runtime_error("clear failed");
    }
    void RefreshTableView() override { ++refreshes; }

    AnalysisSettings settings;
    BeatList beats;
    int clears = 0;
    int refreshes = 0;
    bool failClear = false;
};

// Eight good beats with P, QRS and T waves: two analysed averages of four.
void Analyse(BeatAnalyser& analyser, const AnalysisSettings& s)
{
    // Index of R in the window. Sample i lies at (i - pre) * Dt seconds, so the QRS wave centred
    // on 0.0 peaks exactly at sample pre.
    const int32_t pre = DerivedCounts::SamplesBeforeR(s.preset, Dt);
    std::vector<float> window(static_cast<size_t>(DerivedCounts::BeatWindowLength(s.preset, Dt)));
    for (size_t i = 0; i < window.size(); ++i) {
        const double t = (static_cast<int32_t>(i) - pre) * Dt;
        // A Gaussian with centre c and width w in seconds and height h. The sum below puts P 0.16
        // s before R and T 0.25 s after it, far enough apart for each wave to have its own peak.
        const auto wave = [t](double c, double w, double h) { return h * std::exp(-0.5 * std::pow((t - c) / w, 2)); };
        window[i] = static_cast<float>(wave(-0.16, 0.02, 0.15) + wave(0.0, 0.012, 1.0) + wave(0.25, 0.04, 0.3));
    }
    // Beat id sits at 512 + 192 * id samples, so beat 4, the first of the second average, is at
    // sample 1280 or 5 s. All beats share one window, so both averages get the same shape.
    for (int32_t id = 0; id < 8; ++id) {
        BeatMetrics beat;
        beat.id = id;
        beat.position = std::round((2.0 + 0.75 * id) / Dt);
        beat.rr = 0.75;
        beat.beatClass = BeatMetrics::Good;
        analyser.AddBeat(beat, s.averagingBeats, s.averagingMode, window, s.averagingTime);
    }
}

TEST(ChildData, AnswersItsInterfacesAndCountsReferences)
{
    FakeDocument document;
    // Must come from new, because the last Release deletes the object.
    auto* analyser = new BeatAnalyser(&document);
    EXPECT_EQ(analyser->AddRef(), 1u) << "the count starts at 0 for the creator";

    void* out = nullptr;
    // Each successful query adds a reference. With the AddRef above, the two queries bring the
    // count to 3, which the three Release calls take down through 2 and 1 to 0.
    ASSERT_EQ(analyser->QueryInterface(IID_IPlexaDataChildData, &out), S_OK);
    EXPECT_EQ(out, static_cast<IPlexaDataChildData*>(analyser));
    ASSERT_EQ(analyser->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(analyser));
    // Made non-null first, so the check below proves that a refused query writes null and does not
    // just leave the pointer alone. A refused query adds no reference either, or the Release
    // counts would be one higher.
    out = analyser;
    EXPECT_EQ(analyser->QueryInterface(IID_IPlexaDataDocument, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(analyser->Reserved5(), S_OK);
    EXPECT_EQ(analyser->Reserved6(), E_NOTIMPL);
    EXPECT_EQ(analyser->Release(), 2u);
    EXPECT_EQ(analyser->Release(), 1u);
    EXPECT_EQ(analyser->Release(), 0u); // deleted; the sanitizer reports a leak otherwise
}

TEST(ChildData, TypeIdIsTheAnalyserKey)
{
    BeatAnalyser analyser(nullptr);
    // Starts at an arbitrary value so that a call which reports S_OK without writing the id is
    // noticed.
    HostId id = 77;
    ASSERT_EQ(analyser.GetTypeId(&id), S_OK);
    EXPECT_EQ(id, GetAnalyserChildDataKey());
    EXPECT_NE(id, 0u);
    EXPECT_EQ(analyser.GetTypeId(nullptr), E_POINTER);
}

TEST(ChildData, CloneCopiesEverythingAndLivesOnItsOwn)
{
    FakeDocument document;
    auto* original = new BeatAnalyser(&document);
    // Gives the original its single reference, so that the Release near the end returns 0 and
    // deletes it.
    original->AddRef();
    Analyse(*original, document.settings);
    ASSERT_EQ(original->AverageCount(), 2u);
    // An edit gives the clone a non-empty edit map and a changed T end to copy; a fresh analysis
    // would leave the map empty on both sides and prove little.
    ASSERT_TRUE(original->EditFiducialPoint(1, BeatAnalyser::PointIdTEnd, false, 0.3));
    // Hiding one column makes the list 19 long. A clone that rebuilt default columns instead of
    // copying the list would then differ.
    document.settings.tableOptions.columnVisible[6] = false;
    ASSERT_EQ(original->BuildColumns(), 19);

    IPlexaDataChildData* child = nullptr;
    // The checks below do not depend on the six numbers. The clone arrives with one reference
    // owned by the caller, which child->Release() gives back.
    ASSERT_EQ(original->Clone(1, 2, 3, 4, 5, 6, &child), S_OK);
    ASSERT_NE(child, nullptr);
    auto* clone = static_cast<BeatAnalyser*>(child);
    ASSERT_NE(clone, original);
    EXPECT_EQ(clone->Document(), &document);
    EXPECT_EQ(clone->EditMap(), original->EditMap());
    EXPECT_EQ(clone->Columns(), original->Columns());
    EXPECT_EQ(clone->QTSeries(), original->QTSeries());
    EXPECT_EQ(clone->GetAverage(1).waveform, original->GetAverage(1).waveform);
    EXPECT_EQ(clone->GetAverage(1).points[AveragedBeat::TEnd].time, 0.3);
    EXPECT_EQ(clone->GetChannelUnits().units, original->GetChannelUnits().units);

    // Independent from here on, and released with its one reference.
    original->ClearAverages();
    // Clearing the original would empty the clone too if they shared their averages or edit map.
    EXPECT_EQ(clone->AverageCount(), 2u);
    EXPECT_TRUE(clone->IsEdited(1));
    EXPECT_EQ(original->Release(), 0u);
    EXPECT_EQ(child->Release(), 0u);

    EXPECT_EQ(BeatAnalyser(nullptr).Clone(0, 0, 0, 0, 0, 0, nullptr), E_POINTER);
}

TEST(ChildData, OnlyADataChangeOfTheAnalysedChannelClearsTheAnalysis)
{
    struct Case {
        const char* name;
        ULONG event;
        LONG channel;
        // Expected number of ClearAnalysis calls, and also of RefreshTableView calls, since a
        // clear is followed by one refresh.
        int clears;
    };
    const Case cases[] = {
        {"data change of the analysed channel", 0x10000000, 2, 1},
        {"data change of another channel", 0x10000000, 1, 0},
        {"another event of the analysed channel", 0x20000000, 2, 0},
        {"no event", 0, 2, 0},
    };
    // A new document for each case keeps the two counters from carrying over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocument document;
        BeatAnalyser analyser(&document);
        EXPECT_EQ(analyser.OnChannelEvent(0, c.event, c.channel, 0), S_OK);
        EXPECT_EQ(document.clears, c.clears);
        EXPECT_EQ(document.refreshes, c.clears);
    }
}

TEST(ChildData, ChannelEventToleratesAFailingOrMissingDocument)
{
    FakeDocument document;
    document.failClear = true;
    BeatAnalyser analyser(&document);
    // The exception thrown by ClearAnalysis must not leave the call, which still reports S_OK to
    // the host. The count of 1 shows that the clear was really attempted.
    EXPECT_EQ(analyser.OnChannelEvent(0, 0x10000000, 2, 0), S_OK);
    EXPECT_EQ(document.clears, 1);

    // Without a document there is no analysed channel to compare with, so the event is accepted
    // and ignored; the old document's count stays at 1.
    analyser.SetDocument(nullptr);
    EXPECT_EQ(analyser.OnChannelEvent(0, 0x10000000, 2, 0), S_OK);
    EXPECT_EQ(document.clears, 1);
}

// --- Columns ---

std::vector<int32_t> DefaultKinds()
{
    std::vector<int32_t> kinds;
    // Columns() holds plain integers, so the enum values are converted here to let the two lists
    // be compared directly.
    for (const ParameterKind kind : TableViewOptions::DefaultColumnOrder())
        kinds.push_back(static_cast<int32_t>(kind));
    return kinds;
}

TEST(Columns, DefaultOptionsGiveTwentyColumnsInTheDefaultOrder)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);
    EXPECT_EQ(analyser.BuildColumns(), 20);
    EXPECT_EQ(analyser.Columns(), DefaultKinds());
    // Built again from scratch, not appended.
    EXPECT_EQ(analyser.BuildColumns(), 20);

    analyser.SetDocument(nullptr);
    EXPECT_EQ(analyser.BuildColumns(), 20) << "the default options without a document";
}

// Hides one flag at a time and expects the default order with just the listed kinds missing. Flag
// 6 drops the RR column, giving 19; flags 0 to 2 remove no column, so the count stays 20.
TEST(Columns, ClearedFlagsRemoveTheirColumns)
{
    struct Case {
        size_t flag;
        int32_t count;
        std::vector<ParameterKind> gone;
    };
    const Case cases[] = {
        {6, 19, {ParameterKind::RRInterval}},
        {0, 20, {}},
        {1, 20, {}},
        {2, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flag " + std::to_string(c.flag));
        FakeDocument document;
        document.settings.tableOptions.columnVisible[c.flag] = false;
        BeatAnalyser analyser(&document);
        ASSERT_EQ(analyser.BuildColumns(), c.count);
        std::vector<int32_t> expected = DefaultKinds();
        // Erasing from the default list keeps the order of the rest, so the comparison also fails
        // if hiding a column shuffles the others.
        for (const ParameterKind kind : c.gone)
            std::erase(expected, static_cast<int32_t>(kind));
        EXPECT_EQ(analyser.Columns(), expected);
    }
}

// With every flag off, these kinds still show, because visibility falls back to true where no flag
// belongs to the kind. QTInterval is the counter-check that a cleared flag does hide its column.
TEST(Columns, KindsWithoutAFlagAreAlwaysVisible)
{
    TableViewOptions options;
    options.SetDefaults();
    options.columnVisible.fill(false);
    for (const ParameterKind kind : {ParameterKind::TimeDate, ParameterKind::FirstBeat, ParameterKind::LastBeat,
                                     ParameterKind::Used, ParameterKind::Edited, static_cast<ParameterKind>(42)})
        EXPECT_TRUE(BeatAnalyser::IsParameterVisible(options, kind)) << static_cast<int>(kind);
    EXPECT_FALSE(BeatAnalyser::IsParameterVisible(options, ParameterKind::QTInterval));
}

TEST(Columns, CaptionsAndValuesFollowTheColumnKind)
{
    FakeDocument document;
    // Selects milliseconds, so that interval columns have a display scale other than 1 and a
    // forgotten scale shows up.
    document.settings.tableOptions.intervalUnits = 1;
    BeatAnalyser analyser(&document);
    Analyse(analyser, document.settings);
    analyser.BuildColumns();
    for (int32_t column = 0; column < analyser.ColumnCount(); ++column) {
        const ParameterKind kind = analyser.GetColumnKind(column);
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)));
        EXPECT_EQ(analyser.GetColumnCaption(column), analyser.GetParameterCaption(kind));
        // Time is returned as text and has its own test below.
        if (kind == ParameterKind::TimeDate)
            continue;
        double value = 0.0;
        // Numeric kinds return a default-constructed string and deliver the number through value,
        // here for the second average.
        EXPECT_EQ(analyser.GetColumnValueText(column, 1, value), KVT::String());
        const double expected = BeatAnalyser::GetParameterValue(kind, document.settings.qtcFormula,
                                                                analyser.GetAverage(1)) *
                                analyser.GetDisplayScale(kind);
        // NaN compares unequal even to itself, so a parameter that cannot be measured needs its
        // own check.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_DOUBLE_EQ(value, expected);
    }
    // With 20 columns the valid numbers are 0 to 19. Both ends are checked, since -1 would pass a
    // test of the upper bound alone.
    EXPECT_THROW(analyser.GetColumnKind(20), XKVT);
    EXPECT_THROW(analyser.GetColumnKind(-1), XKVT);
}

TEST(Columns, RRInMillisecondsIsScaled)
{
    FakeDocument document;
    document.settings.tableOptions.intervalUnits = 1;
    BeatAnalyser analyser(&document);
    Analyse(analyser, document.settings);
    double value = 0.0;
    EXPECT_EQ(analyser.FormatParameterValue(ParameterKind::RRInterval, 0, value), KVT::String());
    // Every beat has an RR of 0.75 s, so the average is 0.75 and the millisecond scale makes it
    // 750.
    EXPECT_DOUBLE_EQ(value, 750.0);
}

TEST(Columns, RowsPastTheAveragesAreBlank)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);
    Analyse(analyser, document.settings);
    // Two averages give rows 0 and 1, so 2 is the first row past the end. Such rows yield a single
    // space and NaN instead of throwing.
    for (const int32_t row : {2, 3, -1}) {
        SCOPED_TRACE(row);
        double value = 1.0;
        EXPECT_EQ(analyser.FormatParameterValue(ParameterKind::QTInterval, row, value), KVT::String(L" "));
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(analyser.FormatParameterValue(ParameterKind::TimeDate, row, value), KVT::String(L" "));
    }
}

TEST(Columns, TimeWithoutAHostIsTheAbsoluteTimeInSeconds)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);
    Analyse(analyser, document.settings);
    double value = 0.0;
    // First beat of the second average: 2 s + 4 x 0.75 s into a block that starts at 100 s.
    EXPECT_EQ(analyser.FormatParameterValue(ParameterKind::TimeDate, 1, value), KVT::String(L"105.000"));
    // The number is delivered along with the text, unlike the other kinds, which return no text.
    EXPECT_DOUBLE_EQ(value, 105.0);
}

TEST(Columns, QTcFollowsTheFormulaAndBazettWithoutADocument)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);
    Analyse(analyser, document.settings);
    // A copy, used below to compute the expected value independently of the analyser.
    const AveragedBeat average = analyser.GetAverage(0);
    double value = 0.0;
    // Dropping the document keeps the averages, so row 0 can still be formatted. The formula then
    // falls back to Bazett, and the value equals the raw parameter, that is, with no scaling
    // applied.
    analyser.SetDocument(nullptr);
    analyser.FormatParameterValue(ParameterKind::QTc, 0, value);
    EXPECT_DOUBLE_EQ(value, BeatAnalyser::GetParameterValue(ParameterKind::QTc, QTcFormula::Bazett, average));
    EXPECT_EQ(analyser.GetParameterCaption(ParameterKind::QTc), ParameterKinds::GetParameterCaption(ParameterKind::QTc, 0, KVT::String()));
}

} // namespace
