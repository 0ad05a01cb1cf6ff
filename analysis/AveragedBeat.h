// One averaged beat: a group of consecutive beats of a block, the sample-by-sample sum (after closing the
// mean) of the good beats' windows, and the fiducial points found on it.
#pragma once

#include "analysis/FiducialPoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct AveragedBeat {
    // Values of state.
    static constexpr int32_t Open = 0;        // still collecting beats
    static constexpr int32_t ClosedEmpty = 1; // closed without a good beat
    static constexpr int32_t Analysed = 2;    // closed, mean taken and fiducial points searched

    // Indices of points, in their fixed order.
    enum PointIndex : size_t {
        POnset = 0,
        PPeak = 1,
        PEnd = 2,
        QRSOnset = 3,
        R = 4,
        QRSEnd = 5,
        TPeak = 6,
        TEnd = 7,
        ST = 8,
    };
    static constexpr size_t PointCount = 9;

    int32_t state = Open;
    int32_t firstBeat = 0;      // id of the group's first beat (any class)
    int32_t lastBeat = 0;       // id of the group's last beat so far (any class)
    int32_t beatsUsed = 0;      // good beats summed
    double rrSum = 0.0;         // seconds: sum of the good beats' RR
    int32_t block = 0;          // recording block of the group
    double firstPosition = 0.0; // samples: R position of the first beat in its block
    double time = 0.0;          // seconds: absolute time of the first beat
    // Sum of the good beats' windows; after closing, their mean. Index i is at (i - pre) * dt relative to
    // the alignment point, pre = floor(maxPRPlusPreP / dt).
    std::vector<float> waveform;
    float windowMax = 0.0f; // largest raw sample of any beat window added (all classes)
    float windowMin = 0.0f; // smallest raw sample of any beat window added (all classes)
    std::array<FiducialPoint, PointCount> points{}; // by PointIndex
    double baseline = 0.0;
    double qValue = 0.0; // smallest waveform value between QRS onset and R
    double sValue = 0.0; // smallest waveform value between R and QRS end
    int32_t edited = 0;  // 1 when the average carries manual edits
};
