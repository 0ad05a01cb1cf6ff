#include "host/calc/SmoothStage.h"

#include <algorithm>
#include <numeric>

namespace hostcalc {

SmoothStage::SmoothStage(std::unique_ptr<SignalStage> input, std::size_t length)
    : CentredStage(std::move(input), (length - 1) / 2), window_(length, 0.0f), scale_(1.0 / double(length)),
      wraps_(ResyncWraps())
{
}

void SmoothStage::ResetKernel()
{
    std::fill(window_.begin(), window_.end(), 0.0f);
    sum_ = 0.0;
    at_ = 0;
    wraps_ = ResyncWraps();
}

std::size_t SmoothStage::ResyncWraps() const { return std::max<std::size_t>(1, ResyncInterval / window_.size()); }

void SmoothStage::Process(float* samples, std::size_t n)
{
    float* const begin = window_.data();
    float* const end = begin + window_.size();
    float* oldest = begin + at_;
    const double scale = scale_;
    double sum = sum_;
    std::size_t wraps = wraps_;
    const std::size_t resyncWraps = ResyncWraps();
    for (std::size_t i = 0; i < n; ++i) {
        const float value = samples[i];
        sum += double(value) - double(*oldest);
        *oldest = value;
        if (++oldest == end) {
            oldest = begin;
            if (--wraps == 0) {
                sum = std::accumulate(begin, end, 0.0);
                wraps = resyncWraps;
            }
        }
        samples[i] = static_cast<float>(sum * scale);
    }
    sum_ = sum;
    at_ = std::size_t(oldest - begin);
    wraps_ = wraps;
}

} // namespace hostcalc
