/*
 * Turns durations into sample counts: the quotient is rounded as a double and only then narrowed
 * through ToCount, so no out-of-range value reaches an integer cast. Sums and offsets of counts
 * are formed in int64 and clamped back. No state is kept, so equal inputs give equal counts.
 */
#include "analysis/DerivedCounts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DerivedCounts {

namespace {

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

// A whole number (already rounded) as int32, saturated; NaN gives 0.
int32_t ToCount(double whole)
{
    // Tested first because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(whole))
        return 0;
    if (whole >= static_cast<double>(Int32Max))
        return Int32Max;
    if (whole <= static_cast<double>(Int32Min))
        return Int32Min;
    return static_cast<int32_t>(whole);
}

int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, Int32Min, Int32Max)); }

int32_t Limit(int64_t value, int32_t low, int32_t high)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

} // namespace

double BandPassCentre(double qrsWidth) { return 1.3 / qrsWidth; }

int32_t SmoothingLength(double qrsWidth, double dt)
{
    int32_t n = ToCount(std::floor(1.25 * qrsWidth / dt));
    if (n < 3)
        n = 3;
    // A quotient of 12.5 floors to 12 and becomes 13. The increment cannot overflow, since the
    // int32 maximum is itself odd.
    return n % 2 == 0 ? n + 1 : n;
}

int32_t PeakSpacing(double minRRInterval, double dt) { return std::max(ToCount(std::trunc(minRRInterval / dt)), 0); }

int32_t RRefinementHalfWindow(double qrsWidth, double dt) { return ToCount(std::ceil(qrsWidth / dt)); }

int32_t RRefinementWindow(double qrsWidth, double dt)
{
    // Doubled in int64 because the half-window may already be saturated.
    return Saturate(int64_t{2} * RRefinementHalfWindow(qrsWidth, dt));
}

int32_t SamplesBeforeR(double maxPRPlusPreP, double dt) { return ToCount(std::floor(maxPRPlusPreP / dt)); }

int32_t SamplesFromR(double maxRT, double dt) { return Saturate(int64_t{ToCount(std::floor(maxRT / dt))} + 1); }

int32_t BeatWindowLength(const DetectionPreset& preset, double dt)
{
    return Saturate(int64_t{SamplesBeforeR(preset, dt)} + SamplesFromR(preset, dt));
}

SampleRange NoiseSegment(const DetectionPreset& preset, double dt, int32_t windowLength)
{
    const int32_t n = std::max(windowLength, 0);
    const int32_t c0 = ToCount(std::ceil((preset.maxPRPlusPreP - preset.qrsWidth) / dt));
    // A qrsWidth above maxPRPlusPreP makes c0 negative, which gives an empty segment.
    return {0, Limit(c0, 0, n)};
}

SampleRange FormFactorSegment(const DetectionPreset& preset, double dt, int32_t windowLength)
{
    const int32_t n = std::max(windowLength, 0);
    // For a full beat window this is R's index, or one later when maxRT / dt is whole: with 100
    // samples before R, 250.5 gives 351 - 251 = 100, but 250 gives 351 - 250 = 101.
    const int64_t centre = int64_t{n} - ToCount(std::ceil(preset.maxRT / dt));
    const int64_t c = RRefinementHalfWindow(preset, dt);
    const int32_t begin = Limit(centre - c, 0, n);
    // Using begin as the lower bound keeps Length() from going negative.
    return {begin, Limit(centre + c, begin, n)};
}

int32_t FormFactorSmoothingLength(double qrsWidth, double dt)
{
    return ToCount(std::trunc(std::ceil(0.1 * qrsWidth / dt)));
}

int32_t TimeAverageWindowEnd(double averagingTime, double position, double dt)
{
    const double t = averagingTime;
    // Zero-based number of the averaging window. With T = 10 and dt = 0.25, position 100 is 25 s,
    // so g = 2 and the end is 30 / 0.25 = 120.
    const double g = std::floor(position * dt / t);
    return ToCount(std::trunc((t + t * g) / dt));
}

int32_t QrsSearchHalfWidth(double qrsWidth, double dt) { return ToCount(std::floor(qrsWidth / dt)); }

int32_t PSearchStart(double prePBaseline, double dt) { return std::max(0, ToCount(std::ceil(prePBaseline / dt))); }

int32_t NearestSample(double time, int32_t samplesBeforeR, double dt)
{
    // Halves round up, also below zero. The index is not limited to the window, so callers must
    // check it.
    return ToCount(std::floor((time + samplesBeforeR * dt) / dt + 0.5));
}

int32_t TruncatedSample(double time, int32_t samplesBeforeR, double dt)
{
    return ToCount(std::trunc((time + samplesBeforeR * dt) / dt));
}

int32_t StSample(const DetectionPreset& preset, double dt)
{
    return NearestSample(preset.stHeightOffset, SamplesBeforeR(preset, dt), dt);
}

} // namespace DerivedCounts
