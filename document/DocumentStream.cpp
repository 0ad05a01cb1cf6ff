/*
 * Saves the document's state as one untagged sequence of fields and loads it again from any record
 * version up to the current one. The writer and the reader must name the fields in the same order,
 * because a field is found by its position alone. Loading goes through a reader object that
 * remembers the first failure, so the long run of reads needs one test at its end. The values are
 * then repaired, validated and moved into the result together, which leaves the caller's current
 * state in the result on every refusal. The table layout is copied as raw bytes on the way and
 * given to its own reader last.
 */
#include "document/DocumentStream.h"

#include "core/BinIStream.h"
#include "core/BinOStream.h"
#include "core/HResultMessage.h"
#include "core/StorageBinStream.h"
#include "core/XKVT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <sstream>
#include <utility>

namespace DS = DocumentStream;

namespace {

// Supplies the words that ReadDocumentRecord puts into `problem` when validation refuses the
// settings. A fault without a case here ends at the general text below the switch.
const wchar_t* FaultText(SettingsFault fault)
{
    switch (fault) {
    case SettingsFault::None: return L"none";
    case SettingsFault::QrsWidth: return L"the QRS width is out of range";
    case SettingsFault::MinRRInterval: return L"the minimum R-R interval is out of range";
    case SettingsFault::PrePBaseline: return L"the pre-P baseline is out of range";
    case SettingsFault::MaxPR: return L"the maximum PR is out of range";
    case SettingsFault::MaxRT: return L"the maximum RT is out of range";
    case SettingsFault::StHeightOffset: return L"the ST height offset is out of range";
    case SettingsFault::Alignment: return L"the alignment is unknown";
    case SettingsFault::QrsWidthNotBelowMaxRT: return L"the QRS width is not below the maximum RT";
    case SettingsFault::QrsWidthNotBelowMaxPRPlusPreP: return L"the QRS width is not below the maximum PR plus pre-P";
    case SettingsFault::ClassifierLimits: return L"a classifier limit is not finite";
    case SettingsFault::AveragingBeats: return L"the beats per average are below 1";
    case SettingsFault::AveragingTime: return L"the averaging time is out of range";
    case SettingsFault::AveragingMode: return L"the averaging mode is unknown";
    case SettingsFault::AveragingRanges: return L"an Averaging View range is not finite";
    case SettingsFault::SignificantFigures: return L"the significant figures are out of range";
    case SettingsFault::ColumnOrder: return L"the column order holds an unknown column";
    }
    return L"unknown fault";
}

// Three words, 2, 0 and 1337. ReadLayoutBlock takes a column count of 0 as one remaining value,
// the terminator, so the edits after it are still found.
void WriteEmptyLayout(KVT::BinOStream& out)
{
    out << static_cast<int32_t>(DS::LayoutVersion) << int32_t{0} << DS::LayoutTerminator;
}

// The order of the indices is the order in the stream. ReadFlags walks the same tables, so
// changing an entry of a published table would shift flags in records already saved.
void WriteFlags(KVT::BinOStream& out, const TableViewOptions& options, std::span<const int32_t> indices)
{
    for (const int32_t index : indices)
        out << options.columnVisible[static_cast<size_t>(index)];
}

// Reads the fields of one record in order, stopping at the first failure, and remembers what failed.
class RecordReader {
public:
    explicit RecordReader(KVT::BinIStream& in) : in_(in) {}

    bool Ok() const noexcept { return problem_.empty(); }
    const std::wstring& Problem() const noexcept { return problem_; }
    KVT::BinIStream& Stream() noexcept { return in_; }

    // Does nothing once a read has failed, so callers can list fields without testing each one.
    // The field name serves the message: a stream that stops early gives, for example, "the record
    // ends before the channel".
    template <class T>
    void Read(T& value, const wchar_t* field)
    {
        if (!Ok())
            return;
        in_ >> value;
        if (!in_.Good())
            Fail(std::wstring(L"the record ends before the ") + field);
    }

    void ReadFlags(TableViewOptions& options, std::span<const int32_t> indices)
    {
        for (const int32_t index : indices)
            Read(options.columnVisible[static_cast<size_t>(index)], L"column flags");
    }

    // Keeps the first problem; later ones are mostly consequences of it.
    void Fail(std::wstring problem)
    {
        if (Ok())
            problem_ = std::move(problem);
    }

private:
    KVT::BinIStream& in_;
    std::wstring problem_;
};

// Consumes the table layout block by its own format and keeps its bytes, so that a layout reader sees
// exactly the block and the fields after it are read from the right place whatever the reader does.
// Throws for a layout version that is not known: its extent cannot be told.
void ReadLayoutBlock(RecordReader& reader, std::string& bytes)
{
    uint32_t version = 0;
    uint32_t count = 0;
    reader.Read(version, L"table layout version");
    if (!reader.Ok())
        return;
    // The comparison is unsigned, so a negative version word counts as a very large one and throws
    // as well.
    if (version > DS::LayoutVersion)
        throw XKVT(KVT_E_UNKNOWNVERSION);
    reader.Read(count, L"table layout column count");
    if (!reader.Ok())
        return;
    const uint64_t runs = version >= 2 ? 2 : 1;
    // Version 2 with 5 columns has 2 x 5 + 1 = 11 values, or 44 bytes; version 1 has no widths and
    // so 6 values. The sum is made in 64 bits because twice a 32-bit count can overflow 32 bits.
    const uint64_t values = runs * count + 1; // order, widths, terminator
    KVT::BinIStream& in = reader.Stream();
    // Tests the count against the stream before the loop, so a damaged count does not make `bytes`
    // grow without need. When the stream cannot tell how much is left, the loop stops at the first
    // read that fails.
    if (const auto left = in.BytesLeft(); left && values * sizeof(int32_t) > *left) {
        reader.Fail(L"the table layout column count " + std::to_wstring(count) + L" exceeds the " +
                    std::to_wstring(*left) + L" bytes left");
        return;
    }
    // The two words already consumed go back in front, so the copy begins where the layout reader
    // expects its block to begin.
    bytes.resize(2 * sizeof(int32_t));
    std::memcpy(bytes.data(), &version, sizeof version);
    std::memcpy(bytes.data() + sizeof version, &count, sizeof count);
    for (uint64_t i = 0; i < values && reader.Ok(); ++i) {
        int32_t value = 0;
        reader.Read(value, L"end of the table layout");
        // After a failed read this still appends a value, which does no harm: the reader is no
        // longer Ok and ReadDocumentRecord drops the bytes.
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
}

// Edit records must name averages in ascending order, with finite point times.
bool CheckEdits(const std::vector<ManualEditRecord>& edits, std::wstring& problem)
{
    // Starting at -1 lets one comparison catch negative, repeated and descending indices. Indices
    // 0, 3, 3 fail at the second 3, which is reported as out of order.
    int64_t previous = -1;
    for (const ManualEditRecord& record : edits) {
        if (record.index <= previous) {
            const std::wstring index = std::to_wstring(record.index);
            problem = record.index < 0 ? L"negative average index " + index + L" in the manual edits"
                                       : L"average index " + index + L" of the manual edits is out of order";
            return false;
        }
        previous = record.index;
        for (const FiducialPoint& point : record.points) {
            if (!std::isfinite(point.time)) {
                problem = L"a point time of average " + std::to_wstring(record.index) +
                          L" in the manual edits is not finite";
                return false;
            }
        }
    }
    return true;
}

// Turns the result so far into a refusal. The state in it is still the copy of the current one, as
// the loaded state is moved in only on success. The text reads, for example, "Document stream
// record (version 9): negative beat count -2"; the bracket is left out when the version is 0.
DocumentRecordResult Damaged(DocumentRecordResult result, const std::wstring& problem)
{
    result.outcome = DocumentRecordOutcome::Damaged;
    result.problem = L"Document stream record";
    if (result.version != 0)
        result.problem += L" (version " + std::to_wstring(result.version) + L")";
    result.problem += L": " + problem;
    result.useStoredRange = false;
    return result;
}

} // namespace

int64_t DocumentRecordingLimits::TotalSamples() const
{
    int64_t total = 0;
    for (const int64_t samples : blockSamples)
        total += std::max<int64_t>(samples, 0);
    return total;
}

// Both points are first fitted to the recording separately and then put in order. With blocks of
// 100 and 50 samples, a first point at block 1, position 80 moves to position 50, and a last point
// at block 5, position 20 moves to block 1, position 20. That now lies before the first point, so
// the range shrinks to the single point at block 1, position 50.
bool ClampDocumentRange(DocumentStreamRange& range, const DocumentRecordingLimits& limits)
{
    const DocumentStreamRange before = range;
    const auto blocks = static_cast<int64_t>(limits.blockSamples.size());
    if (blocks == 0) {
        range = {};
        return !(range == before);
    }
    const auto clampPoint = [&](int32_t& block, int32_t& position) {
        block = static_cast<int32_t>(std::clamp<int64_t>(block, 0, blocks - 1));
        // A position is a 32-bit value, so a longer block is cut to the 32-bit maximum and the
        // cast below stays exact. A position equal to the sample count is allowed.
        const int64_t samples = std::clamp<int64_t>(limits.blockSamples[static_cast<size_t>(block)], 0,
                                                    std::numeric_limits<int32_t>::max());
        position = static_cast<int32_t>(std::clamp<int64_t>(position, 0, samples));
    };
    clampPoint(range.firstBlock, range.firstPosition);
    clampPoint(range.lastBlock, range.lastPosition);
    // Pairs compare by block first and by position only within the same block.
    if (std::pair(range.lastBlock, range.lastPosition) < std::pair(range.firstBlock, range.firstPosition)) {
        range.lastBlock = range.firstBlock;
        range.lastPosition = range.firstPosition;
    }
    return !(range == before);
}

HRESULT WriteDocumentRecord(IStream* stream, DocumentStreamState& state, const DocumentLayoutWriter& layout)
{
    if (stream == nullptr)
        return E_POINTER;
    // The reader refuses what it cannot place: write nothing rather than a record that cannot be loaded.
    std::vector<const ManualEditRecord*> edits;
    edits.reserve(state.edits.size());
    for (const ManualEditRecord& record : state.edits)
        edits.push_back(&record);
    // Sorts pointers, so the records in the caller's state keep their own order. Sorting also puts
    // equal indices side by side: 4, 1, 4 becomes 1, 4, 4, and the loop below needs to compare
    // neighbours only.
    std::ranges::stable_sort(edits, {}, &ManualEditRecord::index);
    for (size_t i = 0; i < edits.size(); ++i) {
        if (edits[i]->index < 0 || (i > 0 && edits[i]->index == edits[i - 1]->index))
            return E_INVALIDARG;
    }

    // Set after the edits have been accepted, so a call refused with E_INVALIDARG leaves the state
    // as it was.
    state.settings.keepAveragingRanges = true;
    const AnalysisSettings& s = state.settings;
    const DetectionPreset& p = s.preset;
    const ClassifierLimits& l = s.limits;
    const TableViewOptions& t = s.tableOptions;

    KVT::StorageBinOStreamLite out(stream);
    // This order is the format and must match the reads in ReadDocumentRecord. A new field needs a
    // higher CurrentVersion and a version test at the same place in the reader, or older records
    // would be read out of step.
    out << DS::CurrentVersion << s.channel << s.wholeChannel << p.name << p.qrsWidth << p.minRRInterval
        << p.maxPRPlusPreP << p.maxRT << p.prePBaseline << p.rodentTWave << p.stHeightOffset << p.alignment
        << state.onlineAnalysis << state.showBeatMarkers;
    out << l.acceptAllActivityNoise << l.activityMin << l.activityMax << l.noiseMin << l.noiseMax;
    out << l.acceptAllFormFactorRR << l.formFactorMin << l.formFactorMax << l.rrMin << l.rrMax;
    out << s.averagingBeats << s.averagingTime << s.averagingMode << s.qtcFormula;
    out << true << s.averagingXMin << s.averagingXMax << s.averagingYMin << s.averagingYMax;
    const DocumentStreamRange& r = state.analysedRange;
    // Each block goes out before its position, the reverse of the order in which
    // DocumentStreamRange declares them.
    out << state.beatCount << r.firstBlock << r.firstPosition << r.lastBlock << r.lastPosition;
    // The groups follow the versions that added them, not the flag numbers, so flags 8 and 10 come
    // after 13 to 17.
    WriteFlags(out, t, DS::FlagsFrom4);
    WriteFlags(out, t, DS::FlagsFrom8);
    WriteFlags(out, t, DS::FlagsFrom10);
    WriteFlags(out, t, DS::FlagsFrom13);
    out << t.intervalUnits << t.significantFigures << t.showSummary;

    // A failing layout writer does not stop the record: the edits are still written, and its code
    // is returned at the end unless the stream itself failed, which takes precedence.
    HRESULT layoutResult = S_OK;
    if (layout)
        layoutResult = layout(out);
    else
        WriteEmptyLayout(out);

    // The edits go out by ascending index, the order CheckEdits demands on loading.
    out << DS::EditsTag << static_cast<int32_t>(edits.size());
    for (const ManualEditRecord* record : edits)
        record->Write(out);

    // Flush here, not in the destructor, so that a write the stream refused is seen and reported.
    out.Flush();
    if (!out.Good())
        return STG_E_WRITEFAULT;
    return FAILED(layoutResult) ? layoutResult : S_OK;
}

// Works in stages: the version word, the fields in stored order, repairs for old records,
// validation, the layout and finally the hand-over. Each stage relies on the one before, so no
// value is judged until all reads have succeeded.
DocumentRecordResult ReadDocumentRecord(IStream* stream, const DocumentStreamState& current,
                                        const DocumentLayoutReader& layout)
{
    DocumentRecordResult result;
    // Filled in first, so that every early return already carries the current state.
    result.state = current;
    if (stream == nullptr)
        return Damaged(std::move(result), L"no stream");

    KVT::StorageBinIStreamLite in(stream);
    RecordReader reader(in);
    int32_t version = 0;
    reader.Read(version, L"version");
    if (!reader.Ok())
        return Damaged(std::move(result), L"the stream holds no record");
    result.version = version;
    // Compared as unsigned, a negative word such as -1 is larger than any known version and gives
    // NewerVersion. That leaves 0 as the one value for the next test to refuse.
    if (static_cast<uint32_t>(version) > static_cast<uint32_t>(DS::CurrentVersion)) {
        result.outcome = DocumentRecordOutcome::NewerVersion;
        return result;
    }
    if (version < 1)
        return Damaged(std::move(result), L"version " + std::to_wstring(version) + L" is not a record version");

    // Starts as a copy of the current state, which is how a field the record lacks keeps its
    // value.
    DocumentStreamState next = current;
    AnalysisSettings& s = next.settings;
    DetectionPreset& p = s.preset;
    ClassifierLimits& l = s.limits;
    TableViewOptions& t = s.tableOptions;
    DocumentStreamRange& range = next.analysedRange;
    std::string layoutBytes;

    reader.Read(s.channel, L"channel");
    if (version >= DS::FirstVersionWithPresetName) {
        reader.Read(s.wholeChannel, L"whole-channel switch");
        reader.Read(p.name, L"preset name");
    } else {
        // A version 1 record has one word here in place of the switch and the name. It must be
        // consumed to bring the stream to the QRS width.
        int32_t ignored = 0;
        reader.Read(ignored, L"second word");
    }
    reader.Read(p.qrsWidth, L"QRS width");
    reader.Read(p.minRRInterval, L"minimum R-R interval");
    reader.Read(p.maxPRPlusPreP, L"maximum PR plus pre-P");
    reader.Read(p.maxRT, L"maximum RT");
    reader.Read(p.prePBaseline, L"pre-P baseline");
    reader.Read(p.rodentTWave, L"rodent T-wave switch");
    // Later additions sit among older fields, so each version test must stay at its place. A
    // version 8 record goes straight from the rodent T-wave switch to the alignment.
    if (version >= DS::FirstVersionWithStOffset)
        reader.Read(p.stHeightOffset, L"ST height offset");
    if (version >= DS::FirstVersionWithAlignment)
        reader.Read(p.alignment, L"alignment");
    if (version >= DS::FirstVersionWithSwitches) {
        reader.Read(next.onlineAnalysis, L"analyse-while-sampling switch");
        reader.Read(next.showBeatMarkers, L"beat-marker switch");
    }
    reader.Read(l.acceptAllActivityNoise, L"activity and noise switch");
    reader.Read(l.activityMin, L"activity minimum");
    reader.Read(l.activityMax, L"activity maximum");
    reader.Read(l.noiseMin, L"noise minimum");
    reader.Read(l.noiseMax, L"noise maximum");
    reader.Read(l.acceptAllFormFactorRR, L"form-factor and RR switch");
    reader.Read(l.formFactorMin, L"form-factor minimum");
    reader.Read(l.formFactorMax, L"form-factor maximum");
    reader.Read(l.rrMin, L"RR minimum");
    reader.Read(l.rrMax, L"RR maximum");
    reader.Read(s.averagingBeats, L"beats per average");
    if (version >= DS::FirstVersionWithStOffset) {
        reader.Read(s.averagingTime, L"averaging time");
        reader.Read(s.averagingMode, L"averaging mode");
    }
    if (version >= DS::FirstVersionWithQTcAndSummary)
        reader.Read(s.qtcFormula, L"QTc formula");
    if (version >= DS::FirstVersionWithAveragingRanges) {
        reader.Read(s.keepAveragingRanges, L"ranges-kept switch");
        reader.Read(s.averagingXMin, L"Averaging View x minimum");
        reader.Read(s.averagingXMax, L"Averaging View x maximum");
        reader.Read(s.averagingYMin, L"Averaging View y minimum");
        reader.Read(s.averagingYMax, L"Averaging View y maximum");
    }
    if (version >= DS::FirstVersionWithRange) {
        reader.Read(next.beatCount, L"beat count");
        reader.Read(range.firstBlock, L"first block");
        reader.Read(range.firstPosition, L"first position");
        reader.Read(range.lastBlock, L"last block");
        reader.Read(range.lastPosition, L"last position");
    }
    // The tests add up: a version 10 record supplies the first three groups, while flag 18 keeps
    // its current value.
    if (version >= DS::FirstVersionWithColumnFlags)
        reader.ReadFlags(t, DS::FlagsFrom4);
    if (version >= DS::FirstVersionWithMoreFlags)
        reader.ReadFlags(t, DS::FlagsFrom8);
    if (version >= DS::FirstVersionWithFlags8And10)
        reader.ReadFlags(t, DS::FlagsFrom10);
    if (version >= DS::FirstVersionWithFlag18)
        reader.ReadFlags(t, DS::FlagsFrom13);
    if (version >= DS::FirstVersionWithNumberFormat) {
        reader.Read(t.intervalUnits, L"interval units");
        reader.Read(t.significantFigures, L"significant figures");
    }
    if (version >= DS::FirstVersionWithQTcAndSummary)
        reader.Read(t.showSummary, L"summary switch");
    if (version >= DS::FirstVersionWithLayout && reader.Ok())
        ReadLayoutBlock(reader, layoutBytes);
    // ReadBlock takes the stream directly and not through the reader, so the Ok test is what keeps
    // it from running after an earlier failure.
    if (version >= DS::FirstVersionWithEdits && reader.Ok()) {
        try {
            next.edits = ManualEditRecord::ReadBlock(in, version);
        } catch (const XKVT& error) {
            reader.Fail(error.Message().c_str());
        }
    }
    if (!reader.Ok())
        return Damaged(std::move(result), reader.Problem());

    // Must come before Validate, so that a stored width of 0 is judged as 0.000013.
    if (p.qrsWidth < DS::MinStoredQrsWidth)
        p.qrsWidth = DS::MinStoredQrsWidth;
    // Needs the preset name, so it follows the reads. A version 1 record stores no name, and the
    // current preset's name is then still in place.
    if (version < DS::FirstVersionWithStOffset)
        p.ApplyStOffset();
    if (const SettingsFault fault = s.Validate(); fault != SettingsFault::None)
        return Damaged(std::move(result), FaultText(fault));
    if (next.beatCount < 0)
        return Damaged(std::move(result), L"negative beat count " + std::to_wstring(next.beatCount));
    if (std::wstring problem; !CheckEdits(next.edits, problem))
        return Damaged(std::move(result), problem);

    // The version test matters because an older record leaves the document's current beat count in
    // `next`, and that count says nothing about a stored range.
    result.useStoredRange = version >= DS::FirstVersionWithRange && next.beatCount != 0;

    // The bytes are empty for records before version 14, so the layout reader is then not called
    // and layoutResult stays S_OK. A failure it returns is passed on in layoutResult, but the
    // record still counts as Loaded.
    if (layout && !layoutBytes.empty()) {
        std::stringbuf block(layoutBytes, std::ios_base::in);
        KVT::BinIStream blockIn(&block, false, in.Version());
        result.layoutResult = layout(blockIn);
    }
    // The only place where loaded values enter the result. The references taken above point into
    // `next` and must not be used after this move.
    result.state = std::move(next);
    result.outcome = DocumentRecordOutcome::Loaded;
    return result;
}
