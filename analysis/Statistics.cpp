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

} // namespace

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
