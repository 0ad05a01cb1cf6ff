// Centred moving average over n samples (n odd) with triangular weights: output i is the weighted mean of
// inputs i - (n-1)/2 .. i + (n-1)/2, input i + k weighing (p - |k|) / p^2 with p = (n + 1) / 2, and the
// edges of the block extended by its first and last samples (see CentredStage). Two boxes of p samples in
// a row give exactly these weights; n = 1 leaves the signal as it is.
//
// Why triangular: behind the detector's slope band-pass, a plain mean over about one QRS width measures a
// beat's height whatever its width, so a tall wide ventricular beat comes out several times higher than
// the narrow normal beats beside it; in bigeminy the detector's signal level then climbs to the ventricular
// beats and leaves the normal ones under its threshold for as long as the rhythm lasts. Weighting the
// centre of the window counts a beat's energy by how closely it gathers around one index: a narrow beat
// keeps its whole energy, a beat twice as wide keeps a little over half (the wide beats that must still be
// found), and a tall wide one is kept within reach of the normal beats. The window still spans n samples
// and is symmetric, so a beat's energy stays symmetric about the beat's own index (a narrow beat's peaks
// there; a beat wider than the window may show two equal tops, one over each of its slopes).
//
// Two running sums in double: each sample adds the new value to the first and the first's new value to
// the second, each subtracting what leaves its window. About every ResyncInterval samples (at a wrap of
// the windows) both sums are recomputed from their windows, so rounding cannot accumulate over a long
// block and a huge sample leaves no trace once it is out of the windows and the sums have been recomputed
// (O(1) per sample on average).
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

    std::vector<float> window_; // the last p inputs
    std::vector<double> sums_;  // the last p values of the first sum
    double sum_ = 0.0;          // of window_
    double sumOfSums_ = 0.0;    // of sums_
    double scale_;              // 1 / p^2
    std::size_t at_ = 0;
    std::size_t wraps_; // wraps of the window left before the sum is recomputed
};

} // namespace hostcalc
