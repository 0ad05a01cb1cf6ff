/*
 * Presents one recording to COM clients: the document answers queries about blocks, channels,
 * units, titles and times, and keeps the comments, child data, computed channels and online sinks
 * attached to it. The document, its selection objects and its cursor object share one
 * SelectionState, so a selection made through COM is what the host-side getters return, and the
 * reverse. Blocks, channels and positions count from 0, and a position may equal the length of its
 * block. COM methods report bad arguments as result codes, while host-side calls such as
 * SetSelection and RenameChannel throw. Events go through RaiseEvent to the framework's subject
 * registry, which knows the document by its ISubject address until the destructor removes it.
 */
#include "host/recording/DataDocument.h"

#include "host/recording/SampleStream.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassObjects.h"
#include "platform/hostsdk/Calc.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/OnlineData.h"
#include "platform/hostsdk/Services.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostrec {

// Held by shared_ptr from the document, the Selection object and the cursor object, so a client
// that keeps one of those objects after the document is gone still finds a recording to check
// against. An empty optional means that nothing was chosen yet or that the choice was cleared.
struct SelectionState {
    std::shared_ptr<const Recording> recording;
    std::optional<SelectionRange> range;
    std::optional<CursorPoint> cursor;
    // The last channel accepted by ShowChannel, with its top and bottom; clearing the range leaves
    // it alone.
    std::optional<ShownChannel> shown;
};

namespace {

// The framework's subject registry, or null while no framework is registered. No reference is kept: the
// framework object lives as long as its library.
ISubjectRegistry* FrameworkSubjects()
{
    void* found = nullptr;
    // A success code that comes with a null pointer counts as no framework too, so callers have
    // just one null test to make.
    if (FAILED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_ISubjectRegistry, &found)) || !found)
        return nullptr;
    auto* subjects = static_cast<ISubjectRegistry*>(found);
    // The lookup's reference is given back at once, so callers must use the pointer right away and
    // must not release it.
    subjects->Release();
    return subjects;
}

// The framework's class registry, or null while no framework is registered (no reference kept).
IClassRegistry* FrameworkClasses()
{
    void* found = nullptr;
    if (FAILED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IClassRegistry, &found)) || !found)
        return nullptr;
    auto* classes = static_cast<IClassRegistry*>(found);
    classes->Release();
    return classes;
}

// The registry id of an event set's GUID; std::runtime_error without a framework.
HostId EventSetId(const GUID& guid)
{
    // The id is looked up afresh at each call; nothing is cached.
    void* found = nullptr;
    if (FAILED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IIdRegistry, &found)) || !found)
        throw std::runtime_error("host event ids: no framework is registered");
    auto* ids = static_cast<IIdRegistry*>(found);
    USHORT id = 0;
    const HRESULT hr = ids->GetGuidId(guid, &id);
    // Released before the result is judged, so that the throw below cannot leak the registry.
    ids->Release();
    // An id of 0 is refused even when the call succeeds: DataEventId and HostEventId put the id in
    // the upper half of an event id, and 0 would leave that half empty.
    if (FAILED(hr) || id == 0)
        throw std::runtime_error("host event ids: the id registry gives no id for the event set");
    return id;
}

// The block that GetUnits reads for the "no particular block" marker.
constexpr LONG AnyBlock = 0x7FFFFFFE;

// The channels of a block may differ in length, and the longest sets the length of the block:
// channels of 1000 and 250 samples give 1000. A block without channels has length 0.
std::size_t LongestChannel(const Block& block)
{
    std::size_t length = 0;
    for (const Channel& channel : block.channels)
        length = std::max(length, channel.SampleCount());
    return length;
}

// Positions name the gaps between samples as well as the samples, so the end counts: in a block of
// 1000 samples 0 to 1000 are points and 1001 is not. The block is tested first because the
// position test indexes the blocks with it.
bool IsPoint(const Recording& recording, LONG position, LONG block)
{
    return block >= 0 && static_cast<std::size_t>(block) < recording.blocks.size() && position >= 0 &&
           static_cast<std::size_t>(position) <= LongestChannel(recording.blocks[static_cast<std::size_t>(block)]);
}

// Why range is not a selection of recording; empty when it is one.
std::string CheckRange(const Recording& recording, const SelectionRange& range)
{
    // -1 is accepted beside the real channel indexes; it marks a range that is not tied to one
    // channel, which is what Select stores.
    const bool channelKnown =
        range.channel == -1 ||
        (range.channel >= 0 && static_cast<std::size_t>(range.channel) < recording.ChannelCount());
    if (!channelKnown)
        return "channel " + std::to_string(range.channel) + " is not one of the recording's " +
               std::to_string(recording.ChannelCount()) + " channels";
    // The block is tested here although IsPoint tests it again: it gives a message of its own, and
    // the position message below can then index the block.
    const auto checkPoint = [&](const char* which, LONG position, LONG block) -> std::string {
        if (block < 0 || static_cast<std::size_t>(block) >= recording.blocks.size())
            return std::string(which) + " block " + std::to_string(block) + " is not one of the recording's " +
                   std::to_string(recording.blocks.size()) + " blocks";
        if (!IsPoint(recording, position, block))
            return std::string(which) + " position " + std::to_string(position) + " is outside block " +
                   std::to_string(block) + " (0 to " +
                   std::to_string(LongestChannel(recording.blocks[static_cast<std::size_t>(block)])) + ")";
        return {};
    };
    if (std::string error = checkPoint("first", range.firstPosition, range.firstBlock); !error.empty())
        return error;
    if (std::string error = checkPoint("last", range.lastPosition, range.lastBlock); !error.empty())
        return error;
    // The pairs compare by block first and by position second, so block 1, position 5 lies after
    // block 0, position 900. Two equal points pass, which makes an empty selection valid.
    if (std::pair(range.lastBlock, range.lastPosition) < std::pair(range.firstBlock, range.firstPosition))
        return "the last point lies before the first";
    return {};
}

// A unit object: value = (count + offset) x gain, in the units of the text.
class UnitObject final : public SimpleUnknownImp1<IPlexaUnits> {
public:
    // The object keeps copies of its four values, so it does not follow later changes to the
    // channel it was made from. The scale stays 1.0 for units made by CreateUnits.
    UnitObject(double gain, double offset, std::wstring text, double scale = 1.0)
        : gain_(gain), offset_(offset), text_(std::move(text)), scale_(scale)
    {
    }

    // The unit object of a channel. The host keeps value = (raw - baseline) / gain; a gain that is 0 or not
    // finite counts as 1.
    static UnitObject* OfChannel(const Channel& channel)
    {
        const double gain = channel.calibration.gain;
        // Dividing by the gain becomes multiplying by its reciprocal, and subtracting the baseline
        // becomes adding its negative. With gain 200 and baseline 1024 the object holds gain 0.005
        // and offset -1024, so a raw 1224 gives (1224 - 1024) x 0.005 = 1. The substitute 1 keeps
        // the reciprocal finite.
        const double usable = std::isfinite(gain) && gain != 0.0 ? gain : 1.0;
        return new UnitObject(1.0 / usable, -channel.calibration.baseline, channel.units, channel.unitScale);
    }

    STDMETHODIMP GetCalibration(double* gain, double* offset) override
    {
        // Both pointers are tested before either is written, so a refused call changes nothing.
        if (gain == nullptr || offset == nullptr)
            return E_POINTER;
        *gain = gain_;
        *offset = offset_;
        return S_OK;
    }
    STDMETHODIMP GetUnitText(BSTR* text) override
    {
        if (text == nullptr)
            return E_POINTER;
        *text = SysAllocString(text_.c_str());
        // The caller owns the string and frees it with SysFreeString. Empty units give an empty
        // string, not null, so null here means that memory ran out.
        return *text == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    STDMETHODIMP GetUnitScale(double* scale) override
    {
        if (scale == nullptr)
            return E_POINTER;
        *scale = scale_;
        return S_OK;
    }

private:
    double gain_;
    double offset_;
    std::wstring text_;
    double scale_;
};

// Gives the caller a reference of its own, whether the object is new or one the document keeps.
// out must not be null; callers test it first. Where a new object is passed, the interface type is
// named explicitly so that the pointer is converted to that interface before it is stored.
template <class I>
HRESULT Hand(I* object, I** out)
{
    object->AddRef();
    *out = object;
    return S_OK;
}

// One channel of one block; it also reads the channel's display properties when the document has them.
class ChannelDataObject final : public SimpleUnknownImp2<IPlexaChannelData, IHostPropertyObject> {
    using Base = SimpleUnknownImp2<IPlexaChannelData, IHostPropertyObject>;

public:
    // properties may be null, for a channel without display properties; QueryInterface then hides
    // that interface.
    ChannelDataObject(std::shared_ptr<const Recording> recording, LONG channel, LONG block,
                      IHostPropertyObject* properties)
        : recording_(std::move(recording)), channel_(channel), block_(block), properties_(properties)
    {
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // The property getters below forward to properties_ without a null test, so the interface
        // must not be handed out when there is none. properties_ is set only in the constructor,
        // so the answer stays the same for the life of the object, as COM requires.
        if (iid == IID_IHostPropertyObject && !properties_) {
            if (out != nullptr)
                *out = nullptr;
            return E_NOINTERFACE;
        }
        return Base::QueryInterface(iid, out);
    }

    // --- IHostPropertyObject: the channel's display property object's answers ---
    STDMETHODIMP GetShort(IUnknown* key, SHORT* value) override { return properties_->GetShort(key, value); }
    STDMETHODIMP GetLong(IUnknown* key, LONG* value) override { return properties_->GetLong(key, value); }
    STDMETHODIMP GetUShort(IUnknown* key, USHORT* value) override { return properties_->GetUShort(key, value); }

    STDMETHODIMP GetChannel(LONG* channel) override
    {
        if (channel == nullptr)
            return E_POINTER;
        *channel = channel_;
        return S_OK;
    }
    STDMETHODIMP GetBlock(LONG* block) override
    {
        if (block == nullptr)
            return E_POINTER;
        *block = block_;
        return S_OK;
    }
    STDMETHODIMP GetSampleCount(LONG* count) override
    {
        // A channel that cannot be found gives both a count of 0 and E_FAIL. This also happens for
        // an object made for the block to come, which GetChannelData allows: it starts to answer
        // once the recording has that block.
        if (count == nullptr)
            return E_POINTER;
        *count = Data() == nullptr ? 0 : static_cast<LONG>(Data()->SampleCount());
        return Data() == nullptr ? E_FAIL : S_OK;
    }
    STDMETHODIMP GetSampleInterval(double* seconds) override
    {
        if (seconds == nullptr)
            return E_POINTER;
        // The interval belongs to the block, yet the channel must exist too, so this method fails
        // in the same cases as GetSampleCount.
        const bool there = Data() != nullptr;
        *seconds = there ? recording_->blocks[static_cast<std::size_t>(block_)].sampleInterval : 0.0;
        return there ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetUnits(IPlexaUnits** units) override
    {
        if (units == nullptr)
            return E_POINTER;
        *units = nullptr;
        if (Data() == nullptr)
            return E_FAIL;
        // The unit object is built from the calibration as it stands at this call; a client that
        // wants a later calibration must ask again.
        return Hand<IPlexaUnits>(UnitObject::OfChannel(*Data()), units);
    }
    STDMETHODIMP OpenReader(LONG position, LONG length, ISampleStream** reader) override
    {
        // The arguments are passed on unchecked and in another order: block and channel come
        // before position and length.
        return SampleStream::Open(recording_, block_, channel_, position, length, reader);
    }

private:
    // The channel as it is now; null when the recording no longer has it.
    const Channel* Data() const
    {
        // The channel is looked up at each call, not kept as a pointer, because adding a computed
        // channel can move the channels of a block in memory. A negative index turns into a huge
        // unsigned number and fails the size test below.
        const auto b = static_cast<std::size_t>(block_);
        const auto c = static_cast<std::size_t>(channel_);
        if (b >= recording_->blocks.size() || c >= recording_->blocks[b].channels.size())
            return nullptr;
        return &recording_->blocks[b].channels[c];
    }

    // Shared with the document, so the object can still read samples after the document is gone.
    std::shared_ptr<const Recording> recording_;
    LONG channel_;
    LONG block_;
    KVT::COMPtr<IHostPropertyObject> properties_;
};

// The override keyword makes the build fail if the interface declares no method of that number.
#define HOSTREC_RESERVED(n)                                                                                   \
    STDMETHODIMP Reserved##n() override { return E_NOTIMPL; }
// Builds ten methods from the leading digits of their numbers: an argument of 1 gives Reserved10
// to Reserved19.
#define HOSTREC_RESERVED10(d)                                                                                 \
    HOSTREC_RESERVED(d##0) HOSTREC_RESERVED(d##1) HOSTREC_RESERVED(d##2) HOSTREC_RESERVED(d##3)               \
    HOSTREC_RESERVED(d##4) HOSTREC_RESERVED(d##5) HOSTREC_RESERVED(d##6) HOSTREC_RESERVED(d##7)               \
    HOSTREC_RESERVED(d##8) HOSTREC_RESERVED(d##9)

// Channel titles.
class ChannelSettings final : public SimpleUnknownImp1<IPlexaChannelSettings> {
public:
    // Titles are read from the shared recording at each call, so a title set by RenameChannel
    // shows without any refresh.
    explicit ChannelSettings(std::shared_ptr<const Recording> recording) : recording_(std::move(recording)) {}

    // Together these lines cover the numbers 3 to 8 and 10 to 68; each of these methods answers
    // E_NOTIMPL.
    HOSTREC_RESERVED(3) HOSTREC_RESERVED(4) HOSTREC_RESERVED(5) HOSTREC_RESERVED(6) HOSTREC_RESERVED(7)
    HOSTREC_RESERVED(8)
    HOSTREC_RESERVED10(1) HOSTREC_RESERVED10(2) HOSTREC_RESERVED10(3) HOSTREC_RESERVED10(4) HOSTREC_RESERVED10(5)
    HOSTREC_RESERVED(60) HOSTREC_RESERVED(61) HOSTREC_RESERVED(62) HOSTREC_RESERVED(63) HOSTREC_RESERVED(64)
    HOSTREC_RESERVED(65) HOSTREC_RESERVED(66) HOSTREC_RESERVED(67) HOSTREC_RESERVED(68)

    STDMETHODIMP QueryOutput(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

    STDMETHODIMP GetChannelTitle(ULONG, LONG channel, ULONG record, BSTR* title) override
    {
        if (title == nullptr)
            return E_POINTER;
        *title = nullptr;
        // A record with its top bit set, such as a negative number passed as unsigned, means block
        // 0: 0xFFFFFFFF reads block 0, while 2 reads block 2. In a recording that has no blocks
        // yet, block 0 is the block to come, so the channel set-up answers.
        const std::size_t block = (record & 0x80000000u) != 0 ? 0 : record;
        const auto c = static_cast<std::size_t>(channel);
        const std::wstring* text = nullptr;
        if (channel < 0)
            text = nullptr;
        else if (block < recording_->blocks.size())
            text = c < recording_->blocks[block].channels.size() ? &recording_->blocks[block].channels[c].title : nullptr;
        else if (block == recording_->blocks.size() && c < recording_->channelSetup.size())
            text = &recording_->channelSetup[c].title; // the block to come: the channel set-up names it
        // Reached for a negative channel, for a channel that the block or the set-up does not
        // have, and for a block beyond the one to come. An empty title is not an error: text then
        // points to an empty string.
        if (text == nullptr)
            return E_INVALIDARG;
        *title = SysAllocString(text->c_str());
        return *title == nullptr ? E_OUTOFMEMORY : S_OK;
    }

private:
    std::shared_ptr<const Recording> recording_;
};

#undef HOSTREC_RESERVED10
#undef HOSTREC_RESERVED

// The selection service and the view-selection object: one object, two interfaces.
class Selection final : public SimpleUnknownImp2<IPlexaSelectionService, IPlexaViewSelection> {
public:
    explicit Selection(std::shared_ptr<SelectionState> state) : state_(std::move(state)) {}

    STDMETHODIMP GetSelection(LONG* firstPosition, LONG* firstBlock, LONG* lastPosition, LONG* lastBlock) override
    {
        if (firstPosition == nullptr || firstBlock == nullptr || lastPosition == nullptr || lastBlock == nullptr)
            return E_POINTER;
        // Without a selection the outputs get the default values of SelectionRange and the result
        // is S_FALSE. That is a success code, so a caller must compare with S_OK to learn whether
        // there is a selection.
        const SelectionRange range = state_->range.value_or(SelectionRange{});
        *firstPosition = range.firstPosition;
        *firstBlock = range.firstBlock;
        *lastPosition = range.lastPosition;
        *lastBlock = range.lastBlock;
        return state_->range ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetSelectionChannel(LONG* channel) override
    {
        if (channel == nullptr)
            return E_POINTER;
        *channel = state_->range ? state_->range->channel : -1;
        return S_OK;
    }

    // Drops the range only; the cursor and the shown channel stay as they were.
    STDMETHODIMP BeginSelection() override
    {
        state_->range.reset();
        return S_OK;
    }
    STDMETHODIMP Select(LONG, LONG firstPosition, LONG firstBlock, LONG lastPosition, LONG lastBlock) override
    {
        // A new range starts with channel -1, so a channel set for the earlier range is lost. To
        // tie the range to a channel, ShowChannel must come after Select.
        const SelectionRange range{-1, firstPosition, firstBlock, lastPosition, lastBlock};
        // A refused range leaves the earlier selection in place.
        if (!CheckRange(*state_->recording, range).empty())
            return E_INVALIDARG;
        state_->range = range;
        return S_OK;
    }
    STDMETHODIMP ShowChannel(LONG, LONG channel, double top, double bottom) override
    {
        if (channel < 0 || static_cast<std::size_t>(channel) >= state_->recording->ChannelCount())
            return E_INVALIDARG;
        state_->shown = ShownChannel{channel, top, bottom};
        // The channel is also written into the current range, if there is one. Without a range the
        // call still succeeds and only the shown channel is recorded.
        if (state_->range)
            state_->range->channel = channel;
        return S_OK;
    }

private:
    std::shared_ptr<SelectionState> state_;
};

// The data view's cursor.
class CursorControl final : public SimpleUnknownImp1<IPlexaSelectionControl> {
public:
    explicit CursorControl(std::shared_ptr<SelectionState> state) : state_(std::move(state)) {}

    STDMETHODIMP SelectPosition(LONG position, LONG block, LONG flags) override
    {
        // The cursor is checked like an end of a selection, so it may stand right after the last
        // sample. It is kept apart from the range, and the flags are stored without a check.
        if (!IsPoint(*state_->recording, position, block))
            return E_INVALIDARG;
        state_->cursor = CursorPoint{position, block, flags};
        return S_OK;
    }

private:
    std::shared_ptr<SelectionState> state_;
};

// "hh:mm:ss.mmm" of a non-negative number of seconds; hours run past 23 when dayTime is false.
std::wstring TimeText(double seconds, bool dayTime)
{
    // Rounding to whole milliseconds comes before the split into fields, so a carry reaches the
    // minutes: 59.9996 s becomes 60000 ms and prints as 00:01:00.000, never as 60 seconds. A
    // negative time counts as 0.
    auto ms = static_cast<long long>(std::llround(std::max(seconds, 0.0) * 1000.0));
    // Drops whole days: 90000 s prints as 01:00:00.000 with dayTime and as 25:00:00.000 without
    // it.
    if (dayTime)
        ms %= 86'400'000LL;
    wchar_t text[48];
    std::swprintf(text, std::size(text), L"%02lld:%02lld:%02lld.%03lld", ms / 3'600'000, ms / 60'000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return text;
}

// "yyyy-mm-dd" (UTC) of seconds since 1970-01-01.
std::wstring DateText(double seconds)
{
    using namespace std::chrono;
    // floor, not a plain cast, keeps times before 1970 on their own day: -1 s gives day -1, which
    // is 1969-12-31, where a cast would give day 0.
    const auto day = static_cast<int>(std::floor(seconds / 86'400.0));
    const year_month_day date{sys_days{days{day}}};
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Clears the output, to null for an interface pointer or 0 for a number, and passes hr through, so
// that a failing method does not leave an old value behind. A null out is allowed and does not
// change the result.
template <class T>
HRESULT Fail(T* out, HRESULT hr)
{
    if (out != nullptr)
        *out = T{};
    return hr;
}

} // namespace

KVT::COMPtr<DataDocument> DataDocument::Create(std::shared_ptr<Recording> recording)
{
    return Create(std::move(recording), KindRegistry::Framework());
}

// The recording stays shared with the caller, who may go on changing it. Null is refused here
// because the methods of the document use recording_ without testing it.
KVT::COMPtr<DataDocument> DataDocument::Create(std::shared_ptr<Recording> recording, KindRegistry kinds)
{
    if (recording == nullptr)
        throw std::invalid_argument("DataDocument: no recording");
    return KVT::COMPtr<DataDocument>(new DataDocument(std::move(recording), std::move(kinds)));
}

// The helper objects get the shared state or the recording, not the document itself. They
// therefore hold no reference back to it that would keep it alive.
DataDocument::DataDocument(std::shared_ptr<Recording> recording, KindRegistry kinds)
    : recording_(std::move(recording)), selection_(std::make_shared<SelectionState>()), comments_(std::move(kinds))
{
    // Must be set before a client can reach the helpers: Select, ShowChannel and SelectPosition
    // read the recording through this state.
    selection_->recording = recording_;
    // One object stands behind both pointers; each smart pointer holds its own reference to it, so
    // the raw pointer needs no release.
    auto* selection = new Selection(selection_);
    selectionService_ = KVT::COMPtr<IPlexaSelectionService>(selection);
    viewSelection_ = KVT::COMPtr<IPlexaViewSelection>(selection);
    selectionControl_ = KVT::COMPtr<IPlexaSelectionControl>(new CursorControl(selection_));
    channelSettings_ = KVT::COMPtr<IPlexaChannelSettings>(new ChannelSettings(recording_));
}

DataDocument::~DataDocument()
{
    // The registry holds the subject by address: it must forget it (and release its observers) now.
    if (ISubjectRegistry* subjects = FrameworkSubjects())
        subjects->RemoveSubject(static_cast<ISubject*>(this));
    // Child data may call back while it goes; let it go from a map that no longer belongs to the document.
    auto held = std::move(childData_);
    // A map that was moved from is valid but its content is unspecified. Clearing it makes sure
    // that a child calling FindChildData or RemoveChildData while it goes meets an empty map. The
    // children are released when held ends with the destructor body.
    childData_.clear();
}

bool DataDocument::HasBlock(LONG block) const
{
    return block >= 0 && static_cast<std::size_t>(block) < recording_->blocks.size();
}

// Tests the channels of this one block. A block that does not exist has no channels, so the answer
// is false and nothing is indexed.
bool DataDocument::HasChannel(LONG block, LONG channel) const
{
    return HasBlock(block) && channel >= 0 &&
           static_cast<std::size_t>(channel) < recording_->blocks[static_cast<std::size_t>(block)].channels.size();
}

// The block right after the last one is answered from the channel set-up: with 3 blocks, block 3
// reads the set-up and block 4 gives null. In a recording without blocks, block 0 does so. The
// pointer goes stale when channels or blocks are added, so use it at once.
const Channel* DataDocument::ChannelOf(LONG block, LONG channel) const
{
    if (HasChannel(block, channel))
        return &recording_->blocks[static_cast<std::size_t>(block)].channels[static_cast<std::size_t>(channel)];
    const std::vector<Channel>& setup = recording_->channelSetup;
    if (channel >= 0 && static_cast<std::size_t>(block) == recording_->blocks.size() &&
        static_cast<std::size_t>(channel) < setup.size())
        return &setup[static_cast<std::size_t>(channel)];
    return nullptr;
}

// The block is not checked here; callers must have called HasBlock first.
std::size_t DataDocument::BlockLength(std::size_t block) const { return LongestChannel(recording_->blocks[block]); }

// --- host-side API ---

void DataDocument::SetSelection(const SelectionRange& range)
{
    // The same test as in Select, but the reason goes into the exception. Unlike Select, this
    // keeps the channel given in the range. When it throws, the earlier selection stays.
    if (const std::string error = CheckRange(*recording_, range); !error.empty())
        throw std::invalid_argument("selection: " + error);
    selection_->range = range;
}

// Leaves the cursor and the shown channel as they are.
void DataDocument::ClearSelection() { selection_->range.reset(); }

std::optional<SelectionRange> DataDocument::GetSelection() const { return selection_->range; }

std::optional<CursorPoint> DataDocument::GetCursor() const { return selection_->cursor; }

std::optional<ShownChannel> DataDocument::GetShownChannel() const { return selection_->shown; }

void DataDocument::NotifyChannelEvent(ULONG event, LONG channel)
{
    // A child may remove itself (or others) while it hears the event: call a snapshot.
    std::vector<KVT::COMPtr<IPlexaDataChildData>> children;
    // The copies hold references, so a child that is removed midway stays alive until the loop
    // below ends, and it still hears this event. The scope plays no part: children of all scopes
    // are called.
    for (const auto& [key, child] : childData_)
        children.push_back(child);
    for (const auto& child : children)
        child->OnChannelEvent(0, event, channel, 0);
}

// --- IPlexaDataDocument ---

STDMETHODIMP DataDocument::GetViewSelection(IPlexaViewSelection** selection)
{
    if (selection == nullptr)
        return E_POINTER;
    // The caller gets a reference of its own and must release it; the document keeps one for later
    // calls.
    return Hand(viewSelection_.Get(), selection);
}

// The first argument is ignored: the count is that of the whole recording.
STDMETHODIMP DataDocument::GetChannelCount(LONG, LONG* count) { return GetChannelCount(count); }

STDMETHODIMP DataDocument::GetChannelSettings(IPlexaChannelSettings** settings)
{
    if (settings == nullptr)
        return E_POINTER;
    return Hand(channelSettings_.Get(), settings);
}

STDMETHODIMP DataDocument::GetPropertyObject(IUnknown** properties) { return Fail(properties, E_NOTIMPL); }

STDMETHODIMP DataDocument::GetSelectionService(IPlexaSelectionService** selection)
{
    if (selection == nullptr)
        return E_POINTER;
    return Hand(selectionService_.Get(), selection);
}

STDMETHODIMP DataDocument::FormatAddress(ULONGLONG address, ULONG format, BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    // An address carries both a position and a block. They are checked together below, and the end
    // of a block can be formatted too.
    const LONG position = PlexaData::AddressPosition(address);
    const LONG block = PlexaData::AddressBlock(address);
    if (!IsPoint(*recording_, position, block))
        return E_INVALIDARG;
    double seconds = 0.0;
    // The result needs no test: IsPoint has just shown that the block exists, and that is all
    // PositionToTime can refuse besides a null pointer.
    PositionToTime(position, block, &seconds);
    // A start of 0 or less means that the recording has no date. Times are then shown as time
    // within the recording, with hours that may pass 23, instead of as time of day; asking for the
    // date gives E_FAIL, and an unknown format gives E_INVALIDARG.
    const bool dated = recording_->startDateTime > 0.0;
    std::wstring result;
    if (format == PlexaData::FormatTime)
        result = dated ? TimeText(recording_->startDateTime + seconds, true) : TimeText(seconds, false);
    else if (format == PlexaData::FormatDate && dated)
        result = DateText(recording_->startDateTime + seconds);
    else
        return format == PlexaData::FormatDate ? E_FAIL : E_INVALIDARG;
    *text = SysAllocString(result.c_str());
    return *text == nullptr ? E_OUTOFMEMORY : S_OK;
}

STDMETHODIMP DataDocument::GetHostObject50(IUnknown** object) { return Fail(object, E_NOTIMPL); }
STDMETHODIMP DataDocument::GetHostObject51(IUnknown** object) { return Fail(object, E_NOTIMPL); }
STDMETHODIMP DataDocument::GetHostObject52(IUnknown** object) { return Fail(object, E_NOTIMPL); }
STDMETHODIMP DataDocument::GetHostObject65(LONG, IUnknown** object) { return Fail(object, E_NOTIMPL); }

STDMETHODIMP DataDocument::ResolvePosition(LONG position, LONG block, ULONGLONG* address)
{
    if (address == nullptr)
        return E_POINTER;
    *address = 0;
    // The end of a block gets an address as well. On a refusal the address is 0, which the caller
    // must not take for a result.
    if (!IsPoint(*recording_, position, block))
        return E_INVALIDARG;
    *address = PlexaData::MakeAddress(position, block);
    return S_OK;
}

STDMETHODIMP DataDocument::OpenReader(ULONG format, ULONG addressLow, ULONG addressHigh, LONG length,
                                      ULONG options, LONG channel, LONG, ISampleStream** reader)
{
    if (reader == nullptr)
        return E_POINTER;
    *reader = nullptr;
    // The halves of the address arrive unsigned but are used as LONG, the low half as position and
    // the high half as block. A half such as 0x80000000 would turn negative in the cast, so it is
    // refused first.
    constexpr auto maxLong = static_cast<ULONG>(std::numeric_limits<LONG>::max());
    if (format != PlexaData::FormatFloatSamples || options != PlexaData::DefaultReadOptions ||
        addressLow > maxLong || addressHigh > maxLong)
        return E_INVALIDARG;
    return SampleStream::Open(recording_, static_cast<LONG>(addressHigh), channel, static_cast<LONG>(addressLow),
                              length, reader);
}

STDMETHODIMP DataDocument::GetBlockCount(LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    // While lastBlockAnnounced_ is set the last block is left out: 3 blocks are reported as 2.
    // Only the count changes; HasBlock, and the methods that rely on it, still accept the last
    // block. The test for blocks > 0 keeps 0 - 1 from wrapping round.
    const std::size_t blocks = recording_->blocks.size();
    *count = static_cast<LONG>(lastBlockAnnounced_ && blocks > 0 ? blocks - 1 : blocks);
    return S_OK;
}

STDMETHODIMP DataDocument::GetRecordCount(LONG* count) { return GetBlockCount(count); }

// Each block is one record with the same number, which is why the methods below use a record
// directly as a block index.
STDMETHODIMP DataDocument::GetRecordOfBlock(LONG block, LONG* record)
{
    if (record == nullptr)
        return E_POINTER;
    if (!HasBlock(block))
        return Fail(record, E_INVALIDARG);
    *record = block;
    return S_OK;
}

STDMETHODIMP DataDocument::GetSampleCount(LONG record, LONG channel, LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    // The count is that of the one channel, which can be less than the block length that positions
    // are checked against.
    if (!HasChannel(record, channel))
        return Fail(count, E_INVALIDARG);
    *count = static_cast<LONG>(recording_->blocks[static_cast<std::size_t>(record)].SampleCount(
        static_cast<std::size_t>(channel)));
    return S_OK;
}

STDMETHODIMP DataDocument::GetSampleInterval(LONG record, double* seconds)
{
    if (seconds == nullptr)
        return E_POINTER;
    if (!HasBlock(record))
        return Fail(seconds, E_INVALIDARG);
    *seconds = recording_->blocks[static_cast<std::size_t>(record)].sampleInterval;
    return S_OK;
}

STDMETHODIMP DataDocument::GetRecordStartTime(LONG record, double* seconds)
{
    if (seconds == nullptr)
        return E_POINTER;
    if (!HasBlock(record))
        return Fail(seconds, E_INVALIDARG);
    *seconds = recording_->blocks[static_cast<std::size_t>(record)].startTime;
    return S_OK;
}

STDMETHODIMP DataDocument::PositionToTime(LONG position, LONG block, double* seconds)
{
    if (seconds == nullptr)
        return E_POINTER;
    if (!HasBlock(block))
        return Fail(seconds, E_INVALIDARG);
    // Only the block is checked, so a position past the end gives the time that the interval leads
    // to. With a start of 2 s and an interval of 0.001 s, position 500 gives 2.5 s.
    const Block& b = recording_->blocks[static_cast<std::size_t>(block)];
    *seconds = b.startTime + position * b.sampleInterval;
    return S_OK;
}

STDMETHODIMP DataDocument::GetUnits(ULONG, LONG channel, LONG block, IPlexaUnits** units)
{
    if (units == nullptr)
        return E_POINTER;
    *units = nullptr;
    // The marker must be replaced before the lookup, which would refuse it as a block. Block 0
    // falls back to the channel set-up while there are no blocks, so units can be had before the
    // first one arrives.
    if (block == AnyBlock)
        block = 0;
    const Channel* c = ChannelOf(block, channel);
    if (c == nullptr)
        return E_INVALIDARG;
    return Hand<IPlexaUnits>(UnitObject::OfChannel(*c), units);
}

STDMETHODIMP DataDocument::GetChannelData(LONG channel, LONG block, IPlexaChannelData** data)
{
    if (data == nullptr)
        return E_POINTER;
    *data = nullptr;
    // ChannelOf also accepts the block to come, so a client may hold a channel object before its
    // block exists; GetSampleCount and the like give E_FAIL until then.
    if (ChannelOf(block, channel) == nullptr)
        return E_INVALIDARG;
    // Display properties are made on first demand and may be null, for example without a
    // framework. The channel object works without them and then does not offer the property
    // interface.
    return Hand<IPlexaChannelData>(
        new ChannelDataObject(recording_, channel, block, ChannelDisplayProperties(channel)), data);
}

// --- IPlexaChannelContainer ---

STDMETHODIMP DataDocument::GetChannelCount(LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<LONG>(recording_->ChannelCount());
    return S_OK;
}

STDMETHODIMP DataDocument::CreateUnits(const PlexaCalibrationRecord* calibration, LPCOLESTR unitText, LONG_PTR,
                                       LONG_PTR, IPlexaUnits** units)
{
    if (units == nullptr)
        return E_POINTER;
    *units = nullptr;
    // Tested after *units is cleared, so the caller finds null there on this failure as well.
    if (calibration == nullptr)
        return E_POINTER;
    // Gain and offset are taken as they are, without the reciprocal and the change of sign that
    // OfChannel makes: this record already means (count + offset) x gain. A missing text gives
    // empty units.
    return Hand<IPlexaUnits>(
        new UnitObject(calibration->gain, calibration->offset, unitText == nullptr ? L"" : unitText), units);
}

STDMETHODIMP DataDocument::GetChannel(ULONG, LONG channel, IUnknown** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The channel is looked for in block 0, so this fails while the recording has no blocks, even
    // if the channel set-up knows the channel.
    if (!HasChannel(0, channel))
        return E_INVALIDARG;
    // The pointer is borrowed; the reference that the caller gets is the one QueryInterface adds.
    // A calculation that lacks the interface makes the call fail, with no fallback to plain
    // channel data.
    if (IUnknown* calculation = ComputedChannel(channel)) // a computed channel: its calculation holder
        return calculation->QueryInterface(IID_IChannelCalcHolder, reinterpret_cast<void**>(object));
    // The object implements two COM interfaces and so has two IUnknown bases; the cast picks one
    // of them, as a direct conversion would be ambiguous.
    return Hand<IUnknown>(
        static_cast<IPlexaChannelData*>(new ChannelDataObject(recording_, channel, 0, ChannelDisplayProperties(channel))),
        object);
}

STDMETHODIMP DataDocument::AddChildData(LONG scope, IPlexaDataChildData* childData)
{
    if (childData == nullptr)
        return E_POINTER;
    HostId type = 0;
    // The child names its own type, which is half of its key. If it cannot, the map stays
    // untouched.
    if (const HRESULT hr = childData->GetTypeId(&type); FAILED(hr))
        return hr;
    // There is one child for each pair of scope and type, and a new one replaces the earlier. When
    // there was none, the lookup makes an empty entry and earlier is null. Adding the same child
    // again is harmless: the new reference is taken before the old one goes.
    KVT::COMPtr<IPlexaDataChildData> earlier = std::move(childData_[{scope, type}]);
    childData_[{scope, type}] = KVT::COMPtr<IPlexaDataChildData>(childData);
    return S_OK; // the earlier child data is released here, after the map is consistent again
}

STDMETHODIMP DataDocument::RemoveChildData(LONG scope, IPlexaDataChildData* childData)
{
    if (childData == nullptr)
        return E_POINTER;
    // COM promises one IUnknown pointer for an object whichever interface is asked, while its
    // other interface pointers may differ. The pointer serves just as an address to compare, so
    // its reference is given back at once.
    const auto identity = [](IUnknown* object) {
        void* unknown = nullptr;
        if (FAILED(object->QueryInterface(IID_IUnknown, &unknown)))
            return static_cast<void*>(object);
        static_cast<IUnknown*>(unknown)->Release();
        return unknown;
    };
    const void* wanted = identity(childData);
    for (auto it = childData_.begin(); it != childData_.end(); ++it) {
        // The match is by object within the scope; the type id is not asked again. A child held
        // under another scope stays.
        if (it->first.first == scope && identity(it->second.Get()) == wanted) {
            // The reference must leave the entry before erase, which would otherwise release the
            // child while the map is being changed.
            KVT::COMPtr<IPlexaDataChildData> removed = std::move(it->second);
            childData_.erase(it);
            return S_OK; // released here, after the map is consistent again
        }
    }
    return S_FALSE;
}

STDMETHODIMP DataDocument::Recompute(LONG channel, LONG, ULONG, IUnknown* object)
{
    // Works only for channels made by AddComputedChannel; an ordinary channel has no entry here
    // and its samples cannot be replaced this way.
    const auto it = computed_.find(channel);
    if (it == computed_.end())
        return E_INVALIDARG;
    // The offline data handed in (the calculation's host part), else the channel's calculation's.
    void* found = nullptr;
    IUnknown* from = object != nullptr ? object : it->second.Get();
    if (FAILED(from->QueryInterface(IID_IOffLineData, &found)) || found == nullptr)
        return E_NOINTERFACE;
    KVT::COMPtr<IOffLineData> offline;
    // Attach takes over the reference that QueryInterface added; a plain construction would add a
    // second one and leak the object.
    offline.Attach(static_cast<IOffLineData*>(found));
    // Every block is computed before any is stored: a failure leaves the channel as it was.
    std::vector<std::vector<float>> blocks(recording_->blocks.size());
    constexpr LONG chunk = 4096;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        ISampleStream* opened = nullptr;
        // Success without a stream counts as a failure too, reported as E_FAIL.
        if (const HRESULT hr = offline->OpenBlock(static_cast<LONG>(b), &opened); FAILED(hr) || opened == nullptr)
            return FAILED(hr) ? hr : E_FAIL;
        KVT::COMPtr<ISampleStream> stream;
        stream.Attach(opened);
        std::vector<float>& samples = blocks[b];
        for (;;) {
            // The vector grows by a whole chunk, the stream writes into the new part, and the
            // vector is then cut to what was read. A block of 10000 samples is read as 4096, 4096
            // and 1808; one of exactly 8192 needs a third read that returns 0.
            const std::size_t at = samples.size();
            samples.resize(at + chunk);
            LONG read = 0;
            const HRESULT hr = stream->Read(chunk, samples.data() + at, &read);
            // A negative count is taken as 0, since it would turn into a huge size in the cast.
            // The cut comes before the failure test, but on failure all the vectors are dropped
            // anyway.
            samples.resize(at + static_cast<std::size_t>(std::max<LONG>(read, 0)));
            if (FAILED(hr))
                return hr;
            // A short read ends the block, so a stream must fill the chunk for as long as it has
            // samples left.
            if (read < chunk)
                break;
        }
    }
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        Channel& target = recording_->blocks[b].channels[static_cast<std::size_t>(channel)];
        target.samples = std::move(blocks[b]);
        // The new samples replace the data of the channel altogether, so what it held in stored is
        // dropped with the old ones.
        target.stored.reset();
    }
    return S_OK;
}

LONG DataDocument::AddComputedChannel(IUnknown* calculation)
{
    if (calculation == nullptr)
        throw std::invalid_argument("a computed channel needs a calculation");
    // Taken before the channels are added, so it is the index of the new channel: a recording with
    // 4 channels gives 4.
    const auto channel = static_cast<LONG>(recording_->ChannelCount());
    // Each block gets an empty channel, so the new index exists in all of them; Recompute fills in
    // the samples. Adding can move the other channels in memory, so pointers from ChannelOf must
    // not be kept across this call.
    for (Block& block : recording_->blocks)
        block.channels.emplace_back();
    computed_[channel] = KVT::COMPtr<IUnknown>(calculation);
    return channel;
}

// Null means an ordinary channel. The pointer is borrowed from the document: a caller that keeps
// it must add a reference.
IUnknown* DataDocument::ComputedChannel(LONG channel) const
{
    const auto it = computed_.find(channel);
    return it == computed_.end() ? nullptr : it->second.Get();
}

STDMETHODIMP DataDocument::GetSource(IPlexaChannelSettings** source) { return GetChannelSettings(source); }

STDMETHODIMP DataDocument::FindChildData(LONG scope, HostId typeId, IPlexaDataChildData** childData)
{
    if (childData == nullptr)
        return E_POINTER;
    *childData = nullptr;
    const auto it = childData_.find({scope, typeId});
    // Not finding a child is no error: the result is S_FALSE, a success code, with a null pointer,
    // so the caller must test one of them.
    if (it == childData_.end())
        return S_FALSE;
    return Hand(it->second.Get(), childData);
}

// --- IUnknown ---

STDMETHODIMP DataDocument::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    void* found = nullptr;
    // Each cast moves the pointer to the part of the object that implements the interface. Storing
    // this in a void pointer directly would give the client the wrong method table.
    if (iid == IID_IEventCommentContainer)
        found = static_cast<IEventCommentContainer*>(this);
    else if (iid == IID_IEventCommentReader)
        found = static_cast<IEventCommentReader*>(this);
    else if (iid == IID_IOnlineDataService)
        found = static_cast<IOnlineDataService*>(this);
    else if (iid == IID_ISubject)
        found = static_cast<ISubject*>(this);
    else if (iid == IID_IHostDocument)
        found = static_cast<IHostDocument*>(this);
    else if (iid == IID_IHostCommentView)
        found = static_cast<IHostCommentView*>(this);
    else
        return Base::QueryInterface(iid, out);
    // Counts the reference for the interfaces matched above. The path through Base returns
    // earlier, so no reference is added here for it.
    AddRef();
    *out = found;
    return S_OK;
}

// --- host document ---

void DataDocument::SetChildDocument(HostId classId, IUnknown* document)
{
    // A document set under an id that is in use replaces the earlier one; null takes the entry
    // away.
    if (document != nullptr)
        childDocuments_[classId] = KVT::COMPtr<IUnknown>(document);
    else
        childDocuments_.erase(classId);
}

STDMETHODIMP DataDocument::GetHostApplication(IHostApplication** application)
{
    if (application == nullptr)
        return E_POINTER;
    void* found = nullptr;
    // Here the reference from the lookup goes to the caller, who must release it, unlike in the
    // framework helpers at the top, which give it back.
    const HRESULT hr = CoGetClassObject(CLSID_HostApplication, CLSCTX_ALL, nullptr, IID_IHostApplication, &found);
    *application = SUCCEEDED(hr) ? static_cast<IHostApplication*>(found) : nullptr;
    return hr;
}

STDMETHODIMP DataDocument::GetChildDocument(HostId classId, LONG, IUnknown** document)
{
    if (document == nullptr)
        return E_POINTER;
    *document = nullptr;
    const auto found = childDocuments_.find(classId);
    // An unknown id is a failure here, whereas FindChildData answers S_FALSE.
    if (found == childDocuments_.end())
        return E_NOINTERFACE;
    *document = found->second.Get();
    (*document)->AddRef();
    return S_OK;
}

// --- comments ---

STDMETHODIMP DataDocument::RemoveAll(LONG kind)
{
    try {
        // The comment list reports a bad argument by throwing std::invalid_argument. COM callers
        // expect a result code, so it is translated here, as in Find and Add.
        comments_.RemoveAll(kind);
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    }
    return S_OK;
}

STDMETHODIMP DataDocument::Find(LONG /*reserved*/, LONG channel, LONG position, LONG endPosition, LONG kind,
                                IEventCommentEnum** comments)
{
    if (comments == nullptr)
        return E_POINTER;
    *comments = nullptr;
    // Detach gives the enumerator's reference to the caller. If the search throws, the assignment
    // is not reached and *comments stays null.
    try {
        *comments = MakeCommentEnum(comments_.Find(channel, position, endPosition, kind)).Detach();
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    }
    return S_OK;
}

STDMETHODIMP DataDocument::BeginBatch(LONG /*reserved*/)
{
    comments_.BeginBatch();
    return S_OK;
}

// The result comes from the comment list and is passed on as it is.
STDMETHODIMP DataDocument::EndBatch(LONG /*reserved*/) { return comments_.EndBatch(); }

STDMETHODIMP DataDocument::Add(LONG /*reserved*/, LONG channel, LONG position, LONG block, LONG kind,
                               LONG /*reserved2*/, COLORREF colour, LPCOLESTR text)
{
    // The order matters: HasBlock must come first because BlockLength indexes the blocks
    // unchecked. Channel -1 is a comment without a channel. A position equal to the block length
    // is allowed, so a comment can stand at the very end.
    if (!HasBlock(block) || (channel != -1 && !HasChannel(block, channel)) || position < 0 ||
        static_cast<std::size_t>(position) > BlockLength(static_cast<std::size_t>(block)))
        return E_INVALIDARG;
    try {
        // A null text is stored as an empty one.
        comments_.Add(channel, position, block, kind, colour, text != nullptr ? text : L"");
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    }
    return S_OK;
}

void DataDocument::AddUserComment(std::wstring text, LONG channel, LONG position, LONG block)
{
    // The same conditions as in Add, tested one by one so that the exception names the one that
    // failed.
    if (!HasBlock(block))
        throw std::invalid_argument("user comment: block " + std::to_string(block) + " is not in the recording");
    if (channel != -1 && !HasChannel(block, channel))
        throw std::invalid_argument("user comment: channel " + std::to_string(channel) + " is not in block " +
                                    std::to_string(block));
    const std::size_t length = BlockLength(static_cast<std::size_t>(block));
    if (position < 0 || static_cast<std::size_t>(position) > length)
        throw std::invalid_argument("user comment: position " + std::to_string(position) + " is outside block " +
                                    std::to_string(block) + " (0 to " + std::to_string(length) + ")");
    comments_.AddUserComment(std::move(text), channel, position, block);
}

// --- display settings and channel titles ---

IHostPropertyObject* DataDocument::ChannelDisplayProperties(LONG channel)
{
    // Asks whether block 0 has the channel, or the channel set-up while there are no blocks, so no
    // entry is made for an unknown channel.
    if (ChannelOf(0, channel) == nullptr)
        return nullptr;
    // A reference into the map, so the object made below is stored directly and later calls return
    // the same one. When making it fails the entry stays empty, and the next call tries again; a
    // framework registered later is therefore still found.
    KVT::COMPtr<IHostPropertyObject>& properties = displayProperties_[channel];
    if (!properties) {
        IClassRegistry* classes = FrameworkClasses();
        void* found = nullptr;
        if (classes == nullptr ||
            FAILED(classes->GetObject(HostServiceId::PropertyKeyFactory, IID_IChannelPropertiesFactory, &found)) ||
            found == nullptr)
            return nullptr;
        KVT::COMPtr<IChannelPropertiesFactory> factory;
        factory.Attach(static_cast<IChannelPropertiesFactory*>(found));
        factory->CreateChannelProperties(channel, properties.ReleaseAndGetAddressOf());
    }
    // Borrowed: the document keeps the reference, and the caller adds its own to keep the object.
    return properties.Get();
}

void DataDocument::SetChannelDisplayProperty(LONG channel, HostId propertyId, LONG value)
{
    IHostPropertyObject* properties = ChannelDisplayProperties(channel);
    // Null covers both an unknown channel and a framework that gives no property object.
    if (properties == nullptr)
        throw std::invalid_argument("display property: channel " + std::to_string(channel) +
                                    " has no display properties");
    // Values are written through another interface of the same object that the channel data
    // objects read from, so they see the change.
    KVT::COMPtr<IHostPropertyWriter> writer = KVT::QueryAs<IHostPropertyWriter>(properties, IID_IHostPropertyWriter);
    if (!writer || FAILED(writer->SetLong(propertyId, value))) {
        // Room for 0x, eight hexadecimal digits and the closing zero, 11 characters in all.
        char id[16];
        std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(propertyId));
        throw std::invalid_argument(std::string("display property: ") + id + " cannot be set");
    }
}

RaiseResult DataDocument::RenameChannel(LONG channel, std::wstring title)
{
    bool found = false;
    // The title is written in each block that has the channel; a block without it is skipped.
    for (std::size_t b = 0; b < recording_->blocks.size(); ++b)
        if (HasChannel(static_cast<LONG>(b), channel)) {
            recording_->blocks[b].channels[static_cast<std::size_t>(channel)].title = title;
            found = true;
        }
    // The set-up is renamed too, because it names the channels of the block to come; otherwise
    // GetChannelTitle would give the old title there.
    if (channel >= 0 && static_cast<std::size_t>(channel) < recording_->channelSetup.size()) {
        recording_->channelSetup[static_cast<std::size_t>(channel)].title = title;
        found = true;
    }
    if (!found)
        throw std::invalid_argument("rename: channel " + std::to_string(channel) + " is not in the recording");
    // The event follows the change, so an observer that reads the title gets the new one. The
    // payload points into the local string, which lives only until this call returns: an observer
    // must copy the text to keep it.
    return RaiseDataEvent(ChannelTitleChangedEvent, {channel, reinterpret_cast<LONG_PTR>(title.c_str())});
}

STDMETHODIMP DataDocument::ShowComment(IUnknown* comment, LONG value)
{
    KVT::COMPtr<IEventComment> text = KVT::QueryAs<IEventComment>(comment, IID_IEventComment);
    KVT::COMPtr<IEventCommentInfo> info = KVT::QueryAs<IEventCommentInfo>(comment, IID_IEventCommentInfo);
    // Both interfaces are needed, one for the text and one for the place.
    if (!text || !info)
        return E_INVALIDARG;
    ShownComment shown;
    BSTR words = nullptr;
    // A null string is a valid way in COM to give an empty text, so the shown text then stays
    // empty. SysFreeString accepts null, which is why it is called on each path.
    if (SUCCEEDED(text->GetText(&words)) && words != nullptr)
        shown.text = words;
    SysFreeString(words);
    info->GetChannel(&shown.channel);
    info->GetPlace(&shown.position, &shown.block);
    shown.value = value;
    // Entries are appended in the order of the calls; a comment shown twice gives two entries.
    shown_.push_back(std::move(shown));
    return S_OK;
}

STDMETHODIMP DataDocument::EnumFrom(LONG channel, LONG position, LONG block, IEventCommentEnum** comments)
{
    if (comments == nullptr)
        return E_POINTER;
    *comments = MakeCommentEnum(comments_.FindFrom(channel, position, block)).Detach();
    return S_OK;
}

// --- online data ---

std::vector<IOnlineDataSink*> DataDocument::OnlineSinks() const
{
    // The pointers are borrowed, in the order of registration; each is good only while its sink
    // stays registered.
    std::vector<IOnlineDataSink*> sinks;
    for (const auto& sink : sinks_)
        sinks.push_back(sink.Get());
    return sinks;
}

STDMETHODIMP DataDocument::RegisterSink(IOnlineDataSink* sink)
{
    if (sink == nullptr)
        return E_POINTER;
    // Sinks are compared by interface pointer, and one that is already held is not added twice.
    // One UnregisterSink with the same pointer therefore ends the registration, however often it
    // was made.
    for (const auto& held : sinks_)
        if (held.Get() == sink)
            return S_FALSE;
    sinks_.emplace_back(sink);
    return S_OK;
}

STDMETHODIMP DataDocument::UnregisterSink(IOnlineDataSink* sink)
{
    // A null or unknown sink is simply not found and gives S_FALSE.
    const auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& held) { return held.Get() == sink; });
    if (it == sinks_.end())
        return S_FALSE;
    // Out of the list before the release: the sink may call back while it goes.
    KVT::COMPtr<IOnlineDataSink> gone = std::move(*it);
    sinks_.erase(it);
    return S_OK;
}

// --- subject ---

STDMETHODIMP DataDocument::Raise(HostId eventId, const HFWParameterBlock* params)
{
    // The registry knows a subject by its address, so the cast to ISubject here must match the one
    // in the destructor; another base would give another address. Without a framework the result
    // is E_FAIL.
    ISubjectRegistry* subjects = FrameworkSubjects();
    return subjects != nullptr ? subjects->Raise(static_cast<ISubject*>(this), eventId, params) : E_FAIL;
}

STDMETHODIMP DataDocument::SetValue1(LONG_PTR value)
{
    ISubjectRegistry* subjects = FrameworkSubjects();
    return subjects != nullptr ? subjects->SetValue1(static_cast<ISubject*>(this), value) : E_FAIL;
}

STDMETHODIMP DataDocument::SetValue2(LONG_PTR value)
{
    ISubjectRegistry* subjects = FrameworkSubjects();
    return subjects != nullptr ? subjects->SetValue2(static_cast<ISubject*>(this), value) : E_FAIL;
}

// The document keeps no list of observers itself; the registry does, under the address of this
// subject, until the destructor removes it.
STDMETHODIMP DataDocument::Attach(IObserver* observer, HostId eventId, LONG_PTR value)
{
    ISubjectRegistry* subjects = FrameworkSubjects();
    return subjects != nullptr ? subjects->Attach(static_cast<ISubject*>(this), observer, eventId, value) : E_FAIL;
}

// The id of the event set fills the upper 16 bits and n the lower: set 0x0012 with n = 5 gives
// 0x00120005. Without a framework EventSetId throws before RaiseEvent is entered, so that error
// reaches the caller as an exception and not in the RaiseResult.
HostId DataDocument::DataEventId(USHORT n) { return (EventSetId(HostDataEventSetGUID) << 16) | n; }

HostId DataDocument::HostEventId(USHORT n) { return (EventSetId(HostEventSetGUID) << 16) | n; }

RaiseResult DataDocument::RaiseEvent(HostId eventId, const std::vector<LONG_PTR>& words)
{
    // The parameter block has a fixed number of words, so the size must be checked before the copy
    // below.
    if (words.size() > HFWParameterBlock::MaxWords)
        throw std::invalid_argument("notification: " + std::to_string(words.size()) + " payload words, at most " +
                                    std::to_string(HFWParameterBlock::MaxWords));
    HFWParameterBlock params;
    params.count = static_cast<ULONG>(words.size());
    std::copy(words.begin(), words.end(), params.words);
    KVT::COMPtr<DataDocument> self(this); // an observer may drop the last outside reference
    RaiseResult result;
    // An exception that comes out of the raise is turned into E_ABORT with its message in refusal,
    // so the caller can tell a refusal from an ordinary failure code.
    try {
        result.hr = Raise(eventId, &params);
    } catch (const std::exception& refusal) {
        result.hr = E_ABORT;
        const std::string text = refusal.what();
        result.refusal.assign(text.begin(), text.end());
    }
    return result;
}

RaiseResult DataDocument::RaiseDataEvent(USHORT n, const std::vector<LONG_PTR>& words)
{
    return RaiseEvent(DataEventId(n), words);
}

// Both payload words carry the same value.
RaiseResult DataDocument::RaiseDocumentReady(LONG_PTR value) { return RaiseEvent(DocumentReadyId, {value, value}); }

RaiseResult DataDocument::RaiseManagerRequest(USHORT n, const std::vector<LONG_PTR>& words)
{
    return RaiseEvent(HostEventId(n), words);
}

RaiseResult DataDocument::ClickComment(std::size_t index)
{
    // The local pointer keeps the comment alive while the observers run, as the payload carries
    // only its bare address. An observer that wants the comment for longer must add a reference.
    KVT::COMPtr<IEventComment> comment = comments_.At(index);
    if (!comment)
        throw std::out_of_range("comment " + std::to_string(index) + ": the recording has " +
                                std::to_string(comments_.Count()) + " comments");
    // The comment is the sixth word; the five before it are sent as 0.
    return RaiseDataEvent(CommentClicked, {0, 0, 0, 0, 0, reinterpret_cast<LONG_PTR>(comment.Get())});
}

} // namespace hostrec
