#include "analysis/FiducialSearch.h"

#include "analysis/AveragedBeat.h"
#include "analysis/DerivedCounts.h"
#include "analysis/DetectionPreset.h"
#include "analysis/Statistics.h"
#include "core/XKVT.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <sstream>

namespace FiducialSearch {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using Samples = std::span<const float>;

int32_t Size(Samples x) { return static_cast<int32_t>(x.size()); }

// [begin, end) limited to the sequence; empty when end <= begin.
struct IndexRange {
    int32_t begin = 0;
    int32_t end = 0;
    bool Empty() const { return end <= begin; }
};

IndexRange Clip(int64_t begin, int64_t end, Samples x)
{
    const int64_t n = Size(x);
    const int64_t b = std::clamp<int64_t>(begin, 0, n);
    return {static_cast<int32_t>(b), static_cast<int32_t>(std::clamp<int64_t>(end, b, n))};
}

// First index of the largest (smallest) value in a non-empty range.
int32_t FirstMax(Samples x, IndexRange r)
{
    return static_cast<int32_t>(std::max_element(x.begin() + r.begin, x.begin() + r.end) - x.begin());
}
int32_t FirstMin(Samples x, IndexRange r)
{
    return static_cast<int32_t>(std::min_element(x.begin() + r.begin, x.begin() + r.end) - x.begin());
}

// First index in the range whose value passes `test`.
template <class Test>
std::optional<int32_t> FirstWhere(Samples x, IndexRange r, Test test)
{
    for (int32_t i = r.begin; i < r.end; ++i)
        if (test(x[i]))
            return i;
    return std::nullopt;
}

double MedianOf(Samples x, IndexRange r)
{
    std::vector<float> copy(x.begin() + r.begin, x.begin() + r.end);
    return Median(copy);
}

void RequireSampleInterval(double dt)
{
    if (dt > 0.0 && std::isfinite(dt))
        return;
    std::wostringstream message;
    message << L"The fiducial search needs a positive sample interval; the block has " << dt << L" s";
    throw XKVT(KVT::String(message.str().c_str()));
}

// Index <-> time for one waveform: index i is at i * dt + t0.
struct TimeAxis {
    int32_t pre = 0;
    double dt = 0.0;
    double t0 = 0.0;

    TimeAxis(const DetectionPreset& preset, double sampleInterval)
        : pre(DerivedCounts::SamplesBeforeR(preset, sampleInterval)), dt(sampleInterval), t0(-pre * sampleInterval)
    {}
    double Time(double index) const { return index * dt + t0; }
    int32_t Nearest(double time) const { return DerivedCounts::NearestSample(time, pre, dt); }
};

// Q and S: the smallest samples in [QRS onset, R) and [R, QRS end). Point times are turned back into
// indices by rounding to the nearest sample: a time computed as i * dt + t0 divides back to a hair below i
// for many i, and truncation would then take the sample before.
void QSAmplitudes(AveragedBeat& a, Samples w, const TimeAxis& axis)
{
    a.qValue = NaN;
    a.sValue = NaN;
    const auto index = [&](AveragedBeat::PointIndex i) { return axis.Nearest(a.points[i].time); };
    const int32_t ir = index(AveragedBeat::R);
    if (a.points[AveragedBeat::QRSOnset].valid) {
        const IndexRange q = Clip(index(AveragedBeat::QRSOnset), ir, w);
        if (!q.Empty())
            a.qValue = w[FirstMin(w, q)];
    }
    if (a.points[AveragedBeat::QRSEnd].valid) {
        const IndexRange sRange = Clip(ir, index(AveragedBeat::QRSEnd), w);
        if (!sRange.Empty())
            a.sValue = w[FirstMin(w, sRange)];
    }
}

void SetDefaults(AveragedBeat& a, const DetectionPreset& preset)
{
    const double defaults[AveragedBeat::PointCount] = {
        -0.75 * preset.maxPRPlusPreP, // P onset
        -0.5 * preset.maxPRPlusPreP,  // P peak
        -0.25 * preset.maxPRPlusPreP, // P end
        -preset.qrsWidth,             // QRS onset
        0.0,                          // R
        preset.qrsWidth,              // QRS end
        0.5 * preset.maxRT,           // T peak
        0.75 * preset.maxRT,          // T end
        preset.stHeightOffset,        // ST
    };
    for (size_t i = 0; i < AveragedBeat::PointCount; ++i) {
        // Values that the search does not set read 0, as on a new average; a repeated search therefore
        // leaves no value of an earlier (possibly edited) point behind.
        a.points[i] = FiducialPoint{0.0, defaults[i], false};
    }
    a.points[AveragedBeat::ST].value = NaN;
}

// The T wave after the QRS: its extreme on the smoothed waveform and its end on the waveform. Returns the
// index of the T peak when there is one.
std::optional<int32_t> FindTWave(AveragedBeat& a, Samples w, Samples v, int64_t start, double range,
                                 const DetectionPreset& preset, const TimeAxis& axis)
{
    if (start < 0 || start >= Size(w))
        return std::nullopt;
    const auto ts = static_cast<int32_t>(start);
    const double x = 0.05 * range;
    const Samples tail = v.subspan(static_cast<size_t>(ts));
    std::optional<int32_t> offset;
    const std::optional<int32_t> valley = FindValley(tail, x);
    const std::optional<int32_t> peak = FindPeak(tail, x);
    const bool peakCounts = peak && v[ts] < w[ts + *peak];
    const bool valleyCounts = valley && v[ts] > w[ts + *valley];
    if (peakCounts && valleyCounts)
        offset = std::min(*peak, *valley);
    else if (peakCounts)
        offset = peak;
    else if (valleyCounts)
        offset = valley;
    if (!offset)
        return std::nullopt;

    const int32_t t = ts + *offset;
    a.points[AveragedBeat::TPeak] = FiducialPoint{w[t], axis.Time(t), true};
    if (const std::optional<double> f = FindTEnd(w.subspan(static_cast<size_t>(t)), a.baseline)) {
        const double time = axis.Time(*f + t);
        a.points[AveragedBeat::TEnd] = FiducialPoint{0.0, time, time <= preset.maxRT};
    }
    return t;
}

// With the rodent T wave a QRS end below (above) the baseline that is followed by a flank crossing the
// baseline towards a T peak on the other side moves to the last sample before that crossing.
void MoveRodentQrsEnd(AveragedBeat& a, Samples w, int32_t e, int32_t t, const TimeAxis& axis)
{
    const FiducialPoint& tPeak = a.points[AveragedBeat::TPeak];
    FiducialPoint& qrsEnd = a.points[AveragedBeat::QRSEnd];
    const int32_t n = Size(w);
    const IndexRange between = Clip(e >= 0 && e < n ? e : n, t >= 0 && t < n ? t : n, w);
    const double b = a.baseline;
    std::optional<int32_t> j;
    if (qrsEnd.value < b && b < tPeak.value)
        j = FirstWhere(w, between, [b](float s) { return s > b; });
    else if (qrsEnd.value > b && b > tPeak.value)
        j = FirstWhere(w, between, [b](float s) { return s < b; });
    if (!j)
        return;
    const int32_t moved = *j - 1;
    qrsEnd.time = axis.Time(moved);
    if (moved >= 0 && moved < n)
        qrsEnd.value = w[moved];
}

// The P wave before the QRS onset o: its extreme on the smoothed waveform, onset and end on the waveform.
void FindPWave(AveragedBeat& a, Samples w, Samples v, int32_t o, int32_t qrsN, const DetectionPreset& preset,
               const TimeAxis& axis)
{
    const int32_t p0 = DerivedCounts::PSearchStart(preset, axis.dt);
    const int32_t pe = std::min(o - qrsN / 4, Size(w));
    if (p0 >= pe)
        return;
    const double b = a.baseline;
    const double x = 2.5 * MedianAbsoluteDeviation(b, w.first(static_cast<size_t>(pe)));
    const Samples search = v.subspan(static_cast<size_t>(p0), static_cast<size_t>(pe - p0));
    const std::optional<int32_t> valley = FindValley(search, x);
    const std::optional<int32_t> peak = FindPeak(search, x);
    const bool peakCounts = peak && w[p0 + *peak] > b;
    const bool valleyCounts = valley && w[p0 + *valley] < b;
    int32_t first = 0;
    int32_t last = 0;
    if (peakCounts && valleyCounts) {
        first = std::min(*peak, *valley);
        last = std::max(*peak, *valley);
    } else if (peakCounts) {
        first = last = *peak;
    } else if (valleyCounts) {
        first = last = *valley;
    } else {
        return;
    }

    const int32_t p = p0 + first;
    a.points[AveragedBeat::PPeak] = FiducialPoint{w[p], axis.Time(p), true};
    if (const std::optional<double> g = FindLineStart(w.subspan(static_cast<size_t>(p0)), first, b)) {
        FiducialPoint& onset = a.points[AveragedBeat::POnset];
        onset.time = axis.Time(*g + p0);
        onset.valid = true;
    }
    const int32_t endStart = p0 + last;
    if (const std::optional<double> f =
            FindTEnd(w.subspan(static_cast<size_t>(endStart), static_cast<size_t>(pe - endStart)), b)) {
        FiducialPoint& end = a.points[AveragedBeat::PEnd];
        end.time = axis.Time(*f + endStart);
        end.valid = end.time <= -preset.qrsWidth;
    }
}

} // namespace

void FindFiducialPoints(AveragedBeat& a, std::span<const float> w, const DetectionPreset& preset, double dt)
{
    RequireSampleInterval(dt);
    SetDefaults(a, preset);
    const int32_t n = Size(w);
    const TimeAxis axis(preset, dt);
    const int32_t qrsN = DerivedCounts::QrsSearchHalfWidth(preset, dt);
    const IndexRange rWindow = Clip(int64_t{axis.pre} - qrsN, int64_t{axis.pre} + qrsN, w);
    if (n < 2 || rWindow.Empty()) {
        a.state = AveragedBeat::Analysed;
        return;
    }

    const std::vector<float> v = CentredMean(w, static_cast<int32_t>(std::ceil(0.125 * qrsN)));
    const std::vector<float> d = Derivative(v);

    // R: the largest sample near the alignment point, whichever way the detector aligned.
    const int32_t r = FirstMax(w, rWindow);
    a.points[AveragedBeat::R] = FiducialPoint{w[r], axis.Time(r), true};

    const int32_t st = axis.Nearest(preset.stHeightOffset);
    if (st >= 0 && st < n)
        a.points[AveragedBeat::ST] = FiducialPoint{w[st], preset.stHeightOffset, true};

    // The QRS slope s: the weaker of the steepest rise and the steepest fall around R.
    const IndexRange around = Clip(int64_t{r} - qrsN, int64_t{r} + qrsN, w);
    const double s = std::min<double>(d[FirstMax(d, around)], -d[FirstMin(d, around)]);

    int32_t e = 0;
    FiducialPoint& qrsEnd = a.points[AveragedBeat::QRSEnd];
    qrsEnd.value = NaN;
    if (const std::optional<int32_t> found = FindQRSEnd(d, r, qrsN, s, preset.rodentTWave)) {
        e = *found;
        qrsEnd = FiducialPoint{w[e], axis.Time(e), true};
    } else {
        e = DerivedCounts::TruncatedSample(qrsEnd.time, axis.pre, dt);
    }

    int32_t o = 0;
    FiducialPoint& qrsOnset = a.points[AveragedBeat::QRSOnset];
    qrsOnset.value = NaN;
    const std::optional<int32_t> onset = FindQRSOnset(d, r, qrsN, -s);
    if (onset) {
        o = *onset;
        qrsOnset = FiducialPoint{w[o], axis.Time(o), true};
    }

    a.baseline = onset ? MedianOf(w, Clip(0, o, w)) : MedianOf(w, Clip(0, int64_t{axis.pre} - qrsN, w));
    QSAmplitudes(a, w, axis);

    const int64_t ts = preset.rodentTWave ? e : int64_t{e} + qrsN / 3;
    const double range = double{*std::max_element(w.begin(), w.end())} - *std::min_element(w.begin(), w.end());
    const std::optional<int32_t> t = FindTWave(a, w, v, ts, range, preset, axis);
    if (preset.rodentTWave && t && qrsEnd.valid) {
        MoveRodentQrsEnd(a, w, e, *t, axis);
        // S is measured up to the QRS end as finally placed.
        QSAmplitudes(a, w, axis);
    }

    FindPWave(a, w, v, o, qrsN, preset, axis);
    a.state = AveragedBeat::Analysed;
}

void FindQSAmplitudes(AveragedBeat& a, const DetectionPreset& preset, double dt)
{
    RequireSampleInterval(dt);
    QSAmplitudes(a, a.waveform, TimeAxis(preset, dt));
}

double ValueAtTime(const AveragedBeat& a, double time, const DetectionPreset& preset, double dt)
{
    if (!std::isfinite(time) || !(dt > 0.0) || !std::isfinite(dt))
        return NaN;
    const int32_t i = DerivedCounts::NearestSample(time, DerivedCounts::SamplesBeforeR(preset, dt), dt);
    if (i < 0 || static_cast<size_t>(i) >= a.waveform.size())
        return NaN;
    return a.waveform[static_cast<size_t>(i)];
}

std::vector<float> CentredMean(std::span<const float> x, int32_t length)
{
    const int32_t a = Size(x);
    if (length >= a)
        return {x.begin(), x.end()};
    const int32_t m = std::max(length, 1) | 1;
    const int32_t h = m / 2;
    // The window [lo, hi] of out[i]: [0, i] while it grows, [i - h, i + h], then [i - h, a - 1]. Both ends
    // only move forward, so one running sum serves all three parts; each part is a loop of its own, with
    // the sum's additions and subtractions in the same order.
    std::vector<float> out(x.size());
    double sum = 0.0;
    int32_t i = 0;
    for (; i < std::min(h, a); ++i) {
        sum += x[i];
        out[i] = static_cast<float>(sum / (i + 1));
    }
    if (i == a)
        return out;
    // At i = h the window reaches forward to i + h at once.
    int32_t hi = i - 1;
    while (hi < std::min(i + h, a - 1))
        sum += x[++hi];
    out[i] = static_cast<float>(sum / (hi + 1));
    const double width = m;
    for (++i; i + h <= a - 1; ++i) {
        sum += x[i + h];
        sum -= x[i - h - 1];
        out[i] = static_cast<float>(sum / width);
    }
    for (; i < a; ++i) {
        sum -= x[i - h - 1];
        out[i] = static_cast<float>(sum / (a - (i - h)));
    }
    return out;
}

std::vector<float> Derivative(std::span<const float> x)
{
    const int32_t a = Size(x);
    std::vector<float> d(x.size(), 0.0f);
    if (a < 2)
        return d;
    d[0] = 2 * (x[1] - x[0]);
    for (int32_t i = 1; i < a - 1; ++i)
        d[i] = x[i + 1] - x[i - 1];
    d[a - 1] = 2 * (x[a - 1] - x[a - 2]);
    return d;
}

// The running maximum starts at the sample that first rises more than the threshold above the running
// minimum: that sample is the first candidate for the peak (so 0, 2, 1 with threshold 1 peaks at offset 1).
std::optional<int32_t> FindPeak(std::span<const float> x, double threshold)
{
    if (x.empty())
        return std::nullopt;
    double low = x[0];
    bool rising = false;
    double high = 0.0;
    int32_t at = 0;
    for (int32_t i = 1; i < Size(x); ++i) {
        const double s = x[i];
        if (!rising) {
            if (s > low + threshold) {
                rising = true;
                high = s;
                at = i;
            } else if (s < low) {
                low = s;
            }
        } else if (s > high) {
            high = s;
            at = i;
        } else if (s < high - threshold) {
            return at;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> FindValley(std::span<const float> x, double threshold)
{
    if (x.empty())
        return std::nullopt;
    double high = x[0];
    bool falling = false;
    double low = 0.0;
    int32_t at = 0;
    for (int32_t i = 1; i < Size(x); ++i) {
        const double s = x[i];
        if (!falling) {
            if (s < high - threshold) {
                falling = true;
                low = s;
                at = i;
            } else if (s > high) {
                high = s;
            }
        } else if (s < low) {
            low = s;
            at = i;
        } else if (s > low + threshold) {
            return at;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> FindQRSOnset(std::span<const float> d, int32_t r, int32_t q, double negativeSlope)
{
    if (r < q)
        return std::nullopt;
    const IndexRange upstroke = Clip(int64_t{r} - q, r, d);
    if (upstroke.Empty())
        return std::nullopt;
    // Back from the steepest rise before R while the slope stays above an eighth of it.
    const int32_t m1 = FirstMax(d, upstroke);
    const double th = d[m1] / 8.0;
    const int32_t lower = std::max(0, m1 - q);
    int32_t p = m1;
    while (p != lower && d[p - 1] >= th)
        --p;
    if (p == lower)
        return std::nullopt;

    // A clear downward slope just before that start is a Q wave: follow it back to where it begins. No
    // samples to look at (q below 3) means no Q wave.
    const int32_t k = q / 3;
    const IndexRange before = Clip(int64_t{p} - k, p, d);
    if (before.Empty())
        return p;
    int32_t m2 = before.begin;
    for (int32_t i = before.begin + 1; i < before.end; ++i)
        if (d[i] <= d[m2])
            m2 = i; // ties toward the later sample
    const double v = d[m2];
    if (v < negativeSlope / 12.0) {
        const int32_t lower4 = std::max(0, m2 + 1 - k);
        const double th2 = v / 4.0;
        p = m2 + 1;
        while (p != lower4 && d[p - 1] <= th2)
            --p;
    }
    return p;
}

std::optional<int32_t> FindQRSEnd(std::span<const float> d, int32_t r, int32_t q, double slope, bool rodent)
{
    const int32_t n = Size(d);
    if (n == 0 || r < 0 || r >= n)
        return std::nullopt;
    // The steepest fall after R, then the first sample where the fall has eased to an eighth of it.
    const IndexRange downstroke = Clip(r, int64_t{r} + q, d);
    if (downstroke.Empty())
        return std::nullopt;
    const int32_t m = FirstMin(d, downstroke);
    const double th = d[m] / 8.0;
    const std::optional<int32_t> eased = FirstWhere(d, Clip(m, int64_t{m} + q, d), [th](float x) { return x > th; });
    if (!eased)
        return std::nullopt;
    int32_t p = *eased;

    // A clear rise right after is a rebound (the S wave returning): the end is where it has eased to a
    // quarter of its steepest slope.
    if (!rodent) {
        const int32_t k = q / 3;
        const IndexRange rebound = Clip(p, int64_t{p} + k, d);
        if (!rebound.Empty()) {
            const int32_t m2 = FirstMax(d, rebound);
            const double top = d[m2];
            if (top > slope / 12.0) {
                const double th2 = top / 4.0;
                if (const std::optional<int32_t> j =
                        FirstWhere(d, Clip(m2, int64_t{m2} + k, d), [th2](float x) { return x < th2; }))
                    p = *j;
            }
        }
    }
    return p;
}

std::optional<double> FindTEnd(std::span<const float> x, double baseline)
{
    if (x.empty())
        return std::nullopt;
    const double a = x[0];
    const double b = baseline;
    if (!(a > b) && !(a < b))
        return std::nullopt;
    const double l70 = b + 0.7 * (a - b);
    const double l30 = b + 0.3 * (a - b);
    const IndexRange all{0, Size(x)};
    std::optional<int32_t> i1;
    std::optional<int32_t> i2;
    if (a > b) {
        i1 = FirstWhere(x, all, [l70](float s) { return s < l70; });
        if (i1)
            i2 = FirstWhere(x, {*i1, all.end}, [l30](float s) { return s < l30; });
    } else {
        i1 = FirstWhere(x, all, [l70](float s) { return s > l70; });
        if (i1)
            i2 = FirstWhere(x, {*i1, all.end}, [l30](float s) { return s > l30; });
    }
    if (!i1 || !i2)
        return std::nullopt;

    std::vector<float> k(static_cast<size_t>(*i2 - *i1 + 1));
    std::iota(k.begin(), k.end(), static_cast<float>(*i1));
    const LinearFitResult fit = LinearFit(k, x.subspan(static_cast<size_t>(*i1), k.size()));
    const double offset = (b - fit.intercept) / fit.slope;
    if (!std::isfinite(offset) || offset < *i2)
        return std::nullopt;
    return offset;
}

// The first walk starts at the peak and the second at i1 (the last sample beyond the 60 % level, the one
// after the first sample at or below it). Neither start can end its walk (the peak lies beyond 60 %, i1
// beyond 15 %), so starting one sample earlier would give the same points; the line is fitted from i2 up
// to and including i1.
std::optional<double> FindLineStart(std::span<const float> x, int32_t peak, double baseline)
{
    if (peak <= 0 || peak >= Size(x))
        return std::nullopt;
    const double a = x[peak];
    const double b = baseline;
    if (!(a > b) && !(a < b))
        return std::nullopt;
    const double l60 = b + 0.6 * (a - b);
    const double l15 = b + 0.15 * (a - b);
    const bool up = a > b;
    // Beyond the level in the direction of the peak.
    const auto beyond60 = [&](double s) { return up ? s > l60 : s < l60; };
    const auto short15 = [&](double s) { return up ? s < l15 : s > l15; };

    int32_t j = peak;
    while (j > 0 && beyond60(x[j]))
        --j;
    if (j == 0)
        return std::nullopt;
    const int32_t i1 = j + 1;
    j = i1;
    while (j > 0 && !short15(x[j]))
        --j;
    if (j == 0)
        return std::nullopt;
    const int32_t i2 = j;

    std::vector<float> k(static_cast<size_t>(i1 - i2 + 1));
    std::iota(k.begin(), k.end(), static_cast<float>(i2));
    const LinearFitResult fit = LinearFit(k, x.subspan(static_cast<size_t>(i2), k.size()));
    const double offset = (b - fit.intercept) / fit.slope;
    if (!std::isfinite(offset) || std::floor(offset) > i1)
        return std::nullopt;
    return offset;
}

} // namespace FiducialSearch
