/*
 * Feeds a block's raw samples through a host filter calculation into a peak enumeration, then
 * corrects the candidates against the raw samples and queues them as beats. ParseSettings has to
 * succeed before Start, which builds this chain and sets running_ as its last act. Step pulls
 * candidates one at a time and hands all but the first to Refine, which slides a window of raw
 * samples along the block through a reader of its own. previousR_ carries the last R from one
 * candidate to the next, also across Step calls.
 */
#include "analysis/BeatDetector.h"

#include "analysis/CalcEvent.h"
#include "analysis/DerivedCounts.h"
#include "core/OStringStream.h"
#include "core/XKVT.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

namespace {

[[noreturn]] void RefuseSettings(const wchar_t* text, const wchar_t* problem)
{
    KVT::OStringStream message;
    message << L"Detector settings \"" << text << L"\": " << problem;
    throw XKVT(message.str());
}

} // namespace

BeatDetector::BeatDetector(IPlexaDataDocument* document) : document_(document)
{
    peaks_.Attach(new CalcEnums::PeakEnum(document));
}

BeatDetector::~BeatDetector() { Stop(); }

// Values are parsed and checked in locals, and the members are assigned only after the last check,
// so a throw cannot leave a half-updated mix.
void BeatDetector::ParseSettings(const wchar_t* text)
{
    if (text == nullptr)
        RefuseSettings(L"", L"no text");
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    double values[4] = {};
    static const wchar_t* const names[4] = {L"QRS width", L"minimum R-R interval", L"maximum PR plus pre-P",
                                            L"maximum RT"};
    for (int i = 0; i < 4; ++i) {
        if (!(in >> values[i])) {
            KVT::OStringStream problem;
            problem << L"the " << names[i] << L" is missing or not a finite number";
            RefuseSettings(text, problem.str().c_str());
        }
    }
    int32_t alignment = 0;
    // Text such as 0.5 reads as 0 here and leaves .5 behind, which the check for extra text then
    // refuses.
    if (!(in >> alignment))
        RefuseSettings(text, L"the alignment is missing or not a whole number");
    wchar_t extra = 0;
    // Extraction skips white space, so trailing blanks pass and only a further visible character
    // is refused.
    if (in >> extra)
        RefuseSettings(text, L"unexpected text after the alignment");
    if (!(values[0] > 0.0))
        RefuseSettings(text, L"the QRS width is not greater than 0");
    if (alignment != static_cast<int32_t>(Alignment::QrsMaximum) &&
        alignment != static_cast<int32_t>(Alignment::QrsMinimum))
        RefuseSettings(text, L"the alignment is neither 0 (maximum) nor 1 (minimum)");

    qrsWidth_ = values[0];
    minRRInterval_ = values[1];
    maxPRPlusPreP_ = values[2];
    maxRT_ = values[3];
    alignment_ = static_cast<Alignment>(alignment);
    settingsRead_ = true;
}

// The classic locale matters because commas separate the arguments: a decimal comma or digit
// grouping would split a number in two. A QRS width of 0.02 s gives a centre of 1.3 / 0.02 = 65,
// written twice.
KVT::String BeatDetector::FilterExpression(double qrsWidth, double sampleInterval)
{
    const double centre = DerivedCounts::BandPassCentre(qrsWidth);
    KVT::OStringStream text;
    text.imbue(std::locale::classic());
    text << L"Smooth(Abs(Narrowbandpass(Ch1," << centre << L"," << centre << L")),"
         << DerivedCounts::SmoothingLength(qrsWidth, sampleInterval) << L")";
    return text.str();
}

KVT::COMPtr<IHostCalcClass> BeatDetector::FindCalcClass()
{
    KVT::COMPtr<IHostCalcClass> found;
    IClassRegistry* registry = GetClassRegistry();
    if (registry == nullptr)
        return found;
    HostId key = 0;
    try {
        key = GetChannelCalcInterfaceKey();
    } catch (const XKVT&) {
        // Without the id registry there is no key to look under.
        return found;
    }
    void* object = nullptr;
    if (SUCCEEDED(registry->GetObject(key, IID_IHostCalcClass, &object)) && object != nullptr)
        found.Attach(static_cast<IHostCalcClass*>(object));
    return found;
}

void BeatDetector::Start(ISampleStream* reader, IUnknown* context, int32_t start, int32_t block,
                         double sampleInterval)
{
    if (!settingsRead_)
        throw XKVT(KVT::String(L"The beat detector was started before its settings were read"));
    // NaN would slip through the comparison with 0, so finiteness is tested as well.
    if (!std::isfinite(sampleInterval) || sampleInterval <= 0.0) {
        KVT::OStringStream message;
        message.imbue(std::locale::classic());
        message << L"Block " << block << L": the sample interval " << sampleInterval
                << L" s is not a positive number";
        throw XKVT(message.str());
    }
    const int32_t c = std::max(DerivedCounts::RRefinementHalfWindow(qrsWidth_, sampleInterval), 1);
    // At the limit the window holds 2 * 1048576 floats, which is 8 MiB.
    if (c > MaxHalfWindow) {
        KVT::OStringStream message;
        message.imbue(std::locale::classic());
        message << L"Block " << block << L": a QRS width of " << qrsWidth_ << L" s at a sample interval of "
                << sampleInterval << L" s needs more than " << MaxHalfWindow
                << L" samples either side of R";
        throw XKVT(message.str());
    }

    // Runs only after the checks above, so a refused Start leaves a block that is still running
    // untouched.
    Stop();
    sampleInterval_ = sampleInterval;
    firstInBlock_ = true;
    havePreviousR_ = false;
    previousR_ = 0.0;
    halfWindow_ = c;
    windowLength_ = 2 * c;
    window_.resize(static_cast<std::size_t>(windowLength_), 0.0f);
    // The resize keeps old samples in the buffer; the empty valid range is what stops Refine from
    // reusing them for the new block.
    windowStart_ = validBegin_ = validEnd_ = 0;

    // One event at a time.
    eventBufferSize_ = 0;
    eventBuffer_.clear();
    IEnumEventEx* events = peaks_.Get();
    LONG size = 0;
    // Step copies a whole CalcEvent out of this buffer, so a smaller event size leaves it empty
    // and Step then answers false.
    if (SUCCEEDED(events->GetEventSize(&size)) && size >= static_cast<LONG>(sizeof(CalcEvent))) {
        eventBufferSize_ = size;
        eventBuffer_.resize(static_cast<std::size_t>(size));
    }

    if (KVT::COMPtr<IHostCalcClass> calcClass = FindCalcClass()) {
        if (FAILED(calcClass->CreateCalculation(document_, calculation_.ReleaseAndGetAddressOf())))
            calculation_.Reset();
    }
    if (calculation_) {
        const KVT::String expression = FilterExpression(qrsWidth_, sampleInterval);
        ULONG flags = 0;
        if (FAILED(calculation_->SetParameters(expression.GetInterface(), &flags)))
            calculation_.Reset();
    }
    // Refine moves this clone's position, while the original reader serves as the input of the
    // calculation.
    if (reader != nullptr && FAILED(reader->Clone(rawReader_.ReleaseAndGetAddressOf())))
        rawReader_.Reset();
    if (!calculation_ || reader == nullptr || !rawReader_)
        return;

    IUnknown* inputs[1] = {reader};
    if (FAILED(calculation_->Begin(block, 1, inputs, context, sampleInterval, 0))) {
        // Dropped here so that Stop does not call End on a calculation whose Begin failed.
        calculation_.Reset();
        return;
    }
    KVT::COMPtr<ISampleStream> output;
    void* found = nullptr;
    if (SUCCEEDED(calculation_->QueryInterface(IID_ISampleStream, &found)) && found != nullptr)
        output.Attach(static_cast<ISampleStream*>(found));
    if (!output)
        return; // Stop ends the calculation

    KVT::OStringStream spacing;
    spacing.imbue(std::locale::classic());
    spacing << minRRInterval_;
    ULONG flags = 0;
    if (FAILED(peaks_->ParseParameters(spacing.str().c_str(), &flags)))
        return;
    IUnknown* filtered[1] = {output.Get()};
    if (FAILED(peaks_->Begin(block, 1, filtered, context, sampleInterval, 0)))
        return;
    peaks_->Seek(start);
    // Set last: after any early return above running_ is still false from Stop, and Step refuses
    // to run.
    running_ = true;
}

bool BeatDetector::Step(int32_t end)
{
    if (!running_ || eventBuffer_.empty() || !rawReader_)
        return false;
    IEnumEventEx* events = peaks_.Get();
    for (;;) {
        LONG count = 0;
        LONG last = 0;
        const HRESULT hr = events->Next(eventBufferSize_, end, eventBuffer_.data(), &count, &last);
        if (count <= 0)
            return hr == S_OK;
        CalcEvent event;
        std::memcpy(&event, eventBuffer_.data(), sizeof event);
        // The opening candidate is stored unrefined, so the first RR interval of a block is
        // measured from the raw candidate position.
        if (!havePreviousR_) {
            // The first candidate of the block only opens the run.
            havePreviousR_ = true;
            previousR_ = event.position;
            continue;
        }
        const double r = static_cast<double>(Refine(event.position));
        BeatMetrics beat;
        beat.position = r;
        // With R at 1500, the previous R at 700 and an interval of 0.001 s this gives 0.8 s. The
        // id, block and metrics keep their defaults here.
        beat.rr = (r - previousR_) * sampleInterval_;
        beat.beatClass = firstInBlock_ ? BeatMetrics::FirstInBlock : BeatMetrics::Unclassified;
        queue_.push_back(beat);
        firstInBlock_ = false;
        previousR_ = r;
    }
}

// Works in block positions: keep the overlap with the last window, skip to the new start, read the
// rest, then search. With c = 50 and candidates at 200 and 260, the window moves from [150, 250)
// to [210, 310): 40 samples are kept and 60 are read.
int64_t BeatDetector::Refine(int32_t p)
{
    const int64_t c = halfWindow_;
    const int64_t w = windowLength_;
    // Negative for a candidate closer than c to the block start. With p = 10 and c = 50 it is -40,
    // so reading from position 0 fills the window from offset 40 and the first 40 slots stay
    // outside the valid range.
    const int64_t start = int64_t{p} - c;
    LONG position = 0;
    if (FAILED(rawReader_->GetPosition(&position)))
        position = 0;
    int64_t g = position;

    // The samples the last window holds that belong to the new one before the reader's position move to
    // their new places.
    const int64_t keepBegin = std::max(validBegin_, start);
    const int64_t keepEnd = std::min({validEnd_, g, start + w});
    const bool kept = keepBegin < keepEnd;
    // Source and destination can overlap in the same buffer, hence memmove.
    if (kept)
        std::memmove(window_.data() + (keepBegin - start), window_.data() + (keepBegin - windowStart_),
                     static_cast<std::size_t>(keepEnd - keepBegin) * sizeof(float));

    if (g < start) {
        LONG skipped = 0;
        if (FAILED(rawReader_->Skip(static_cast<LONG>(start - g), &skipped)))
            skipped = 0;
        // Advances by what was really skipped; if that falls short of start, nothing is read and
        // the candidate is returned as it is.
        g += std::max<LONG>(skipped, 0);
    }
    int64_t readEnd = g;
    if (g >= start && g < start + w) {
        const LONG want = static_cast<LONG>(start + w - g);
        LONG read = 0;
        rawReader_->Read(want, window_.data() + (g - start), &read);
        readEnd = g + std::clamp<LONG>(read, 0, want);
    }

    windowStart_ = start;
    if (readEnd > g && g >= start) {
        // Kept samples join the new ones only when they end exactly where reading began; otherwise
        // a gap of stale values would be searched too.
        validBegin_ = kept && keepEnd == g ? keepBegin : g;
        validEnd_ = readEnd;
    } else {
        validBegin_ = kept ? keepBegin : 0;
        validEnd_ = kept ? keepEnd : 0;
    }
    if (validBegin_ >= validEnd_)
        return p;

    const auto first = window_.begin() + (validBegin_ - start);
    const auto last = window_.begin() + (validEnd_ - start);
    // Among equal extremes both searches return the first, so the earliest sample becomes R.
    const auto extreme =
        alignment_ == Alignment::QrsMinimum ? std::min_element(first, last) : std::max_element(first, last);
    return start + (extreme - window_.begin());
}

// The enumeration ends before the calculation whose output it reads. Start and the destructor call
// this too, so it also runs when nothing was begun.
void BeatDetector::Stop()
{
    running_ = false;
    rawReader_.Reset();
    peaks_->End();
    if (calculation_) {
        calculation_->End();
        calculation_.Reset();
    }
}
