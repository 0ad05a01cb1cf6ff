// Beat averaging: how beats are grouped into averages in the three modes, what a closed average holds, the
// series and ranges, and the lookups over the averages. The sample rate is 256 Hz so that every time used
// here (2 s, 9 s, 10 s, 20 s ...) is a whole number of samples in binary arithmetic.
#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/AveragedBeat.h"
#include "analysis/BeatAnalyser.h"
#include "analysis/BeatList.h"
#include "analysis/DerivedCounts.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double Dt = 1.0 / 256.0;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

class FakeDocument : public AnalysisContext {
public:
    FakeDocument()
    {
        settings.SetDefaults();
        for (int32_t block = 0; block < 4; ++block)
            beats.SetSampleInterval(block, Dt);
    }

    const AnalysisSettings& GetSettings() const override { return settings; }
    BeatList& GetBeatList() override { return beats; }
    double GetSampleInterval(int32_t block) const override { return beats.GetSampleInterval(block); }
    double GetBlockStartTime(int32_t block) const override
    {
        const auto found = startTimes.find(block);
        return found == startTimes.end() ? 0.0 : found->second;
    }
    ChannelInfo GetChannelInfo(int32_t block) const override
    {
        channelInfoRequests.push_back(block);
        ChannelInfo info;
        info.units = KVT::String(L"mV");
        info.scale = 1000.0 + block;
        return info;
    }

    AnalysisSettings settings;
    BeatList beats;
    std::map<int32_t, double> startTimes;
    mutable std::vector<int32_t> channelInfoRequests;
};

// A beat window of the settings' length with R at its alignment index: P, QRS and T waves of amplitude
// proportional to `scale`, on a baseline `offset`.
std::vector<float> MakeWindow(const DetectionPreset& preset, float scale, float offset = 0.0f)
{
    const int32_t pre = DerivedCounts::SamplesBeforeR(preset, Dt);
    const int32_t n = DerivedCounts::BeatWindowLength(preset, Dt);
    std::vector<float> window(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double t = (i - pre) * Dt;
        const auto wave = [t](double centre, double width, double height) {
            return height * std::exp(-0.5 * std::pow((t - centre) / width, 2));
        };
        const double beat = wave(-0.16, 0.02, 0.15) + wave(0.0, 0.012, 1.0) + wave(0.25, 0.04, 0.3);
        window[static_cast<size_t>(i)] = offset + scale * static_cast<float>(beat);
    }
    return window;
}

// One step of a run: a beat at `seconds` of its block, or the end of the block's analysed data there.
struct Step {
    bool blockEnd = false;
    int32_t block = 0;
    double seconds = 0.0;
    int32_t beatClass = BeatMetrics::Good;
    double rr = 0.8;
};

Step Good(int32_t block, double seconds, double rr = 0.8) { return {false, block, seconds, BeatMetrics::Good, rr}; }
Step Rejected(int32_t block, double seconds) { return {false, block, seconds, BeatMetrics::RejectedBoth, 0.3}; }
Step End(int32_t block, double seconds) { return {true, block, seconds, 0, 0.0}; }

double Position(double seconds) { return std::round(seconds / Dt); }

// Feeds the steps to the analyser as the document does: beats numbered from 0, the settings' averaging
// values, CheckGroupEnd at block ends. Good beat k has amplitude 1 + k / 10.
void Feed(BeatAnalyser& analyser, const FakeDocument& document, const std::vector<Step>& steps)
{
    const AnalysisSettings& s = document.settings;
    int32_t id = 0;
    for (const Step& step : steps) {
        if (step.blockEnd) {
            analyser.CheckGroupEnd(Position(step.seconds));
            continue;
        }
        BeatMetrics beat;
        beat.id = id;
        beat.block = step.block;
        beat.position = Position(step.seconds);
        beat.rr = step.rr;
        beat.beatClass = step.beatClass;
        const auto window = MakeWindow(s.preset, 1.0f + 0.1f * static_cast<float>(id));
        analyser.AddBeat(beat, s.averagingBeats, s.averagingMode, window, s.averagingTime);
        ++id;
    }
}

struct ExpectedAverage {
    int32_t state;
    int32_t firstBeat;
    int32_t lastBeat;
    int32_t beatsUsed;
    int32_t block;
};

struct GroupingCase {
    std::string name;
    AveragingMode mode;
    int32_t beats;
    double time;
    std::vector<Step> steps;
    std::vector<ExpectedAverage> expected;
};

std::ostream& operator<<(std::ostream& out, const GroupingCase& c) { return out << c.name; }

class AveragingGrouping : public testing::TestWithParam<GroupingCase> {};

TEST_P(AveragingGrouping, FormsTheExpectedAverages)
{
    const GroupingCase& c = GetParam();
    FakeDocument document;
    document.settings.averagingMode = c.mode;
    document.settings.averagingBeats = c.beats;
    document.settings.averagingTime = c.time;
    BeatAnalyser analyser(&document);
    Feed(analyser, document, c.steps);

    ASSERT_EQ(analyser.AverageCount(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE("average " + std::to_string(i));
        const AveragedBeat& a = analyser.GetAverage(i);
        const ExpectedAverage& e = c.expected[i];
        EXPECT_EQ(a.state, e.state);
        EXPECT_EQ(a.firstBeat, e.firstBeat);
        EXPECT_EQ(a.lastBeat, e.lastBeat);
        EXPECT_EQ(a.beatsUsed, e.beatsUsed);
        EXPECT_EQ(a.block, e.block);
        // An open average keeps its sums; RR and QT enter the series only when it closes.
        EXPECT_EQ(std::isnan(analyser.RRSeries()[i]), a.state != AveragedBeat::Analysed);
    }
    EXPECT_EQ(analyser.RRSeries().size(), c.expected.size());
    EXPECT_EQ(analyser.QTSeries().size(), c.expected.size());
    EXPECT_EQ(analyser.TimeSeries().size(), c.expected.size());
}

constexpr int32_t Open = AveragedBeat::Open;
constexpr int32_t Empty = AveragedBeat::ClosedEmpty;
constexpr int32_t Done = AveragedBeat::Analysed;

INSTANTIATE_TEST_SUITE_P(
    Modes, AveragingGrouping,
    testing::Values(
        // The third beat is rejected: the first group still closes after four beats, three of them used;
        // the second has three beats when the block ends and stays open.
        GroupingCase{"ByBeatsWithRejectedBeat",
                     AveragingMode::ByBeats,
                     4,
                     10.0,
                     {Good(0, 1), Good(0, 2), Rejected(0, 3), Good(0, 4), Good(0, 5), Good(0, 6), Good(0, 7),
                      End(0, 8)},
                     {{Done, 0, 3, 3, 0}, {Open, 4, 6, 3, 0}}},
        // A change of block leaves the short group of block 0 open and starts a new one.
        GroupingCase{"ByBeatsAcrossBlocks",
                     AveragingMode::ByBeats,
                     4,
                     10.0,
                     {Good(0, 1), Good(0, 2), End(0, 3), Good(1, 1), Good(1, 2), Good(1, 3), Good(1, 4)},
                     {{Open, 0, 1, 2, 0}, {Done, 2, 5, 4, 1}}},
        // Beats at 2 s and 9 s share the window [0, 10 s); the beat at 11 s closes it and opens [10, 20 s),
        // which stays open at 15 s.
        GroupingCase{"ByTime",
                     AveragingMode::ByTime,
                     4,
                     10.0,
                     {Good(0, 2), Good(0, 9), Good(0, 11), End(0, 15)},
                     {{Done, 0, 1, 2, 0}, {Open, 2, 2, 1, 0}}},
        // The second window ends at 20 s: a beat one sample before it joins, a beat at 20 s starts the next.
        GroupingCase{"ByTimeWindowEndsAtNextMultiple",
                     AveragingMode::ByTime,
                     4,
                     10.0,
                     {Good(0, 2), Good(0, 9), Good(0, 11), Good(0, 20 - Dt), Good(0, 20)},
                     {{Done, 0, 1, 2, 0}, {Done, 2, 3, 2, 0}, {Open, 4, 4, 1, 0}}},
        // At a block end the open window closes only when the analysed data reached its end.
        GroupingCase{"ByTimeBlockEndAtWindowEnd",
                     AveragingMode::ByTime,
                     4,
                     10.0,
                     {Good(0, 2), Good(0, 9), End(0, 10)},
                     {{Done, 0, 1, 2, 0}}},
        GroupingCase{"ByTimeBlockEndBeforeWindowEnd",
                     AveragingMode::ByTime,
                     4,
                     10.0,
                     {Good(0, 2), Good(0, 9), End(0, 10 - Dt)},
                     {{Open, 0, 1, 2, 0}}},
        // The window is counted from the block start: a new block restarts at its own multiples.
        GroupingCase{"ByTimeNewBlockStartsNewWindow",
                     AveragingMode::ByTime,
                     4,
                     10.0,
                     {Good(0, 2), End(0, 5), Good(1, 3), Good(1, 9), Good(1, 10)},
                     {{Open, 0, 0, 1, 0}, {Done, 1, 2, 2, 1}, {Open, 3, 3, 1, 1}}},
        // One average per block, closed at the block end whatever the beat count.
        GroupingCase{"ByBlock",
                     AveragingMode::ByBlock,
                     2,
                     10.0,
                     {Good(0, 1), Good(0, 25), Good(0, 50), End(0, 60), Good(1, 1), Rejected(1, 2), End(1, 3)},
                     {{Done, 0, 2, 3, 0}, {Done, 3, 4, 1, 1}}},
        GroupingCase{"AllRejectedGroup",
                     AveragingMode::ByBeats,
                     3,
                     10.0,
                     {Rejected(0, 1), Rejected(0, 2), Rejected(0, 3), Good(0, 4)},
                     {{Empty, 0, 2, 0, 0}, {Open, 3, 3, 1, 0}}},
        // Without a usable averaging time there is no time window: nothing closes by time, and nothing is
        // divided by zero or converted from infinity.
        GroupingCase{"ByTimeZeroTime",
                     AveragingMode::ByTime,
                     4,
                     0.0,
                     {Good(0, 2), Good(0, 200), End(0, 1e7)},
                     {{Open, 0, 1, 2, 0}}},
        GroupingCase{"ByTimeNegativeTime",
                     AveragingMode::ByTime,
                     4,
                     -10.0,
                     {Good(0, 2), Good(0, 200), End(0, 1e7)},
                     {{Open, 0, 1, 2, 0}}},
        GroupingCase{"ByTimeNaNTime",
                     AveragingMode::ByTime,
                     4,
                     NaN,
                     {Good(0, 2), Good(0, 200), End(0, 1e7)},
                     {{Open, 0, 1, 2, 0}}},
        GroupingCase{"ByTimeInfiniteTime",
                     AveragingMode::ByTime,
                     4,
                     Inf,
                     {Good(0, 2), Good(0, 200), End(0, 1e7)},
                     {{Open, 0, 1, 2, 0}}}),
    [](const testing::TestParamInfo<GroupingCase>& info) { return info.param.name; });

TEST(Averaging, ZeroSampleIntervalGivesNoTimeWindowAndRefusesTheSearch)
{
    FakeDocument document;
    document.settings.averagingMode = AveragingMode::ByTime;
    document.beats.SetSampleInterval(2, 0.0);
    document.startTimes[2] = 7.0;
    BeatAnalyser analyser(&document);
    const auto window = MakeWindow(document.settings.preset, 1.0f);
    BeatMetrics beat;
    beat.block = 2;
    beat.position = 1000;
    beat.beatClass = BeatMetrics::Good;
    for (int32_t id = 0; id < 3; ++id) {
        beat.id = id;
        beat.position += 1000;
        analyser.AddBeat(beat, 4, AveragingMode::ByTime, window, 10.0);
    }
    analyser.CheckGroupEnd(1e9);
    ASSERT_EQ(analyser.AverageCount(), 1u);
    EXPECT_EQ(analyser.GetAverage(0).state, AveragedBeat::Open);
    EXPECT_EQ(analyser.GetAverage(0).time, 7.0);

    // Closing needs the sample interval for the fiducial search: refused with the average left open and
    // its sums intact.
    EXPECT_THROW(analyser.FinishGroup(), XKVT);
    const AveragedBeat& a = analyser.GetAverage(0);
    EXPECT_EQ(a.state, AveragedBeat::Open);
    EXPECT_EQ(a.beatsUsed, 3);
    EXPECT_FLOAT_EQ(a.waveform[0], 3 * window[0]);
}

// A closed average: the mean of its good beats' windows, window extremes over all its beats, absolute
// time from the block start, and its series entries.
TEST(Averaging, ClosedAverageHoldsMeanExtremesTimeAndSeries)
{
    FakeDocument document;
    document.startTimes[1] = 100.0;
    BeatAnalyser analyser(&document);
    const DetectionPreset& preset = document.settings.preset;

    const std::vector<float> good1 = MakeWindow(preset, 1.0f, 0.1f);
    const std::vector<float> good2 = MakeWindow(preset, 2.0f, -0.2f);
    // A rejected beat with extremes beyond both good ones: it widens the extremes but is not summed.
    std::vector<float> rejected = MakeWindow(preset, 0.5f);
    rejected[3] = 7.0f;
    rejected[150] = -5.0f;

    BeatMetrics beat;
    beat.block = 1;
    beat.id = 10;
    beat.position = 2 * 256;
    beat.rr = 0.7;
    beat.beatClass = BeatMetrics::Good;
    analyser.AddBeat(beat, 3, AveragingMode::ByBeats, good1, 10.0);
    beat.id = 11;
    beat.position += 200;
    beat.rr = 0.3;
    beat.beatClass = BeatMetrics::RejectedActivityNoise;
    analyser.AddBeat(beat, 3, AveragingMode::ByBeats, rejected, 10.0);
    beat.id = 12;
    beat.position += 200;
    beat.rr = 0.9;
    beat.beatClass = BeatMetrics::Good;
    analyser.AddBeat(beat, 3, AveragingMode::ByBeats, good2, 10.0);

    ASSERT_EQ(analyser.AverageCount(), 1u);
    const AveragedBeat& a = analyser.GetAverage(0);
    EXPECT_EQ(a.state, AveragedBeat::Analysed);
    EXPECT_EQ(a.firstBeat, 10);
    EXPECT_EQ(a.lastBeat, 12);
    EXPECT_EQ(a.beatsUsed, 2);
    EXPECT_DOUBLE_EQ(a.rrSum, 1.6);
    EXPECT_EQ(a.firstPosition, 512.0);
    EXPECT_DOUBLE_EQ(a.time, 102.0);
    EXPECT_EQ(a.windowMax, 7.0f);
    EXPECT_EQ(a.windowMin, -5.0f);
    ASSERT_EQ(a.waveform.size(), good1.size());
    for (size_t i = 0; i < good1.size(); ++i)
        ASSERT_FLOAT_EQ(a.waveform[i], (good1[i] + good2[i]) / 2.0f) << "sample " << i;
    // The synthetic beat has a clear R peak at its alignment point.
    EXPECT_TRUE(a.points[AveragedBeat::R].valid);
    EXPECT_NEAR(a.points[AveragedBeat::R].time, 0.0, Dt);

    EXPECT_FLOAT_EQ(analyser.RRSeries()[0], 0.8f);
    EXPECT_FLOAT_EQ(analyser.TimeSeries()[0], 102.0f);
    EXPECT_TRUE(analyser.RRRange().valid);
    EXPECT_DOUBLE_EQ(analyser.RRRange().min, 0.8);
    EXPECT_DOUBLE_EQ(analyser.RRRange().max, 0.8);
    const auto [low, high] = std::ranges::minmax_element(a.waveform);
    EXPECT_EQ(analyser.WaveformRange().min, *low);
    EXPECT_EQ(analyser.WaveformRange().max, *high);
}

// The window extremes are those of the first smallest and the last largest sample in order, also where a
// NaN or the sign of a zero decides: 40 samples 1 .. 5 repeating, with the changes below.
TEST(Averaging, WindowExtremesFollowTheSamplesInOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* label;
        std::vector<std::pair<size_t, float>> changes;
        float min, max; // as the average keeps them
        bool minNegative, maxNegative;
    } cases[] = {
        {"plain", {}, 1.0f, 5.0f, false, false},
        // A NaN in the middle is passed over; as the last sample it is the last largest, which the
        // average's running maximum (from -FLT_MAX) does not take.
        {"NaN inside", {{17, nan}}, 1.0f, 5.0f, false, false},
        {"NaN last", {{39, nan}}, 1.0f, -FLT_MAX, false, true},
        // -0 before +0: the first smallest is -0.
        {"zeros, -0 first", {{3, -0.0f}, {10, 0.0f}}, 0.0f, 5.0f, true, false},
        {"zeros, +0 first", {{3, 0.0f}, {10, -0.0f}}, 0.0f, 5.0f, false, false},
    };
    for (const auto& c : cases) {
        std::vector<float> window(40);
        for (size_t i = 0; i < window.size(); ++i)
            window[i] = 1.0f + static_cast<float>(i % 5);
        for (const auto& [at, value] : c.changes)
            window[at] = value;
        FakeDocument document;
        BeatAnalyser analyser(&document);
        BeatMetrics beat;
        beat.beatClass = BeatMetrics::RejectedActivityNoise;
        analyser.AddBeat(beat, 1, AveragingMode::ByBeats, window, 10.0);
        const AveragedBeat& a = analyser.GetAverage(0);
        EXPECT_EQ(a.windowMin, c.min) << c.label;
        EXPECT_EQ(a.windowMax, c.max) << c.label;
        EXPECT_EQ(std::signbit(a.windowMin), c.minNegative) << c.label;
        EXPECT_EQ(std::signbit(a.windowMax), c.maxNegative) << c.label;
    }
    // Negative samples with zeros as the largest: +0 then -0, the last largest is -0.
    std::vector<float> negative(40, -2.0f);
    negative[5] = 0.0f;
    negative[20] = -0.0f;
    FakeDocument document;
    BeatAnalyser analyser(&document);
    BeatMetrics beat;
    beat.beatClass = BeatMetrics::RejectedActivityNoise;
    analyser.AddBeat(beat, 1, AveragingMode::ByBeats, negative, 10.0);
    EXPECT_EQ(analyser.GetAverage(0).windowMax, 0.0f);
    EXPECT_TRUE(std::signbit(analyser.GetAverage(0).windowMax));
}

TEST(Averaging, AllRejectedGroupHasNoWaveformPointsOrIntervals)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);
    std::vector<float> window = MakeWindow(document.settings.preset, 1.0f);
    window[0] = -3.0f;
    BeatMetrics beat;
    beat.beatClass = BeatMetrics::RejectedFormFactorRR;
    for (int32_t id = 0; id < 2; ++id) {
        beat.id = id;
        beat.position = 300 + 200 * id;
        analyser.AddBeat(beat, 2, AveragingMode::ByBeats, window, 10.0);
    }
    ASSERT_EQ(analyser.AverageCount(), 1u);
    const AveragedBeat& a = analyser.GetAverage(0);
    EXPECT_EQ(a.state, AveragedBeat::ClosedEmpty);
    EXPECT_TRUE(a.waveform.empty());
    for (const FiducialPoint& p : a.points)
        EXPECT_FALSE(p.valid);
    // Its windows still count for the extremes.
    EXPECT_EQ(a.windowMin, -3.0f);
    EXPECT_TRUE(std::isnan(analyser.RRSeries()[0]));
    EXPECT_TRUE(std::isnan(analyser.QTSeries()[0]));
    EXPECT_FALSE(analyser.RRRange().valid);
    EXPECT_FALSE(analyser.QTRange().valid);
    EXPECT_FALSE(analyser.WaveformRange().valid);
    // The time of an empty average still counts.
    EXPECT_TRUE(analyser.TimeRange().valid);
}

TEST(Averaging, RangesCoverTheClosedAveragesOnly)
{
    FakeDocument document;
    document.settings.averagingBeats = 2;
    BeatAnalyser analyser(&document);
    // Averages of mean RR 0.6, 1.0 and an open one with RR 0.2 that must not enter the ranges.
    Feed(analyser, document,
        {Good(0, 1, 0.5), Good(0, 2, 0.7), Good(0, 3, 1.1), Good(0, 4, 0.9), Good(0, 5, 0.2)});
    ASSERT_EQ(analyser.AverageCount(), 3u);
    const SeriesRange rr = analyser.RRRange();
    EXPECT_TRUE(rr.valid);
    EXPECT_DOUBLE_EQ(rr.min, 0.6);
    EXPECT_DOUBLE_EQ(rr.max, 1.0);
    const SeriesRange time = analyser.TimeRange();
    EXPECT_DOUBLE_EQ(time.min, 1.0);
    EXPECT_DOUBLE_EQ(time.max, 3.0);
    EXPECT_FLOAT_EQ(analyser.TimeSeries()[2], 5.0f);

    // The synthetic beats have a QT interval; its range is the range of the closed averages' entries.
    const std::vector<float>& qt = analyser.QTSeries();
    EXPECT_TRUE(std::isnan(qt[2]));
    ASSERT_TRUE(analyser.QTRange().valid);
    EXPECT_FLOAT_EQ(static_cast<float>(analyser.QTRange().min), std::min(qt[0], qt[1]));
    EXPECT_FLOAT_EQ(static_cast<float>(analyser.QTRange().max), std::max(qt[0], qt[1]));
}

TEST(Averaging, FinishGroupClosesAnAverageOnce)
{
    FakeDocument document;
    document.settings.averagingBeats = 5;
    BeatAnalyser analyser(&document);
    Feed(analyser, document, {Good(0, 1), Good(0, 2)});
    analyser.FinishGroup();
    const std::vector<float> mean = analyser.GetAverage(0).waveform;
    EXPECT_EQ(analyser.GetAverage(0).state, AveragedBeat::Analysed);
    // Finishing again (the document's re-averaging closes the last average) must not divide again.
    analyser.FinishGroup();
    EXPECT_EQ(analyser.GetAverage(0).waveform, mean);
    // The next beat opens a new average.
    BeatMetrics beat;
    beat.id = 2;
    beat.position = Position(3);
    beat.beatClass = BeatMetrics::Good;
    analyser.AddBeat(beat, 5, AveragingMode::ByBeats, MakeWindow(document.settings.preset, 1.0f), 10.0);
    EXPECT_EQ(analyser.AverageCount(), 2u);
}

// Four blocks: block 0 with averages 0 (beats 0-1, from sample 100) and 1 (beats 2-3, from 600); block 1
// without beats; block 2 with averages 2 (beats 5-6, from 50) and 3 (beats 7-8, from 300), its first beat
// 4 never averaged (first of its block); block 3 without beats.
class AveragingLookup : public testing::Test {
protected:
    void SetUp() override
    {
        const auto window = MakeWindow(document.settings.preset, 1.0f);
        const auto add = [&](int32_t id, int32_t block, double position) {
            BeatMetrics beat;
            beat.id = id;
            beat.block = block;
            beat.position = position;
            beat.beatClass = BeatMetrics::Good;
            analyser.AddBeat(beat, 2, AveragingMode::ByBeats, window, 10.0);
        };
        add(0, 0, 100);
        add(1, 0, 300);
        add(2, 0, 600);
        add(3, 0, 800);
        add(5, 2, 50);
        add(6, 2, 200);
        add(7, 2, 300);
        add(8, 2, 400);
        ASSERT_EQ(analyser.AverageCount(), 4u);
    }

    FakeDocument document;
    BeatAnalyser analyser{&document};
};

TEST_F(AveragingLookup, FindAverageBeforeStaysInItsBlock)
{
    struct Case {
        int32_t block;
        double position;
        std::optional<int32_t> expected;
    };
    const Case cases[] = {
        // Block 1 has no averages: block 0's search must not run on into block 2.
        {0, 1e9, 1},
        {0, 601, 1},
        {0, 600, 0}, // strictly before
        {0, 100, std::nullopt},
        {1, 1e9, std::nullopt},
        {2, 1e9, 3},
        {2, 300, 2},
        {2, 50, std::nullopt},
        {3, 1e9, std::nullopt},
        {-1, 1e9, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analyser.FindAverageBefore(c.block, c.position), c.expected)
            << "block " << c.block << ", position " << c.position;
}

TEST_F(AveragingLookup, FindAverageAtTimeGivesTheNextAverage)
{
    struct Case {
        int32_t block;
        double position;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 100, 1}, // the first average that starts after the position
        {0, 599, 1},
        {0, 600, 2}, // after the block's last average
        {1, 0, 2},   // a block without averages: the first average after it
        {2, 49, 2},
        {2, 300, 4},
        {3, 0, 4}, // after the last averaged block: the number of averages
        {-1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analyser.FindAverageAtTime(c.block, c.position), c.expected)
            << "block " << c.block << ", position " << c.position;
}

TEST_F(AveragingLookup, FindAverageContainingBeat)
{
    const std::pair<int32_t, std::optional<int32_t>> cases[] = {
        {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, std::nullopt}, {5, 2}, {8, 3}, {9, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(analyser.FindAverageContainingBeat(id), expected) << "beat " << id;
}

TEST(AveragingLookupEmpty, AnswersWithoutAverages)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);
    EXPECT_EQ(analyser.FindAverageAtTime(0, 100), 0);
    EXPECT_EQ(analyser.FindAverageBefore(0, 100), std::nullopt);
    EXPECT_EQ(analyser.FindAverageContainingBeat(0), std::nullopt);
    EXPECT_THROW(analyser.GetAverage(0), XKVT);
}

TEST(AveragingPairedSeries, KeepsOnlyPairsWithoutNaN)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> rr = {0.8f, nan, 0.9f};
    const std::vector<float> qt = {0.35f, 0.36f, nan};
    EXPECT_EQ(analyser.BuildPairedSeries(rr, qt), 1);
    EXPECT_EQ(analyser.PlotX(), std::vector<float>{0.8f});
    EXPECT_EQ(analyser.PlotY(), std::vector<float>{0.35f});
    EXPECT_EQ(analyser.PlotAverages(), std::vector<int32_t>{0});
    // A pair after a gap keeps the index of its own average.
    EXPECT_EQ(analyser.BuildPairedSeries(rr, std::vector<float>{nan, 0.36f, 0.37f}), 1);
    EXPECT_EQ(analyser.PlotAverages(), std::vector<int32_t>{2});
    EXPECT_EQ(analyser.PlotX(), std::vector<float>{0.9f});

    // The shorter series sets the length; the previous pairs are replaced.
    const std::vector<float> x = {1.0f, 2.0f, 3.0f};
    const std::vector<float> y = {4.0f, 5.0f};
    EXPECT_EQ(analyser.BuildPairedSeries(x, y), 2);
    EXPECT_EQ(analyser.PlotX(), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(analyser.PlotY(), (std::vector<float>{4.0f, 5.0f}));
}

TEST(AveragingPairedSeries, IntervalPlotDataFromTheSeries)
{
    FakeDocument document;
    document.settings.averagingBeats = 2;
    BeatAnalyser analyser(&document);

    // Only an open average: nothing to hand, and the plot's data stay as they were.
    Feed(analyser, document, {Good(0, 1, 0.5)});
    PairedSeriesData data;
    data.count = -7;
    EXPECT_FALSE(analyser.GetRRvsTimeData(data));
    EXPECT_FALSE(analyser.GetQTvsRRData(data));
    EXPECT_FALSE(analyser.GetQTvsTimeData(data));
    EXPECT_EQ(data.count, -7);

    analyser.ClearAverages();
    Feed(analyser, document, {Good(0, 1, 0.5), Good(0, 2, 0.7), Good(0, 3, 1.1), Good(0, 4, 0.9), Good(0, 5, 0.2)});
    ASSERT_TRUE(analyser.GetRRvsTimeData(data));
    ASSERT_EQ(data.count, 2); // the open third average has no RR yet
    EXPECT_EQ(data.xs, analyser.PlotX().data());
    EXPECT_EQ(data.ys, analyser.PlotY().data());
    EXPECT_EQ(data.averages, analyser.PlotAverages().data());
    EXPECT_FLOAT_EQ(data.xs[0], 1.0f);
    EXPECT_FLOAT_EQ(data.ys[0], 0.6f);
    EXPECT_FLOAT_EQ(data.xs[1], 3.0f);
    EXPECT_FLOAT_EQ(data.ys[1], 1.0f);
    EXPECT_EQ(data.indexBase, 0);
    EXPECT_EQ(data.colour, 0xFFu);
}

} // namespace
