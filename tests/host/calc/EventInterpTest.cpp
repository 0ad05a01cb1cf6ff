// eventinterp: its form in the expression language, and the stage that turns an enumeration's events into
// steps, read through a fake enumeration. The event function's name and parameters are checked against
// the registered classes by the calculation, not by the parser, so the parser needs no module here.
#include "host/calc/CalcError.h"
#include "host/calc/EventInterpStage.h"
#include "host/calc/ExpressionParser.h"

#include <gtest/gtest.h>

#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using hostcalc::CalcError;
using hostcalc::CalcFunction;
using hostcalc::EventInterpStage;
using hostcalc::ExpressionNode;
using hostcalc::ExpressionParser;

namespace {

// --- The parser ---

TEST(EventInterpParser, AcceptsAnEventFunctionCallWithBlanksAnywhere)
{
    // The three spellings cover no blanks, blanks around each token, and tabs with line breaks.
    // The second and third must give the same node as the first, so blanks may not leak into the
    // name or the parameter text. The third also shows that eventinterp is matched without regard
    // to case.
    for (const wchar_t* text : {L"eventinterp(ECGEvents(4))", L"  eventinterp ( ECGEvents ( 4 ) )  ",
                                L"EventInterp(\tECGEvents(\r\n4\n)\n)"}) {
        SCOPED_TRACE(platform::WideToUtf8(text));
        const ExpressionNode root = ExpressionParser::Parse(text);
        EXPECT_EQ(root.function, CalcFunction::EventInterp);
        // Fatal on purpose: the next line indexes the first argument, which would be out of range
        // if the parser had returned none.
        ASSERT_EQ(root.arguments.size(), 1u);
        const ExpressionNode& call = root.arguments[0];
        EXPECT_TRUE(call.IsEventCall());
        EXPECT_EQ(call.name, L"ECGEvents");
        EXPECT_EQ(call.parameters, std::vector<double>{4.0});
        // The parameter's text is kept beside its parsed value, without the blanks or line breaks
        // that stood around the 4.
        EXPECT_EQ(call.parameterText, L"4");
    }
}

TEST(EventInterpParser, RefusesOtherFormsNamingTheProblemAndItsPlace)
{
    // The place names where the offending token begins, or one past the last character when the
    // text ends early. In the first case Ch1 is taken as an event function name, so the complaint
    // falls on the bracket in column 16. A wrong argument count is reported at the start of the
    // call instead, hence 1:1 in the last case.
    const struct {
        const wchar_t* text;
        const char* message;
    } cases[] = {
        {L"eventinterp(Ch1)", "expected '(' after the event function name, found ')' at 1:16"},
        {L"eventinterp(ECGEvents(x))", "expected a number parameter of the event function, found 'x' at 1:23"},
        {L"Smooth(ECGEvents(1),3)", "unknown function 'ECGEvents' at 1:8"},
        {L"eventinterp(ECGEvents(4)", "expected ',' or ')', found the end of the expression at 1:25"},
        {L"eventinterp(ECGEvents(4", "expected ',' or ')', found the end of the expression at 1:24"},
        {L"eventinterp(ECGEvents(4), Ch1)", "eventinterp takes 1 argument, got 2 at 1:1"},
    };
    for (const auto& c : cases) {
        // Stays in place if Parse throws nothing, so a text accepted by mistake shows up as a
        // readable mismatch.
        std::string message = "(accepted)";
        try {
            ExpressionParser::Parse(c.text);
        } catch (const CalcError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << platform::WideToUtf8(c.text);
    }
}

// --- The stage ---

using Event = EventInterpStage::Event;

// An enumeration over a fixed list of events of one block, read as an offline enumeration answers: events
// before the end asked, at most perRead of them a call, then S_FALSE with last 2147483647 once the list
// is exhausted. Lives on the stack; the test checks that the stage gives back every reference.
class FakeEnumeration final : public ICalcEnum, public IEnumEventEx {
public:
    // The default for perRead leaves the caller's buffer as the only limit on how many events one
    // read delivers.
    explicit FakeEnumeration(std::vector<Event> list, std::size_t perRead = SIZE_MAX)
        : events(std::move(list)), perRead(perRead)
    {
    }

    std::vector<Event> events;
    std::size_t perRead;
    // A failure code set here makes each Next fail before it writes an event; S_OK leaves reading
    // normal.
    HRESULT failNext = S_OK;
    // What GetEventSize reports, separate from the real size so a test can claim another layout
    // without changing the events.
    LONG eventSize = sizeof(Event);
    int begins = 0;
    int ends = 0;
    int reads = 0;
    std::size_t delivered = 0; // events written, over all reads
    // Starts at 1 for the test's own hold on the object, so a balanced user brings it back to
    // exactly 1.
    LONG refCount = 1;

    // Both interfaces derive from IUnknown, so the cast has to name one of them. IUnknown is
    // answered through the ICalcEnum base, which gives one stable identity pointer as COM
    // requires.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_ICalcEnum)
            *out = static_cast<ICalcEnum*>(this);
        else if (iid == IID_IEnumEventEx)
            *out = static_cast<IEnumEventEx*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refCount); }
    // Only counts and never deletes, since the object is on the stack. AddRef and Release override
    // the methods of both bases, so references taken through either interface share one count.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refCount); }

    // ICalcEnum
    STDMETHODIMP GetTypeId(HostId*) override { return E_NOTIMPL; }
    STDMETHODIMP GetClassObject(IHFWClassObject**) override { return E_NOTIMPL; }
    STDMETHODIMP ParseParameters(LPCOLESTR, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP FormatParameters(KVT::IKVTString**) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(LONG_PTR, ICalcEnum**) override { return E_NOTIMPL; }
    // Rewinds to the first event, which is what lets a restarted stage read the same list again.
    // The block, range and inputs are ignored because the list stands for whichever block is
    // asked.
    STDMETHODIMP Begin(LONG, LONG, IUnknown* const*, IUnknown*, double, LONG online) override
    {
        EXPECT_EQ(online, 0);
        ++begins;
        next_ = 0;
        return S_OK;
    }
    STDMETHODIMP Seek(LONG) override { return E_NOTIMPL; }
    // S_FALSE is a success code, so a caller that tests with FAILED carries on, while one that
    // compares with S_OK would see a problem.
    STDMETHODIMP End() override
    {
        ++ends;
        return S_FALSE;
    }
    STDMETHODIMP GetFlags(LONG_PTR, LONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved12(LONG_PTR, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP Reserved13(LONG_PTR, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP GetSampleInterval(double*, IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved15(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetEventClassId(HostId*) override { return E_NOTIMPL; }
    STDMETHODIMP IsComplete(VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IEnumEventEx
    STDMETHODIMP Next(LONG bytes, LONG end, void* buffer, LONG* count, LONG* last) override
    {
        // Counted before the failure check, so failed reads are included.
        ++reads;
        *count = 0;
        if (FAILED(failNext))
            return failNext;
        // The buffer size arrives in bytes: with 16-byte events, 64 bytes hold four, and a perRead
        // of 3 then lowers that to three.
        const std::size_t room = std::min(static_cast<std::size_t>(bytes) / sizeof(Event), perRead);
        auto* out = static_cast<Event*>(buffer);
        // One past the position of the last event delivered by this call, which is how far the
        // caller may consider the events known.
        LONG reached = 0;
        for (std::size_t n = 0; n < room; ++n) {
            if (next_ == events.size()) {
                *last = std::numeric_limits<LONG>::max();
                return S_FALSE;
            }
            // An event at or past the end is left unconsumed: next_ stays on it, so a later call
            // with a larger end delivers it.
            if (events[next_].position >= end) {
                *last = end;
                return S_OK;
            }
            out[(*count)++] = events[next_];
            ++delivered;
            reached = events[next_++].position + 1;
        }
        // The loop can also stop because the room ran out just as the last event was delivered.
        // Checking again reports the exhaustion now instead of costing the caller another, empty
        // read.
        if (next_ == events.size()) {
            *last = std::numeric_limits<LONG>::max();
            return S_FALSE;
        }
        *last = std::min(reached, end);
        // More events remain, so the caller must read on from the position in last. For events at
        // 3, 10 and 17 with perRead 3 and an end of 300, last is 18.
        return S_OK;
    }
    STDMETHODIMP Skip(LONG, LONG, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetPosition(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved6(LONG_PTR, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IEnumEventEx**) override { return E_NOTIMPL; }
    STDMETHODIMP GetEventSize(LONG* bytes) override
    {
        *bytes = eventSize;
        return S_OK;
    }
    STDMETHODIMP Reserved9(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved10(LONG*) override { return E_NOTIMPL; }

private:
    // Index of the first event not yet delivered. It persists between calls of Next, and Begin
    // sets it back to 0.
    std::size_t next_ = 0;
};

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// What the stage must make of events over length samples: each value from its position to the next
// event, NaN before the first.
std::vector<float> Steps(const std::vector<Event>& events, std::size_t length)
{
    std::vector<float> out(length, NaN);
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The last event has no successor, so its value runs to the end of the block. Events at
        // 10, 40 and 70 over 100 samples fill 10 to 39, 40 to 69 and 70 to 99, leaving 0 to 9 NaN.
        // Positions must ascend and stay within length.
        const auto to = i + 1 < events.size() ? static_cast<std::size_t>(events[i + 1].position) : length;
        std::fill(out.begin() + events[i].position, out.begin() + static_cast<std::ptrdiff_t>(to),
                  static_cast<float>(events[i].value));
    }
    return out;
}

// The whole block, asked for in pieces of chunk samples.
std::vector<float> ReadAll(EventInterpStage& stage, std::size_t length, std::size_t chunk)
{
    std::vector<float> out;
    std::vector<float> piece(chunk);
    while (!stage.Ended()) {
        const std::size_t got = stage.Produce(piece.data(), chunk);
        // The final piece may be short: 2100 samples in pieces of 97 give 21 full pieces and one
        // of 63.
        EXPECT_EQ(got, std::min(chunk, length - out.size()));
        // The check above does not stop the function, so without this exit a stage that delivers
        // nothing yet never reports its end would loop forever.
        if (got == 0)
            break;
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return out;
}

void ExpectSame(const std::vector<float>& got, const std::vector<float>& expected)
{
    // Must come first and be fatal, as the loop indexes both vectors by the length of got.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        // NaN compares unequal even to itself, so expected gaps need their own test.
        if (std::isnan(expected[k]))
            ASSERT_TRUE(std::isnan(got[k])) << "sample " << k << " is " << got[k] << ", not NaN";
        else
            ASSERT_EQ(got[k], expected[k]) << "sample " << k;
    }
}

std::vector<Event> EveryNth(std::size_t count, int32_t first, int32_t step)
{
    // Event i has the value i + 0.5, so neighbours differ and a step held too long or too short is
    // noticed. These values convert to float exactly.
    std::vector<Event> events;
    for (std::size_t i = 0; i < count; ++i)
        events.push_back({first + static_cast<int32_t>(i) * step, 0, 0.5 + static_cast<double>(i)});
    return events;
}

TEST(EventInterpStage, HoldsEachEventsValueUntilTheNext)
{
    // The table varies the events, the read limit and the chunk independently. With 40 events at
    // three a read, at least 14 reads are needed; a chunk of 7 or 1 makes a held value carry over
    // from one Produce to the next.
    const struct {
        const char* name;
        std::vector<Event> events;
        std::size_t length;
        std::size_t perRead; // events the enumeration gives a call at most
        std::size_t chunk;   // samples asked of the stage a call
    } cases[] = {
        {"one block, one read", {{10, 0, 0.8}, {40, 0, 1.2}, {70, 0, 0.9}}, 100, SIZE_MAX, 100},
        {"more events than one read holds", EveryNth(700, 5, 10), 7003, SIZE_MAX, 7003},
        {"a few events a read", EveryNth(40, 3, 7), 300, 3, 300},
        {"no events", {}, 50, SIZE_MAX, 50},
        {"an event at position 0", {{0, 0, 2.0}, {25, 0, 3.0}}, 50, SIZE_MAX, 50},
        {"an event at the last sample", {{10, 0, 2.0}, {49, 0, 3.0}}, 50, SIZE_MAX, 50},
        {"a value that is NaN", {{5, 0, 1.0}, {9, 0, std::nan("")}, {20, 0, 4.0}}, 30, SIZE_MAX, 30},
        {"small chunks, adjacent events", {{3, 0, 1.0}, {10, 0, 2.0}, {11, 0, 3.0}, {30, 0, 4.0}}, 40, 2, 7},
        {"one sample at a time", {{0, 0, 1.0}, {1, 0, 2.0}, {5, 0, 3.0}, {9, 0, 5.0}}, 10, 1, 1},
        {"chunks across many reads", EveryNth(700, 0, 3), 2100, SIZE_MAX, 97},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEnumeration fake(c.events, c.perRead);
        {
            // The inner scope destroys the stage before the End count and the references are
            // checked.
            EventInterpStage stage(KVT::COMPtr<ICalcEnum>(&fake), 0, c.length, nullptr, 0.002, "ECGEvents");
            const std::vector<float> expected = Steps(c.events, c.length);
            ExpectSame(ReadAll(stage, c.length, c.chunk), expected);
            // After the end nothing may be written, so even a null buffer is acceptable here.
            EXPECT_EQ(stage.Produce(nullptr, 10), 0u);

            // Restart begins the block again and gives the same samples.
            stage.Restart();
            EXPECT_FALSE(stage.Ended());
            ExpectSame(ReadAll(stage, c.length, c.length), expected);
            EXPECT_EQ(fake.begins, 2);
        }
        // The block was begun twice but ended once in total, so Restart does not add an End of its
        // own.
        EXPECT_EQ(fake.ends, 1);
        EXPECT_EQ(fake.refCount, 1); // every reference given back
    }
}

TEST(EventInterpStage, ReadsTheEnumerationOnlyAsFarAsTheSamplesAsked)
{
    FakeEnumeration fake(EveryNth(100, 0, 10));
    EventInterpStage stage(KVT::COMPtr<ICalcEnum>(&fake), 0, 1000, nullptr, 0.002, "ECGEvents");
    std::vector<float> out(1000);
    ASSERT_EQ(stage.Produce(out.data(), 25), 25u);
    // Samples 0 to 24 were asked, and the last event before 25 is the one at 20 with value 2.5.
    EXPECT_EQ(out[24], 2.5f);
    EXPECT_EQ(fake.reads, 1);
    EXPECT_EQ(fake.delivered, 3u); // the events at 0, 10 and 20: the one at 30 lies beyond
    ASSERT_EQ(stage.Produce(out.data(), 975), 975u);
    // The second call writes from the start of the buffer again, so index 974 is sample 999 of the
    // block, held from the event at 990.
    EXPECT_EQ(out[974], 99.5f);
}

TEST(EventInterpStage, AFaultyEnumerationIsAnErrorNamingTheFunctionAndBlock)
{
    const struct {
        const char* name;
        std::vector<Event> events;
        HRESULT failNext;
        LONG eventSize;
        const char* message;
    } cases[] = {
        {"events out of order", {{20, 0, 1.0}, {10, 0, 2.0}}, S_OK, 16,
         "ECGEvents in block 3: an event at 10 came after position 20"},
        {"a failed read", {{5, 0, 1.0}}, E_FAIL, 16, "ECGEvents in block 3: reading events failed (0x80004005)"},
        {"events of another size", {}, S_OK, 12, "ECGEvents in block 3: the enumeration's events have 12 bytes, not 16"},
        {"an event at a negative position", {{-1, 0, 1.0}}, S_OK, 16, "ECGEvents in block 3: an event at -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEnumeration fake(c.events);
        fake.failNext = c.failNext;
        fake.eventSize = c.eventSize;
        std::string message = "(no error)";
        try {
            // Construction sits inside the try together with Produce, so the case passes whichever
            // of the two raises the error.
            EventInterpStage stage(KVT::COMPtr<ICalcEnum>(&fake), 3, 100, nullptr, 0.002, "ECGEvents");
            std::vector<float> out(100);
            stage.Produce(out.data(), out.size());
        } catch (const CalcError& e) {
            message = e.what();
        }
        // Only the beginning has to match, which allows further text after the expected part.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // References must be given back on the error path too, after the exception has unwound the
        // stage.
        EXPECT_EQ(fake.refCount, 1);
    }
}

} // namespace
