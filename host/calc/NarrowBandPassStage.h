// Band-pass around f0 = (f1 + f2) / 2 for QRS detection: a slope detector over a smoothed signal from which
// its local mean is removed, computed by running sums.
//
// Kernel (T = 1 / (f dt), one period of f in samples):
//   h = g D_a * (delta - B_L) * B_s1 * B_s2
//   D_a   the central difference x[n + a] - x[n - a], a = max(1, round(0.1 T2))
//   B_L   the mean over L = odd(round(3 T1)) samples, so delta - B_L removes the local mean
//   B_s   means over s1 = odd(round(0.2 T2)) and s2 = odd(round(0.3 T2)) samples
// with T1 from f1, T2 from f2 (one and the same period for the detector, which passes f1 = f2), odd(n) the
// odd number n or n + 1, and g the gain that makes the response at f0 exactly 1:
//   H(w) = g 2 sin(w a) (1 - S_L(w)) S_s1(w) S_s2(w),  S_n(w) = sin(n w / 2) / (n sin(w / 2)).
// The kernel is antisymmetric about its centre, so its phase is 90 degrees at every frequency and its
// delay exactly zero once the centred stage has removed the causal half width: rectified and smoothed, a
// beat's energy is symmetric about the beat's own index.
//
// Why this shape:
// - A first-order slope detector, not a resonator. A QRS complex is found by its steep slopes. A premature
//   ventricular or aberrated beat is wider and slower; a resonator tuned to the narrow normal QRS passes
//   little of it (a 160 ms triangle comes out at about 0.4 of an 80 ms one of the same height after the
//   detector's smoothing), so such beats fall under the detector's threshold. The response of a difference
//   rises with frequency like a slope: a beat twice as wide has half the slope over twice the time, and
//   once rectified and averaged over about one QRS width (the triangular mean of SmoothStage) its energy
//   keeps about 0.55 of a narrow beat's.
// - The local mean over three periods (about 180 ms for human QRS widths, the length of a T wave) taken out
//   before the slope, so the response below f0 / 4 falls with the third power of frequency: baseline
//   wander and respiration are removed (below 0.001 at 0.3 Hz for human settings) and the slow P and T
//   waves, which would otherwise feed the detector's noise level and lift its threshold in bigeminy, pass
//   at 0.02 at f0 / 10 and about 0.23 at f0 / 4.
// - Two short means (0.2 and 0.3 periods) above it, so the band ends at about 2 f0 (-3 dB; about 32 Hz
//   for human settings) where the QRS has little energy left and muscle noise and mains dominate: at
//   most 0.06 around 3 f0 (mains at 50 and 60 Hz for human settings), 0.014 at 10 f0 (at 360 Hz). Short
//   means keep the sharp slopes of narrow normal beats, which must stay above the threshold next to large
//   ectopic beats; longer ones let the T wave through relative to the QRS.
// - The pass band is 0.46 f0 to 2 f0 (-3 dB), its top 1.13 at 1.16 f0. All lengths are in periods of the
//   centre frequency, so the species presets, whose QRS widths move f0 from about 16 Hz to 130 Hz, get the
//   same response, and every sample rate the same one up to the rounding of the lengths.
// The four lengths are the design's only parameters; they were chosen on annotated arrhythmia recordings
// for the best sensitivity with the positive predictivity kept.
//
// Computed in double with the input's difference taken first (exact, and a constant input gives exactly 0):
//   d[n] = x[n] - x[n - 2a]
//   u[n] = d[n - (L-1)/2] - (1/L) sum d[n-L+1 .. n]
//   y[n] = g / (s1 s2) sum over s2 of (sum over s1 of u)
// O(1) a sample, without a branch: each ring of past values has a power-of-two size and is indexed by the
// sample count under a mask. At every ResyncInterval-th sample (counted from the block start) each running
// sum whose window has been filled anew since its last recomputation is recomputed from its window, so
// rounding cannot accumulate and even a huge sample leaves no trace a few seconds after it has left the
// window; as the points depend only on the sample count, the output does not depend on the chunks.
#pragma once

#include "host/calc/CentredStage.h"

#include <array>
#include <vector>

namespace hostcalc {

class NarrowBandPassStage final : public CentredStage {
public:
    // The longest window accepted (about 17 min at 1 kHz; far beyond any QRS use).
    static constexpr std::size_t MaxWindow = 1u << 20;
    // Samples between recomputations of a running sum from its window.
    static constexpr std::size_t ResyncInterval = 4096;

    // The filter for the band f1..f2 Hz at sample interval dt (s), 0 < f1 <= f2 < 0.5 / dt.
    struct Design {
        std::size_t difference;            // a
        std::size_t baseline;              // L; above MaxWindow when the band needs a longer one
        std::array<std::size_t, 2> means;  // s1, s2
        double gain;                       // g
    };
    static Design MakeDesign(double f1, double f2, double dt);
    // Samples by which the causal kernel lags: a + (L - 1) / 2 + (s1 - 1) / 2 + (s2 - 1) / 2.
    static std::size_t CausalDelay(const Design& design);

    NarrowBandPassStage(std::unique_ptr<SignalStage> input, const Design& design);

protected:
    void Process(float* samples, std::size_t n) override;
    void ResetKernel() override;

private:
    // The last values of one signal in a ring of a power-of-two size, indexed by the sample count under mask;
    // `length` of them form the window of a running sum, recomputed every `resync` samples.
    struct Ring {
        std::vector<double> values;
        std::size_t mask = 0;
        std::size_t length = 0;
        std::size_t resync = 0; // a multiple of ResyncInterval
        void Resize(std::size_t windowLength);
        // The sum of the `length` values before sample `count`.
        double Sum(std::size_t count) const;
    };

    std::size_t span_;   // 2a, the lag of the difference
    std::size_t centre_; // (L - 1) / 2
    Ring inputs_, baseline_, mean1_, mean2_;
    double sumB_ = 0.0, sumP_ = 0.0, sumQ_ = 0.0;
    std::size_t count_ = 0; // samples processed since the reset
    double baselineScale_;  // 1 / L
    double outputScale_;    // g / (s1 s2)
};

} // namespace hostcalc
