/*
 * Presents the averaged beats of a recording to the host as calculation events, one per average,
 * with a position and one parameter value. The constructor follows the source object to the data
 * document and takes the BeatAnalyser kept there as child data. ParseParameters picks the getter
 * that Next uses for the values. Begin fixes the block and the online mode, and Seek, Skip and
 * Next then move a cursor made of current_, an index into the averages, and position_, a sample
 * position.
 */
#include "document/ECGEventEnum.h"

#include "analysis/CalcEvent.h"
#include "document/ECGDoc.h"
#include "hostframework/HostId.h"
#include "platform/hostsdk/DataDocument.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <new>
#include <sstream>
#include <string>

namespace {

constexpr GUID ECGEventEnumGUID = "{5E9401A7-7261-4EF0-BD73-155C11B220B4}"_guid;

// The result is null without an analyser or when its document is of another type. The online and
// sampling queries below read that as false.
const ECGDoc* DocumentOf(const BeatAnalyser* analyser)
{
    return analyser != nullptr ? dynamic_cast<const ECGDoc*>(analyser->Document()) : nullptr;
}

// Cuts towards zero, so an average at 12.9 is reported at 12.
LONG Truncate(double position) { return static_cast<LONG>(std::trunc(position)); }

} // namespace

CalcClassRecord& ECGEventEnum::ClassRecord()
{
    static CalcClassRecord record{0, &ECGEventEnumGUID, 0, &CATID_CalcEnumClasses};
    return record;
}

// A constructor can't return an error code, so each failed step just leaves analyser_ empty. Next
// then reports no more events, and Skip finds nothing.
ECGEventEnum::ECGEventEnum(IUnknown* source, IHFWClassObject* classObject)
    : CalcEnumEventBase(source, classObject)
{
    void* found = nullptr;
    if (source == nullptr || FAILED(source->QueryInterface(IID_ICalcEnumSource, &found)) || found == nullptr)
        return;
    KVT::COMPtr<ICalcEnumSource> enumSource;
    enumSource.Attach(static_cast<ICalcEnumSource*>(found));
    IUnknown* document = nullptr;
    if (FAILED(enumSource->GetDataDocument(&document)) || document == nullptr)
        return;
    KVT::COMPtr<IUnknown> documentHolder;
    documentHolder.Attach(document);
    void* container = nullptr;
    if (FAILED(document->QueryInterface(IID_IPlexaChannelContainer, &container)) || container == nullptr)
        return;
    KVT::COMPtr<IPlexaChannelContainer> channels;
    channels.Attach(static_cast<IPlexaChannelContainer*>(container));
    IPlexaDataChildData* child = nullptr;
    if (channels->FindChildData(0, GetAnalyserChildDataKey(), &child) == S_OK && child != nullptr) {
        // A child of another type makes the cast null and leaves analyser_ empty. The reference
        // from FindChildData is released only after analyser_ has been set.
        analyser_ = KVT::COMPtr<BeatAnalyser>(dynamic_cast<BeatAnalyser*>(child));
        child->Release();
    }
}

// QTc comes first because its formula is taken from the document. ParseParameters accepts any
// unsigned number, so kinds at or past the count fall back to the RR interval and never reach the
// enum cast.
void ECGEventEnum::ChooseGetter()
{
    if (kind_ == static_cast<uint32_t>(ParameterKind::QTc))
        getter_ = BeatAnalyser::GetQTcFunction(DocumentOf(analyser_.Get()));
    else if (kind_ >= static_cast<uint32_t>(ParameterKindCount))
        getter_ = &ParameterKinds::RRInterval;
    else
        getter_ = ParameterKinds::GetParameterGetter(static_cast<ParameterKind>(kind_), QTcFormula::Bazett);
}

bool ECGEventEnum::DocumentAnalysesOnline() const
{
    const ECGDoc* document = DocumentOf(analyser_.Get());
    return document != nullptr && document->onlineAnalysis;
}

bool ECGEventEnum::DocumentSampling() const
{
    const ECGDoc* document = DocumentOf(analyser_.Get());
    return document != nullptr && document->sampling;
}

int32_t ECGEventEnum::FindAtTime(double position) const
{
    // Without an analyser the index is 0, which does no harm because Next tests analyser_ before
    // it uses the index.
    return analyser_ ? analyser_->FindAverageAtTime(block_, position) : 0;
}

STDMETHODIMP ECGEventEnum::ParseParameters(LPCOLESTR text, ULONG* flags)
{
    // The kind for null or unreadable text: "3" selects kind 3, while "QT" leaves 1.
    kind_ = 1;
    if (text != nullptr) {
        std::wistringstream stream{std::wstring(text)};
        // The classic locale keeps the user's regional number format out of the parsing.
        stream.imbue(std::locale::classic());
        // The kind is a 32-bit unsigned number: a value that does not fit fails the extraction like any
        // other unreadable text. A failed extraction writes to its target, so read into a temporary and
        // keep kind 1.
        static_assert(sizeof(unsigned int) == sizeof(uint32_t));
        unsigned int value = 0;
        if (stream >> value)
            kind_ = value;
    }
    // Has to follow the parsing, since the getter is chosen from kind_.
    ChooseGetter();
    if (flags != nullptr)
        *flags = CALCENUM_PARAMETERS_PARSED;
    return S_OK;
}

// Writes the kind as a plain decimal number, the form that ParseParameters reads back.
STDMETHODIMP ECGEventEnum::FormatParameters(KVT::IKVTString** text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = KVT::String(std::to_wstring(kind_).c_str()).NewReference();
    return S_OK;
}

STDMETHODIMP ECGEventEnum::Clone(LONG_PTR, ICalcEnum** copy)
{
    if (copy == nullptr)
        return E_POINTER;
    // A plain copy of the enumeration part, also of an aggregated one: the copy has no outer object.
    ECGEventEnum* clone = new (std::nothrow) ECGEventEnum(*this);
    *copy = clone;
    return clone != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP ECGEventEnum::Clone(IEnumEventEx** copy)
{
    if (copy == nullptr)
        return E_POINTER;
    // A failed allocation gives null instead of an exception, so the caller gets a null copy and
    // E_OUTOFMEMORY.
    ECGEventEnum* clone = new (std::nothrow) ECGEventEnum(*this);
    *copy = clone;
    return clone != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP ECGEventEnum::Begin(LONG block, LONG, IUnknown* const*, IUnknown*, double sampleInterval, LONG online)
{
    online_ = online != 0;
    position_ = 0;
    // Must be set before the search below, which looks in block_.
    block_ = block;
    current_ = FindAtTime(0.0);
    sampleInterval_ = sampleInterval;
    return S_OK;
}

// Sets both halves of the cursor, so that Next continues with the average found for this position.
STDMETHODIMP ECGEventEnum::Seek(LONG position)
{
    position_ = position;
    current_ = FindAtTime(position);
    return S_OK;
}

STDMETHODIMP ECGEventEnum::End() { return S_FALSE; }

STDMETHODIMP ECGEventEnum::GetSampleInterval(double* sampleInterval, IUnknown** context)
{
    if (context != nullptr)
        *context = nullptr;
    if (sampleInterval == nullptr)
        return E_POINTER;
    *sampleInterval = sampleInterval_;
    return S_OK;
}

STDMETHODIMP ECGEventEnum::IsComplete(VARIANT_BOOL* complete)
{
    if (complete != nullptr)
        *complete = VARIANT_FALSE;
    return E_NOTIMPL;
}

STDMETHODIMP ECGEventEnum::Reserved10(LONG*) { return E_NOTIMPL; }

STDMETHODIMP ECGEventEnum::GetPosition(LONG* position)
{
    if (position == nullptr)
        return E_POINTER;
    *position = position_;
    return S_OK;
}

// Delivers the averages of the block that start before end, as many as the buffer holds, and
// reports in last how far the search has come. With end 1000 and averages at 200.6, 700.2 and
// 1300, it gives events at 200 and 700, sets last to 1000 and returns S_OK.
STDMETHODIMP ECGEventEnum::Next(LONG bufferBytes, LONG end, void* buffer, LONG* count, LONG* last)
{
    if (count == nullptr || last == nullptr)
        return E_POINTER;
    *count = 0;
    *last = 0;
    // Counts whole events only; a remainder too small for one is left unused.
    const LONG room = bufferBytes > 0 ? bufferBytes / static_cast<LONG>(sizeof(CalcEvent)) : 0;
    if (room == 0 || buffer == nullptr)
        return E_INVALIDARG; // nothing may be written into a buffer without room for one event
    if (!analyser_ || (online_ && !DocumentAnalysesOnline())) {
        *last = NoMoreEvents;
        return S_FALSE;
    }
    auto* events = static_cast<CalcEvent*>(buffer);
    const auto& averages = analyser_->Averages();
    for (;;) {
        if (current_ < 0 || static_cast<size_t>(current_) >= averages.size() ||
            averages[static_cast<size_t>(current_)].block != block_) {
            // An average of another block at the cursor means that this block has no more, so the
            // search counts as done up to end. At the end of the list the position stays where it
            // was.
            if (current_ >= 0 && static_cast<size_t>(current_) < averages.size())
                position_ = end;
            // Offline the list is final. Online the block may still gain averages, so the loop is
            // left without the end mark.
            if (!online_) {
                *last = NoMoreEvents;
                return S_FALSE;
            }
            break;
        }
        const AveragedBeat& average = averages[static_cast<size_t>(current_)];
        position_ = Truncate(average.firstPosition);
        // An open average may still change, so it is held back. The cursor stays on it, and a
        // later call delivers it once it is closed.
        if (online_ && average.state == AveragedBeat::Open)
            break;
        // The end is exclusive and compared with the unrounded position: an average exactly at end
        // waits for the next call.
        if (static_cast<double>(end) <= average.firstPosition)
            break;
        events[*count] = CalcEvent{position_, 0, getter_(average)};
        ++*count;
        ++current_;
        // Steps past the event just delivered, so that last covers it when the buffer is full.
        ++position_;
        if (*count == room)
            break;
    }
    *last = std::min(position_, end);
    if (*count == room || *last == end)
        return S_OK;
    // Here position_ is still below end. While sampling, more averages can come, so last stops at
    // position_ and the result is S_OK; otherwise the rest of the range counts as searched and
    // S_FALSE ends it.
    if (DocumentSampling()) {
        *last = position_;
        return S_OK;
    }
    *last = end;
    return S_FALSE;
}

STDMETHODIMP ECGEventEnum::Skip(LONG mode, LONG position, LONG lower, LONG upper)
{
    if (!analyser_)
        return S_FALSE;
    if (mode == ENUMEVENT_SKIP_BACKWARD) {
        const std::optional<int32_t> found = analyser_->FindAverageBefore(block_, position);
        if (!found) {
            position_ = position;
            return S_FALSE;
        }
        const AveragedBeat& average = analyser_->GetAverage(static_cast<size_t>(*found));
        current_ = *found;
        position_ = Truncate(average.firstPosition);
        // The lower limit is inclusive and the forward search's upper limit exclusive: with limits
        // 100 and 500, an average at 100 is accepted and one at 500 is not.
        if (static_cast<double>(lower) > average.firstPosition) {
            position_ = position;
            return S_FALSE;
        }
        return S_OK;
    }
    if (mode == ENUMEVENT_SKIP_FORWARD) {
        const int32_t i = analyser_->FindAverageAtTime(block_, position);
        if (i < 0 || static_cast<size_t>(i) >= analyser_->AverageCount())
            return S_FALSE;
        const AveragedBeat& average = analyser_->GetAverage(static_cast<size_t>(i));
        // The index found may belong to another block, so the block is checked along with the
        // limit.
        if (average.block == block_ && static_cast<double>(upper) > average.firstPosition) {
            current_ = i;
            position_ = Truncate(average.firstPosition);
            return S_OK;
        }
        position_ = position;
        return S_FALSE;
    }
    return S_FALSE;
}
