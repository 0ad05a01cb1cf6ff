// The averaging half of BeatAnalyser: grouping beats into averages, closing them, the series and their
// ranges, and the lookups over the averages.
#include "analysis/BeatAnalyser.h"

#include "analysis/DerivedCounts.h"
#include "core/XKVT.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <sstream>
#include <utility>

namespace {

constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();

// NaN, infinity, zero and negative values all fail, so a duration that passes can be used as a
// divisor.
bool UsableDuration(double seconds) { return std::isfinite(seconds) && seconds > 0.0; }

XKVT AveragingError(const wchar_t* what, long long value)
{
    std::wostringstream text;
    // The classic locale keeps digit grouping out of the number, so 1234 is not written as 1,234.
    text.imbue(std::locale::classic());
    text << L"Beat averaging: " << what << L" " << value;
    return XKVT(KVT::String(text.str().c_str()));
}

// The values std::ranges::minmax_element finds (the first smallest, the last largest), taken four lanes at
// a time in vector registers (the compiler's vector extension). The lanes may pick another of several
// equal values, which differs only between +0 and -0, and NaN breaks the order: when a result is zero or a
// NaN is met, the window is scanned again in order.
std::pair<float, float> WindowRange(std::span<const float> window)
{
    using Lanes = float __attribute__((vector_size(16)));
    using Masks = int __attribute__((vector_size(16)));
    constexpr size_t Width = sizeof(Lanes) / sizeof(float);
    const size_t n = window.size();
    const auto inOrder = [window] {
        const auto [low, high] = std::ranges::minmax_element(window);
        return std::pair{*low, *high};
    };
    // Fewer than eight samples are scanned in order. An empty window must not get here, because
    // the scan dereferences the iterators it finds; AddBeat tests for that first.
    if (n < 2 * Width)
        return inOrder();
    const auto load = [&](size_t at) {
        Lanes v;
        // Copied rather than read through a cast pointer, because a span of floats need not be
        // aligned to 16 bytes.
        std::memcpy(&v, window.data() + at, sizeof v);
        return v;
    };
    Lanes low = load(0);
    Lanes high = low;
    // A value differs from itself only when it is NaN. The first four samples are tested here
    // because the loop starts at the fifth.
    Masks unordered = low != low;
    size_t i = Width;
    for (; i + Width <= n; i += Width) {
        const Lanes v = load(i);
        low = v < low ? v : low;
        high = high < v ? v : high;
        unordered |= v != v;
    }
    float lo = low[0];
    float hi = high[0];
    bool nan = false;
    // Folds the four lanes into one smallest and one largest value, and any marked lane into one
    // flag.
    for (size_t j = 0; j < Width; ++j) {
        lo = std::min(lo, low[j]);
        hi = std::max(hi, high[j]);
        nan = nan || unordered[j] != 0;
    }
    // The up to three samples left over. With n = 10 the vector steps cover indices 0 to 7 and
    // this loop takes 8 and 9.
    for (; i < n; ++i) {
        lo = std::min(lo, window[i]);
        hi = std::max(hi, window[i]);
        nan = nan || std::isnan(window[i]);
    }
    if (nan || lo == 0.0f || hi == 0.0f)
        return inOrder();
    return {lo, hi};
}

} // namespace

// The order of the steps decides which group a beat joins. A time window is closed before the beat
// is added, so the beat that reaches its end opens the next group; a beat count is checked after
// adding, so the last counted beat belongs to the group it closes.
void BeatAnalyser::AddBeat(const BeatMetrics& beat, int32_t averagingBeats, AveragingMode mode,
                           std::span<const float> window, double averagingTime)
{
    if (document == nullptr)
        throw XKVT(KVT::String(L"Beat averaging: the analyser has no document"));

    if (beat.block != currentBlock) {
        // An open group of the previous block stays open; CheckGroupEnd at that block's end decides.
        groupCount = 0;
        // Fetched once per analysis: later blocks keep the info of the first beat's block until
        // ClearAverages resets currentBlock.
        if (currentBlock == NoBlock)
            channelInfo = document->GetChannelInfo(beat.block);
        currentBlock = beat.block;
        // The average does not exist yet, but the zeroed groupCount makes this same call append it
        // at exactly this index.
        firstAverageOfBlock[beat.block] = static_cast<int32_t>(averages.size());
        blockStartTime[beat.block] = document->GetBlockStartTime(beat.block);
    }

    // The end is exclusive: with groupEnd 10000, a beat at 9999.5 still joins and one at 10000
    // closes the group.
    if (mode == AveragingMode::ByTime && groupCount > 0 && groupEnd != NoWindowEnd && groupEnd <= beat.position)
        FinishGroup();

    if (groupCount == 0) {
        AveragedBeat average;
        average.state = AveragedBeat::Open;
        average.firstBeat = average.lastBeat = beat.id;
        average.block = beat.block;
        average.firstPosition = beat.position;
        const double dt = SampleInterval(beat.block);
        // With position 500, an interval of 0.001 s and a block start of 20 s this gives 20.5 s.
        average.time = beat.position * dt + blockStartTime[beat.block];
        // Inverted extremes, so that the first sample seen replaces both. They remain if the group
        // receives only empty windows.
        average.windowMax = -FLT_MAX;
        average.windowMin = FLT_MAX;
        groupEnd = UsableDuration(averagingTime) && UsableDuration(dt) && std::isfinite(beat.position)
                       ? DerivedCounts::TimeAverageWindowEnd(averagingTime, beat.position, dt)
                       : NoWindowEnd;
        averages.push_back(std::move(average));
        // The three series grow together with the averages, so index i means the same average in
        // each of them. RR and QT stay NaN until FinishGroup; the time is already known.
        rrSeries.push_back(NaNf);
        qtSeries.push_back(NaNf);
        timeSeries.push_back(static_cast<float>(averages.back().time));
    }

    AveragedBeat& average = averages.back();
    if (!window.empty()) {
        const auto [low, high] = WindowRange(window);
        average.windowMax = std::max(average.windowMax, high);
        average.windowMin = std::min(average.windowMin, low);
    }
    average.lastBeat = beat.id;

    if (beat.beatClass == BeatMetrics::Good) {
        // Gives the first good beat a zero-filled sum to add to; later windows of the same length
        // leave the sum's size as it is.
        average.waveform.resize(window.size(), 0.0f);
        std::transform(window.begin(), window.end(), average.waveform.begin(), average.waveform.begin(),
                       [](float sample, float sum) { return sum + sample; });
        average.rrSum += beat.rr;
        average.beatsUsed += 1;
    }

    groupCount += 1;
    // Beats of every class count here, so with averagingBeats 4 and one beat that is not good, the
    // mean is taken over three.
    if (mode == AveragingMode::ByBeats && groupCount == averagingBeats)
        FinishGroup();
}

// Does nothing once the group is closed, since groupCount is then 0. The mode comes from the
// document's settings, whereas AddBeat receives it as an argument, so the caller must pass AddBeat
// the same mode.
void BeatAnalyser::CheckGroupEnd(double end)
{
    if (groupCount <= 0 || document == nullptr)
        return;
    switch (document->GetSettings().averagingMode) {
    case AveragingMode::ByBlock:
        FinishGroup();
        break;
    case AveragingMode::ByTime:
        if (groupEnd != NoWindowEnd && end >= groupEnd)
            FinishGroup();
        break;
    case AveragingMode::ByBeats:
        // A group short of its beats at the block end stays open.
        break;
    }
}

void BeatAnalyser::FinishGroup()
{
    // Reset ahead of the early return and the throw, so that the next beat opens a new average in
    // every case.
    groupCount = 0;
    // Closing is final: a closed last average is not divided or searched again.
    if (averages.empty() || averages.back().state != AveragedBeat::Open)
        return;

    AveragedBeat& average = averages.back();
    // Refused before the average changes, so that it stays a consistent open average.
    if (average.beatsUsed > 0 && !UsableDuration(SampleInterval(average.block)))
        throw AveragingError(L"no usable sample interval for the fiducial search in block", average.block);
    if (average.beatsUsed == 0) {
        average.state = AveragedBeat::ClosedEmpty;
    } else {
        const float count = static_cast<float>(average.beatsUsed);
        // Sum becomes mean before the search, because the points and their values are read from
        // the mean. The state test above keeps this division from happening twice.
        for (float& sample : average.waveform)
            sample /= count;
        FindFiducialPoints(average, average.waveform);
    }
    // Must follow the search: the QT interval depends on the points that it has just set.
    UpdateRanges(average);
    // The last entries belong to this average, because AddBeat appends one entry per average and
    // only the last average is ever closed.
    rrSeries.back() = static_cast<float>(ParameterKinds::RRInterval(average));
    qtSeries.back() = static_cast<float>(ParameterKinds::QTInterval(average));
}

// The ranges only widen here and are never narrowed before ClearAverages. An average closed
// without a good beat still widens the time range, but has no waveform to contribute.
void BeatAnalyser::UpdateRanges(const AveragedBeat& average)
{
    const double qt = ParameterKinds::QTInterval(average);
    if (!std::isnan(qt)) {
        qtMin = std::min(qtMin, qt);
        qtMax = std::max(qtMax, qt);
        qtValid = true;
    }
    const double rr = ParameterKinds::RRInterval(average);
    if (!std::isnan(rr)) {
        rrMin = std::min(rrMin, rr);
        rrMax = std::max(rrMax, rr);
        rrValid = true;
    }
    timeMin = std::min(timeMin, average.time);
    timeMax = std::max(timeMax, average.time);
    timeValid = true;
    // Guards the dereference below, since an empty waveform has no smallest or largest element.
    if (!average.waveform.empty()) {
        const auto [low, high] = std::ranges::minmax_element(average.waveform);
        waveformMin = std::min(waveformMin, *low);
        waveformMax = std::max(waveformMax, *high);
        waveformValid = true;
    }
}

void BeatAnalyser::UpdateQTSeries(size_t index)
{
    // An index out of range is ignored. The QT range is left alone, so it may not match an edited
    // interval.
    if (index < averages.size() && index < qtSeries.size())
        qtSeries[index] = static_cast<float>(ParameterKinds::QTInterval(averages[index]));
}

void BeatAnalyser::ClearAverages()
{
    averages.clear();
    editMap.clear();
    firstAverageOfBlock.clear();
    blockStartTime.clear();
    groupCount = 0;
    // Makes the next AddBeat treat its beat as the first one: it registers the block and fetches
    // the channel info again.
    currentBlock = NoBlock;
    channelInfo.scale = 1.0;
    channelInfo.units = KVT::String();
    rrSeries.clear();
    qtSeries.clear();
    timeSeries.clear();
    // With inverted limits the first value becomes both minimum and maximum; the valid flags tell
    // whether one has arrived.
    rrMin = qtMin = timeMin = DBL_MAX;
    rrMax = qtMax = timeMax = -DBL_MAX;
    waveformMin = FLT_MAX;
    waveformMax = -FLT_MAX;
    qtValid = rrValid = timeValid = waveformValid = false;
    plotX.clear();
    plotY.clear();
}

const AveragedBeat& BeatAnalyser::GetAverage(size_t index) const
{
    if (index >= averages.size())
        throw AveragingError(L"no average with index", static_cast<long long>(index));
    return averages[index];
}

std::optional<int32_t> BeatAnalyser::FindAverageContainingBeat(int32_t beatId) const
{
    // Beats are added in id order and each to one average, so the averages hold disjoint, increasing id
    // ranges: the candidate is the last average that starts at or before the id.
    const auto after = std::ranges::partition_point(
        averages, [beatId](const AveragedBeat& average) { return average.firstBeat <= beatId; });
    if (after == averages.begin())
        return std::nullopt;
    const auto candidate = std::prev(after);
    // Ids that were never added can fall between two averages: with ranges 2 to 5 and 7 to 10, id
    // 6 finds the first as candidate and is refused here.
    if (beatId > candidate->lastBeat)
        return std::nullopt;
    return static_cast<int32_t>(candidate - averages.begin());
}

BeatAnalyser::BlockAverages BeatAnalyser::AveragesOfBlock(int32_t block) const
{
    const auto found = firstAverageOfBlock.find(block);
    if (found == firstAverageOfBlock.end())
        return {};
    // The block's averages end where the next block that has averages begins, not at block + 1: a block
    // without beats in between has no entry.
    const auto next = std::next(found);
    // With entries 0 -> 0 and 2 -> 5 and eight averages in all, block 0 owns [0, 5) and block 2
    // owns [5, 8).
    const int32_t end = next == firstAverageOfBlock.end() ? static_cast<int32_t>(averages.size()) : next->second;
    // The map is sorted by block number, so this relies on blocks being added in ascending order.
    // The maximum turns a reversed pair of bounds into an empty range.
    return {found->second, std::max(found->second, end), true};
}

int32_t BeatAnalyser::FindAverageAtTime(int32_t block, double position) const
{
    if (averages.empty())
        return 0;
    const BlockAverages range = AveragesOfBlock(block);
    if (!range.found) {
        // A block without averages: the first average of the next block that has some, or the end.
        const auto next = firstAverageOfBlock.upper_bound(block);
        return next == firstAverageOfBlock.end() ? static_cast<int32_t>(averages.size()) : next->second;
    }
    for (int32_t i = range.begin; i < range.end; ++i) {
        // Strictly later: with averages starting at 100, 500 and 900, position 500 gives the one
        // at 900.
        if (averages[static_cast<size_t>(i)].firstPosition > position)
            return i;
    }
    return range.end;
}

std::optional<int32_t> BeatAnalyser::FindAverageBefore(int32_t block, double position) const
{
    const BlockAverages range = AveragesOfBlock(block);
    // Searches from the back, so the first hit is the latest one: with starts 100, 500 and 900,
    // position 500 gives the one at 100. An unknown block has the range [0, 0) and skips the loop.
    for (int32_t i = range.end - 1; i >= range.begin; --i) {
        if (averages[static_cast<size_t>(i)].firstPosition < position)
            return i;
    }
    return std::nullopt;
}

// Dropping incomplete pairs shifts the positions, which is why the original index is kept: x {0.8,
// NaN, 0.9} with y {0.40, 0.41, 0.38} leaves two pairs, of averages 0 and 2.
int32_t BeatAnalyser::BuildPairedSeries(std::span<const float> x, std::span<const float> y)
{
    plotX.clear();
    plotY.clear();
    plotAverages.clear();
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        if (std::isnan(x[i]) || std::isnan(y[i]))
            continue;
        plotX.push_back(x[i]);
        plotY.push_back(y[i]);
        plotAverages.push_back(static_cast<int32_t>(i));
    }
    return static_cast<int32_t>(plotX.size());
}

bool BeatAnalyser::HandPairedSeries(std::span<const float> x, std::span<const float> y, PairedSeriesData& out)
{
    // Refills the vectors shared by all three plots. Pointers handed out earlier are stale from
    // here on, even when this call returns false.
    const int32_t count = BuildPairedSeries(x, y);
    if (count == 0)
        return false;
    out.count = count;
    out.xs = plotX.data();
    out.ys = plotY.data();
    out.averages = plotAverages.data();
    out.indexBase = 0;
    out.colour = 0xFF;
    return true;
}

bool BeatAnalyser::GetQTvsRRData(PairedSeriesData& out) { return HandPairedSeries(rrSeries, qtSeries, out); }

bool BeatAnalyser::GetQTvsTimeData(PairedSeriesData& out) { return HandPairedSeries(timeSeries, qtSeries, out); }

bool BeatAnalyser::GetRRvsTimeData(PairedSeriesData& out) { return HandPairedSeries(timeSeries, rrSeries, out); }

ChannelInfo BeatAnalyser::GetChannelInfo() const
{
    // The answer is passed on without being stored, so channelInfo is filled only by AddBeat.
    if (averages.empty() && document != nullptr)
        return document->GetChannelInfo(AnalysisContext::AnyBlock);
    return channelInfo;
}

ChannelUnits BeatAnalyser::GetChannelUnits() const { return {channelInfo.units, channelInfo.scale}; }

double BeatAnalyser::SampleInterval(int32_t block) const
{
    // The 0 fails UsableDuration, so FinishGroup refuses to search an average with good beats once
    // the document is gone.
    return document == nullptr ? 0.0 : document->GetSampleInterval(block);
}
