// The Table View's cells, row counts, summary and text export.
#include "document/TableViewData.h"

#include "core/COMPtr.h"
#include "hostframework/HostServices.h"
#include "platform/hostsdk/Progress.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ios>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <system_error>

namespace {

constexpr UINT ExportFailedTextId = 2301;
constexpr UINT CaptionTextId = 119;

// FormatValue prints the kinds listed here as whole numbers. A kind that is not listed takes the
// significant-figures path.
bool IsCountingKind(ParameterKind kind)
{
    switch (kind) {
    case ParameterKind::TimeDate:
    case ParameterKind::FirstBeat:
    case ParameterKind::LastBeat:
    case ParameterKind::Used:
    case ParameterKind::Edited:
        return true;
    default:
        return false;
    }
}

void SetText(KVT::String* text, const wchar_t* value)
{
    if (text != nullptr)
        *text = KVT::String(value);
}

// The last percentages the export showed, for the main and the summary grid; kept from one export to the
// next, as the indicator's text only changes when the percentage does.
int lastMainPercent = -1;
int lastSummaryPercent = -1;

// Only the first "%1" of the loaded text is replaced by the path. A text without that marker is
// shown as it is.
std::wstring ExportFailureText(const std::filesystem::path& path)
{
    std::wstring text = KVT::String(platform::ThisModuleHandle(), ExportFailedTextId, false).c_str();
    if (const size_t at = text.find(L"%1"); at != std::wstring::npos)
        text.replace(at, 2, path.wstring());
    return text;
}

} // namespace

TableViewData::TableViewData(BeatAnalyser* analyser, CountedAveragesFunction countedAverages)
    : analyser_(analyser), countedAverages_(std::move(countedAverages))
{
}

size_t TableViewData::CountedAverages() const
{
    // The callback takes precedence over the analyser's own count. GetRowCount and UpdateSummary
    // both ask here, so the rows shown and the averages summed follow the same rule.
    if (countedAverages_)
        return countedAverages_();
    return analyser_ != nullptr ? analyser_->AverageCount() : 0;
}

TableViewData::ColumnFormat& TableViewData::FormatOf(ParameterKind kind)
{
    // try_emplace leaves an existing entry untouched, so the precision last stored for a kind
    // survives. Only a new entry starts at 4. The reference stays valid when other kinds are added
    // later, since map nodes do not move.
    auto [at, inserted] = columnFormats_.try_emplace(kind, ColumnFormat{4, static_cast<int32_t>(kind)});
    return at->second;
}

int32_t TableViewData::RoundToInt(double value)
{
    const double rounded = std::round(value); // half away from zero
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined. NaN fails both comparisons, so a caller has to filter it out first, as
    // FormatValue does.
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

std::wstring TableViewData::FormatValue(double value, const ColumnFormat& format)
{
    if (!std::isfinite(value))
        return L" ";
    if (IsCountingKind(static_cast<ParameterKind>(format.kind)))
        return std::to_wstring(RoundToInt(value));
    std::wostringstream out;
    // The classic locale fixes "." as the decimal point and adds no digit grouping, which the
    // check for a trailing point relies on.
    out.imbue(std::locale::classic());
    // showpoint keeps trailing zeros. With precision 4, 0.5 gives "0.5000", 812 gives "812.0", and
    // 1234 gives "1234." whose point is then dropped. 12346 has more integer digits than the
    // precision and becomes "1.235e+04".
    out.setf(std::ios::showpoint);
    out.precision(format.precision);
    out << value;
    std::wstring text = out.str();
    if (!text.empty() && text.back() == L'.')
        text.pop_back();
    return text;
}

// Row 0 holds the captions and column 0 the labels, so data cell (row, column) belongs to average
// row - 1 and analyser column column - 1. The columns are not rebuilt here; GetColumnCount and
// UpdateSummary do that.
STDMETHODIMP TableViewData::GetCellText(int gridId, int row, int column, KVT::String* text)
{
    if (text == nullptr)
        return E_POINTER;
    if (analyser_ == nullptr || row < 0 || column < 0)
        return E_INVALIDARG;
    try {
        const bool summaryGrid = TableGridId::IsSecond(gridId);
        if (row == 0) {
            if (column == 0) {
                SetText(text, L"");
                return S_OK;
            }
            if (column - 1 >= analyser_->ColumnCount())
                return E_INVALIDARG;
            *text = analyser_->GetColumnCaption(column - 1);
            return S_OK;
        }
        if (column == 0) {
            if (!summaryGrid) {
                SetText(text, std::to_wstring(row).c_str());
                return S_OK;
            }
            // The order must match the Summary...Row constants, as the row number is the index.
            // Slot 0 only fills the place of the caption row, which was answered above.
            static constexpr const wchar_t* labels[] = {L"", L"Avg", L"Min", L"Max", L"Count"};
            SetText(text, row < SummaryRowCount ? labels[row] : L"");
            return S_OK;
        }
        if (summaryGrid)
            return SummaryCellText(row, column, text);
        if (column - 1 >= analyser_->ColumnCount())
            return E_INVALIDARG;
        double value = 0.0;
        // The analyser answers with a finished text or with an empty one. An empty text means that
        // the number left in value is to be formatted here.
        KVT::String cell = analyser_->GetColumnValueText(column - 1, row - 1, value);
        if (cell.IsEmpty()) {
            ColumnFormat& format = FormatOf(analyser_->GetColumnKind(column - 1));
            format.precision = significantFigures_;
            cell = KVT::String(FormatValue(value, format).c_str());
        }
        *text = cell;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT TableViewData::SummaryCellText(int row, int column, KVT::String* text)
{
    // S_FALSE leaves the caller's text untouched. It answers rows past Count and columns without a
    // record, which includes every column before the first UpdateSummary.
    if (row >= SummaryRowCount)
        return S_FALSE;
    const size_t index = static_cast<size_t>(column - 1);
    if (index >= summary_.size() || column - 1 >= analyser_->ColumnCount())
        return S_FALSE;
    const SummaryRecord& record = summary_[index];
    const ParameterKind kind = analyser_->GetColumnKind(column - 1);
    // The summary follows the user's significant figures, whatever a main-grid cell of the kind last used.
    ColumnFormat format = FormatOf(kind);
    // format is a copy, so this does not alter the precision stored for the kind.
    format.precision = significantFigures_;
    if (row == SummaryCountRow) {
        SetText(text, std::to_wstring(record.count).c_str());
        return S_OK;
    }
    // Dates have a count but no average or extremes, so this check stands after the Count row. The
    // NaN in their record would otherwise be shown as " ".
    if (kind == ParameterKind::TimeDate) {
        SetText(text, L"");
        return S_OK;
    }
    const double value = row == SummaryAverageRow   ? record.average
                         : row == SummaryMinimumRow ? record.minimum
                                                    : record.maximum;
    SetText(text, FormatValue(value, format).c_str());
    return S_OK;
}

STDMETHODIMP TableViewData::GetCellFlags(int gridId, int row, int column, int* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    int value = 0;
    if (row == 0)
        value |= TableCellFlags::TitleRow;
    if (column == 0)
        value |= TableCellFlags::LabelColumn;
    // Only data cells of the main grid can be highlighted. The indices drop by one to skip the
    // caption row and label column, and the title and label bits combine, so cell (0, 0) carries
    // both.
    if (!TableGridId::IsSecond(gridId) && row >= 1 && column >= 1 && analyser_ != nullptr &&
        analyser_->IsCellEdited(row - 1, column - 1))
        value |= TableCellFlags::Highlighted;
    *flags = value;
    return S_OK;
}

STDMETHODIMP TableViewData::GetColumnCount(int /*gridId*/, int* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 1;
    if (analyser_ == nullptr)
        return S_OK;
    // If building the columns throws, count keeps the 1 set above, which stands for the label
    // column alone.
    try {
        *count = analyser_->BuildColumns() + 1;
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP TableViewData::GetSourceName(int /*gridId*/, KVT::String* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = KVT::String(L"Cardivue");
    return S_OK;
}

STDMETHODIMP TableViewData::GetTableTitle(int /*gridId*/, KVT::String* title)
{
    if (title == nullptr)
        return E_POINTER;
    *title = KVT::String(L"Cardivue Table View");
    return S_OK;
}

STDMETHODIMP TableViewData::GetRowCount(int gridId, int* count)
{
    if (count == nullptr)
        return E_POINTER;
    const size_t averages = CountedAverages();
    if (TableGridId::IsSecond(gridId))
        *count = averages > 0 ? SummaryRowCount : 1;
    else
        *count = static_cast<int>(std::min<size_t>(averages, std::numeric_limits<int>::max() - 1) + 1);
    return S_OK;
}

void TableViewData::UpdateSummary()
{
    if (analyser_ == nullptr) {
        summary_.clear();
        ForgetSummary();
        return;
    }
    const int32_t columns = analyser_->BuildColumns();
    const int32_t averages = static_cast<int32_t>(CountedAverages());
    std::vector<ParameterKind> kinds;
    kinds.reserve(static_cast<size_t>(columns));
    for (int32_t i = 0; i < columns; ++i)
        kinds.push_back(analyser_->GetColumnKind(i));
    // Anything but new averages at the end changes values already summed: the totals start afresh.
    if (appendScopes_ == 0 || !summarised_ || *summarised_ > averages || kinds != summaryKinds_) {
        summaryKinds_ = std::move(kinds);
        totals_.assign(static_cast<size_t>(columns), ColumnTotals{});
        summarised_ = 0;
    }
    summary_.assign(static_cast<size_t>(columns), SummaryRecord{});
    for (int32_t i = 0; i < columns; ++i) {
        SummaryRecord& record = summary_[static_cast<size_t>(i)];
        if (summaryKinds_[static_cast<size_t>(i)] == ParameterKind::TimeDate) {
            // The count covers every counted average, and NaN marks the figures that have no
            // meaning for a date.
            record.count = averages;
            record.average = record.maximum = record.minimum = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        ColumnTotals& totals = totals_[static_cast<size_t>(i)];
        // With 10 averages already summed and 12 now counted, only indices 10 and 11 are read.
        // After a fresh start the loop begins at 0.
        for (int32_t j = *summarised_; j < averages; ++j) {
            double value = 0.0;
            analyser_->GetColumnValueText(i, j, value);
            // One NaN or infinity would spoil the running sum for good. Skipped values are not
            // counted either, so a column's count can be lower than the number of averages.
            if (!std::isfinite(value))
                continue;
            ++totals.count;
            totals.sum += value;
            // The extremes are compared and kept in single precision while the sum stays in
            // double.
            const float single = static_cast<float>(value);
            if (single > totals.maximum)
                totals.maximum = single;
            if (single < totals.minimum)
                totals.minimum = single;
        }
        record.count = totals.count;
        if (totals.count > 0) {
            record.average = totals.sum / totals.count;
            record.maximum = totals.maximum;
            record.minimum = totals.minimum;
        } else {
            record.average = record.maximum = record.minimum = std::numeric_limits<double>::quiet_NaN();
        }
    }
    // Set only after the loop over the columns, because each column starts reading from the same
    // old value.
    summarised_ = averages;
}

std::string TableViewData::LineOf(int gridId, int row, int columns)
{
    std::string line;
    for (int c = 0; c < columns; ++c) {
        KVT::String text;
        // The result is not checked: a cell that gets no text stays empty but is still followed by
        // its separator, so later cells keep their column.
        GetCellText(gridId, row, c, &text);
        // A character up to 255 keeps its code as one byte, so U+00E9 becomes 0xE9, while U+2013
        // becomes "?".
        for (const wchar_t* p = text.c_str(); *p != L'\0'; ++p)
            line.push_back(static_cast<unsigned long>(*p) <= 0xFF ? static_cast<char>(*p) : '?');
        line += c + 1 < columns ? "\t" : "\r\n";
    }
    return line;
}

TableViewData::ExportResult TableViewData::ExportText(const std::filesystem::path& path, HWND owner)
{
    KVT::COMPtr<IProgressIndicator> progress;
    progress.Attach(CreateProgressIndicator(KVT::String(L"Exporting Table View"), KVT::String(L"")));
    if (!progress)
        return ExportResult::NoProgress;

    // Pass the file once it has been opened, null when opening failed and there is nothing to
    // remove. It is closed before removal because Windows normally refuses to delete an open file.
    auto fail = [&](std::ofstream* file) {
        if (file != nullptr) {
            file->close();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        progress.Reset();
        const KVT::String caption(platform::ThisModuleHandle(), CaptionTextId, false);
        MessageBoxW(owner, ExportFailureText(path).c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return ExportResult::Failed;
    };

    // Binary mode keeps the CR LF of LineOf as written; text mode on Windows would turn it into CR
    // CR LF.
    std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file)
        return fail(nullptr);

    int columns = 1;
    // This call also rebuilds the columns from the table options, so it must come before any line
    // is made. Both grids are written with this column count.
    GetColumnCount(TableGridId::Main, &columns);
    int rows = 1;
    GetRowCount(TableGridId::Main, &rows);
    // The summary lines show the records of the last UpdateSummary, as nothing here recomputes
    // them.
    const bool withSummary = analyser_ != nullptr && analyser_->Document() != nullptr &&
                             analyser_->Document()->GetSettings().tableOptions.showSummary;
    int summaryRows = 0;
    if (withSummary)
        GetRowCount(TableGridId::Second, &summaryRows);
    // GetRowCount gives at least the caption row, so the division below never meets zero. With 101
    // main and 5 summary rows the total is 106, and 53 written lines give 50 percent. The empty
    // line between the grids is not counted.
    const int64_t total = static_cast<int64_t>(rows) + summaryRows;
    int64_t written = 0;

    // Writes one line and shows the progress; false when the export is to stop.
    auto writeLine = [&](int gridId, int row, int& lastPercent) -> std::optional<ExportResult> {
        const std::string line = LineOf(gridId, row, columns);
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
        if (!file)
            return fail(&file);
        ++written;
        const int percent = static_cast<int>(written * 100 / total);
        if (percent != lastPercent) {
            lastPercent = percent;
            const KVT::String text((std::to_wstring(percent) + L" %").c_str());
            progress->SetText(text.GetInterface());
        }
        // Called for each line, even when the percentage stands still, because its answer is also
        // how a cancel is noticed. Any answer but S_OK stops the export and removes the partial
        // file.
        if (progress->SetPercent(percent) != S_OK) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            return ExportResult::Cancelled;
        }
        return std::nullopt;
    };

    for (int r = 0; r < rows; ++r)
        if (auto stop = writeLine(TableGridId::Main, r, lastMainPercent))
            return *stop;
    if (withSummary) {
        file.write("\r\n", 2);
        for (int r = 0; r < summaryRows; ++r)
            if (auto stop = writeLine(TableGridId::Second, r, lastSummaryPercent))
                return *stop;
    }
    // Closing flushes what is still buffered, so a write error such as a full disk may first
    // appear here. Success is reported only after this check.
    file.close();
    if (file.fail())
        return fail(&file);
    return ExportResult::Written;
}
