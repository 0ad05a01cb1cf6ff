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
#include <ostream>
#include <sstream>
#include <string>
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

// Floors 0.3 points under what each record measures (rounded down to 0.01), so that a detection change
// that loses or adds a few beats on any record shows. The comments give the measured sensitivity and
// positive predictivity in %, the matched of the reference beats and of the detections.
struct RecordFloor {
    const char* record;
    double sensitivity;          // %
    double positivePredictivity; // %
};

void PrintTo(const RecordFloor& c, std::ostream* os) { *os << c.record; }

const RecordFloor Floors[] = {
    {"100", 99.61, 99.70}, // 99.91 / 100.00: 2271 of 2273, of 2271
    {"101", 99.43, 99.53}, // 99.73 / 99.84: 1860 of 1865, of 1863
    {"105", 99.11, 99.00}, // 99.42 / 99.30: 2557 of 2572, of 2575
    {"106", 98.51, 99.65}, // 98.82 / 99.95: 2003 of 2027, of 2004
    {"108", 98.84, 99.13}, // 99.15 / 99.43: 1748 of 1763, of 1758
    {"114", 99.54, 99.22}, // 99.84 / 99.52: 1876 of 1879, of 1885
    {"116", 98.74, 99.65}, // 99.05 / 99.96: 2389 of 2412, of 2390
    {"119", 99.70, 99.44}, // 100.00 / 99.75: 1987 of 1987, of 1992
    {"201", 96.23, 99.70}, // 96.54 / 100.00: 1895 of 1963, of 1895
    {"203", 97.92, 99.25}, // 98.22 / 99.56: 2927 of 2980, of 2940
    {"208", 98.88, 99.70}, // 99.19 / 100.00: 2931 of 2955, of 2931
    {"210", 98.37, 99.66}, // 98.68 / 99.96: 2615 of 2650, of 2616
    {"214", 99.30, 99.65}, // 99.60 / 99.96: 2253 of 2262, of 2254
    {"219", 99.60, 99.60}, // 99.91 / 99.91: 2152 of 2154, of 2154
    {"221", 99.37, 99.70}, // 99.67 / 100.00: 2419 of 2427, of 2419
    {"228", 98.96, 99.21}, // 99.27 / 99.51: 2038 of 2053, of 2048
    {"233", 99.34, 99.70}, // 99.64 / 100.00: 3068 of 3079, of 3068
};

class DetectionRecords : public testing::TestWithParam<RecordFloor> {};

TEST_P(DetectionRecords, ScoresAtLeastItsFloors)
{
    const RecordFloor& c = GetParam();
    const std::string name = c.record;
    CARDIVUE_NEED_RECORDINGS(name + ".hea", name + ".dat", name + ".atr");
    const BeatScore score = ScoreRecord(c.record);
    ASSERT_GT(score.reference, 1000u);
    EXPECT_GE(score.Sensitivity(), c.sensitivity) << score.matched << " of " << score.reference;
    EXPECT_GE(score.PositivePredictivity(), c.positivePredictivity) << score.matched << " of " << score.detected;
}

INSTANTIATE_TEST_SUITE_P(Annotated, DetectionRecords, testing::ValuesIn(Floors),
                         [](const auto& info) { return "Record" + std::string(info.param.record); });

} // namespace
