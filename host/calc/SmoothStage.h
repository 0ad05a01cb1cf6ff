// Centred moving average over n samples (n odd): output i is the mean of inputs i - (n-1)/2 .. i + (n-1)/2,
// with the edges of the block extended by its first and last samples (see CentredStage).
//
// A plain, unweighted mean: after the detector's slope band-pass a beat's rectified output is about as long
// as the beat, and a mean over about one QRS width gathers it whole, so the smoothed peak measures the
// beat's height more than its width (a weighted window would favour narrow beats again). For an input
// shorter than the band-pass's kernel (an impulse) the mean has a flat top centred on it.
//
// A running sum in double: each sample adds the new value and subtracts the one leaving the window. About
// every ResyncInterval samples (at a wrap of the window) the sum is recomputed from the window itself, so
// rounding cannot accumulate over a long block and a huge sample leaves no trace once it is out of the
// window and the sum has been recomputed (O(1) per sample on average).
#pragma once

#include "host/calc/CentredStage.h"

#include <vector>

namespace hostcalc {

class SmoothStage final : public CentredStage {
public:
    static constexpr std::size_t ResyncInterval = 4096;

    SmoothStage(std::unique_ptr<SignalStage> input, std::size_t length);

protected:
    void Process(float* samples, std::size_t n) override;
    void ResetKernel() override;

private:
    std::size_t ResyncWraps() const;

    std::vector<float> window_;
    double sum_ = 0.0;
    double scale_;
    std::size_t at_ = 0;
    std::size_t wraps_; // wraps of the window left before the sum is recomputed
};

} // namespace hostcalc
