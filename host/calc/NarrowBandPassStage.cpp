/*
 * Derives window lengths and a gain from a band, then filters chunks in place with running sums.
 * MakeDesign and CausalDelay keep no state; the constructor sizes four rings from the design.
 * Process leaves the rings, sums and sample count ready for the next chunk, so they must change
 * together. ResetKernel returns them all to zero.
 */
#include "host/calc/NarrowBandPassStage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace hostcalc {

namespace {

// The design's lengths in periods: difference half span and the two short means (of the upper frequency),
// and the window of the local mean (of the lower one).
constexpr double DifferencePeriods = 0.1;
constexpr double BaselinePeriods = 3.0;
constexpr std::array<double, 2> MeanPeriods{0.2, 0.3};

// round(periods T), made odd by adding 1 (so the mean is centred on a sample); at least 1.
double OddLength(double periods, double period)
{
    // Stays in double so that a huge length reaches MakeDesign's limit check unharmed. An even
    // result, 0 included, goes up by one: 0.2 periods of 100 samples give 20, then 21.
    const double n = std::round(periods * period);
    return std::fmod(n, 2.0) == 0.0 ? n + 1.0 : n;
}

// The response of a centred mean over n samples at w radians per sample.
double MeanResponse(std::size_t n, double w)
{
    const double half = std::sin(0.5 * w);
    return half == 0.0 ? 1.0 : std::sin(0.5 * double(n) * w) / (double(n) * half);
}

} // namespace

NarrowBandPassStage::Design NarrowBandPassStage::MakeDesign(double f1, double f2, double dt)
{
    const double lower = 1.0 / (f1 * dt), upper = 1.0 / (f2 * dt);
    const double baseline = OddLength(BaselinePeriods, lower);
    // Negated so that NaN is refused too, and tested before the casts, which are undefined for
    // values out of range. The other windows are shorter, as f1 <= f2. A baseline above MaxWindow
    // marks the refusal.
    if (!(baseline <= double(MaxWindow)))
        return {1, MaxWindow + 1, {1, 1}, 0.0};
    // For f1 = f2 = 10 Hz at dt = 0.001 the period is 100 samples: difference 10, baseline 301,
    // means 21 and 31, causal delay 10 + 150 + 10 + 15 = 185.
    Design design{std::size_t(std::max(1.0, std::round(DifferencePeriods * upper))), std::size_t(baseline),
                  {std::size_t(OddLength(MeanPeriods[0], upper)), std::size_t(OddLength(MeanPeriods[1], upper))},
                  1.0};
    const double w0 = std::numbers::pi * (f1 + f2) * dt;
    const double response = 2.0 * std::sin(w0 * double(design.difference)) *
                            (1.0 - MeanResponse(design.baseline, w0)) * MeanResponse(design.means[0], w0) *
                            MeanResponse(design.means[1], w0);
    design.gain = 1.0 / std::fabs(response);
    return design;
}

std::size_t NarrowBandPassStage::CausalDelay(const Design& design)
{
    return design.difference + (design.baseline - 1) / 2 + (design.means[0] - 1) / 2 + (design.means[1] - 1) / 2;
}

void NarrowBandPassStage::Ring::Resize(std::size_t windowLength)
{
    length = windowLength;
    // With a power of two, a lag reaching before sample 0 wraps under the mask onto a place still
    // zero. A window of 301 takes 512 places.
    values.assign(std::bit_ceil(windowLength), 0.0);
    mask = values.size() - 1;
    // Rounded up to whole intervals because Process looks only at those: 301 gives 4096, 5000
    // gives 8192.
    resync = (windowLength + ResyncInterval - 1) / ResyncInterval * ResyncInterval;
}

double NarrowBandPassStage::Ring::Sum(std::size_t count) const
{
    double sum = 0.0;
    for (std::size_t k = count - length; k != count; ++k)
        sum += values[k & mask];
    return sum;
}

NarrowBandPassStage::NarrowBandPassStage(std::unique_ptr<SignalStage> input, const Design& design)
    : CentredStage(std::move(input), CausalDelay(design)), span_(2 * design.difference),
      centre_((design.baseline - 1) / 2), baselineScale_(1.0 / double(design.baseline)),
      outputScale_(design.gain / double(design.means[0] * design.means[1]))
{
    inputs_.Resize(span_);
    baseline_.Resize(design.baseline);
    mean1_.Resize(design.means[0]);
    mean2_.Resize(design.means[1]);
}

void NarrowBandPassStage::ResetKernel()
{
    for (Ring* ring : {&inputs_, &baseline_, &mean1_, &mean2_})
        std::fill(ring->values.begin(), ring->values.end(), 0.0);
    sumB_ = sumP_ = sumQ_ = 0.0;
    count_ = 0;
}

void NarrowBandPassStage::Process(float* samples, std::size_t n)
{
    double* const x = inputs_.values.data();
    double* const b = baseline_.values.data();
    double* const p = mean1_.values.data();
    double* const q = mean2_.values.data();
    const std::size_t mx = inputs_.mask, mb = baseline_.mask, mp = mean1_.mask, mq = mean2_.mask;
    const std::size_t span = span_, lb = baseline_.length, lp = mean1_.length, lq = mean2_.length;
    const std::size_t centre = centre_;
    const double baselineScale = baselineScale_, outputScale = outputScale_;
    double sumB = sumB_, sumP = sumP_, sumQ = sumQ_;
    std::size_t count = count_;
    for (std::size_t i = 0; i < n;) {
        // Done before the sample at count is taken in, while each window still ends at count - 1,
        // as Sum reads it.
        if (count % ResyncInterval == 0 && count > 0) {
            if (count % baseline_.resync == 0)
                sumB = baseline_.Sum(count);
            if (count % mean1_.resync == 0)
                sumP = mean1_.Sum(count);
            if (count % mean2_.resync == 0)
                sumQ = mean2_.Sum(count);
        }
        // Stops at the next recomputation point: with count 4000 and 1000 samples left, 96 run
        // first, then 904.
        const std::size_t end = i + std::min(n - i, ResyncInterval - count % ResyncInterval);
        for (; i < end; ++i, ++count) {
            // Each ring's leaving value is read before the new one takes a place (the same place when the
            // ring is exactly as long as its window).
            const double value = samples[i];
            const double d = value - x[(count - span) & mx];
            x[count & mx] = value;
            sumB += d - b[(count - lb) & mb];
            b[count & mb] = d;
            // Read after d is stored, since with a baseline of 1 the centre is the current sample.
            const double u = b[(count - centre) & mb] - sumB * baselineScale;
            sumP += u - p[(count - lp) & mp];
            p[count & mp] = u;
            // Both sums stay undivided; outputScale applies the two means' divisors and the gain
            // at once.
            sumQ += sumP - q[(count - lq) & mq];
            q[count & mq] = sumP;
            samples[i] = static_cast<float>(sumQ * outputScale);
        }
    }
    sumB_ = sumB;
    sumP_ = sumP;
    sumQ_ = sumQ;
    count_ = count;
}

} // namespace hostcalc
