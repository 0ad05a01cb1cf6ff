// Detection over real recordings, driven the way the document drives it: the host's data document over
// the WFDB record, the host's filter calculation taken from the class registry, the "Human" preset as
// six-digit settings text, and steps of 1 % of the block. The R positions are scored against the
// cardiologists' reference beats of the record's .atr file.
#include "AnalysisRun.h"
#include "DetectorHost.h"

#include "analysis/BeatDetector.h"
#include "analysis/SpeciesPresets.h"
#include "host/calc/HostCalcClass.h"
#include "host/recording/WfdbAnnotations.h"
#include "host/recording/WfdbRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <sstream>
#include <vector>

namespace {

struct Score {
    std::size_t reference = 0; // reference beats outside the excluded stretches
    std::size_t detected = 0;  // detections outside them
    std::size_t matched = 0;
    double Sensitivity() const { return 100.0 * static_cast<double>(matched) / static_cast<double>(reference); }
    double PositivePredictivity() const
    {
        return 100.0 * static_cast<double>(matched) / static_cast<double>(detected);
    }
};

bool Excluded(const std::vector<hostrec::SampleRange>& ranges, std::int64_t sample)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const hostrec::SampleRange& r) { return sample >= r.begin && sample < r.end; });
}

// The R positions the detector finds in the first signal of the record, block by block in 1 % steps.
std::vector<std::int64_t> Detect(const std::shared_ptr<hostrec::Recording>& recording)
{
    KVT::COMPtr<hostrec::DataDocument> document = hostrec::DataDocument::Create(recording);
    EXPECT_EQ(hostcalc::RegisterChannelCalcService(GetClassRegistry(), GetChannelCalcInterfaceKey()), S_OK);

    BeatDetector detector(document.Get());
    const DetectionPreset* human = SpeciesPresets::Find(L"Human");
    EXPECT_NE(human, nullptr);
    detector.ParseSettings(SettingsText(*human).c_str());

    const hostrec::Block& block = recording->blocks.at(0);
    const auto end = static_cast<int32_t>(block.SampleCount(0));
    const int32_t step = std::max(end / 100, 1);
    KVT::COMPtr<ISampleStream> reader = OpenBlockReader(document.Get(), 0, 0);
    KVT::COMPtr<IPlexaChannelData> data;
    EXPECT_EQ(document->GetChannelData(0, 0, data.ReleaseAndGetAddressOf()), S_OK);

    std::vector<std::int64_t> positions;
    detector.Start(reader.Get(), data.Get(), 0, 0, block.sampleInterval);
    for (int32_t reached = 0; reached < end;) {
        reached = std::min(end, reached + step);
        detector.Step(reached);
        for (; detector.QueuedCount() > 0; detector.PopFront())
            positions.push_back(static_cast<std::int64_t>(detector.Front().position));
    }
    detector.Stop();
    return positions;
}

// Matches detections to reference beats within tolerance samples, each used once, in time order.
Score Compare(const std::vector<hostrec::WfdbAnnotation>& annotations, int signalCount,
              const std::vector<std::int64_t>& detections,
              std::int64_t length, std::int64_t tolerance)
{
    const auto excluded = hostrec::ExcludedRanges(annotations, length, signalCount);
    std::vector<std::int64_t> reference;
    for (const auto& a : annotations)
        if (hostrec::IsBeatCode(a.code) && !Excluded(excluded, a.sample))
            reference.push_back(a.sample);
    std::vector<std::int64_t> detected;
    for (std::int64_t d : detections)
        if (!Excluded(excluded, d))
            detected.push_back(d);
    std::sort(detected.begin(), detected.end());

    Score score;
    score.reference = reference.size();
    score.detected = detected.size();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < reference.size() && j < detected.size()) {
        if (std::llabs(detected[j] - reference[i]) <= tolerance) {
            ++score.matched;
            ++i;
            ++j;
        } else if (detected[j] < reference[i]) {
            ++j;
        } else {
            ++i;
        }
    }
    return score;
}

// Runs the detector over record `name` and scores it; skips when the data folder is missing.
Score ScoreRecord(const char* name)
{
    const std::filesystem::path path = std::filesystem::path(CARDIVUE_DATA_DIR) / name;
    if (!std::filesystem::exists(path.string() + ".hea") || !std::filesystem::exists(path.string() + ".atr"))
        return {};
    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path));
    const auto annotations = hostrec::ReadWfdbAnnotations(path.string() + ".atr");
    const double dt = recording->blocks.at(0).sampleInterval;

    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::int64_t> detections = Detect(recording);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const auto length = static_cast<std::int64_t>(recording->blocks[0].SampleCount(0));
    const Score score = Compare(annotations, static_cast<int>(recording->ChannelCount()), detections, length,
                                std::llround(0.150 / dt));
    std::printf("record %s: %zu reference beats, %zu detected, %zu matched within 150 ms: sensitivity %.2f %%, "
                "positive predictivity %.2f %% (detection %.2f s)\n",
                name, score.reference, score.detected, score.matched, score.Sensitivity(),
                score.PositivePredictivity(), seconds);
    return score;
}

#define SKIP_WITHOUT_DATA(name)                                                                               \
    if (!std::filesystem::exists(std::filesystem::path(CARDIVUE_DATA_DIR) / (std::string(name) + ".hea")))    \
    GTEST_SKIP() << "no record " << name << " in " << CARDIVUE_DATA_DIR

TEST(DetectionRecords, Record100MostlyNormalSinusRhythm)
{
    SKIP_WITHOUT_DATA("100");
    const Score score = ScoreRecord("100");
    ASSERT_GT(score.reference, 2000u);
    EXPECT_GE(score.Sensitivity(), 99.8);
    EXPECT_GE(score.PositivePredictivity(), 99.8);
}

TEST(DetectionRecords, Record105HeavyNoise)
{
    SKIP_WITHOUT_DATA("105");
    const Score score = ScoreRecord("105");
    ASSERT_GT(score.reference, 2000u);
    EXPECT_GE(score.Sensitivity(), 97.0);
    EXPECT_GE(score.PositivePredictivity(), 95.0);
}

} // namespace
