// The document's list of detected beats, in detection order, with the sample interval of every recording
// block that the beats come from. Beats are numbered from 0 in list order; the metrics and classes stored
// in them let a re-classification run without reading samples again.
#pragma once

#include "analysis/BeatMetrics.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

class BeatList {
public:
    using Beats = std::deque<BeatMetrics>;
    using iterator = Beats::iterator;
    using const_iterator = Beats::const_iterator;

    size_t Count() const { return beats_.size(); }
    bool IsEmpty() const { return beats_.empty(); }

    void Append(const BeatMetrics& beat) { beats_.push_back(beat); }

    // The index-th beat; index must be below Count().
    BeatMetrics& operator[](size_t index) { return beats_[index]; }
    const BeatMetrics& operator[](size_t index) const { return beats_[index]; }
    // The same, checked: throws XKVT naming the index when it is not below Count().
    BeatMetrics& At(size_t index);
    const BeatMetrics& At(size_t index) const;

    iterator begin() { return beats_.begin(); }
    iterator end() { return beats_.end(); }
    const_iterator begin() const { return beats_.begin(); }
    const_iterator end() const { return beats_.end(); }

    // Records the sample interval (seconds) of a block, replacing an earlier one.
    void SetSampleInterval(int32_t block, double dt) { intervals_[block] = dt; }
    // The recorded sample interval of the block; 0 when none was recorded.
    double GetSampleInterval(int32_t block) const;
    bool HasSampleInterval(int32_t block) const { return intervals_.contains(block); }
    const std::map<int32_t, double>& SampleIntervals() const { return intervals_; }

    // Empties the beats and the block map.
    void Clear();

private:
    Beats beats_;
    std::map<int32_t, double> intervals_;
};
