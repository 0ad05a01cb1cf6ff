// Beat-by-beat scoring of detected R positions against the reference beats of a WFDB annotation file:
// each detection may match one reference beat within a tolerance, in time order; stretches the annotations
// mark as unreadable are left out of both sides.
#pragma once

#include "host/recording/WfdbAnnotations.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

struct BeatScore {
    std::size_t reference = 0; // reference beats outside the excluded stretches
    std::size_t detected = 0;  // detections outside them
    std::size_t matched = 0;
    double Sensitivity() const { return 100.0 * static_cast<double>(matched) / static_cast<double>(reference); }
    double PositivePredictivity() const
    {
        return 100.0 * static_cast<double>(matched) / static_cast<double>(detected);
    }
};

inline BeatScore ScoreBeats(const std::vector<hostrec::WfdbAnnotation>& annotations, int signalCount,
                            std::vector<std::int64_t> detections, std::int64_t length, std::int64_t tolerance)
{
    const auto excluded = hostrec::ExcludedRanges(annotations, length, signalCount);
    auto isExcluded = [&](std::int64_t sample) {
        return std::any_of(excluded.begin(), excluded.end(),
                           [&](const hostrec::SampleRange& r) { return sample >= r.begin && sample < r.end; });
    };
    std::vector<std::int64_t> reference;
    for (const auto& a : annotations)
        if (hostrec::IsBeatCode(a.code) && !isExcluded(a.sample))
            reference.push_back(a.sample);
    std::erase_if(detections, isExcluded);
    std::sort(detections.begin(), detections.end());

    BeatScore score;
    score.reference = reference.size();
    score.detected = detections.size();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < reference.size() && j < detections.size()) {
        if (std::llabs(detections[j] - reference[i]) <= tolerance) {
            ++score.matched;
            ++i;
            ++j;
        } else if (detections[j] < reference[i]) {
            ++j;
        } else {
            ++i;
        }
    }
    return score;
}
