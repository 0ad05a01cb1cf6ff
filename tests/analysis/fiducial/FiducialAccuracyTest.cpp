// Fiducial points found on averages of generated beats, against the boundaries of the generated waves.
//
// The waves are straight-flanked triangles, or raised cosines whose flank lines are chords of the curve,
// so the slope walks of the QRS and the line extrapolations of the T and P flanks have exact answers. The
// beats are averaged as an average is formed: windows of pre = floor(maxPRPlusPreP / dt) samples before R
// and floor(maxRT / dt) + 1 from R on, summed sample by sample and divided. Expected times and amplitudes
// are the wave definitions below, worked out by hand, and each point's offset from them by its rule.
#include "analysis/AveragedBeat.h"
#include "analysis/DerivedCounts.h"
#include "analysis/FiducialSearch.h"
#include "analysis/ParameterKinds.h"
#include "analysis/SpeciesPresets.h"
#include "host/recording/EcgGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using hostrec::EcgGeneratorOptions;
using hostrec::EcgWave;

// Human waves (seconds from R): P 0.15 over -0.24 .. -0.14 peaking at -0.19; Q -0.1 over -0.04 .. -0.02;
// R 1.2 over -0.02 .. 0.02; S -0.25 over 0.02 .. 0.04; T 0.3 over 0.14 .. 0.34 peaking at 0.26.
EcgGeneratorOptions HumanBeats(double sampleRate, double noise)
{
    EcgGeneratorOptions o;
    o.sampleRate = sampleRate;
    o.duration = 40.0;
    o.heartRate = 70.0;
    o.rrVariation = 0.03;
    o.firstBeat = 0.5;
    o.shape = hostrec::EcgWaveShape::Triangle;
    o.p = {0.15, 0.100, -0.190, 0.5};
    o.q = {-0.10, 0.020, -0.030, 0.5};
    o.r = {1.20, 0.040, 0.0, 0.5};
    o.s = {-0.25, 0.020, 0.030, 0.5};
    o.t = {0.30, 0.200, 0.260, 0.6};
    o.noiseAmplitude = noise;
    return o;
}

EcgGeneratorOptions Human1kHz() { return HumanBeats(1000, 0); }
EcgGeneratorOptions Human1kHzNoise() { return HumanBeats(1000, 0.05); }
EcgGeneratorOptions Human360Hz() { return HumanBeats(360, 0); }
EcgGeneratorOptions Human360HzNoise() { return HumanBeats(360, 0.05); }

// The T wave points down.
EcgGeneratorOptions Human1kHzInvertedT()
{
    EcgGeneratorOptions o = HumanBeats(1000, 0);
    o.t.amplitude = -0.3;
    return o;
}

// A low T wave, a tenth of the R wave: its rise and fall (0.12) exceed the T search's hysteresis of 5 %
// of the waveform's range (0.0725) by less than half.
EcgGeneratorOptions Human1kHzLowT()
{
    EcgGeneratorOptions o = HumanBeats(1000, 0);
    o.t.amplitude = 0.12;
    return o;
}

// Every wave a raised cosine on the same supports: curved flanks.
EcgGeneratorOptions Human1kHzRaisedCosine()
{
    EcgGeneratorOptions o = HumanBeats(1000, 0);
    o.shape = hostrec::EcgWaveShape::Hann;
    return o;
}

// Biphasic P: up 0.15 over -0.24 .. -0.17 (peak -0.2), then down 0.08 over -0.17 .. -0.12 (trough -0.145).
// The generator draws one P wave, so the second half comes from a second set of beats with the same beat
// times and nothing else, added sample by sample.
EcgGeneratorOptions Human1kHzBiphasicP()
{
    EcgGeneratorOptions o = HumanBeats(1000, 0);
    o.p = {0.15, 0.070, -0.200, 40.0 / 70.0};
    return o;
}
EcgGeneratorOptions SecondHalfOfP()
{
    EcgGeneratorOptions o = HumanBeats(1000, 0);
    o.p = {-0.08, 0.050, -0.145, 0.5};
    o.q = o.s = o.t = EcgWave{};
    o.r.amplitude = 0.0;
    return o;
}

// Rat waves: P 0.1 over -0.036 .. -0.024; no Q; R 1.0 over -0.006 .. 0.005; S -0.3 over 0.005 .. 0.010;
// T 0.25 over 0.010 .. 0.050 peaking at 0.025, right after the S wave as in rodents.
EcgGeneratorOptions RatBeats(double sampleRate, double noise)
{
    EcgGeneratorOptions o;
    o.sampleRate = sampleRate;
    o.duration = 20.0;
    o.heartRate = 350.0;
    o.rrVariation = 0.02;
    o.firstBeat = 0.2;
    o.shape = hostrec::EcgWaveShape::Triangle;
    o.p = {0.10, 0.012, -0.030, 0.5};
    o.r = {1.00, 0.011, 0.0, 6.0 / 11.0};
    o.s = {-0.30, 0.005, 0.0075, 0.5};
    o.t = {0.25, 0.040, 0.025, 0.375};
    o.noiseAmplitude = noise;
    return o;
}

EcgGeneratorOptions Rat2kHz() { return RatBeats(2000, 0); }
EcgGeneratorOptions Rat2kHzNoise() { return RatBeats(2000, 0.05); }

// Seconds from R of P onset, P peak, P end, QRS onset, R, QRS end, T peak and T end.
using Times = std::array<double, 8>;

struct Amplitudes {
    double r, t, q, s; // from the baseline; q NaN without a Q wave
};

constexpr Times HumanTimes{-0.24, -0.19, -0.14, -0.04, 0.0, 0.04, 0.26, 0.34};
constexpr Times BiphasicPTimes{-0.24, -0.20, -0.12, -0.04, 0.0, 0.04, 0.26, 0.34};
constexpr Times RatTimes{-0.036, -0.030, -0.024, -0.006, 0.0, 0.010, 0.025, 0.050};
constexpr Amplitudes HumanAmplitudes{1.2, 0.3, -0.1, -0.25};
constexpr Amplitudes RatAmplitudes{1.0, 0.25, NAN, -0.3};

// Where each rule puts its point on these beats, in samples from the wave boundary (positive: later).
// Worked out from the rules on the wave definitions; the clean beats are all alike, so their average is
// one beat and the points fall where the rules say to half a sample.
//  - The T end, P onset and P end lines pass through samples of a straight flank: 0 at any rate.
//  - The peaks are the largest samples of the smoothed waveform. Symmetric waves peak on the sample
//    nearest the apex (the P apex at -68.4 samples at 360 Hz: +0.4). The human T wave rises over 120 ms
//    and falls over 80 ms: its 11-sample mean at 1 kHz steps by w[i+6] - w[i-5], which changes sign
//    between 258 and 259 ms (-1); its 5-sample mean at 360 Hz is largest on sample 93 for the apex at
//    93.6 (-0.6). The biphasic P rises over 40 ms and falls over 30 ms: -1 at 1 kHz.
//  - QRS at 1 kHz, D[i] = (w[i+6] + w[i+5] - w[i-5] - w[i-6]) / 11: the upstroke's D is 0.12; walking back
//    it stays at or above 0.12 / 8 down to -25 ms (D[-26] = 0.16 / 11); the Q wave's smallest D is
//    -0.19 / 11 at -35, below -0.12 / 12, and the walk on while D <= a quarter of it stops at -43 ms
//    (D[-44] = -0.03 / 11): -3. After R the downstroke's D rises above -0.12 / 8 at 29 ms; the S wave's
//    return gives the rebound 0.475 / 11 at 35 (above 0.12 / 12), and D first falls below a quarter of
//    it at 44 ms (0.075 / 11): +4. At 360 Hz the same walks on the 5-sample mean end on samples -16 and
//    17 for the boundaries at -14.4 and 14.4: -1.6 and +2.6.
//  - Rat at 2 kHz, 3-sample mean, D[i] = (w[i+2] - w[i-2]) / 3: the upstroke's D (1/9) stays at or above
//    a ninth of itself down to -13 samples, D[-14] = 0, and no Q wave follows: -1. The QRS end moves to
//    the sample before the T wave leaves the baseline, which is the S wave's end: 0.
//  - Raised-cosine (Hann) waves at 1 kHz: the flank lines are chords of the curve. P onset: the walk from
//    the apex ends on -211 ms (60 %) and -228 ms (15 %); their line meets the baseline at -232.087 ms
//    (+7.913). P end: 70 % and 30 % crossings at -171 and -158 ms, line at -148.762 ms (-8.762). T peak
//    at 259 ms as above (-1); T end: crossings at 290 and 311 ms, line at 325.955 ms (-14.045). The
//    smooth QRS walks end one sample nearer the wave than on the triangles: -2 and +3.
// With noise the same offsets hold to within `tolerance`, which then covers the noise left in the average.
using Offsets = std::array<double, 8>;

constexpr Offsets Human1kHzOffsets{0, 0, 0, -3, 0, 4, -1, 0};
constexpr Offsets Human360HzOffsets{0, 0.4, 0, -1.6, 0, 2.6, -0.6, 0};
constexpr Offsets BiphasicPOffsets{0, -1, 0, -3, 0, 4, -1, 0};
constexpr Offsets RatOffsets{0, 0, 0, -1, 0, 0, 0, 0};
constexpr Offsets HumanHannOffsets{7.913, 0, -8.762, -2, 0, 3, -1, -14.045};

struct AccuracyCase {
    const char* label;
    const wchar_t* preset;
    EcgGeneratorOptions (*options)();
    EcgGeneratorOptions (*added)(); // beats added to the first set, or null
    Times expected;
    Offsets offsets;
    double tolerance; // samples, either side
    Amplitudes amplitudes;
    double amplitudeTolerance; // units: noise, and apices that fall between samples at 360 Hz
};

void PrintTo(const AccuracyCase& c, std::ostream* os) { *os << c.label; }

constexpr double Exact = 0.5; // half a sample
// The chords of the raised-cosine flanks are worked out to a thousandth of a sample; they differ from the
// chords through other levels (70 % and 40 %, say) by about a tenth.
constexpr double Chord = 0.01;
// The noise left in an average of some 45 beats (0.05 / sqrt(45) units) can move a peak to the next
// sample and a flank line by up to about 1.4 samples.
constexpr double Noisy = 1.5;

const AccuracyCase Cases[] = {
    {"Human1kHz", L"Human", Human1kHz, nullptr, HumanTimes, Human1kHzOffsets, Exact, HumanAmplitudes, 0.005},
    {"Human1kHzNoise", L"Human", Human1kHzNoise, nullptr, HumanTimes, Human1kHzOffsets, Noisy, HumanAmplitudes,
     0.015},
    {"Human360Hz", L"Human", Human360Hz, nullptr, HumanTimes, Human360HzOffsets, Exact, HumanAmplitudes, 0.02},
    {"Human360HzNoise", L"Human", Human360HzNoise, nullptr, HumanTimes, Human360HzOffsets, Noisy,
     HumanAmplitudes, 0.025},
    // The valley is the T peak; the T end is the line through the 70 % and 30 % crossings of the rising flank.
    {"Human1kHzInvertedT", L"Human", Human1kHzInvertedT, nullptr, HumanTimes, Human1kHzOffsets, Exact,
     Amplitudes{1.2, -0.3, -0.1, -0.25}, 0.005},
    {"Human1kHzLowT", L"Human", Human1kHzLowT, nullptr, HumanTimes, Human1kHzOffsets, Exact,
     Amplitudes{1.2, 0.12, -0.1, -0.25}, 0.005},
    // The P peak is the earlier extreme; the P end closes the later half.
    {"Human1kHzBiphasicP", L"Human", Human1kHzBiphasicP, SecondHalfOfP, BiphasicPTimes, BiphasicPOffsets, Exact,
     HumanAmplitudes, 0.005},
    {"Human1kHzRaisedCosine", L"Human", Human1kHzRaisedCosine, nullptr, HumanTimes, HumanHannOffsets, Chord,
     HumanAmplitudes, 0.005},
    {"Rat2kHz", L"Rat", Rat2kHz, nullptr, RatTimes, RatOffsets, Exact, RatAmplitudes, 0.005},
    {"Rat2kHzNoise", L"Rat", Rat2kHzNoise, nullptr, RatTimes, RatOffsets, Noisy, RatAmplitudes, 0.015},
};

// The average of every generated beat whose window lies in the block; `beats` is their number.
std::vector<float> AverageBeats(const AccuracyCase& c, const DetectionPreset& preset, int32_t& beats)
{
    const EcgGeneratorOptions options = c.options();
    const hostrec::GeneratedEcg ecg = hostrec::EcgGenerator(options).Generate();
    std::vector<float> samples = ecg.recording.blocks.at(0).channels.at(0).samples;
    if (c.added) {
        const hostrec::GeneratedEcg more = hostrec::EcgGenerator(c.added()).Generate();
        const std::vector<float>& extra = more.recording.blocks.at(0).channels.at(0).samples;
        for (size_t i = 0; i < samples.size() && i < extra.size(); ++i)
            samples[i] += extra[i];
    }
    const double dt = 1.0 / options.sampleRate;
    const int32_t pre = DerivedCounts::SamplesBeforeR(preset, dt);
    const int32_t n = DerivedCounts::BeatWindowLength(preset, dt);
    std::vector<float> sum(static_cast<size_t>(n), 0.0f);
    beats = 0;
    for (const hostrec::EcgBeatTruth& b : ecg.beats) {
        const auto start = static_cast<int64_t>(b.rSample) - pre;
        if (start < 0 || start + n > static_cast<int64_t>(samples.size()))
            continue;
        for (int32_t i = 0; i < n; ++i)
            sum[static_cast<size_t>(i)] += samples[static_cast<size_t>(start + i)];
        ++beats;
    }
    for (float& v : sum)
        v /= static_cast<float>(beats);
    return sum;
}

class FiducialAccuracyTest : public testing::TestWithParam<AccuracyCase> {};

TEST_P(FiducialAccuracyTest, PointsMeetTheWaveBoundaries)
{
    const AccuracyCase& c = GetParam();
    const DetectionPreset& preset = *SpeciesPresets::Find(c.preset);
    const double dt = 1.0 / c.options().sampleRate;

    AveragedBeat a;
    a.waveform = AverageBeats(c, preset, a.beatsUsed);
    ASSERT_GT(a.beatsUsed, 20);
    a.rrSum = a.beatsUsed * 60.0 / c.options().heartRate;
    FiducialSearch::FindFiducialPoints(a, a.waveform, preset, dt);
    EXPECT_EQ(a.state, AveragedBeat::Analysed);

    const char* const names[] = {"P onset", "P peak", "P end", "QRS onset", "R", "QRS end", "T peak", "T end"};
    Times found{};
    for (size_t p = AveragedBeat::POnset; p <= AveragedBeat::TEnd; ++p) {
        found[p] = c.expected[p] + c.offsets[p] * dt;
        EXPECT_TRUE(a.points[p].valid) << names[p];
        EXPECT_NEAR(a.points[p].time, found[p], c.tolerance * dt)
            << names[p] << ": " << (a.points[p].time - c.expected[p]) / dt << " samples from " << c.expected[p];
    }
    EXPECT_EQ(a.points[AveragedBeat::R].time, 0.0);
    EXPECT_TRUE(a.points[AveragedBeat::ST].valid);
    EXPECT_EQ(a.points[AveragedBeat::ST].time, preset.stHeightOffset);

    // Amplitudes from the baseline, which lies on the generator's baseline of 0.
    using namespace ParameterKinds;
    const Amplitudes& amp = c.amplitudes;
    EXPECT_NEAR(a.baseline, 0.0, c.amplitudeTolerance);
    EXPECT_NEAR(RAmplitude(a), amp.r, c.amplitudeTolerance);
    EXPECT_NEAR(TAmplitude(a), amp.t, c.amplitudeTolerance);
    EXPECT_NEAR(SAmplitude(a), amp.s, c.amplitudeTolerance);
    if (!std::isnan(amp.q)) {
        EXPECT_NEAR(QAmplitude(a), amp.q, c.amplitudeTolerance);
    }

    // Every interval is available and follows from the points.
    const auto span = [&](size_t from, size_t to) { return found[to] - found[from]; };
    const double twice = 2 * c.tolerance * dt;
    EXPECT_NEAR(PRInterval(a), span(AveragedBeat::POnset, AveragedBeat::QRSOnset), twice);
    EXPECT_NEAR(QTInterval(a), span(AveragedBeat::QRSOnset, AveragedBeat::TEnd), twice);
    EXPECT_NEAR(PDuration(a), span(AveragedBeat::POnset, AveragedBeat::PEnd), twice);
    EXPECT_NEAR(TpeakTendInterval(a), span(AveragedBeat::TPeak, AveragedBeat::TEnd), twice);
    EXPECT_NEAR(QRSInterval(a), span(AveragedBeat::QRSOnset, AveragedBeat::QRSEnd), twice);
    EXPECT_NEAR(JTInterval(a), span(AveragedBeat::QRSEnd, AveragedBeat::TEnd), twice);
}

INSTANTIATE_TEST_SUITE_P(Generated, FiducialAccuracyTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
