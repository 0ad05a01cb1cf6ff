/*
 * Writes and reads document records through in-memory streams and compares bytes and states.
 * StateFrom turns RecordValues into the state to be written, while BuildRecord encodes the same
 * values separately, so a mistake shared by writer and reader still shows. A read starts from a
 * current state and overlays what the record's version stores; newer and damaged records must
 * return that state unchanged, but a bad string or an unknown layout version throws XKVT instead.
 * The table layout passes through callbacks, which LayoutSpy counts. The last test clamps ranges
 * separately, since reading leaves them as stored.
 */
#include "RecordBuilder.h"

#include "core/BinStreamInterfaces.h"
#include "core/HResultMessage.h"
#include "core/XKVT.h"
#include "document/DocumentStream.h"
#include "platform/com/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace docstream_test;

namespace {

// A memory stream held for one test.
class Stream {
public:
    // Takes over the reference that the new stream is created with; the destructor gives it back.
    // The mode matters to the tests: STGM_READ makes a stream that refuses writes.
    explicit Stream(std::vector<BYTE> bytes = {}, DWORD mode = STGM_READWRITE)
        : stream_(new platform::MemoryStream(mode, std::move(bytes)))
    {
    }
    ~Stream() { stream_->Release(); }
    // Copying is ruled out because two holders of the same pointer would each release the one
    // reference.
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    platform::MemoryStream* operator->() const { return stream_; }
    // Lets a Stream be passed directly where the record functions take an IStream pointer. No
    // reference is added, so the pointer is good only while the Stream lives.
    operator IStream*() const { return stream_; }

private:
    platform::MemoryStream* stream_;
};

DocumentStreamState CurrentState()
{
    DocumentStreamState state;
    state.settings.SetDefaults();
    // Channel 9 is a marker: the records store channel 3, so a result with 9 shows that the
    // current state was kept and one with 3 that the record was applied.
    state.settings.channel = 9;
    return state;
}

// The state that RecordValues describes.
DocumentStreamState StateFrom(const RecordValues& v)
{
    DocumentStreamState state = CurrentState();
    AnalysisSettings& s = state.settings;
    s.channel = v.channel;
    s.wholeChannel = v.wholeChannel;
    s.preset.name = KVT::String(v.presetName.c_str());
    s.preset.qrsWidth = v.qrsWidth;
    s.preset.minRRInterval = v.minRR;
    s.preset.maxPRPlusPreP = v.maxPRPlusPreP;
    s.preset.maxRT = v.maxRT;
    s.preset.prePBaseline = v.prePBaseline;
    s.preset.rodentTWave = v.rodentTWave;
    s.preset.stHeightOffset = v.stHeightOffset;
    s.preset.alignment = static_cast<Alignment>(v.alignment);
    state.onlineAnalysis = v.onlineAnalysis;
    state.showBeatMarkers = v.showBeatMarkers;
    s.limits = {v.acceptAllActivityNoise, v.activityNoise[0], v.activityNoise[1], v.activityNoise[2],
                v.activityNoise[3], v.acceptAllFormFactorRR, v.formFactorRR[0], v.formFactorRR[1],
                v.formFactorRR[2], v.formFactorRR[3]};
    s.averagingBeats = v.averagingBeats;
    s.averagingTime = v.averagingTime;
    s.averagingMode = static_cast<AveragingMode>(v.averagingMode);
    s.qtcFormula = static_cast<QTcFormula>(v.qtcFormula);
    s.keepAveragingRanges = false; // the write sets it
    s.averagingXMin = v.ranges[0];
    s.averagingXMax = v.ranges[1];
    s.averagingYMin = v.ranges[2];
    s.averagingYMax = v.ranges[3];
    state.beatCount = v.beatCount;
    // The order is position then block, first end before last: 10, 0, 200, 1 means from position
    // 10 of block 0 to position 200 of block 1.
    state.analysedRange = {v.firstPosition, v.firstBlock, v.lastPosition, v.lastBlock};
    for (size_t i = 0; i < v.flags.size(); ++i)
        s.tableOptions.columnVisible[i] = v.flags[i];
    s.tableOptions.intervalUnits = v.intervalUnits;
    s.tableOptions.significantFigures = v.significantFigures;
    s.tableOptions.showSummary = v.showSummary;
    for (const EditValues& e : v.edits) {
        ManualEditRecord record;
        record.index = e.index;
        record.points = e.points;
        state.edits.push_back(record);
    }
    return state;
}

// A layout writer that stores the given values, and a reader that takes every value of the block it is
// handed, counting its calls.
DocumentLayoutWriter LayoutWriter(std::vector<int32_t> values)
{
    // Captures the values by copy, so the returned writer doesn't depend on the caller's vector.
    // Failed writes aren't checked one by one; the stream's status at the end reports them.
    return [values](IBinOutStream& out) {
        for (int32_t value : values)
            out.WriteLong(value);
        return out.GetStatus();
    };
}

struct LayoutSpy {
    // Kept apart from the values because a reader that was called with an empty block would
    // otherwise look like one that was never called.
    int calls = 0;
    std::vector<int32_t> values;

    DocumentLayoutReader Reader()
    {
        // The returned reader holds a pointer to this spy, so the spy must outlive the read.
        return [this](IBinInStream& in) {
            ++calls;
            int32_t value = 0;
            // Reads until the block runs out instead of stopping at a known count. If the reader
            // were handed more than the layout, the following fields would land in values and the
            // comparison with the stored layout would fail.
            while (in.Read4(&value) == S_OK)
                values.push_back(value);
            return S_OK;
        };
    }
};

DocumentRecordResult Read(const std::vector<BYTE>& bytes, const DocumentStreamState& current = CurrentState(),
                          const DocumentLayoutReader& layout = {})
{
    // The stream is opened for reading only, so a read that tried to write to it would fail. An
    // omitted layout argument gives an empty function, which stands for a caller with no interest
    // in the layout.
    Stream stream(bytes, STGM_READ);
    return ReadDocumentRecord(stream, current, layout);
}

void ExpectPointsEqual(const FiducialPoint& a, const FiducialPoint& b)
{
    // The comparison is exact, with no tolerance: the doubles are stored in binary and must come
    // back bit for bit.
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.valid, b.valid);
}

} // namespace

// --- Writing ---

TEST(DocumentStreamWrite, WritesTheVersion15RecordByteForByte)
{
    const RecordValues values;
    DocumentStreamState state = StateFrom(values);
    Stream stream;
    ASSERT_EQ(WriteDocumentRecord(stream, state, LayoutWriter(values.layout)), S_OK);

    const std::vector<BYTE>& bytes = stream->Bytes();
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 8),
              (std::vector<BYTE>{0xAA, 0xAA, 0x14, 0x55, 0x0F, 0x00, 0x00, 0x00}));
    // Compares the whole stream, which covers field order and padding as well as values. The sizes
    // below add up to 740 bytes: 4 + 332 + 28 + 8 + 368, where 28 bytes of layout are seven 4-byte
    // words.
    EXPECT_EQ(bytes, Framed(BuildRecord(15, values)));
    // Header, 332 bytes of fields (with the preset name "Rat"), 28 of layout, 8 + 2 x 184 of edits.
    EXPECT_EQ(bytes.size(), 4u + 332u + 28u + 8u + 2u * 184u);
    // The writer changes the state it is given: StateFrom left this switch off, and a successful
    // write turns it on. That is why the state is passed as a modifiable object.
    EXPECT_TRUE(state.settings.keepAveragingRanges);
}

TEST(DocumentStreamWrite, WritesEditsInAscendingIndexAndRefusesIndicesItCannotReadBack)
{
    RecordValues values;
    DocumentStreamState state = StateFrom(values);
    // Puts the higher index first. The expected bytes still come from the unswapped values, so the
    // writer has to sort the edits itself.
    std::swap(state.edits[0], state.edits[1]);
    Stream stream;
    ASSERT_EQ(WriteDocumentRecord(stream, state, LayoutWriter(values.layout)), S_OK);
    EXPECT_EQ(stream->Bytes(), Framed(BuildRecord(15, values)));

    // Both indices would make a record that the reader rejects: -1 is negative, and 2 repeats the
    // index of the first edit. Sorting can't cure a repeat, so the writer has to refuse it.
    for (const int32_t second : {-1, 2}) {
        SCOPED_TRACE(second);
        DocumentStreamState bad = StateFrom(values);
        bad.edits[1].index = second;
        Stream refused;
        EXPECT_EQ(WriteDocumentRecord(refused, bad, {}), E_INVALIDARG);
        // An empty stream shows that the indices are checked before the first byte goes out, so a
        // refused write leaves no half record behind.
        EXPECT_TRUE(refused->Bytes().empty());
    }
}

TEST(DocumentStreamWrite, WithoutALayoutWriterWritesAnEmptyLayoutThatLoadsAgain)
{
    const RecordValues values;
    DocumentStreamState state = StateFrom(values);
    Stream stream;
    ASSERT_EQ(WriteDocumentRecord(stream, state, {}), S_OK);
    RecordValues empty = values;
    // The first word is the layout version and the second the column count, here zero. The writer
    // must supply this block even without a callback, because a version 15 record has to contain a
    // layout.
    empty.layout = {2, 0, 1337};
    EXPECT_EQ(stream->Bytes(), Framed(BuildRecord(15, empty)));

    LayoutSpy spy;
    const DocumentRecordResult result = Read(stream->Bytes(), CurrentState(), spy.Reader());
    ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded) << result.problem;
    EXPECT_EQ(spy.values, empty.layout);
    ASSERT_EQ(result.state.edits.size(), 2u);
    // The second edit is read correctly only if the reader found the right end of the empty
    // layout, as a wrong layout length would shift the data that follows.
    EXPECT_EQ(result.state.edits[1].index, 5);
}

TEST(DocumentStreamWrite, ReportsAStreamThatFailsAnyWrite)
{
    struct Case {
        const char* name;
        void (*inject)(platform::MemoryStream&);
    };
    // The whole record is 740 bytes, so the third case lets 739 through and fails on the last one.
    // It catches a writer that checks its status too early, for instance before the edits. Short
    // writes matter because a stream can take fewer bytes than it was offered without failing the
    // call.
    const Case cases[] = {
        {"every write fails",
         [](platform::MemoryStream& s) { s.FailCalls(platform::StreamCall::Write, STG_E_MEDIUMFULL); }},
        {"full after 100 bytes", [](platform::MemoryStream& s) { s.FailWriteAfter(100); }},
        {"full just before the last byte",
         [](platform::MemoryStream& s) { s.FailWriteAfter(4 + 332 + 28 + 8 + 2 * 184 - 1); }},
        {"short writes", [](platform::MemoryStream& s) { s.ShortWrites(7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordValues values;
        DocumentStreamState state = StateFrom(values);
        Stream stream;
        c.inject(*stream.operator->());
        EXPECT_TRUE(FAILED(WriteDocumentRecord(stream, state, LayoutWriter(values.layout))));
    }
    // A stream without write access must give a failure too. The default state and the missing
    // layout writer keep every other cause of failure out of this check.
    Stream readOnly({}, STGM_READ);
    DocumentStreamState state = CurrentState();
    EXPECT_TRUE(FAILED(WriteDocumentRecord(readOnly, state, {})));
}

// --- Reading ---

TEST(DocumentStreamRead, ReadsBackWhatWasWritten)
{
    const RecordValues values;
    DocumentStreamState state = StateFrom(values);
    Stream stream;
    ASSERT_EQ(WriteDocumentRecord(stream, state, LayoutWriter(values.layout)), S_OK);

    LayoutSpy spy;
    const DocumentRecordResult result = Read(stream->Bytes(), CurrentState(), spy.Reader());
    ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded) << result.problem;
    EXPECT_EQ(result.version, 15);
    const AnalysisSettings& s = result.state.settings;
    EXPECT_EQ(s.channel, 3);
    EXPECT_FALSE(s.wholeChannel);
    // The read began from the defaults, so equality with the written preset means that the name
    // and all the detection values came from the record.
    EXPECT_EQ(s.preset, state.settings.preset);
    EXPECT_FALSE(ClassifierLimits::Differ(s.limits, state.settings.limits));
    EXPECT_FALSE(TableViewOptions::Differ(s.tableOptions, state.settings.tableOptions));
    EXPECT_EQ(s.averagingMode, AveragingMode::ByTime);
    EXPECT_EQ(s.qtcFormula, QTcFormula::VanDeWater);
    EXPECT_TRUE(s.keepAveragingRanges);
    EXPECT_EQ(s.averagingYMax, 1.5);
    EXPECT_TRUE(result.state.onlineAnalysis);
    EXPECT_FALSE(result.state.showBeatMarkers);
    EXPECT_EQ(result.state.beatCount, 42);
    EXPECT_EQ(result.state.analysedRange, (DocumentStreamRange{10, 0, 200, 1}));
    EXPECT_TRUE(result.useStoredRange);
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(spy.values, values.layout);
    ASSERT_EQ(result.state.edits.size(), 2u);
    EXPECT_TRUE(result.state.edits[0].hasSTAndPEnd);
    for (size_t k = 0; k < 9; ++k)
        ExpectPointsEqual(result.state.edits[0].points[k], values.edits[0].points[k]);
}

// Version 1 stores neither a preset name nor an ST offset. The name therefore stays that of the
// current state, and the offset is looked up from the built-in preset of that name: Mouse gives
// 0.01, replacing the 0.5 set here. Fields that the version doesn't store, such as the averaging
// time and the edits, keep their current values.
TEST(DocumentStreamRead, Version1SkipsItsSecondWordAndTakesTheStOffsetOfTheCurrentPresetName)
{
    RecordValues values;
    values.qrsWidth = 0.0; // raised to the smallest width
    DocumentStreamState current = CurrentState();
    current.settings.preset.name = L"Mouse";
    current.settings.preset.stHeightOffset = 0.5;
    current.settings.wholeChannel = true;
    current.edits.push_back(ManualEditRecord{});
    current.analysedRange = {1, 0, 2, 0};

    const DocumentRecordResult result = Read(Framed(BuildRecord(1, values)), current);
    ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded) << result.problem;
    const DetectionPreset& p = result.state.settings.preset;
    EXPECT_EQ(result.state.settings.channel, 3);
    EXPECT_TRUE(result.state.settings.wholeChannel);
    EXPECT_EQ(std::wstring(p.name.c_str()), L"Mouse");
    EXPECT_EQ(p.qrsWidth, 1.3e-5);
    EXPECT_EQ(p.minRRInterval, 0.09);
    EXPECT_EQ(p.stHeightOffset, 0.01);
    EXPECT_EQ(p.alignment, Alignment::QrsMaximum); // no alignment before version 3
    EXPECT_EQ(result.state.settings.averagingBeats, 6);
    EXPECT_EQ(result.state.settings.averagingTime, 10.0);
    // The current state does have a range, and it is kept, but the flag must stay off because the
    // record itself supplied none.
    EXPECT_FALSE(result.useStoredRange);
    EXPECT_EQ(result.state.analysedRange, current.analysedRange);
    EXPECT_EQ(result.state.edits.size(), 1u);
    EXPECT_TRUE(result.state.settings.tableOptions.columnVisible[1]); // no flags before version 4
}

TEST(DocumentStreamRead, Version7HasSevenPointsPerEditAndNoLaterFields)
{
    RecordValues values;
    // A name with a space and brackets must match its built-in preset in full, since the expected
    // offset of 0.06 is looked up by it.
    values.presetName = L"Dog (small)";
    const ByteWriter record = BuildRecord(7, values);
    const DocumentRecordResult result = Read(Framed(record));
    ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded) << result.problem;
    EXPECT_EQ(result.state.settings.preset.stHeightOffset, 0.06); // from the preset: no stored offset
    EXPECT_EQ(result.state.settings.preset.alignment, Alignment::QrsMinimum);
    EXPECT_TRUE(result.useStoredRange);
    EXPECT_EQ(result.state.beatCount, 42);
    EXPECT_TRUE(result.state.settings.tableOptions.columnVisible[14]); // flags 13-17 come with version 8
    EXPECT_FALSE(result.state.settings.tableOptions.columnVisible[12]);
    EXPECT_FALSE(result.state.settings.tableOptions.columnVisible[1]);
    ASSERT_EQ(result.state.edits.size(), 2u);
    // The second edit is examined because it starts at the right place only if the first took
    // seven points. Reading nine would run into the next edit, and the index 5 would be lost.
    const ManualEditRecord& edit = result.state.edits[1];
    EXPECT_EQ(edit.index, 5);
    EXPECT_FALSE(edit.hasSTAndPEnd);
    for (size_t k = 0; k < 7; ++k)
        ExpectPointsEqual(edit.points[k], values.edits[1].points[k]);
    // The two points that version 7 lacks must be marked invalid, so that no later code takes them
    // for stored positions.
    EXPECT_FALSE(edit.points[7].valid);
    EXPECT_FALSE(edit.points[8].valid);
}

TEST(DocumentStreamRead, Version8ReadsThreeEditsOfNinePoints)
{
    RecordValues values;
    values.edits = {RecordValues::MakeEdit(0), RecordValues::MakeEdit(4), RecordValues::MakeEdit(11)};
    const ByteWriter record = BuildRecord(8, values);
    const ByteWriter withoutEdits = [&] {
        RecordValues none = values;
        none.edits.clear();
        return BuildRecord(8, none);
    }();
    // Checks the builder itself before its record is used: three edits add 3 x 184 = 552 bytes.
    // The record without edits still holds their count, so the difference is the edits alone.
    ASSERT_EQ(record.bytes.size() - withoutEdits.bytes.size(), 3u * 184u);

    const DocumentRecordResult result = Read(Framed(record));
    ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded) << result.problem;
    EXPECT_EQ(result.state.settings.preset.stHeightOffset, 0.012); // "Rat"
    EXPECT_FALSE(result.state.settings.tableOptions.columnVisible[14]);
    EXPECT_TRUE(result.state.settings.tableOptions.columnVisible[10]); // flags 8 and 10 come with version 10
    ASSERT_EQ(result.state.edits.size(), 3u);
    // Indices 0, 4 and 11 leave gaps, which is allowed; they only have to ascend. The last edit is
    // checked because an error in the size of any earlier one would shift it.
    EXPECT_EQ(result.state.edits[2].index, 11);
    EXPECT_TRUE(result.state.edits[2].hasSTAndPEnd);
    for (size_t k = 0; k < 9; ++k)
        ExpectPointsEqual(result.state.edits[2].points[k], values.edits[2].points[k]);
}

TEST(DocumentStreamRead, Version14HandsTheLayoutToTheReaderAndKeepsTheRangesSwitch)
{
    RecordValues values;
    // Layout version 1, three columns, their order 2, 0, 1, then the closing word. It is shorter
    // than a layout with widths, so its length depends on its own version.
    values.layout = {1, 3, 2, 0, 1, 1337}; // a layout without widths
    values.beatCount = 0;
    LayoutSpy spy;
    const DocumentRecordResult result = Read(Framed(BuildRecord(14, values)), CurrentState(), spy.Reader());
    ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded) << result.problem;
    EXPECT_EQ(spy.values, values.layout);
    EXPECT_FALSE(result.state.settings.keepAveragingRanges);
    EXPECT_EQ(result.state.settings.averagingXMin, -0.36); // the current value
    EXPECT_EQ(result.state.settings.preset.stHeightOffset, 0.02);
    EXPECT_EQ(result.state.settings.qtcFormula, QTcFormula::VanDeWater);
    // The record does hold a range, but a range without beats has nothing to restore, so the
    // reader must not ask for its use.
    EXPECT_FALSE(result.useStoredRange); // no beats
    EXPECT_EQ(result.state.edits.size(), 2u);
}

// Every version from 1 to 15, read over a current state that differs from the record in every field:
// each field comes from the record exactly from the version that stores it, and keeps its current value
// before. The table states what each version adds to the one before it.
namespace versions {

// One bit for each group of fields that arrived together. The groups can be combined, as version 8
// does with Flags8 and NinePoints, and version 15 has all of them set.
enum Fields : uint32_t {
    Base = 1u << 0,            // channel, detection values, rodent switch, classifier limits, beats per average
    PresetName = 1u << 1,      // and the whole-channel switch
    AlignmentField = 1u << 2,
    Flags4 = 1u << 3,          // column flags 0-7, 9, 11, 12
    Switches = 1u << 4,        // analyse while sampling, beat markers
    Range = 1u << 5,           // beat count and analysed range
    Edits = 1u << 6,           // the manual edits, seven points each
    Flags8 = 1u << 7,          // column flags 13-17
    NinePoints = 1u << 8,      // ST point and P end in the edits
    StOffset = 1u << 9,        // and averaging time and mode
    Flags10 = 1u << 10,        // column flags 8 and 10
    NumberFormat = 1u << 11,   // interval units and significant figures
    QTcAndSummary = 1u << 12,
    Flag18 = 1u << 13,
    Layout = 1u << 14,
    AveragingRanges = 1u << 15, // ranges-kept switch and the four Averaging View limits
};

// The adds member holds only what is new in that version; the test gathers the groups of the
// earlier rows, so the rows must stay in ascending order with no version left out.
struct VersionCase {
    int32_t version;
    uint32_t adds;
};

const VersionCase kVersions[] = {
    {1, Base},
    {2, PresetName},
    {3, AlignmentField},
    {4, Flags4},
    {5, Switches},
    {6, Range},
    {7, Edits},
    {8, Flags8 | NinePoints},
    {9, StOffset},
    {10, Flags10},
    {11, NumberFormat},
    {12, QTcAndSummary},
    {13, Flag18},
    {14, Layout},
    {15, AveragingRanges},
};

// The group of each column flag byte, by index.
const Fields kFlagFields[19] = {Flags4, Flags4, Flags4, Flags4, Flags4, Flags4, Flags4, Flags4,  Flags10, Flags4,
                                Flags10, Flags4, Flags4, Flags8, Flags8, Flags8, Flags8, Flags8, Flag18};

} // namespace versions

TEST(DocumentStreamRead, EachVersionSuppliesExactlyItsFields)
{
    using namespace versions;
    const RecordValues values;
    DocumentStreamState loaded = StateFrom(values);
    // StateFrom leaves the switch off because the writer sets it, but a version 15 record holds it
    // switched on, so the expected state needs it on.
    loaded.settings.keepAveragingRanges = true;

    DocumentStreamState current = CurrentState();
    AnalysisSettings& c = current.settings;
    c.preset.name = L"Mouse";
    c.preset.stHeightOffset = 0.5;
    // Each flag is the opposite of the stored one, so the value of a column tells whether it came
    // from the record or was kept.
    for (size_t i = 0; i < values.flags.size(); ++i)
        c.tableOptions.columnVisible[i] = !values.flags[i];
    // One edit with index 9, where the record has two edits with other indices: kept and loaded
    // lists can't be confused.
    current.edits.push_back(ManualEditRecord{});
    current.edits.back().index = 9;

    uint32_t supplied = 0;
    for (const VersionCase& row : kVersions) {
        // Gathers the groups up to this version. At version 8, for example, bits 0 to 8 are set,
        // 0x1FF, so has(Edits) is true and has(StOffset) still false.
        supplied |= row.adds;
        SCOPED_TRACE(row.version);
        const auto has = [&](uint32_t fields) { return (supplied & fields) != 0; };
        LayoutSpy spy;
        const DocumentRecordResult result = Read(Framed(BuildRecord(row.version, values)), current, spy.Reader());
        ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded)
            << std::string(result.problem.begin(), result.problem.end());
        EXPECT_EQ(result.version, row.version);
        const DocumentStreamState& got = result.state;

// Expects the record's value once the group is present and the current one before. The member's
// name is put into the failure text, because one line of code serves many fields. The macro relies
// on the local names got, has, loaded and current, so it is undefined right after its last use.
#define EXPECT_FIELD(fields, member) EXPECT_EQ(got.member, has(fields) ? loaded.member : current.member) << #member
        EXPECT_FIELD(Base, settings.channel);
        EXPECT_FIELD(Base, settings.preset.qrsWidth);
        EXPECT_FIELD(Base, settings.preset.minRRInterval);
        EXPECT_FIELD(Base, settings.preset.maxPRPlusPreP);
        EXPECT_FIELD(Base, settings.preset.maxRT);
        EXPECT_FIELD(Base, settings.preset.prePBaseline);
        EXPECT_FIELD(Base, settings.preset.rodentTWave);
        EXPECT_FIELD(Base, settings.averagingBeats);
        EXPECT_FIELD(PresetName, settings.wholeChannel);
        EXPECT_FIELD(AlignmentField, settings.preset.alignment);
        EXPECT_FIELD(Switches, onlineAnalysis);
        EXPECT_FIELD(Switches, showBeatMarkers);
        EXPECT_FIELD(Range, beatCount);
        EXPECT_FIELD(Range, analysedRange);
        EXPECT_FIELD(StOffset, settings.averagingTime);
        EXPECT_FIELD(StOffset, settings.averagingMode);
        EXPECT_FIELD(NumberFormat, settings.tableOptions.intervalUnits);
        EXPECT_FIELD(NumberFormat, settings.tableOptions.significantFigures);
        EXPECT_FIELD(QTcAndSummary, settings.qtcFormula);
        EXPECT_FIELD(QTcAndSummary, settings.tableOptions.showSummary);
        EXPECT_FIELD(AveragingRanges, settings.keepAveragingRanges);
        EXPECT_FIELD(AveragingRanges, settings.averagingXMin);
        EXPECT_FIELD(AveragingRanges, settings.averagingXMax);
        EXPECT_FIELD(AveragingRanges, settings.averagingYMin);
        EXPECT_FIELD(AveragingRanges, settings.averagingYMax);
#undef EXPECT_FIELD
        // No version is consulted here: the classifier limits belong to Base and so come from the
        // record in every row.
        EXPECT_FALSE(ClassifierLimits::Differ(got.settings.limits, loaded.settings.limits));
        EXPECT_EQ(std::wstring(got.settings.preset.name.c_str()), has(PresetName) ? L"Rat" : L"Mouse");
        // Without a stored offset, the one of the built-in preset of the name in force: Rat 0.012, Mouse 0.01.
        EXPECT_EQ(got.settings.preset.stHeightOffset, has(StOffset) ? 0.02 : has(PresetName) ? 0.012 : 0.01);
        // Looks up each column by its own group, as the flags didn't arrive in index order. At
        // version 9, columns 0 to 7 come from the record while column 8 keeps its opposite value
        // until version 10.
        for (size_t i = 0; i < values.flags.size(); ++i)
            EXPECT_EQ(got.settings.tableOptions.columnVisible[i],
                      has(kFlagFields[i]) ? values.flags[i] : !values.flags[i])
                << "column flag " << i;
        EXPECT_EQ(result.useStoredRange, has(Range));
        EXPECT_EQ(spy.calls, has(Layout) ? 1 : 0);
        EXPECT_EQ(spy.values, has(Layout) ? values.layout : std::vector<int32_t>{});

        // Before version 7 the current edit must survive untouched. The loop then moves on, since
        // the checks below index the record's two edits.
        if (!has(Edits)) {
            ASSERT_EQ(got.edits.size(), 1u);
            EXPECT_EQ(got.edits[0].index, 9);
            continue;
        }
        ASSERT_EQ(got.edits.size(), values.edits.size());
        // Version 7 stores seven points an edit, so the last two are compared only from version 8.
        const size_t points = has(NinePoints) ? 9 : 7;
        for (size_t e = 0; e < got.edits.size(); ++e) {
            EXPECT_EQ(got.edits[e].index, values.edits[e].index);
            EXPECT_EQ(got.edits[e].hasSTAndPEnd, has(NinePoints));
            for (size_t k = 0; k < points; ++k)
                ExpectPointsEqual(got.edits[e].points[k], values.edits[e].points[k]);
        }
    }
}

TEST(DocumentStreamRead, DataWithoutTheFrameHeaderHasOldFormStrings)
{
    RecordValues values;
    values.ansiStrings = true;
    values.presetName = L"Guinea pig";
    // Passes the bytes without Framed, so they begin with the version word instead of the frame
    // bytes AA AA 14 55. That absence is all that tells the reader to expect the old string form.
    const DocumentRecordResult result = Read(BuildRecord(5, values).bytes);
    ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded) << result.problem;
    EXPECT_EQ(result.version, 5);
    EXPECT_EQ(std::wstring(result.state.settings.preset.name.c_str()), L"Guinea pig");
    EXPECT_EQ(result.state.settings.preset.stHeightOffset, 0.05);
    EXPECT_TRUE(result.state.onlineAnalysis);
    EXPECT_FALSE(result.state.showBeatMarkers);
    EXPECT_FALSE(result.useStoredRange); // no range before version 6
    EXPECT_FALSE(result.state.settings.tableOptions.columnVisible[1]);
}

TEST(DocumentStreamRead, ANewerVersionReadsNothing)
{
    for (const int32_t version : {16, -1}) {
        SCOPED_TRACE(version);
        ByteWriter record = BuildRecord(15, RecordValues{});
        // Overwrites the version word at the start of the unframed record and leaves the rest a
        // sound version 15 record, so the version alone decides the outcome. The value -1 must
        // count as newer too, not as an old version below 1.
        std::memcpy(record.bytes.data(), &version, 4);
        LayoutSpy spy;
        const DocumentRecordResult result = Read(Framed(record), CurrentState(), spy.Reader());
        EXPECT_EQ(result.outcome, DocumentRecordOutcome::NewerVersion);
        EXPECT_EQ(result.state.settings.channel, 9);
        EXPECT_EQ(spy.calls, 0);
    }
}

TEST(DocumentStreamRead, ARecordCutAnywhereIsRefusedAndChangesNothing)
{
    // Every length short of the whole: inside the frame header, at each field boundary, inside each value,
    // and inside the preset name's head and text (record bytes 12-31 hold "Rat").
    const ByteWriter record = BuildRecord(15, RecordValues{});
    const std::vector<BYTE> whole = Framed(record);
    // Runs from an empty stream up to one byte short of the whole. A cut inside the edits leaves
    // the layout complete, yet the layout reader must not have been called: the record has to be
    // checked to its end before anything is handed on.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        LayoutSpy spy;
        const DocumentRecordResult result =
            Read(std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), CurrentState(),
                 spy.Reader());
        EXPECT_EQ(result.outcome, DocumentRecordOutcome::Damaged);
        EXPECT_FALSE(result.problem.empty());
        EXPECT_EQ(result.state.settings.channel, 9);
        EXPECT_EQ(result.state.edits.size(), 0u);
        EXPECT_EQ(spy.calls, 0);
    }
}

TEST(DocumentStreamRead, RefusesUnsoundRecords)
{
    struct Case {
        const char* name;
        void (*change)(RecordValues&);
        const wchar_t* problem;
    };
    // Each case spoils one value of an otherwise sound record and names a piece of the expected
    // problem text. An edit count of 3 claims 552 bytes where 368 follow, and 0x7FFFFFFF times 184
    // doesn't fit in 32 bits, so the size check must not overflow. The 200-column layout drops the
    // edits, whose 368 bytes could otherwise help to cover the claimed columns.
    const Case cases[] = {
        {"huge edit count", [](RecordValues& v) { v.editCount = 0x7FFFFFFF; }, L"exceeds"},
        {"negative edit count", [](RecordValues& v) { v.editCount = -3; }, L"negative count"},
        {"edit count one too many", [](RecordValues& v) { v.editCount = 3; }, L"exceeds"},
        {"negative edit index", [](RecordValues& v) { v.edits[0].index = -1; }, L"negative average index"},
        {"edits out of order", [](RecordValues& v) { v.edits[1].index = 2; }, L"out of order"},
        {"NaN point time", [](RecordValues& v) { v.edits[0].points[3].time = std::nan(""); }, L"not finite"},
        {"NaN QRS width", [](RecordValues& v) { v.qrsWidth = std::nan(""); }, L"QRS width"},
        {"infinite RR maximum", [](RecordValues& v) { v.formFactorRR[3] = INFINITY; }, L"classifier limit"},
        {"unknown alignment", [](RecordValues& v) { v.alignment = 7; }, L"alignment"},
        {"unknown averaging mode", [](RecordValues& v) { v.averagingMode = -2; }, L"averaging mode"},
        {"no significant figures", [](RecordValues& v) { v.significantFigures = 0; }, L"significant figures"},
        {"negative beat count", [](RecordValues& v) { v.beatCount = -5; }, L"beat count"},
        {"huge layout count", [](RecordValues& v) { v.layout = {2, 0x40000000, 1337}; }, L"table layout column count"},
        {"layout longer than the data", [](RecordValues& v) {
             v.layout = {2, 200, 1337};
             v.edits.clear();
         }, L"table layout column count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordValues values;
        c.change(values);
        LayoutSpy spy;
        const DocumentRecordResult result = Read(Framed(BuildRecord(15, values)), CurrentState(), spy.Reader());
        EXPECT_EQ(result.outcome, DocumentRecordOutcome::Damaged);
        // Searches for a part of the text, so the wording around it can change, but an error
        // reported for a different field still fails the test.
        EXPECT_NE(result.problem.find(c.problem), std::wstring::npos)
            << std::string(result.problem.begin(), result.problem.end());
        EXPECT_EQ(result.state.settings.channel, 9);
        // Together with the channel this shows that fields read before the bad one weren't
        // applied: 0.08 is the current width, not the record's.
        EXPECT_EQ(result.state.settings.preset.qrsWidth, 0.08);
        EXPECT_FALSE(result.useStoredRange);
        EXPECT_EQ(spy.calls, 0);
    }
}

TEST(DocumentStreamRead, DamagedStringsAndUnknownLayoutsReachTheCaller)
{
    RecordValues newLayout;
    newLayout.layout = {3, 0, 1337};
    try {
        // No layout reader is passed, so the unknown layout version has to be detected by the
        // record reader itself. ADD_FAILURE is reached only if nothing was thrown.
        Read(Framed(BuildRecord(15, newLayout)));
        ADD_FAILURE() << "a layout of version 3 was read";
    } catch (const XKVT& e) {
        EXPECT_EQ(e.Code(), KVT_E_UNKNOWNVERSION);
    }

    ByteWriter record = BuildRecord(15, RecordValues{});
    const int32_t badCheck = -2; // N = 4 ("Rat" and its NUL) but M = -2
    // Offset 20 counts from the start of the unframed record, so the change has to come before
    // Framed puts four bytes in front. The name takes bytes 12 to 31: 12 bytes of head, then four
    // 2-byte characters.
    std::memcpy(record.bytes.data() + 20, &badCheck, 4);
    try {
        Read(Framed(record));
        ADD_FAILURE() << "a damaged String record was read";
    } catch (const XKVT& e) {
        EXPECT_EQ(e.Code(), KVT_E_BADSTRINGRECORD);
    }
}

// The range is fitted to the recording by the run that uses it, on the channel and recording of that
// moment: the reader keeps it as stored, whatever it holds.
TEST(DocumentStreamRead, KeepsTheStoredRangeAsStored)
{
    RecordValues values;
    values.firstBlock = 1;
    values.firstPosition = -4;
    values.lastBlock = 7;
    values.lastPosition = 999999;
    const DocumentRecordResult result = Read(Framed(BuildRecord(15, values)));
    ASSERT_EQ(result.outcome, DocumentRecordOutcome::Loaded) << result.problem;
    // The negative position and the block 7 come back unchanged. With the default count of 42
    // beats the range is also marked for use, so whoever uses it must clamp it first.
    EXPECT_EQ(result.state.analysedRange, (DocumentStreamRange{-4, 1, 999999, 7}));
    EXPECT_TRUE(result.useStoredRange);
}

TEST(DocumentStreamRange, ClampsBlocksPositionsAndOrder)
{
    struct Case {
        const char* name;
        DocumentStreamRange in;
        std::vector<int64_t> blocks;
        DocumentStreamRange out;
    };
    // Ranges read position, block, position, block, and a position may equal its block's length.
    // With blocks of 100 and 200, {150, 0, 300, 1} becomes {100, 0, 200, 1}. A last end that
    // precedes the first is moved onto it: {50, 1, 10, 0} gives {50, 1, 50, 1}. In the final case,
    // cutting the length 2^33 down to 32 bits would give 0 and wrongly clamp the position.
    const Case cases[] = {
        {"inside", {5, 0, 20, 1}, {100, 100}, {5, 0, 20, 1}},
        {"end of the last block", {0, 0, 100, 1}, {100, 100}, {0, 0, 100, 1}},
        {"positions beyond their blocks", {150, 0, 300, 1}, {100, 200}, {100, 0, 200, 1}},
        {"blocks beyond the recording", {10, 4, 20, 9}, {100, 200}, {10, 1, 20, 1}},
        {"negative values", {-3, -1, -2, -1}, {100}, {0, 0, 0, 0}},
        {"last before first", {50, 1, 10, 0}, {100, 100}, {50, 1, 50, 1}},
        {"empty recording", {5, 1, 9, 2}, {}, {0, 0, 0, 0}},
        {"block longer than 32 bits", {0, 0, 2147483647, 0}, {int64_t{1} << 33}, {0, 0, 2147483647, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy because the clamp changes its argument in place and the input is still
        // needed for the next check.
        DocumentStreamRange range = c.in;
        // The return value says whether anything was changed, so it must be false exactly when the
        // expected range equals the input.
        EXPECT_EQ(ClampDocumentRange(range, DocumentRecordingLimits{c.blocks}), !(c.in == c.out));
        EXPECT_EQ(range, c.out);
    }
    // Two blocks of 6442450944 samples add up to 12884901888. Each length already exceeds 32 bits,
    // so the sum has to be kept in 64 bits throughout.
    EXPECT_EQ((DocumentRecordingLimits{{int64_t{3} << 31, int64_t{3} << 31}}).TotalSamples(), int64_t{3} << 32);
}
