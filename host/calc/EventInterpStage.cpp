/*
 * Turns the events of an enumeration into a signal that holds each event's value until the next.
 * Restart begins the enumeration at the block start, and Produce then pulls events in buffers and
 * fills the output between them. The position and the held value carry over from one Produce call
 * to the next, so the output does not depend on how it is cut into reads. A failed call or an
 * inconsistent answer from the enumeration ends in Fail, which throws with the function's name and
 * the block.
 */
#include "host/calc/EventInterpStage.h"

#include "host/calc/CalcError.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace hostcalc {

namespace {

constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();

} // namespace

EventInterpStage::EventInterpStage(KVT::COMPtr<ICalcEnum> enumeration, LONG block, std::size_t length,
                                   IUnknown* context, double dt, std::string name)
    : enumeration_(std::move(enumeration)), block_(block), length_(length), context_(context), dt_(dt),
      name_(std::move(name)), value_(NoValue), buffer_(EventsPerRead)
{
    void* found = nullptr;
    if (FAILED(enumeration_->QueryInterface(IID_IEnumEventEx, &found)) || found == nullptr)
        Fail("the enumeration has no event reader", E_NOINTERFACE);
    events_.Attach(static_cast<IEnumEventEx*>(found));
    LONG size = 0;
    // Next fills a buffer of Event, so another event size would be misread. When the size cannot
    // be queried, the layout of Event is assumed.
    if (SUCCEEDED(events_->GetEventSize(&size)) && size != static_cast<LONG>(sizeof(Event)))
        Fail("the enumeration's events have " + std::to_string(size) + " bytes, not " +
                 std::to_string(sizeof(Event)),
             E_INVALIDARG);
    Restart();
}

EventInterpStage::~EventInterpStage()
{
    if (enumeration_)
        enumeration_->End();
}

void EventInterpStage::Fail(const std::string& problem, HRESULT hr) const
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    throw CalcError(name_ + " in block " + std::to_string(block_) + ": " + problem + " (" + code + ")", hr);
}

void EventInterpStage::Restart()
{
    position_ = 0;
    value_ = NoValue;
    exhausted_ = false;
    if (const HRESULT hr = enumeration_->Begin(block_, 0, nullptr, context_, dt_, 0); FAILED(hr))
        Fail("the enumeration cannot begin", hr);
}

std::size_t EventInterpStage::Produce(float* out, std::size_t count)
{
    // The inner min keeps the subtraction from wrapping below zero. With length 1000, position 900
    // and count 256, n is 100; at the end of the block it is 0.
    const std::size_t n = std::min(count, length_ - std::min(position_, length_));
    const std::size_t end = position_ + n;
    std::size_t filled = position_; // out[k - position_] is written for k < filled
    const auto fillTo = [&](std::size_t to) {
        to = std::min(to, end);
        if (to > filled) {
            std::fill(out + (filled - position_), out + (to - position_), value_);
            filled = to;
        }
    };
    // The enumeration counts in LONG, so the end is capped at the largest LONG before it is
    // converted.
    const LONG endPosition = static_cast<LONG>(std::min<std::size_t>(end, std::numeric_limits<LONG>::max()));
    LONG complete = static_cast<LONG>(position_); // the events are complete up to here
    // Runs until the enumeration has accounted for all positions before the end, which can take
    // several reads when events are dense, or none.
    while (!exhausted_ && complete < endPosition) {
        LONG got = 0;
        LONG last = 0;
        const HRESULT hr = events_->Next(static_cast<LONG>(buffer_.size() * sizeof(Event)), endPosition,
                                         buffer_.data(), &got, &last);
        if (FAILED(hr))
            Fail("reading events failed", hr);
        // Checked before the loop below uses the count to index the buffer.
        if (got < 0 || static_cast<std::size_t>(got) > buffer_.size())
            Fail("the enumeration reported " + std::to_string(got) + " events", E_UNEXPECTED);
        for (LONG i = 0; i < got; ++i) {
            const Event& e = buffer_[static_cast<std::size_t>(i)];
            // An event exactly at filled is accepted, so of two events at one position the later
            // one wins: nothing has been written between them.
            if (e.position < 0 || static_cast<std::size_t>(e.position) < filled)
                Fail("an event at " + std::to_string(e.position) + " came after position " +
                         std::to_string(filled),
                     E_UNEXPECTED);
            if (static_cast<std::size_t>(e.position) >= end)
                Fail("an event at " + std::to_string(e.position) + " lies beyond the end asked, " +
                         std::to_string(end),
                     E_UNEXPECTED);
            // The old value must be written up to the event before it is replaced. For a read of 0
            // to 10 with events 1.0 at 3 and 2.0 at 7, samples 0 to 2 are NaN, 3 to 6 are 1.0 and,
            // after the final fill, 7 to 9 are 2.0.
            fillTo(static_cast<std::size_t>(e.position));
            value_ = static_cast<float>(e.value);
        }
        if (hr == S_FALSE) {
            exhausted_ = true; // no more events in this block
            break;
        }
        // Without this check, an enumeration that keeps succeeding with no events and no advance
        // would loop forever.
        if (got == 0 && last <= complete)
            Fail("the enumeration makes no progress at position " + std::to_string(complete), E_UNEXPECTED);
        // The maximum keeps the mark from moving back when a read delivers events but reports a
        // smaller last position.
        complete = std::max(complete, last);
    }
    fillTo(end);
    position_ = end;
    return n;
}

} // namespace hostcalc
