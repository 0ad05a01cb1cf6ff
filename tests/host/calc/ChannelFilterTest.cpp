#include "host/calc/BufferSource.h"
#include "host/calc/CalcError.h"
#include "host/calc/ChannelFilter.h"
#include "host/calc/ExpressionParser.h"
#include "host/calc/NarrowBandPassStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using hostcalc::BufferSource;
using hostcalc::CalcError;
using hostcalc::ChannelFilter;
using hostcalc::ExpressionParser;
using hostcalc::SampleSource;

namespace {

// The whole output of expression over samples, read in chunks of `chunk`.
std::vector<float> Filter(const std::wstring& expression, const std::vector<float>& samples, double dt,
                          std::size_t chunk = 4096)
{
    BufferSource source(samples);
    SampleSource* inputs[] = {&source};
    ChannelFilter filter(ExpressionParser::Parse(expression), dt, inputs);
    std::vector<float> out(samples.size() + 1);
    std::size_t total = 0;
    while (true) {
        const std::size_t n = filter.Read(out.data() + total, std::min(chunk, out.size() - total));
        total += n;
        if (n == 0)
            break;
    }
    EXPECT_TRUE(filter.Ended());
    out.resize(total);
    return out;
}

std::vector<float> Sine(double frequency, double dt, std::size_t count, double amplitude = 1.0, double offset = 0.0)
{
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = float(offset + amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) * dt));
    return x;
}

// The largest magnitude over the middle half, away from the block edges.
double MiddlePeak(const std::vector<float>& y)
{
    double peak = 0.0;
    for (std::size_t i = y.size() / 4; i < 3 * y.size() / 4; ++i)
        peak = std::max(peak, double(std::fabs(y[i])));
    return peak;
}

double MiddleMean(const std::vector<float>& y)
{
    double sum = 0.0;
    const std::size_t from = y.size() / 4, to = 3 * y.size() / 4;
    for (std::size_t i = from; i < to; ++i)
        sum += y[i];
    return sum / double(to - from);
}

std::wstring BandPass(double f) { return L"Narrowbandpass(Ch1," + std::to_wstring(f) + L"," + std::to_wstring(f) + L")"; }

// The detector's expression for a QRS width at sample interval dt.
std::wstring DetectorExpression(double qrsWidth, double dt)
{
    const double v = 1.3 / qrsWidth;
    int n = std::max(3, int(std::floor(1.25 * qrsWidth / dt)));
    if (n % 2 == 0)
        ++n;
    return L"Smooth(Abs(" + BandPass(v) + L")," + std::to_wstring(n) + L")";
}

struct Rate {
    double dt;
    double qrsWidth;
};
constexpr Rate rates[] = {{1.0 / 360, 0.08}, {1.0 / 1000, 0.08}, {1.0 / 250, 0.1}, {1.0 / 500, 0.05}};

} // namespace

TEST(NarrowBandPass, PassesItsCentreFrequencyWithUnitGain)
{
    for (const Rate& rate : rates) {
        const double f = 1.3 / rate.qrsWidth;
        const auto x = Sine(f, rate.dt, 8000);
        EXPECT_NEAR(MiddlePeak(Filter(BandPass(f), x, rate.dt)), 1.0, 0.01) << "dt " << rate.dt;
        // Rectified and smoothed over about a QRS width: the mean of |sin|.
        EXPECT_NEAR(MiddleMean(Filter(DetectorExpression(rate.qrsWidth, rate.dt), x, rate.dt)), 2.0 / std::numbers::pi,
                    0.02)
            << "dt " << rate.dt;
    }
}

TEST(NarrowBandPass, AttenuatesBaselineAndFarFrequencies)
{
    const double dt = 1.0 / 360, f = 16.25;
    const struct {
        double frequency;
        double offset;
        double most; // largest gain let through
    } cases[] = {
        {0.0, 5.0, 1e-5},   // a baseline offset
        {0.3, 0.0, 0.002},  // baseline wander
        {2.0, 0.0, 0.05},   // well below the band
        {50.0, 0.0, 0.01},  // mains
        {60.0, 0.0, 0.01},  // mains
        {120.0, 0.0, 0.01},
    };
    for (const auto& c : cases) {
        const auto x = Sine(c.frequency, dt, 20000, 1.0, c.offset);
        const double input = c.frequency == 0.0 ? c.offset : 1.0;
        EXPECT_LT(MiddlePeak(Filter(BandPass(f), x, dt)) / input, c.most) << c.frequency << " Hz";
    }
    // Inside the band the gain stays high.
    EXPECT_GT(MiddlePeak(Filter(BandPass(f), Sine(12.0, dt, 20000), dt)), 0.7);
    EXPECT_GT(MiddlePeak(Filter(BandPass(f), Sine(20.0, dt, 20000), dt)), 0.7);
}

TEST(NarrowBandPass, ChoosesOnePeriodOrTheRequestedBand)
{
    using hostcalc::NarrowBandPassStage;
    using Boxes = std::array<std::size_t, 3>;
    const struct {
        double f1, f2, rate;
        Boxes boxes;
        std::size_t period; // of the cosine
    } cases[] = {
        {16.25, 16.25, 360, {22, 7, 8}, 22},    // 360 / 16.25 = 22.2: the cosine at 16.36 Hz
        {16.25, 16.25, 1000, {62, 21, 22}, 62}, // 62 + 21 + 21 - 3 is odd: the last box grows
        {13, 13, 250, {19, 6, 6}, 19},
        // A band wider than one period's shortens the window: 0.77 / (15 Hz * 1 ms) = 51.3.
        {5, 20, 1000, {51, 17, 17}, 80},
        {170, 179, 360, {2, 1, 2}, 2}, // near the Nyquist frequency window and period stay at 2
    };
    for (const auto& c : cases) {
        const auto design = NarrowBandPassStage::MakeDesign(c.f1, c.f2, 1.0 / c.rate);
        EXPECT_EQ(design.boxes, c.boxes) << c.f1 << "-" << c.f2 << " Hz at " << c.rate << " Hz";
        EXPECT_EQ(design.period, c.period) << c.f1 << "-" << c.f2 << " Hz at " << c.rate << " Hz";
    }
}

// A single impulse comes out as a symmetric bump whose top is at the impulse.
TEST(ChannelFilter, PutsThePeakOfAnImpulseAtItsIndex)
{
    for (const Rate& rate : rates) {
        std::vector<float> x(4000, 0.0f);
        const std::size_t at = 1733;
        x[at] = 1.0f;
        const auto y = Filter(DetectorExpression(rate.qrsWidth, rate.dt), x, rate.dt);
        ASSERT_EQ(y.size(), x.size());
        const auto top = std::size_t(std::max_element(y.begin(), y.end()) - y.begin());
        EXPECT_LE(std::abs(double(top) - double(at)), 1.0) << "dt " << rate.dt;
        for (std::size_t k = 1; k < 200; ++k)
            ASSERT_NEAR(y[at - k], y[at + k], 1e-6) << "dt " << rate.dt << ", offset " << k;
    }
}

// One output per input, the block extended by its edge samples: a constant stays constant (the band-pass
// gives 0, the average the constant) right up to the edges, and short blocks still give every sample.
TEST(ChannelFilter, GivesOneOutputPerInputWithTheEdgesExtended)
{
    EXPECT_EQ(Filter(L"Smooth(Ch1, 3)", {1, 2, 3, 4}, 0.001), (std::vector<float>{4.f / 3, 2, 3, 11.f / 3}));
    EXPECT_EQ(Filter(L"Smooth(Ch1, 5)", {2}, 0.001), (std::vector<float>{2}));
    EXPECT_EQ(Filter(L"Abs(Ch1)", {-1.5f, 0.0f, 2.5f}, 0.001), (std::vector<float>{1.5f, 0.0f, 2.5f}));
    EXPECT_TRUE(Filter(L"Smooth(Ch1, 5)", {}, 0.001).empty());

    const double dt = 1.0 / 360;
    for (std::size_t count : {1u, 5u, 21u, 22u, 60u, 1000u}) {
        const std::vector<float> constant(count, 3.0f);
        const auto band = Filter(BandPass(16.25), constant, dt);
        ASSERT_EQ(band.size(), count);
        for (float v : band)
            EXPECT_NEAR(v, 0.0f, 1e-5f) << count << " samples";
        const auto smooth = Filter(DetectorExpression(0.08, dt), constant, dt);
        ASSERT_EQ(smooth.size(), count);
        for (float v : smooth)
            EXPECT_NEAR(v, 0.0f, 1e-5f) << count << " samples";
    }
}

// Invalid samples (NaN, infinities) read as the last valid sample and cannot spoil what follows.
TEST(ChannelFilter, HoldsTheLastValidSampleOverInvalidOnes)
{
    const double dt = 1.0 / 360;
    auto clean = Sine(10.0, dt, 3000);
    auto marked = clean;
    for (std::size_t i : {500u, 501u, 502u, 2000u}) {
        marked[i] = i == 2000 ? INFINITY : NAN;
        clean[i] = clean[i == 2000 ? 1999 : 499];
    }
    EXPECT_EQ(Filter(DetectorExpression(0.08, dt), marked, dt), Filter(DetectorExpression(0.08, dt), clean, dt));
    std::vector<float> leading{NAN, NAN, 1.0f, 2.0f};
    EXPECT_EQ(Filter(L"Smooth(Ch1, 3)", leading, 0.001), (std::vector<float>{0, 1.f / 3, 1, 5.f / 3}));
}

// A huge but finite sample (an artefact) swamps the running sums while it is in their windows; once they
// have been recomputed from their windows it has left no trace: the output is again exactly that of the
// signal without it.
TEST(ChannelFilter, ForgetsAHugeSampleOnceItHasLeftTheWindows)
{
    const double dt = 1.0 / 360;
    const auto clean = Sine(10.0, dt, 40000);
    auto spiked = clean;
    spiked[1000] = 1e30f;
    const auto expected = Filter(DetectorExpression(0.08, dt), clean, dt);
    const auto y = Filter(DetectorExpression(0.08, dt), spiked, dt);
    // Each of the four running sums is recomputed within about 4096 samples after the spike has passed.
    const std::size_t settled = 1000 + 5 * 4096;
    EXPECT_TRUE(std::equal(y.begin() + settled, y.end(), expected.begin() + settled));
    EXPECT_GT(y[1000], 1e20f);
}

class ChannelFilterStream : public testing::Test {
protected:
    static constexpr double dt = 1.0 / 360;

    ChannelFilterStream()
    {
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        samples = Sine(1.1, dt, 6000, 0.3);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] += noise(random);
            if (i % 290 < 8) // QRS-like spikes
                samples[i] += 1.5f * float(8 - i % 290) / 8.0f;
        }
        whole = Filter(expression, samples, dt);
    }

    std::wstring expression = DetectorExpression(0.08, dt);
    std::vector<float> samples;
    std::vector<float> whole;
};

// Read in any chunk size, the output is the same samples.
TEST_F(ChannelFilterStream, DoesNotDependOnTheChunkSize)
{
    for (std::size_t chunk : {1u, 7u, 32u, 33u, 1000u, 1500u, 5000u})
        EXPECT_EQ(Filter(expression, samples, dt, chunk), whole) << "chunk " << chunk;
}

// While the block grows the output trails the input by the look-ahead, and when the block closes it ends
// with exactly the samples of the whole block read at once.
TEST_F(ChannelFilterStream, GivesTheSameOutputWhileTheBlockGrows)
{
    BufferSource source(samples, 0);
    SampleSource* inputs[] = {&source};
    ChannelFilter filter(ExpressionParser::Parse(expression), dt, inputs);
    const std::size_t lag = filter.LookAhead();
    EXPECT_EQ(lag, 17u + 18u); // band-pass boxes 22, 7, 8 (half 17), smoothing 37 (half 18)

    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> growth(0, 90), reads(1, 64);
    std::vector<float> out;
    std::size_t visible = 0;
    float buffer[64];
    while (visible < samples.size()) {
        const std::size_t step = growth(random);
        source.Grow(step);
        visible = std::min(samples.size(), visible + step);
        for (;;) {
            const std::size_t n = filter.Read(buffer, reads(random));
            out.insert(out.end(), buffer, buffer + n);
            if (n == 0)
                break;
        }
        ASSERT_EQ(out.size(), visible > lag ? visible - lag : 0) << "with " << visible << " samples in";
        ASSERT_FALSE(filter.Ended());
    }
    source.Complete();
    for (std::size_t n; (n = filter.Read(buffer, 64)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    EXPECT_TRUE(filter.Ended());
    EXPECT_EQ(out, whole);
}

TEST_F(ChannelFilterStream, SkipsAndSeeksByComputing)
{
    BufferSource source(samples);
    SampleSource* inputs[] = {&source};
    ChannelFilter filter(ExpressionParser::Parse(expression), dt, inputs);
    float buffer[32];
    auto expectAt = [&](std::int64_t position) {
        ASSERT_EQ(filter.Position(), position);
        ASSERT_EQ(filter.Read(buffer, 32), 32u);
        for (std::size_t i = 0; i < 32; ++i)
            ASSERT_EQ(buffer[i], whole[std::size_t(position) + i]) << "at " << position + std::int64_t(i);
    };
    EXPECT_EQ(filter.Skip(1000), 1000);
    expectAt(1000);
    EXPECT_EQ(filter.Seek(4000), 4000); // forward
    expectAt(4000);
    EXPECT_EQ(filter.Seek(17), 17); // back: from the block start again
    expectAt(17);
    EXPECT_EQ(filter.Seek(49), 49); // exactly where it is
    expectAt(49);
    EXPECT_EQ(filter.Seek(10000), 6000); // stops at the end
    EXPECT_TRUE(filter.Ended());
    EXPECT_EQ(filter.Skip(5), 0);
    EXPECT_EQ(filter.Seek(0), 0);
    expectAt(0);
}

TEST(ChannelFilter, RefusesWhatTheSampleIntervalOrInputsRuleOut)
{
    std::vector<float> samples(10, 0.0f);
    BufferSource source(samples);
    SampleSource* one[] = {&source};
    const struct {
        const wchar_t* expression;
        double dt;
        const char* error;
    } cases[] = {
        {L"Abs(Narrowbandpass(Ch1, 100, 180))", 1.0 / 360,
         "Narrowbandpass at 1:5: the upper frequency 180 Hz is not below the Nyquist frequency 180 Hz"},
        {L"Narrowbandpass(Ch1, 1e-5, 1e-5)", 0.001,
         "Narrowbandpass at 1:1: the band around 1e-05 Hz needs a window of more than 1048576 samples"},
        {L"Abs(Ch2)", 0.001, "channel Ch2 at 1:5 has no input (the calculation has 1 input)"},
        {L"Abs(Ch1)", 0.0, "the sample interval must be a positive number of seconds, got 0"},
        {L"Abs(Ch1)", NAN, "the sample interval must be a positive number of seconds, got nan"},
    };
    for (const auto& c : cases) {
        try {
            ChannelFilter filter(ExpressionParser::Parse(c.expression), c.dt, one);
            ADD_FAILURE() << "accepted " << c.error;
        } catch (const CalcError& e) {
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_EQ(e.Code(), E_INVALIDARG);
        }
    }
}
