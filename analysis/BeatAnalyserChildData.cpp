// BeatAnalyser as the host's child data of the analysed channel, its Table View columns and the results
// text of the averages.
#include "analysis/BeatAnalyser.h"

#include "core/XKVT.h"
#include "hostframework/HostId.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Takes a BSTR made by the host and frees it.
KVT::String TakeBstr(BSTR text)
{
    // The text is copied before the BSTR is freed, and SysFreeString accepts null, so a host call
    // that delivered no string needs no special case.
    KVT::String result(text == nullptr ? L"" : text);
    SysFreeString(text);
    return result;
}

} // namespace

// --- Host child data ---

STDMETHODIMP BeatAnalyser::GetTypeId(HostId* typeId)
{
    // The output is zeroed before the key is fetched, so after a failure the caller finds 0 and
    // not a stale id.
    if (typeId == nullptr)
        return E_POINTER;
    *typeId = 0;
    try {
        *typeId = GetAnalyserChildDataKey();
        return S_OK;
    } catch (const XKVT& error) {
        // An XKVT may carry a success code; FAILED filters that out and E_FAIL takes its place, so
        // an exception is never reported to the host as success.
        return FAILED(error.Code()) ? error.Code() : E_FAIL;
    }
}

// Copies this object for the host and ignores the six LONG_PTR arguments. Running out of memory
// becomes an HRESULT, with the output left null.
STDMETHODIMP BeatAnalyser::Clone(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR,
                                 IPlexaDataChildData** clone)
{
    if (clone == nullptr)
        return E_POINTER;
    *clone = nullptr;
    try {
        auto* copy = new BeatAnalyser(*this);
        // This reference belongs to the caller, who has to release the clone.
        copy->AddRef();
        *clone = copy;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP BeatAnalyser::Reserved5() { return S_OK; }


// Drops the analysis when the data of the analysed channel changes. Other events, other channels
// and an analyser without a document are answered with S_OK and change nothing.
STDMETHODIMP BeatAnalyser::OnChannelEvent(LONG_PTR, ULONG event, LONG channel, LONG_PTR)
{
    if (event != PlexaData::ChannelDataChanged || document == nullptr || channel != document->GetSettings().channel)
        return S_OK;
    // The host does not expect failures from a notification: a failing clear or refresh ends here.
    try {
        // The member is read once here, so the refresh after the clear no longer depends on this
        // object's field.
        AnalysisContext* owner = document;
        owner->ClearAnalysis();
        owner->RefreshTableView();
    } catch (const std::exception&) {
    }
    return S_OK;
}

// --- Table columns ---

bool BeatAnalyser::IsParameterVisible(const TableViewOptions& options, ParameterKind kind)
{
    return options.IsColumnShown(kind);
}

// Rebuilds the list of visible kinds in the configured order and returns its length. A column
// number is an index into this list, so it has to be rebuilt after the table options change and
// before columns are looked up.
int32_t BeatAnalyser::BuildColumns()
{
    columns.clear();
    TableViewOptions defaults;
    if (document == nullptr)
        defaults.SetDefaults();
    // Binds to the document's own options or to the local defaults, which are filled only when
    // there is no document.
    const TableViewOptions& options = document == nullptr ? defaults : document->GetSettings().tableOptions;
    for (const ParameterKind kind : options.columnOrder) {
        if (IsParameterVisible(options, kind))
            columns.push_back(static_cast<int32_t>(kind));
    }
    return static_cast<int32_t>(columns.size());
}

ParameterKind BeatAnalyser::GetColumnKind(int32_t column) const
{
    // The sign is tested before the cast, because a negative column would turn into a huge size_t.
    // With three columns, 0 to 2 are valid and 3 throws.
    if (column < 0 || static_cast<size_t>(column) >= columns.size()) {
        std::wostringstream text;
        text << L"Table columns: no column " << column << L" of " << columns.size();
        throw XKVT(KVT::String(text.str().c_str()));
    }
    return static_cast<ParameterKind>(columns[static_cast<size_t>(column)]);
}

KVT::String BeatAnalyser::GetColumnCaption(int32_t column) const
{
    return GetParameterCaption(GetColumnKind(column));
}

KVT::String BeatAnalyser::GetColumnValueText(int32_t column, int32_t averageIndex, double& value) const
{
    return FormatParameterValue(GetColumnKind(column), averageIndex, value);
}

// Delivers a cell in two ways: the time column returns text and also sets value, while the other
// kinds only set value, already multiplied by the display scale. An index outside the averages
// gives a single space and NaN.
KVT::String BeatAnalyser::FormatParameterValue(ParameterKind kind, int32_t averageIndex, double& value) const
{
    value = NaN;
    if (averageIndex < 0 || static_cast<size_t>(averageIndex) >= averages.size())
        return KVT::String(L" ");
    const AveragedBeat& average = averages[static_cast<size_t>(averageIndex)];
    if (kind == ParameterKind::TimeDate) {
        value = average.time;
        return TimeDateText(average);
    }
    value = GetParameterValue(kind, CurrentQTcFormula(), average) * GetDisplayScale(kind);
    return KVT::String();
}

// Asks the host to turn block and position into an address and that address into time text. If
// there is no data document or either call fails, the average's own time is printed instead.
KVT::String BeatAnalyser::TimeDateText(const AveragedBeat& average) const
{
    IPlexaDataDocument* data = document == nullptr ? nullptr : document->GetDataDocument();
    ULONGLONG address = 0;
    BSTR time = nullptr;
    if (data != nullptr &&
        SUCCEEDED(data->ResolvePosition(static_cast<LONG>(average.firstPosition), average.block, &address)) &&
        SUCCEEDED(data->FormatAddress(address, PlexaData::FormatTime, &time)) && time != nullptr) {
        // The host adds the date only where its channel property asks for it; this host's data document
        // has no property object (slot 18), so the time stands alone.
        return TakeBstr(time);
    }
    // Without a host: the absolute time in seconds.
    std::wostringstream text;
    // The classic locale keeps the decimal point independent of user settings; 12.3456 gives
    // 12.346.
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(3);
    text << average.time;
    return KVT::String(text.str().c_str());
}

// Maps a kind to the fiducial points its value is taken from. Moving the T end, for example, marks
// QT, QTc, JT and Tpeak-Tend as edited. Kinds without such points give 0 and are never marked.
int32_t BeatAnalyser::EditFlagsOfKind(ParameterKind kind)
{
    switch (kind) {
    case ParameterKind::PRInterval: return EditPOnset | EditQRSOnset;
    case ParameterKind::QRSInterval: return EditQRSOnset | EditQRSEnd;
    case ParameterKind::QTInterval:
    case ParameterKind::QTc: return EditQRSOnset | EditTEnd;
    case ParameterKind::JTInterval: return EditQRSEnd | EditTEnd;
    case ParameterKind::PDuration: return EditPOnset | EditPEnd;
    case ParameterKind::TpeakTendInterval: return EditTPeak | EditTEnd;
    case ParameterKind::PAmplitude: return EditPPeak;
    case ParameterKind::TAmplitude: return EditTPeak;
    case ParameterKind::STHeight: return EditST;
    case ParameterKind::QAmplitude: return EditQRSOnset;
    case ParameterKind::SAmplitude: return EditQRSEnd;
    default: return 0;
    }
}

// A cell counts as edited when the average's edit flags share a bit with the points of its column.
// An average can have edited set and flags 0, when re-applied edits matched the points already
// found; then no cell is marked.
bool BeatAnalyser::IsCellEdited(int32_t averageIndex, int32_t column) const
{
    if (averageIndex < 0 || static_cast<size_t>(averageIndex) >= averages.size() ||
        averages[static_cast<size_t>(averageIndex)].edited == 0)
        return false;
    // Checked here because GetColumnKind throws for a bad column, whereas this query answers
    // false.
    if (column < 0 || static_cast<size_t>(column) >= columns.size())
        return false;
    return (GetEditFlags(averageIndex) & EditFlagsOfKind(GetColumnKind(column))) != 0;
}

QTcFormula BeatAnalyser::CurrentQTcFormula() const
{
    return document == nullptr ? QTcFormula::Bazett : document->GetSettings().qtcFormula;
}

// --- Results text ---

bool BeatAnalyser::DumpText(const std::filesystem::path& name) const
{
    // Binary mode keeps the line ends written below exactly as CR LF on each platform.
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    // The digits of a classic-locale stream at precision 6 (%g), from to_chars into one buffer.
    std::string text;
    char digits[64];
    // Appends one number and a tab, so each row also ends in a tab before its line break.
    // 0.8123456 becomes 0.812346.
    const auto number = [&](double value) {
        text.append(digits, std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6).ptr);
        text += '\t';
    };
    // Rows collect in memory and go to the file in chunks of at least 64 KiB; the write after the
    // loop takes the remainder.
    constexpr std::size_t kFlushBytes = 1 << 16;
    for (const AveragedBeat& average : averages) {
        // Averages in another state are left out, so row numbers in the file need not match
        // average indices.
        if (average.state != AveragedBeat::Analysed)
            continue;
        const double meanRR = average.rrSum / average.beatsUsed;
        number(average.time);
        number(meanRR);
        text.append(digits, std::to_chars(digits, digits + sizeof digits, average.beatsUsed).ptr);
        text += '\t';
        number(average.points[AveragedBeat::QRSOnset].time);
        number(average.points[AveragedBeat::R].time);
        number(average.points[AveragedBeat::QRSEnd].time);
        text += "\r\n";
        if (text.size() >= kFlushBytes) {
            file.write(text.data(), static_cast<std::streamsize>(text.size()));
            text.clear();
        }
    }
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the stream's buffer, so a write error that appears only then still reaches
    // the fail test below.
    file.close();
    return !file.fail();
}
