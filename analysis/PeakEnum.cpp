/*
 * Finds peaks in a sample stream and hands them out as events, using a threshold that adapts to
 * the signal. Begin binds the input, converts the minimum spacing to samples and resets the
 * detector, so ParseSettings has to come before it. Scan then reads the input in chunks, follows a
 * running peak, keeps the highest recent one as the candidate and lets Judge accept or reject it.
 * The detector's state lives in members between calls, so a peak may span chunks or Scan calls.
 * Seek and Skip reposition the input through MoveInput.
 */
#include "analysis/PeakEnum.h"
#include "core/COMPtr.h"

#include "analysis/CalcEvent.h"
#include "analysis/DerivedCounts.h"
#include "core/OStringStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <new>
#include <sstream>

namespace CalcEnums {

namespace {

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

} // namespace

PeakEnum::PeakEnum(IUnknown* context) noexcept : CalcEnumEventBase(context, nullptr) {}

HRESULT PeakEnum::ParseSettings(LPCOLESTR text, ULONG* flags)
{
    if (flags != nullptr)
        *flags = 0;
    if (text == nullptr)
        return E_INVALIDARG;
    try {
        std::wistringstream in(text);
        // The classic locale fixes the decimal point whatever the user's locale, and
        // FormatParameters writes with the same one.
        in.imbue(std::locale::classic());
        double spacing = 0.0;
        wchar_t extra = 0;
        // The second read must fail: "0.25" passes, while "0.25 s" and "0,25" leave a character
        // over and are rejected. The member is set only after this test.
        if (!(in >> spacing) || (in >> extra))
            return E_INVALIDARG;
        minimumSpacing_ = spacing;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (flags != nullptr)
        *flags = CALCENUM_PARAMETERS_PARSED;
    return S_OK;
}

STDMETHODIMP PeakEnum::FormatParameters(KVT::IKVTString** text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    try {
        KVT::OStringStream out;
        out.imbue(std::locale::classic());
        out << minimumSpacing_;
        *text = out.str().NewReference();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP PeakEnum::Clone(LONG_PTR, ICalcEnum** copy)
{
    if (copy == nullptr)
        return E_POINTER;
    *copy = new (std::nothrow) PeakEnum(*this);
    return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP PeakEnum::Clone(IEnumEventEx** copy)
{
    if (copy == nullptr)
        return E_POINTER;
    // The typed pointer lets the assignment convert to the IEnumEventEx base; a failed allocation
    // converts to null.
    PeakEnum* made = new (std::nothrow) PeakEnum(*this);
    *copy = made;
    return made != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Errors are collected in answer rather than returned at once, so the detector is reset even when
// Begin fails. The code is also kept in lastRead_, and a Scan without input then returns it.
STDMETHODIMP PeakEnum::Begin(LONG, LONG inputCount, IUnknown* const* inputs, IUnknown* context,
                             double sampleInterval, LONG)
{
    input_.Reset();
    context_.Reset();
    HRESULT answer = S_OK;
    if (!std::isfinite(sampleInterval) || sampleInterval <= 0.0)
        answer = E_INVALIDARG;
    else if (inputCount > 0 && inputs != nullptr)
        input_ = KVT::QueryAs<ISampleStream>(inputs[0], IID_ISampleStream);
    if (answer == S_OK && !input_)
        answer = E_FAIL;
    if (answer == S_OK)
        context_.Assign(context);

    sampleInterval_ = sampleInterval;
    spacing_ = DerivedCounts::PeakSpacing(minimumSpacing_, sampleInterval);
    LONG position = 0;
    if (input_ && FAILED(input_->GetPosition(&position)))
        position = 0;
    readPosition_ = readEnd_ = 0;
    totalRead_ = position;
    lastRead_ = answer;
    // Counting starts at the input's current position, so event indices are positions in the input
    // and not offsets from Begin.
    counter_ = runningPeakIndex_ = candidateIndex_ = position;
    firstSamplePending_ = true;
    rising_ = false;
    candidateValid_ = false;
    runningPeak_ = candidate_ = 0.0f;
    signalLevel_ = noiseLevel_ = threshold_ = 0.0;
    misses_ = 0;
    return answer;
}

// Tries a 64-bit seek, then the enumerator's Seek, then a relative Skip. Their results are not
// checked; the input is asked afterwards where it stands. The running peak, the candidate and the
// levels are kept.
void PeakEnum::MoveInput(LONG position)
{
    // The samples of the chunk belong to the old position.
    readPosition_ = readEnd_ = 0;
    if (!input_)
        return;
    if (auto seek = KVT::QueryAs<ISampleSeek64>(input_.Get(), IID_ISampleSeek64)) {
        seek->Seek(position);
    } else if (auto enumeration = KVT::QueryAs<ICalcEnum>(input_.Get(), IID_ICalcEnum)) {
        enumeration->Seek(position);
    } else {
        LONG current = 0;
        if (SUCCEEDED(input_->GetPosition(&current)) && current != position) {
            LONG skipped = 0;
            input_->Skip(position - current, &skipped);
        }
    }
    LONG reached = position;
    if (FAILED(input_->GetPosition(&reached)))
        reached = position;
    totalRead_ = reached;
}

STDMETHODIMP PeakEnum::Seek(LONG position)
{
    if (position < 0)
        return E_INVALIDARG;
    counter_ = position;
    MoveInput(position);
    return S_OK;
}

// Only a position before the counter moves the input; other requests change nothing, and S_FALSE
// is returned in both cases.
STDMETHODIMP PeakEnum::Skip(LONG, LONG position, LONG, LONG)
{
    if (position >= 0 && position < counter_ && input_) {
        MoveInput(position);
        // The counter follows the input, wherever the input could go.
        counter_ = static_cast<int32_t>(std::clamp<int64_t>(totalRead_, 0, Int32Max));
    }
    return S_FALSE;
}

STDMETHODIMP PeakEnum::End()
{
    input_.Reset();
    context_.Reset();
    return S_OK;
}

STDMETHODIMP PeakEnum::GetSampleInterval(double* sampleInterval, IUnknown** context)
{
    if (sampleInterval != nullptr)
        *sampleInterval = sampleInterval_;
    if (context != nullptr) {
        *context = context_.Get();
        // The caller gets its own reference and must release it.
        if (*context != nullptr)
            (*context)->AddRef();
    }
    return S_OK;
}

STDMETHODIMP PeakEnum::IsComplete(VARIANT_BOOL* complete)
{
    if (!input_) {
        if (complete != nullptr)
            *complete = VARIANT_FALSE;
        return E_FAIL;
    }
    return input_->IsComplete(complete);
}

// Reports the index of the latest candidate, not how far the input has been read.
STDMETHODIMP PeakEnum::GetPosition(LONG* position)
{
    if (position == nullptr)
        return E_POINTER;
    *position = candidateIndex_;
    return S_OK;
}

STDMETHODIMP PeakEnum::Reserved10(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = 0;
    return S_OK;
}

// Compares the candidate with the threshold and updates the signal level on acceptance or the
// noise level on rejection. Begin sets the threshold to 0, so the first candidate above 0 is
// accepted and becomes the signal level unweighted.
bool PeakEnum::Judge()
{
    const bool accepted = candidate_ > threshold_;
    if (accepted) {
        signalLevel_ = signalLevel_ == 0.0 ? candidate_ : CandidateWeight * candidate_ + LevelWeight * signalLevel_;
        misses_ = 0;
    } else {
        if (misses_ < Int32Max)
            ++misses_;
        noiseLevel_ = CandidateWeight * candidate_ + LevelWeight * noiseLevel_;
        // After more than MaxMisses rejections in a row the signal level drops to the candidate
        // and the noise to 0, so that detection can resume on a weaker signal. The count is
        // cleared only by an acceptance, so further rejections repeat this.
        if (misses_ > MaxMisses) {
            signalLevel_ = candidate_;
            noiseLevel_ = 0.0;
        }
    }
    candidateValid_ = false;
    // Lies between the levels: with noise 1 and signal 5 it is 1 + 4 * ThresholdFraction.
    threshold_ = noiseLevel_ + ThresholdFraction * (signalLevel_ - noiseLevel_);
    return accepted;
}

// Fills the buffer with accepted peaks from samples before end and stops when it is full, end is
// reached or the input gives nothing more. Unused samples stay in the chunk for the next call.
HRESULT PeakEnum::Scan(LONG bufferBytes, LONG end, void* buffer, LONG* count, LONG* last)
{
    if (count == nullptr || last == nullptr)
        return E_POINTER;
    *count = 0;
    const LONG room = bufferBytes > 0 ? bufferBytes / static_cast<LONG>(sizeof(CalcEvent)) : 0;
    if (room > 0 && buffer == nullptr)
        return E_POINTER;
    auto* events = static_cast<std::byte*>(buffer);

    LONG written = 0;
    while (written < room) {
        if (readPosition_ == readEnd_) {
            if (!input_)
                break;
            LONG read = 0;
            lastRead_ = input_->Read(ChunkSize, readBuffer_.data(), &read);
            // Keeps the indices inside readBuffer_ whatever count the input reports.
            read = std::clamp<LONG>(read, 0, ChunkSize);
            totalRead_ += read;
            readPosition_ = 0;
            readEnd_ = read;
            if (read == 0)
                break;
        }
        if (counter_ >= end)
            break;
        // The first sample seeds the running peak without being consumed. It does not count as
        // rising, so a signal that starts by falling yields no peak there.
        if (firstSamplePending_) {
            runningPeak_ = readBuffer_[readPosition_];
            runningPeakIndex_ = counter_;
            firstSamplePending_ = false;
        }
        // The scan state is kept in locals over the chunk; Judge sees the candidate through the members.
        const float* chunk = readBuffer_.data();
        LONG position = readPosition_;
        const LONG stop = readPosition_ + static_cast<LONG>(std::min<int64_t>(readEnd_ - readPosition_,
                                                                              int64_t{end} - counter_));
        int32_t counter = counter_;
        float peak = runningPeak_;
        int32_t peakIndex = runningPeakIndex_;
        bool rising = rising_;
        bool candidateValid = candidateValid_;
        float candidate = candidate_;
        int32_t candidateIndex = candidateIndex_;
        bool full = false;
        const int64_t spacing = spacing_;
        // With an end fraction of one half, the samples 1, 4, 3, 1 run as follows: 4 raises the
        // peak, 3 is not below 2 and changes nothing, and the last 1 ends the peak, making 4 the
        // candidate.
        while (position < stop) {
            const float x = chunk[position++];
            // A new maximum raises the running peak; a sample below half of it ends it, and a peak that
            // ended after rising is the candidate unless the candidate is at least as high. Written as
            // selects: whether the energy signal wiggles up or down is not predictable.
            const bool raise = peak < x;
            const bool drop = !raise && x < PeakEndFraction * peak;
            const bool take = drop && rising && (!candidateValid || peak > candidate);
            candidate = take ? peak : candidate;
            candidateIndex = take ? peakIndex : candidateIndex;
            candidateValid = candidateValid || take;
            rising = raise || (rising && !drop);
            const bool move = raise || drop;
            // After a drop the running peak restarts at the low sample, and a new rise is needed
            // before another candidate can form.
            peak = move ? x : peak;
            peakIndex = move ? counter : peakIndex;
            ++counter;
            // The candidate waits until the running peak lies more than the spacing beyond it;
            // until then a higher peak replaces it. With spacing 3, a candidate at 10 is judged
            // once the running peak is at 14 or later.
            if (candidateValid && int64_t{peakIndex} - candidateIndex > spacing) {
                candidate_ = candidate;
                candidateIndex_ = candidateIndex;
                candidateValid = false;
                if (Judge()) {
                    const CalcEvent event{candidateIndex, 0, candidate};
                    // Copied as bytes, so the caller's buffer needs no particular alignment.
                    std::memcpy(events + written * sizeof(CalcEvent), &event, sizeof event);
                    if (++written == room) {
                        full = true;
                        break;
                    }
                }
            }
            if (!move) {
                // A sample that neither passes the running peak nor falls below its end fraction changes
                // nothing but the counter (the spacing test above gives what it gave): after one, runs of
                // such samples are stepped over four at a time.
                const float limit = PeakEndFraction * peak;
                // The negated tests mirror raise and drop above, so a NaN counts as quiet here
                // just as it moves nothing there.
                const auto quiet = [peak, limit](float v) { return !(peak < v) & !(v < limit); };
                while (stop - position >= 4 && quiet(chunk[position]) & quiet(chunk[position + 1]) &
                                                   quiet(chunk[position + 2]) & quiet(chunk[position + 3])) {
                    position += 4;
                    counter += 4;
                }
            }
        }
        // Also runs when the buffer is full: position and counter are already past the last sample
        // used, so the next call goes on without repeating or losing one.
        readPosition_ = position;
        counter_ = counter;
        runningPeak_ = peak;
        runningPeakIndex_ = peakIndex;
        rising_ = rising;
        candidateValid_ = candidateValid;
        candidate_ = candidate;
        candidateIndex_ = candidateIndex;
        if (full)
            break;
    }
    *count = written;
    *last = candidateIndex_;
    // Samples are left over, so the status of the last read, perhaps the end of the input, is held
    // back until they are used.
    if (readPosition_ < readEnd_)
        return S_OK;
    // At the end of the input the position reported is the end of the samples read, not the last
    // candidate.
    if (lastRead_ == S_FALSE)
        *last = static_cast<LONG>(std::clamp<int64_t>(totalRead_, 0, Int32Max));
    return lastRead_;
}

} // namespace CalcEnums
