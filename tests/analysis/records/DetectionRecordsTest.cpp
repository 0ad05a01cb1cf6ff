// Detection over real recordings, driven the way the document drives it: the host's data document over
// the WFDB record, the host's filter calculation taken from the class registry, the "Human" preset as
// six-digit settings text, and steps of 1 % of the block. The R positions are scored against the
// cardiologists' reference beats of the record's .atr file.
#include "AnalysisRun.h"
#include "DetectorHost.h"

#include "tests/common/BeatScore.h"

#include "analysis/BeatDetector.h"
#include "analysis/SpeciesPresets.h"
#include "host/calc/HostCalcClass.h"
#include "host/recording/WfdbAnnotations.h"
#include "host/recording/WfdbRecord.h"
#include "tests/common/RecordingData.h"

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

// Runs the detector over record `name` of the recordings folder and scores it.
BeatScore ScoreRecord(const char* name)
{
    const std::filesystem::path path = testdata::File(name);
    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(path));
    const auto annotations = hostrec::ReadWfdbAnnotations(path.string() + ".atr");
    const double dt = recording->blocks.at(0).sampleInterval;

    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::int64_t> detections = Detect(recording);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const auto length = static_cast<std::int64_t>(recording->blocks[0].SampleCount(0));
    const BeatScore score = ScoreBeats(annotations, static_cast<int>(recording->ChannelCount()), detections, length,
                                       std::llround(0.150 / dt));
    std::printf("record %s: %zu reference beats, %zu detected, %zu matched within 150 ms: sensitivity %.2f %%, "
                "positive predictivity %.2f %% (detection %.2f s)\n",
                name, score.reference, score.detected, score.matched, score.Sensitivity(),
                score.PositivePredictivity(), seconds);
    return score;
}

TEST(DetectionRecords, Record100MostlyNormalSinusRhythm)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat", "100.atr");
    const BeatScore score = ScoreRecord("100");
    ASSERT_GT(score.reference, 2000u);
    EXPECT_GE(score.Sensitivity(), 99.8);
    EXPECT_GE(score.PositivePredictivity(), 99.8);
}

TEST(DetectionRecords, Record105HeavyNoise)
{
    CARDIVUE_NEED_RECORDINGS("105.hea", "105.dat", "105.atr");
    const BeatScore score = ScoreRecord("105");
    ASSERT_GT(score.reference, 2000u);
    EXPECT_GE(score.Sensitivity(), 97.0);
    EXPECT_GE(score.PositivePredictivity(), 95.0);
}

} // namespace
