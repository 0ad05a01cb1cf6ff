#include "host/calc/NarrowBandPassStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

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
    if (!(baseline <= double(MaxWindow)))
        return {1, MaxWindow + 1, {1, 1}, 0.0};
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

void NarrowBandPassStage::Ring::Reset()
{
    std::fill(values.begin(), values.end(), 0.0);
    sum = 0.0;
    at = 0;
    resyncWraps = std::max<std::size_t>(1, ResyncInterval / values.size());
    wrapsLeft = resyncWraps;
}

NarrowBandPassStage::NarrowBandPassStage(std::unique_ptr<SignalStage> input, const Design& design)
    : CentredStage(std::move(input), CausalDelay(design)), inputs_(2 * design.difference),
      baselineScale_(1.0 / double(design.baseline)),
      outputScale_(design.gain / double(design.means[0] * design.means[1]))
{
    baseline_.values.resize(design.baseline);
    mean1_.values.resize(design.means[0]);
    mean2_.values.resize(design.means[1]);
    ResetKernel();
}

void NarrowBandPassStage::ResetKernel()
{
    std::fill(inputs_.begin(), inputs_.end(), 0.0f);
    inputAt_ = 0;
    for (Ring* ring : {&baseline_, &mean1_, &mean2_})
        ring->Reset();
    // After d[n] is stored at `at`, d[n - (L-1)/2] is (L-1)/2 places back, that is (L+1)/2 places on.
    centreAt_ = (baseline_.values.size() + 1) / 2 % baseline_.values.size();
}

void NarrowBandPassStage::Process(float* samples, std::size_t n)
{
    // Rings walked by pointer: fewer instructions per sample than indices.
    float* const x0 = inputs_.data();
    float* const x1 = x0 + inputs_.size();
    double* const b0 = baseline_.values.data();
    double* const b1 = b0 + baseline_.values.size();
    double* const p0 = mean1_.values.data();
    double* const p1 = p0 + mean1_.values.size();
    double* const q0 = mean2_.values.data();
    double* const q1 = q0 + mean2_.values.size();
    float* x = x0 + inputAt_;
    double* b = b0 + baseline_.at;
    double* centre = b0 + centreAt_;
    double* p = p0 + mean1_.at;
    double* q = q0 + mean2_.at;
    double sumB = baseline_.sum, sumP = mean1_.sum, sumQ = mean2_.sum;
    std::size_t wrapsB = baseline_.wrapsLeft, wrapsP = mean1_.wrapsLeft, wrapsQ = mean2_.wrapsLeft;
    const double baselineScale = baselineScale_, outputScale = outputScale_;
    // A ring's sum after it wrapped: recomputed from the ring at every resyncWraps-th wrap.
    auto wrapped = [](const Ring& ring, double sum, std::size_t& wrapsLeft) {
        if (--wrapsLeft != 0)
            return sum;
        wrapsLeft = ring.resyncWraps;
        return std::accumulate(ring.values.begin(), ring.values.end(), 0.0);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const float value = samples[i];
        const double d = double(value) - double(*x);
        *x = value;
        if (++x == x1)
            x = x0;
        sumB += d - *b;
        *b = d;
        if (++b == b1) {
            b = b0;
            sumB = wrapped(baseline_, sumB, wrapsB);
        }
        const double u = *centre - sumB * baselineScale;
        if (++centre == b1)
            centre = b0;
        sumP += u - *p;
        *p = u;
        if (++p == p1) {
            p = p0;
            sumP = wrapped(mean1_, sumP, wrapsP);
        }
        sumQ += sumP - *q;
        *q = sumP;
        if (++q == q1) {
            q = q0;
            sumQ = wrapped(mean2_, sumQ, wrapsQ);
        }
        samples[i] = static_cast<float>(sumQ * outputScale);
    }
    inputAt_ = std::size_t(x - x0);
    baseline_.at = std::size_t(b - b0);
    centreAt_ = std::size_t(centre - b0);
    mean1_.at = std::size_t(p - p0);
    mean2_.at = std::size_t(q - q0);
    baseline_.sum = sumB;
    mean1_.sum = sumP;
    mean2_.sum = sumQ;
    baseline_.wrapsLeft = wrapsB;
    mean1_.wrapsLeft = wrapsP;
    mean2_.wrapsLeft = wrapsQ;
}

} // namespace hostcalc
