// The beat detector in the stand-in host, with a calculation class whose calculations hand out a scripted
// QRS energy signal: what the detector asks of the host, how it refines candidates on the raw samples, and
// what it yields when the host cannot give it a calculation.
#include "tests/common/FakeClassObject.h"
#include "DetectorHost.h"

#include "analysis/BeatDetector.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Each value names the call at which the fake host gives up, in the order the calls come.
// NoCalcClass and CreateCalculation fail before a calculation exists, SetParameters and Begin in a
// calculation that has already been made.
enum class Failure { None, NoCalcClass, CreateCalculation, SetParameters, Begin };

// Shared by the test and the fakes through a shared_ptr, so the counts can still be read after a
// calculation has deleted itself. `live` rises in its constructor and falls in its destructor.
// `input` and `context` hold no reference and serve only to compare addresses.
struct CalcLog {
    std::vector<std::wstring> expressions;
    int live = 0;
    int ended = 0;
    LONG block = -1;
    LONG inputCount = -1;
    IUnknown* input = nullptr;
    IUnknown* context = nullptr;
    double dt = 0.0;
};

constexpr GUID FakeCategory = "{5D0E3C1B-7A24-4E6F-9B1D-2C8F4A6E0B93}"_guid;

// A calculation whose output is a stream the test supplies.
class FakeCalculation final : public IHostCalculation {
public:
    FakeCalculation(std::shared_ptr<CalcLog> log, KVT::COMPtr<ISampleStream> output, Failure failure)
        : log_(std::move(log)), output_(std::move(output)), failure_(failure)
    {
        ++log_->live;
    }

    // The output stream can be had only between a successful Begin and End, so a caller that asks
    // for it too early gets E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IHostCalculation)
            *out = static_cast<IHostCalculation*>(this);
        else if (iid == IID_ISampleStream && begun_)
            *out = output_.Get();
        if (*out == nullptr)
            return E_NOINTERFACE;
        // The reference is taken through the pointer handed out, not with this object's own
        // AddRef, because the output stream is a separate object with its own count.
        static_cast<IUnknown*>(*out)->AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because `references_` is gone once `delete this` has
        // run.
        const ULONG n = --references_;
        if (n == 0)
            delete this;
        return n;
    }
    // The expression is logged before the failure is decided, so a refused expression still counts
    // as one in the log.
    STDMETHODIMP SetParameters(KVT::IKVTString* expression, ULONG* flags) override
    {
        KVT::String text;
        text.CopyFrom(expression);
        log_->expressions.emplace_back(text.c_str());
        if (flags != nullptr)
            *flags = 0;
        return failure_ == Failure::SetParameters ? E_INVALIDARG : S_OK;
    }
    // The arguments are logged even when Begin is to fail; only `begun_`, which opens access to
    // the output stream, depends on success.
    STDMETHODIMP Begin(LONG block, LONG inputCount, IUnknown** inputs, IUnknown* context, double dt,
                       LONG) override
    {
        log_->block = block;
        log_->inputCount = inputCount;
        log_->input = inputCount > 0 ? inputs[0] : nullptr;
        log_->context = context;
        log_->dt = dt;
        if (failure_ == Failure::Begin)
            return E_INVALIDARG;
        begun_ = true;
        return S_OK;
    }
    STDMETHODIMP End() override
    {
        ++log_->ended;
        begun_ = false;
        return S_OK;
    }

private:
    // Private, so that only Release can destroy the object; a local variable or an outside delete
    // does not compile.
    ~FakeCalculation() { --log_->live; }

    std::shared_ptr<CalcLog> log_;
    KVT::COMPtr<ISampleStream> output_;
    Failure failure_;
    bool begun_ = false;
    // Starts at 1: the reference that CreateCalculation passes to its caller without a further
    // AddRef.
    ULONG references_ = 1;
};

// The calculation class filed under the channel-calculation key. With Failure::NoCalcClass it is not an
// IHostCalcClass at all, as if the host had none.
class FakeCalcClass final : public FakeClassObject, public IHostCalcClass {
public:
    // The class holds one output stream and passes it to each calculation it makes, so two runs on
    // the same detector read the same stream object.
    FakeCalcClass(std::shared_ptr<CalcLog> log, KVT::COMPtr<ISampleStream> output, Failure failure)
        : FakeClassObject(GetChannelCalcInterfaceKey(), &FakeCategory), log_(std::move(log)),
          output_(std::move(output)), failure_(failure)
    {
    }

    // IUnknown is answered through the IHFWClassObject base, since with two interface bases a
    // direct cast would be ambiguous. Under NoCalcClass the object can still be filed and found,
    // but the query for IHostCalcClass fails.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IHFWClassObject)
            *out = static_cast<IHFWClassObject*>(this);
        else if (iid == IID_IHostCalcClass && failure_ != Failure::NoCalcClass)
            *out = static_cast<IHostCalcClass*>(this);
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --references_;
        if (n == 0)
            delete this;
        return n;
    }
    // The failure value travels on into the calculation, which is where SetParameters and Begin
    // failures take effect. The new object's initial reference belongs to the caller.
    STDMETHODIMP CreateCalculation(IUnknown*, IHostCalculation** calculation) override
    {
        *calculation = nullptr;
        if (failure_ == Failure::CreateCalculation)
            return E_FAIL;
        *calculation = new FakeCalculation(log_, output_, failure_);
        return S_OK;
    }

private:
    ~FakeCalcClass() = default;

    std::shared_ptr<CalcLog> log_;
    KVT::COMPtr<ISampleStream> output_;
    Failure failure_;
    ULONG references_ = 1;
};

// Triangular pulses (peak at each position, two samples either side) of one height.
std::vector<float> Pulses(size_t length, const std::vector<int>& positions, float height = 10.0f)
{
    // With the default height a pulse reads 3.33, 6.67, 10, 6.67, 3.33. Positions must lie at
    // least 2 samples inside both ends, as the writes are not bounds-checked, and at least 5
    // apart, as a later pulse overwrites an earlier one instead of adding to it.
    std::vector<float> v(length, 0.0f);
    for (int at : positions)
        for (int d = -2; d <= 2; ++d)
            v[static_cast<size_t>(at + d)] = height * (1.0f - static_cast<float>(std::abs(d)) / 3.0f);
    return v;
}

// Single samples on a background of zeros, so the largest or smallest raw sample in a window is
// known by construction. Positions must be below `length`.
std::vector<float> Spikes(size_t length, const std::vector<std::pair<int, float>>& spikes)
{
    std::vector<float> v(length, 0.0f);
    for (const auto& [at, value] : spikes)
        v[static_cast<size_t>(at)] = value;
    return v;
}

// QRS width, minimum R-R interval, maximum PR plus pre-P and maximum RT in seconds, then the
// alignment, where 0 takes the raw maximum as R. At 1 ms per sample this gives c = 80 samples and
// a candidate spacing of 300.
constexpr wchar_t HumanSettings[] = L"0.08\t0.3\t0.36\t0.4\t0";

// The parts of a queued beat that the tests compare: position in samples from the block's start,
// interval in seconds, and class. Equality on the doubles is exact, so expected intervals are
// written as a sample difference times dt rather than as rounded decimals.
struct Beat {
    double position;
    double rr;
    int32_t beatClass;
    friend bool operator==(const Beat&, const Beat&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Beat& b)
    {
        return out << "{" << b.position << ", " << b.rr << ", " << b.beatClass << "}";
    }
};

// The detector over a document whose channel 0 is the raw signal; the filter calculation hands out
// channel 1 as its output.
class BeatDetectorHost : public ::testing::Test {
protected:
    // Builds everything afresh, log and detector included, so a test can call it once per case.
    // `raw` sets the block length that Run steps to, and `energy` should be just as long.
    void Prepare(const std::vector<float>& raw, const std::vector<float>& energy, double dt = 0.001,
                 Failure failure = Failure::None)
    {
        dt_ = dt;
        length_ = static_cast<int32_t>(raw.size());
        document_ = MakeDocument({raw, energy}, dt);
        log_ = std::make_shared<CalcLog>();
        auto* calcClass = new FakeCalcClass(log_, OpenBlockReader(document_.Get(), 1, 0), failure);
        FileCalcClass(calcClass);
        calcClass->Release(); // the registry keeps it
        detector_ = std::make_unique<BeatDetector>(document_.Get());
    }

    // Starts block 0 at `start` and steps to its end in steps of `step` samples; the beats queued.
    std::vector<Beat> Run(const wchar_t* settings, int32_t step = 1000, int32_t start = 0, bool withReader = true)
    {
        // Run does not call Stop, so the calculation is still alive when it returns; a test that
        // checks `live` has to stop the detector first.
        detector_->ParseSettings(settings);
        KVT::COMPtr<ISampleStream> reader;
        if (withReader)
            reader = OpenBlockReader(document_.Get(), 0, 0);
        detector_->Start(reader.Get(), Context(), start, 0, dt_);
        // The last step is cut to the block's length. From 1200 in steps of 1000 over 5000 samples
        // the ends are 2200, 3200, 4200 and 5000.
        for (int32_t end = start; end < length_;) {
            end = std::min(length_, end + step);
            lastStep_ = detector_->Step(end);
        }
        std::vector<Beat> beats;
        // Beats are taken only after the last step, so this also relies on the queue keeping them
        // across steps.
        for (; detector_->QueuedCount() > 0; detector_->PopFront()) {
            const BeatMetrics& b = detector_->Front();
            beats.push_back({b.position, b.rr, b.beatClass});
        }
        return beats;
    }

    // What the detector hands the calculation as the block's data object.
    IUnknown* Context() const { return static_cast<IPlexaDataDocument*>(document_.Get()); }

    double dt_ = 0.001;
    int32_t length_ = 0;
    // What the latest Step in Run returned. It starts as true so that a test expecting false on
    // its first run cannot pass without a Step.
    bool lastStep_ = true;
    KVT::COMPtr<hostrec::DataDocument> document_;
    std::shared_ptr<CalcLog> log_;
    std::unique_ptr<BeatDetector> detector_;
};

// Checks the handover at Start and the sample counts derived from the settings at 1 ms: 0.08 s
// gives a half window of 80 and a window of 160, and 0.3 s a spacing of 300.
TEST_F(BeatDetectorHost, StartHandsTheHostTheFilterAndTheEnumerationTheSpacing)
{
    Prepare(std::vector<float>(5000), Pulses(5000, {500, 1500}));
    detector_->ParseSettings(HumanSettings);
    KVT::COMPtr<ISampleStream> reader = OpenBlockReader(document_.Get(), 0, 0);
    detector_->Start(reader.Get(), Context(), 0, 0, 0.001);
    EXPECT_EQ(log_->expressions, std::vector<std::wstring>{L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),101)"});
    EXPECT_EQ(log_->block, 0);
    EXPECT_EQ(log_->inputCount, 1);
    EXPECT_EQ(log_->input, static_cast<IUnknown*>(reader.Get())) << "the calculation reads the block reader";
    EXPECT_EQ(log_->context, Context());
    EXPECT_EQ(log_->dt, 0.001);
    EXPECT_EQ(detector_->HalfWindow(), 80);
    EXPECT_EQ(detector_->WindowLength(), 160);
    EXPECT_EQ(detector_->Peaks().Spacing(), 300);

    // The class stays filed with the host, but the calculation must go: `live` reaches 0 only if
    // the detector has given up every reference it took. Step after Stop has nothing to read and
    // returns false.
    detector_->Stop();
    EXPECT_EQ(log_->ended, 1);
    EXPECT_EQ(log_->live, 0) << "the calculation is released";
    EXPECT_FALSE(detector_->Step(5000));
}

TEST(BeatDetectorExpression, IsTheBandPassAtTheQrsFrequencyRectifiedAndSmoothed)
{
    struct Case {
        double qrsWidth;
        double dt;
        const wchar_t* expression;
    };
    // The expected numbers all fit 1.3 / width for the frequency, printed to six digits, and
    // floor(1.25 * width / dt) made odd and at least 3 for the smoothing. For 0.08 s that is 16.25
    // Hz, and 100 raised to 101 at 1 ms or 36 raised to 37 at 360 Hz.
    const Case cases[] = {
        {0.08, 0.001, L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),101)"},
        {0.08, 1.0 / 360, L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),37)"},
        {0.012, 0.001, L"Smooth(Abs(Narrowbandpass(Ch1,108.333,108.333)),15)"},
        {0.0016, 0.001, L"Smooth(Abs(Narrowbandpass(Ch1,812.5,812.5)),3)"},  // floor 2, raised to 3
        {0.0032, 0.001, L"Smooth(Abs(Narrowbandpass(Ch1,406.25,406.25)),5)"}, // floor 4, made odd
    };
    for (const Case& c : cases)
        EXPECT_STREQ(BeatDetector::FilterExpression(c.qrsWidth, c.dt).c_str(), c.expression)
            << c.qrsWidth << " s at " << c.dt << " s";
}

// A candidate is judged only once a later one is found, so the last pulse of each case yields no
// beat. The first pulse only opens the run.
TEST_F(BeatDetectorHost, QueuesRefinedBeatsAfterTheRunIsOpened)
{
    struct Case {
        const char* name;
        std::vector<int> candidates;
        std::vector<std::pair<int, float>> raw;
        const wchar_t* settings;
        std::vector<Beat> expected;
    };
    const double dt = 0.001;
    // The opening candidate counts at its unrefined position: the first interval runs from 500
    // although the raw maximum lies at 505 or 510. The window is half-open, from c before the
    // candidate to just short of c after it, so for 3500 it holds 3420 to 3579, and for 1500 it
    // leaves out 1580.
    const Case cases[] = {
        {"a single QRS opens the run and yields no beat", {500, 1500}, {{505, 1.0f}}, HumanSettings, {}},
        {"R is the largest raw sample within c of the candidate; the first beat is class 5",
         {500, 1500, 2500, 3500, 4500},
         {{510, 1.0f}, {1490, 1.0f}, {2530, 1.0f}, {3579, 1.0f}, {3420, 0.9f}},
         HumanSettings,
         {{1490, (1490 - 500) * dt, 5}, {2530, (2530 - 1490) * dt, 0}, {3579, (3579 - 2530) * dt, 0}}},
        {"samples c or more after the candidate are outside the window",
         {500, 1500, 2500}, {{1580, 5.0f}, {1501, 1.0f}}, HumanSettings, {{1501, (1501 - 500) * dt, 5}}},
        {"of equal raw maxima the first is R", {500, 1500, 2500}, {{1470, 1.0f}, {1520, 1.0f}}, HumanSettings,
         {{1470, (1470 - 500) * dt, 5}}},
        {"alignment 1 takes the smallest raw sample",
         {500, 1500, 2500, 3500},
         {{1490, 1.0f}, {1510, -1.0f}, {2500, 1.0f}, {2460, -0.5f}},
         L"0.08\t0.3\t0.36\t0.4\t1",
         {{1510, (1510 - 500) * dt, 5}, {2460, (2460 - 1510) * dt, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(Spikes(5000, c.raw), Pulses(5000, c.candidates), dt);
        EXPECT_EQ(Run(c.settings), c.expected);
    }
}

// Position 0 is a real R here and must not be taken for "no beat yet", or the beat at 200 would
// lose its interval of 200 samples.
TEST_F(BeatDetectorHost, ABeatRefinedToSampleZeroStillCountsAsThePreviousR)
{
    // Spacing 10 samples: candidates at 20 (opens the run), 60 (refined to 0), 200 and 400; 600 is never
    // judged.
    const double dt = 0.001;
    // The window of the candidate at 60 would begin at -20 and is cut to 0, where the largest raw
    // sample lies. That R falls before the opening candidate at 20, hence the negative first
    // interval of -0.02 s.
    Prepare(Spikes(800, {{0, 5.0f}, {200, 3.0f}, {400, 4.0f}}), Pulses(800, {20, 60, 200, 400, 600}), dt);
    EXPECT_EQ(Run(L"0.08\t0.01\t0.36\t0.4\t0"),
              (std::vector<Beat>{{0, (0 - 20) * dt, 5}, {200, 200 * dt, 0}, {400, 200 * dt, 0}}));
}

TEST_F(BeatDetectorHost, RefinementReadsEveryWindowRightWhateverTheStepsAndOverlaps)
{
    // Candidates 12 to 250 samples apart (windows of 160 overlap, touch or lie apart), the first ones and
    // the last judged one within c of the block's edges; random raw samples, all below the zeros a new
    // window starts with, so a search beyond the block's samples shows.
    const int32_t length = 20000;
    const int32_t c = 80;
    // The fixed seed keeps signal and candidates the same in every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, -0.01f);
    std::uniform_int_distribution<int> gap(12, 250);
    std::vector<float> raw(length);
    for (float& x : raw)
        x = value(random);
    // 30 opens the run; 70 is the first to be refined, in a window cut at the block's start.
    std::vector<int> candidates = {30, 70};
    // The loop ends with a candidate between 19600 and 19849, so the two added at 19960 and 19990
    // stay in order and further apart than the spacing of 10 samples.
    while (candidates.back() < length - 400)
        candidates.push_back(candidates.back() + gap(random));
    candidates.push_back(length - 40);
    candidates.push_back(length - 10); // judges the one before it, never judged itself

    // An independent reference: a plain search over the whole raw signal for every candidate but
    // the first and last. max_element returns the first of equal maxima, which is the detector's
    // rule too.
    std::vector<Beat> expected;
    double previous = candidates[0];
    for (size_t i = 1; i + 1 < candidates.size(); ++i) {
        const int p = candidates[i];
        const auto first = raw.begin() + std::max(0, p - c);
        const auto last = raw.begin() + std::min(length, p + c);
        const double r = static_cast<double>(std::max_element(first, last) - raw.begin());
        expected.push_back({r, (r - previous) * 0.001, i == 1 ? 5 : 0});
        previous = r;
    }
    // From one sample per Step to the whole block in one, so that windows are filled in small
    // pieces as well as several at a time. The beats must not depend on it.
    for (int32_t step : {1, 37, 5000, length}) {
        SCOPED_TRACE(step);
        Prepare(raw, Pulses(length, candidates));
        EXPECT_EQ(Run(L"0.08\t0.01\t0.36\t0.4\t0", step), expected);
        EXPECT_FALSE(lastStep_) << "the enumeration's input has ended";
    }
}

// Neither run takes its beats. Each one opens at 500, queues 1500 as class 5 and 2500 as class 0,
// and leaves 3500 unjudged, so the queue ends as 5, 0, 5, 0.
TEST_F(BeatDetectorHost, EachBlockOpensItsOwnRunAndTheQueueKeepsWhatWasNotTaken)
{
    Prepare(Spikes(4000, {{1500, 1.0f}, {2500, 1.0f}}), Pulses(4000, {500, 1500, 2500, 3500}));
    detector_->ParseSettings(HumanSettings);
    for (int run = 0; run < 2; ++run) {
        KVT::COMPtr<ISampleStream> reader = OpenBlockReader(document_.Get(), 0, 0);
        detector_->Start(reader.Get(), nullptr, 0, 0, 0.001);
        EXPECT_FALSE(detector_->Step(4000));
        detector_->Stop();
    }
    ASSERT_EQ(detector_->QueuedCount(), 4u);
    std::vector<int32_t> classes;
    for (; detector_->QueuedCount() > 0; detector_->PopFront())
        classes.push_back(detector_->Front().beatClass);
    EXPECT_EQ(classes, (std::vector<int32_t>{5, 0, 5, 0}));
    EXPECT_EQ(log_->live, 0);
    EXPECT_EQ(log_->ended, 2);
}

// With the start at 1200 the pulse at 500 is passed over and 1500 opens the run. The first beat is
// therefore 2500, as class 5, with its interval measured from 1500.
TEST_F(BeatDetectorHost, StartingFromAPositionSkipsTheCandidatesBeforeIt)
{
    Prepare(Spikes(5000, {{2500, 1.0f}, {3500, 1.0f}}), Pulses(5000, {500, 1500, 2500, 3500, 4500}));
    EXPECT_EQ(Run(HumanSettings, 1000, 1200),
              (std::vector<Beat>{{2500, (2500 - 1500) * 0.001, 5}, {3500, 1.0, 0}}));
}

// `expressions` shows how far Start got: 0 when no calculation could be made, 1 once one had been
// given its filter. Without a block reader the filter is still set, yet no beats come.
TEST_F(BeatDetectorHost, WithoutACalculationTheBlockYieldsNothing)
{
    struct Case {
        const char* name;
        Failure failure;
        bool withReader;
        int expressions;
    };
    const Case cases[] = {
        {"no calculation class", Failure::NoCalcClass, true, 0},
        {"the class makes no calculation", Failure::CreateCalculation, true, 0},
        {"the calculation refuses the expression", Failure::SetParameters, true, 1},
        {"the calculation cannot begin", Failure::Begin, true, 1},
        {"no block reader", Failure::None, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(Spikes(5000, {{1500, 1.0f}}), Pulses(5000, {500, 1500, 2500}), 0.001, c.failure);
        EXPECT_EQ(Run(HumanSettings, 1000, 0, c.withReader), std::vector<Beat>{});
        EXPECT_FALSE(lastStep_);
        EXPECT_EQ(static_cast<int>(log_->expressions.size()), c.expressions);
        // Run leaves the detector started, so Stop has to come before the check that no
        // half-prepared calculation is left over.
        detector_->Stop();
        EXPECT_EQ(log_->live, 0);
    }
}

TEST(BeatDetectorSettings, ReadsFourDurationsAndTheAlignmentInTheClassicLocale)
{
    BeatDetector detector(nullptr);
    detector.ParseSettings(L"0.012\t0.1\t0.08\t0.09\t1");
    EXPECT_EQ(detector.QrsWidth(), 0.012);
    EXPECT_EQ(detector.MinRRInterval(), 0.1);
    EXPECT_EQ(detector.MaxPRPlusPreP(), 0.08);
    EXPECT_EQ(detector.MaxRT(), 0.09);
    EXPECT_EQ(detector.GetAlignment(), Alignment::QrsMinimum);
    // Any white space separates the fields, and blanks at either end are accepted. The second
    // parse also replaces the settings of the first.
    detector.ParseSettings(KVT::String(L" 0.08 -0.3 0.36 0.4 0 "));
    EXPECT_EQ(detector.MinRRInterval(), -0.3) << "a negative spacing is left to the enumeration's clamp";
    EXPECT_EQ(detector.GetAlignment(), Alignment::QrsMaximum);
}

TEST(BeatDetectorSettings, RefusesDamagedTextNamingItAndKeepsTheSettings)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* problem;
    };
    // Some problems are named one field late. In "0,08" the width reads as 0 and the comma then
    // blocks the minimum R-R interval; in an alignment of "0.5" the integer 0 is read and ".5" is
    // left over as unexpected text.
    const Case cases[] = {
        {L"", L"QRS width is missing"},
        {L"nan\t0.3\t0.36\t0.4\t0", L"QRS width is missing or not a finite number"},
        {L"0.08\tinf\t0.36\t0.4\t0", L"minimum R-R interval is missing or not a finite number"},
        {L"0.08\t0.3\t0.36\t1e999\t0", L"maximum RT is missing or not a finite number"},
        {L"0,08\t0.3\t0.36\t0.4\t0", L"minimum R-R interval is missing"},
        {L"0.08\t0.3\t0.36\t0.4", L"alignment is missing"},
        {L"0.08\t0.3\t0.36\t0.4\t0.5", L"unexpected text after the alignment"},
        {L"0.08\t0.3\t0.36\t0.4\t0\tx", L"unexpected text after the alignment"},
        {L"0\t0.3\t0.36\t0.4\t0", L"QRS width is not greater than 0"},
        {L"-0.08\t0.3\t0.36\t0.4\t0", L"QRS width is not greater than 0"},
        {L"0.08\t0.3\t0.36\t0.4\t2", L"alignment is neither 0 (maximum) nor 1 (minimum)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
        BeatDetector detector(nullptr);
        // Good settings are read first, so the checks after the refusal can tell kept values from
        // overwritten ones. Values must be stored only after the whole text has passed, since
        // several cases fail at the last field.
        detector.ParseSettings(HumanSettings);
        try {
            detector.ParseSettings(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const XKVT& e) {
            const std::wstring message = e.Message().c_str();
            EXPECT_NE(message.find(L"\"" + std::wstring(c.text) + L"\""), std::wstring::npos) << e.what();
            EXPECT_NE(message.find(c.problem), std::wstring::npos) << e.what();
        }
        EXPECT_EQ(detector.QrsWidth(), 0.08);
        EXPECT_EQ(detector.MinRRInterval(), 0.3);
    }
}

TEST_F(BeatDetectorHost, StartRefusesWhatCannotGiveAWindowAndLeavesTheRunningBlockAlone)
{
    Prepare(Spikes(5000, {{1500, 1.0f}, {2500, 1.0f}}), Pulses(5000, {500, 1500, 2500, 3500}));
    struct Case {
        const char* name;
        const wchar_t* settings; // null: none read
        double dt;
        const wchar_t* problem;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the last case 10 s at 1e-06 s per sample is 10,000,000 samples for the half window alone,
    // far over the limit of 1048576, and must be refused before a window is allocated.
    const Case cases[] = {
        {"before the settings are read", nullptr, 0.001, L"before its settings were read"},
        {"a sample interval of 0", HumanSettings, 0.0, L"Block 0: the sample interval 0 s is not a positive"},
        {"a negative sample interval", HumanSettings, -0.001, L"sample interval -0.001 s"},
        {"a sample interval that is not a number", HumanSettings, nan, L"sample interval nan s"},
        {"a refinement window beyond the limit", L"10\t0.3\t0.36\t0.4\t0", 1e-6,
         L"a QRS width of 10 s at a sample interval of 1e-06 s needs more than 1048576 samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeatDetector detector(document_.Get());
        if (c.settings != nullptr)
            detector.ParseSettings(c.settings);
        KVT::COMPtr<ISampleStream> reader = OpenBlockReader(document_.Get(), 0, 0);
        try {
            detector.Start(reader.Get(), nullptr, 0, 0, c.dt);
            ADD_FAILURE() << "started";
        } catch (const XKVT& e) {
            EXPECT_NE(std::wstring(e.Message().c_str()).find(c.problem), std::wstring::npos) << e.what();
        }
        // A refused Start must not leave a half-opened block behind: Step has nothing to run on.
        EXPECT_FALSE(detector.Step(5000));
    }
    // A refused start does not stop the block that runs.
    detector_->ParseSettings(HumanSettings);
    KVT::COMPtr<ISampleStream> reader = OpenBlockReader(document_.Get(), 0, 0);
    detector_->Start(reader.Get(), nullptr, 0, 0, 0.001);
    // The same detector is started again while its block is open. The bad interval has to be found
    // before the running calculation is touched, or the Step below would queue nothing.
    EXPECT_THROW(detector_->Start(reader.Get(), nullptr, 0, 0, 0.0), XKVT);
    detector_->Step(5000);
    // The beats at 1500 and 2500; 500 opened the run and 3500 is never judged.
    EXPECT_EQ(detector_->QueuedCount(), 2u);
}

} // namespace
