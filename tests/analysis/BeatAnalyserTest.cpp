// BeatAnalyser beyond the grouping itself: where the channel info comes from, what clearing resets, the
// parameter captions and scales it answers from the channel and the settings, and the refusals.
#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/BeatAnalyser.h"
#include "analysis/BeatList.h"
#include "analysis/DerivedCounts.h"
#include "analysis/ParameterKinds.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double Dt = 1.0 / 256.0;

// Channel info per block: units "mV" with scale 1000 in block 0, "uV" with scale 1 elsewhere, and the
// range (block + 1, -(block + 1)); every request is recorded.
class FakeDocument : public AnalysisContext {
public:
    FakeDocument()
    {
        settings.SetDefaults();
        beats.SetSampleInterval(0, Dt);
        beats.SetSampleInterval(1, Dt);
    }

    const AnalysisSettings& GetSettings() const override { return settings; }
    BeatList& GetBeatList() override { return beats; }
    double GetSampleInterval(int32_t block) const override { return beats.GetSampleInterval(block); }
    double GetBlockStartTime(int32_t block) const override { return 60.0 * block; }
    ChannelInfo GetChannelInfo(int32_t block) const override
    {
        requests.push_back(block);
        ChannelInfo info;
        info.units = KVT::String(block == 0 ? L"mV" : L"uV");
        info.scale = block == 0 ? 1000.0 : 1.0;
        info.rangeMax = block + 1.0;
        info.rangeMin = -(block + 1.0);
        return info;
    }

    AnalysisSettings settings;
    BeatList beats;
    mutable std::vector<int32_t> requests;
};

void AddGoodBeat(BeatAnalyser& analyser, const AnalysisSettings& settings, int32_t id, int32_t block,
                 double seconds)
{
    BeatMetrics beat;
    beat.id = id;
    beat.block = block;
    beat.position = std::round(seconds / Dt);
    beat.rr = 0.8;
    beat.beatClass = BeatMetrics::Good;
    const std::vector<float> window(static_cast<size_t>(DerivedCounts::BeatWindowLength(settings.preset, Dt)),
                                    0.5f);
    analyser.AddBeat(beat, settings.averagingBeats, settings.averagingMode, window, settings.averagingTime);
}

std::wstring Text(const KVT::String& s) { return s.c_str(); }

TEST(BeatAnalyserChannel, InfoIsFetchedOncePerAnalysisFromTheFirstBlock)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);

    // No average yet: the document is asked for no particular block.
    const ChannelInfo before = analyser.GetChannelInfo();
    EXPECT_EQ(document.requests, std::vector<int32_t>{AnalysisContext::AnyBlock});
    EXPECT_EQ(before.rangeMax, AnalysisContext::AnyBlock + 1.0);
    // The units answer from what was fetched: nothing yet.
    EXPECT_EQ(Text(analyser.GetChannelUnits().units), L"");
    EXPECT_EQ(analyser.GetChannelUnits().scale, 1.0);

    document.requests.clear();
    AddGoodBeat(analyser, document.settings, 0, 1, 1.0);
    AddGoodBeat(analyser, document.settings, 1, 0, 1.0); // a later block does not fetch again
    EXPECT_EQ(document.requests, std::vector<int32_t>{1});

    document.requests.clear();
    const ChannelInfo info = analyser.GetChannelInfo();
    EXPECT_TRUE(document.requests.empty());
    EXPECT_EQ(Text(info.units), L"uV");
    EXPECT_EQ(info.rangeMax, 2.0);
    EXPECT_EQ(info.rangeMin, -2.0);

    // A new analysis fetches again, for its own first block.
    analyser.ClearAverages();
    document.requests.clear();
    AddGoodBeat(analyser, document.settings, 0, 0, 1.0);
    EXPECT_EQ(document.requests, std::vector<int32_t>{0});
    EXPECT_EQ(Text(analyser.GetChannelUnits().units), L"mV");
    EXPECT_EQ(analyser.GetChannelUnits().scale, 1000.0);
}

TEST(BeatAnalyserClear, ResetsAveragesSeriesRangesAndBlocks)
{
    FakeDocument document;
    document.settings.averagingBeats = 1;
    BeatAnalyser analyser(&document);
    AddGoodBeat(analyser, document.settings, 0, 0, 1.0);
    AddGoodBeat(analyser, document.settings, 1, 1, 2.0);
    ASSERT_EQ(analyser.AverageCount(), 2u);
    ASSERT_TRUE(analyser.RRRange().valid);
    PairedSeriesData data;
    ASSERT_TRUE(analyser.GetRRvsTimeData(data));

    analyser.ClearAverages();
    EXPECT_EQ(analyser.AverageCount(), 0u);
    EXPECT_TRUE(analyser.RRSeries().empty());
    EXPECT_TRUE(analyser.QTSeries().empty());
    EXPECT_TRUE(analyser.TimeSeries().empty());
    EXPECT_TRUE(analyser.PlotX().empty());
    for (const SeriesRange& r : {analyser.RRRange(), analyser.QTRange(), analyser.TimeRange(),
                                 analyser.WaveformRange()})
        EXPECT_FALSE(r.valid);
    EXPECT_EQ(Text(analyser.GetChannelUnits().units), L"");
    EXPECT_EQ(analyser.GetChannelUnits().scale, 1.0);
    // The block maps are gone: block 1 has no averages any more.
    EXPECT_EQ(analyser.FindAverageBefore(1, 1e9), std::nullopt);

    // Ranges start empty again: the first new value is both minimum and maximum.
    AddGoodBeat(analyser, document.settings, 0, 1, 30.0);
    EXPECT_DOUBLE_EQ(analyser.TimeRange().min, 90.0);
    EXPECT_DOUBLE_EQ(analyser.TimeRange().max, 90.0);
    EXPECT_EQ(analyser.FindAverageBefore(1, 1e9), 0);
}

TEST(BeatAnalyserParameters, CaptionsAndScalesFollowChannelAndSettings)
{
    FakeDocument document;
    BeatAnalyser analyser(&document);

    // Before any average the unit text is asked of the document for no particular block (the fake answers
    // "uV" there); the scale is the fetched one, still the cleared 1.
    EXPECT_EQ(Text(analyser.GetParameterCaption(ParameterKind::RAmplitude)), L"R Amplitude (uV)");
    EXPECT_EQ(analyser.GetDisplayScale(ParameterKind::RAmplitude), 1.0);

    AddGoodBeat(analyser, document.settings, 0, 0, 1.0);
    EXPECT_EQ(Text(analyser.GetParameterCaption(ParameterKind::RAmplitude)), L"R Amplitude (mV)");
    EXPECT_EQ(analyser.GetDisplayScale(ParameterKind::RAmplitude), 1000.0);
    EXPECT_EQ(Text(analyser.GetParameterCaption(ParameterKind::QTInterval)), L"QT Interval (s)");
    EXPECT_EQ(analyser.GetDisplayScale(ParameterKind::QTInterval), 1.0);

    document.settings.tableOptions.intervalUnits = 1;
    EXPECT_EQ(Text(analyser.GetParameterCaption(ParameterKind::QTInterval)), L"QT Interval (ms)");
    EXPECT_EQ(analyser.GetDisplayScale(ParameterKind::QTInterval), 1000.0);
}

TEST(BeatAnalyserParameters, QTcFunctionOfTheDocumentsFormula)
{
    EXPECT_EQ(BeatAnalyser::GetQTcFunction(nullptr), &ParameterKinds::QTcBazett);
    FakeDocument document;
    document.settings.qtcFormula = QTcFormula::Fridericia;
    EXPECT_EQ(BeatAnalyser::GetQTcFunction(&document), &ParameterKinds::QTcFridericia);
}

TEST(BeatAnalyserRefusals, WithoutDocumentOrAverage)
{
    BeatAnalyser analyser(nullptr);
    BeatMetrics beat;
    beat.beatClass = BeatMetrics::Good;
    const std::vector<float> window(10, 1.0f);
    EXPECT_THROW(analyser.AddBeat(beat, 4, AveragingMode::ByBeats, window, 10.0), XKVT);
    EXPECT_EQ(analyser.AverageCount(), 0u);
    EXPECT_THROW(analyser.GetAverage(0), XKVT);
    EXPECT_TRUE(std::isnan(analyser.ValueAtTime(0, 0.0)));
    analyser.CheckGroupEnd(1000); // nothing to close, nothing to read
    analyser.FinishGroup();
    EXPECT_EQ(Text(analyser.GetChannelInfo().units), L"");
}

} // namespace
