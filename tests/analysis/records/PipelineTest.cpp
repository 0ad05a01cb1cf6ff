// The whole analysis over a real recording, driven the way the document drives it block by block:
// detector settings as six-digit text, Start, Step in 1 % steps taking the queued beats after each, every
// beat but the block's first read from the host, classified and averaged, the group end checked at the
// block's end. The fiducial results of the averages must be those of a normal adult ECG.
#include "DetectorHost.h"
#include "PipelineContext.h"

#include "analysis/AveragedBeat.h"
#include "analysis/BeatAnalyser.h"
#include "analysis/BeatClassStore.h"
#include "analysis/BeatDetector.h"
#include "analysis/DerivedCounts.h"
#include "analysis/ParameterKinds.h"
#include "analysis/PlexaBuffer.h"
#include "analysis/Statistics.h"
#include "host/calc/HostCalcClass.h"
#include "host/recording/WfdbRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The detector settings text of a preset: classic locale, six significant digits, tab separated.
std::wstring SettingsText(const DetectionPreset& preset)
{
    std::wostringstream text;
    text.imbue(std::locale::classic());
    text << preset.qrsWidth << L'\t' << preset.minRRInterval << L'\t' << preset.maxPRPlusPreP << L'\t'
         << preset.maxRT << L'\t' << static_cast<int32_t>(preset.alignment);
    return text.str();
}

// What one run over a block leaves in the engine's owner, store and analyser.
struct Pipeline {
    explicit Pipeline(std::shared_ptr<hostrec::Recording> recording)
        : document(hostrec::DataDocument::Create(recording)), context(recording), store(context),
          analyser(&context)
    {
        analyser.ClearAverages();
    }

    KVT::COMPtr<hostrec::DataDocument> document;
    PipelineContext context;
    BeatClassStore store;
    BeatAnalyser analyser;
    int32_t nextBeatId = 0;
};

// Numbers, classifies and averages the beats the detector has queued, oldest first.
void AnalyseQueued(Pipeline& p, BeatDetector& detector, int32_t block)
{
    const AnalysisSettings& settings = p.context.settings;
    const double dt = p.context.beats.GetSampleInterval(block);
    const int32_t before = DerivedCounts::SamplesBeforeR(settings.preset, dt);
    std::vector<float> window(static_cast<std::size_t>(DerivedCounts::BeatWindowLength(settings.preset, dt)));
    for (; detector.QueuedCount() > 0; detector.PopFront()) {
        BeatMetrics beat = detector.Front();
        beat.id = p.nextBeatId;
        beat.block = block;
        if (beat.beatClass != BeatMetrics::FirstInBlock) {
            PlexaBuffer buffer(p.document.Get(), settings.channel);
            buffer.Read(static_cast<int32_t>(std::trunc(beat.position - before)), block, window);
            p.store.Classify(window, beat);
            p.analyser.AddBeat(beat, settings.averagingBeats, settings.averagingMode, window,
                               settings.averagingTime);
        }
        p.context.beats.Append(beat);
        ++p.nextBeatId;
    }
}

// One block from its start to its end in steps of 1 % of its samples.
void RunBlock(Pipeline& p, const hostrec::Recording& recording, int32_t block)
{
    const AnalysisSettings& settings = p.context.settings;
    const hostrec::Block& data = recording.blocks.at(static_cast<std::size_t>(block));
    const double dt = data.sampleInterval;
    p.store.SetSampleInterval(block, dt);
    p.context.beats.SetSampleInterval(block, dt);

    KVT::COMPtr<ISampleStream> reader = OpenBlockReader(p.document.Get(), settings.channel, block);
    KVT::COMPtr<IPlexaChannelData> channelData;
    ASSERT_EQ(p.document->GetChannelData(settings.channel, block, channelData.ReleaseAndGetAddressOf()), S_OK);

    BeatDetector detector(p.document.Get());
    detector.ParseSettings(SettingsText(settings.preset).c_str());
    int32_t start = 0;
    const auto end = static_cast<int32_t>(data.SampleCount(static_cast<std::size_t>(settings.channel)));
    const int32_t step = std::max(end / 100, 1);
    detector.Start(reader.Get(), channelData.Get(), start, block, dt);
    AnalyseQueued(p, detector, block);
    while (start < end) {
        start = std::min(end, start + step);
        detector.Step(start);
        AnalyseQueued(p, detector, block);
    }
    detector.Stop();
    p.analyser.CheckGroupEnd(end);
}

double MedianOf(std::vector<float> values)
{
    return values.empty() ? std::numeric_limits<double>::quiet_NaN() : Median(values);
}

TEST(Pipeline, Record100AveragesGiveAdultIntervals)
{
    const std::filesystem::path path = std::filesystem::path(CARDIVUE_DATA_DIR) / "100";
    if (!std::filesystem::exists(path.string() + ".hea"))
        GTEST_SKIP() << "no record 100 in " << CARDIVUE_DATA_DIR;

    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path));
    ASSERT_FALSE(recording->blocks.empty());
    ASSERT_EQ(hostcalc::RegisterChannelCalcService(GetClassRegistry(), GetChannelCalcInterfaceKey()), S_OK);

    Pipeline p(recording);
    // Lead V5 (the second signal). On MLII of this record the T wave is small and returns to the T-P level
    // only 0.45-0.50 s after R, beyond the Human preset's 0.4 s window, so its QT is rarely found there.
    p.context.settings.channel = 1;
    ASSERT_EQ(p.context.settings.averagingMode, AveragingMode::ByBeats);
    RunBlock(p, *recording, 0);
    if (HasFatalFailure())
        return;

    // Only the block's first beat stays out of classification, and the beat list is in detection order.
    const BeatList& beats = p.context.beats;
    ASSERT_GT(beats.Count(), 2200u);
    EXPECT_EQ(beats[0].beatClass, BeatMetrics::FirstInBlock);
    for (std::size_t i = 0; i < beats.Count(); ++i) {
        ASSERT_EQ(beats[i].id, static_cast<int32_t>(i));
        if (i > 0) {
            ASSERT_NE(beats[i].beatClass, BeatMetrics::FirstInBlock) << "beat " << i;
            ASSERT_GT(beats[i].position, beats[i - 1].position) << "beat " << i;
        }
    }
    EXPECT_EQ(p.store.TotalCount(), static_cast<int32_t>(beats.Count() - 1));

    // Groups of four beats; a group short of its beats at the block's end stays open.
    const std::size_t averaging = static_cast<std::size_t>(p.context.settings.averagingBeats);
    const std::size_t averageCount = p.analyser.AverageCount();
    EXPECT_EQ(averageCount, (beats.Count() - 1 + averaging - 1) / averaging);

    std::vector<float> qt;
    std::vector<float> qrs;
    std::vector<float> pr;
    std::size_t analysed = 0;
    std::size_t analysedWithQT = 0;
    for (const AveragedBeat& average : p.analyser.Averages()) {
        if (average.state != AveragedBeat::Analysed)
            continue;
        ++analysed;
        const double q = ParameterKinds::QTInterval(average);
        const double w = ParameterKinds::QRSInterval(average);
        const double r = ParameterKinds::PRInterval(average);
        if (!std::isnan(q)) {
            ++analysedWithQT;
            qt.push_back(static_cast<float>(q));
        }
        if (!std::isnan(w))
            qrs.push_back(static_cast<float>(w));
        if (!std::isnan(r))
            pr.push_back(static_cast<float>(r));
    }
    const double medianQT = MedianOf(qt);
    const double medianQRS = MedianOf(qrs);
    const double medianPR = MedianOf(pr);
    std::printf("record 100: %zu beats, %d good, %zu averages, %zu analysed (%zu with QT); median QT %.4f s "
                "(%zu), QRS %.4f s (%zu), PR %.4f s (%zu)\n",
                beats.Count(), p.store.GoodCount(), averageCount, analysed, analysedWithQT, medianQT, qt.size(),
                medianQRS, qrs.size(), medianPR, pr.size());

    EXPECT_GE(static_cast<double>(analysedWithQT), 0.9 * static_cast<double>(averageCount));
    EXPECT_GE(medianQRS, 0.06);
    EXPECT_LE(medianQRS, 0.12);
    EXPECT_GE(medianPR, 0.12);
    EXPECT_LE(medianPR, 0.22);
    EXPECT_GE(medianQT, 0.33);
    EXPECT_LE(medianQT, 0.45);
}

} // namespace
