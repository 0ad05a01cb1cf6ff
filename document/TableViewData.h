// The Table View's data source: one row per averaged beat of the document's analyser and one column per
// shown parameter, a second grid of summary rows (Avg, Min, Max, Count) per column, number formatting to the
// user's significant figures and the table's tab-separated text export.
#pragma once

#include "analysis/BeatAnalyser.h"
#include "analysis/ParameterKind.h"
#include "core/SimpleUnknownImp.h"
#include "core/String.h"
#include "tableview/TableInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TableViewData final : public SimpleUnknownImp2<ITableDataManager, ITableStoredRowInfo> {
public:
    struct SummaryRecord {
        double average = 0.0;
        double maximum = 0.0;
        double minimum = 0.0;
        int32_t count = 0;
    };

    struct ColumnFormat {
        int32_t precision = 4; // significant figures
        int32_t kind = 0;      // ParameterKind
    };

    // Rows of the summary grid.
    static constexpr int SummaryAverageRow = 1;
    static constexpr int SummaryMinimumRow = 2;
    static constexpr int SummaryMaximumRow = 3;
    static constexpr int SummaryCountRow = 4;
    static constexpr int SummaryRowCount = 5;

    // The answer of ExportText.
    enum class ExportResult {
        Written,    // the whole table is in the file
        Cancelled,  // the user cancelled: no file is left
        NoProgress, // the host gave no progress indicator: nothing was written
        Failed,     // the file could not be opened or written: the user was told, no file is left
    };

    // The number of averages the table shows: every average, or (while sampling) all but an open last one.
    using CountedAveragesFunction = std::function<size_t()>;

    // analyser is the document's (no reference taken; it outlives this object). Without countedAverages
    // every average of the analyser is a row. Count 0: the creator takes the first reference.
    explicit TableViewData(BeatAnalyser* analyser, CountedAveragesFunction countedAverages = {});

    // --- ITableDataManager ---
    STDMETHODIMP GetCellText(int gridId, int row, int column, KVT::String* text) override;
    STDMETHODIMP GetCellFlags(int gridId, int row, int column, int* flags) override;
    // Rebuilds the analyser's columns from the table options; the label column included.
    STDMETHODIMP GetColumnCount(int gridId, int* count) override;
    STDMETHODIMP GetSourceName(int gridId, KVT::String* name) override;
    STDMETHODIMP GetTableTitle(int gridId, KVT::String* title) override;

    // --- ITableStoredRowInfo ---
    // Main grid: the caption row and one row per counted average. Summary grid: the caption row and the four
    // summary rows while there is a counted average, else the caption row alone.
    STDMETHODIMP GetRowCount(int gridId, int* count) override;

    // Recomputes the summary records over the counted averages, one per shown column. Inside an
    // AppendedAverages scope, when the columns are those of the last update and the counted averages only
    // grew, it adds just the new averages' values to the totals kept: the records come out as from scratch.
    void UpdateSummary();

    // While one lives, the changes the table is told of are new counted averages at the end and nothing
    // else (sampling): the summary may grow by them instead of being rebuilt.
    class AppendedAverages {
    public:
        explicit AppendedAverages(TableViewData* data) noexcept : data_(data)
        {
            if (data_ != nullptr)
                ++data_->appendScopes_;
        }
        ~AppendedAverages()
        {
            if (data_ != nullptr)
                --data_->appendScopes_;
        }
        AppendedAverages(const AppendedAverages&) = delete;
        AppendedAverages& operator=(const AppendedAverages&) = delete;

    private:
        TableViewData* data_;
    };

    // Drops the totals kept: the next UpdateSummary starts from scratch. For when changes may have come
    // that no UpdateSummary saw (the summary hidden, no view open).
    void ForgetSummary() noexcept { summarised_.reset(); }

    // Writes the main grid (and, with the summary shown in the table options, an empty line and the summary
    // grid) as lines of tab-separated cells ending in CR LF, in 8-bit text (a character above 255 becomes
    // "?"), showing progress in a host progress indicator. A file that cannot be opened or written is
    // reported to the user in a message box over owner.
    ExportResult ExportText(const std::filesystem::path& path, HWND owner = nullptr);

    // A number as the table shows it: " " for NaN and infinities; the counting kinds (TimeDate, FirstBeat,
    // LastBeat, Used, Edited) rounded half away from zero to an integer; every other kind to the format's
    // significant figures, trailing zeros kept and a trailing decimal point dropped.
    static std::wstring FormatValue(double value, const ColumnFormat& format);
    // Rounds half away from zero, clamped to the int32 range.
    static int32_t RoundToInt(double value);

    void SetSignificantFigures(int32_t figures) noexcept { significantFigures_ = figures; }
    int32_t SignificantFigures() const noexcept { return significantFigures_; }
    const std::vector<SummaryRecord>& Summary() const noexcept { return summary_; }
    const std::map<ParameterKind, ColumnFormat>& ColumnFormats() const noexcept { return columnFormats_; }
    BeatAnalyser* Analyser() const noexcept { return analyser_; }

    // The averages the table shows.
    size_t CountedAverages() const;

private:
    ~TableViewData() override = default;

    // The stored format of a kind, made on first use.
    ColumnFormat& FormatOf(ParameterKind kind);
    HRESULT SummaryCellText(int row, int column, KVT::String* text);
    // One line of a grid: the texts of its cells, each followed by a tab, the last by CR LF.
    std::string LineOf(int gridId, int row, int columns);

    // A column's running totals over the averages summarised so far.
    struct ColumnTotals {
        double sum = 0.0;
        int32_t count = 0;
        float maximum = -3.4028235e38f;
        float minimum = 3.4028235e38f;
    };

    int32_t significantFigures_ = 4;
    std::vector<SummaryRecord> summary_;
    // The columns the totals are for, their totals and how many averages they hold (none: start afresh).
    std::vector<ParameterKind> summaryKinds_;
    std::vector<ColumnTotals> totals_;
    std::optional<int32_t> summarised_;
    int appendScopes_ = 0;
    std::map<ParameterKind, ColumnFormat> columnFormats_;
    BeatAnalyser* analyser_;
    CountedAveragesFunction countedAverages_;
};
