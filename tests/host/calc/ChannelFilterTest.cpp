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
#include <utility>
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

namespace {

// The response of a centred mean over n samples at w radians per sample.
double Mean(double n, double w) { return std::sin(0.5 * n * w) / (n * std::sin(0.5 * w)); }

// The magnitude of the design's response at f for its lengths, relative to that at f0: a central difference
// over +-a, less the mean over L, and means over s1 and s2.
double DesignGain(std::array<double, 4> lengths, double f, double f0, double dt)
{
    const auto [a, L, s1, s2] = lengths;
    auto response = [&](double frequency) {
        const double w = 2.0 * std::numbers::pi * frequency * dt;
        return 2.0 * std::sin(w * a) * (1.0 - Mean(L, w)) * Mean(s1, w) * Mean(s2, w);
    };
    return std::fabs(response(f) / response(f0));
}

} // namespace

// The detector's band for each species preset (centre 1.3 / QRS width) at a rate of at least 25 times the
// centre: the lengths follow from one period T = rate / f0 (a = round(0.1 T), L, s1 and s2 the odd numbers
// at or above round(3 T), round(0.2 T) and round(0.3 T)), and a sine at a tenth and at ten times the centre
// comes out with the response of that kernel, below 0.025 and 0.02 of its amplitude.
TEST(NarrowBandPass, AttenuatesATenthAndTenTimesTheCentreByTheDesign)
{
    using hostcalc::NarrowBandPassStage;
    const struct {
        const char* preset;
        double qrsWidth, rate;
        std::array<std::size_t, 4> lengths; // a, L, s1, s2
    } cases[] = {
        {"Human", 0.08, 360, {2, 67, 5, 7}},     // T = 22.15
        {"Human", 0.08, 1000, {6, 185, 13, 19}}, // T = 61.54
        {"Mouse", 0.01, 4000, {3, 93, 7, 9}},    // f0 = 130 Hz, T = 30.77
        {"Pig", 0.04, 1000, {3, 93, 7, 9}},      // f0 = 32.5 Hz, T = 30.77
        {"Rabbit", 0.035, 1000, {3, 81, 5, 9}},  // f0 = 37.14 Hz, T = 26.92
        {"Rat", 0.012, 3000, {3, 83, 7, 9}},     // f0 = 108.3 Hz, T = 27.69
    };
    for (const auto& c : cases) {
        const double f0 = 1.3 / c.qrsWidth, dt = 1.0 / c.rate;
        const auto design = NarrowBandPassStage::MakeDesign(f0, f0, dt);
        EXPECT_EQ((std::array<std::size_t, 4>{design.difference, design.baseline, design.means[0], design.means[1]}),
                  c.lengths)
            << c.preset << " at " << c.rate << " Hz";
        std::array<double, 4> lengths{};
        std::copy(c.lengths.begin(), c.lengths.end(), lengths.begin());
        for (const auto& [ratio, most] : {std::pair{0.1, 0.025}, std::pair{10.0, 0.02}}) {
            const double expected = DesignGain(lengths, ratio * f0, f0, dt);
            const double gain = MiddlePeak(Filter(BandPass(f0), Sine(ratio * f0, dt, 40000), dt));
            EXPECT_NEAR(gain, expected, 0.001 + 0.02 * expected) << c.preset << " at " << ratio << " f0";
            EXPECT_LT(gain, most) << c.preset << " at " << ratio << " f0";
        }
    }
}

TEST(NarrowBandPass, AttenuatesBaselineAndMainsAndPassesTheQrsBand)
{
    const double dt = 1.0 / 360, f = 16.25;
    const struct {
        double frequency;
        double offset;
        double least, most; // gain let through
    } cases[] = {
        {0.0, 5.0, 0.0, 1e-5},  // a baseline offset
        {0.3, 0.0, 0.0, 0.001}, // baseline wander
        {2.0, 0.0, 0.0, 0.05},  // well below the band: slow P and T waves
        {50.0, 0.0, 0.0, 0.07}, // mains
        {60.0, 0.0, 0.0, 0.07}, // mains
        {120.0, 0.0, 0.0, 0.07},
        {8.0, 0.0, 0.7, 1.2}, // the band of wide ectopic beats
        {12.0, 0.0, 0.7, 1.2},
        {20.0, 0.0, 0.7, 1.2},
        {30.0, 0.0, 0.7, 1.2},
    };
    for (const auto& c : cases) {
        const auto x = Sine(c.frequency, dt, 20000, 1.0, c.offset);
        const double input = c.frequency == 0.0 ? c.offset : 1.0;
        const double gain = MiddlePeak(Filter(BandPass(f), x, dt)) / input;
        EXPECT_GE(gain, c.least) << c.frequency << " Hz";
        EXPECT_LT(gain, c.most) << c.frequency << " Hz";
    }
}

TEST(NarrowBandPass, DerivesItsLengthsFromTheBand)
{
    using hostcalc::NarrowBandPassStage;
    const struct {
        double f1, f2, rate;
        std::array<std::size_t, 4> lengths; // a, L, s1, s2
    } cases[] = {
        {13, 13, 250, {2, 59, 5, 7}}, // T = 19.23: 1.92, 57.7, 3.85, 5.77
        // A wider band: the local mean from the lower frequency (T = 200), the rest from the upper (T = 50).
        {5, 20, 1000, {5, 601, 11, 15}},
        // Near the Nyquist frequency every length is at its least but the local mean's (3 x 2.12 = 6.4).
        {170, 179, 360, {1, 7, 1, 1}},
    };
    for (const auto& c : cases) {
        const auto design = NarrowBandPassStage::MakeDesign(c.f1, c.f2, 1.0 / c.rate);
        EXPECT_EQ((std::array<std::size_t, 4>{design.difference, design.baseline, design.means[0], design.means[1]}),
                  c.lengths)
            << c.f1 << "-" << c.f2 << " Hz at " << c.rate << " Hz";
        EXPECT_TRUE(std::isfinite(design.gain) && design.gain > 0.0) << c.f1 << "-" << c.f2 << " Hz";
    }
    // Gain 1 at the centre of the wider band too.
    EXPECT_NEAR(MiddlePeak(Filter(L"Narrowbandpass(Ch1,5,20)", Sine(12.5, 0.001, 20000), 0.001)), 1.0, 0.01);
}

// A wide beat (a triangle of twice the QRS width, as a premature ventricular beat) among narrow ones of the
// same height keeps more than half of their filtered energy, and every beat's energy is symmetric about the
// beat's own index (no delay); a narrow beat's energy peaks there.
TEST(ChannelFilter, KeepsHalfTheEnergyOfAWideBeatAtItsIndex)
{
    for (const Rate& rate : rates) {
        const std::size_t second = std::size_t(std::lround(1.0 / rate.dt));
        const std::size_t apexes[] = {second / 2, 3 * second / 2, 5 * second / 2};
        const double widths[] = {rate.qrsWidth, 2.0 * rate.qrsWidth, rate.qrsWidth};
        std::vector<float> x(3 * second, 0.0f);
        for (std::size_t b = 0; b < 3; ++b) {
            const double half = 0.5 * widths[b] / rate.dt;
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] += float(std::max(0.0, 1.0 - std::fabs(double(i) - double(apexes[b])) / half));
        }
        const auto y = Filter(DetectorExpression(rate.qrsWidth, rate.dt), x, rate.dt);
        ASSERT_EQ(y.size(), x.size());
        double peaks[3];
        for (std::size_t b = 0; b < 3; ++b) {
            const auto from = y.begin() + std::ptrdiff_t(apexes[b] - second / 3);
            const auto top = std::max_element(from, from + std::ptrdiff_t(2 * second / 3));
            peaks[b] = *top;
            const double offset = double(top - y.begin()) - double(apexes[b]);
            if (b != 1) {
                EXPECT_LE(std::abs(offset), 1.0) << "dt " << rate.dt << ", beat " << b;
            }
            for (std::size_t k = 1; k < second / 3; ++k)
                ASSERT_NEAR(y[apexes[b] - k], y[apexes[b] + k], 1e-5 * peaks[b])
                    << "dt " << rate.dt << ", beat " << b << ", offset " << k;
        }
        EXPECT_NEAR(peaks[0], peaks[2], 1e-6 * peaks[0]);
        EXPECT_GE(peaks[1], 0.5 * peaks[0]) << "dt " << rate.dt;
    }
}

// A single impulse comes out symmetric about its index (no delay), with its index at the top.
TEST(ChannelFilter, PutsTheEnergyOfAnImpulseAtItsIndex)
{
    for (const Rate& rate : rates) {
        std::vector<float> x(4000, 0.0f);
        const std::size_t at = 1733;
        x[at] = 1.0f;
        const auto y = Filter(DetectorExpression(rate.qrsWidth, rate.dt), x, rate.dt);
        ASSERT_EQ(y.size(), x.size());
        const float top = *std::max_element(y.begin(), y.end());
        EXPECT_GE(y[at], 0.99f * top) << "dt " << rate.dt;
        for (std::size_t k = 1; k < 200; ++k)
            ASSERT_NEAR(y[at - k], y[at + k], 1e-6 * top) << "dt " << rate.dt << ", offset " << k;
    }
}

// One output per input, the block extended by its edge samples: a constant stays constant (the band-pass
// gives 0, the average the constant) right up to the edges, and short blocks still give every sample.
TEST(ChannelFilter, GivesOneOutputPerInputWithTheEdgesExtended)
{
    // Triangular weights 1 2 1 / 4 over the edges extended: 1 1 2 3 4 4.
    EXPECT_EQ(Filter(L"Smooth(Ch1, 3)", {1, 2, 3, 4}, 0.001), (std::vector<float>{5.f / 4, 2, 3, 15.f / 4}));
    // An impulse of 16 gives the weights of seven samples, 1 2 3 4 3 2 1 / 16, centred on it.
    EXPECT_EQ(Filter(L"Smooth(Ch1, 7)", {0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0}, 0.001),
              (std::vector<float>{0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0}));
    EXPECT_EQ(Filter(L"Smooth(Ch1, 1)", {1, 5, -2}, 0.001), (std::vector<float>{1, 5, -2}));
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
    EXPECT_EQ(Filter(L"Smooth(Ch1, 3)", leading, 0.001), (std::vector<float>{0, 1.f / 4, 1, 7.f / 4}));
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
    // Band-pass: difference over +-2, local mean of 67 (half 33), means of 5 and 7 (2, 3); smoothing 37 (18).
    EXPECT_EQ(lag, 40u + 18u);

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
