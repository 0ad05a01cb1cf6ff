// Manual fiducial edits: moving and switching off points, the edit map, the stored block of edits (its
// exact bytes and reading it back, also from old streams), re-applying stored edits after a new run, and
// which table cells show as edited.
#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/AveragedBeat.h"
#include "analysis/BeatAnalyser.h"
#include "analysis/BeatList.h"
#include "analysis/DerivedCounts.h"
#include "analysis/ManualEditRecord.h"
#include "analysis/ParameterKinds.h"
#include "core/BinIStream.h"
#include "core/BinOStream.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Follows manual edits through BeatAnalyser: EditFiducialPoint changes a point and records a flag,
// WriteEdits stores the edited averages, ReadBlock turns the bytes back into records, and
// ApplyEdits puts them on a new analysis. The Edits fixture provides three analysed averages and
// one still open, so refusals can be tested beside accepted edits. Records refer to averages by
// index, so they fit a new run just when it forms the same averages. The cell tests then map flags
// to table columns. PutInt and PutDouble build expected bytes without the stream classes.
constexpr double Dt = 1.0 / 256.0;
using PI = AveragedBeat::PointIndex;

// Supplies settings and a sample interval, with blocks starting at time 0. It is held by value in
// the fixture, and analysers made inside a test point to the same one.
class FakeDocument : public AnalysisContext {
public:
    FakeDocument()
    {
        settings.SetDefaults();
        beats.SetSampleInterval(0, Dt);
    }
    const AnalysisSettings& GetSettings() const override { return settings; }
    BeatList& GetBeatList() override { return beats; }
    double GetSampleInterval(int32_t block) const override { return beats.GetSampleInterval(block); }
    double GetBlockStartTime(int32_t) const override { return 0.0; }
    ChannelInfo GetChannelInfo(int32_t) const override { return {}; }

    AnalysisSettings settings;
    BeatList beats;
};

// A beat window with P, QRS and T waves; R at the alignment index.
std::vector<float> MakeWindow(const DetectionPreset& preset, float scale)
{
    // R sits at this index, so time 0 of the waves below falls exactly on a sample.
    const int32_t pre = DerivedCounts::SamplesBeforeR(preset, Dt);
    const int32_t n = DerivedCounts::BeatWindowLength(preset, Dt);
    std::vector<float> window(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double t = (i - pre) * Dt;
        const auto wave = [t](double centre, double width, double height) {
            return height * std::exp(-0.5 * std::pow((t - centre) / width, 2));
        };
        // The scale multiplies the whole beat, so wave heights differ between beats while the wave
        // positions stay the same.
        window[static_cast<size_t>(i)] =
            scale * static_cast<float>(wave(-0.16, 0.02, 0.15) + wave(0.0, 0.012, 1.0) + wave(0.25, 0.04, 0.3));
    }
    return window;
}

// Three analysed averages of four beats each, then an open one of two beats.
void Analyse(BeatAnalyser& analyser, const AnalysisSettings& s)
{
    // With four beats to an average, beats 0 to 11 fill averages 0 to 2, and beats 12 and 13 leave
    // average 3 open.
    for (int32_t id = 0; id < 14; ++id) {
        BeatMetrics beat;
        beat.id = id;
        // 0.8 s is 204.8 samples, so rounding is needed to get a whole sample position: beat 1 at
        // 1.8 s is 460.8 and becomes 461.
        beat.position = std::round((1.0 + 0.8 * id) / Dt);
        beat.rr = 0.8;
        beat.beatClass = BeatMetrics::Good;
        // The scale grows from 1.0 to 2.3, so averages have different amplitudes and an edit
        // applied to the wrong one would show in its values.
        analyser.AddBeat(beat, s.averagingBeats, s.averagingMode, MakeWindow(s.preset, 1.0f + 0.1f * id),
                         s.averagingTime);
    }
}

class Edits : public testing::Test {
protected:
    void SetUp() override
    {
        // The beat count in Analyse and the indices used throughout these tests assume four beats
        // per average. A changed default stops here instead of causing puzzling failures later.
        ASSERT_EQ(document.settings.averagingBeats, 4);
        Analyse(analyser, document.settings);
        ASSERT_EQ(analyser.AverageCount(), 4u);
        ASSERT_EQ(analyser.GetAverage(3).state, AveragedBeat::Open);
    }
    const AveragedBeat& Average(size_t i) const { return analyser.GetAverage(i); }

    // Declared before the analyser, which takes its address: members are constructed in this order
    // and destroyed in reverse.
    FakeDocument document;
    BeatAnalyser analyser{&document};
};

// Ties the id passed to EditFiducialPoint to the point it changes and the flag bit it must set.
struct PointCase {
    int32_t id;
    PI point;
    int32_t bit;
};

// Ids run without a gap but the bits do not: 12 sets 0x008 and 13 sets 0x020. The skipped 0x010
// belongs to R, which has no id among these cases.
const PointCase PointCases[] = {
    {9, AveragedBeat::POnset, 0x001},   {10, AveragedBeat::PPeak, 0x002}, {11, AveragedBeat::PEnd, 0x004},
    {12, AveragedBeat::QRSOnset, 0x008}, {13, AveragedBeat::QRSEnd, 0x020}, {14, AveragedBeat::TPeak, 0x040},
    {15, AveragedBeat::TEnd, 0x080},    {16, AveragedBeat::ST, 0x100},
};

TEST_F(Edits, MovingEachPointSetsItsTimeValueAndFlag)
{
    for (const PointCase& c : PointCases) {
        SCOPED_TRACE("point id " + std::to_string(c.id));
        // A new analyser for each point, as flags accumulate and a second edit would spoil the
        // exact comparison with one bit.
        BeatAnalyser fresh(&document);
        Analyse(fresh, document.settings);
        // A copy, because the edit overwrites the point in place.
        const FiducialPoint before = fresh.GetAverage(1).points[c.point];
        // Eight samples, or 0.03125 s, later.
        const double to = before.time + 8 * Dt;
        ASSERT_TRUE(fresh.EditFiducialPoint(1, c.id, false, to));
        const FiducialPoint& after = fresh.GetAverage(1).points[c.point];
        EXPECT_EQ(after.time, to);
        EXPECT_EQ(after.valid, before.valid);
        // The height is read again from the averaged waveform at the new time; keeping the old one
        // would leave the point off the curve. Validity is not touched by a move.
        EXPECT_EQ(after.value, fresh.ValueAtTime(1, to));
        EXPECT_EQ(fresh.GetEditFlags(1), c.bit);
        EXPECT_TRUE(fresh.IsEdited(1));
        EXPECT_EQ(fresh.GetAverage(1).edited, 1);
        EXPECT_FALSE(fresh.IsEdited(0));
        EXPECT_EQ(fresh.GetEditFlags(0), 0);
    }
}

TEST_F(Edits, FlagsOfSeveralEditsAccumulate)
{
    ASSERT_TRUE(analyser.EditFiducialPoint(0, 15, false, Average(0).points[PI::TEnd].time + Dt));
    ASSERT_TRUE(analyser.EditFiducialPoint(0, 9, true, 0.0));
    // 0x080 for the moved T end combined with 0x001 for the toggled P onset, so both kinds of edit
    // set the point's flag.
    EXPECT_EQ(analyser.GetEditFlags(0), 0x081);
}

TEST_F(Edits, MovingToTheSameTimeChangesNothing)
{
    // The return value tells whether anything changed. A false result must leave no entry in the
    // map, or the average would be stored and shown as edited without reason.
    EXPECT_FALSE(analyser.EditFiducialPoint(1, 14, false, Average(1).points[PI::TPeak].time));
    EXPECT_FALSE(analyser.IsEdited(1));
    EXPECT_EQ(Average(1).edited, 0);
    EXPECT_TRUE(analyser.EditMap().empty());
}

TEST_F(Edits, TogglingTwiceRestoresValidityAndKeepsTheFlag)
{
    const FiducialPoint before = Average(0).points[PI::PPeak];
    // The third argument selects a toggle, and the time of 123.0 is then ignored.
    ASSERT_TRUE(analyser.EditFiducialPoint(0, 10, true, 123.0));
    EXPECT_EQ(Average(0).points[PI::PPeak].valid, !before.valid);
    EXPECT_EQ(Average(0).points[PI::PPeak].time, before.time) << "a toggle keeps the time";
    ASSERT_TRUE(analyser.EditFiducialPoint(0, 10, true, 123.0));
    EXPECT_EQ(Average(0).points[PI::PPeak].valid, before.valid);
    // The flag records that the point was touched, not that it differs from the automatic result,
    // so a second toggle does not clear it.
    EXPECT_EQ(analyser.GetEditFlags(0), 0x002);
}

TEST_F(Edits, QRSOnsetAndTEndMovesFollowInQTAndQ)
{
    const double qtBefore = analyser.QTSeries()[2];
    ASSERT_TRUE(analyser.EditFiducialPoint(2, 15, false, Average(2).points[PI::TEnd].time + 10 * Dt));
    // QT grows by the same 10 samples, 0.0390625 s, that T end moved. The series holds floats,
    // hence the comparison in single precision.
    EXPECT_FLOAT_EQ(analyser.QTSeries()[2], static_cast<float>(qtBefore + 10 * Dt));

    const double qBefore = Average(2).qValue;
    // Puts the onset 2 ms before R, which leaves a much shorter stretch in which to look for Q.
    ASSERT_TRUE(analyser.EditFiducialPoint(2, 12, false, -0.002));
    EXPECT_FLOAT_EQ(analyser.QTSeries()[2], static_cast<float>(ParameterKinds::QTInterval(Average(2))));
    EXPECT_NE(Average(2).qValue, qBefore) << "Q is searched again between the moved onset and R";
}

TEST_F(Edits, RefusedWithoutAnAnalysedAverage)
{
    // Index 3 exists but is still open, 4 is the first one past the end, and -1 must not wrap
    // round to a large index. Id 17, which repeats the search, is refused under the same
    // conditions.
    for (const int32_t index : {3, 4, 100, -1}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(analyser.EditFiducialPoint(index, 15, false, 0.3));
        EXPECT_FALSE(analyser.EditFiducialPoint(index, 17, false, 0.0));
        EXPECT_FALSE(analyser.IsEdited(index));
    }
    // Ids 8 and 18 lie just outside the accepted range of 9 to 17.
    for (const int32_t id : {8, 18, 0}) {
        SCOPED_TRACE("id " + std::to_string(id));
        EXPECT_FALSE(analyser.EditFiducialPoint(0, id, false, 0.3));
    }
    EXPECT_TRUE(analyser.EditMap().empty());

    BeatAnalyser empty(&document);
    EXPECT_FALSE(empty.EditFiducialPoint(0, 15, false, 0.3));
}

TEST_F(Edits, RedoingTheSearchForgetsTheEdits)
{
    // Copied before the edits, as the reference returned by Average would follow them.
    const AveragedBeat automatic = Average(1);
    const float qt = analyser.QTSeries()[1];
    ASSERT_TRUE(analyser.EditFiducialPoint(1, 15, false, automatic.points[PI::TEnd].time + 0.05));
    ASSERT_TRUE(analyser.EditFiducialPoint(1, 12, true, 0.0));
    // Id 17 runs the automatic search again on the unchanged average, so points and QT come back
    // exactly and the entry in the edit map is removed.
    ASSERT_TRUE(analyser.EditFiducialPoint(1, 17, false, 0.0));
    for (size_t p = 0; p < AveragedBeat::PointCount; ++p) {
        EXPECT_EQ(Average(1).points[p].time, automatic.points[p].time) << p;
        EXPECT_EQ(Average(1).points[p].valid, automatic.points[p].valid) << p;
    }
    EXPECT_EQ(analyser.QTSeries()[1], qt);
    EXPECT_FALSE(analyser.IsEdited(1));
    EXPECT_EQ(Average(1).edited, 0);
}

// --- The stored block ---

std::string Bytes(const std::stringbuf& buffer) { return buffer.str(); }

// Little-endian encodings, written out independently of the stream classes.
void PutInt(std::string& out, int32_t v)
{
    // Lowest byte first. The conversion to unsigned makes the shifts well defined for negative
    // numbers, and the result does not depend on the machine's byte order.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}
void PutDouble(std::string& out, double v)
{
    uint64_t bits = 0;
    // Copies the bit pattern, as reading the double through an integer pointer would be undefined
    // behaviour.
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// A record whose point k (stored order) has value base + k, time (base + k) / 64 and is valid except for
// the third; all exactly representable.
ManualEditRecord MakeRecord(int32_t index, double base)
{
    ManualEditRecord record;
    record.index = index;
    for (size_t k = 0; k < ManualEditRecord::StoredPointCount; ++k)
        record.points[k] = {base + k, (base + k) / 64.0, k != 2};
    return record;
}

TEST_F(Edits, StoredBlockOfThreeAveragesHasTheDocumentedBytes)
{
    // Applied out of order on purpose, to show that the block is written in ascending index
    // whatever the order of the edits.
    for (const int32_t index : {2, 0, 1})
        analyser.ApplyEdits(MakeRecord(index, 10.0 * index));

    std::stringbuf buffer;
    KVT::BinOStream out(&buffer);
    analyser.WriteEdits(out);
    ASSERT_EQ(out.Flush(), S_OK);
    const std::string bytes = Bytes(buffer);
    // An average takes a 4-byte index plus nine points of 8 + 8 + 4 bytes, so 184; with the 8-byte
    // header the block is 560 bytes.
    ASSERT_EQ(bytes.size(), 8u + 3u * 184u);

    // Tag 0x0ED00001, count 3, then the averages in ascending index.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x01\x00\xD0\x0E\x03\x00\x00\x00", 8));
    // Average 0, first point: value 0, time 0, valid 1; second point value 1.0 = 00..F0 3F.
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x00\x00\x00\x00", 4));
    // Offset 12 is the header plus the index. The first point's value and time are 16 zero bytes,
    // its validity follows as a 4-byte integer, and the second point therefore starts at 32.
    EXPECT_EQ(bytes.substr(12, 20), std::string(16, '\0') + std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(32, 8), std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));

    // Builds the whole block by hand, so that a changed field order or width fails even where the
    // spot checks above do not look.
    std::string expected;
    PutInt(expected, 0x0ED00001);
    PutInt(expected, 3);
    for (const int32_t index : {0, 1, 2}) {
        PutInt(expected, index);
        for (int k = 0; k < 9; ++k) {
            const double v = 10.0 * index + k;
            PutDouble(expected, v);
            PutDouble(expected, v / 64.0);
            PutInt(expected, k != 2 ? 1 : 0);
        }
    }
    EXPECT_EQ(bytes, expected);
}

TEST_F(Edits, StoredOrderPutsSTAndPEndLast)
{
    analyser.ApplyEdits(MakeRecord(1, 0.0));
    // Stored point k went to the average's point StoredOrder[k].
    const PI order[] = {PI::POnset, PI::PPeak, PI::QRSOnset, PI::R, PI::QRSEnd, PI::TPeak, PI::TEnd, PI::ST, PI::PEnd};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(Average(1).points[order[k]].value, k) << k;
    // All nine bits, including 0x010 for R, which a record can change although no point id does.
    EXPECT_EQ(analyser.GetEditFlags(1), 0x1FF);
}

TEST_F(Edits, StoredBlockReadsBackAndReapplies)
{
    ASSERT_TRUE(analyser.EditFiducialPoint(0, 15, false, Average(0).points[PI::TEnd].time + 0.02));
    // One move and one toggle, in averages 0 and 2 with 1 left out, so the block has to carry the
    // index and validity as well as times.
    ASSERT_TRUE(analyser.EditFiducialPoint(2, 16, true, 0.0));
    std::stringbuf buffer;
    KVT::BinOStream out(&buffer);
    analyser.WriteEdits(out);
    ASSERT_EQ(out.Flush(), S_OK);

    KVT::BinIStream in(&buffer);
    // The second argument is the stream version; with 15 the reader expects all nine points per
    // record.
    const std::vector<ManualEditRecord> records = ManualEditRecord::ReadBlock(in, 15);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].index, 0);
    EXPECT_EQ(records[1].index, 2);
    EXPECT_TRUE(records[1].hasSTAndPEnd);

    // Stands for a new run on the same beats: the automatic points are identical, so any
    // difference after ApplyEdits comes from the records.
    BeatAnalyser rerun(&document);
    Analyse(rerun, document.settings);
    for (const ManualEditRecord& record : records)
        rerun.ApplyEdits(record);
    // A record carries all nine points, but flags are set just for those that differ from the new
    // automatic result. This gives back the two original flags and does not mark every point.
    EXPECT_EQ(rerun.EditMap(), (std::map<int32_t, int32_t>{{0, 0x080}, {2, 0x100}}));
    for (const size_t i : {0u, 2u}) {
        for (size_t p = 0; p < AveragedBeat::PointCount; ++p) {
            EXPECT_EQ(rerun.GetAverage(i).points[p].time, Average(i).points[p].time) << i << " " << p;
            EXPECT_EQ(rerun.GetAverage(i).points[p].valid, Average(i).points[p].valid) << i << " " << p;
        }
    }
    // QT must be recomputed when a record is applied, since the block does not store it.
    EXPECT_EQ(rerun.QTSeries()[0], analyser.QTSeries()[0]);
}

TEST_F(Edits, VersionSevenRecordLeavesSTAndPEndAlone)
{
    std::string bytes;
    PutInt(bytes, 0x0ED00001);
    PutInt(bytes, 1);
    PutInt(bytes, 1);
    // Seven points of 20 bytes after a 4-byte index make 144 bytes for each record, in place of
    // 184.
    for (int k = 0; k < 7; ++k) {
        PutDouble(bytes, 0.5);
        PutDouble(bytes, 0.001 * (k + 1));
        PutInt(bytes, 1);
    }
    ASSERT_EQ(bytes.size(), 8u + 144u);
    std::stringbuf buffer(bytes);
    KVT::BinIStream in(&buffer);
    const std::vector<ManualEditRecord> records = ManualEditRecord::ReadBlock(in, 7);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].hasSTAndPEnd);
    // Nothing may be left over, as data following the block in a stream would otherwise be read
    // from the wrong place.
    EXPECT_EQ(in.BytesLeft(), std::optional<uint64_t>(0));

    const FiducialPoint st = Average(1).points[PI::ST];
    const FiducialPoint pEnd = Average(1).points[PI::PEnd];
    analyser.ApplyEdits(records[0]);
    EXPECT_EQ(Average(1).points[PI::ST].time, st.time);
    EXPECT_EQ(Average(1).points[PI::ST].value, st.value);
    EXPECT_EQ(Average(1).points[PI::PEnd].time, pEnd.time);
    // T end is the seventh stored point, k = 6, so its time is 0.001 * 7.
    EXPECT_EQ(Average(1).points[PI::TEnd].time, 0.007);
    // 0x104 is ST (0x100) together with P end (0x004), the two points absent from the record.
    // 0x0FB is the remaining seven, all of which must be flagged.
    EXPECT_EQ(analyser.GetEditFlags(1) & 0x104, 0);
    EXPECT_EQ(analyser.GetEditFlags(1) & 0x0FB, 0x0FB);
}

TEST_F(Edits, RecordsForMissingOrUnanalysedAveragesAreIgnored)
{
    // Index 3 is the open average and 4 the first missing one. A stored index with no analysed
    // average is skipped silently, so the other records of a block can still be applied.
    for (const int32_t index : {-1, 3, 4, 1000}) {
        SCOPED_TRACE(index);
        analyser.ApplyEdits(MakeRecord(index, 1.0));
        EXPECT_TRUE(analyser.EditMap().empty());
    }
    EXPECT_EQ(Average(3).edited, 0);
}

TEST_F(Edits, RecordEqualToTheAutomaticResultStillMarksTheAverage)
{
    analyser.ApplyEdits(ManualEditRecord::FromAverage(2, Average(2)));
    // Being edited depends on an entry in the edit map, not on its bits, so an entry with flags 0
    // still counts and the average is marked.
    EXPECT_TRUE(analyser.IsEdited(2));
    EXPECT_EQ(analyser.GetEditFlags(2), 0);
    EXPECT_EQ(Average(2).edited, 1);
}

TEST(ManualEditBlock, MalformedBlocksAreRefusedWithTheirProblem)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string negative, tooMany, truncated, noCount;
    PutInt(negative, 0x0ED00001);
    PutInt(negative, -2);
    PutInt(tooMany, 0x0ED00001);
    // A million records would need 184 million bytes with 4 left. The count is checked against the
    // data before any record is read.
    PutInt(tooMany, 1000000);
    PutInt(tooMany, 0);
    truncated = std::string(8, '\0');
    // Byte 4 is the lowest byte of the count, so this is a zero tag followed by a count of 1. The
    // 12 bytes added next are fewer than the 184 one record needs.
    truncated[4] = 1;
    PutInt(truncated, 5);
    PutDouble(truncated, 1.0);
    PutInt(noCount, 0x0ED00001);
    const Case cases[] = {
        {"negative count", negative, "negative count"},
        {"count beyond the data", tooMany, "exceeds"},
        {"records shorter than the count", truncated, "1 exceeds the 12 bytes left"},
        {"ends before the count", noCount, "before the count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::stringbuf buffer(c.bytes);
        KVT::BinIStream in(&buffer);
        try {
            ManualEditRecord::ReadBlock(in, 15);
            // Reached just when nothing was thrown; without it a block that is wrongly accepted
            // would pass.
            ADD_FAILURE() << "no error";
        } catch (const XKVT& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // The message has to name the block as well as the problem, so that an error in a
            // longer stream can be placed.
            EXPECT_NE(std::string(error.what()).find("Manual edits"), std::string::npos) << error.what();
        }
    }
}

// --- Edited cells ---

TEST_F(Edits, CellsShowAsEditedByTheKindsThatDependOnThePoint)
{
    using K = ParameterKind;
    struct Case {
        int32_t pointId;
        std::set<K> edited;
    };
    // A point marks each parameter measured from it: QRS onset ends PR and starts QRS and QT, so
    // those cells are marked, with QTc derived from QT and Q searched for from that onset.
    const Case cases[] = {
        {9, {K::PRInterval, K::PDuration}},
        {10, {K::PAmplitude}},
        {11, {K::PDuration}},
        {12, {K::PRInterval, K::QRSInterval, K::QTInterval, K::QTc, K::QAmplitude}},
        {13, {K::QRSInterval, K::JTInterval, K::SAmplitude}},
        {14, {K::TAmplitude, K::TpeakTendInterval}},
        {15, {K::QTInterval, K::QTc, K::JTInterval, K::TpeakTendInterval}},
        {16, {K::STHeight}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("point id " + std::to_string(c.pointId));
        BeatAnalyser edited(&document);
        Analyse(edited, document.settings);
        // Cells are addressed by column number, so the list must be built first; all 20 columns
        // are needed for each kind to be checked.
        ASSERT_EQ(edited.BuildColumns(), 20);
        // A toggle is enough, since marking depends on the flag and not on how far a point moved.
        ASSERT_TRUE(edited.EditFiducialPoint(1, c.pointId, true, 0.0));
        for (int32_t column = 0; column < edited.ColumnCount(); ++column) {
            const K kind = edited.GetColumnKind(column);
            EXPECT_EQ(edited.IsCellEdited(1, column), c.edited.contains(kind)) << "kind " << static_cast<int>(kind);
            EXPECT_FALSE(edited.IsCellEdited(0, column)) << "an average without edits";
        }
    }
}

TEST_F(Edits, AMovedRIsNeverShownAsEdited)
{
    ManualEditRecord record = ManualEditRecord::FromAverage(0, Average(0));
    // R can be changed through a record alone. Adding to the time makes it differ from the
    // average, so ApplyEdits sets the R flag and no other.
    record.points[3].time += 0.004; // R in the stored order
    analyser.ApplyEdits(record);
    ASSERT_EQ(analyser.GetEditFlags(0), BeatAnalyser::EditR);
    analyser.BuildColumns();
    for (int32_t column = 0; column < analyser.ColumnCount(); ++column)
        EXPECT_FALSE(analyser.IsCellEdited(0, column)) << column;
    // A column or row out of range answers false here, whereas GetColumnKind throws for a bad
    // column.
    EXPECT_FALSE(analyser.IsCellEdited(0, 99));
    EXPECT_FALSE(analyser.IsCellEdited(99, 0));
}

} // namespace
