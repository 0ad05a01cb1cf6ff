#include "host/calc/NarrowBandPassStage.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace hostcalc {

namespace {

// -3 dB width of the band times P dt.
constexpr double BandWidthFactor = 0.77;

std::size_t Half(const std::array<std::size_t, 3>& boxes) { return (boxes[0] + boxes[1] + boxes[2] - 3) / 2; }

// The transform of the centred window at t (radians per sample): real, as the window is symmetric. The
// window's transform is the product of the boxes' geometric sums.
double WindowTransform(const std::array<std::size_t, 3>& boxes, double t)
{
    std::complex<double> product = 1.0;
    for (std::size_t length : boxes) {
        std::complex<double> sum = 0.0;
        for (std::size_t k = 0; k < length; ++k)
            sum += std::polar(1.0, -t * double(k));
        product *= sum;
    }
    return (std::polar(1.0, t * double(Half(boxes))) * product).real();
}

// The sum of a ring of past values: a running sum recomputed from its window.
template <class C>
C Sum(const std::vector<C>& ring)
{
    C sum{};
    for (const C& v : ring)
        sum += v;
    return sum;
}

} // namespace

std::size_t NarrowBandPassStage::ResyncWraps(std::size_t length)
{
    return std::max<std::size_t>(1, ResyncInterval / length);
}

NarrowBandPassStage::Design NarrowBandPassStage::MakeDesign(double f1, double f2, double dt)
{
    const double f0 = 0.5 * (f1 + f2);
    const double period = std::max(2.0, std::round(1.0 / (f0 * dt)));
    const double forBand = f2 > f1 ? std::max(2.0, std::round(BandWidthFactor / ((f2 - f1) * dt))) : period;
    const double length = std::min(period, forBand);
    if (!(period <= double(MaxWindow)))
        return {{MaxWindow + 1, 0, 0}, 0, f0};
    return {Boxes(static_cast<std::size_t>(length)), static_cast<std::size_t>(period), f0};
}

std::array<std::size_t, 3> NarrowBandPassStage::Boxes(std::size_t length)
{
    const std::size_t third = std::max<std::size_t>(1, (length + 1) / 3);
    std::array<std::size_t, 3> boxes{length, third, third};
    if ((boxes[0] + boxes[1] + boxes[2] - 3) % 2 != 0)
        ++boxes[2]; // an even total less 3 puts the centre on a sample
    return boxes;
}

NarrowBandPassStage::NarrowBandPassStage(std::unique_ptr<SignalStage> input, const Design& design, double dt)
    : CentredStage(std::move(input), Half(design.boxes)), boxes_(design.boxes)
{
    const std::size_t period = design.period;
    const double wm = 2.0 * std::numbers::pi / double(period);
    const double w0 = 2.0 * std::numbers::pi * design.centre * dt;
    const std::size_t c = Half(boxes_);
    // The unscaled kernel's gain at f0: the window's transform shifted to +-fm, halved.
    const double g = 2.0 / (WindowTransform(boxes_, w0 - wm) + WindowTransform(boxes_, w0 + wm));
    turn_.resize(period);
    back_.resize(period);
    for (std::size_t k = 0; k < period; ++k) {
        const double angle = wm * double(k);
        turn_[k] = Complex{std::cos(angle), -std::sin(angle)};
        // e^(j wm (k - c)) with k - c taken modulo the period, so the angle stays exact.
        const double backAngle = wm * double((k + period - c % period) % period);
        back_[k] = Complex{g * std::cos(backAngle), -g * std::sin(backAngle)};
    }
    z_.resize(boxes_[0]);
    h1_.resize(boxes_[1]);
    h2_.resize(boxes_[2]);
    ResetKernel();
}

void NarrowBandPassStage::ResetKernel()
{
    for (auto* ring : {&z_, &h1_, &h2_})
        std::fill(ring->begin(), ring->end(), Complex{});
    s1_ = s2_ = s3_ = Complex{};
    phase_ = at1_ = at2_ = at3_ = 0;
    for (std::size_t j = 0; j < 3; ++j)
        wraps_[j] = ResyncWraps(boxes_[j]);
}

void NarrowBandPassStage::Process(float* samples, std::size_t n)
{
    // In the narrow band the first box is one period, so its ring index is the phase as well.
    if (turn_.size() == z_.size())
        Run<true>(samples, n);
    else
        Run<false>(samples, n);
}

template <bool PhaseIsFirstRing>
void NarrowBandPassStage::Run(float* samples, std::size_t n)
{
    // Rings walked by pointer: fewer instructions per sample than indices.
    const Complex* const turnBegin = turn_.data();
    const Complex* const turnEnd = turnBegin + turn_.size();
    const Complex* const backBegin = back_.data();
    Complex* const z0 = z_.data();
    Complex* const z1 = z0 + z_.size();
    Complex* const h10 = h1_.data();
    Complex* const h11 = h10 + h1_.size();
    Complex* const h20 = h2_.data();
    Complex* const h21 = h20 + h2_.size();
    const std::size_t resync1 = ResyncWraps(z_.size()), resync2 = ResyncWraps(h1_.size()),
                      resync3 = ResyncWraps(h2_.size());
    const Complex* turn = turnBegin + phase_;
    const Complex* back = backBegin + phase_;
    Complex* z = z0 + at1_;
    Complex* h1 = h10 + at2_;
    Complex* h2 = h20 + at3_;
    Complex s1 = s1_, s2 = s2_, s3 = s3_;
    std::array<std::size_t, 3> wraps = wraps_;
    for (std::size_t i = 0; i < n; ++i) {
        const Complex zn = double(samples[i]) * *turn;
        s1 += zn - *z;
        *z = zn;
        s2 += s1 - *h1;
        *h1 = s1;
        s3 += s2 - *h2;
        *h2 = s2;
        const Complex product = *back * s3;
        samples[i] = static_cast<float>(product[0] + product[1]);
        ++turn;
        ++back;
        if (++z == z1) {
            z = z0;
            if constexpr (PhaseIsFirstRing) {
                turn = turnBegin;
                back = backBegin;
            }
            if (--wraps[0] == 0) {
                s1 = Sum(z_);
                wraps[0] = resync1;
            }
        }
        if constexpr (!PhaseIsFirstRing) {
            if (turn == turnEnd) {
                turn = turnBegin;
                back = backBegin;
            }
        }
        if (++h1 == h11) {
            h1 = h10;
            if (--wraps[1] == 0) {
                s2 = Sum(h1_);
                wraps[1] = resync2;
            }
        }
        if (++h2 == h21) {
            h2 = h20;
            if (--wraps[2] == 0) {
                s3 = Sum(h2_);
                wraps[2] = resync3;
            }
        }
    }
    s1_ = s1;
    s2_ = s2;
    s3_ = s3;
    wraps_ = wraps;
    phase_ = std::size_t(turn - turnBegin);
    at1_ = std::size_t(z - z0);
    at2_ = std::size_t(h1 - h10);
    at3_ = std::size_t(h2 - h20);
}

} // namespace hostcalc
