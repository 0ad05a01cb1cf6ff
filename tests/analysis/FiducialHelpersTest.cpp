// The sequence helpers of the fiducial search: smoothing, derivative, hysteresis peaks and valleys, the
// slope walks that delimit the QRS and the line extrapolations that end and start waves. Expected values
// are worked out by hand from the rules on short sequences.
#include "analysis/FiducialSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using namespace FiducialSearch;
using Seq = std::vector<float>;

// --- CentredMean and Derivative ---

TEST(FiducialCentredMeanTest, GrowsFromTheStartSlidesCentredAndShrinksAtTheEnd)
{
    const Seq x{1, 4, 2, 8, 5, 7, 3, 9, 6, 0};
    // Length 5, h = 2: [0..0], [0..1], then [i-2 .. i+2] up to i = 6, then [i-2 .. 9].
    const Seq expected{1.0f, 2.5f, 4.0f, 5.2f, 5.0f, 6.4f, 6.0f, 5.0f, 4.5f, 5.0f};
    EXPECT_EQ(CentredMean(x, 5), expected);
    // An even length is made odd.
    EXPECT_EQ(CentredMean(x, 4), expected);
    // A window as long as the input: no sliding part, the window reaches the end as soon as it is centred
    // and then shrinks: 1, 5 / 2, 20 / 5, [1..4] 19 / 4, [2..4] 15 / 3.
    EXPECT_EQ(CentredMean(Seq{1, 4, 2, 8, 5}, 4), (Seq{1.0f, 2.5f, 4.0f, 4.75f, 5.0f}));
}

TEST(FiducialCentredMeanTest, ShortInputsAndUnitLengthAreReturnedUnchanged)
{
    const Seq three{3, 1, 2};
    EXPECT_EQ(CentredMean(three, 4), three);
    EXPECT_EQ(CentredMean(three, 3), three);
    const Seq x{1, 4, 2, 8, 5};
    EXPECT_EQ(CentredMean(x, 1), x);
    EXPECT_EQ(CentredMean(x, 0), x); // a QRS shorter than 8 samples gives length 0 or 1: no smoothing
    EXPECT_TRUE(CentredMean(Seq{}, 3).empty());
}

TEST(FiducialDerivativeTest, CentralDifferenceWithDoubledOneSidedEnds)
{
    EXPECT_EQ(Derivative(Seq{1, 4, 2, 8}), (Seq{6, 1, 4, 12}));
    EXPECT_EQ(Derivative(Seq{1, 3}), (Seq{4, 4}));
    EXPECT_EQ(Derivative(Seq{5}), (Seq{0}));
}

// --- FindPeak and FindValley ---

struct ExtremeCase {
    const char* label;
    Seq x;
    double threshold;
    std::optional<int32_t> peak;
};

void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << c.label; }

const ExtremeCase ExtremeCases[] = {
    {"ConfirmedAfterFall", {0, 2, 3, 1.5f}, 1.0, 2},
    {"FallNotDeepEnough", {0, 2, 3, 2.5f}, 1.0, std::nullopt},
    // The sample that first clears the minimum by the threshold starts the running maximum.
    {"FirstRiseIsTheMaximum", {0, 2, 0.5f}, 1.0, 1},
    // Rising exactly by the threshold is not enough; falling exactly by it does not confirm.
    {"RiseEqualToThreshold", {0, 1, 0.5f, -1}, 1.0, std::nullopt},
    {"FallEqualToThreshold", {0, 2, 1, 1}, 1.0, std::nullopt},
    // The minimum keeps following the sequence down before the rise.
    {"MinimumFollowsDown", {3, 2, 0, 1.5f, 0.2f}, 1.0, 3},
    // A plateau keeps its first sample.
    {"PlateauFirstSample", {0, 2, 2, 2, 0}, 1.0, 1},
    {"Empty", {}, 1.0, std::nullopt},
    {"ZeroThresholdFlat", {1, 1, 1, 1}, 0.0, std::nullopt},
    {"ZeroThresholdBump", {1, 1, 1.5f, 1.25f}, 0.0, 2},
};

class FiducialPeakValleyTest : public testing::TestWithParam<ExtremeCase> {};

TEST_P(FiducialPeakValleyTest, PeakOnTheSequenceAndValleyOnItsMirror)
{
    const ExtremeCase& c = GetParam();
    EXPECT_EQ(FindPeak(c.x, c.threshold), c.peak);
    Seq mirrored;
    for (float v : c.x)
        mirrored.push_back(-v);
    EXPECT_EQ(FindValley(mirrored, c.threshold), c.peak);
}

INSTANTIATE_TEST_SUITE_P(Cases, FiducialPeakValleyTest, testing::ValuesIn(ExtremeCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FiducialPeakValleyTest, ValleyIsNotAPeak)
{
    const Seq dip{2, 0, 2, 2};
    EXPECT_EQ(FindValley(dip, 1.0), 1);
    EXPECT_EQ(FindPeak(dip, 1.0), std::nullopt);
}

// --- FindQRSOnset ---

TEST(FiducialQRSOnsetTest, WalksBackWhileTheRiseExceedsAnEighthOfItsSteepest)
{
    //            0  1  2  3  4  5  6  7  8  9  R=10
    const Seq d{0, 0, 0, 0, 0, 1, 4, 8, 8, 4, 0, 0};
    // Steepest rise 8 at 7 (first of two); D >= 1 back to 5; no downward slope before it.
    EXPECT_EQ(FindQRSOnset(d, 10, 6, -8.0), 5);
}

TEST(FiducialQRSOnsetTest, FollowsAPrecedingQWaveBackToItsStart)
{
    const Seq d{0, -2, -0.5f, -3, -1, 1, 4, 8, 8, 4, 0, 0};
    // The rise starts at 5; the smallest D in [3, 5) is -3 at 3, below -8 / 12: back from 4 while
    // D <= -0.75 stops before the -0.5 at 2.
    EXPECT_EQ(FindQRSOnset(d, 10, 6, -8.0), 3);
    // A downward slope that is not below the threshold is no Q wave.
    EXPECT_EQ(FindQRSOnset(d, 10, 6, -48.0), 5);
}

TEST(FiducialQRSOnsetTest, QWaveSearchTakesTheLaterOfEqualMinimaAndStopsAtItsLimit)
{
    const Seq d{-3, -3, -3, -3, -3, 1, 4, 8, 8, 4, 0, 0};
    // Smallest D in [3, 5): -3 at both; the later (4) wins, so the walk back is limited to 4 + 1 - 2 = 3.
    EXPECT_EQ(FindQRSOnset(d, 10, 6, -8.0), 3);
}

TEST(FiducialQRSOnsetTest, NotFound)
{
    const Seq d{0, 0, 0, 0, 0, 1, 4, 8, 8, 4, 0, 0};
    EXPECT_EQ(FindQRSOnset(d, 5, 6, -8.0), std::nullopt) << "R closer to the start than q";
    EXPECT_EQ(FindQRSOnset(d, 10, 0, -8.0), std::nullopt) << "empty search range";
    // The rise stays above an eighth of its steepest all the way back to the walk's limit.
    const Seq ramp{2, 2, 2, 2, 2, 2, 4, 8, 8, 4, 0, 0};
    EXPECT_EQ(FindQRSOnset(ramp, 10, 6, -8.0), std::nullopt);
}

TEST(FiducialQRSOnsetTest, NarrowQRSHasNoQWaveSearch)
{
    // q = 2: the Q-wave range trunc(2 / 3) = 0 is empty and is not read.
    const Seq d{-5, -5, 0, 8, 0};
    EXPECT_EQ(FindQRSOnset(d, 4, 2, -8.0), 3);
    const Seq one{0, 8, 0};
    EXPECT_EQ(FindQRSOnset(one, 2, 1, -8.0), 1);
}

// --- FindQRSEnd ---

TEST(FiducialQRSEndTest, EndsWhereTheDownstrokeEases)
{
    //            0  1  R=2 3   4   5   6    7     8  9  10
    const Seq d{0, 5, 0, -4, -8, -6, -2, -0.5f, 0, 0, 0};
    // Steepest fall -8 at 4, eased above -1 at 7; the following range holds no rebound above 5 / 12.
    EXPECT_EQ(FindQRSEnd(d, 2, 6, 5.0, false), 7);
    EXPECT_EQ(FindQRSEnd(d, 2, 6, 5.0, true), 7);
}

TEST(FiducialQRSEndTest, PassesARebound)
{
    const Seq d{0, 5, 0, -4, -8, -6, -2, -0.5f, 3, 2, 0.5f, 0};
    // Largest D in [7, 9) is 3 at 8 (> 5 / 12): the end moves to the first D below 0.75 in [8, 10) - none,
    // so it stays; with 0.5 reachable it moves there.
    EXPECT_EQ(FindQRSEnd(d, 2, 6, 5.0, false), 7);
    const Seq later{0, 5, 0, -4, -8, -6, -2, -0.5f, 3, 0.5f, 0, 0};
    EXPECT_EQ(FindQRSEnd(later, 2, 6, 5.0, false), 9);
    EXPECT_EQ(FindQRSEnd(later, 2, 6, 5.0, true), 7) << "no rebound with the rodent T wave";
    EXPECT_EQ(FindQRSEnd(later, 2, 6, 48.0, false), 7) << "rebound below a twelfth of the QRS slope";
}

TEST(FiducialQRSEndTest, NotFound)
{
    const Seq d{0, 5, 0, -4, -8, -6, -2, -0.5f, 0, 0, 0};
    EXPECT_EQ(FindQRSEnd(Seq{}, 0, 6, 5.0, false), std::nullopt);
    EXPECT_EQ(FindQRSEnd(d, -1, 6, 5.0, false), std::nullopt);
    EXPECT_EQ(FindQRSEnd(d, 11, 6, 5.0, false), std::nullopt);
    EXPECT_EQ(FindQRSEnd(d, 2, 0, 5.0, false), std::nullopt) << "empty downstroke range";
    const Seq steep{0, 5, 0, -4, -8, -8, -8, -8, -8, -8, -8, -8};
    EXPECT_EQ(FindQRSEnd(steep, 2, 6, 5.0, false), std::nullopt) << "never eases within q";
    // Near the end of D the ranges are cut short, never read past it.
    const Seq tail{0, 5, -8, -0.5f};
    EXPECT_EQ(FindQRSEnd(tail, 1, 6, 5.0, false), 3);
}

TEST(FiducialQRSEndTest, NarrowQRSHasNoReboundSearch)
{
    // q = 2: trunc(2 / 3) = 0, the rebound range is empty.
    const Seq d{0, 5, -8, -0.5f, 8, 0};
    EXPECT_EQ(FindQRSEnd(d, 1, 2, 5.0, false), 3);
}

// --- FindTEnd ---

TEST(FiducialTEndTest, LineThroughThe70And30PercentCrossingsMeetsTheBaseline)
{
    // Crossings below 0.7 at 2 and below 0.3 at 4; the line 1 - 0.2 k meets 0 at 5.
    const Seq down{1, 0.8f, 0.6f, 0.4f, 0.2f, 0.1f, 0};
    EXPECT_NEAR(FindTEnd(down, 0.0).value(), 5.0, 1e-5);
    Seq up; // the inverted wave, about a baseline of 0.5
    for (float v : down)
        up.push_back(0.5f - v);
    EXPECT_NEAR(FindTEnd(up, 0.5).value(), 5.0, 1e-5);
}

// Half of a raised cosine over 100 samples, from 1 at k = 0 to 0 at k = 100 (`falling`) or the other way.
Seq RaisedCosineHalf(bool falling)
{
    Seq x;
    for (int k = 0; k <= 100; ++k)
        x.push_back(static_cast<float>(0.5 * (1 + (falling ? 1 : -1) * std::cos(std::numbers::pi * k / 100))));
    return x;
}

TEST(FiducialTEndTest, OnACurvedFlankTheLineIsTheChordBetweenThe70And30PercentCrossings)
{
    // (1 + cos(pi k / 100)) / 2 falls below 0.7 at k = 37 (cos < 0.4 for k > 36.90) and below 0.3 at 64
    // (k > 63.10). The least-squares line through k = 37 .. 64 meets 0 at 82.463, well before the curve's
    // end at 100; levels of 70 and 40 % would give another chord.
    EXPECT_NEAR(FindTEnd(RaisedCosineHalf(true), 0.0).value(), 82.463, 0.001);
}

TEST(FiducialTEndTest, NotFound)
{
    EXPECT_EQ(FindTEnd(Seq{}, 0.0), std::nullopt);
    EXPECT_EQ(FindTEnd(Seq{0.5f, 0.2f, 0.1f}, 0.5), std::nullopt) << "start on the baseline";
    EXPECT_EQ(FindTEnd(Seq{1, 0.8f, 0.6f, 0.4f}, 0.0), std::nullopt) << "never below 30 %";
    EXPECT_EQ(FindTEnd(Seq{1, 0.9f, 0.8f}, 0.0), std::nullopt) << "never below 70 %";
    EXPECT_EQ(FindTEnd(Seq{1, 0.2f, 0.1f}, 0.0), std::nullopt) << "both crossings on one sample: no line";
    // The fitted line meets the baseline before the 30 % crossing (a flank that rises again).
    EXPECT_EQ(FindTEnd(Seq{1, 0.31f, 0.31f, 0.69f, 0.69f, 0.69f, 0.69f, 0.69f, 0.69f, 0.29f}, 0.0), std::nullopt);
}

// --- FindLineStart ---

TEST(FiducialLineStartTest, LineThroughThe60And15PercentCrossingsMeetsTheBaseline)
{
    // Peak 1 at 6: the last sample above 0.6 is 5, the first below 0.15 further back is 2; the line
    // 0.25 (k - 2) meets 0 at 2.
    const Seq rise{0, 0, 0, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f};
    EXPECT_NEAR(FindLineStart(rise, 6, 0.0).value(), 2.0, 1e-6);
    Seq fall; // mirrored about a baseline of -1
    for (float v : rise)
        fall.push_back(-1 - v);
    EXPECT_NEAR(FindLineStart(fall, 6, -1.0).value(), 2.0, 1e-6);
}

TEST(FiducialLineStartTest, OnACurvedFlankTheLineIsTheChordBetweenThe60And15PercentCrossings)
{
    // The lower limit, then (1 - cos(pi k / 100)) / 2 at index k + 1 up to the peak at 101. Above 0.6 for
    // k > 56.41, so the first sample at or below it is k = 56 and the walk ends on index 58; below 0.15
    // for k < 25.32: index 26. The least-squares line through indices 26 .. 58 meets 0 at 17.029, 16.03
    // samples after the curve leaves it.
    Seq rise{0};
    for (float v : RaisedCosineHalf(false))
        rise.push_back(v);
    EXPECT_NEAR(FindLineStart(rise, 101, 0.0).value(), 17.029, 0.001);
}

TEST(FiducialLineStartTest, NotFoundWhenAWalkReachesTheLowerLimit)
{
    // The lower limit's own sample (0 here, below 15 %) is never tested.
    EXPECT_EQ(FindLineStart(Seq{0, 0.25f, 0.5f, 0.75f, 1.0f}, 4, 0.0), std::nullopt);
    // Above 60 % all the way back.
    EXPECT_EQ(FindLineStart(Seq{0, 0.7f, 0.8f, 1.0f}, 3, 0.0), std::nullopt);
    EXPECT_EQ(FindLineStart(Seq{0, 0.5f, 0.5f}, 2, 0.5), std::nullopt) << "peak on the baseline";
    EXPECT_EQ(FindLineStart(Seq{1, 0}, 0, 0.0), std::nullopt) << "peak at the lower limit";
}

} // namespace
