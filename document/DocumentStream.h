// The ECG document's stream record: what the document saves into the host document and reads back.
//
// The record lives inside the storage stream frame (header AA AA 14 55): a version word, the analysis
// settings, the two document switches, the analysed range with its beat count, the table view options,
// the table layout block and the manual edits of the averaged beats. It is written in version
// CurrentVersion and read in every version from 1 up to it; each field carries the oldest version that
// stores it, and a field that a record lacks keeps the value the document already had.
//
// Reading never changes the document: it fills a copy of the current state and hands it back only when
// the whole record was read and its settings pass AnalysisSettings::Validate.
#pragma once

#include "analysis/AnalysisSettings.h"
#include "analysis/ManualEditRecord.h"
#include "platform/com/Stream.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct IBinInStream;
struct IBinOutStream;

// A span of the recording: first and last point, each a sample position inside its block.
struct DocumentStreamRange {
    int32_t firstPosition = 0;
    int32_t firstBlock = 0;
    int32_t lastPosition = 0;
    int32_t lastBlock = 0;

    friend bool operator==(const DocumentStreamRange&, const DocumentStreamRange&) = default;
};

// Everything the record stores.
struct DocumentStreamState {
    AnalysisSettings settings;
    bool onlineAnalysis = false;  // analyse while sampling
    bool showBeatMarkers = true;
    int32_t beatCount = 0;        // beats of the analysis when saved
    DocumentStreamRange analysedRange;
    std::vector<ManualEditRecord> edits; // edited averages, ascending index
};

// The recording the stored range must fit: the sample count of each block.
struct DocumentRecordingLimits {
    std::vector<int64_t> blockSamples;

    // All samples of the recording, without overflow for long recordings.
    int64_t TotalSamples() const;
};

// Writes or reads the table layout block (the table view manager's SaveLayout and LoadLayout). An empty
// function stands for a document without a table view manager.
using DocumentLayoutWriter = std::function<HRESULT(IBinOutStream&)>;
using DocumentLayoutReader = std::function<HRESULT(IBinInStream&)>;

namespace DocumentStream {

inline constexpr int32_t CurrentVersion = 15;
inline constexpr int32_t EditsTag = 0x0ED00001;
// A stored QRS width below this is raised to it.
inline constexpr double MinStoredQrsWidth = 1.3e-5;

// The oldest version that stores each group of fields.
inline constexpr int32_t FirstVersionWithPresetName = 2;  // and the whole-channel switch
inline constexpr int32_t FirstVersionWithAlignment = 3;
inline constexpr int32_t FirstVersionWithColumnFlags = 4;
inline constexpr int32_t FirstVersionWithSwitches = 5;
inline constexpr int32_t FirstVersionWithRange = 6;
inline constexpr int32_t FirstVersionWithEdits = 7;
inline constexpr int32_t FirstVersionWithMoreFlags = 8;   // flags 13-17
inline constexpr int32_t FirstVersionWithStOffset = 9;    // and averaging time and mode
inline constexpr int32_t FirstVersionWithFlags8And10 = 10;
inline constexpr int32_t FirstVersionWithNumberFormat = 11;
inline constexpr int32_t FirstVersionWithQTcAndSummary = 12;
inline constexpr int32_t FirstVersionWithFlag18 = 13;
inline constexpr int32_t FirstVersionWithLayout = 14;
inline constexpr int32_t FirstVersionWithAveragingRanges = 15;

// The column flag bytes in their stored order, grouped by the version that added them.
inline constexpr int32_t FlagsFrom4[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12};
inline constexpr int32_t FlagsFrom8[] = {13, 14, 15, 16, 17};
inline constexpr int32_t FlagsFrom10[] = {8, 10};
inline constexpr int32_t FlagsFrom13[] = {18};

// The table layout block as the table view manager writes it: version, N, N order entries, N widths
// (from layout version 2), terminator.
inline constexpr uint32_t LayoutVersion = 2;
inline constexpr int32_t LayoutTerminator = 1337;

} // namespace DocumentStream

// Writes the record, version CurrentVersion, into the storage frame on `stream`. Sets
// state.settings.keepAveragingRanges (the saved record always keeps the Averaging View ranges). The
// layout block comes from `layout`, or is an empty one (no columns) when it is empty. A failed write turns
// the stream bad and the rest is skipped. Returns S_OK when every byte reached the stream after the final
// flush; the stream's failure (STG_E_WRITEFAULT) otherwise, the layout writer's failure, or E_INVALIDARG
// (nothing written) for edits with a negative or repeated index.
HRESULT WriteDocumentRecord(IStream* stream, DocumentStreamState& state, const DocumentLayoutWriter& layout);

enum class DocumentRecordOutcome {
    Loaded,       // the state holds the record
    NewerVersion, // written by a later version; nothing read (the document shows message 195)
    Damaged,      // short or unsound; `problem` says what, the state is the current one
};

struct DocumentRecordResult {
    DocumentRecordOutcome outcome = DocumentRecordOutcome::Damaged;
    int32_t version = 0;       // the record's version word, 0 when it could not be read
    DocumentStreamState state; // the loaded state, or a copy of the current one when not Loaded
    bool useStoredRange = false; // the record carries a range with beats: re-run the analysis over it
    HRESULT layoutResult = S_OK; // the layout reader's answer (S_OK when there is no reader)
    std::wstring problem;        // for Damaged: the field and what is wrong with it
};

// Reads a record from the storage frame on `stream` into a copy of `current`. Fields that the record's
// version lacks keep their current values; a record before version 9 takes the ST offset of the built-in
// preset of its name. The stored range is taken as stored: the run that uses it fits it to the recording
// (ClampDocumentRange). The layout block is consumed by its own format and handed to `layout` (when set)
// only once the whole record has been read and accepted.
// Throws XKVT for a damaged String record (KVT_E_BADSTRINGRECORD) or a layout block of an unknown
// version (KVT_E_UNKNOWNVERSION); every other fault gives Damaged.
DocumentRecordResult ReadDocumentRecord(IStream* stream, const DocumentStreamState& current,
                                        const DocumentLayoutReader& layout);

// The range clamped to the recording: blocks within the recording, positions within their block's samples,
// the last point not before the first. An empty recording gives the empty range. True when it changed.
bool ClampDocumentRange(DocumentStreamRange& range, const DocumentRecordingLimits& limits);
