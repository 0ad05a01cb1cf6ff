// Fiducial points found on averages of generated beats, against the boundaries of the generated waves.
//
// The waves are straight-flanked triangles, so the slope walks of the QRS and the line extrapolations of
// the T and P flanks have exact answers. The beats are averaged as an average is formed: windows of
// pre = floor(maxPRPlusPreP / dt) samples before R and floor(maxRT / dt) + 1 from R on, summed sample by
// sample and divided. Expected times and amplitudes are the wave definitions below, worked out by hand.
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

// The QRS end rule is late on these beats, beyond the tolerance: the end is the first sample after
// the S wave's return where the derivative of the smoothed waveform falls below a quarter of its largest
// value. With the smoothing over ceil(qrsN / 8) samples made odd (11 at 1 kHz, 5 at 360 Hz) that
// derivative tails off over about that many samples past the true end, and on the human S wave, whose
// return (10 ms) is shorter than the smoothing, it peaks low, which moves the quarter level later still:
// +4 ms at 1 kHz, +2.6 samples at 360 Hz, with or without noise. The rodent QRS end is moved back to the
// baseline crossing and meets the tolerance. `qrsEndLate` is the measured lateness allowed on top.
struct AccuracyCase {
    const char* label;
    const wchar_t* preset;
    EcgGeneratorOptions (*options)();
    EcgGeneratorOptions (*added)(); // beats added to the first set, or null
    Times expected;
    double tolerance;  // seconds, either side
    double qrsEndLate; // seconds the QRS end may be later than the tolerance
    Amplitudes amplitudes;
    double amplitudeTolerance; // units: noise, and apices that fall between samples at 360 Hz
};

void PrintTo(const AccuracyCase& c, std::ostream* os) { *os << c.label; }

constexpr double At1kHz = 0.003;
constexpr double At360Hz = 2.0 / 360;

const AccuracyCase Cases[] = {
    {"Human1kHz", L"Human", Human1kHz, nullptr, HumanTimes, At1kHz, 0.001, HumanAmplitudes, 0.005},
    {"Human1kHzNoise", L"Human", Human1kHzNoise, nullptr, HumanTimes, At1kHz, 0.001, HumanAmplitudes, 0.015},
    {"Human360Hz", L"Human", Human360Hz, nullptr, HumanTimes, At360Hz, 1.0 / 360, HumanAmplitudes, 0.02},
    {"Human360HzNoise", L"Human", Human360HzNoise, nullptr, HumanTimes, At360Hz, 1.0 / 360, HumanAmplitudes, 0.025},
    // The valley is the T peak; the T end is the line through the 70 % and 30 % crossings of the rising flank.
    {"Human1kHzInvertedT", L"Human", Human1kHzInvertedT, nullptr, HumanTimes, At1kHz, 0.001,
     Amplitudes{1.2, -0.3, -0.1, -0.25}, 0.005},
    // The P peak is the earlier extreme; the P end closes the later half.
    {"Human1kHzBiphasicP", L"Human", Human1kHzBiphasicP, SecondHalfOfP, BiphasicPTimes, At1kHz, 0.001, HumanAmplitudes,
     0.005},
    {"Rat2kHz", L"Rat", Rat2kHz, nullptr, RatTimes, At1kHz, 0.0, RatAmplitudes, 0.005},
    {"Rat2kHzNoise", L"Rat", Rat2kHzNoise, nullptr, RatTimes, At1kHz, 0.0, RatAmplitudes, 0.015},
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
    const double rounding = 1e-9; // times are multiples of dt, offset by -pre * dt

    AveragedBeat a;
    a.waveform = AverageBeats(c, preset, a.beatsUsed);
    ASSERT_GT(a.beatsUsed, 20);
    a.rrSum = a.beatsUsed * 60.0 / c.options().heartRate;
    FiducialSearch::FindFiducialPoints(a, a.waveform, preset, dt);
    EXPECT_EQ(a.state, AveragedBeat::Analysed);

    const char* const names[] = {"P onset", "P peak", "P end", "QRS onset", "R", "QRS end", "T peak", "T end"};
    for (size_t p = AveragedBeat::POnset; p <= AveragedBeat::TEnd; ++p) {
        const double late = p == AveragedBeat::QRSEnd ? c.qrsEndLate : 0.0;
        const double error = a.points[p].time - c.expected[p];
        EXPECT_TRUE(a.points[p].valid) << names[p];
        EXPECT_TRUE(error >= -c.tolerance - rounding && error <= c.tolerance + late + rounding)
            << names[p] << " at " << a.points[p].time << " s, " << error / dt << " samples from " << c.expected[p];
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
    const auto span = [&](size_t from, size_t to) { return c.expected[to] - c.expected[from]; };
    const double twice = 2 * (c.tolerance + rounding);
    EXPECT_NEAR(PRInterval(a), span(AveragedBeat::POnset, AveragedBeat::QRSOnset), twice);
    EXPECT_NEAR(QTInterval(a), span(AveragedBeat::QRSOnset, AveragedBeat::TEnd), twice);
    EXPECT_NEAR(PDuration(a), span(AveragedBeat::POnset, AveragedBeat::PEnd), twice);
    EXPECT_NEAR(TpeakTendInterval(a), span(AveragedBeat::TPeak, AveragedBeat::TEnd), twice);
    EXPECT_NEAR(QRSInterval(a), span(AveragedBeat::QRSOnset, AveragedBeat::QRSEnd), twice + c.qrsEndLate);
    EXPECT_NEAR(JTInterval(a), span(AveragedBeat::QRSEnd, AveragedBeat::TEnd), twice + c.qrsEndLate);
}

INSTANTIATE_TEST_SUITE_P(Generated, FiducialAccuracyTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
