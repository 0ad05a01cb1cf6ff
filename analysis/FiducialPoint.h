// One fiducial point of an averaged beat: its value and its time relative to the averaged R alignment point.
#pragma once

struct FiducialPoint {
    double value = 0.0; // channel units
    double time = 0.0;  // seconds relative to the alignment point
    bool valid = false;
};
