// Host queries of the analysed channel and the services the views call.
#include "document/ECGDoc.h"
#include "core/COMPtr.h"

#include "document/ECGChannelCalculation.h"

#include "analysis/DerivedCounts.h"
#include "analysis/PlexaBuffer.h"
#include "hostframework/ChannelDisplayInfo.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "hostframework/ShowComment2Msg.h"

#include <cmath>
#include <iterator>

double ECGDoc::GetSampleInterval(int32_t block) const { return beatList_->GetSampleInterval(block); }

// Position 0 of the block gives its start, so the result is 0 when the document is missing or the
// lookup fails.
double ECGDoc::GetBlockStartTime(int32_t block) const { return GetBlockTimeBase(block); }

ChannelInfo ECGDoc::GetChannelInfo(int32_t block) const
{
    ChannelInfo info;
    GetChannelUnits(block, info.scale, info.rangeMax, info.rangeMin, info.units);
    return info;
}

// Sets all four results to defaults first (scale 1, range 1 to -1, unit V) and then overwrites
// each one only when its own host call succeeds. A caller therefore has usable values after any
// early return or partly failed query.
void ECGDoc::GetChannelUnits(int32_t block, double& unitScale, double& top, double& bottom,
                             KVT::String& unit) const
{
    unitScale = 1.0;
    top = 1.0;
    bottom = -1.0;
    unit = KVT::String(L"V");
    IPlexaDataDocument* data = DataDocument();
    if (data == nullptr)
        return;
    // AnyBlock names no particular block, so block 0 answers for the channel.
    if (block == AnalysisContext::AnyBlock)
        block = 0;
    KVT::COMPtr<IPlexaUnits> units;
    if (FAILED(data->GetUnits(PlexaData::UnitsOfChannel, AnalysisChannel(), block, units.ReleaseAndGetAddressOf())) ||
        !units)
        return;
    double gain = 1.0;
    double offset = 0.0;
    if (SUCCEEDED(units->GetCalibration(&gain, &offset))) {
        // The offset is added before the gain multiplies, so it belongs to the unscaled value.
        // With gain 0.001 and offset 1000 the range runs from 33 down to -31.
        top = (32000.0 + offset) * gain;
        bottom = (-32000.0 + offset) * gain;
    }
    double scale = 1.0;
    if (SUCCEEDED(units->GetUnitScale(&scale)))
        unitScale = scale;
    KVT::String text;
    if (SUCCEEDED(units->GetUnitText(KVT::BSTROutParam(text))))
        unit = text;
}

double ECGDoc::GetBlockTimeBase(int32_t block) const
{
    IPlexaDataDocument* data = DataDocument();
    double seconds = 0.0;
    if (data == nullptr || FAILED(data->PositionToTime(0, block, &seconds)))
        return 0.0;
    return seconds;
}

// An empty title means that none could be had; UpdateAveragingTitle relies on this to keep the
// title its view already shows.
KVT::String ECGDoc::GetChannelTitle(int32_t block) const
{
    KVT::String title;
    IPlexaDataDocument* data = DataDocument();
    IPlexaChannelSettings* channels = ChannelSettings();
    if (data == nullptr || channels == nullptr)
        return title;
    // A block whose record can't be found is titled as in record 0, so the query below still runs.
    LONG record = 0;
    if (FAILED(data->GetRecordOfBlock(block, &record)))
        record = 0;
    const ULONG flags = settings.channel == -1 ? 0x80001001u : PlexaData::TitleOfRecordFlags;
    channels->GetChannelTitle(flags, settings.channel, static_cast<ULONG>(record), KVT::BSTROutParam(title));
    return title;
}

// Makes an average current and brings the averaging view and the table row into line before it
// turns to the host. The index is stored unchecked, which is why the readers of currentAverage
// compare it with AverageCount first.
bool ECGDoc::SetCurrentAverage(int32_t index, bool selectInHost, bool showMarker)
{
    currentAverage = index;
    UpdateView(AveragingViewKind);
    if (ECGViewLink* table = AttachedView(TableViewKind))
        table->SelectRow(index);
    if (selectInHost || showMarker) {
        // An index outside the list leaves this point at position 0 of block 0.
        LONG position = 0;
        LONG block = 0;
        if (index >= 0 && static_cast<size_t>(index) < analyser_->AverageCount()) {
            const AveragedBeat& average = analyser_->GetAverage(static_cast<size_t>(index));
            // The cast drops the fraction: an average that starts at 1200.8 is selected at 1200.
            position = static_cast<LONG>(average.firstPosition);
            block = average.block;
        }
        if (selectInHost)
            SelectInHost(position, block);
        if (showMarker)
            ShowBeatMarker(position, block);
    }
    return true;
}

// Moves only the document's own views; both flags are false, so the host's selection and marker
// stay put. A beat that belongs to no average changes nothing.
void ECGDoc::SelectAverageContainingBeat(int32_t beatId)
{
    if (const std::optional<int32_t> found = analyser_->FindAverageContainingBeat(beatId))
        SetCurrentAverage(*found, false, false);
}

// Reaches the host's selection through three objects: the inner document, its child document under
// this module's class set, and that child's selection control. If one of them is missing, the
// selection is left as it is.
void ECGDoc::SelectHostRange(LONG position, LONG block)
{
    void* found = nullptr;
    if (InnerDocument() == nullptr || FAILED(InnerDocument()->QueryInterface(IID_IHostDocument, &found)) ||
        found == nullptr)
        return;
    KVT::COMPtr<IHostDocument> document;
    // Attach takes over the reference that QueryInterface added, so the smart pointer releases it
    // exactly once.
    document.Attach(static_cast<IHostDocument*>(found));
    KVT::COMPtr<IUnknown> object;
    // The key holds the class set id above the low 16 bits and 2 below them: id 5 gives 0x50002.
    if (FAILED(document->GetChildDocument((GetHostClassSetId() << 16) + 2, 0, object.ReleaseAndGetAddressOf())) ||
        !object)
        return;
    // Cleared so that the null test below judges this query and not the pointer left from the
    // first one.
    found = nullptr;
    if (FAILED(object->QueryInterface(IID_IPlexaSelectionControl, &found)) || found == nullptr)
        return;
    KVT::COMPtr<IPlexaSelectionControl> control;
    control.Attach(static_cast<IPlexaSelectionControl*>(found));
    control->SelectPosition(position, block, 1);
}

void ECGDoc::SelectInHost(LONG position, LONG block)
{
    // The host's own form of the point, so that a position past a block's end lands where the host puts it.
    if (IPlexaDataDocument* data = DataDocument()) {
        ULONGLONG address = 0;
        // When the host can't resolve the point, the caller's own position and block are used
        // unchanged.
        if (SUCCEEDED(data->ResolvePosition(position, block, &address))) {
            position = PlexaData::AddressPosition(address);
            block = PlexaData::AddressBlock(address);
        }
    }
    SelectHostRange(position, block);
}

namespace {

// Flags of the show-comment message: the host scrolls its data view to the comment.
constexpr LONG ShowCommentFlags = 0x60000000;
// Colour of the interval plots' comment marks.
constexpr COLORREF RangeCommentColour = 0xFFFFFF;
// Colours of raw beats in the Averaging View by class (good, rejected for activity/noise, for form
// factor/RR, for both).
constexpr COLORREF RawBeatColours[] = {0xA0FFA0, 0xA0A0FF, 0xFFA0A0, 0xFFA0FF};

// The host object's interface I, or null.
template <class I>
KVT::COMPtr<I> QueryHost(IUnknown* object)
{
    KVT::COMPtr<I> found;
    void* out = nullptr;
    // Both the result code and the pointer are tested, and Attach adopts the reference already
    // counted by QueryInterface instead of adding another.
    if (object != nullptr && SUCCEEDED(object->QueryInterface(KVT::InterfaceId<I>::value, &out)) && out != nullptr)
        found.Attach(static_cast<I*>(out));
    return found;
}

// The first comment of an enumeration, or null.
KVT::COMPtr<IEventComment> FirstComment(IEventCommentContainer& container, LONG channel, LONG position, LONG kind)
{
    KVT::COMPtr<IEventCommentEnum> found;
    KVT::COMPtr<IEventComment> comment;
    // 0x7FFFFFFF is the largest LONG, so the search has no nearer end than that. If nothing is
    // found, comment stays null, and callers test for this.
    if (SUCCEEDED(container.Find(0, channel, position, 0x7FFFFFFF, kind, found.ReleaseAndGetAddressOf())) && found)
        found->Next(comment.ReleaseAndGetAddressOf());
    return comment;
}

// Whether the module's own channel calculation computes channel of container; object is then the channel's
// object. A channel without an object or a calculation holder is computed by no calculation.
bool ModuleCalculationOf(IPlexaChannelContainer* container, LONG channel, KVT::COMPtr<IUnknown>& object)
{
    const HostId calculationClass = ECGChannelCalculation::GetChannelCalcTypeId();
    // A class id of 0 ends the test before any lookup; otherwise a holder reporting 0 would count
    // as a match.
    if (calculationClass == 0 ||
        FAILED(container->GetChannel(PlexaData::AnyRecord, channel, object.ReleaseAndGetAddressOf())) || !object)
        return false;
    auto holder = KVT::QueryAs<IChannelCalcHolder>(object.Get(), IID_IChannelCalcHolder);
    HostId classId = 0;
    // Only S_OK is accepted, so another success code such as S_FALSE does not make the channel a
    // match.
    return holder && holder->GetCalculationClassId(&classId) == S_OK && classId == calculationClass;
}

} // namespace

// The host is sent a comment, not a position, so the marker's comment has to be found first, by
// channel, position and marker kind. Nothing is sent while markers are switched off or when no
// such comment exists.
void ECGDoc::ShowBeatMarker(LONG position, LONG /*block*/)
{
    if (!showBeatMarkers)
        return;
    KVT::COMPtr<IEventCommentContainer> container = CommentContainer();
    if (!container)
        return;
    KVT::COMPtr<IEventComment> comment =
        FirstComment(*container, settings.channel, position, static_cast<LONG>(GetBeatMarkerKind()));
    if (!comment)
        return;
    KVT::COMPtr<IMessage> message(new ShowComment2Msg(comment.Get(), ShowCommentFlags));
    MessageSender().Send(MessageSender().Target(), message.Get());
}

void ECGDoc::ShowCurrentAverageMarker()
{
    // The sign is tested before the cast, because -1 as size_t would be a huge index. The upper
    // test covers an index left over from a longer list of averages.
    if (currentAverage < 0 || static_cast<size_t>(currentAverage) >= analyser_->AverageCount())
        return;
    const AveragedBeat& average = analyser_->GetAverage(static_cast<size_t>(currentAverage));
    ShowBeatMarker(static_cast<LONG>(average.firstPosition), average.block);
}

// The index is that of a comment handed out by GetRangeComments, which fills the position map
// along with its list. An index the map doesn't hold is ignored.
void ECGDoc::ShowComment(int32_t commentIndex)
{
    const auto at = rangeCommentPositions_.find(commentIndex);
    if (at == rangeCommentPositions_.end())
        return;
    KVT::COMPtr<IEventCommentReader> reader = QueryHost<IEventCommentReader>(DataDocument());
    if (!reader)
        return;
    KVT::COMPtr<IEventCommentEnum> found;
    KVT::COMPtr<IEventComment> comment;
    // The enumeration starts at the stored place of the comment, so its first item is taken as the
    // one to show.
    if (FAILED(reader->EnumFrom(settings.channel, at->second.position, at->second.block,
                                found.ReleaseAndGetAddressOf())) ||
        !found || found->Next(comment.ReleaseAndGetAddressOf()) != S_OK || !comment)
        return;
    KVT::COMPtr<IMessage> message(new ShowComment2Msg(comment.Get(), ShowCommentFlags));
    MessageSender().Send(MessageSender().Target(), message.Get());
}

// Takes an index into the class store, not a beat id; the id read from that entry leads to the
// average. Unlike SetCurrentAverage, it sends the host to the beat itself and not to the start of
// the average.
void ECGDoc::SelectBeat(size_t beatIndex)
{
    if (beatIndex >= classStore_->Count())
        return;
    const ClassifiedBeat beat = classStore_->GetBeat(beatIndex);
    // A beat in no average keeps the current average, and the table row below is then selected
    // again as it was.
    if (const std::optional<int32_t> found = analyser_->FindAverageContainingBeat(beat.id))
        currentAverage = *found;
    UpdateView(AveragingViewKind);
    if (ECGViewLink* table = AttachedView(TableViewKind))
        table->SelectRow(currentAverage);
    SelectInHost(beat.position, beat.block);
    ShowBeatMarker(beat.position, beat.block);
}

// Applies a dragged limit line: the beats are classified and averaged anew, which is why the user
// is first asked about manual edits. The result is true on each path, also when nothing changed.
bool ECGDoc::SetClassifierLimit(double value, int32_t lineId)
{
    // The bound that each limit line of the classifier plots drags, by line id 1 to 8.
    static constexpr double ClassifierLimits::*bounds[] = {
        &ClassifierLimits::rrMin,         &ClassifierLimits::rrMax,    &ClassifierLimits::formFactorMin,
        &ClassifierLimits::formFactorMax, &ClassifierLimits::noiseMin, &ClassifierLimits::noiseMax,
        &ClassifierLimits::activityMin,   &ClassifierLimits::activityMax,
    };
    // Line ids start at 1 and the table at 0, so id 3 reaches bounds[2], formFactorMin. Ids
    // outside the table are ignored.
    if (lineId < 1 || lineId > static_cast<int32_t>(std::size(bounds)))
        return true;
    // The new bound goes into a copy, so a refused confirmation leaves the settings untouched.
    ClassifierLimits limits = settings.limits;
    limits.*bounds[lineId - 1] = value;
    // A line dropped at its old value asks no question and starts no new analysis.
    if (!ClassifierLimits::Differ(limits, settings.limits))
        return true;
    if (!ConfirmDiscardEdits(nullptr))
        return true;
    // A bound set by hand ends the accept-all state that AcceptAllBeats switches on.
    limits.acceptAllActivityNoise = false;
    limits.acceptAllFormFactorRR = false;
    // The limits have to be stored before Reclassify, and the averages are rebuilt after the
    // classes.
    settings.limits = limits;
    RecordChange();
    Reclassify();
    Reaverage();
    return true;
}

// Passes false with a time to move the point, where ToggleFiducialPoint passes true with a time of
// 0. Only an edit that the analyser reports as made marks the document as changed.
bool ECGDoc::MoveFiducialPoint(double time, int32_t pointId)
{
    if (analyser_->EditFiducialPoint(currentAverage, pointId, false, time))
        RecordChange();
    return true;
}

bool ECGDoc::ToggleFiducialPoint(int32_t pointId)
{
    if (analyser_->EditFiducialPoint(currentAverage, pointId, true, 0.0))
        RecordChange();
    // Runs whether or not the edit was made.
    RefreshViews();
    return true;
}

// Discards manual edits after confirmation, like SetClassifierLimit, and then analyses again with
// both accept-all flags set. The flags and the fitted limits must be in the settings before
// Reclassify runs.
void ECGDoc::AcceptAllBeats()
{
    if (!ConfirmDiscardEdits(nullptr))
        return;
    settings.limits.acceptAllActivityNoise = true;
    settings.limits.acceptAllFormFactorRR = true;
    FitLimitsToRanges(true);
    Reclassify();
    Reaverage();
    RefreshViews();
    RecordChange();
}

// The common end of each edit that has to be saved. The dirty flag stays set until SaveState
// succeeds with clearDirty.
void ECGDoc::RecordChange()
{
    NotifyAnalysisManager();
    AttachToHost();
    dirty = true;
}

// The results are written only when the function returns true; without a valid current average the
// caller's variables keep their values.
bool ECGDoc::GetCurrentAverageInfo(bool& started, int32_t& firstBeat, int32_t& lastBeat, int32_t& beatsUsed,
                                   double& time) const
{
    if (currentAverage < 0 || static_cast<size_t>(currentAverage) >= analyser_->AverageCount())
        return false;
    const AveragedBeat& average = analyser_->GetAverage(static_cast<size_t>(currentAverage));
    // Each state other than Open counts as started.
    started = average.state != AveragedBeat::Open;
    firstBeat = average.firstBeat;
    lastBeat = average.lastBeat;
    beatsUsed = average.beatsUsed;
    time = average.time;
    return true;
}

// Trace 0 is the waveform of the current average, and traces from 1 are its raw beats. The samples
// are borrowed: trace 0 points into the average, while a raw beat points into traceBuffer_, which
// the next raw beat overwrites. A caller must use or copy them before that.
bool ECGDoc::GetTraceData(int32_t index, PlotSeries& series)
{
    // Reset first, so that a false return leaves an empty series and no pointer from an earlier
    // call.
    series.count = 0;
    series.samples = nullptr;
    series.xFirst = -settings.preset.maxPRPlusPreP;
    if (index < 0 || currentAverage < 0 || static_cast<size_t>(currentAverage) >= analyser_->AverageCount())
        return false;
    const AveragedBeat& average = analyser_->GetAverage(static_cast<size_t>(currentAverage));
    if (index == 0) {
        if (average.state != AveragedBeat::Analysed || average.waveform.empty())
            return false;
        const BeatWindow window = GetBeatWindow(average.block);
        series.count = static_cast<int32_t>(average.waveform.size());
        series.samples = average.waveform.data();
        series.dt = window.dt;
        // Time 0 lies window.before samples into the trace: with 100 samples before it and a dt of
        // 0.002, the trace starts at -0.2.
        series.xFirst = -window.before * window.dt;
        series.colour = 0;
        return true;
    }
    // Summed in 64 bits so that a large index can't overflow. With beats 10 to 14 in the average,
    // index 1 is beat 10, index 5 is beat 14 and index 6 returns false.
    const int64_t beatId = static_cast<int64_t>(average.firstBeat) + index - 1;
    if (beatId > average.lastBeat)
        return false;
    // Beat ids count the beats of the analysis from 0, so the id is the beat's index in the list.
    const size_t at = static_cast<size_t>(beatId);
    // The id is checked against the entry as well as the bounds, so a list that breaks the
    // numbering yields no trace instead of another beat's. A negative id fails too, since the cast
    // makes it huge.
    if (at >= beatList_->Count() || (*beatList_)[at].id != beatId)
        return false;
    const BeatMetrics& beat = (*beatList_)[at];
    const BeatWindow window = GetBeatWindow(beat.block);
    if (window.Length() <= 0)
        return false;
    // Every sample is set to 0, so nothing of the previous beat remains in the shared buffer.
    traceBuffer_.assign(static_cast<size_t>(window.Length()), 0.0f);
    PlexaBuffer buffer(DataDocument(), AnalysisChannel());
    // The start is cut towards zero to a whole sample: position 1000.7 with 100 samples before it
    // reads from 900.
    buffer.Read(static_cast<int32_t>(std::trunc(beat.position - window.before)), beat.block, traceBuffer_);
    series.count = window.Length();
    series.samples = traceBuffer_.data();
    series.dt = window.dt;
    series.xFirst = -window.before * window.dt;
    // Classes 1 to 4 pick colours 0 to 3; with another class the series keeps the caller's colour.
    if (beat.beatClass >= 1 && beat.beatClass <= 4)
        series.colour = RawBeatColours[beat.beatClass - 1];
    return true;
}

// Builds the list once and serves it from rangeComments until rangeCommentsValid is cleared. The
// pointer handed out refers into that vector, so it holds only until the list is rebuilt. False
// means that there are no beats; a range without comments still returns true with count 0.
bool ECGDoc::GetRangeComments(int32_t& count, const PlotComment*& first, COLORREF& colour)
{
    count = 0;
    first = nullptr;
    if (beatList_->IsEmpty())
        return false;
    if (!rangeCommentsValid) {
        // The list and the map are cleared together because the map's keys are indices into the
        // list.
        rangeComments.clear();
        rangeCommentPositions_.clear();
        IPlexaDataDocument* data = DataDocument();
        if (KVT::COMPtr<IEventCommentReader> reader = QueryHost<IEventCommentReader>(data)) {
            // Block by block: from the first point in the first block, whole blocks between, to the last
            // point in the last block.
            for (int32_t block = analysedRange.firstBlock; block <= analysedRange.lastBlock; ++block) {
                // For a range from block 2 at 500 to block 4 at 900, block 2 is read from 500 on,
                // block 3 whole and block 4 from 0 to 900. A range within one block uses both
                // limits at once.
                const LONG from = block == analysedRange.firstBlock ? analysedRange.firstPosition : 0;
                const LONG to = block == analysedRange.lastBlock ? analysedRange.lastPosition : 0x7FFFFFFF;
                KVT::COMPtr<IEventCommentEnum> found;
                if (FAILED(reader->EnumFrom(settings.channel, from, block, found.ReleaseAndGetAddressOf())) ||
                    !found)
                    continue;
                // The next comment is fetched in the loop condition, so a continue below moves on
                // and can't repeat the same comment.
                for (KVT::COMPtr<IEventComment> comment;
                     found->Next(comment.ReleaseAndGetAddressOf()) == S_OK && comment;) {
                    KVT::COMPtr<IEventCommentInfo> info = QueryHost<IEventCommentInfo>(comment.Get());
                    LONG position = 0;
                    LONG at = 0;
                    if (!info || FAILED(info->GetPlace(&position, &at)))
                        continue;
                    // The enumeration runs in order of the recording: past the block's end it is done.
                    if (at != block || position > to)
                        break;
                    ULONG flags = 0;
                    if (FAILED(info->GetFlags(&flags)) || (flags & EventComment::UserComment) == 0)
                        continue;
                    PlotComment plotted;
                    if (FAILED(data->PositionToTime(position, at, &plotted.time)))
                        continue;
                    BSTR text = nullptr;
                    // The explicit length keeps text beyond an embedded null character. The text
                    // is copied, so the BSTR can be freed right after; SysFreeString accepts null.
                    if (SUCCEEDED(comment->GetText(&text)) && text != nullptr)
                        plotted.text.assign(text, SysStringLen(text));
                    SysFreeString(text);
                    // Must come before push_back: the size at this moment is the index that the
                    // new comment is about to get, and ShowComment looks it up by that index.
                    rangeCommentPositions_[static_cast<int32_t>(rangeComments.size())] = {position, at};
                    rangeComments.push_back(std::move(plotted));
                }
            }
        }
        // Set even when the host offers no reader, so an empty result is kept as well.
        rangeCommentsValid = true;
    }
    count = static_cast<int32_t>(rangeComments.size());
    first = rangeComments.empty() ? nullptr : rangeComments.data();
    colour = RangeCommentColour;
    return true;
}

TableViewData* ECGDoc::GetTableViewData()
{
    // Made on the first call and reused. Its callback holds the document's this pointer, so it
    // must not be called once the document is gone.
    if (!tableViewData_)
        tableViewData_ = KVT::COMPtr<TableViewData>(
            new TableViewData(analyser_.Get(), [this] { return CompletedAverageCount(); }));
    // Set on every call, so a changed table option also reaches an object made earlier. The caller
    // gets a borrowed pointer; the document keeps its reference.
    tableViewData_->SetSignificantFigures(settings.tableOptions.significantFigures);
    return tableViewData_.Get();
}

// The trace colour of the analysed channel's display properties, with the host's display colours.
COLORREF ECGDoc::GetChannelColour() const
{
    const KVT::COMPtr<IHostPropertyObject> properties = GetChannelDisplayProperties();
    if (!properties)
        return 0;
    KVT::COMPtr<IHostDisplaySettings> colours =
        KVT::QueryAs<IHostDisplaySettings>(::GetHostApplication(), IID_IHostDisplaySettings);
    ChannelDisplayInfo info;
    // Both sources are set before Load, and the local smart pointers hold them until it has run.
    info.properties = properties.Get();
    info.colourSource = colours.Get();
    info.Load();
    return info.traceColour;
}

// Returns an empty pointer if the document, the channel data or the property interface is missing;
// GetChannelColour then answers 0.
KVT::COMPtr<IHostPropertyObject> ECGDoc::GetChannelDisplayProperties() const
{
    IPlexaDataDocument* data = DataDocument();
    KVT::COMPtr<IPlexaChannelData> channel;
    if (data == nullptr || FAILED(data->GetChannelData(AnalysisChannel(), 0, channel.ReleaseAndGetAddressOf())) ||
        !channel)
        return {};
    return KVT::QueryAs<IHostPropertyObject>(channel.Get(), IID_IHostPropertyObject);
}

void ECGDoc::UpdateAveragingTitle()
{
    ECGViewLink* view = AttachedView(AveragingViewKind);
    if (view == nullptr)
        return;
    // The first average decides the block; before there is one, block 0 is used.
    const int32_t block = analyser_->AverageCount() > 0 ? analyser_->GetAverage(0).block : 0;
    const KVT::String title = GetChannelTitle(block);
    if (!title.IsEmpty())
        view->SetYTitle(title);
}

void ECGDoc::UpdateAveragingAxes()
{
    ECGViewLink* view = AttachedView(AveragingViewKind);
    if (view == nullptr)
        return;
    // Without averages the units are asked for AnyBlock, which GetChannelUnits turns into block 0.
    const int32_t block = analyser_->AverageCount() > 0 ? analyser_->GetAverage(0).block : AnalysisContext::AnyBlock;
    double scale = 1.0;
    double top = 1.0;
    double bottom = -1.0;
    KVT::String unit;
    GetChannelUnits(block, scale, top, bottom, unit);
    view->SetAmplitudeScale(scale);
    view->SetYUnits(unit);
    // The vertical range comes from the settings, not from the channel's top and bottom. The
    // horizontal range below is the stored one only if the user's ranges are kept; otherwise it
    // spans the preset's limits around time 0.
    view->SetRange(settings.averagingYMin, settings.averagingYMax);
    if (settings.keepAveragingRanges)
        view->SetDomain(settings.averagingXMin, settings.averagingXMax);
    else
        view->SetDomain(-settings.preset.maxPRPlusPreP, settings.preset.maxRT);
}

void ECGDoc::UpdateClassifierView()
{
    ECGViewLink* view = AttachedView(ClassifierViewKind);
    if (view == nullptr)
        return;
    view->AutoScaleClassifierPlots(true);
    double scale = 1.0;
    KVT::String unit;
    // Once there are averages, the analyser supplies both scale and unit. Before that the unit
    // text comes from the channel, and its scale is applied only while sampling; otherwise the
    // scale stays 1.
    if (analyser_->AverageCount() > 0) {
        const ChannelUnits units = analyser_->GetChannelUnits();
        scale = units.scale;
        unit = units.units;
    } else {
        double top = 1.0;
        double bottom = -1.0;
        double channelScale = 1.0;
        GetChannelUnits(AnalysisContext::AnyBlock, channelScale, top, bottom, unit);
        if (sampling)
            scale = channelScale;
    }
    view->SetNoiseUnitScale(scale);
    view->SetNoiseUnits(unit);
}

// Recomputes the recording's channels that are the module's channel calculation (their holders name the
// calculation's class); an open online block is left alone.
void ECGDoc::RefreshChannelCalculations()
{
    if (onlineBlockOpen)
        return;
    auto container = KVT::QueryAs<IPlexaChannelContainer>(DataDocument(), IID_IPlexaChannelContainer);
    LONG count = 0;
    if (!container || FAILED(container->GetChannelCount(&count)))
        return;
    for (LONG channel = 0; channel < count; ++channel) {
        // Declared inside the loop so that each channel's object is released before the next one
        // is examined.
        KVT::COMPtr<IUnknown> object;
        if (ModuleCalculationOf(container.Get(), channel, object))
            container->Recompute(channel, 2, CHANNELCALC_EXPRESSION, object.Get());
    }
}

int32_t ECGDoc::ChannelCount() const
{
    LONG count = 0;
    IPlexaDataDocument* data = DataDocument();
    // A negative count is treated like a failed call, so callers can use the result as a loop
    // bound.
    if (data == nullptr || FAILED(data->GetChannelCount(0, &count)) || count < 0)
        return 0;
    return count;
}

// Uses the title from record 0 and returns an empty name when the settings are unavailable.
KVT::String ECGDoc::ChannelName(int32_t channel) const
{
    KVT::String title;
    if (IPlexaChannelSettings* channels = ChannelSettings())
        channels->GetChannelTitle(PlexaData::TitleOfRecordFlags, channel, 0, KVT::BSTROutParam(title));
    return title;
}

bool ECGDoc::IsModuleCalculationChannel(int32_t channel) const
{
    auto container = KVT::QueryAs<IPlexaChannelContainer>(DataDocument(), IID_IPlexaChannelContainer);
    KVT::COMPtr<IUnknown> object;
    // The container is tested first, since ModuleCalculationOf uses it without a null check.
    return container && ModuleCalculationOf(container.Get(), channel, object);
}
