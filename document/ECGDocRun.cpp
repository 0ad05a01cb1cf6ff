// The analysis run over the host's data and the passes over the stored beats.
#include "document/ECGDoc.h"

#include "analysis/DerivedCounts.h"
#include "analysis/PlexaBuffer.h"
#include "document/DocumentStream.h"
#include "document/WaitCursor.h"
#include "core/String.h"
#include "hostframework/HostServices.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <new>
#include <sstream>
#include <utility>

namespace {

// Runs an action when the scope ends, however it ends.
template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    // Destructors are implicitly noexcept, so an action that throws here ends the program through
    // std::terminate. Pass only actions that cannot throw.
    ~ScopeExit() { action_(); }
    // With copying ruled out, the action cannot be run a second time by a duplicate.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action_;
};

KVT::String ModuleText(UINT id) { return KVT::String(platform::ThisModuleHandle(), id, false); }

// RunAnalysis calls this with whatever pointer it holds, and after ReportOutOfMemory that pointer
// is null. The text is then dropped.
void SetProgressText(IProgressIndicator* progress, const KVT::String& text)
{
    if (progress != nullptr)
        progress->SetText(text.GetInterface());
}

// The host's samples of a span of one channel in one block.
struct BlockData {
    KVT::COMPtr<ISampleStream> reader;
    double dt = 0.0;
};

// A reader of channel in block up to end, and the record's sample interval; false when the channel has no
// data in the block's record. The reader starts at the block's start, where the detector's positions count
// from; the detector begins its search at the span's start.
bool FetchBlock(IPlexaDataDocument* data, int32_t channel, int32_t block, int32_t end, BlockData& out)
{
    if (data == nullptr)
        return false;
    // The record starts at -1 so that a call which succeeds without giving a record is refused
    // like a failed one.
    LONG record = -1;
    if (FAILED(data->GetRecordOfBlock(block, &record)) || record < 0)
        return false;
    LONG count = 0;
    if (FAILED(data->GetSampleCount(record, channel, &count)) || count <= 0)
        return false;
    if (FAILED(data->GetSampleInterval(record, &out.dt)) || !(out.dt > 0.0))
        return false;
    ULONGLONG address = 0;
    if (FAILED(data->ResolvePosition(0, block, &address)))
        return false;
    // The 64-bit address travels as its low and high halves. The reader begins at position 0 of
    // the block, so the length it needs is end itself and not the length of the analysed span.
    const HRESULT hr = data->OpenReader(PlexaData::FormatFloatSamples, static_cast<ULONG>(address & 0xFFFFFFFFu),
                                        static_cast<ULONG>(address >> 32), end,
                                        PlexaData::DefaultReadOptions, channel, 0,
                                        out.reader.ReleaseAndGetAddressOf());
    return SUCCEEDED(hr) && out.reader;
}

} // namespace

// Sample counts are asked by record, so the block is first mapped to its record. A failed query
// gives 0, which callers cannot tell from a block with no samples.
int32_t ECGDoc::BlockSampleCount(int32_t channel, int32_t block)
{
    IPlexaDataDocument* data = DataDocument();
    LONG record = -1;
    LONG count = 0;
    if (data == nullptr || FAILED(data->GetRecordOfBlock(block, &record)) || record < 0 ||
        FAILED(data->GetSampleCount(record, channel, &count)))
        return 0;
    return count;
}

// Collects the sample count of each block and lets ClampDocumentRange fit the range to them. On
// false the range is left as it came in.
bool ECGDoc::FitToRecording(AnalysedRange& range)
{
    IPlexaDataDocument* data = DataDocument();
    LONG blocks = 0;
    if (data == nullptr || FAILED(data->GetBlockCount(&blocks)) || blocks <= 0)
        return false;
    DocumentRecordingLimits limits;
    for (LONG b = 0; b < blocks; ++b)
        limits.blockSamples.push_back(BlockSampleCount(AnalysisChannel(), b));
    DocumentStreamRange fitted{range.firstPosition, range.firstBlock, range.lastPosition, range.lastBlock};
    ClampDocumentRange(fitted, limits);
    range = {fitted.firstPosition, fitted.firstBlock, fitted.lastPosition, fitted.lastBlock};
    return true;
}

// Gives either the whole channel, ending at the last record's sample count, or the host's current
// selection. False means there is no range to work on. For the whole channel a failed count is
// taken as 0, which can leave an empty range for the caller to catch.
bool ECGDoc::GetAnalysisRange(bool wholeChannel, AnalysedRange& range)
{
    range = AnalysedRange{};
    if (wholeChannel) {
        IPlexaDataDocument* data = DataDocument();
        if (data == nullptr)
            return false;
        LONG blocks = 0;
        LONG records = 0;
        if (FAILED(data->GetBlockCount(&blocks)))
            blocks = 0;
        if (FAILED(data->GetRecordCount(&records)))
            records = 0;
        range.lastBlock = blocks > 0 ? blocks - 1 : 0;
        LONG count = 0;
        if (records > 0 && SUCCEEDED(data->GetSampleCount(records - 1, settings.channel, &count)))
            range.lastPosition = count;
        return true;
    }
    IPlexaSelectionService* selection = SelectionService();
    if (selection == nullptr)
        return false;
    LONG firstPosition = 0;
    LONG firstBlock = 0;
    LONG lastPosition = 0;
    LONG lastBlock = 0;
    // Compared with S_OK and not tested with FAILED, so a success code such as S_FALSE also counts
    // as no selection.
    if (selection->GetSelection(&firstPosition, &firstBlock, &lastPosition, &lastBlock) != S_OK)
        return false;
    range = {firstPosition, firstBlock, lastPosition, lastBlock};
    return true;
}

// The last position is exclusive. From position 200 in block 0 to 300 in block 2, with 1000
// samples per block, the sum is 800 + 1000 + 300 = 2100. The total is 64-bit because many blocks
// together can exceed a 32-bit count.
int64_t ECGDoc::CountSamples(const AnalysedRange& range)
{
    int64_t total = 0;
    for (int32_t b = range.firstBlock; b <= range.lastBlock; ++b) {
        const int64_t end = b == range.lastBlock ? range.lastPosition : BlockSampleCount(AnalysisChannel(), b);
        const int64_t start = b == range.firstBlock ? range.firstPosition : 0;
        total += end - start;
    }
    return total;
}

// The interval comes from the beat list, so SetSampleInterval must have been called for the block
// before its beats are measured.
ECGDoc::BeatWindow ECGDoc::GetBeatWindow(int32_t block) const
{
    BeatWindow window;
    window.dt = beatList_->GetSampleInterval(block);
    window.before = DerivedCounts::SamplesBeforeR(settings.preset, window.dt);
    window.after = DerivedCounts::SamplesFromR(settings.preset, window.dt);
    return window;
}

// Steps the detector through the range block by block, and AnalyseBlock turns the queued beats
// into classes and averages after each step. The views are refreshed once at the end. With notify
// false, limits that change during the run are not reported to the host and do not mark the
// document dirty.
void ECGDoc::RunAnalysis(bool notify)
{
    // The old results go before the new range is known, so a return below for lack of a range
    // leaves the document without an analysis.
    ClearAnalysis();
    // Must follow ClearAnalysis, which sets the channel to -1.
    analysedChannel = settings.channel;

    AnalysedRange range;
    if (useStoredRange) {
        range = analysedRange;
        // The request holds for one run. The next run goes back to the settings unless its caller
        // sets the flag again.
        useStoredRange = false;
        if (!FitToRecording(range))
            return;
    } else if (!GetAnalysisRange(settings.wholeChannel, range)) {
        return;
    }
    if (range.IsEmpty())
        return;

    analysedRange = range;
    const int64_t total = CountSamples(range);
    // One step is about one percent of the work: 250000 samples give steps of 2500. The lower
    // bound of 1 keeps the loop below moving when there are fewer than 100 samples.
    const int64_t step = std::max<int64_t>(total / 100, 1);

    KVT::COMPtr<IProgressIndicator> progress;
    progress.Attach(CreateProgressIndicator(KVT::String(L"Processing ECG"), KVT::String()));
    double accumulator = 0.0;
    bool cancelled = false;
    IPlexaDataDocument* data = DataDocument();

    try {
        for (int32_t b = range.firstBlock; b <= range.lastBlock && !cancelled; ++b) {
            KVT::String blockText(L"Block ");
            blockText += std::to_wstring(b + 1).c_str();
            SetProgressText(progress.Get(), blockText);
            currentBlock = b;
            LONG record = -2;
            if (data == nullptr || FAILED(data->GetRecordOfBlock(b, &record)))
                record = -2;
            currentRecord = record;
            const int32_t end = b == range.lastBlock ? range.lastPosition : BlockSampleCount(analysedChannel, b);
            int32_t start = b == range.firstBlock ? range.firstPosition : 0;

            BlockData block;
            // A block that cannot be read ends the run instead of being skipped. Beats and
            // averages from earlier blocks are kept.
            if (!FetchBlock(data, analysedChannel, b, end, block))
                break;
            // Both stores need the interval before the first AnalyseBlock, because GetBeatWindow
            // reads it back to size each beat's window.
            classStore_->SetSampleInterval(b, block.dt);
            beatList_->SetSampleInterval(b, block.dt);
            KVT::COMPtr<IPlexaChannelData> channelData;
            data->GetChannelData(analysedChannel, b, channelData.ReleaseAndGetAddressOf());

            // The detector stops and lets go of the block's reader on every way out of the block.
            ScopeExit stopDetector([this] { detector_->Stop(); });
            detector_->ParseSettings(settings.preset.DetectorSettingsText().c_str());
            detector_->Start(block.reader.Get(), channelData.Get(), start, b, block.dt);
            AnalyseBlock(false, notify);
            while (start < end) {
                accumulator += static_cast<double>(step);
                // The sum is formed in 64 bits and capped, so a position near INT32_MAX cannot
                // overflow.
                start = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(start) + step, INT32_MAX));
                if (start > end) {
                    // Takes back the overshoot so that progress counts real samples. With steps of
                    // 2500 and an end of 6000, the third step reaches 7500. The accumulator drops
                    // by 1500 and start becomes 6000.
                    accumulator -= start - end;
                    start = end;
                }
                // Step takes a position in the block up to which to search, not a number of
                // samples.
                detector_->Step(start);
                AnalyseBlock(false, notify);
                if (progress) {
                    const double share = accumulator * 100.0 / static_cast<double>(total);
                    const auto percent = static_cast<LONG>(std::trunc(share));
                    if (progress->SetPercent(percent) != ProgressGoOn) {
                        // The break leaves only the inner loop. The flag stops the block loop,
                        // skips the group end and has the partial results cleared.
                        cancelled = true;
                        break;
                    }
                }
            }
            if (!cancelled)
                analyser_->CheckGroupEnd(end);
        }
        if (cancelled)
            ClearAnalysis();
    } catch (const std::bad_alloc&) {
        // Unwinding has already run stopDetector, so the detector has stopped by now. Other
        // exceptions are not caught here and skip the view updates below.
        ReportOutOfMemory(progress);
    }

    SetProgressText(progress.Get(), KVT::String(L"Updating Views"));
    WriteBeatMarkers(0);
    UpdateClassifierView();
    UpdateAveragingTitle();
    UpdateAveragingAxes();
    RefreshViews();

    const auto n = static_cast<int32_t>(analyser_->AverageCount());
    // A shorter run can leave the shown index past the end: index 7 with 5 averages becomes 4, and
    // with none it becomes 0.
    if (currentAverage >= n) {
        currentAverage = n > 0 ? n - 1 : 0;
        UpdateView(AveragingViewKind);
    }
}

// Takes the caller's pointer by reference and empties it, so the indicator is let go before the
// message box opens and later progress texts do nothing.
void ECGDoc::ReportOutOfMemory(KVT::COMPtr<IProgressIndicator>& progress)
{
    progress.Reset();
    ClearAnalysis();
    OutputDebugStringW(L"Cardivue ran out of memory\n");
    static const KVT::String text = ModuleText(142);
    static const KVT::String caption = ModuleText(119);
    MessageBoxW(GetMainWindow(), text.c_str(), caption.c_str(), NoticeStyle);
}

// With 5 averages of which the last is open, this gives 4 while sampling and 5 otherwise.
// SamplingStopped compares the two to see whether views must be updated.
size_t ECGDoc::CompletedAverageCount() const
{
    size_t count = analyser_->AverageCount();
    if (sampling && count > 0 && analyser_->Averages().back().state == AveragedBeat::Open)
        --count;
    return count;
}

// Empties the detector's queue: each beat gets its id and block, is classified and averaged from
// its sample window, then is stored. Online steps pass updateViews true. RunAnalysis passes false
// and refreshes by itself.
void ECGDoc::AnalyseBlock(bool updateViews, bool notify)
{
    bool classified = false;
    bool averagingMarked = false;
    bool newAverage = false;
    const size_t firstNew = beatList_->Count();
    std::vector<float> samples;
    for (; detector_->QueuedCount() > 0; detector_->PopFront()) {
        // Works on a copy, since the id, block and class are filled in here. The queue entry is
        // popped only after the beat has been stored.
        BeatMetrics beat = detector_->Front();
        beat.id = nextBeatId;
        beat.block = currentBlock;
        // A first beat of a block is stored and uses up an id, but is neither classified nor
        // averaged.
        if (beat.beatClass != BeatMetrics::FirstInBlock) {
            const BeatWindow window = GetBeatWindow(beat.block);
            // Assigning zeros clears the previous beat's samples from the shared buffer. The lower
            // bound keeps a negative length from turning into a huge size_t.
            samples.assign(static_cast<size_t>(std::max(window.Length(), 0)), 0.0f);
            PlexaBuffer buffer(DataDocument(), AnalysisChannel());
            buffer.Read(static_cast<int32_t>(std::trunc(beat.position - window.before)), beat.block, samples);
            // Comes before AddBeat and Append so that both receive the classified beat. The limits
            // are fitted afterwards because this beat may have widened the ranges.
            classStore_->Classify(samples, beat);
            classified = true;
            FitLimitsToRanges(notify);
            const size_t a0 = analyser_->AverageCount();
            const size_t c0 = CompletedAverageCount();
            analyser_->AddBeat(beat, settings.averagingBeats, settings.averagingMode, samples, settings.averagingTime);
            if (CompletedAverageCount() != c0)
                newAverage = true;
            averagingMarked = true;
            // With 4 averages before the beat, a user on index 3 is moved along to the newest. A
            // user on index 1 stays there, and the averaging view is not updated.
            if (sampling) {
                // With no average yet the user is on the newest one too: the first follows as the next do.
                if (a0 == 0 || a0 == static_cast<size_t>(currentAverage) + 1)
                    currentAverage = static_cast<int32_t>(analyser_->AverageCount()) - 1;
                else
                    averagingMarked = false;
            }
        }
        beatList_->Append(beat);
        ++nextBeatId;
    }
    // firstNew limits the writing to beats added by this call. An offline run writes all markers
    // once at its end.
    if (onlineAnalysis && sampling)
        WriteBeatMarkers(firstNew);
    if (!updateViews)
        return;
    if (classified)
        UpdateView(ClassifierViewKind);
    if (averagingMarked)
        UpdateView(AveragingViewKind);
    if (newAverage) {
        // While sampling, a new average only adds to the end of what the table counts.
        const TableViewData::AppendedAverages appended(sampling ? GetTableViewData() : nullptr);
        for (ViewKind kind : {QTRRViewKind, QTViewKind, RRViewKind, TableViewKind})
            UpdateView(kind);
        if (!waterfallPaused)
            UpdateView(WaterfallViewKind);
    }
}

// Widens the limits around the values seen, so that accept-all leaves a margin: a range of 0.80 to
// 1.20 gives limits of 0.72 and 1.26. Each pair is fitted only when its flag is set and both of
// its ranges are valid.
void ECGDoc::FitLimitsToRanges(bool notify)
{
    const BeatClassStore& store = *classStore_;
    // Limits follow only ranges that have seen a value.
    if (!store.RangesValid())
        return;
    ClassifierLimits& limits = settings.limits;
    bool changed = false;
    // Writes only on a real difference, so beats that leave the ranges alone do not notify the
    // host or mark the document dirty.
    auto fit = [&changed](double& limit, double value) {
        if (limit != value) {
            limit = value;
            changed = true;
        }
    };
    if (limits.acceptAllFormFactorRR && store.FormFactorRange().IsValid() && store.RRRange().IsValid()) {
        fit(limits.formFactorMax, static_cast<double>(store.FormFactorRange().max) * 1.05);
        fit(limits.formFactorMin, static_cast<double>(store.FormFactorRange().min) * 0.9);
        fit(limits.rrMax, static_cast<double>(store.RRRange().max) * 1.05);
        fit(limits.rrMin, static_cast<double>(store.RRRange().min) * 0.9);
    }
    if (limits.acceptAllActivityNoise && store.ActivityRange().IsValid() && store.NoiseRange().IsValid()) {
        fit(limits.activityMax, static_cast<double>(store.ActivityRange().max) * 1.05);
        fit(limits.activityMin, static_cast<double>(store.ActivityRange().min) * 0.9);
        fit(limits.noiseMax, static_cast<double>(store.NoiseRange().max) * 1.05);
        fit(limits.noiseMin, static_cast<double>(store.NoiseRange().min) * 0.9);
    }
    if (notify && changed) {
        NotifyAnalysisManager();
        AttachToHost();
        dirty = true;
    }
}

// Leaves analysedRange, manualEdits and currentAverage alone. Re-runs over the stored range and
// the later return of manual edits depend on that.
void ECGDoc::ClearAnalysis()
{
    const WaitCursor wait;
    RemoveBeatMarkers();
    classStore_->Reset();
    nextBeatId = 0;
    analysedChannel = -1;
    currentRecord = -2;
    beatList_->Clear();
    storedBeatCount = 0;
    analyser_->ClearAverages();
    rangeComments.clear();
    rangeCommentsValid = false;
    RefreshViews();
}

// Classifies the stored beats afresh without reading samples, so the classes must come from what
// each beat already holds. The averages are not rebuilt here.
void ECGDoc::Reclassify()
{
    const WaitCursor wait;
    RemoveBeatMarkers();
    classStore_->Reset();
    for (BeatMetrics& beat : *beatList_)
        if (beat.beatClass != BeatMetrics::FirstInBlock)
            classStore_->Classify({}, beat);
    WriteBeatMarkers(0);
}

int32_t ECGDoc::BlockEndOf(int32_t block)
{
    if (block == analysedRange.lastBlock)
        return analysedRange.lastPosition;
    return BlockSampleCount(settings.channel, block);
}

// Rebuilds the averages from the stored beats and the host's samples without running the detector
// or the classifier. Beats must be listed block by block, since each change of block closes a
// group.
void ECGDoc::Reaverage()
{
    const WaitCursor wait;
    analyser_->ClearAverages();
    bool haveBlock = false;
    int32_t block = 0;
    BeatWindow window;
    std::vector<float> samples;
    for (const BeatMetrics& beat : *beatList_) {
        // Tested before first beats are skipped, so they too close the previous block's group and
        // load the new block's window.
        if (!haveBlock || beat.block != block) {
            if (haveBlock)
                analyser_->CheckGroupEnd(BlockEndOf(block));
            haveBlock = true;
            block = beat.block;
            window = GetBeatWindow(block);
        }
        if (beat.beatClass == BeatMetrics::FirstInBlock)
            continue;
        samples.assign(static_cast<size_t>(std::max(window.Length(), 0)), 0.0f);
        PlexaBuffer buffer(DataDocument(), settings.channel);
        buffer.Read(static_cast<int32_t>(std::trunc(beat.position - window.before)), beat.block, samples);
        analyser_->AddBeat(beat, settings.averagingBeats, settings.averagingMode, samples, settings.averagingTime);
    }
    // The block still being received keeps its group open.
    if (haveBlock && !(sampling && onlineAnalysis))
        analyser_->CheckGroupEnd(BlockEndOf(block));
}

// Lays the kept edits on the current averages and empties the list, so each is applied once. False
// means there was nothing to apply.
bool ECGDoc::ReapplyManualEdits()
{
    if (manualEdits.empty())
        return false;
    for (const ManualEditRecord& record : manualEdits)
        analyser_->ApplyEdits(record);
    manualEdits.clear();
    RefreshViews();
    return true;
}

void ECGDoc::ReanalyseOrClear()
{
    if (!beatList_->IsEmpty()) {
        // The run clears the averages and their edits: keep the edits to lay them on the new averages.
        for (const auto& [index, flags] : analyser_->EditMap())
            if (static_cast<size_t>(index) < analyser_->AverageCount())
                manualEdits.push_back(ManualEditRecord::FromAverage(index, analyser_->GetAverage(index)));
        // Repeats the range of the last analysis, whatever the user has selected since.
        useStoredRange = true;
        RunAnalysis(true);
    } else {
        ClearAnalysis();
    }
    ReapplyManualEdits();
}

void ECGDoc::AnalyzeConfirmed()
{
    if (!ConfirmDiscardEdits(nullptr))
        return;
    RunAnalysis(true);
    NotifyAnalysisManager();
    AttachToHost();
    // Set even when the run was cancelled or found no range, because the previous analysis is gone
    // by then.
    dirty = true;
}

// Without manual edits it answers true and shows no message. Otherwise only OK lets the caller go
// on; the veto handlers refuse the host's change on any other answer.
bool ECGDoc::ConfirmDiscardEdits(HWND parent)
{
    if (analyser_->EditMap().empty())
        return true;
    static const KVT::String text = ModuleText(163);
    static const KVT::String caption = ModuleText(158);
    return MessageBoxW(parent != nullptr ? parent : GetMainWindow(), text.c_str(), caption.c_str(),
                       ConfirmDiscardStyle) == IDOK;
}

void ECGDoc::OnDocumentReady(LONG first, LONG second)
{
    if (first != second)
        return;
    Register();
    if (storedBeatCount != 0) {
        // A re-run that finds no beats (the recording has no data for the range yet, say) keeps the loaded
        // analysis as it was, so that saving the document does not lose it.
        const int32_t count = storedBeatCount;
        const AnalysedRange range = analysedRange;
        RunAnalysis(false);
        if (beatList_->IsEmpty()) {
            storedBeatCount = count;
            analysedRange = range;
            // Returns before the edits are applied, so manualEdits stays filled for a later run
            // that does find beats.
            return;
        }
    }
    ReapplyManualEdits();
}
