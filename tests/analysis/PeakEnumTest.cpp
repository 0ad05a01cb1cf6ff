// The peak enumeration over a scripted QRS energy signal: which candidates become events, and that the
// answer does not depend on how the host portions its calls.
#include "analysis/CalcEvent.h"
#include "analysis/PeakEnum.h"
#include "core/COMPtr.h"
#include "core/String.h"

#include "tests/common/VtableSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using CalcEnums::PeakEnum;

namespace {

// A sample stream over a vector, optionally with the 64-bit seek interface. Counts how it was moved.
class FakeStream final : public ISampleStream, public ISampleSeek64 {
public:
    // The starting position is set directly and is not counted as a seek or skip, so the counters
    // show only moves made by the enumeration.
    FakeStream(std::vector<float> samples, LONG position, bool seekable)
        : samples_(std::move(samples)), position_(position), seekable_(seekable)
    {
    }

    // Both bases derive from IUnknown, so a request for IUnknown must be answered through one
    // fixed base, here ISampleStream. COM compares that pointer to decide whether two interfaces
    // belong to the same object.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_ISampleStream)
            *out = static_cast<ISampleStream*>(this);
        else if (iid == IID_ISampleSeek64 && seekable_)
            *out = static_cast<ISampleSeek64*>(this);
        else {
            *out = nullptr;
            // A stream built without seeking also ends up here for ISampleSeek64, which forces the
            // caller to fall back on Skip.
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    // The new count is copied to a local because references_ no longer exists once the object has
    // deleted itself.
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --references_;
        if (n == 0)
            delete this;
        return n;
    }

    // Moves relative to the current position, and count may be negative. The target is clamped to
    // the samples, and S_FALSE reports a shortened move: at 390 of 400, a skip of 20 moves 10.
    STDMETHODIMP Skip(LONG count, LONG* skipped) override
    {
        ++skips;
        const LONG target = std::clamp<LONG>(position_ + count, 0, Size());
        *skipped = target - position_;
        position_ = target;
        return *skipped == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP GetPosition(LONG* position) override
    {
        *position = position_;
        return S_OK;
    }
    STDMETHODIMP IsComplete(VARIANT_BOOL* complete) override
    {
        *complete = VARIANT_TRUE;
        return S_OK;
    }
    // Hands out what is left when fewer than count samples remain and answers S_FALSE. At the very
    // end that means zero samples, not an error.
    STDMETHODIMP Read(LONG count, float* buffer, LONG* read) override
    {
        const LONG n = std::min(count, Size() - position_);
        std::copy_n(samples_.begin() + position_, n, buffer);
        position_ += n;
        *read = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Clone(ISampleStream**) override { return E_NOTIMPL; }

    // Clamps while the position is still 64 bits wide, so the narrowing to LONG cannot change the
    // value.
    STDMETHODIMP Seek(LONGLONG position) override
    {
        ++seeks;
        position_ = static_cast<LONG>(std::clamp<LONGLONG>(position, 0, Size()));
        return S_OK;
    }

    LONG Position() const { return position_; }
    ULONG References() const { return references_; }
    int seeks = 0;
    int skips = 0;

private:
    // Private, so an instance can live only on the heap and go away only through Release.
    ~FakeStream() = default;
    LONG Size() const { return static_cast<LONG>(samples_.size()); }

    std::vector<float> samples_;
    LONG position_;
    bool seekable_;
    // The creator owns this first reference. Tests therefore expect 1 when nobody else holds the
    // stream, and must release it themselves.
    ULONG references_ = 1;
};

// The part of a CalcEvent that the scan tests compare; the reserved field is checked separately in
// one test.
struct Event {
    LONG position;
    double value;
    // Compares the value exactly. The signal holds floats, so an expected height without an exact
    // binary form has to be written as a widened float, as in double{4.0001f}.
    friend bool operator==(const Event&, const Event&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Event& e)
    {
        return out << "{" << e.position << ", " << e.value << "}";
    }
};

// A QRS energy signal: zeros with triangular pulses (peak at `at`, two samples either side) and plateaus.
struct Signal {
    std::vector<float> samples;

    explicit Signal(size_t length) : samples(length, 0.0f) {}
    // Writes five samples: Pulse(50, 10) gives about 3.33, 6.67, 10, 6.67, 3.33 at 48 to 52. It
    // overwrites and does not add. The peak needs two samples of room on both sides, as nothing
    // checks the bounds.
    Signal& Pulse(size_t at, float height)
    {
        for (int d = -2; d <= 2; ++d)
            samples[at + d] = height * (1.0f - static_cast<float>(std::abs(d)) / 3.0f);
        return *this;
    }
    // The end is exclusive, so Level(80, 81, 10) sets one sample. Calls apply in order: a Level
    // from 51 after Pulse(50, 10) replaces the falling side of the pulse, and a later Level can
    // put a spike into the plateau.
    Signal& Level(size_t from, size_t to, float value)
    {
        std::fill(samples.begin() + from, samples.begin() + to, value);
        return *this;
    }
    LONG Length() const { return static_cast<LONG>(samples.size()); }
};

// A peak enumeration begun on a fake stream: spacing 10 samples at dt 1 s unless told otherwise.
struct Scanner {
    KVT::COMPtr<PeakEnum> peaks;
    // A plain pointer that carries the Scanner's own reference, kept so that tests can look at the
    // position and the counters.
    FakeStream* stream;

    explicit Scanner(const Signal& signal, const wchar_t* spacing = L"10", LONG start = 0, bool seekable = true)
        : stream(new FakeStream(signal.samples, start, seekable))
    {
        // Attach takes over the reference the new object starts with; adding another would keep it
        // alive for good.
        peaks.Attach(new PeakEnum(nullptr));
        // The settings come before Begin, since Begin receives the sample interval that turns the
        // spacing into samples. With an interval of 1 s the text "10" means 10 samples.
        EXPECT_EQ(peaks->ParseSettings(spacing, nullptr), S_OK);
        // Goes through ISampleStream because a direct conversion to IUnknown would be ambiguous
        // between the two bases.
        IUnknown* input = static_cast<ISampleStream*>(stream);
        EXPECT_EQ(peaks->Begin(0, 1, &input, nullptr, 1.0, 0), S_OK);
    }
    // Gives back only the Scanner's own reference. The enumeration took another one in Begin and
    // may still hold it at this point, as peaks is destroyed after this body.
    ~Scanner() { stream->Release(); }

    // Events up to `end`, `perCall` at most per call, the end advancing by `endStep` when a call has
    // reached it.
    std::vector<Event> Events(LONG end, LONG perCall = 64, LONG endStep = 0)
    {
        std::vector<Event> events;
        std::vector<CalcEvent> buffer(perCall);
        // Without a step the whole range is offered at once. With step 37 and end 400 the scan
        // sees the ends 37, 74 and so on to 370, then 400.
        LONG reached = endStep > 0 ? std::min(endStep, end) : end;
        // The bound keeps a scan that makes no progress from hanging the test run.
        for (int guard = 0; guard < 100000; ++guard) {
            LONG count = -1;
            LONG last = -1;
            // The first argument is the buffer size in bytes, at 16 bytes per event, and not a
            // number of events.
            const HRESULT hr = peaks->Scan(perCall * 16, reached, buffer.data(), &count, &last);
            for (LONG i = 0; i < count; ++i)
                events.push_back({buffer[i].position, buffer[i].value});
            // A full buffer may have cut the call short, so the same end is offered again until a
            // call returns no events.
            if (count > 0)
                continue;
            // Only an empty call can finish the loop: either the scan answered something other
            // than S_OK, such as S_FALSE at the end of the input, or the last end has been used.
            if (hr != S_OK || reached == end)
                break;
            reached = std::min(end, reached + endStep);
        }
        return events;
    }
};

struct ScanCase {
    const char* name;
    Signal signal;
    std::vector<Event> expected;
    // Only the cases about halving tails and zero spacing override this default.
    const wchar_t* spacing = L"10";
};

// A candidate is reported only when a later rise judges it, so most signals close with a small
// pulse that is itself not reported. In the miss cases the first 100 sets a threshold the tens
// fail. The ninth miss makes SPK 10 and the threshold 0.4 x 10 = 4, so 5 passes but 3 does not.
// That further miss makes SPK 3 and the threshold 1.2, so 2 passes. A miss that resets the levels
// is not reported.
std::vector<ScanCase> ScanCases()
{
    // The threshold after the first accepted candidate of 10 is exactly 0.4 x 10 = 4.
    return {
        {"a lone candidate followed by silence is lost", Signal(400).Pulse(50, 10), {}},
        {"a later rise judges the waiting candidate", Signal(400).Pulse(50, 10).Pulse(200, 1), {{50, 10.0}}},
        {"of two equal candidates the first stays", Signal(400).Pulse(50, 10).Pulse(56, 10).Pulse(200, 1),
         {{50, 10.0}}},
        {"a strictly higher candidate replaces the first",
         Signal(400).Pulse(50, 10).Pulse(56, 10.5f).Pulse(200, 1), {{56, 10.5}}},
        {"a candidate equal to the threshold is rejected",
         Signal(400).Pulse(50, 10).Pulse(150, 4).Pulse(250, 10).Pulse(350, 1), {{50, 10.0}, {250, 10.0}}},
        {"a candidate just above the threshold is accepted",
         Signal(400).Pulse(50, 10).Pulse(150, 4.0001f).Pulse(250, 10).Pulse(350, 1),
         {{50, 10.0}, {150, double{4.0001f}}, {250, 10.0}}},
        {"a sample equal to half the running peak does not end it",
         Signal(400).Pulse(50, 10).Level(51, 90, 5).Level(80, 81, 10).Pulse(300, 1), {{50, 10.0}}},
        {"a sample below half the running peak ends it",
         Signal(400).Pulse(50, 10).Level(51, 90, 4.99f).Level(80, 81, 10).Pulse(300, 1), {{50, 10.0}, {80, 10.0}}},
        {"a running peak exactly the spacing past the candidate does not judge it",
         Signal(400).Pulse(50, 10).Level(60, 400, 0.5f), {}},
        {"a running peak one more sample past the candidate judges it",
         Signal(400).Pulse(50, 10).Level(61, 400, 0.5f), {{50, 10.0}}},
        {"eight misses in a row keep the levels",
         Signal(700).Pulse(50, 100).Pulse(100, 10).Pulse(150, 10).Pulse(200, 10).Pulse(250, 10).Pulse(300, 10)
             .Pulse(350, 10).Pulse(400, 10).Pulse(450, 10).Pulse(500, 5).Pulse(600, 1),
         {{50, 100.0}}},
        {"the ninth miss resets SPK to the candidate and NPK to 0",
         Signal(700).Pulse(50, 100).Pulse(100, 10).Pulse(150, 10).Pulse(200, 10).Pulse(250, 10).Pulse(300, 10)
             .Pulse(350, 10).Pulse(400, 10).Pulse(450, 10).Pulse(500, 10).Pulse(550, 5).Pulse(650, 1),
         {{50, 100.0}, {550, 5.0}}},
        {"every further miss resets the levels again",
         Signal(800).Pulse(50, 100).Pulse(100, 10).Pulse(150, 10).Pulse(200, 10).Pulse(250, 10).Pulse(300, 10)
             .Pulse(350, 10).Pulse(400, 10).Pulse(450, 10).Pulse(500, 10).Pulse(550, 3).Pulse(600, 2)
             .Pulse(700, 1),
         {{50, 100.0}, {600, 2.0}}},
        {"a tail that keeps halving after the peak is no new peak",
         Signal(400).Pulse(50, 10).Level(51, 52, 4.9f).Level(52, 53, 2.4f).Level(53, 54, 1.1f).Pulse(200, 1),
         {{50, 10.0}}, L"0"},
        {"a spacing of zero judges a candidate as soon as the running peak moves on",
         Signal(400).Pulse(50, 10).Pulse(60, 10).Pulse(200, 1), {{50, 10.0}, {60, 10.0}}, L"0"},
    };
}

TEST(PeakEnumScan, EdgeCasesGiveTheExpectedEvents)
{
    for (const ScanCase& c : ScanCases()) {
        SCOPED_TRACE(c.name);
        // A new scanner for every case, since position, candidate and levels carry over from one
        // call to the next.
        Scanner scanner(c.signal, c.spacing);
        EXPECT_EQ(scanner.Events(c.signal.Length()), c.expected);
    }
}

// Runs the same cases through small buffers and moving ends. The running peak, the waiting
// candidate and the levels must survive between calls, even when a call stops in the middle of a
// pulse.
TEST(PeakEnumScan, EventsDoNotDependOnHowTheCallsArePortioned)
{
    struct Portion {
        LONG perCall;
        LONG endStep;
    };
    // Covers one event per call over the full range, an end that advances by a single sample, and
    // uneven steps. Step 500 exceeds the 400-sample signals, where it acts as the full range, but
    // splits the longer ones in two.
    const Portion portions[] = {{1, 0}, {1, 1}, {2, 37}, {3, 32}, {1, 500}};
    for (const ScanCase& c : ScanCases()) {
        for (const Portion& p : portions) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(p.perCall) + " per call, end step " +
                         std::to_string(p.endStep));
            Scanner scanner(c.signal, c.spacing);
            EXPECT_EQ(scanner.Events(c.signal.Length(), p.perCall, p.endStep), c.expected);
        }
    }
}

TEST(PeakEnumScan, LastIsTheCandidateWhileSamplesWaitAndTheInputPositionAtItsEnd)
{
    Scanner scanner(Signal(400).Pulse(50, 10).Pulse(200, 1));
    CalcEvent event{};
    // Starting from -1 shows that Scan really writes both results, since 0 would be a plausible
    // answer.
    LONG count = -1;
    LONG last = -1;
    // Stopped by the end position inside a chunk: samples wait, last is the candidate.
    EXPECT_EQ(scanner.peaks->Scan(16, 100, &event, &count, &last), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(last, 50);
    // GetPosition must agree with the last value that Scan has just reported.
    LONG position = -1;
    EXPECT_EQ(scanner.peaks->GetPosition(&position), S_OK);
    EXPECT_EQ(position, 50);

    // Moving the end to 400 lets in the pulse around 200. Its rise begins at 198, more than 10
    // samples past 50, so the waiting candidate is judged and returned.
    EXPECT_EQ(scanner.peaks->Scan(16, 400, &event, &count, &last), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(event.position, 50);
    EXPECT_EQ(event.reserved, 0);
    // The rest of the block holds no judged candidate: the input's end is reported.
    EXPECT_EQ(scanner.peaks->Scan(16, 400, &event, &count, &last), S_FALSE);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(last, 400);
}

// An event takes 16 bytes, so 15 leave no room. That is no error, but no samples may be consumed
// either, or they would be lost to the next call. A null buffer that claims room is refused with
// E_POINTER.
TEST(PeakEnumScan, ABufferWithoutRoomForAnEventScansNothing)
{
    Scanner scanner(Signal(400).Pulse(50, 10).Pulse(200, 1));
    CalcEvent event{};
    LONG count = -1;
    LONG last = -1;
    EXPECT_EQ(scanner.peaks->Scan(15, 400, &event, &count, &last), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(scanner.stream->Position(), 0);
    EXPECT_EQ(scanner.peaks->Scan(16, 400, nullptr, &count, &last), E_POINTER);
}

// Covers both an empty input list and a list whose only entry is null. A Scan after the failed
// Begin must also fail, and must still set the count to 0 so that a caller's loop over events does
// nothing.
TEST(PeakEnumBegin, WithoutASampleStreamFailsAndScansNothing)
{
    KVT::COMPtr<PeakEnum> peaks;
    peaks.Attach(new PeakEnum(nullptr));
    IUnknown* none = nullptr;
    EXPECT_EQ(peaks->Begin(0, 0, nullptr, nullptr, 0.001, 0), E_FAIL);
    EXPECT_EQ(peaks->Begin(0, 1, &none, nullptr, 0.001, 0), E_FAIL);
    CalcEvent event{};
    LONG count = -1;
    LONG last = -1;
    EXPECT_EQ(peaks->Scan(16, 1000, &event, &count, &last), E_FAIL);
    EXPECT_EQ(count, 0);
}

// Zero, negative, NaN and infinite intervals are all refused, since the spacing in samples comes
// from dividing by this number.
TEST(PeakEnumBegin, RefusesASampleIntervalThatIsNotAPositiveNumber)
{
    const double bad[] = {0.0, -0.001, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double dt : bad) {
        SCOPED_TRACE(dt);
        FakeStream* stream = new FakeStream(std::vector<float>(100), 0, true);
        IUnknown* input = static_cast<ISampleStream*>(stream);
        KVT::COMPtr<PeakEnum> peaks;
        peaks.Attach(new PeakEnum(nullptr));
        EXPECT_EQ(peaks->Begin(0, 1, &input, nullptr, dt, 0), E_INVALIDARG);
        // The stream starts with one reference held by the test, so 1 means that the failed Begin
        // left none of its own behind.
        EXPECT_EQ(stream->References(), 1u) << "the input is not kept";
        stream->Release();
    }
}

// The spacing is divided by the sample interval and cut, not rounded: 0.3 s at 360 Hz falls just
// short of 108 and gives 107. A negative spacing becomes 0, and 1e12 / 0.001 = 1e15 stops at the
// int32 maximum.
TEST(PeakEnumBegin, SpacingIsTheTruncatedMinimumSpacingClampedToInt32)
{
    struct Case {
        const wchar_t* text;
        double dt;
        int32_t spacing;
    };
    const Case cases[] = {
        {L"0.3", 0.001, 300},
        {L"0.3", 1.0 / 360, 107}, // 107.99999999999999 samples
        {L"-1", 0.001, 0},
        {L"1e12", 0.001, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)) + " at " + std::to_string(c.dt));
        FakeStream* stream = new FakeStream(std::vector<float>(10), 0, true);
        IUnknown* input = static_cast<ISampleStream*>(stream);
        KVT::COMPtr<PeakEnum> peaks;
        peaks.Attach(new PeakEnum(nullptr));
        // Parsing accepts -1 and 1e12 as they are; the limits apply only when Begin converts to
        // samples.
        ASSERT_EQ(peaks->ParseSettings(c.text, nullptr), S_OK);
        ASSERT_EQ(peaks->Begin(0, 1, &input, nullptr, c.dt, 0), S_OK);
        EXPECT_EQ(peaks->Spacing(), c.spacing);
        stream->Release();
    }
}

// The whole text must be one finite number, with blanks and tabs allowed around it. A decimal
// comma, trailing characters, a second number, nan and an overflowing exponent are refused.
TEST(PeakEnumSettings, ParsesOneNumberInTheClassicLocale)
{
    struct Case {
        const wchar_t* text;
        HRESULT result;
        double spacing; // after parsing, from a spacing of 0.5 before
    };
    const Case cases[] = {
        {L"0.3", S_OK, 0.3},
        {L" \t0.25\t\n", S_OK, 0.25},
        {L"1e-2", S_OK, 0.01},
        {L"", E_INVALIDARG, 0.5},
        {L"abc", E_INVALIDARG, 0.5},
        {L"0.3x", E_INVALIDARG, 0.5},
        {L"0,3", E_INVALIDARG, 0.5},
        {L"0.3 0.4", E_INVALIDARG, 0.5},
        {L"nan", E_INVALIDARG, 0.5},
        {L"1e999", E_INVALIDARG, 0.5},
        {nullptr, E_INVALIDARG, 0.5},
    };
    for (const Case& c : cases) {
        // A null text needs its own branch, as building a std::wstring from a null pointer is
        // undefined.
        SCOPED_TRACE(c.text != nullptr ? ::testing::PrintToString(std::wstring(c.text)) : "null");
        KVT::COMPtr<PeakEnum> peaks;
        peaks.Attach(new PeakEnum(nullptr));
        // Sets a known value first, so that a refused text can be seen to leave the earlier
        // spacing of 0.5 in place.
        ASSERT_EQ(peaks->ParseSettings(L"0.5", nullptr), S_OK);
        // Starts from a value that is neither outcome, which shows that the flags are also cleared
        // to 0 on failure.
        ULONG flags = 99;
        EXPECT_EQ(peaks->ParseParameters(c.text, &flags), c.result);
        EXPECT_EQ(flags, c.result == S_OK ? CALCENUM_PARAMETERS_PARSED : 0u);
        EXPECT_EQ(peaks->MinimumSpacing(), c.spacing);
    }
}

// Formatting can lose digits: 0.333333333 comes back as 0.333333, so text that is parsed,
// formatted and parsed again may give a slightly different spacing. Large values switch to
// exponent form.
TEST(PeakEnumSettings, FormatsTheMinimumSpacingWithSixSignificantDigits)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* formatted;
    };
    const Case cases[] = {{L"0.3", L"0.3"}, {L"0.333333333", L"0.333333"}, {L"1234567", L"1.23457e+06"}};
    for (const Case& c : cases) {
        KVT::COMPtr<PeakEnum> peaks;
        peaks.Attach(new PeakEnum(nullptr));
        ASSERT_EQ(peaks->ParseSettings(c.text, nullptr), S_OK);
        KVT::String text;
        ASSERT_EQ(peaks->FormatParameters(KVT::StringOutParam(text)), S_OK);
        EXPECT_STREQ(text.c_str(), c.formatted);
    }
}

// Seek takes an absolute position. Without the 64-bit interface it has to be turned into a
// relative skip: +120 from 0, or -80 when the input was opened at 200.
TEST(PeakEnumSeek, MovesTheInputAndCountsFromThere)
{
    // Pulses at 50 (skipped over) and 150; the rise at 300 judges the one at 150.
    const Signal signal = Signal(400).Pulse(50, 10).Pulse(150, 10).Pulse(300, 1);
    struct Case {
        const char* name;
        bool seekable;
        LONG openedAt;
    };
    const Case cases[] = {
        {"through the 64-bit seek", true, 0},
        {"by skipping forward", false, 0},
        {"by skipping back", false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scanner scanner(signal, L"10", c.openedAt, c.seekable);
        EXPECT_EQ(scanner.peaks->Seek(120), S_OK);
        EXPECT_EQ(scanner.stream->Position(), 120);
        // The exact counts also show that Begin did not move the input and that only one of the
        // two ways was used.
        EXPECT_EQ(scanner.stream->seeks, c.seekable ? 1 : 0);
        EXPECT_EQ(scanner.stream->skips, c.seekable ? 0 : 1);
        // Positions stay absolute after the move: the event is at 150, not at 30 samples past the
        // seek target.
        EXPECT_EQ(scanner.Events(signal.Length()), (std::vector<Event>{{150, 10.0}}));
    }
}

// Begin takes over the position of an input that has already advanced. Counting from 0 instead
// would report the pulse at 30.
TEST(PeakEnumBegin, CountsFromWhereTheInputStands)
{
    Scanner scanner(Signal(400).Pulse(50, 10).Pulse(150, 10).Pulse(300, 1), L"10", 120);
    EXPECT_EQ(scanner.Events(400), (std::vector<Event>{{150, 10.0}}));
}

TEST(PeakEnumSkip, MovesBackOnlyAndAlwaysAnswersSFalse)
{
    const Signal signal = Signal(400).Pulse(50, 10).Pulse(150, 10).Pulse(300, 1);
    Scanner scanner(signal);
    // Scanning up to 200 yields only the pulse at 50, judged by the rise towards 150. The pulse at
    // 150 is still waiting for a later rise.
    EXPECT_EQ(scanner.Events(200).size(), 1u);
    // Read from the stream and not assumed to be 200, because samples are fetched in blocks and
    // the input may stand beyond the requested end.
    const LONG reached = scanner.stream->Position();
    EXPECT_EQ(scanner.peaks->Skip(ENUMEVENT_SKIP_FORWARD, 300, 0, 0), S_FALSE);
    EXPECT_EQ(scanner.stream->Position(), reached) << "a position after the counter changes nothing";
    // Going back moves the input itself, yet the answer is S_FALSE as before, so callers cannot
    // tell from the result whether anything moved.
    EXPECT_EQ(scanner.peaks->Skip(ENUMEVENT_SKIP_FORWARD, 100, 0, 0), S_FALSE);
    EXPECT_EQ(scanner.stream->Position(), 100);
    // Scanning goes on from 100 and finds the pulse at 150 again.
    EXPECT_EQ(scanner.Events(400), (std::vector<Event>{{150, 10.0}}));
}

// Uses raw pointers because the test counts references by hand: one from new, plus one for each
// successful QueryInterface.
TEST(PeakEnumUnknown, AnswersBothInterfacesOfOneObject)
{
    PeakEnum* peaks = new PeakEnum(nullptr);
    ICalcEnum* calc = peaks;
    void* out = nullptr;
    ASSERT_EQ(calc->QueryInterface(IID_IEnumEventEx, &out), S_OK);
    auto* events = static_cast<IEnumEventEx*>(out);
    EXPECT_NE(static_cast<void*>(events), static_cast<void*>(calc)) << "the second part is a sub-object";
    // Asking the second interface for IUnknown must lead back to the same pointer as the first, or
    // COM clients would take the two for different objects.
    ASSERT_EQ(events->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(calc));
    static_cast<IUnknown*>(out)->Release();
    ASSERT_EQ(events->QueryInterface(IID_ICalcEnum, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(calc));
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(events->QueryInterface(IID_ISampleStream, &out), E_NOINTERFACE);
    // A failed query must clear the pointer, which still holds the address from the previous
    // query.
    EXPECT_EQ(out, nullptr);
    // The two temporary references are already returned, leaving this one and the one from new.
    // The object is gone after the second release, so neither pointer may be used afterwards.
    EXPECT_EQ(events->Release(), 1u);
    EXPECT_EQ(calc->Release(), 0u);
}

// There is one Clone per interface, told apart by their arguments. Both return an object with a
// single reference owned by the caller, which is why Release answers 0 while the original lives
// on.
TEST(PeakEnumUnknown, ClonesAreNewObjectsWithTheSettings)
{
    KVT::COMPtr<PeakEnum> peaks;
    peaks.Attach(new PeakEnum(nullptr));
    ASSERT_EQ(peaks->ParseSettings(L"0.25", nullptr), S_OK);
    ICalcEnum* copy = nullptr;
    ASSERT_EQ(peaks->Clone(0, &copy), S_OK);
    EXPECT_EQ(static_cast<PeakEnum*>(copy)->MinimumSpacing(), 0.25);
    EXPECT_EQ(copy->Release(), 0u);
    IEnumEventEx* events = nullptr;
    ASSERT_EQ(peaks->Clone(&events), S_OK);
    LONG size = 0;
    EXPECT_EQ(events->GetEventSize(&size), S_OK);
    // This is the record size that callers use to compute the buffer size in bytes for Scan.
    EXPECT_EQ(size, 16);
    EXPECT_EQ(events->Release(), 0u);
}

// Follows the references through Begin and End. The context can be any COM object, so an empty
// FakeStream serves and its count can be read.
TEST(PeakEnumEnd, ReleasesTheInputAndTheContext)
{
    FakeStream* context = new FakeStream({}, 0, false);
    FakeStream* stream = new FakeStream(std::vector<float>(10), 0, true);
    IUnknown* input = static_cast<ISampleStream*>(stream);
    KVT::COMPtr<PeakEnum> peaks;
    peaks.Attach(new PeakEnum(nullptr));
    ASSERT_EQ(peaks->Begin(0, 1, &input, static_cast<ISampleStream*>(context), 0.004, 0), S_OK);
    // One reference is the test's own and one was added by Begin.
    EXPECT_EQ(stream->References(), 2u);

    double dt = 0;
    IUnknown* given = nullptr;
    EXPECT_EQ(peaks->GetSampleInterval(&dt, &given), S_OK);
    EXPECT_EQ(dt, 0.004);
    EXPECT_EQ(given, static_cast<ISampleStream*>(context));
    // GetSampleInterval hands out the context with a reference for the caller. Without this
    // release the count after End would be 2.
    given->Release();
    VARIANT_BOOL complete = VARIANT_FALSE;
    // The cast picks the IEnumEventEx side of the object. While the input is held, the answer
    // comes from the fake stream, which reports itself complete.
    EXPECT_EQ(static_cast<IEnumEventEx*>(peaks.Get())->IsComplete(&complete), S_OK);
    EXPECT_EQ(complete, VARIANT_TRUE) << "asked of the input";

    EXPECT_EQ(peaks->End(), S_OK);
    // End must return both references at once and not wait for the enumeration to be destroyed,
    // since peaks is still alive here.
    EXPECT_EQ(stream->References(), 1u);
    EXPECT_EQ(context->References(), 1u);
    // Without an input there is nothing left to ask, so the call fails and does not repeat the
    // earlier answer.
    EXPECT_EQ(static_cast<ICalcEnum*>(peaks.Get())->IsComplete(&complete), E_FAIL);
    stream->Release();
    context->Release();
}

// COM callers reach a method by its index in the vtable, so the order of declaration is part of
// the binary contract. Slots 0 to 2 belong to IUnknown, which makes 3 the first slot of an
// interface's own. Inserting or moving a method shifts those after it and breaks callers that were
// already built.
TEST(CalcEnumInterfaces, OperationsSitInTheirSlots)
{
    struct Case {
        const char* operation;
        size_t slot;
        size_t expected;
    };
    const Case cases[] = {
        {"ICalcEnum::GetTypeId", SlotOf(&ICalcEnum::GetTypeId), 3},
        {"ICalcEnum::ParseParameters", SlotOf(&ICalcEnum::ParseParameters), 5},
        {"ICalcEnum::Clone", SlotOf(&ICalcEnum::Clone), 7},
        {"ICalcEnum::Begin", SlotOf(&ICalcEnum::Begin), 8},
        {"ICalcEnum::Seek", SlotOf(&ICalcEnum::Seek), 9},
        {"ICalcEnum::End", SlotOf(&ICalcEnum::End), 10},
        {"ICalcEnum::GetFlags", SlotOf(&ICalcEnum::GetFlags), 11},
        {"ICalcEnum::GetSampleInterval", SlotOf(&ICalcEnum::GetSampleInterval), 14},
        {"ICalcEnum::GetEventClassId", SlotOf(&ICalcEnum::GetEventClassId), 16},
        {"ICalcEnum::IsComplete", SlotOf(&ICalcEnum::IsComplete), 17},
        {"IEnumEventEx::Next", SlotOf(&IEnumEventEx::Next), 3},
        {"IEnumEventEx::Skip", SlotOf(&IEnumEventEx::Skip), 4},
        {"IEnumEventEx::GetPosition", SlotOf(&IEnumEventEx::GetPosition), 5},
        {"IEnumEventEx::Clone", SlotOf(&IEnumEventEx::Clone), 7},
        {"IEnumEventEx::GetEventSize", SlotOf(&IEnumEventEx::GetEventSize), 8},
        {"IEnumEventEx::IsComplete", SlotOf(&IEnumEventEx::IsComplete), 11},
        {"ISampleStream::Read", SlotOf(&ISampleStream::Read), 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.operation;
}

} // namespace
