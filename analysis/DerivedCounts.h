// Sample counts derived from the analysis durations for one recording block.
//
// Settings hold durations in seconds; every count is derived per block from that block's sample interval
// dt (seconds). Each conversion divides a duration by dt and rounds it in one stated way, and is written
// only here, so that the detector, the classifier, the averager and the fiducial search agree on every
// window to the sample. Results that do not fit an int32 are saturated; NaN gives 0.
#pragma once

#include "analysis/AnalysisSettings.h"
#include "analysis/DetectionPreset.h"

#include <cstdint>

namespace DerivedCounts {

// Samples [begin, end) of a beat window.
struct SampleRange {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t Length() const { return end - begin; }
};

// Centre frequency of the detector's band-pass (Hz): 1.3 / qrsWidth.
double BandPassCentre(double qrsWidth);

// Length of the detector's moving average: floor(1.25 * qrsWidth / dt), at least 3, made odd by adding 1.
int32_t SmoothingLength(double qrsWidth, double dt);

// Least spacing of detector peaks: trunc(minRRInterval / dt), clamped to 0..2147483647.
int32_t PeakSpacing(double minRRInterval, double dt);

// Half-width c of the window in which the detector refines R: ceil(qrsWidth / dt).
int32_t RRefinementHalfWindow(double qrsWidth, double dt);
// The refinement window itself, 2c samples.
int32_t RRefinementWindow(double qrsWidth, double dt);

// Samples of the beat window before R, which is also R's index in the window: floor(maxPRPlusPreP / dt).
int32_t SamplesBeforeR(double maxPRPlusPreP, double dt);
// Samples of the beat window from R on, R included: floor(maxRT / dt) + 1.
int32_t SamplesFromR(double maxRT, double dt);
// Beat window length: SamplesBeforeR + SamplesFromR.
int32_t BeatWindowLength(const DetectionPreset& preset, double dt);

// Segment of the beat window in which isoelectric noise is measured: the first
// ceil((maxPRPlusPreP - qrsWidth) / dt) samples, limited to the window.
SampleRange NoiseSegment(const DetectionPreset& preset, double dt, int32_t windowLength);

// Segment of the beat window for the form factor: C = ceil(qrsWidth / dt) samples either side of
// windowLength - ceil(maxRT / dt), limited to the window.
SampleRange FormFactorSegment(const DetectionPreset& preset, double dt, int32_t windowLength);
// Running-mean length of the form-factor smoothing: trunc(ceil(0.1 * qrsWidth / dt)).
int32_t FormFactorSmoothingLength(double qrsWidth, double dt);

// End (first sample after) of the time-average window that holds a beat at `position` samples from the
// block start: trunc((T + T * g) / dt) with g = floor(position * dt / T), T = averagingTime.
int32_t TimeAverageWindowEnd(double averagingTime, double position, double dt);

// Half-width of the R search on an averaged beat (qrsN): floor(qrsWidth / dt).
int32_t QrsSearchHalfWidth(double qrsWidth, double dt);

// First sample of the P search: max(0, ceil(prePBaseline / dt)).
int32_t PSearchStart(double prePBaseline, double dt);

// Index in the beat window of the sample nearest to `time` (seconds relative to R, which is at index
// samplesBeforeR): floor((time + samplesBeforeR * dt) / dt + 0.5).
int32_t NearestSample(double time, int32_t samplesBeforeR, double dt);
// The same, truncated instead of rounded: trunc((time + samplesBeforeR * dt) / dt).
int32_t TruncatedSample(double time, int32_t samplesBeforeR, double dt);
// Index at which the ST height is read: the sample nearest to stHeightOffset.
int32_t StSample(const DetectionPreset& preset, double dt);

// The same quantities from a preset or the settings.
inline double BandPassCentre(const DetectionPreset& p) { return BandPassCentre(p.qrsWidth); }
inline int32_t SmoothingLength(const DetectionPreset& p, double dt) { return SmoothingLength(p.qrsWidth, dt); }
inline int32_t PeakSpacing(const DetectionPreset& p, double dt) { return PeakSpacing(p.minRRInterval, dt); }
inline int32_t RRefinementHalfWindow(const DetectionPreset& p, double dt)
{
    return RRefinementHalfWindow(p.qrsWidth, dt);
}
inline int32_t RRefinementWindow(const DetectionPreset& p, double dt) { return RRefinementWindow(p.qrsWidth, dt); }
inline int32_t SamplesBeforeR(const DetectionPreset& p, double dt) { return SamplesBeforeR(p.maxPRPlusPreP, dt); }
inline int32_t SamplesFromR(const DetectionPreset& p, double dt) { return SamplesFromR(p.maxRT, dt); }
inline int32_t FormFactorSmoothingLength(const DetectionPreset& p, double dt)
{
    return FormFactorSmoothingLength(p.qrsWidth, dt);
}
inline int32_t QrsSearchHalfWidth(const DetectionPreset& p, double dt) { return QrsSearchHalfWidth(p.qrsWidth, dt); }
inline int32_t PSearchStart(const DetectionPreset& p, double dt) { return PSearchStart(p.prePBaseline, dt); }
inline int32_t TimeAverageWindowEnd(const AnalysisSettings& s, double position, double dt)
{
    return TimeAverageWindowEnd(s.averagingTime, position, dt);
}

} // namespace DerivedCounts
