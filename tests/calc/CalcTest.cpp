#include "analysis/CalcEvent.h"
#include "core/BinIStream.h"
#include "core/BinOStream.h"
#include "document/ECGChannelCalculation.h"
#include "document/ECGEventEnum.h"
#include "hostframework/HFWClassObject.h"
#include "platform/win32/CodePage.h"

#include "../document/DocumentHost.h"

#include <cmath>
#include <sstream>
#include <vector>

KVT_INTERFACE_ID(ICalcEnumSource, IID_ICalcEnumSource);

namespace {

using doctest::DocumentTest;

// The source the host hands an enumeration: it leads to the data document.
class EnumSource final : public SimpleUnknownImp1<ICalcEnumSource, 1> {
public:
    // The pointer is stored without taking a reference, so the document has to outlive this
    // source. The fixture keeps to that by releasing the source before it calls
    // DocumentTest::TearDown.
    explicit EnumSource(IUnknown* document) : document_(document) {}
    STDMETHODIMP GetDataDocument(IUnknown** document) override
    {
        *document = document_;
        // The caller receives a reference of its own and must release it. With a null document the
        // answer is still S_OK, but the pointer handed out is null.
        if (document_ != nullptr)
            document_->AddRef();
        return S_OK;
    }

private:
    IUnknown* document_;
};

// An analysed two-block recording and an enumeration over it.
class EventEnumTest : public DocumentTest {
protected:
    // The analysis runs before the enumeration is created, so the tests start with finished
    // averages. The ASSERT on the average count gives them at least four averages over the whole
    // recording.
    void SetUp() override
    {
        DocumentTest::SetUp();
        ECGDoc& doc = Open(doctest::GeneratedRecording(blockSeconds));
        doc.RunAnalysis(false);
        analyser = &doc.Analyser();
        ASSERT_GT(analyser->AverageCount(), 3u);
        source = new EnumSource(static_cast<IPlexaDataDocument*>(data));
        // CreateEnum and QueryInterface each hand back a counted reference. Attach takes that
        // reference over, so no further Release is needed here.
        ICalcEnum* made = nullptr;
        ASSERT_EQ(GetECGEventEnumClass()->CreateEnum(source, &made), S_OK);
        enumeration.Attach(made);
        // Kind 1 stands for the RR interval, which the tests below compare against. A null flags
        // pointer is accepted.
        ASSERT_EQ(enumeration->ParseParameters(L"1", nullptr), S_OK);
        void* events = nullptr;
        ASSERT_EQ(enumeration->QueryInterface(IID_IEnumEventEx, &events), S_OK);
        reader.Attach(static_cast<IEnumEventEx*>(events));
    }
    void TearDown() override
    {
        // References go in the reverse order of their creation: the reader, the enumeration, then
        // the source, and the document last. The null check covers a SetUp that stopped at an
        // ASSERT before the source existed.
        reader.Reset();
        enumeration.Reset();
        if (source != nullptr)
            source->Release();
        DocumentTest::TearDown();
    }

    // The averages of a block, in order.
    std::vector<const AveragedBeat*> BlockAverages(int32_t block) const
    {
        // The pointers lead into the analyser's own container, so they are usable only while the
        // averages stay as they are. Running or clearing the analysis calls for a new list.
        std::vector<const AveragedBeat*> found;
        for (const AveragedBeat& a : analyser->Averages())
            if (a.block == block)
                found.push_back(&a);
        return found;
    }

    // SetUp reads these lengths when it generates the recording, so a derived fixture has to set
    // them in its constructor. A change made in a test body comes too late.
    std::vector<double> blockSeconds = {16.0, 6.0};
    BeatAnalyser* analyser = nullptr;
    EnumSource* source = nullptr;
    KVT::COMPtr<ICalcEnum> enumeration;
    KVT::COMPtr<IEnumEventEx> reader;
};

// Reads a block to its end with several buffer sizes. With five averages and room for two, the
// calls deliver two, two and one events, and the call that reaches the end answers S_FALSE.
TEST_F(EventEnumTest, OfflineDeliversEveryAverageOfTheBlockThenReportsTheEnd)
{
    for (LONG block : {0, 1}) {
        const auto expected = BlockAverages(block);
        ASSERT_FALSE(expected.empty());
        for (LONG room : {1, 2, 10, 1000}) {
            SCOPED_TRACE("block " + std::to_string(block) + " room " + std::to_string(room));
            // Begin restarts the enumeration at the start of the block, so each buffer size reads
            // the same averages again. The final argument is 0 for offline and 1 for online
            // reading.
            ASSERT_EQ(enumeration->Begin(block, 0, nullptr, nullptr, 0.002, 0), S_OK);
            std::vector<CalcEvent> buffer(static_cast<size_t>(room));
            std::vector<CalcEvent> got;
            HRESULT hr = S_OK;
            LONG last = 0;
            // The cap on calls turns an enumeration that keeps answering S_OK into a failed
            // expectation instead of an endless loop.
            for (int calls = 0; hr == S_OK && calls < 10000; ++calls) {
                LONG count = 0;
                // Next takes the buffer size in bytes, not in events. One CalcEvent occupies 16
                // bytes, so room for 10 events is passed as 160.
                hr = reader->Next(room * 16, 1 << 30, buffer.data(), &count, &last);
                got.insert(got.end(), buffer.begin(), buffer.begin() + count);
                if (hr == S_OK) {
                    EXPECT_EQ(count, room) << "S_OK below the end only with a full buffer";
                    // After a full buffer, last is one past the last delivered event, which is how
                    // far the answer is complete. An event at 412 gives 413.
                    EXPECT_EQ(last, got.back().position + 1);
                }
            }
            EXPECT_EQ(hr, S_FALSE);
            EXPECT_EQ(last, ECGEventEnum::NoMoreEvents);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t i = 0; i < got.size(); ++i) {
                // An average's fractional start is cut towards zero, so 412.7 is delivered as 412.
                EXPECT_EQ(got[i].position, static_cast<int32_t>(std::trunc(expected[i]->firstPosition)));
                EXPECT_EQ(got[i].reserved, 0);
                // An average may have no RR interval, and its value is then NaN. NaN compares
                // unequal even to itself, so that case needs its own check.
                const double rr = ParameterKinds::RRInterval(*expected[i]);
                if (std::isnan(rr))
                    EXPECT_TRUE(std::isnan(got[i].value));
                else
                    EXPECT_EQ(got[i].value, rr);
            }
        }
    }
}

// Shows that the end position is exclusive. The three Next calls continue from one another after a
// single Begin, so their order matters. With averages at 400 and 900, an end of 400 yields
// nothing, 401 yields the first event, and 900 again yields nothing.
TEST_F(EventEnumTest, EndPositionsBoundTheEvents)
{
    const auto expected = BlockAverages(0);
    const LONG first = static_cast<LONG>(std::trunc(expected[0]->firstPosition));
    const LONG second = static_cast<LONG>(std::trunc(expected[1]->firstPosition));
    CalcEvent buffer[10];
    LONG count = -1;
    LONG last = 0;
    // At or before the first average: nothing, S_OK, last = end... offline without sampling: S_FALSE.
    ASSERT_EQ(enumeration->Begin(0, 0, nullptr, nullptr, 0.002, 0), S_OK);
    EXPECT_EQ(reader->Next(sizeof buffer, first, buffer, &count, &last), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(last, first);
    // Just past the first: one event, complete to the end.
    EXPECT_EQ(reader->Next(sizeof buffer, first + 1, buffer, &count, &last), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(last, first + 1);
    // Between the first and the second: nothing more up to the end.
    EXPECT_EQ(reader->Next(sizeof buffer, second, buffer, &count, &last), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(last, second);
}

// The buffer is 15 bytes, one short of an event. The call must fail without touching the bytes,
// while the count is still set to 0 and the read position stays at 0, so no event is lost.
TEST_F(EventEnumTest, ABufferWithoutRoomForOneEventIsNotWritten)
{
    ASSERT_EQ(enumeration->Begin(0, 0, nullptr, nullptr, 0.002, 0), S_OK);
    unsigned char bytes[15];
    // The fill pattern makes a partial write visible, since a changed byte would no longer read
    // 0xAB.
    std::memset(bytes, 0xAB, sizeof bytes);
    LONG count = -1;
    LONG last = -1;
    EXPECT_EQ(reader->Next(sizeof bytes, 1 << 30, bytes, &count, &last), E_INVALIDARG);
    EXPECT_EQ(count, 0);
    for (unsigned char b : bytes)
        EXPECT_EQ(b, 0xAB);
    LONG position = -1;
    EXPECT_EQ(reader->GetPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
}

// The averages exist from the offline run in SetUp, yet an online Begin delivers none of them
// while the document has no online analysis. The answer is the end of the enumeration, not an
// error.
TEST_F(EventEnumTest, OnlineWithoutOnlineAnalysisDeliversNothing)
{
    document->onlineAnalysis = false;
    ASSERT_EQ(enumeration->Begin(0, 0, nullptr, nullptr, 0.002, 1), S_OK);
    CalcEvent buffer[4];
    LONG count = -1;
    LONG last = 0;
    EXPECT_EQ(reader->Next(sizeof buffer, 1 << 30, buffer, &count, &last), S_FALSE);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(last, ECGEventEnum::NoMoreEvents);
}

// A recording whose analysis leaves the last block's group open.
class OpenAverageTest : public EventEnumTest {
protected:
    // The constructor runs before SetUp, so the shorter first block is already in place when the
    // recording is generated.
    OpenAverageTest() { blockSeconds = {8.0, 6.0}; }
};

TEST_F(OpenAverageTest, OnlineAnOpenAverageHoldsItselfAndLaterEventsBack)
{
    // The last block's last group is still open after the run: online, it and everything after wait.
    document->onlineAnalysis = true;
    LONG openBlock = -1;
    // If several averages were open, the last one found would decide the block. The ASSERT after
    // the loop fails if the run left none open, because the rest of the test would then prove
    // nothing.
    for (const AveragedBeat& a : analyser->Averages())
        if (a.state == AveragedBeat::Open)
            openBlock = a.block;
    ASSERT_GE(openBlock, 0) << "the run leaves a group open";
    const auto averages = BlockAverages(openBlock);
    ASSERT_EQ(averages.back()->state, AveragedBeat::Open);
    const LONG openPosition = static_cast<LONG>(std::trunc(averages.back()->firstPosition));
    // Every average of the block except the last counts as closed, which is the number of events
    // an online read may deliver.
    const size_t closed = averages.size() - 1;
    struct Case {
        bool sampling;
        HRESULT answer;
        LONG last; // -1: the end asked for
    };
    // While sampling goes on, the answer is S_OK and last stops at the open average, so a caller
    // can ask again from there. Without sampling the answer is S_FALSE and last is the end that
    // was asked for. Both cases deliver the same closed averages.
    for (const Case c : {Case{true, S_OK, openPosition}, Case{false, S_FALSE, -1}}) {
        SCOPED_TRACE(c.sampling ? "sampling" : "not sampling");
        document->sampling = c.sampling;
        ASSERT_EQ(enumeration->Begin(openBlock, 0, nullptr, nullptr, 0.002, 1), S_OK);
        std::vector<CalcEvent> buffer(1000);
        LONG count = 0;
        LONG last = 0;
        const LONG end = 1 << 30;
        EXPECT_EQ(reader->Next(1000 * 16, end, buffer.data(), &count, &last), c.answer);
        EXPECT_EQ(static_cast<size_t>(count), closed);
        EXPECT_EQ(last, c.last == -1 ? end : c.last);
    }
    // Offline the open average is delivered too.
    ASSERT_EQ(enumeration->Begin(openBlock, 0, nullptr, nullptr, 0.002, 0), S_OK);
    std::vector<CalcEvent> buffer(1000);
    LONG count = 0;
    LONG last = 0;
    EXPECT_EQ(reader->Next(1000 * 16, 1 << 30, buffer.data(), &count, &last), S_FALSE);
    EXPECT_EQ(static_cast<size_t>(count), averages.size());
    document->sampling = false;
    document->onlineAnalysis = false;
}

// Skip searches from the position it is given, not from the current one, so the cases do not
// depend on each other. A bounded search that finds nothing answers S_FALSE and still moves to the
// position asked for.
TEST_F(EventEnumTest, SkipMovesToAveragesNearAPosition)
{
    const auto averages = BlockAverages(0);
    ASSERT_GE(averages.size(), 3u);
    const double p1 = averages[1]->firstPosition;
    const double p2 = averages[2]->firstPosition;
    // Halfway between the second and third average, so a backward and a forward search have
    // different targets. Starts of 900.4 and 1400.6 give 1150.
    const LONG between = static_cast<LONG>(p1 + (p2 - p1) / 2);
    ASSERT_EQ(enumeration->Begin(0, 0, nullptr, nullptr, 0.002, 0), S_OK);
    LONG position = 0;
    struct Case {
        const char* name;
        LONG mode, p, lower, upper;
        HRESULT answer;
        LONG position;
    };
    // With starts of 900.4 and 1400.6, going backward from 1150 lands on 900, but a lower bound of
    // 902 rules that average out. Going forward lands on 1400, but an upper bound of 1399 rules it
    // out. The backward cases pass an upper bound of 0 and can still succeed, so that bound does
    // not limit them.
    const Case cases[] = {
        {"backward to the average before", ENUMEVENT_SKIP_BACKWARD, between, 0, 0, S_OK, LONG(std::trunc(p1))},
        {"backward, lower above it", ENUMEVENT_SKIP_BACKWARD, between, LONG(p1) + 2, 0, S_FALSE, between},
        {"backward before the first", ENUMEVENT_SKIP_BACKWARD, 0, 0, 0, S_FALSE, 0},
        {"forward to the next", ENUMEVENT_SKIP_FORWARD, between, 0, 1 << 30, S_OK, LONG(std::trunc(p2))},
        {"forward, upper not beyond it", ENUMEVENT_SKIP_FORWARD, between, 0, LONG(p2) - 1, S_FALSE, between},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reader->Skip(c.mode, c.p, c.lower, c.upper), c.answer);
        ASSERT_EQ(reader->GetPosition(&position), S_OK);
        EXPECT_EQ(position, c.position);
    }
    // Forward beyond the block's averages (the next one is another block's): S_FALSE at the position asked.
    EXPECT_EQ(reader->Skip(ENUMEVENT_SKIP_FORWARD, 1 << 30, 0, 1 << 30), S_FALSE);
    ASSERT_EQ(reader->GetPosition(&position), S_OK);
    EXPECT_EQ(position, 1 << 30);
    // Past the last average of all, and an unknown mode, change nothing.
    ASSERT_EQ(reader->Skip(ENUMEVENT_SKIP_BACKWARD, between, 0, 0), S_OK);
    // Block 1 is the last block, so a backward skip from a very large position ends on the last
    // average of the recording. From there a forward search has no average left in any block, and
    // the position stays put instead of moving to the one asked for.
    ASSERT_EQ(enumeration->Begin(1, 0, nullptr, nullptr, 0.002, 0), S_OK);
    ASSERT_EQ(reader->Skip(ENUMEVENT_SKIP_BACKWARD, 1 << 30, 0, 0), S_OK);
    ASSERT_EQ(reader->GetPosition(&position), S_OK);
    const LONG lastOfAll = position;
    EXPECT_EQ(reader->Skip(ENUMEVENT_SKIP_FORWARD, 1 << 30, 0, 1 << 30), S_FALSE);
    // 7 is not a known mode. The call answers S_FALSE and leaves the position where the backward
    // skip put it.
    EXPECT_EQ(reader->Skip(7, 0, 0, 0), S_FALSE);
    ASSERT_EQ(reader->GetPosition(&position), S_OK);
    EXPECT_EQ(position, lastOfAll);
    ASSERT_EQ(enumeration->Begin(0, 0, nullptr, nullptr, 0.002, 0), S_OK);
    ASSERT_EQ(reader->Skip(ENUMEVENT_SKIP_BACKWARD, between, 0, 0), S_OK);
    ASSERT_EQ(reader->GetPosition(&position), S_OK);
    EXPECT_EQ(position, LONG(std::trunc(p1)));
    // After a backward skip the next event is that average.
    CalcEvent event{};
    LONG count = 0;
    LONG last = 0;
    // The average that Skip landed on is itself the next event, so it is not passed over. The
    // answer is S_OK because the single event fills the 16 bytes.
    EXPECT_EQ(reader->Next(16, 1 << 30, &event, &count, &last), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(event.position, LONG(std::trunc(p1)));
}

// Parsing succeeds for every text here, and one that cannot be read falls back to kind 1. A
// leading space is allowed. The kind is read back through FormatParameters, so both directions are
// covered.
TEST_F(EventEnumTest, ParseAndFormatParameters)
{
    struct Case {
        const wchar_t* text;
        uint32_t kind;
    };
    // A number that does not fit 32 bits is as unreadable as any other text.
    const Case cases[] = {{L"4", 4}, {L" 15", 15}, {L"20", 20}, {L"abc", 1}, {L"", 1}, {L"-", 1},
                          {L"4294967295", 4294967295u}, {L"4294967296", 1}, {L"99999999999999999999", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.text));
        ULONG flags = 0;
        ASSERT_EQ(enumeration->ParseParameters(c.text, &flags), S_OK);
        EXPECT_EQ(flags, CALCENUM_PARAMETERS_PARSED);
        KVT::IKVTString* text = nullptr;
        ASSERT_EQ(enumeration->FormatParameters(&text), S_OK);
        KVT::String formatted;
        // Adopt takes over the reference returned by FormatParameters, so the text is not released
        // separately.
        formatted.Adopt(text);
        EXPECT_EQ(std::wstring(formatted.c_str()), std::to_wstring(c.kind));
    }
}

// Kind 20 must give the same values as kind 1, in the same number and order. The kind is parsed
// before Begin in both rounds.
TEST_F(EventEnumTest, KindsAboveTheLastEnumerateRRIntervals)
{
    std::vector<double> values[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(enumeration->ParseParameters(i == 0 ? L"1" : L"20", nullptr), S_OK);
        ASSERT_EQ(enumeration->Begin(0, 0, nullptr, nullptr, 0.002, 0), S_OK);
        std::vector<CalcEvent> buffer(1000);
        LONG count = 0;
        LONG last = 0;
        reader->Next(1000 * 16, 1 << 30, buffer.data(), &count, &last);
        for (LONG k = 0; k < count; ++k)
            values[i].push_back(buffer[k].value);
    }
    ASSERT_EQ(values[0].size(), values[1].size());
    // Two NaN values count as equal here, since a plain comparison would fail for averages without
    // an RR interval.
    for (size_t k = 0; k < values[0].size(); ++k)
        EXPECT_TRUE(values[0][k] == values[1][k] || (std::isnan(values[0][k]) && std::isnan(values[1][k])));
}

// One event is read before cloning, so the clone has to take over the block and the read position
// as well as the kind.
TEST_F(EventEnumTest, ClonesCarryTheStateAndMoveIndependently)
{
    ASSERT_EQ(enumeration->Begin(0, 0, nullptr, nullptr, 0.002, 0), S_OK);
    CalcEvent event{};
    LONG count = 0;
    LONG last = 0;
    ASSERT_EQ(reader->Next(16, 1 << 30, &event, &count, &last), S_OK);
    ICalcEnum* made = nullptr;
    ASSERT_EQ(enumeration->Clone(0, &made), S_OK);
    KVT::COMPtr<ICalcEnum> clone;
    clone.Attach(made);
    void* found = nullptr;
    ASSERT_EQ(clone->QueryInterface(IID_IEnumEventEx, &found), S_OK);
    KVT::COMPtr<IEnumEventEx> cloneReader;
    cloneReader.Attach(static_cast<IEnumEventEx*>(found));
    // Both deliver the second average next; reading one leaves the other where it was.
    CalcEvent a{}, b{};
    ASSERT_EQ(cloneReader->Next(16, 1 << 30, &a, &count, &last), S_OK);
    ASSERT_EQ(cloneReader->Next(16, 1 << 30, &a, &count, &last), S_OK);
    ASSERT_EQ(reader->Next(16, 1 << 30, &b, &count, &last), S_OK);
    // The clone was read twice, so a holds the third average, and the original's single read put
    // the second into b. With a shared position b would have been the fourth and this comparison
    // would fail.
    EXPECT_LT(b.position, a.position);
    EXPECT_EQ(static_cast<ECGEventEnum*>(clone.Get())->Analyser(), analyser);
}

// Checks the COM aggregation rules. The inner object's IUnknown is its own and keeps a separate
// count, while its other interfaces pass their counting on to the outer object.
TEST_F(EventEnumTest, AnAggregatedEnumerationAnswersForItsOuterObject)
{
    struct Outer final : public SimpleUnknownImp1<IUnknown, 1> {};
    Outer* outer = new Outer;
    IUnknown* inner = nullptr;
    ASSERT_EQ(GetECGEventEnumClass()->CreateInstance(outer, source, &inner), S_OK);
    void* unknown = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, inner);
    static_cast<IUnknown*>(unknown)->Release();
    void* calcEnum = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_ICalcEnum, &calcEnum), S_OK);
    // Its ICalcEnum counts on the outer object.
    EXPECT_EQ(outer->AddRef(), 3u);
    outer->Release();
    // A clone is a plain enumeration of its own.
    ICalcEnum* copy = nullptr;
    ASSERT_EQ(static_cast<ICalcEnum*>(calcEnum)->Clone(0, &copy), S_OK);
    // A count of 0 after one Release shows that nobody else holds the clone.
    EXPECT_EQ(copy->Release(), 0u);
    // The ICalcEnum reference sits on the outer object and does not keep the inner one alive, so
    // it has to go before the inner object is released.
    static_cast<ICalcEnum*>(calcEnum)->Release();
    EXPECT_EQ(inner->Release(), 0u);
    outer->Release();
}

// --- Class objects ---

TEST(CalcClassObjects, TheStaticListStartsWithTheEnumerationThenSettingsThenCalculation)
{
    // Walks the linked list of class objects. Both the number and the order are checked, so adding
    // a class object to the list means extending this test.
    std::vector<IHFWClassObject*> list;
    for (HFWClassObject* link = HFWClassObject::First(); link != nullptr; link = link->Next())
        list.push_back(link->GetClassObject());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], static_cast<IHFWClassObject*>(GetECGEventEnumClass()));
    EXPECT_EQ(list[1], static_cast<IHFWClassObject*>(GetECGChannelCalculationSettingsClass()));
    EXPECT_EQ(list[2], static_cast<IHFWClassObject*>(GetECGChannelCalculationClass()));
}

TEST(CalcClassObjects, TypeIdsShareTheCalculationGuid)
{
    // The low 16 bits tell apart the classes that share a GUID. If the calculation's id were
    // 0x12340000, the settings would have 0x12340001, while the enumeration needs a different
    // upper part.
    HostId calc = 0, settings = 0, events = 0;
    ASSERT_EQ(GetECGChannelCalculationClass()->GetTypeId(&calc), S_OK);
    ASSERT_EQ(GetECGChannelCalculationSettingsClass()->GetTypeId(&settings), S_OK);
    ASSERT_EQ(GetECGEventEnumClass()->GetTypeId(&events), S_OK);
    EXPECT_EQ(calc & 0xFFFF, 0u);
    EXPECT_EQ(settings, calc | 1);
    EXPECT_EQ(events & 0xFFFF, 0u);
    EXPECT_NE(events, calc);
}

TEST(CalcClassObjects, FunctionAndParameterInfo)
{
    void* found = nullptr;
    ASSERT_EQ(GetECGEventEnumClass()->QueryInterface(IID_ICalcNumericParamsFuncClass, &found), S_OK);
    auto* functions = static_cast<ICalcNumericParamsFuncClass*>(found);
    KVT::IKVTString* name = nullptr;
    ASSERT_EQ(functions->GetFunctionName(0, &name), S_OK);
    EXPECT_EQ(doctest::Wide(name), L"ECGEvents");
    name->Release();
    EXPECT_EQ(functions->GetFunctionName(1, &name), E_INVALIDARG);
    // GetParameterInfo returns the upper limit before the lower one. The starting values differ
    // from the expected results, so an output left unwritten is noticed.
    double upper = -1, lower = -1;
    ULONG flags = 7;
    ASSERT_EQ(functions->GetParameterInfo(0, &upper, &lower, &flags, &name), S_OK);
    EXPECT_EQ(upper, 20.0);
    EXPECT_EQ(lower, 0.0);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(doctest::Wide(name), L"ECG Parameter");
    name->Release();
    // The marker value shows that a failing index leaves the upper limit untouched.
    upper = -1;
    EXPECT_EQ(functions->GetParameterInfo(1, &upper, &lower, &flags, &name), E_INVALIDARG);
    EXPECT_EQ(upper, -1.0);
}

TEST(CalcClassObjects, CalculationClassRefusesCreationWithoutContext)
{
    // The pointer starts as a non-null marker that is not dereferenced. A failed creation has to
    // reset it to null, so that a caller cannot go on to use a stale value.
    IUnknown* calculation = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(GetECGChannelCalculationClass()->CreateInstance(0, 0, nullptr, &calculation), E_FAIL);
    EXPECT_EQ(calculation, nullptr);
}

// --- Settings ---

std::string SavedBytes(ECGChannelCalculation::Settings& settings)
{
    std::stringbuf buffer;
    KVT::BinOStream stream(&buffer);
    EXPECT_EQ(settings.Save(&stream), S_OK);
    return buffer.str();
}

TEST(ChannelCalcSettings, SaveWritesVersionAndTypeAndLoadChecksTheVersion)
{
    // The channel number 3 is not part of the saved form. The eight bytes are version 1 and type
    // 15, four bytes each with the lowest first, and loading therefore gives channel -1.
    ECGChannelCalculation::Settings settings(3, 15);
    const std::string bytes = SavedBytes(settings);
    EXPECT_EQ(bytes, std::string("\x01\x00\x00\x00\x0F\x00\x00\x00", 8));

    struct Case {
        std::string bytes;
        HRESULT answer;
        int32_t type;
    };
    // A version above 1 still produces a settings object, but with the default type 1 instead of
    // the stored 15. A version with all bits set is answered as newer too. The explicit length of
    // 8 is needed because the bytes contain zeros, which would otherwise end the string early.
    const Case cases[] = {
        {bytes, S_OK, 15},
        {std::string("\x02\x00\x00\x00\x0F\x00\x00\x00", 8), ECGChannelCalculation::NewerVersion, 1},
        {std::string("\xFF\xFF\xFF\xFF\x0F\x00\x00\x00", 8), ECGChannelCalculation::NewerVersion, 1},
    };
    for (const Case& c : cases) {
        std::stringbuf buffer(c.bytes);
        KVT::BinIStream stream(&buffer);
        IPersistObject* loaded = nullptr;
        EXPECT_EQ(GetECGChannelCalculationSettingsClass()->Load(0, &stream, &loaded), c.answer);
        ASSERT_NE(loaded, nullptr);
        auto* s = static_cast<ECGChannelCalculation::Settings*>(loaded);
        EXPECT_EQ(s->type, c.type);
        EXPECT_EQ(s->channel, -1);
        loaded->Release();
    }
}

// --- Channel calculation ---

class ChannelCalcTest : public DocumentTest {
protected:
    // Returns a borrowed pointer: the creation reference goes to held, so the calculation lives as
    // long as held keeps it. The cast to IChannelCalc selects one of the object's interfaces as
    // the way to IUnknown.
    ECGChannelCalculation* Make(LONG channel = 0)
    {
        IUnknown* made = nullptr;
        auto* calc = new ECGChannelCalculation(GetECGChannelCalculationClass(),
                                               static_cast<IPlexaDataDocument*>(data), channel, 9);
        made = static_cast<IChannelCalc*>(calc);
        held.Attach(made);
        return calc;
    }
    KVT::COMPtr<IUnknown> held;
};

TEST_F(ChannelCalcTest, TitlesAndExpressions)
{
    struct Case {
        int32_t type;
        const wchar_t* title;
        const wchar_t* expression;
    };
    // An unknown type changes only the title, and the expression is still built from its number.
    // The type is written as unsigned, so -1 becomes 4294967295.
    const Case cases[] = {
        {15, L"Cardivue, QTc", L"eventinterp(ECGEvents(15))"},
        {8, L"Cardivue, Unknown parameter", L"eventinterp(ECGEvents(8))"},
        {4, L"Cardivue, QT interval", L"eventinterp(ECGEvents(4))"},
        {-1, L"Cardivue, Unknown parameter", L"eventinterp(ECGEvents(4294967295))"},
    };
    for (const Case& c : cases) {
        const ECGChannelCalculation::Settings settings(0, c.type);
        EXPECT_EQ(std::wstring(ECGChannelCalculation::GetParameterName(settings).c_str()), c.title);
        EXPECT_EQ(std::wstring(ECGChannelCalculation::GetExpression(settings).c_str()), c.expression);
    }
}

TEST_F(ChannelCalcTest, HeartRateHasBpmAndTheUnitRangeCalibration)
{
    Open().RunAnalysis(false);
    ECGChannelCalculation* calc = Make(1);
    EXPECT_EQ(calc->Analyser(), &document->Analyser());
    ECGChannelCalculation::Settings settings(1, 11);
    // The calculation starts with type 1, so applying type 11 is a real change and brings the
    // units and calibration of the heart rate with it.
    calc->ApplySettings(&settings, 0);
    EXPECT_EQ(calc->CurrentSettings().type, 11);
    const OutputCalibration& cal = calc->Calibration();
    EXPECT_DOUBLE_EQ(cal.gain, 1.0 / 64000.0);
    EXPECT_DOUBLE_EQ(cal.offset, 32000.0);
    EXPECT_EQ(cal.rangeState, 4);
    IPlexaUnits* units = nullptr;
    ASSERT_EQ(calc->GetUnits(0, 0, 0, &units), S_OK);
    ASSERT_NE(units, nullptr);
    BSTR text = nullptr;
    ASSERT_EQ(units->GetUnitText(&text), S_OK);
    EXPECT_EQ(std::wstring(text), L"BPM");
    SysFreeString(text);
    units->Release();
    // The pair is the inverse of the calibration: 1 / gain is 64000, and -offset * gain is -32000
    // / 64000 = -0.5.
    double pair[2];
    calc->SetOutputRange(pair, 1.0f, 0.0f);
    EXPECT_DOUBLE_EQ(pair[0], 64000.0);
    EXPECT_DOUBLE_EQ(pair[1], -0.5);
}

TEST_F(ChannelCalcTest, ApplyingTheSameSettingsChangesNothing)
{
    Open();
    ECGChannelCalculation* calc = Make(2);
    // These equal what a new calculation on channel 2 already has, since its type starts as 1. The
    // answer is S_FALSE and the range state keeps its initial 2.
    ECGChannelCalculation::Settings same(2, 1);
    EXPECT_EQ(calc->ApplySettings(&same, 0), S_FALSE);
    EXPECT_EQ(calc->Calibration().rangeState, 2);
}

TEST_F(ChannelCalcTest, ApplyingSettingsOfAnotherClassIsRefused)
{
    Open();
    ECGChannelCalculation* calc = Make();
    // Implements nothing but IUnknown, so it can be passed as settings without being settings. It
    // must be refused in the same way as a null pointer.
    struct Other final : public SimpleUnknownImp1<IUnknown, 1> {};
    Other* other = new Other;
    EXPECT_EQ(calc->ApplySettings(other, 1), E_INVALIDARG);
    EXPECT_EQ(calc->ApplySettings(nullptr, 1), E_INVALIDARG);
    other->Release();
}

TEST_F(ChannelCalcTest, OutputRangeStaysFiniteForDegenerateSpans)
{
    Open();
    ECGChannelCalculation* calc = Make();
    struct Case {
        float top, bottom;
    };
    // Equal limits give a span of zero to divide by, and the NaN and infinite limits give a span
    // that is not finite. Both the returned pair and the stored calibration have to remain finite.
    for (const Case c : {Case{0.5f, 0.5f}, Case{0.0f, 0.0f}, Case{NAN, 0.0f}, Case{INFINITY, -INFINITY}}) {
        double pair[2];
        calc->SetOutputRange(pair, c.top, c.bottom);
        EXPECT_TRUE(std::isfinite(pair[0]) && std::isfinite(pair[1])) << c.top << " " << c.bottom;
        EXPECT_TRUE(std::isfinite(calc->Calibration().gain) && std::isfinite(calc->Calibration().offset));
    }
}

} // namespace
