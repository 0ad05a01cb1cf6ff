#include "host/recording/EcgGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>

namespace hostrec {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Uniform in [0, 1) from the top 53 bits of the engine's output: the same on every standard library,
// unlike std::uniform_real_distribution.
double Uniform01(std::mt19937_64& engine) { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }

// Standard normal by the Box-Muller transform of two uniform values.
double Gaussian(std::mt19937_64& engine)
{
    const double u1 = 1.0 - Uniform01(engine); // (0, 1]
    const double u2 = Uniform01(engine);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::invalid_argument(std::string("EcgGenerator: ") + what);
}

bool Finite(double v) { return std::isfinite(v); }

void CheckWave(const EcgWave& w, const char* name)
{
    const std::string n(name);
    Require(Finite(w.amplitude), (n + " amplitude must be finite").c_str());
    Require(Finite(w.width) && w.width >= 0.0, (n + " width must be 0 or more").c_str());
    Require(Finite(w.peak), (n + " peak time must be finite").c_str());
    Require(w.peakFraction >= 0.0 && w.peakFraction <= 1.0, (n + " peak fraction must be in [0, 1]").c_str());
}

double Onset(const EcgWave& w) { return w.peak - w.width * w.peakFraction; }
double End(const EcgWave& w) { return w.peak + w.width * (1.0 - w.peakFraction); }

// The wave's value at `t` seconds from the R peak, for amplitude 1.
double Shape(const EcgWave& w, EcgWaveShape shape, double t)
{
    const double rise = w.width * w.peakFraction;
    const double fall = w.width - rise;
    double x; // 0 at onset or end, 1 at the peak
    if (t < w.peak) {
        if (rise <= 0.0)
            return 0.0;
        x = (t - (w.peak - rise)) / rise;
    } else {
        if (fall <= 0.0)
            return t == w.peak ? 1.0 : 0.0;
        x = ((w.peak + fall) - t) / fall;
    }
    if (x <= 0.0)
        return 0.0;
    x = std::min(x, 1.0);
    return shape == EcgWaveShape::Triangle ? x : 0.5 * (1.0 - std::cos(std::numbers::pi * x));
}

} // namespace

EcgGeneratorOptions EcgGeneratorOptions::Human()
{
    EcgGeneratorOptions o;
    o.name = L"Human ECG";
    o.sampleRate = 500.0;
    o.heartRate = 70.0;
    o.rrVariation = 0.03;
    o.rrDistribution = RrDistribution::Gaussian;
    o.p = {0.15, 0.100, -0.190, 0.5};  // 240 to 140 ms before R
    o.q = {-0.10, 0.020, -0.030, 0.5}; // QRS from 40 ms before R
    o.r = {1.20, 0.040, 0.0, 0.5};
    o.s = {-0.25, 0.020, 0.030, 0.5};  // to 40 ms after R
    o.t = {0.30, 0.200, 0.260, 0.6};   // 140 to 340 ms after R
    return o;
}

EcgGeneratorOptions EcgGeneratorOptions::Mouse()
{
    EcgGeneratorOptions o;
    o.name = L"Mouse ECG";
    o.sampleRate = 5000.0;
    o.heartRate = 600.0;
    o.rrVariation = 0.02;
    o.rrDistribution = RrDistribution::Gaussian;
    o.p = {0.10, 0.010, -0.020, 0.5};     // 25 to 15 ms before R
    o.q = {-0.05, 0.003, -0.0035, 0.5};   // QRS from 5 ms before R
    o.r = {1.00, 0.004, 0.0, 0.5};
    o.s = {-0.30, 0.003, 0.0035, 0.5};    // to 5 ms after R
    o.t = {0.20, 0.030, 0.015, 0.3};      // 6 to 36 ms after R
    return o;
}

EcgGenerator::EcgGenerator(EcgGeneratorOptions options) : options_(std::move(options))
{
    const auto& o = options_;
    Require(Finite(o.sampleRate) && o.sampleRate > 0.0, "sample rate must be positive");
    if (o.blockDurations.empty()) {
        Require(Finite(o.duration) && o.duration > 0.0, "duration must be positive");
        Require(o.blockCount >= 1, "block count must be at least 1");
    }
    for (double d : o.blockDurations)
        Require(Finite(d) && d > 0.0, "block durations must be positive");
    Require(Finite(o.blockGap) && o.blockGap >= 0.0, "block gap must be 0 or more");
    Require(Finite(o.heartRate) && o.heartRate > 0.0, "heart rate must be positive");
    Require(Finite(o.rrVariation) && o.rrVariation >= 0.0 && o.rrVariation < 1.0, "RR variation must be in [0, 1)");
    Require(Finite(o.firstBeat), "first beat time must be finite");
    Require(Finite(o.baseline), "baseline must be finite");
    Require(Finite(o.noiseAmplitude) && o.noiseAmplitude >= 0.0, "noise amplitude must be 0 or more");
    Require(Finite(o.wanderAmplitude) && o.wanderAmplitude >= 0.0, "wander amplitude must be 0 or more");
    Require(Finite(o.wanderFrequency) && o.wanderFrequency >= 0.0, "wander frequency must be 0 or more");
    CheckWave(o.p, "P");
    CheckWave(o.q, "Q");
    CheckWave(o.r, "R");
    CheckWave(o.s, "S");
    CheckWave(o.t, "T");
    Require(o.r.width > 0.0, "the R wave needs a width");
    Require(o.r.peak == 0.0, "the R wave's peak is the beat's time: its peak offset must be 0");
    for (const auto& lead : o.leads) {
        Require(Finite(lead.scale), "lead scale must be finite");
        const auto& a = lead.amplitudes;
        Require(Finite(a.p) && Finite(a.q) && Finite(a.r) && Finite(a.s) && Finite(a.t),
                "lead amplitudes must be finite");
    }
}

namespace {

// What every beat draws, worked out once from the options: the samples of each wave around the R sample
// and their shape values, the amplitudes per lead, and the beats' R samples per block.
struct EcgPlan {
    EcgGeneratorOptions options;
    std::vector<EcgLead> leads;
    std::vector<std::array<double, 5>> amplitude; // [lead][wave]
    std::array<bool, 5> present{};
    std::array<std::int64_t, 5> waveFirst{};
    std::array<std::int64_t, 5> waveLast{};
    std::array<std::vector<double>, 5> waveShape;
    std::int64_t supportFirst = 0;
    std::int64_t supportLast = 0;
    struct BlockPlan {
        std::int64_t n = 0;
        double start = 0.0; // seconds from the recording's start
        std::vector<std::int64_t> rSamples; // in time order
    };
    std::vector<BlockPlan> blocks;
    std::vector<EcgBeatTruth> beats;

    // Sums the waves of the block's beats for lead l over samples c0 .. c1 into sum (c1 - c0 values, from 0):
    // each sample gets its beats' waves in beat order, wave by wave.
    void SumWaves(const BlockPlan& block, std::size_t l, std::int64_t c0, std::int64_t c1, double* sum) const;
    // The sample's value without noise from its summed waves.
    double Value(const BlockPlan& block, std::int64_t i, double waves) const;
};

enum { P, Q, R, S, T };

std::shared_ptr<EcgPlan> MakePlan(const EcgGeneratorOptions& o)
{
    auto plan = std::make_shared<EcgPlan>();
    plan->options = o;
    const double fs = o.sampleRate;
    const std::array<const EcgWave*, 5> waves = {&o.p, &o.q, &o.r, &o.s, &o.t};

    plan->leads = o.leads.empty() ? std::vector<EcgLead>(1) : o.leads;
    const auto& leads = plan->leads;
    auto& amplitude = plan->amplitude;
    amplitude.resize(leads.size());
    for (std::size_t l = 0; l < leads.size(); ++l) {
        const auto& lead = leads[l];
        if (lead.ownAmplitudes) {
            const auto& a = lead.amplitudes;
            amplitude[l] = {a.p, a.q, a.r, a.s, a.t};
        } else {
            for (int w = 0; w < 5; ++w)
                amplitude[l][w] = waves[w]->amplitude * lead.scale;
        }
    }
    // A wave is drawn when it has a width and some lead gives it an amplitude.
    auto& present = plan->present;
    for (int w = 0; w < 5; ++w) {
        present[w] = waves[w]->width > 0.0 &&
                     std::any_of(amplitude.begin(), amplitude.end(), [&](const auto& a) { return a[w] != 0.0; });
    }
    present[R] = true;
    double earliest = 0.0, latest = 0.0; // the beat's support around its R peak
    double qrsOnset = Onset(o.r), qrsEnd = End(o.r);
    for (int w = 0; w < 5; ++w) {
        if (!present[w])
            continue;
        earliest = std::min(earliest, Onset(*waves[w]));
        latest = std::max(latest, End(*waves[w]));
        if (w == Q || w == S) {
            qrsOnset = std::min(qrsOnset, Onset(*waves[w]));
            qrsEnd = std::max(qrsEnd, End(*waves[w]));
        }
    }
    // The sample offsets of each wave around its R sample; every beat draws the same samples of each wave,
    // so the shape values are computed once.
    for (int w = 0; w < 5; ++w) {
        plan->waveFirst[w] = static_cast<std::int64_t>(std::ceil(Onset(*waves[w]) * fs - 1e-9));
        plan->waveLast[w] = static_cast<std::int64_t>(std::floor(End(*waves[w]) * fs + 1e-9));
        if (!present[w])
            continue;
        for (std::int64_t k = plan->waveFirst[w]; k <= plan->waveLast[w]; ++k)
            plan->waveShape[w].push_back(Shape(*waves[w], o.shape, static_cast<double>(k) / fs));
        plan->supportFirst = std::min(plan->supportFirst, plan->waveFirst[w]);
        plan->supportLast = std::max(plan->supportLast, plan->waveLast[w]);
    }

    std::vector<double> durations = o.blockDurations;
    if (durations.empty())
        durations.assign(static_cast<std::size_t>(o.blockCount), o.duration);

    const double meanRR = 60.0 / o.heartRate;
    const double firstBeat = o.firstBeat >= 0.0 ? o.firstBeat : std::max(meanRR / 2.0, -earliest + 1.0 / fs);
    std::mt19937_64 rrEngine(o.seed);
    auto nextRR = [&] {
        if (o.rrVariation == 0.0)
            return meanRR;
        const double x = o.rrDistribution == RrDistribution::Uniform ? 2.0 * Uniform01(rrEngine) - 1.0
                                                                     : Gaussian(rrEngine);
        return std::max(meanRR * (1.0 + o.rrVariation * x), 0.1 * meanRR);
    };

    double blockStart = 0.0;
    for (std::size_t b = 0; b < durations.size(); ++b) {
        EcgPlan::BlockPlan block;
        block.n = static_cast<std::int64_t>(std::llround(durations[b] * fs));
        block.start = blockStart;
        const std::int64_t n = block.n;
        double rTime = firstBeat;
        while (true) {
            const std::int64_t rs = std::llround(rTime * fs);
            if (static_cast<double>(rs) + latest * fs > static_cast<double>(n - 1))
                break;
            if (static_cast<double>(rs) + earliest * fs >= 0.0) {
                const double r = static_cast<double>(rs) / fs;
                EcgBeatTruth truth;
                truth.block = b;
                truth.rSample = static_cast<std::size_t>(rs);
                truth.pOnset = present[P] ? r + Onset(o.p) : kNaN;
                truth.pPeak = present[P] ? r + o.p.peak : kNaN;
                truth.pEnd = present[P] ? r + End(o.p) : kNaN;
                truth.qrsOnset = r + qrsOnset;
                truth.rPeak = r;
                truth.qrsEnd = r + qrsEnd;
                truth.tPeak = present[T] ? r + o.t.peak : kNaN;
                truth.tEnd = present[T] ? r + End(o.t) : kNaN;
                plan->beats.push_back(truth);
                block.rSamples.push_back(rs);
            }
            rTime += nextRR();
        }
        plan->blocks.push_back(std::move(block));
        blockStart += static_cast<double>(n) / fs + o.blockGap;
    }
    return plan;
}

void EcgPlan::SumWaves(const BlockPlan& block, std::size_t l, std::int64_t c0, std::int64_t c1, double* sum) const
{
    std::fill(sum, sum + (c1 - c0), 0.0);
    const auto& r = block.rSamples;
    // The first beat whose support reaches c0.
    auto j = static_cast<std::size_t>(
        std::lower_bound(r.begin(), r.end(), c0, [&](std::int64_t rs, std::int64_t at) { return rs + supportLast < at; }) -
        r.begin());
    for (; j < r.size() && r[j] + supportFirst < c1; ++j) {
        const std::int64_t rs = r[j];
        for (int w = 0; w < 5; ++w) {
            if (!present[w])
                continue;
            const std::int64_t first = std::max(waveFirst[w], c0 - rs);
            const std::int64_t last = std::min(waveLast[w], c1 - 1 - rs);
            const double a = amplitude[l][w];
            for (std::int64_t k = first; k <= last; ++k) {
                const std::int64_t i = rs + k;
                if (i < 0 || i >= block.n)
                    continue;
                sum[i - c0] += a * waveShape[w][static_cast<std::size_t>(k - waveFirst[w])];
            }
        }
    }
}

double EcgPlan::Value(const BlockPlan& block, std::int64_t i, double waves) const
{
    const auto& o = options;
    double v = o.baseline + waves;
    if (o.wanderAmplitude > 0.0)
        v += o.wanderAmplitude *
             std::sin(2.0 * std::numbers::pi * o.wanderFrequency * (block.start + static_cast<double>(i) / o.sampleRate));
    return v;
}

// One lead of one block, computed a chunk at a time as it is read (recordings without noise).
class GeneratedSignal final : public OnDemandSignal {
public:
    GeneratedSignal(std::shared_ptr<const EcgPlan> plan, std::size_t block, std::size_t lead,
                    std::shared_ptr<SampleCache> cache)
        : OnDemandSignal(plan->blocks[block].n, std::move(cache)), plan_(std::move(plan)), block_(block), lead_(lead)
    {
    }

    const std::filesystem::path& Path() const override
    {
        static const std::filesystem::path none;
        return none;
    }
    bool WorthMakingAhead() const override { return true; }

private:
    bool Make(std::int64_t first, std::int64_t count, float* dst) const override
    {
        // Each sample's sum is its own: summing a piece at a time gives the same values as the whole block.
        constexpr std::int64_t kPiece = 4096;
        const EcgPlan::BlockPlan& block = plan_->blocks[block_];
        std::array<double, kPiece> sum;
        for (std::int64_t p0 = first; p0 < first + count; p0 += kPiece) {
            const std::int64_t p1 = std::min(first + count, p0 + kPiece);
            plan_->SumWaves(block, lead_, p0, p1, sum.data());
            for (std::int64_t i = p0; i < p1; ++i)
                dst[i - first] = static_cast<float>(plan_->Value(block, i, sum[static_cast<std::size_t>(i - p0)]));
        }
        return true;
    }

    std::shared_ptr<const EcgPlan> plan_;
    std::size_t block_;
    std::size_t lead_;
};

GeneratedEcg Build(const EcgGeneratorOptions& o, bool onDemand)
{
    const std::shared_ptr<const EcgPlan> plan = MakePlan(o);
    const auto& leads = plan->leads;
    const double fs = o.sampleRate;
    const bool noisy = o.noiseAmplitude > 0.0;
    onDemand = onDemand && !noisy;
    const auto cache = onDemand ? std::make_shared<SampleCache>(kRecordingCacheChunks) : nullptr;
    std::mt19937_64 noiseEngine(o.seed ^ 0x9E3779B97F4A7C15ull);

    GeneratedEcg result;
    result.recording.name = o.name;
    result.beats = plan->beats;
    for (std::size_t b = 0; b < plan->blocks.size(); ++b) {
        const EcgPlan::BlockPlan& plannedBlock = plan->blocks[b];
        const std::int64_t n = plannedBlock.n;
        Block block;
        block.sampleInterval = 1.0 / fs;
        block.startTime = plannedBlock.start;
        block.channels.resize(leads.size());
        for (std::size_t l = 0; l < leads.size(); ++l) {
            Channel& ch = block.channels[l];
            ch.title = !leads[l].title.empty() ? leads[l].title
                       : leads.size() == 1   ? std::wstring(L"ECG")
                                             : L"ECG " + std::to_wstring(l + 1);
            ch.units = o.units;
            if (onDemand)
                ch.stored = std::make_shared<const GeneratedSignal>(plan, b, l, cache);
        }
        if (onDemand) {
            result.recording.blocks.push_back(std::move(block));
            continue;
        }

        // Noise is drawn lead after lead over the whole block: each lead's engine starts where the draws of
        // the leads before it end.
        std::vector<std::mt19937_64> leadNoise;
        if (noisy) {
            for (std::size_t l = 0; l < leads.size(); ++l) {
                leadNoise.push_back(noiseEngine);
                noiseEngine.discard(static_cast<unsigned long long>(std::max<std::int64_t>(n, 0)));
            }
        }
        for (std::size_t l = 0; l < leads.size(); ++l)
            block.channels[l].samples.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
        // Waves are summed in double a chunk of the block at a time, so that only the chunk is held in double.
        constexpr std::int64_t kChunk = 1 << 16;
        std::vector<double> sum;
        for (std::int64_t c0 = 0; c0 < n; c0 += kChunk) {
            const std::int64_t c1 = std::min(n, c0 + kChunk);
            sum.resize(static_cast<std::size_t>(c1 - c0));
            for (std::size_t l = 0; l < leads.size(); ++l) {
                plan->SumWaves(plannedBlock, l, c0, c1, sum.data());
                float* out = block.channels[l].samples.data();
                for (std::int64_t i = c0; i < c1; ++i) {
                    double v = plan->Value(plannedBlock, i, sum[static_cast<std::size_t>(i - c0)]);
                    if (noisy)
                        v += o.noiseAmplitude * (2.0 * Uniform01(leadNoise[l]) - 1.0);
                    out[i] = static_cast<float>(v);
                }
            }
        }
        result.recording.blocks.push_back(std::move(block));
    }
    return result;
}

} // namespace

GeneratedEcg EcgGenerator::Generate() const { return Build(options_, false); }

GeneratedEcg EcgGenerator::GenerateOnDemand() const { return Build(options_, true); }

} // namespace hostrec
