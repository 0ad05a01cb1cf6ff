// Robust location and spread of a float sequence, and a least-squares line, as the classifier and the
// fiducial search use them. A NaN in the input makes the result NaN: it has no place in an order, and a
// fit through a missing point is no fit; callers treat a result that is not finite as "not available".
#pragma once

#include <span>

// Median of the values: 0 for none; for an even count the mean of the two middle values. The values are
// reordered (partially sorted), so callers that need their order pass a copy.
double Median(std::span<float> values);

// Scaled median absolute deviation about `centre`: 1.4826 x the median of |x - centre|, the differences
// taken in single precision; 0 for no values. For normally distributed values it estimates the standard
// deviation.
double MedianAbsoluteDeviation(double centre, std::span<const float> values);

// MedianAbsoluteDeviation(Median(copy of values), values), bit for bit, by a branch-free selection on
// buffers of its own: the per-beat noise estimate.
double MedianAbsoluteDeviationAboutMedian(std::span<const float> values);

struct LinearFitResult {
    double intercept = 0.0;
    double slope = 0.0;
    double correlation = 0.0; // |r|, 0 .. 1
};

// Least-squares line y = intercept + slope * x through the points (x[i], y[i]), with sums in double.
// x and y must have the same length (XKVT otherwise). Degenerate input gives what the formulas give: no
// points, or all x equal, a slope that is not finite (up to rounding); a horizontal line, correlation NaN.
LinearFitResult LinearFit(std::span<const float> x, std::span<const float> y);
