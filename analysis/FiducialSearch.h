// Fiducial-point search on an averaged beat: R peak, QRS onset and end, T peak and end, P onset, peak and
// end, the ST level, the Q and S values and the baseline.
//
// The search is made of free functions so that it runs on any waveform with only the detection preset and
// the block's sample interval. BeatAnalyser's members of the same names forward here with the document's
// preset and the sample interval of the average's block:
//
//     void FindFiducialPoints(AveragedBeat& average, std::span<const float> waveform) const;
//         -> FiducialSearch::FindFiducialPoints(average, waveform, preset, dt)
//     void FindQSAmplitudes(AveragedBeat& average) const;
//         -> FiducialSearch::FindQSAmplitudes(average, preset, dt)
//     double ValueAtTime(int32_t averageIndex, double time) const;
//         -> FiducialSearch::ValueAtTime(averages[averageIndex], time, preset, dt)
//
// Waveform index i is at time i * dt + t0 seconds relative to the alignment point, t0 = -pre * dt with
// pre = floor(maxPRPlusPreP / dt) (DerivedCounts::SamplesBeforeR).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct AveragedBeat;
struct DetectionPreset;

namespace FiducialSearch {

// Fills the average's nine points, baseline, Q and S values from `waveform` (normally the average's own
// waveform) and sets its state to Analysed. Points not found keep their default times and stay invalid;
// values that the search does not set are 0. Throws XKVT when dt is not a positive number.
void FindFiducialPoints(AveragedBeat& average, std::span<const float> waveform, const DetectionPreset& preset,
                        double dt);

// Recomputes Q and S (the smallest waveform value between QRS onset and R, and between R and QRS end) from
// the average's current points; NaN where a point is invalid or the interval is empty.
void FindQSAmplitudes(AveragedBeat& average, const DetectionPreset& preset, double dt);

// The average's waveform value at the sample nearest to `time`; NaN when that sample is outside it or the
// time is not a number.
double ValueAtTime(const AveragedBeat& average, double time, const DetectionPreset& preset, double dt);

// --- Helpers, each on a float sequence; indices and offsets are relative to the sequence's start. ---

// Centred running mean of odd length (an even length is made odd by adding 1); the window grows from the
// start and shrinks at the end. A length not below the sequence's size returns the input unchanged.
std::vector<float> CentredMean(std::span<const float> x, int32_t length);

// Central difference x[i+1] - x[i-1], with twice the one-sided difference at both ends. Fewer than 2
// samples give zeros.
std::vector<float> Derivative(std::span<const float> x);

// A peak that rises more than `threshold` above the running minimum before it and then falls more than
// `threshold` below itself: the offset of that maximum, or nothing.
std::optional<int32_t> FindPeak(std::span<const float> x, double threshold);
// The mirror image of FindPeak: the offset of a confirmed minimum.
std::optional<int32_t> FindValley(std::span<const float> x, double threshold);

// QRS onset on the derivative `d` of the smoothed waveform, R at index r, QRS half-width q samples;
// `negativeSlope` is minus the QRS slope s. Follows a preceding Q wave back to its start.
std::optional<int32_t> FindQRSOnset(std::span<const float> d, int32_t r, int32_t q, double negativeSlope);
// QRS end after the downstroke that follows R; with `rodent` clear it also passes a rebound (an R').
std::optional<int32_t> FindQRSEnd(std::span<const float> d, int32_t r, int32_t q, double slope, bool rodent);

// End of a wave that starts at x[0] (its extreme): the line through the 70 % and 30 % crossings of the
// descending flank (towards the baseline) extrapolated to the baseline, as a fractional offset.
std::optional<double> FindTEnd(std::span<const float> x, double baseline);

// Start of a wave whose extreme is x[peak]; x[0] is the lower limit of the backward search. The line
// through the flank's 60 % and 15 % crossings meets the baseline at the returned fractional offset.
std::optional<double> FindLineStart(std::span<const float> x, int32_t peak, double baseline);

} // namespace FiducialSearch
