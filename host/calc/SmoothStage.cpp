/*
 * Smooths chunks in place with two running sums in a row, whose windows share one length and one
 * index. Process keeps its state in members between chunks; ResetKernel clears it for a new pass.
 */
#include "host/calc/SmoothStage.h"

#include <algorithm>
#include <numeric>

namespace hostcalc {

// length must be odd. A length of 5 gives p = 3, weights 1, 2, 3, 2, 1 over 9 and a delay of 2.
// wraps_ needs window_ initialised first.
SmoothStage::SmoothStage(std::unique_ptr<SignalStage> input, std::size_t length)
    : CentredStage(std::move(input), (length - 1) / 2), window_((length + 1) / 2, 0.0f),
      sums_(window_.size(), 0.0), scale_(1.0 / (double(window_.size()) * double(window_.size()))),
      wraps_(ResyncWraps())
{
}

void SmoothStage::ResetKernel()
{
    std::fill(window_.begin(), window_.end(), 0.0f);
    std::fill(sums_.begin(), sums_.end(), 0.0);
    sum_ = sumOfSums_ = 0.0;
    at_ = 0;
    wraps_ = ResyncWraps();
}

// With p = 40 this is 102 wraps, or 4080 samples; above 4096 it is every wrap.
std::size_t SmoothStage::ResyncWraps() const { return std::max<std::size_t>(1, ResyncInterval / window_.size()); }

void SmoothStage::Process(float* samples, std::size_t n)
{
    float* const begin = window_.data();
    double* const sums = sums_.data();
    const std::size_t length = window_.size();
    std::size_t at = at_;
    const double scale = scale_;
    double sum = sum_, sumOfSums = sumOfSums_;
    std::size_t wraps = wraps_;
    const std::size_t resyncWraps = ResyncWraps();
    for (std::size_t i = 0; i < n; ++i) {
        const float value = samples[i];
        sum += double(value) - double(begin[at]);
        begin[at] = value;
        sumOfSums += sum - sums[at];
        sums[at] = sum;
        if (++at == length) {
            at = 0;
            if (--wraps == 0) {
                // Each array is exactly one window long, so summing it whole is right.
                sum = std::accumulate(begin, begin + length, 0.0);
                sumOfSums = std::accumulate(sums, sums + length, 0.0);
                wraps = resyncWraps;
            }
        }
        samples[i] = static_cast<float>(sumOfSums * scale);
    }
    sum_ = sum;
    sumOfSums_ = sumOfSums;
    at_ = at;
    wraps_ = wraps;
}

} // namespace hostcalc
