// Sample counts derived from the settings for a block's sample interval. Expected values are worked out by
// hand from the rounding rules; several sit where the quotient x / dt lands just below or above a whole
// number in double arithmetic, which is where a rate-based or differently rounded formula goes wrong.
#include "analysis/DerivedCounts.h"
#include "analysis/SpeciesPresets.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace {

using namespace DerivedCounts;

struct CountCase {
    const char* label;
    const wchar_t* preset;
    double dt;
    int32_t halfWindow;      // R refinement c
    int32_t refinementWindow;
    int32_t smoothing;
    int32_t spacing;
    int32_t beforeR;
    int32_t fromR;
    int32_t windowLength;
    int32_t noiseEnd;        // noise segment [0, noiseEnd)
    int32_t formFactorBegin; // form-factor segment [begin, end)
    int32_t formFactorEnd;
    int32_t formFactorSmoothing;
    int32_t qrsN;
    int32_t pStart;
    int32_t stSample;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.label; }

const CountCase Cases[] = {
    // 1.25 * 0.08 / 0.001 is 100: even, so 101. (0.36 - 0.08) / 0.001 is 279.99999999999994: ceil 280.
    {"Human1kHz", L"Human", 0.001, 80, 160, 101, 300, 360, 401, 761, 280, 281, 441, 8, 80, 120, 480},
    // 0.3 / dt is 107.99999999999999 (spacing 107); 0.36 / dt is 129.6; 0.4 / dt is 144 (145 from R on);
    // 1.25 * 0.08 / dt is 36 (even, so 37).
    {"Human360Hz", L"Human", 1.0 / 360, 29, 58, 37, 107, 129, 145, 274, 101, 101, 159, 3, 28, 44, 172},
    // 0.35 / 0.001 is 349.99999999999994: 350 samples from R on and a window of 550, not 551.
    {"DogLarge1kHz", L"Dog (large)", 0.001, 60, 120, 75, 180, 200, 350, 550, 140, 140, 260, 6, 60, 50, 290},
    // 0.15 / 0.0001 is 1499.9999999999998 for both the spacing and the samples before R.
    {"DogSmall10kHz", L"Dog (small)", 0.0001, 400, 800, 501, 1499, 1499, 2501, 4000, 1100, 1100, 1900, 40, 400,
     500, 2099},
    // Mouse at 250 Hz: smoothing floor(3.125) is already odd; the ST quotient plus 0.5 is
    // 17.999999999999996, so the nearest sample is 17. maxRT is shorter than the part before R.
    {"Mouse250Hz", L"Mouse", 0.004, 3, 6, 3, 15, 15, 11, 26, 13, 13, 19, 1, 2, 3, 17},
    {"Rat1kHz", L"Rat", 0.001, 12, 24, 15, 100, 80, 91, 171, 68, 69, 93, 2, 12, 10, 92},
};

class DerivedCountsTest : public testing::TestWithParam<CountCase> {
protected:
    const DetectionPreset& Preset() const { return *SpeciesPresets::Find(GetParam().preset); }
};

TEST_P(DerivedCountsTest, DetectorCounts)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(RRefinementHalfWindow(Preset(), c.dt), c.halfWindow);
    EXPECT_EQ(RRefinementWindow(Preset(), c.dt), c.refinementWindow);
    EXPECT_EQ(SmoothingLength(Preset(), c.dt), c.smoothing);
    EXPECT_EQ(PeakSpacing(Preset(), c.dt), c.spacing);
}

TEST_P(DerivedCountsTest, BeatWindow)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(SamplesBeforeR(Preset(), c.dt), c.beforeR);
    EXPECT_EQ(SamplesFromR(Preset(), c.dt), c.fromR);
    EXPECT_EQ(BeatWindowLength(Preset(), c.dt), c.windowLength);
}

TEST_P(DerivedCountsTest, ClassifierSegments)
{
    const CountCase& c = GetParam();
    const SampleRange noise = NoiseSegment(Preset(), c.dt, c.windowLength);
    EXPECT_EQ(noise.begin, 0);
    EXPECT_EQ(noise.end, c.noiseEnd);
    const SampleRange formFactor = FormFactorSegment(Preset(), c.dt, c.windowLength);
    EXPECT_EQ(formFactor.begin, c.formFactorBegin);
    EXPECT_EQ(formFactor.end, c.formFactorEnd);
    EXPECT_EQ(FormFactorSmoothingLength(Preset(), c.dt), c.formFactorSmoothing);
}

TEST_P(DerivedCountsTest, FiducialSearchCounts)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(QrsSearchHalfWidth(Preset(), c.dt), c.qrsN);
    EXPECT_EQ(PSearchStart(Preset(), c.dt), c.pStart);
    EXPECT_EQ(StSample(Preset(), c.dt), c.stSample);
}

INSTANTIATE_TEST_SUITE_P(Presets, DerivedCountsTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DerivedCounts, BandPassCentreIsTheQrsFrequency)
{
    EXPECT_EQ(BandPassCentre(*SpeciesPresets::Find(L"Human")), 16.25);
    EXPECT_EQ(BandPassCentre(0.01), 1.3 / 0.01);
}

TEST(DerivedCounts, SmoothingLengthIsAtLeastThreeAndOdd)
{
    struct Case {
        double qrsWidth;
        int32_t expected;
    };
    // QRS width / dt of 1.6 gives floor 2, raised to 3; 3.2 gives floor 4, made odd.
    for (const Case& c : {Case{0.0016, 3}, Case{0.0032, 5}, Case{0.0001, 3}, Case{0.0024, 3}, Case{0.004, 5}})
        EXPECT_EQ(SmoothingLength(c.qrsWidth, 0.001), c.expected) << c.qrsWidth;
}

TEST(DerivedCounts, PeakSpacingIsClampedToInt32)
{
    EXPECT_EQ(PeakSpacing(-0.5, 0.001), 0);
    EXPECT_EQ(PeakSpacing(1e10, 0.001), 2147483647);
    EXPECT_EQ(PeakSpacing(std::numeric_limits<double>::max(), 1e-6), 2147483647);
    EXPECT_EQ(PeakSpacing(0.0009, 0.001), 0); // truncated, not rounded
}

TEST(DerivedCounts, PSearchStartIsNeverNegative) { EXPECT_EQ(PSearchStart(-0.05, 0.001), 0); }

TEST(DerivedCounts, SegmentsStayInsideTheWindow)
{
    // A QRS width wider than the part before R (beyond what the dialog allows): the form-factor segment
    // would start before the window, and the noise segment would be negative.
    DetectionPreset p = *SpeciesPresets::Find(L"Human");
    p.qrsWidth = 0.5;
    const int32_t n = BeatWindowLength(p, 0.001); // 761
    const SampleRange formFactor = FormFactorSegment(p, 0.001, n);
    EXPECT_EQ(formFactor.begin, 0);
    EXPECT_EQ(formFactor.end, n); // centre 361 + 500 lies beyond the window
    const SampleRange noise = NoiseSegment(p, 0.001, n);
    EXPECT_EQ(noise.Length(), 0);

    // A window shorter than the settings' own (for instance read with another sample interval).
    const SampleRange shortNoise = NoiseSegment(*SpeciesPresets::Find(L"Human"), 0.001, 100);
    EXPECT_EQ(shortNoise.end, 100);
    const SampleRange shortFormFactor = FormFactorSegment(*SpeciesPresets::Find(L"Human"), 0.001, 10);
    EXPECT_EQ(shortFormFactor.begin, 0);
    EXPECT_EQ(shortFormFactor.end, 0);
}

TEST(DerivedCounts, TimeAverageWindowEndsAtTheNextMultipleOfTheAveragingTime)
{
    struct Case {
        double averagingTime;
        double position;
        double dt;
        int32_t expected;
    };
    const Case cases[] = {
        {10.0, 2000.0, 0.001, 10000},  // beats at 2 s and 9 s share the first window
        {10.0, 9000.0, 0.001, 10000},
        {10.0, 11000.0, 0.001, 20000}, // the beat at 11 s opens the window ending at 20 s
        {10.0, 10000.0, 0.001, 20000}, // a beat exactly at 10 s belongs to the second window
        {10.0, 0.0, 1.0 / 360, 3600},
        // g = floor(4.35 / 0.1) = 43; (0.1 + 0.1 * 43) / 0.001 is 4399.999999999999, while 0.1 * 44 / 0.001
        // would give 4400.
        {0.1, 4350.0, 0.001, 4399},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeAverageWindowEnd(c.averagingTime, c.position, c.dt), c.expected)
            << c.averagingTime << " " << c.position << " " << c.dt;

    AnalysisSettings s;
    s.SetDefaults();
    EXPECT_EQ(TimeAverageWindowEnd(s, 12345.0, 0.001), 20000);
}

TEST(DerivedCounts, SampleIndexOfATimeRelativeToR)
{
    struct Case {
        double time;
        int32_t nearest;
        int32_t truncated;
    };
    // Human at 1 kHz: R at index 360. (-0.08 + 0.36) / 0.001 is 279.99999999999994.
    const Case cases[] = {{0.0, 360, 360}, {-0.08, 280, 279}, {0.08, 440, 440}, {0.3, 660, 659}, {-0.36, 0, 0},
                          {0.0004, 360, 360}, {0.0006, 361, 360}};
    for (const Case& c : cases) {
        EXPECT_EQ(NearestSample(c.time, 360, 0.001), c.nearest) << c.time;
        EXPECT_EQ(TruncatedSample(c.time, 360, 0.001), c.truncated) << c.time;
    }
    // Far outside any window the index saturates instead of overflowing.
    EXPECT_EQ(NearestSample(1e12, 360, 0.001), 2147483647);
    EXPECT_EQ(NearestSample(-1e12, 360, 0.001), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(NearestSample(std::numeric_limits<double>::quiet_NaN(), 360, 0.001), 0);
}

} // namespace
