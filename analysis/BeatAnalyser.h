// The per-document beat analyser: groups the classified beats of each block into averages, closes them to
// averaged beats with their fiducial points, keeps the per-average series and ranges that the plots use,
// applies and stores the user's manual fiducial edits, and answers the parameter values, captions, scales
// and table columns of the averages.
//
// It is also a COM object: the document files it with the host as child data of the analysed channel, so
// that the host's calculations can find the analysis. The reference count starts at 0 (the creator takes
// the first reference); an analyser on the stack works as long as nobody releases it.
//
// The averaging half lives in BeatAnalyserAveraging.cpp, the edits in BeatAnalyserEdits.cpp, the child-data
// face, the columns and the results text in BeatAnalyserChildData.cpp, the rest in BeatAnalyser.cpp; the
// fiducial search itself is FiducialSearch, the parameter rules ParameterKinds.
#pragma once

#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/AveragedBeat.h"
#include "analysis/BeatMetrics.h"
#include "analysis/ParameterKind.h"
#include "analysis/ParameterKinds.h"
#include "analysis/TableViewOptions.h"
#include "core/SimpleUnknownImp.h"
#include "core/String.h"
#include "platform/hostsdk/DataDocument.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

// Smallest and largest value of a series over the closed averages; `valid` once a value was seen.
struct SeriesRange {
    double min = 0.0;
    double max = 0.0;
    bool valid = false;
};

// Unit text and display scale of the analysed channel.
struct ChannelUnits {
    KVT::String units;
    double scale = 1.0;
};

// Paired points handed to an interval plot: `count` (x, y) pairs in two float arrays owned by the analyser
// (valid until its next paired series), drawn from index `indexBase` in colour `colour`.
struct PairedSeriesData {
    int32_t count = 0;
    const float* xs = nullptr;
    const float* ys = nullptr;
    int32_t indexBase = 0;
    uint32_t colour = 0xFF;
    const int32_t* averages = nullptr; // per pair, the index of its average among all averages
};

struct ManualEditRecord;

namespace KVT {
class BinOStream;
} // namespace KVT

class BeatAnalyser : public SimpleUnknownImp1<IPlexaDataChildData> {
public:
    // currentBlock while no beat was added since the last clear.
    static constexpr int32_t NoBlock = 0x7FFFFFFF;
    // groupEnd when the averaging time or the sample interval gives no time window: the group does not
    // close by time.
    static constexpr int32_t NoWindowEnd = 0x7FFFFFFF;

    // An analyser without averages for the document, which supplies the settings, the blocks' sample
    // intervals and start times and the channel info. The document may be null: nothing can be added then,
    // and the lookups answer from the (empty) averages.
    explicit BeatAnalyser(AnalysisContext* document);
    // A copy of every member (averages with their waveforms, maps, channel info, series, ranges, columns and
    // the document pointer) with a reference count of its own.
    BeatAnalyser(const BeatAnalyser& other) = default;
    BeatAnalyser& operator=(const BeatAnalyser&) = delete;

    // --- Averaging ---

    // Adds a classified beat (any class but FirstInBlock), in beat order. A beat of a new block starts a new
    // group (an open group of the previous block stays open). Every beat widens the open average's window
    // extremes; only good beats are summed. The group closes after `averagingBeats` beats (ByBeats), at the
    // first beat at or after its window end (ByTime), or at the block's end (CheckGroupEnd).
    // Throws XKVT when the analyser has no document.
    void AddBeat(const BeatMetrics& beat, int32_t averagingBeats, AveragingMode mode, std::span<const float> window,
                 double averagingTime);
    // The analysed data of the current block ends at sample `end`: closes the open group in mode ByBlock,
    // and in mode ByTime when `end` reached its window end. A ByBeats group stays open.
    void CheckGroupEnd(double end);
    // Closes the last average if it is open: its mean and fiducial points, or state ClosedEmpty without a
    // good beat; then the ranges and the last entries of the series. Throws XKVT, leaving the average open,
    // when its block has no usable sample interval for the fiducial search.
    void FinishGroup();
    // Empties the averages, the edit map, the block maps, the series and the ranges.
    void ClearAverages();

    size_t AverageCount() const { return averages.size(); }
    // The index-th average; throws XKVT when index is not below AverageCount().
    const AveragedBeat& GetAverage(size_t index) const;
    const std::deque<AveragedBeat>& Averages() const { return averages; }

    // The first average whose beats (firstBeat .. lastBeat) include the beat id.
    std::optional<int32_t> FindAverageContainingBeat(int32_t beatId) const;
    // Where an average starting at `position` of `block` would stand: the index of the block's first average
    // that starts after position, or the index after its last. For a block without averages: 0 when no
    // average exists or the block lies before the first average's block, else AverageCount().
    int32_t FindAverageAtTime(int32_t block, double position) const;
    // The last average of the block that starts before position; nothing when the block has no averages or
    // none qualifies.
    std::optional<int32_t> FindAverageBefore(int32_t block, double position) const;

    // Per average, in order: mean RR (s), QT interval (s) and absolute time (s). RR and QT are NaN while the
    // average is open or when not available.
    const std::vector<float>& RRSeries() const { return rrSeries; }
    const std::vector<float>& QTSeries() const { return qtSeries; }
    const std::vector<float>& TimeSeries() const { return timeSeries; }
    // Ranges over the closed averages (time: every average closed so far).
    SeriesRange RRRange() const { return {rrMin, rrMax, rrValid}; }
    SeriesRange QTRange() const { return {qtMin, qtMax, qtValid}; }
    SeriesRange TimeRange() const { return {timeMin, timeMax, timeValid}; }
    // Range of the averaged waveforms.
    SeriesRange WaveformRange() const { return {waveformMin, waveformMax, waveformValid}; }

    // Recomputes the QT series entry of an average (after its points changed).
    void UpdateQTSeries(size_t index);

    // Fills the plot vectors with the pairs (x[i], y[i]), i below the shorter length, in which neither value
    // is a NaN, and with each pair's i (its average); returns their number.
    int32_t BuildPairedSeries(std::span<const float> x, std::span<const float> y);
    // The interval plots' points: QT against RR, QT against time, RR against time. False, and `out` left as
    // it was, when there is no pair.
    bool GetQTvsRRData(PairedSeriesData& out);
    bool GetQTvsTimeData(PairedSeriesData& out);
    bool GetRRvsTimeData(PairedSeriesData& out);
    const std::vector<float>& PlotX() const { return plotX; }
    const std::vector<float>& PlotY() const { return plotY; }
    // The average of each plotted pair: pairs skip the averages that lack a value.
    const std::vector<int32_t>& PlotAverages() const { return plotAverages; }

    // Units, scale and value range of the analysed channel, fetched with the first beat of an analysis.
    // While no average exists, the document is asked again (for AnalysisContext::AnyBlock).
    ChannelInfo GetChannelInfo() const;
    // Unit text and scale from the fetched channel info.
    ChannelUnits GetChannelUnits() const;

    // --- Fiducial points, on the preset of the document and the sample interval of the average's block ---

    // Fills the average's points, baseline, Q and S values from `waveform` and sets its state to Analysed.
    void FindFiducialPoints(AveragedBeat& average, std::span<const float> waveform) const;
    // Recomputes Q and S from the average's current QRS onset, R and QRS end.
    void FindQSAmplitudes(AveragedBeat& average) const;
    // The waveform value of an average at the sample nearest to `time`; NaN outside its waveform or when
    // there is no such average.
    double ValueAtTime(int32_t averageIndex, double time) const;
    // Where the line through a flank's 70 % and 30 % crossings meets the baseline (FiducialSearch::FindTEnd).
    static std::optional<double> FindTEnd(std::span<const float> x, double baseline);

    // --- Parameters ---

    // The value of a parameter of an average (NaN when not available).
    static double GetParameterValue(ParameterKind kind, QTcFormula formula, const AveragedBeat& average);
    // The getter of the document's QTc formula; Bazett's without a document.
    static ParameterKinds::Getter GetQTcFunction(const AnalysisContext* document);
    // Caption with unit suffix, by the document's interval units and the channel's unit text.
    KVT::String GetParameterCaption(ParameterKind kind) const;
    // Factor from a value to its displayed number.
    double GetDisplayScale(ParameterKind kind) const;

    AnalysisContext* Document() const { return document; }
    // The document clears the pointer when it goes; every later use falls back to the defaults.
    void SetDocument(AnalysisContext* newDocument) { document = newDocument; }

    // --- Manual fiducial edits ---

    // Edit-flag bits, one per point: 1 << AveragedBeat::PointIndex.
    static constexpr int32_t EditPOnset = 0x001;
    static constexpr int32_t EditPPeak = 0x002;
    static constexpr int32_t EditPEnd = 0x004;
    static constexpr int32_t EditQRSOnset = 0x008;
    static constexpr int32_t EditR = 0x010; // set only by ApplyEdits
    static constexpr int32_t EditQRSEnd = 0x020;
    static constexpr int32_t EditTPeak = 0x040;
    static constexpr int32_t EditTEnd = 0x080;
    static constexpr int32_t EditST = 0x100;

    // Point ids of EditFiducialPoint, as the Averaging View sends them.
    static constexpr int32_t PointIdPOnset = 9;
    static constexpr int32_t PointIdPPeak = 10;
    static constexpr int32_t PointIdPEnd = 11;
    static constexpr int32_t PointIdQRSOnset = 12;
    static constexpr int32_t PointIdQRSEnd = 13;
    static constexpr int32_t PointIdTPeak = 14;
    static constexpr int32_t PointIdTEnd = 15;
    static constexpr int32_t PointIdST = 16;
    static constexpr int32_t PointIdRedoSearch = 17;

    // Tag that opens the stored block of edits.
    static constexpr int32_t ManualEditsTag = 0x0ED00001;

    // Edits a point of an analysed average. Ids 9 to 16: with `toggle` the point's valid flag flips (its time
    // stays), otherwise the point moves to `time` (its valid flag stays); its value follows the waveform, and
    // the QT series entry and Q/S values follow where the point enters them. Id 17 searches the average's
    // points again and forgets its edits. True when something changed; false, and nothing changed, for an
    // index that is no average, an average that is not analysed, an unknown id or a move to the time the
    // point already has.
    bool EditFiducialPoint(int32_t averageIndex, int32_t pointId, bool toggle, double time);
    // Whether the average carries manual edits (an entry of the edit map).
    bool IsEdited(int32_t averageIndex) const;
    // The average's edit flags; 0 when it has none.
    int32_t GetEditFlags(int32_t averageIndex) const;
    const std::map<int32_t, int32_t>& EditMap() const { return editMap; }
    // The stored block of edits: the tag, the number of edited averages and, in ascending index, each one's
    // index and current points in the stored order (ManualEditRecord). Failures show in the stream's status.
    void WriteEdits(KVT::BinOStream& out) const;
    // Re-applies a stored edit after the analysis ran again: points whose time or valid flag differ from the
    // record are taken from it and flagged. Ignored for an index that is no average or an average that is not
    // analysed. The average is marked edited even when nothing differs (flags 0).
    void ApplyEdits(const ManualEditRecord& record);

    // --- Host child data (IPlexaDataChildData) ---

    // GetAnalyserChildDataKey; the registry's failure code when the host has no id for it.
    STDMETHODIMP GetTypeId(HostId* typeId) override;
    // A new analyser copying this one, with one reference.
    STDMETHODIMP Clone(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, IPlexaDataChildData** clone) override;
    // Does nothing.
    STDMETHODIMP Reserved5() override;
    // Not implemented.
    // The analysed channel's data changed (event ChannelDataChanged on the settings' channel): the document
    // drops its analysis and refreshes the Table View. Anything else changes nothing. Always S_OK.
    STDMETHODIMP OnChannelEvent(LONG_PTR reserved, ULONG event, LONG channel, LONG_PTR value) override;

    // --- Table columns ---

    // Whether the options show the kind's column; kinds without a flag are always shown.
    static bool IsParameterVisible(const TableViewOptions& options, ParameterKind kind);
    // Rebuilds the visible columns from the settings' column order (the default options without a document);
    // returns their number.
    int32_t BuildColumns();
    int32_t ColumnCount() const { return static_cast<int32_t>(columns.size()); }
    const std::vector<int32_t>& Columns() const { return columns; }
    // The column's kind; throws XKVT for a column that does not exist.
    ParameterKind GetColumnKind(int32_t column) const;
    KVT::String GetColumnCaption(int32_t column) const;
    // FormatParameterValue of the column's kind.
    KVT::String GetColumnValueText(int32_t column, int32_t averageIndex, double& value) const;
    // A table cell: for an average index that is no average a single blank and a NaN value; for TimeDate
    // the host's time text (and date when the host shows dates) with the absolute time (s) as value, or that
    // time in seconds as text without a host; for every other kind an empty text and the displayed number.
    KVT::String FormatParameterValue(ParameterKind kind, int32_t averageIndex, double& value) const;
    // Whether the cell shows a value that depends on an edited point of an edited average.
    bool IsCellEdited(int32_t averageIndex, int32_t column) const;
    // Edit flags that a kind's value depends on; 0 for kinds no edit changes (R amplitude included).
    static int32_t EditFlagsOfKind(ParameterKind kind);

    // --- Results text ---

    // Writes one line per analysed average (time, mean RR, beats used, QRS onset, R and QRS end times; each
    // followed by a tab, CR LF at the end), six significant digits. False when the file could not be
    // created or written.
    bool DumpText(const std::filesystem::path& name) const;

private:
    // Indices [begin, end) of a block's averages.
    struct BlockAverages {
        int32_t begin = 0;
        int32_t end = 0;
        bool found = false;
    };

    BlockAverages AveragesOfBlock(int32_t block) const;
    void UpdateRanges(const AveragedBeat& average);
    bool HandPairedSeries(std::span<const float> x, std::span<const float> y, PairedSeriesData& out);
    // Sample interval of the block; 0 without a document.
    double SampleInterval(int32_t block) const;
    // Interval units of the document's table options; seconds without a document.
    int32_t IntervalUnits() const;
    // The QTc formula of the document's settings; Bazett's without a document.
    QTcFormula CurrentQTcFormula() const;
    // The TimeDate text of an average.
    KVT::String TimeDateText(const AveragedBeat& average) const;

    // Averaging state.
    AnalysisContext* document;
    int32_t groupCount = 0;  // beats added to the open group (all classes)
    int32_t groupEnd = 0;    // samples: end of the open group's time window (ByTime)
    int32_t currentBlock = NoBlock;
    std::deque<AveragedBeat> averages;
    std::map<int32_t, int32_t> editMap;             // average index -> edit flags of its manual edits
    std::map<int32_t, int32_t> firstAverageOfBlock; // block -> index of its first average
    std::map<int32_t, double> blockStartTime;       // block -> absolute start time (s)
    ChannelInfo channelInfo;
    std::vector<float> rrSeries;
    std::vector<float> qtSeries;
    std::vector<float> timeSeries;
    double rrMin = 0.0;
    double rrMax = 0.0;
    double qtMin = 0.0;
    double qtMax = 0.0;
    double timeMin = 0.0;
    double timeMax = 0.0;
    float waveformMin = 0.0f;
    float waveformMax = 0.0f;
    bool qtValid = false;
    bool rrValid = false;
    bool timeValid = false;
    bool waveformValid = false;
    std::vector<float> plotX; // the last paired series handed to a plot
    std::vector<float> plotY;
    std::vector<int32_t> plotAverages;

    // Table columns: the visible parameter kinds in column order.
    std::vector<int32_t> columns;
};
