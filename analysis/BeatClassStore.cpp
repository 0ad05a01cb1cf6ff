/*
 * Sorts beats into good and rejected ones by comparing their metrics with the limits in the
 * document's settings, and collects the values for plotting. Classify drives the work: it has the
 * metrics computed for a beat not yet classified, widens the observed ranges, appends to the value
 * series, then picks class and colour. The series run in parallel, so one index refers to the same
 * beat in all of them. The sample interval is cached for the current block and shared by the
 * metric calculations. Classifying the same beats again appends them again, so a new pass has to
 * start with Reset.
 */
#include "analysis/BeatClassStore.h"

#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/DerivedCounts.h"
#include "analysis/Statistics.h"
#include "core/XKVT.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <numeric>
#include <sstream>
#include <string>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Population standard deviation, 0 for no values. The deviations are taken from the mean, so a constant
// sequence gives exactly 0 and cancellation cannot make the variance negative.
double PopulationSD(std::span<const float> values)
{
    if (values.empty())
        return 0.0;
    const double n = static_cast<double>(values.size());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    const double sumSquares = std::transform_reduce(values.begin(), values.end(), 0.0, std::plus<>(), [mean](float v) {
        const double d = v - mean;
        return d * d;
    });
    return std::sqrt(sumSquares / n);
}

// R position as the int32 the plots refer to: truncated, saturated, NaN as 0.
int32_t PositionIndex(double position)
{
    // NaN and values outside int32 are handled before the cast, whose result would otherwise be
    // undefined. -2.7 gives -2, and 3e9 gives 2147483647.
    if (std::isnan(position))
        return 0;
    const double whole = std::trunc(position);
    if (whole >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(whole);
}

// The finite test follows the narrowing to float, the type the range stores. NaN and infinities
// leave both the range and the flag as they were.
void Widen(ObservedRange& range, double value, bool& widened)
{
    const float v = static_cast<float>(value);
    if (!std::isfinite(v))
        return;
    range.max = std::max(range.max, v);
    range.min = std::min(range.min, v);
    widened = true;
}

// The range has to lie inside the window: subspan does not check it, and a negative begin would
// become a huge offset.
std::span<const float> Part(std::span<const float> window, DerivedCounts::SampleRange range)
{
    return window.subspan(static_cast<size_t>(range.begin), static_cast<size_t>(range.Length()));
}

} // namespace

// Only the address is kept, so the document has to outlive the store. Settings are read through it
// on each use, and changed limits therefore apply from the next beat classified.
BeatClassStore::BeatClassStore(AnalysisContext& document) : document_(&document) { Reset(); }

void BeatClassStore::Reset()
{
    rrValues_.clear();
    formFactorValues_.clear();
    noiseValues_.clear();
    activityValues_.clear();
    beats_.clear();
    classes_.clear();
    colours_.clear();
    goodCount_ = 0;
    totalCount_ = 0;
    rejectedCount_ = 0;
    rrRange_ = {};
    formFactorRange_ = {};
    noiseRange_ = {};
    activityRange_ = {};
    rangesValid_ = false;
    // With -1 as the current block, the first beat of a block numbered otherwise fetches its
    // interval from the document.
    currentBlock_ = -1;
    sampleInterval_ = 0.0;
}

// Presets the cache, so that ComputeMetrics does not ask the document for this block. The value is
// not checked until it is used there.
void BeatClassStore::SetSampleInterval(int32_t block, double dt)
{
    currentBlock_ = block;
    sampleInterval_ = dt;
}

// Fills in noise, activity and form factor, each from a different part of the window: the noise
// segment, the whole window and the form factor segment.
void BeatClassStore::ComputeMetrics(std::span<const float> window, BeatMetrics& beat)
{
    if (beat.block != currentBlock_) {
        currentBlock_ = beat.block;
        sampleInterval_ = document_->GetSampleInterval(beat.block);
    }
    const double dt = sampleInterval_;
    // The interval is squared and used as a divisor in the form factor, so it must be positive.
    // NaN needs the isfinite test, because it would pass the comparison with zero.
    if (!std::isfinite(dt) || dt <= 0.0) {
        std::wostringstream text;
        text.imbue(std::locale::classic());
        text << L"Beat classification: block " << beat.block << L" has no usable sample interval (" << dt
             << L" s)";
        throw XKVT(KVT::String(text.str().c_str()));
    }
    // One sample has no difference to a neighbour, so such short windows get zeros for all three
    // metrics.
    if (window.size() < 2) {
        beat.formFactor = beat.activity = beat.noise = 0.0;
        return;
    }
    const DetectionPreset& preset = document_->GetSettings().preset;
    // The segment calculation counts in int32, so a longer window is cut to that range.
    const int32_t n = static_cast<int32_t>(std::min<size_t>(window.size(), std::numeric_limits<int32_t>::max()));

    const std::span<const float> baseline = Part(window, DerivedCounts::NoiseSegment(preset, dt, n));
    beat.noise = MedianAbsoluteDeviationAboutMedian(baseline);

    beat.activity = Activity(window);

    const std::span<const float> qrs = Part(window, DerivedCounts::FormFactorSegment(preset, dt, n));
    beat.formFactor = FormFactor(qrs, preset.qrsWidth, dt);
}

// Judges one beat and records it. The first beat of a block is skipped entirely and appears in no
// series or count.
void BeatClassStore::Classify(std::span<const float> window, BeatMetrics& beat)
{
    if (beat.beatClass == BeatMetrics::FirstInBlock)
        return;
    // A beat that already has a class keeps its metrics, so judging it against new limits does not
    // need them computed again.
    if (beat.beatClass == BeatMetrics::Unclassified)
        ComputeMetrics(window, beat);

    // The ranges take in rejected beats too, since they are widened before the class is known.
    UpdateRanges(beat);

    noiseValues_.push_back(static_cast<float>(beat.noise));
    activityValues_.push_back(static_cast<float>(beat.activity));
    rrValues_.push_back(static_cast<float>(beat.rr));
    formFactorValues_.push_back(static_cast<float>(beat.formFactor));
    beats_.push_back({beat.block, PositionIndex(beat.position), beat.id});

    // Strict comparisons: a value equal to a limit passes, and NaN passes every test.
    const ClassifierLimits& limits = document_->GetSettings().limits;
    // The two pairs of metrics are tested separately because a beat failing both has its own
    // class. The tests use the double values, not the floats stored above. A flat segment's NaN
    // form factor does not reject a beat.
    const bool activityNoise = !limits.acceptAllActivityNoise &&
                               (beat.activity > limits.activityMax || beat.activity < limits.activityMin ||
                                beat.noise > limits.noiseMax || beat.noise < limits.noiseMin);
    const bool formFactorRR = !limits.acceptAllFormFactorRR &&
                              (beat.formFactor > limits.formFactorMax || beat.formFactor < limits.formFactorMin ||
                               beat.rr > limits.rrMax || beat.rr < limits.rrMin);
    if (activityNoise && formFactorRR)
        beat.beatClass = BeatMetrics::RejectedBoth;
    else if (activityNoise)
        beat.beatClass = BeatMetrics::RejectedActivityNoise;
    else if (formFactorRR)
        beat.beatClass = BeatMetrics::RejectedFormFactorRR;
    else
        beat.beatClass = BeatMetrics::Good;

    // The total stays equal to good plus rejected, and to the length of each series.
    ++totalCount_;
    if (beat.beatClass == BeatMetrics::Good)
        ++goodCount_;
    else
        ++rejectedCount_;
    classes_.push_back(beat.beatClass);
    colours_.push_back(ClassColour(beat.beatClass));
}

// The index counts classified beats in the order they were added; it is not the beat's id.
ClassifiedBeat BeatClassStore::GetBeat(size_t index) const
{
    if (index >= beats_.size()) {
        const std::wstring text = L"Beat classification: no classified beat " + std::to_wstring(index) +
                                  L" (" + std::to_wstring(beats_.size()) + L" classified)";
        throw XKVT(KVT::String(text.c_str()));
    }
    return beats_[index];
}

void BeatClassStore::UpdateRanges(const BeatMetrics& beat)
{
    bool widened = false;
    Widen(rrRange_, beat.rr, widened);
    Widen(formFactorRange_, beat.formFactor, widened);
    Widen(activityRange_, beat.activity, widened);
    Widen(noiseRange_, beat.noise, widened);
    // Once set, the flag stays set until Reset; a beat without finite values does not clear it.
    rangesValid_ = rangesValid_ || widened;
}

double BeatClassStore::Activity(std::span<const float> window)
{
    if (window.size() < 2)
        return 0.0;
    // Pairs each sample with the one before it and adds the absolute steps: 1, 3, 2 gives 2 + 1 =
    // 3. The sum is not divided by the length, so a longer window tends to give a larger value.
    return std::inner_product(window.begin() + 1, window.end(), window.begin(), 0.0, std::plus<>(),
                              [](float current, float previous) { return std::fabs(current - previous); });
}

// Spread of the second derivative of the smoothed segment, relative to the spread of the raw
// segment and scaled down by 10000. An empty or constant segment has no spread to divide by and
// gives NaN.
double BeatClassStore::FormFactor(std::span<const float> segment, double qrsWidth, double dt)
{
    const size_t m = segment.size();
    const double spread = PopulationSD(segment);
    if (spread == 0.0)
        return NaN;

    // Running mean over k samples; the first k entries all take the mean of the first k samples.
    const size_t k = std::clamp<size_t>(
        static_cast<size_t>(std::max(DerivedCounts::FormFactorSmoothingLength(qrsWidth, dt), 1)), 1, m);
    std::vector<float> smooth(m);
    // The window sum is updated by adding the new sample and removing the one k back. With k = 2,
    // the samples 1, 3, 5, 7, 9 become 2, 2, 4, 6, 8.
    double sum = std::accumulate(segment.begin(), segment.begin() + static_cast<std::ptrdiff_t>(k), 0.0);
    std::fill_n(smooth.begin(), k, static_cast<float>(sum / static_cast<double>(k)));
    for (size_t i = k; i < m; ++i) {
        sum += segment[i];
        sum -= segment[i - k];
        smooth[i] = static_cast<float>(sum / static_cast<double>(k));
    }

    const double dt2 = dt * dt;
    // Each second difference needs three samples. Shorter segments leave this empty, and the form
    // factor becomes 0. The smoothed values 2, 2, 4, 6, 8 give 2, 0, 0 before the division by dt
    // squared.
    std::vector<float> second(m >= 3 ? m - 2 : 0);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<float>((smooth[i + 2] - 2.0 * smooth[i + 1] + smooth[i]) / dt2);

    return PopulationSD(second) / spread / 10000.0;
}

// Uses the cached interval, so the segment has to come from the block that was last set or
// measured.
double BeatClassStore::FormFactor(std::span<const float> segment) const
{
    return FormFactor(segment, document_->GetSettings().preset.qrsWidth, sampleInterval_);
}

// Classify passes only the four decided classes, so the 0 for other values never enters the stored
// colours.
uint32_t BeatClassStore::ClassColour(int32_t beatClass)
{
    switch (beatClass) {
    case BeatMetrics::Good:
        return GoodColour;
    case BeatMetrics::RejectedActivityNoise:
        return ActivityNoiseColour;
    case BeatMetrics::RejectedFormFactorRR:
        return FormFactorRRColour;
    case BeatMetrics::RejectedBoth:
        return BothColour;
    default:
        return 0;
    }
}
