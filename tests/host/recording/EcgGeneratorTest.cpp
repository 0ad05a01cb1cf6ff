#include "host/recording/EcgGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

using namespace hostrec;

namespace {

// A clean single-lead recording: no noise, no wander, fixed RR, baseline 0.5.
EcgGeneratorOptions Clean(EcgWaveShape shape)
{
    EcgGeneratorOptions o = EcgGeneratorOptions::Human();
    o.shape = shape;
    o.rrVariation = 0.0;
    o.baseline = 0.5;
    o.duration = 6.0;
    return o;
}

std::vector<double> RRs(const GeneratedEcg& ecg)
{
    std::vector<double> rr;
    for (std::size_t i = 1; i < ecg.beats.size(); ++i)
        if (ecg.beats[i].block == ecg.beats[i - 1].block)
            rr.push_back(ecg.beats[i].rPeak - ecg.beats[i - 1].rPeak);
    return rr;
}

class EcgGeneratorShapes : public ::testing::TestWithParam<EcgWaveShape> {};

TEST_P(EcgGeneratorShapes, SignalIsBaselineOutsideWaveSupportsAndPeaksHitTheirAmplitude)
{
    const EcgGeneratorOptions o = Clean(GetParam());
    const GeneratedEcg ecg = EcgGenerator(o).Generate();
    ASSERT_EQ(ecg.recording.blocks.size(), 1u);
    const Block& block = ecg.recording.blocks[0];
    const auto& x = block.channels.at(0).samples;
    ASSERT_EQ(x.size(), 3000u);
    EXPECT_EQ(block.sampleInterval, 1.0 / 500.0);
    EXPECT_EQ(block.channels[0].title, L"ECG");
    EXPECT_EQ(block.channels[0].units, L"mV");
    // 6 s at 70 bpm: the first R at half an RR (0.43 s), then every 0.857 s while the T wave still fits.
    ASSERT_EQ(ecg.beats.size(), 7u);

    // Mark every sample strictly inside some wave's support; all others must be exactly the baseline.
    std::vector<bool> inside(x.size(), false);
    const EcgWave* waves[] = {&o.p, &o.q, &o.r, &o.s, &o.t};
    for (const auto& beat : ecg.beats) {
        for (const EcgWave* w : waves) {
            const double onset = beat.rPeak + w->peak - w->width * w->peakFraction;
            const double end = onset + w->width;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double t = static_cast<double>(i) / o.sampleRate;
                if (t > onset + 1e-9 && t < end - 1e-9)
                    inside[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!inside[i]) {
            ASSERT_EQ(x[i], 0.5f) << "sample " << i;
        }
    }

    for (const auto& beat : ecg.beats) {
        SCOPED_TRACE(beat.rSample);
        EXPECT_FLOAT_EQ(x[beat.rSample], static_cast<float>(0.5 + o.r.amplitude));
        EXPECT_DOUBLE_EQ(beat.rPeak, beat.rSample / o.sampleRate);
        // The truth follows the preset: PR 200 ms, QRS 80 ms, QT 380 ms.
        EXPECT_NEAR(beat.qrsOnset - beat.pOnset, 0.200, 1e-12);
        EXPECT_NEAR(beat.qrsEnd - beat.qrsOnset, 0.080, 1e-12);
        EXPECT_NEAR(beat.tEnd - beat.qrsOnset, 0.380, 1e-12);
        EXPECT_NEAR(beat.pPeak, beat.rPeak - 0.190, 1e-12);
        EXPECT_NEAR(beat.tPeak, beat.rPeak + 0.260, 1e-12);
        // P and T peaks fall on samples at 500 Hz here: they reach their amplitudes.
        EXPECT_NEAR(x[static_cast<std::size_t>(std::lround(beat.pPeak * 500))], 0.5 + o.p.amplitude, 1e-6);
        EXPECT_NEAR(x[static_cast<std::size_t>(std::lround(beat.tPeak * 500))], 0.5 + o.t.amplitude, 1e-6);
        // Onsets and ends are where the signal leaves the baseline: the sample one step inside differs.
        EXPECT_EQ(x[static_cast<std::size_t>(std::lround(beat.qrsOnset * 500))], 0.5f);
        EXPECT_NE(x[static_cast<std::size_t>(std::lround(beat.qrsOnset * 500)) + 1], 0.5f);
        EXPECT_EQ(x[static_cast<std::size_t>(std::lround(beat.tEnd * 500))], 0.5f);
        EXPECT_NE(x[static_cast<std::size_t>(std::lround(beat.tEnd * 500)) - 1], 0.5f);
    }
    EXPECT_GE(ecg.beats.front().pOnset, 0.0);
    EXPECT_LE(ecg.beats.back().tEnd, 2999 / 500.0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, EcgGeneratorShapes, ::testing::Values(EcgWaveShape::Hann, EcgWaveShape::Triangle),
                         [](const auto& info) { return info.param == EcgWaveShape::Hann ? "Hann" : "Triangle"; });

TEST(EcgGeneratorTest, TriangleFlanksAreStraightAndHannIsSmooth)
{
    // One wide R wave (100 ms) at 1 kHz: the triangle rises by the same step each sample, the Hann bump
    // rises slowly at the onset and fastest halfway up.
    for (EcgWaveShape shape : {EcgWaveShape::Triangle, EcgWaveShape::Hann}) {
        EcgGeneratorOptions o;
        o.sampleRate = 1000.0;
        o.duration = 1.0;
        o.heartRate = 30.0; // one beat in the second
        o.firstBeat = 0.5;
        o.shape = shape;
        o.r = {1.0, 0.100, 0.0, 0.5};
        const GeneratedEcg ecg = EcgGenerator(o).Generate();
        ASSERT_EQ(ecg.beats.size(), 1u);
        const auto& x = ecg.recording.blocks[0].channels[0].samples;
        const std::size_t r = ecg.beats[0].rSample;
        if (shape == EcgWaveShape::Triangle) {
            for (std::size_t k = 1; k <= 50; ++k)
                EXPECT_NEAR(x[r - 50 + k] - x[r - 50 + k - 1], 0.02, 1e-6) << k;
        } else {
            EXPECT_NEAR(x[r - 25], 0.5, 1e-6);
            EXPECT_LT(x[r - 49] - x[r - 50], 0.002);
            EXPECT_GT(x[r - 25] - x[r - 26], 0.025);
        }
        EXPECT_EQ(x[r - 50], 0.0f);
        EXPECT_EQ(x[r + 50], 0.0f);
        EXPECT_EQ(x[r], 1.0f);
    }
}

TEST(EcgGeneratorTest, SameSeedSameSamplesOtherSeedOtherRR)
{
    for (RrDistribution distribution : {RrDistribution::Uniform, RrDistribution::Gaussian}) {
        SCOPED_TRACE(static_cast<int>(distribution));
        EcgGeneratorOptions o = EcgGeneratorOptions::Human();
        o.duration = 20.0;
        o.rrVariation = 0.1;
        o.rrDistribution = distribution;
        o.noiseAmplitude = 0.02;
        o.seed = 42;
        const GeneratedEcg a = EcgGenerator(o).Generate();
        const GeneratedEcg b = EcgGenerator(o).Generate();
        EXPECT_EQ(a.recording.blocks[0].channels[0].samples, b.recording.blocks[0].channels[0].samples);
        EXPECT_EQ(RRs(a), RRs(b));
        o.seed = 43;
        const GeneratedEcg c = EcgGenerator(o).Generate();
        EXPECT_NE(RRs(a), RRs(c));

        // The RR intervals vary around the mean within the requested spread.
        const auto rr = RRs(a);
        ASSERT_GT(rr.size(), 15u);
        const double mean = 60.0 / o.heartRate;
        EXPECT_GT(*std::max_element(rr.begin(), rr.end()) - *std::min_element(rr.begin(), rr.end()), 0.02);
        for (double v : rr) {
            if (distribution == RrDistribution::Uniform)
                EXPECT_LE(std::abs(v - mean), 0.1 * mean + 1.0 / o.sampleRate);
            else
                EXPECT_LE(std::abs(v - mean), 0.5 * mean);
        }
    }
}

TEST(EcgGeneratorTest, FixedSeedGivesTheSameBeatsOnEveryStandardLibrary)
{
    // mt19937_64's output is fixed by the standard and the generator draws its uniform and Gaussian values
    // from it by itself, so these R samples hold on every platform (a std distribution would break them).
    struct Case {
        RrDistribution distribution;
        std::vector<std::size_t> rSamples;
    };
    for (const Case& c : {Case{RrDistribution::Uniform, {429, 1329, 2263, 3055, 3979, 4775}},
                          Case{RrDistribution::Gaussian, {429, 1422, 2313, 3214, 4203, 5047}}}) {
        EcgGeneratorOptions o = EcgGeneratorOptions::Human();
        o.rrVariation = 0.1;
        o.rrDistribution = c.distribution;
        o.seed = 7;
        o.sampleRate = 1000.0;
        const auto beats = EcgGenerator(o).Generate().beats;
        ASSERT_GE(beats.size(), c.rSamples.size());
        for (std::size_t i = 0; i < c.rSamples.size(); ++i)
            EXPECT_EQ(beats[i].rSample, c.rSamples[i]) << i;
    }
}

TEST(EcgGeneratorTest, NoiseAndWanderStayWithinTheirAmplitudes)
{
    EcgGeneratorOptions o;
    o.r.amplitude = 0.0; // no visible waves: the signal is the baseline plus noise and wander
    o.r.width = 0.01;
    o.baseline = 1.0;
    o.noiseAmplitude = 0.05;
    o.wanderAmplitude = 0.2;
    o.wanderFrequency = 0.5;
    o.duration = 4.0;
    const GeneratedEcg ecg = EcgGenerator(o).Generate();
    const auto& x = ecg.recording.blocks[0].channels[0].samples;
    double lo = 10, hi = -10;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double wander = 0.2 * std::sin(2 * std::numbers::pi * 0.5 * static_cast<double>(i) / o.sampleRate);
        const double noise = x[i] - 1.0 - wander;
        ASSERT_LE(std::abs(noise), 0.05 + 1e-6) << i;
        lo = std::min(lo, noise);
        hi = std::max(hi, noise);
    }
    EXPECT_GT(hi - lo, 0.09); // the noise spans its range
}

// Long blocks are synthesised a part at a time: every beat must come out the same wherever it falls, also
// across the parts' borders, and the noise of each lead must not depend on how the block is cut.
TEST(EcgGeneratorTest, LongBlocksGiveEveryBeatTheSameShape)
{
    EcgGeneratorOptions o = Clean(EcgWaveShape::Hann);
    o.heartRate = 60.0 / 0.36; // 180 samples apart: the T wave of a beat reaches into the next beat's P wave
    o.duration = 600.0;  // 300000 samples: several parts
    const GeneratedEcg ecg = EcgGenerator(o).Generate();
    const auto& x = ecg.recording.blocks[0].channels[0].samples;
    ASSERT_GT(ecg.beats.size(), 1000u);
    const std::size_t before = 60, after = 200;
    const std::size_t r0 = ecg.beats[1].rSample;
    for (std::size_t b = 2; b + 1 < ecg.beats.size(); ++b) {
        const std::size_t r = ecg.beats[b].rSample;
        for (std::size_t k = 0; k < before + after; ++k)
            ASSERT_EQ(x[r - before + k], x[r0 - before + k]) << "beat " << b << " sample " << k;
    }

    o.leads.resize(2);
    o.noiseAmplitude = 0.05;
    const GeneratedEcg twoLeads = EcgGenerator(o).Generate();
    o.leads.resize(1);
    const GeneratedEcg oneLead = EcgGenerator(o).Generate();
    EXPECT_EQ(twoLeads.recording.blocks[0].channels[0].samples, oneLead.recording.blocks[0].channels[0].samples);
    EXPECT_NE(twoLeads.recording.blocks[0].channels[1].samples, oneLead.recording.blocks[0].channels[0].samples);
}

TEST(EcgGeneratorTest, BlocksChannelsAndLeadAmplitudes)
{
    EcgGeneratorOptions o = EcgGeneratorOptions::Mouse();
    o.rrVariation = 0.0;
    o.blockDurations = {1.0, 0.5};
    o.blockGap = 2.0;
    EcgLead second;
    second.title = L"II";
    second.scale = -0.5;
    EcgLead third;
    third.ownAmplitudes = true;
    third.amplitudes = {0.0, 0.0, 2.0, -1.0, 0.0};
    o.leads = {EcgLead{}, second, third};
    const GeneratedEcg ecg = EcgGenerator(o).Generate();

    ASSERT_EQ(ecg.recording.blocks.size(), 2u);
    EXPECT_EQ(ecg.recording.blocks[0].startTime, 0.0);
    EXPECT_DOUBLE_EQ(ecg.recording.blocks[1].startTime, 3.0);
    EXPECT_EQ(ecg.recording.blocks[0].SampleCount(0), 5000u);
    EXPECT_EQ(ecg.recording.blocks[1].SampleCount(2), 2500u);
    const auto& channels = ecg.recording.blocks[0].channels;
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].title, L"ECG 1");
    EXPECT_EQ(channels[1].title, L"II");
    EXPECT_EQ(channels[2].title, L"ECG 3");

    // 600 bpm: beats every 100 ms; each block holds only whole beats and its truth counts from its start.
    std::size_t inFirst = std::count_if(ecg.beats.begin(), ecg.beats.end(), [](const auto& b) { return b.block == 0; });
    EXPECT_EQ(inFirst, 10u);
    EXPECT_EQ(ecg.beats.size() - inFirst, 5u);
    const EcgBeatTruth& later = ecg.beats[inFirst];
    EXPECT_EQ(later.block, 1u);
    EXPECT_NEAR(later.rPeak, 0.05, 1e-12);
    EXPECT_NEAR(later.qrsEnd - later.qrsOnset, 0.010, 1e-12);

    for (const auto& beat : ecg.beats) {
        const auto& ch = ecg.recording.blocks[beat.block].channels;
        EXPECT_FLOAT_EQ(ch[0].samples[beat.rSample], 1.0f);
        EXPECT_FLOAT_EQ(ch[1].samples[beat.rSample], -0.5f);
        EXPECT_FLOAT_EQ(ch[2].samples[beat.rSample], 2.0f);
        // The third lead has no P or T wave.
        EXPECT_EQ(ch[2].samples[static_cast<std::size_t>(std::lround(beat.tPeak * 5000))], 0.0f);
        EXPECT_EQ(ch[2].samples[static_cast<std::size_t>(std::lround(beat.pPeak * 5000))], 0.0f);
    }
}

// Samples made on demand are those of the recording in memory, read anywhere and in any pieces (across the
// cache's chunks of 65536 and the blocks), while the recording holds only its cache.
TEST(EcgGeneratorTest, OnDemandSamplesEqualTheSamplesInMemory)
{
    EcgGeneratorOptions o = EcgGeneratorOptions::Human();
    o.blockDurations = {300.0, 40.0}; // 150000 and 20000 samples
    o.wanderAmplitude = 0.2;
    EcgLead second;
    second.scale = -0.5;
    o.leads = {EcgLead{}, second};
    const GeneratedEcg memory = EcgGenerator(o).Generate();
    const GeneratedEcg onDemand = EcgGenerator(o).GenerateOnDemand();

    ASSERT_EQ(onDemand.beats.size(), memory.beats.size());
    EXPECT_EQ(onDemand.beats.back().rSample, memory.beats.back().rSample);
    ASSERT_EQ(onDemand.recording.blocks.size(), 2u);
    for (std::size_t b = 0; b < 2; ++b) {
        const Block& block = onDemand.recording.blocks[b];
        EXPECT_EQ(block.startTime, memory.recording.blocks[b].startTime);
        for (std::size_t l = 0; l < 2; ++l) {
            const Channel& channel = block.channels[l];
            const std::vector<float>& expected = memory.recording.blocks[b].channels[l].samples;
            ASSERT_TRUE(channel.stored);
            EXPECT_TRUE(channel.samples.empty());
            ASSERT_EQ(channel.SampleCount(), expected.size());
            // Odd pieces that straddle chunk borders, read from the end backwards.
            std::vector<float> got(expected.size());
            const std::size_t piece = 40000;
            for (std::size_t end = expected.size(); end > 0;) {
                const std::size_t first = end > piece ? end - piece : 0;
                ASSERT_TRUE(channel.ReadSamples(first, end - first, got.data() + first));
                end = first;
            }
            EXPECT_EQ(got, expected) << "block " << b << " lead " << l;
        }
    }
    EXPECT_FALSE(onDemand.recording.blocks[0].channels[0].ReadSamples(149999, 2, std::vector<float>(2).data()));
    EXPECT_LE(onDemand.recording.StoredBytes(), 48u * 65536 * sizeof(float));

    // Noise is drawn in one sequence over a block: such a recording is made in memory.
    o.noiseAmplitude = 0.01;
    const GeneratedEcg noisy = EcgGenerator(o).GenerateOnDemand();
    EXPECT_FALSE(noisy.recording.blocks[0].channels[0].stored);
    EXPECT_EQ(noisy.recording.blocks[1].channels[1].samples,
              EcgGenerator(o).Generate().recording.blocks[1].channels[1].samples);
}

TEST(EcgGeneratorTest, MissingWavesHaveNoTimes)
{
    EcgGeneratorOptions o;
    o.r = {1.0, 0.04, 0.0, 0.5};
    const auto beats = EcgGenerator(o).Generate().beats;
    ASSERT_FALSE(beats.empty());
    EXPECT_TRUE(std::isnan(beats[0].pOnset) && std::isnan(beats[0].pPeak) && std::isnan(beats[0].pEnd));
    EXPECT_TRUE(std::isnan(beats[0].tPeak) && std::isnan(beats[0].tEnd));
    EXPECT_NEAR(beats[0].qrsOnset, beats[0].rPeak - 0.02, 1e-12);
}

struct BadOption {
    const char* name;
    void (*change)(EcgGeneratorOptions&);
};

class EcgGeneratorBadOption : public ::testing::TestWithParam<BadOption> {};

TEST_P(EcgGeneratorBadOption, IsRefused)
{
    EcgGeneratorOptions o = EcgGeneratorOptions::Human();
    GetParam().change(o);
    EXPECT_THROW(EcgGenerator{o}, std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EcgGeneratorBadOption,
    ::testing::Values(BadOption{"ZeroRate", [](EcgGeneratorOptions& o) { o.sampleRate = 0; }},
                      BadOption{"NegativeDuration", [](EcgGeneratorOptions& o) { o.duration = -1; }},
                      BadOption{"NoBlocks", [](EcgGeneratorOptions& o) { o.blockCount = 0; }},
                      BadOption{"BadBlockDuration", [](EcgGeneratorOptions& o) { o.blockDurations = {1, 0}; }},
                      BadOption{"NegativeGap", [](EcgGeneratorOptions& o) { o.blockGap = -1; }},
                      BadOption{"ZeroHeartRate", [](EcgGeneratorOptions& o) { o.heartRate = 0; }},
                      BadOption{"RrVariationOne", [](EcgGeneratorOptions& o) { o.rrVariation = 1.0; }},
                      BadOption{"NegativeWidth", [](EcgGeneratorOptions& o) { o.t.width = -0.1; }},
                      BadOption{"PeakFraction", [](EcgGeneratorOptions& o) { o.p.peakFraction = 1.5; }},
                      BadOption{"NoRWidth", [](EcgGeneratorOptions& o) { o.r.width = 0; }},
                      BadOption{"ShiftedR", [](EcgGeneratorOptions& o) { o.r.peak = 0.01; }},
                      BadOption{"NaNNoise", [](EcgGeneratorOptions& o) { o.noiseAmplitude = NAN; }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
