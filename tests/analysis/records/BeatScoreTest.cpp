// The scorer of the detection tests: a detection matches one reference beat within the tolerance, and the
// stretches of ventricular flutter and of unreadable signal count on neither side.
#include "tests/common/BeatScore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using hostrec::WfdbAnnotation;
namespace code = hostrec::wfdbcode;

constexpr std::int64_t Tolerance = 54; // 150 ms at 360 Hz
constexpr std::int64_t Length = 100000;

WfdbAnnotation Note(std::int64_t sample, int kind, int subtype = 0, const char* aux = "")
{
    return {sample, kind, subtype, 0, 0, aux};
}
WfdbAnnotation Beat(std::int64_t sample) { return Note(sample, code::Normal); }

struct ScoreCase {
    const char* label;
    std::vector<WfdbAnnotation> annotations;
    std::vector<std::int64_t> detections;
    std::size_t reference, detected, matched;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.label; }

const ScoreCase ScoreCases[] = {
    {"InsideTheWindow", {Beat(1000), Beat(2000)}, {1030, 1960}, 2, 2, 2},
    {"AtTheEdgeOfTheWindow", {Beat(1000), Beat(2000)}, {1000 + Tolerance, 2000 - Tolerance}, 2, 2, 2},
    {"OneSamplePastTheEdge", {Beat(1000), Beat(2000)}, {1000 + Tolerance + 1, 2000 - Tolerance - 1}, 2, 2, 0},
    // Out of order: the detections are sorted before they are matched.
    {"DetectionsInAnyOrder", {Beat(1000), Beat(2000), Beat(3000)}, {3010, 990, 2005}, 3, 3, 3},
    // One detection between two reference beats 40 samples apart matches only one of them.
    {"ADetectionSharedByTwoBeatsMatchesOne", {Beat(1000), Beat(1040)}, {1020}, 2, 1, 1},
    // Two detections on one beat: one matches, the other is a false positive.
    {"TwoDetectionsOnOneBeat", {Beat(1000)}, {995, 1005}, 1, 2, 1},
    // Rhythm and noise annotations are no reference beats.
    {"OnlyBeatCodesAreReference",
     {Note(500, code::Rhythm, 0, "(N"), Beat(1000), Note(1500, code::Noise, 0x01), Beat(2000)},
     {1000, 2000},
     2, 2, 2},
    // Flutter from "(VFL" to the next rhythm annotation, and from VfOn to VfOff: beats and detections
    // inside are left out.
    {"FlutterStretchesLeftOut",
     {Beat(1000), Note(2000, code::Rhythm, 0, "(VFL"), Beat(2500), Note(3000, code::Rhythm, 0, "(N"),
      Beat(3500), Note(4000, code::VfOn), Beat(4500), Note(5000, code::VfOff), Beat(5500)},
     {1000, 2200, 2500, 3500, 4500, 4800, 5500},
     3, 3, 3},
    // Noise with both signals' unreadable bits (0x30) up to the next noise annotation; one signal
    // unreadable (0x10) leaves the stretch in.
    {"UnreadableStretchLeftOut",
     {Beat(1000), Note(2000, code::Noise, 0x30), Beat(2500), Note(3000, code::Noise, 0x00), Beat(3500),
      Note(4000, code::Noise, 0x10), Beat(4500), Note(5000, code::Noise, 0x00)},
     {1000, 2500, 2700, 3500, 4500},
     3, 3, 3},
    // A stretch still open at the last annotation runs to the end of the record.
    {"OpenStretchRunsToTheEnd", {Beat(1000), Note(2000, code::Noise, 0x30), Beat(2500)}, {1000, 2500, Length - 1}, 1, 1,
     1},
};

class BeatScoreTest : public testing::TestWithParam<ScoreCase> {};

TEST_P(BeatScoreTest, CountsReferenceDetectedAndMatched)
{
    const ScoreCase& c = GetParam();
    const BeatScore score = ScoreBeats(c.annotations, 2, c.detections, Length, Tolerance);
    EXPECT_EQ(score.reference, c.reference);
    EXPECT_EQ(score.detected, c.detected);
    EXPECT_EQ(score.matched, c.matched);
}

INSTANTIATE_TEST_SUITE_P(Cases, BeatScoreTest, testing::ValuesIn(ScoreCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BeatScore, SensitivityAndPositivePredictivityArePercentages)
{
    // Two of four reference beats found by five detections.
    const BeatScore score{4, 5, 2};
    EXPECT_DOUBLE_EQ(score.Sensitivity(), 50.0);
    EXPECT_DOUBLE_EQ(score.PositivePredictivity(), 40.0);
}

} // namespace
