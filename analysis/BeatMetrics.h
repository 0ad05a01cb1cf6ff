// The record of one detected beat: where it is, its RR interval, the three numbers that describe how clean
// and how typical it is, and its class. The detector queues it, the document numbers it and keeps it in
// its beat list, and the classifier fills the metrics and the class.
#pragma once

#include <cstdint>

struct BeatMetrics {
    // Values of beatClass.
    static constexpr int32_t Unclassified = 0;
    static constexpr int32_t Good = 1;
    static constexpr int32_t RejectedActivityNoise = 2; // activity or noise outside the limits
    static constexpr int32_t RejectedFormFactorRR = 3;  // form factor or RR outside the limits
    static constexpr int32_t RejectedBoth = 4;
    static constexpr int32_t FirstInBlock = 5; // first beat of a block: never classified or averaged

    int32_t id = 0;         // beat number from 0 in detection order
    int32_t block = 0;      // recording block
    double position = 0.0;  // R position in samples from the block start (a whole number)
    double rr = 0.0;        // seconds to the previous R of the block
    double formFactor = 0.0;
    double activity = 0.0;
    double noise = 0.0;     // isoelectric noise before the QRS
    int32_t beatClass = Unclassified;
};
