// Narrow band-pass around f0 = (f1 + f2) / 2: a cosine under a smooth window, computed by running sums.
//
// Kernel: h[k] = g w[k] cos(wm (k - c)), with w the convolution of three boxes of P1 = P, P2 = P/3 and
// P3 = P/3 samples (a bell of piecewise quadratics, 5/3 P long, centre c). The kernel is symmetric, so its
// phase is linear and its delay exactly c samples, which the centred stage removes: a QRS complex comes out
// where it went in, with no residual shift. g makes the gain at f0 exactly 1. A causal resonator (biquad)
// shifted by its group delay at f0 would leave a residual that depends on the signal's spectrum and, once
// rectified and smoothed, an offset set by the smoothing length; the symmetric kernel has neither.
//
// The cosine runs at fm = 1 / (Q dt), Q = round(1 / (f0 dt)): the frequency nearest f0 whose period is a
// whole number of samples (16.36 Hz for 16.25 Hz at 360 Hz; the gain at f0 is still 1). P is that period
// Q. The response then has exact nulls at DC and at the harmonics of fm (baseline and its multiples are
// removed), side lobes at -20 dB and below (-60 dB at 0.3 Hz, below -45 dB at 50/60 Hz for 16.25 Hz at
// 360 Hz) and a -3 dB band of 0.77 f0 (10-23 Hz around 16.25 Hz), about where QRS energy lies. Its length,
// 1.7 periods, about equals the detector's smoothing (1.6 periods), so that, rectified and smoothed, an
// impulse gives a single top at its own index (within 2 samples at any rate); a longer window (two full
// periods under a triangle) gave two tops several samples beside it. When f2 - f1 asks for a wider band,
// P is shortened to round(0.77 / ((f2 - f1) dt)), the length whose -3 dB width is f2 - f1; the null at DC
// then becomes a dip. P and Q are at least 2.
//
// Computed by demodulation: the input is turned by the phasor e^(-j wm n) (taken from a table of one
// period, Q = 1 / (fm dt) samples, so the phase is exact at any n), summed over the three boxes by running
// sums, and turned back:
//   z[n]  = x[n] e^(-j wm n)
//   s1[n] = s1[n-1] + z[n]  - z[n-P1]
//   s2[n] = s2[n-1] + s1[n] - s1[n-P2]
//   s3[n] = s3[n-1] + s2[n] - s2[n-P3]                (complex, in double)
//   y[n]  = Re(g e^(j wm (n - c)) s3[n])
// So a sample costs O(1) and a handful of operations. Each running sum is recomputed from its window
// about every ResyncInterval samples (at a wrap of its ring of past values), so rounding cannot
// accumulate and even a huge sample leaves no trace a few seconds after it has left the window.
#pragma once

#include "host/calc/CentredStage.h"

#include <array>
#include <vector>

namespace hostcalc {

class NarrowBandPassStage final : public CentredStage {
public:
    // The longest first box accepted (about 17 min at 1 kHz for one period; far beyond any QRS use).
    static constexpr std::size_t MaxWindow = 1u << 20;
    // Samples between recomputations of a running sum from its window.
    static constexpr std::size_t ResyncInterval = 4096;
    // Wraps of a ring of `length` values between recomputations.
    static std::size_t ResyncWraps(std::size_t length);

    // The filter for the band f1..f2 Hz at sample interval dt (s), 0 < f1 <= f2 < 0.5 / dt.
    struct Design {
        std::array<std::size_t, 3> boxes; // the first above MaxWindow when the band needs a longer one
        std::size_t period;               // Q: one period of fm in samples
        double centre;                    // f0, Hz: the gain is 1 there
    };
    static Design MakeDesign(double f1, double f2, double dt);
    // The three boxes for a first box of `length` samples: length, length / 3 and length / 3 (rounded, at
    // least 1), the last one longer by 1 where needed so that their lengths less 3 add up to an even count.
    static std::array<std::size_t, 3> Boxes(std::size_t length);

    NarrowBandPassStage(std::unique_ptr<SignalStage> input, const Design& design, double dt);

protected:
    void Process(float* samples, std::size_t n) override;
    void ResetKernel() override;

private:
    template <bool PhaseIsFirstRing>
    void Run(float* samples, std::size_t n);

    // A complex number as {re, im} in one SSE register: each complex addition is one instruction.
    using Complex = double __attribute__((vector_size(16)));

    std::array<std::size_t, 3> boxes_;
    std::vector<Complex> turn_;   // e^(-j wm k), k = 0 .. Q-1
    std::vector<Complex> back_;   // {Re, -Im} of g e^(j wm (k - c)): Re(back s3) is a dot product
    std::vector<Complex> z_;      // the last P1 values of z
    std::vector<Complex> h1_;     // the last P2 values of s1
    std::vector<Complex> h2_;     // the last P3 values of s2
    Complex s1_{}, s2_{}, s3_{};
    std::size_t phase_ = 0, at1_ = 0, at2_ = 0, at3_ = 0;
    std::array<std::size_t, 3> wraps_{}; // wraps of each ring left before its sum is recomputed
};

} // namespace hostcalc
