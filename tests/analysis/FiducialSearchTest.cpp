// The fiducial search on hand-built averaged waveforms: the paths where points are not found, limits on
// the found ones, the rodent QRS end, low sample rates, and the Q and S values read back from point times.
#include "analysis/AveragedBeat.h"
#include "analysis/DerivedCounts.h"
#include "analysis/FiducialSearch.h"
#include "analysis/ParameterKinds.h"
#include "analysis/SpeciesPresets.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace {

using FiducialSearch::FindFiducialPoints;

// A piecewise-linear wave through (seconds from R, value) knots; 0 outside them.
struct Knot {
    double t;
    double v;
};
using Wave = std::vector<Knot>;

double WaveAt(const Wave& w, double t)
{
    if (t <= w.front().t || t >= w.back().t)
        return 0.0;
    for (size_t i = 1; i < w.size(); ++i)
        if (t <= w[i].t)
            return w[i - 1].v + (t - w[i - 1].t) / (w[i].t - w[i - 1].t) * (w[i].v - w[i - 1].v);
    return 0.0;
}

// An averaged beat window for the preset at sample interval dt: R at index floor(maxPRPlusPreP / dt).
struct Beat {
    DetectionPreset preset;
    double dt;
    AveragedBeat average;

    Beat(const wchar_t* presetName, double sampleInterval, std::initializer_list<Wave> waves)
        : Beat(*SpeciesPresets::Find(presetName), sampleInterval, waves)
    {}
    Beat(const DetectionPreset& settings, double sampleInterval, std::initializer_list<Wave> waves)
        : preset(settings), dt(sampleInterval)
    {
        const int32_t pre = DerivedCounts::SamplesBeforeR(preset, dt);
        const int32_t n = DerivedCounts::BeatWindowLength(preset, dt);
        average.waveform.assign(static_cast<size_t>(n), 0.0f); // exact size: reads past it are caught
        for (int32_t i = 0; i < n; ++i) {
            double v = 0.0;
            for (const Wave& w : waves)
                v += WaveAt(w, (i - pre) * dt);
            average.waveform[static_cast<size_t>(i)] = static_cast<float>(v);
        }
        average.beatsUsed = 1;
        average.rrSum = 0.8;
    }

    void Search() { FindFiducialPoints(average, average.waveform, preset, dt); }
    const FiducialPoint& operator[](size_t i) const { return average.points[i]; }
};

// Human waves, seconds from R.
const Wave HumanP{{-0.24, 0}, {-0.19, 0.15}, {-0.14, 0}};
const Wave HumanQRS{{-0.04, 0}, {-0.03, -0.1}, {0, 1.2}, {0.03, -0.25}, {0.04, 0}};
const Wave HumanT{{0.14, 0}, {0.26, 0.3}, {0.34, 0}};

TEST(FiducialSearchTest, CleanBeatHasEveryPointAndTheIntervals)
{
    Beat b(L"Human", 0.001, {HumanP, HumanQRS, HumanT});
    b.Search();
    EXPECT_EQ(b.average.state, AveragedBeat::Analysed);
    for (size_t p = 0; p < AveragedBeat::PointCount; ++p)
        EXPECT_TRUE(b[p].valid) << "point " << p;
    EXPECT_EQ(b[AveragedBeat::R].time, 0.0);
    EXPECT_FLOAT_EQ(b[AveragedBeat::R].value, 1.2f);
    EXPECT_EQ(b.average.baseline, 0.0);
    EXPECT_FLOAT_EQ(b.average.qValue, -0.1f);
    EXPECT_FLOAT_EQ(b.average.sValue, -0.25f);
    EXPECT_FALSE(std::isnan(ParameterKinds::QRSInterval(b.average)));
    EXPECT_FALSE(std::isnan(ParameterKinds::PRInterval(b.average)));
    EXPECT_FALSE(std::isnan(ParameterKinds::QTInterval(b.average)));
    EXPECT_FALSE(std::isnan(ParameterKinds::JTInterval(b.average)));
    // Points whose value the search does not set.
    EXPECT_EQ(b[AveragedBeat::POnset].value, 0.0);
    EXPECT_EQ(b[AveragedBeat::PEnd].value, 0.0);
    EXPECT_EQ(b[AveragedBeat::TEnd].value, 0.0);
}

TEST(FiducialSearchTest, TooShortWindowLeavesEveryPointAtItsDefault)
{
    for (size_t n : {0u, 1u}) {
        Beat b(L"Human", 0.001, {});
        b.average.waveform.assign(n, 1.0f);
        b.Search();
        EXPECT_EQ(b.average.state, AveragedBeat::Analysed);
        // Fractions of maxPRPlusPreP 0.36, qrsWidth 0.08 and maxRT 0.4; ST at stHeightOffset.
        const double defaults[] = {-0.27, -0.18, -0.09, -0.08, 0.0, 0.08, 0.2, 0.3, 0.12};
        for (size_t p = 0; p < AveragedBeat::PointCount; ++p) {
            EXPECT_FALSE(b[p].valid) << n << " samples, point " << p;
            EXPECT_DOUBLE_EQ(b[p].time, defaults[p]) << n << " samples, point " << p;
        }
        EXPECT_TRUE(std::isnan(b[AveragedBeat::ST].value));
    }
}

TEST(FiducialSearchTest, RepeatedSearchLeavesNoEarlierPointBehind)
{
    Beat b(L"Human", 0.001, {HumanP, HumanQRS, HumanT});
    b.Search();
    b.average.points[AveragedBeat::POnset].value = 7.0; // as a manual edit would
    std::fill(b.average.waveform.begin(), b.average.waveform.end(), 0.0f);
    b.Search();
    // On a flat line only R (the first sample of its window) and ST are found.
    for (size_t p = 0; p < AveragedBeat::PointCount; ++p) {
        const bool found = p == AveragedBeat::R || p == AveragedBeat::ST;
        EXPECT_EQ(b[p].valid, found) << "point " << p;
    }
    EXPECT_EQ(b[AveragedBeat::POnset].value, 0.0);
    EXPECT_TRUE(std::isnan(b.average.qValue));
    EXPECT_TRUE(std::isnan(b.average.sValue));
}

TEST(FiducialSearchTest, WithoutAQRSOnsetNoPWaveIsSearchedAndTheBaselineEndsBeforeTheQRS)
{
    // The R wave rises slowly from 0.17 s before R: its slope stays above an eighth of the steepest all
    // through the onset walk. Level 0.2 elsewhere, with a downward P wave that a P search would find.
    const Wave level{{-0.37, 0.2}, {0.41, 0.2}};
    const Wave p{{-0.34, 0}, {-0.3, -0.15}, {-0.26, 0}};
    const Wave slowR{{-0.17, 0}, {0, 1.0}, {0.02, 0}};
    Beat b(L"Human", 0.001, {level, p, slowR});
    b.Search();
    EXPECT_TRUE(b[AveragedBeat::R].valid);
    EXPECT_FALSE(b[AveragedBeat::QRSOnset].valid);
    EXPECT_FALSE(b[AveragedBeat::PPeak].valid);
    EXPECT_FALSE(b[AveragedBeat::POnset].valid);
    EXPECT_FALSE(b[AveragedBeat::PEnd].valid);
    // Median of the first 360 - 80 samples: 79 below 0.2 (the P wave), 90 above (the R upstroke), the
    // rest at 0.2. Over the 360 samples up to R it would lie on the upstroke.
    EXPECT_FLOAT_EQ(b.average.baseline, 0.2f);
    EXPECT_TRUE(std::isnan(b.average.qValue));
    EXPECT_TRUE(std::isnan(ParameterKinds::QAmplitude(b.average)));
}

TEST(FiducialSearchTest, TEndBeyondMaxRTIsInvalidButTheTPeakStays)
{
    // The T wave's falling flank would reach the baseline at 0.42 s, beyond maxRT 0.4.
    const Wave lateT{{0.2, 0}, {0.33, 0.3}, {0.42, 0}};
    Beat b(L"Human", 0.001, {HumanP, HumanQRS, lateT});
    b.Search();
    EXPECT_TRUE(b[AveragedBeat::TPeak].valid);
    EXPECT_NEAR(b[AveragedBeat::TPeak].time, 0.33, 0.003);
    EXPECT_FALSE(b[AveragedBeat::TEnd].valid);
    EXPECT_NEAR(b[AveragedBeat::TEnd].time, 0.42, 0.001) << "found, then rejected";
    EXPECT_TRUE(std::isnan(ParameterKinds::QTInterval(b.average)));
    EXPECT_FALSE(std::isnan(ParameterKinds::TAmplitude(b.average)));
}

// A T end exactly at maxRT is valid and one sample later it is not; the same holds for a P end exactly one
// QRS width before R. Times here are exact binary fractions: dt = 1/1024 s, maxRT and the window before R
// 0.375 s (384 samples), qrsWidth 0.0625 s (64 samples). The T wave (0.375 over 192 samples) and the P wave
// (0.375 over 64) are triangles whose falling flanks lose 1/256 and 3/256 per sample, so the lines through
// their 70 % and 30 % crossings meet 0 exactly on the flank's last sample.
struct LimitCase {
    const char* label;
    int tEnd; // samples after R where the T wave's flank ends
    int pEnd; // and the P wave's
    size_t point;
    bool valid;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.label; }

const LimitCase LimitCases[] = {
    {"TEndAtMaxRT", 384, -72, AveragedBeat::TEnd, true},
    {"TEndOneSampleLater", 385, -72, AveragedBeat::TEnd, false},
    {"PEndOneQRSWidthBeforeR", 360, -64, AveragedBeat::PEnd, true},
    {"PEndOneSampleLater", 360, -63, AveragedBeat::PEnd, false},
};

class FiducialLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(FiducialLimitTest, AnEndIsValidUpToItsLimitInclusive)
{
    const LimitCase& c = GetParam();
    DetectionPreset preset = *SpeciesPresets::Find(L"Human");
    preset.maxRT = 0.375;
    preset.maxPRPlusPreP = 0.375;
    preset.qrsWidth = 0.0625;
    const double dt = 1.0 / 1024;
    const auto triangle = [dt](int end, int half) {
        return Wave{{(end - 2 * half) * dt, 0}, {(end - half) * dt, 0.375}, {end * dt, 0}};
    };
    Beat b(preset, dt, {triangle(c.pEnd, 32), HumanQRS, triangle(c.tEnd, 96)});
    b.Search();
    const size_t peak = c.point == AveragedBeat::TEnd ? AveragedBeat::TPeak : AveragedBeat::PPeak;
    const int end = c.point == AveragedBeat::TEnd ? c.tEnd : c.pEnd;
    ASSERT_TRUE(b[peak].valid);
    EXPECT_EQ(b[peak].time, (end - (peak == AveragedBeat::TPeak ? 96 : 32)) * dt);
    EXPECT_EQ(b[c.point].time, end * dt);
    EXPECT_EQ(b[c.point].valid, c.valid);
}

INSTANTIATE_TEST_SUITE_P(Limits, FiducialLimitTest, testing::ValuesIn(LimitCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FiducialSearchTest, PEndLessThanAQRSWidthBeforeRIsInvalid)
{
    // The P wave ends 0.07 s before R, later than -qrsWidth (-0.08 s).
    const Wave lateP{{-0.15, 0}, {-0.1, 0.15}, {-0.07, 0}};
    Beat b(L"Human", 0.001, {lateP, HumanQRS, HumanT});
    b.Search();
    EXPECT_TRUE(b[AveragedBeat::PPeak].valid);
    EXPECT_TRUE(b[AveragedBeat::POnset].valid);
    EXPECT_NEAR(b[AveragedBeat::POnset].time, -0.15, 0.001);
    EXPECT_FALSE(b[AveragedBeat::PEnd].valid);
    EXPECT_NEAR(b[AveragedBeat::PEnd].time, -0.07, 0.001) << "found, then rejected";
}

// --- Rodent QRS end ---

struct RodentCase {
    const char* label;
    Wave qrs;
    Wave t;
    double sValue; // smallest sample from R up to the moved QRS end
};

void PrintTo(const RodentCase& c, std::ostream* os) { *os << c.label; }

// Rat at 2 kHz. The QRS returns slowly to the baseline at 0.02 s, where a T wave on the other side of it
// starts: the slope rule ends the QRS early on that return, the crossing moves the end to 0.02 s, the
// last sample not yet beyond the baseline.
const RodentCase RodentCases[] = {
    // The S wave below the baseline, then an upright T.
    {"SBelowThenUprightT",
     {{-0.006, 0}, {0, 1.0}, {0.0075, -0.3}, {0.02, 0}},
     {{0.02, 0}, {0.035, 0.25}, {0.06, 0}},
     -0.3},
    // The R wave's fall eases above the baseline, then an inverted T: S is the last sample before 0.02 s,
    // 0.15 x 0.5 / 16 on the slow decline.
    {"EasedAboveThenInvertedT",
     {{-0.006, 0}, {0, 1.0}, {0.004, 0.15}, {0.02, 0}},
     {{0.02, 0}, {0.035, -0.25}, {0.06, 0}},
     0.0046875},
};

class FiducialRodentQRSEndTest : public testing::TestWithParam<RodentCase> {};

TEST_P(FiducialRodentQRSEndTest, MovesToTheSampleBeforeTheFlankCrossesTheBaseline)
{
    const RodentCase& c = GetParam();
    Beat b(L"Rat", 0.0005, {c.qrs, c.t});
    b.Search();
    ASSERT_TRUE(b[AveragedBeat::QRSEnd].valid);
    ASSERT_TRUE(b[AveragedBeat::TPeak].valid);
    EXPECT_NEAR(b[AveragedBeat::QRSEnd].time, 0.02, 1e-9);
    EXPECT_FLOAT_EQ(b[AveragedBeat::QRSEnd].value, 0.0f);
    EXPECT_NEAR(b.average.sValue, c.sValue, 1e-6) << "S measured up to the moved end";
    EXPECT_NEAR(b[AveragedBeat::TPeak].time, 0.035, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FiducialRodentQRSEndTest, testing::ValuesIn(RodentCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FiducialSearchTest, WithoutTheRodentFlagTheQRSEndIsNotMoved)
{
    const Wave qrs{{-0.006, 0}, {0, 1.0}, {0.0075, -0.3}, {0.02, 0}};
    const Wave t{{0.02, 0}, {0.035, 0.25}, {0.06, 0}};
    Beat b(L"Rat", 0.0005, {qrs, t});
    b.preset.rodentTWave = false;
    b.Search();
    ASSERT_TRUE(b[AveragedBeat::QRSEnd].valid);
    EXPECT_LT(b[AveragedBeat::QRSEnd].time, 0.0195);
}

// --- Low sample rates ---

struct RateCase {
    const char* label;
    const wchar_t* preset;
    double rate;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.label; }

const RateCase LowRates[] = {
    {"Mouse100Hz", L"Mouse", 100}, {"Mouse150Hz", L"Mouse", 150}, {"Mouse200Hz", L"Mouse", 200},
    {"Mouse250Hz", L"Mouse", 250}, {"Mouse299Hz", L"Mouse", 299}, {"Rat100Hz", L"Rat", 100},
    {"Rat170Hz", L"Rat", 170},     {"Rat250Hz", L"Rat", 250},     {"Human40Hz", L"Human", 40},
};

class FiducialLowRateTest : public testing::TestWithParam<RateCase> {};

// A QRS of only one or two samples makes the Q-wave, rebound and P-end search ranges empty; the search
// must treat them as finding nothing and never read outside the waveform (the sanitizers see such reads).
TEST_P(FiducialLowRateTest, SearchStaysInsideTheWaveform)
{
    const RateCase& c = GetParam();
    const Wave p{{-0.03, 0}, {-0.02, 0.1}, {-0.012, 0}};
    const Wave qrs{{-0.005, 0}, {0, 1.0}, {0.004, -0.3}, {0.008, 0}};
    const Wave t{{0.008, 0}, {0.02, 0.25}, {0.035, 0}};
    Beat b(c.preset, 1.0 / c.rate, {p, qrs, t});
    b.Search();
    EXPECT_EQ(b.average.state, AveragedBeat::Analysed);
    ASSERT_TRUE(b[AveragedBeat::R].valid);
    EXPECT_EQ(b[AveragedBeat::R].value, *std::max_element(b.average.waveform.begin(), b.average.waveform.end()));
    for (size_t i = 0; i < AveragedBeat::PointCount; ++i)
        EXPECT_TRUE(std::isfinite(b[i].time)) << "point " << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, FiducialLowRateTest, testing::ValuesIn(LowRates),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FiducialSearchTest, QRSNarrowerThanASampleFindsNothing)
{
    // Mouse at 50 Hz: qrsN = floor(0.5) = 0, so the R search window is empty.
    Beat b(L"Mouse", 0.02, {Wave{{-0.02, 0}, {0, 1}, {0.02, 0}}});
    b.Search();
    EXPECT_EQ(b.average.state, AveragedBeat::Analysed);
    for (size_t p = 0; p < AveragedBeat::PointCount; ++p)
        EXPECT_FALSE(b[p].valid) << "point " << p;
}

TEST(FiducialSearchTest, SampleIntervalMustBePositive)
{
    Beat b(L"Human", 0.001, {HumanQRS});
    for (double dt : {0.0, -0.001, std::nan(""), HUGE_VAL})
        EXPECT_THROW(FindFiducialPoints(b.average, b.average.waveform, b.preset, dt), XKVT) << dt;
    EXPECT_THROW(FiducialSearch::FindQSAmplitudes(b.average, b.preset, 0.0), XKVT);
    EXPECT_TRUE(std::isnan(FiducialSearch::ValueAtTime(b.average, 0.0, b.preset, 0.0)));
}

// --- Q and S from point times, and ValueAtTime ---

struct IntervalCase {
    const char* label;
    double dt;
};

void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.label; }

class FiducialQSAmplitudeTest : public testing::TestWithParam<IntervalCase> {};

// Point times are i * dt + t0 as the search writes them; for many i they divide back to a hair below i.
// Every index is tried, with samples around the points that tell an index one off.
TEST_P(FiducialQSAmplitudeTest, PointTimesMapBackToTheirOwnSamples)
{
    const double dt = GetParam().dt;
    Beat b(L"Human", dt, {});
    const int32_t pre = DerivedCounts::SamplesBeforeR(b.preset, dt);
    const double t0 = -pre * dt;
    const auto n = static_cast<int32_t>(b.average.waveform.size());
    AveragedBeat& a = b.average;
    a.points[AveragedBeat::QRSOnset].valid = true;
    a.points[AveragedBeat::QRSEnd].valid = true;
    for (int32_t i = 1; i + 4 < n; ++i) {
        // Q: onset at i, R at i + 3. Before the onset -5, inside -3 (at i + 2), R itself -7.
        std::fill(a.waveform.begin(), a.waveform.end(), 0.0f);
        a.waveform[i - 1] = -5;
        a.waveform[i + 2] = -3;
        a.waveform[i + 3] = -7;
        a.points[AveragedBeat::QRSOnset].time = i * dt + t0;
        a.points[AveragedBeat::R].time = (i + 3) * dt + t0;
        a.points[AveragedBeat::QRSEnd].time = (i + 3) * dt + t0; // empty S range
        FiducialSearch::FindQSAmplitudes(a, b.preset, dt);
        ASSERT_EQ(a.qValue, -3.0) << "onset index " << i;
        ASSERT_TRUE(std::isnan(a.sValue)) << "onset index " << i;

        // S: R at i, end at i + 3. Before R -5, R itself -3, last inside -4, the end sample -7.
        std::fill(a.waveform.begin(), a.waveform.end(), 0.0f);
        a.waveform[i - 1] = -5;
        a.waveform[i] = -3;
        a.waveform[i + 2] = -4;
        a.waveform[i + 3] = -7;
        a.points[AveragedBeat::QRSOnset].time = i * dt + t0; // empty Q range
        a.points[AveragedBeat::R].time = i * dt + t0;
        a.points[AveragedBeat::QRSEnd].time = (i + 3) * dt + t0;
        FiducialSearch::FindQSAmplitudes(a, b.preset, dt);
        ASSERT_EQ(a.sValue, -4.0) << "R index " << i;
        ASSERT_TRUE(std::isnan(a.qValue)) << "R index " << i;

        ASSERT_EQ(FiducialSearch::ValueAtTime(a, (i + 2) * dt + t0, b.preset, dt), -4.0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleIntervals, FiducialQSAmplitudeTest,
                         testing::Values(IntervalCase{"1kHz", 0.001}, IntervalCase{"360Hz", 1.0 / 360},
                                         IntervalCase{"250Hz", 0.004}, IntervalCase{"2kHz", 0.0005}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FiducialSearchTest, QAndSNeedTheirQRSLimit)
{
    Beat b(L"Human", 0.001, {HumanP, HumanQRS, HumanT});
    b.Search();
    AveragedBeat& a = b.average;
    a.points[AveragedBeat::QRSOnset].valid = false;
    a.points[AveragedBeat::QRSEnd].valid = false;
    FiducialSearch::FindQSAmplitudes(a, b.preset, b.dt);
    EXPECT_TRUE(std::isnan(a.qValue));
    EXPECT_TRUE(std::isnan(a.sValue));
}

TEST(FiducialSearchTest, ValueAtTimeTakesTheNearestSample)
{
    Beat b(L"Human", 0.001, {});
    for (size_t i = 0; i < b.average.waveform.size(); ++i)
        b.average.waveform[i] = static_cast<float>(i);
    const auto at = [&](double time) { return FiducialSearch::ValueAtTime(b.average, time, b.preset, b.dt); };
    EXPECT_EQ(at(0.0), 360.0); // R, at index floor(0.36 / 0.001)
    EXPECT_EQ(at(0.0104), 370.0);
    EXPECT_EQ(at(0.0106), 371.0);
    EXPECT_EQ(at(-0.36), 0.0);
    EXPECT_EQ(at(0.4), 760.0); // the last sample
    EXPECT_TRUE(std::isnan(at(-0.361)));
    EXPECT_TRUE(std::isnan(at(0.401)));
    EXPECT_TRUE(std::isnan(at(NAN)));
}

} // namespace
