// Beat metrics and classification.
//
// Every beat gets four numbers from its window of raw samples: its RR interval (from the detector), the
// isoelectric noise before the QRS, the activity (total variation) of the window and the form factor of
// the QRS (how sharp it is against how large). The classifier limits of the settings then make it good
// (class 1) or rejected for activity/noise (2), for form factor/RR (3) or for both (4). The store keeps,
// per classification since the last reset, the values, the beat and its class for the classifier plots,
// the counts, and the observed range of each metric, which the document uses to let accept-all limits
// follow the data.
#pragma once

#include "analysis/BeatMetrics.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class AnalysisContext;

// A classified beat as the plots refer back to it.
struct ClassifiedBeat {
    int32_t block = 0;
    int32_t position = 0; // R position in samples from the block start
    int32_t id = 0;
};

// Largest and smallest value seen; empty (max < min) until the first value.
struct ObservedRange {
    float max = -FLT_MAX;
    float min = FLT_MAX;

    bool IsValid() const { return min <= max; }
};

class BeatClassStore {
public:
    // Point colours (COLORREF) of the classes in the classifier plots.
    static constexpr uint32_t GoodColour = 0x00BF00;
    static constexpr uint32_t ActivityNoiseColour = 0x0000D5;
    static constexpr uint32_t FormFactorRRColour = 0xD50000;
    static constexpr uint32_t BothColour = 0xD500D5;

    // An empty store for the document, which supplies the settings and the blocks' sample intervals.
    explicit BeatClassStore(AnalysisContext& document);

    // Forgets every classification: empty vectors, counts 0, empty ranges, no current block.
    void Reset();

    // Records the sample interval of the block being analysed, so that metrics of its beats need no
    // look-up.
    void SetSampleInterval(int32_t block, double dt);

    // Classifies a beat against the document's limits and records it. An unclassified beat (class 0)
    // first gets its metrics from `window` (the beat window of the settings, R at floor(maxPRPlusPreP / dt));
    // a beat that already carries a class 1..4 keeps its stored metrics and `window` is not read, which is
    // how a re-classification runs without samples. The first beat of a block (class 5) is left as it is.
    // Throws XKVT when metrics are needed and the block has no usable sample interval.
    void Classify(std::span<const float> window, BeatMetrics& beat);

    // The index-th classified beat; throws XKVT when index is not below Count().
    ClassifiedBeat GetBeat(size_t index) const;

    // Widens the observed ranges by the beat's rr, form factor, activity and noise. A value that is not
    // finite (a flat form-factor segment gives NaN) leaves its range unchanged.
    void UpdateRanges(const BeatMetrics& beat);

    // Total variation of the window: the sum of |w[i] - w[i-1]|, differences in single precision.
    static double Activity(std::span<const float> window);
    // Form factor of a segment around R: the spread of the second difference of the smoothed segment
    // (running mean over ceil(0.1 * qrsWidth / dt) samples) against the spread of the segment, / 10000.
    // NaN when the segment is flat or empty.
    static double FormFactor(std::span<const float> segment, double qrsWidth, double dt);
    // The same with the document's QRS width and the current sample interval.
    double FormFactor(std::span<const float> segment) const;

    // Point colour of a class; 0 for a class that is never plotted.
    static uint32_t ClassColour(int32_t beatClass);

    // Per classification, in step, in classification order.
    size_t Count() const { return classes_.size(); }
    const std::vector<float>& RRValues() const { return rrValues_; }
    const std::vector<float>& FormFactorValues() const { return formFactorValues_; }
    const std::vector<float>& NoiseValues() const { return noiseValues_; }
    const std::vector<float>& ActivityValues() const { return activityValues_; }
    const std::vector<ClassifiedBeat>& Beats() const { return beats_; }
    const std::vector<int32_t>& Classes() const { return classes_; }
    const std::vector<uint32_t>& Colours() const { return colours_; }

    int32_t GoodCount() const { return goodCount_; }
    int32_t TotalCount() const { return totalCount_; }
    int32_t RejectedCount() const { return rejectedCount_; }

    const ObservedRange& RRRange() const { return rrRange_; }
    const ObservedRange& FormFactorRange() const { return formFactorRange_; }
    const ObservedRange& NoiseRange() const { return noiseRange_; }
    const ObservedRange& ActivityRange() const { return activityRange_; }
    // At least one beat widened a range since the last reset.
    bool RangesValid() const { return rangesValid_; }

    int32_t CurrentBlock() const { return currentBlock_; }
    double SampleInterval() const { return sampleInterval_; }

private:
    void ComputeMetrics(std::span<const float> window, BeatMetrics& beat);

    std::vector<float> rrValues_;
    std::vector<float> formFactorValues_;
    std::vector<float> noiseValues_;
    std::vector<float> activityValues_;
    std::vector<ClassifiedBeat> beats_;
    std::vector<int32_t> classes_;
    std::vector<uint32_t> colours_; // ClassColour of classes_, handed to the plots as they stand
    int32_t goodCount_ = 0;
    int32_t totalCount_ = 0;
    int32_t rejectedCount_ = 0;
    ObservedRange rrRange_;
    ObservedRange formFactorRange_;
    ObservedRange noiseRange_;
    ObservedRange activityRange_;
    bool rangesValid_ = false;
    AnalysisContext* document_;
    int32_t currentBlock_ = -1;
    double sampleInterval_ = 0.0;
};
