#include "analysis/Statistics.h"

#include "core/XKVT.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool HasNaN(std::span<const float> values)
{
    return std::any_of(values.begin(), values.end(), [](float v) { return std::isnan(v); });
}

// The k-th smallest of a[0, n) (k < n, no NaN), a reordered so that a[0, k) <= a[k] <= a(k, n).
// A NaN that got in anyway cannot make it loop: a pass that does not narrow the range ends the partitioning.
// Quickselect with a Lomuto partition whose swap is unconditional, so the loop has no data-dependent
// branch: on noisy samples that is about twice as fast as std::nth_element, whose comparisons the
// processor mispredicts half the time. Any correct selection gives the same value; only the order of
// equal elements (and so which of -0 and +0) may differ from std::nth_element.
float Select(float* a, size_t n, size_t k)
{
    size_t lo = 0, hi = n;
    while (hi - lo > 12) {
        const float x = a[lo], y = a[lo + (hi - lo) / 2], z = a[hi - 1];
        const float pivot = std::max(std::min(x, y), std::min(std::max(x, y), z)); // median of three
        size_t store = lo;
        for (size_t i = lo; i < hi; ++i) {
            const float v = a[i];
            a[i] = a[store];
            a[store] = v;
            store += v < pivot ? 1 : 0;
        }
        if (store == lo) {
            // The pivot is the range's least value: gather its copies at the front (at least the pivot).
            for (size_t i = lo; i < hi; ++i) {
                const float v = a[i];
                a[i] = a[store];
                a[store] = v;
                store += v <= pivot ? 1 : 0;
            }
            if (store == lo)
                break; // only a NaN pivot gathers nothing
            if (k < store)
                return pivot;
            lo = store;
        } else if (k < store) {
            hi = store;
        } else {
            lo = store;
        }
    }
    for (size_t i = lo + 1; i < hi; ++i) {
        const float v = a[i];
        size_t j = i;
        for (; j > lo && v < a[j - 1]; --j)
            a[j] = a[j - 1];
        a[j] = v;
    }
    return a[k];
}

// The median of a[0, n) (n > 0, no NaN) as Median computes it; a reordered.
double SelectMedian(float* a, size_t n)
{
    const size_t k = n / 2;
    const float middle = Select(a, n, k);
    if (n % 2 != 0)
        return middle;
    float lower = a[0];
    for (size_t i = 1; i < k; ++i)
        lower = std::max(lower, a[i]);
    return (static_cast<double>(lower) + static_cast<double>(middle)) / 2.0;
}

} // namespace

double MedianAbsoluteDeviationAboutMedian(std::span<const float> values)
{
    const size_t n = values.size();
    if (n == 0)
        return 0.0;
    if (HasNaN(values))
        return NaN;
    constexpr size_t onStack = 1024;
    float stack[2 * onStack];
    std::vector<float> heap;
    float* buffer = stack;
    if (n > onStack) {
        heap.resize(2 * n);
        buffer = heap.data();
    }
    float* const copy = buffer;
    float* const deviations = buffer + n;
    std::copy(values.begin(), values.end(), copy);
    // As MedianAbsoluteDeviation: the centre rounded to float, the differences in float. Whether the centre
    // came out as -0 or +0 changes no difference's magnitude.
    const float c = static_cast<float>(SelectMedian(copy, n));
    // An infinite centre gives NaN deviations (inf - inf), which make the result NaN as Median does.
    bool nan = false;
    for (size_t i = 0; i < n; ++i) {
        deviations[i] = std::fabs(values[i] - c);
        nan |= std::isnan(deviations[i]);
    }
    if (nan)
        return NaN;
    return 1.4826 * SelectMedian(deviations, n);
}

double Median(std::span<float> values)
{
    const size_t n = values.size();
    if (n == 0)
        return 0.0;
    // nth_element needs a strict weak order, which NaN breaks.
    if (HasNaN(values))
        return NaN;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 != 0)
        return *middle;
    // Everything before the middle element is not greater than it: the largest of those is the element
    // a full sort would put just before it.
    const float lower = *std::max_element(values.begin(), middle);
    return (static_cast<double>(lower) + static_cast<double>(*middle)) / 2.0;
}

double MedianAbsoluteDeviation(double centre, std::span<const float> values)
{
    if (values.empty())
        return 0.0;
    const float c = static_cast<float>(centre);
    std::vector<float> deviations(values.size());
    std::transform(values.begin(), values.end(), deviations.begin(), [c](float v) { return std::fabs(v - c); });
    return 1.4826 * Median(deviations);
}

LinearFitResult LinearFit(std::span<const float> x, std::span<const float> y)
{
    if (x.size() != y.size()) {
        const std::wstring text = L"LinearFit: " + std::to_wstring(x.size()) + L" x values but " +
                                  std::to_wstring(y.size()) + L" y values";
        throw XKVT(KVT::String(text.c_str()));
    }
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double xi = x[i];
        const double yi = y[i];
        sx += xi;
        sy += yi;
        sxx += xi * xi;
        syy += yi * yi;
        sxy += xi * yi;
    }
    const double n = static_cast<double>(x.size());
    const double meanX = sx / n;
    const double meanY = sy / n;
    const double cxy = sxy - n * meanX * meanY;
    const double cxx = sxx - n * meanX * meanX;
    const double cyy = syy - n * meanY * meanY;
    LinearFitResult fit;
    fit.slope = cxy / cxx;
    fit.intercept = meanY - meanX * fit.slope;
    fit.correlation = std::sqrt(cxy * cxy / (cxx * cyy));
    return fit;
}
