/*
 * Shows a document's averages in a table window above three buttons and exports them as CSV or
 * text. The table window belongs to a manager that is fetched from the document for each
 * operation, so work that needs it is skipped when there is none. SetupWindow creates the table
 * and CleanupWindow destroys it; in between, EvSize lays it out and UpdateFromDocument refills it.
 * Selection runs both ways: SelectRow carries an average to the table, and OnSelectionChanged
 * carries a row picked there to the document. Three flags mark the calls in progress, so that
 * neither direction echoes into the other.
 */
#include "views/ECGTableViewEx.h"

#include "document/ECGDoc.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/ControlStyles.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Message.h"
#include "platform/win32/Shell.h"
#include "platform/win32/System.h"

#include <algorithm>
#include <cwctype>

DEFINE_RESPONSE_TABLE1(ECGTableViewEx, ECGViewBase)
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
    EV_COMMAND(ECGTableViewEx::ExportId, CmExport),
    EV_COMMAND(ECGTableViewEx::OptionsId, CmOptions),
    EV_COMMAND(ECGTableViewEx::LedgerixId, CmAddToLedgerix),
END_RESPONSE_TABLE;

namespace {

// The message carries out Select All through CmSelectAll; the command id only serves to enable or
// disable the command through CeSelectAll.
inline constexpr HostId HostSelectAllMessage = 0x8001000eu;
inline constexpr HostId HostSelectAllCommand = 0x80170008u;

// The event set's id fills the high word and the event's number the low one: set 3 gives 0x30008.
// The set's id is asked for at run time, so the sum is made on the first call and kept.
HostId DisplaySettingsChangedId()
{
    static const HostId id = (GetHostDataEventSetId() << 16) + 8;
    return id;
}

// The buttons' font, one for the whole process.
HFONT ButtonFont()
{
    static const HFONT font =
        CreateFontW(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    // Views share this handle, so no view may delete it when its buttons go.
    return font;
}

owl::TButton* MakeButton(owl::TWindow* parent, int id, LPCWSTR text, owl::TModule* module)
{
    // The button starts with no size; EvSize gives it its place.
    auto* button = new owl::TButton(parent, id, text, 0, 0, 0, 0, false, module);
    button->GetWindowAttr().Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER;
    return button;
}

// Whether the extension (the text after the last ".") is "csv" in any case.
bool HasCsvExtension(const std::filesystem::path& path)
{
    // The search covers the whole path, yet a dot in a folder name cannot match: "C:\a.b\file"
    // yields "b\file", which is not three characters long.
    const std::wstring name = path.wstring();
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    const std::wstring extension = name.substr(dot + 1);
    // The length is tested first, so std::equal never reads past the end of the literal.
    return extension.size() == 3 &&
           std::equal(extension.begin(), extension.end(), L"csv", [](wchar_t a, wchar_t b) {
               return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(a))) == b;
           });
}

// An empty selection report is the single run {0, 0, 0} (or no run with a row).
bool IsEmptyReport(const TableCellRun* runs, int count)
{
    // endRow is exclusive: row 5 alone is firstRow 5, endRow 6, while an empty run has endRow at
    // or below firstRow.
    return std::all_of(runs, runs + count, [](const TableCellRun& run) { return run.endRow <= run.firstRow; });
}

} // namespace

// Copy, Print and Print Preview are mapped again here because the base would answer them by
// drawing through RenderToDC, which is empty in this view.
HFW_BEGIN_EVENT_TABLE(ECGTableViewEx, ECGViewBase)
    HFW_ON_EVENT(DisplaySettingsChangedId, OnDisplaySettingsChanged)
    HFW_ON_MESSAGE(HostCopyCommandMessage, MessageIdExact, PassToTable)
    HFW_ON_MESSAGE(HostPrintCommandMessage, MessageIdExact, PassToTable)
    HFW_ON_MESSAGE(HostPrintPreviewCommandMessage, MessageIdExact, PassToTable)
    HFW_ON_MESSAGE(HostSelectAllMessage, MessageIdExact, CmSelectAll)
    HFW_ON_COMMAND_UPDATE(HostCopyCommand, CeTextCommand)
    HFW_ON_COMMAND_UPDATE(HostPrintCommand, CePrint)
    HFW_ON_COMMAND_UPDATE(HostPrintPreviewCommand, CeEnableCommand)
    HFW_ON_COMMAND_UPDATE(HostSelectAllCommand, CeSelectAll)
HFW_END_EVENT_TABLE()

ECGTableViewEx::ECGTableViewEx(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass,
                               IDocView2* docView, IHostView* hostView)
    : ECGViewBase(parent, module, viewClass, docView, hostView),
      exportButton(MakeButton(this, ExportId, L"Export...", module)),
      optionsButton(MakeButton(this, OptionsId, L"Options...", module)),
      ledgerixButton(MakeButton(this, LedgerixId, L"Add to Ledgerix", module))
{
    // Paint fills the whole client area; clipping the children keeps that fill off the table and
    // the buttons.
    Attr.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
}

ECGTableViewEx::~ECGTableViewEx()
{
    // A view deleted with its window still up: the table window goes first, while the message handler it
    // joined still exists.
    if (GetHandle() != nullptr)
        if (KVT::COMPtr<ITableViewManager> manager = Manager())
            manager->DestroyView(0);
}

KVT::COMPtr<ITableViewManager> ECGTableViewEx::Manager() const
{
    KVT::COMPtr<ITableViewManager> manager;
    if (document != nullptr)
        document->GetTableViewManager(manager.ReleaseAndGetAddressOf());
    return manager;
}

template <class Work>
void ECGTableViewEx::WithWaitCursor(Work&& work)
{
    const HCURSOR previous = ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    work();
    ::SetCursor(previous);
    // Setting the pointer to where it already is makes Windows ask the window under it for its
    // cursor, so a shape that went stale during the work is replaced.
    POINT at{};
    if (GetCursorPos(&at))
        SetCursorPos(at.x, at.y);
}

void ECGTableViewEx::SetupWindow()
{
    // The table is created before the base's SetupWindow attaches the view to the document, so
    // calls made into the view on attaching find a table. The fonts are sent after it, when the
    // buttons have window handles.
    WithWaitCursor([this] {
        // A view without a document passes no data source: the manager refuses, only the buttons show.
        TableViewData* data = document != nullptr ? document->GetTableViewData() : nullptr;
        // What changed while no Table View was open no summary update saw.
        if (data != nullptr)
            data->ForgetSummary();
        // The host's messages reach the view through its document view: messages the view leaves go on to
        // the table window from there.
        const KVT::COMPtr<IMessageHandler> route = KVT::QueryAs<IMessageHandler>(DocView(), IID_IMessageHandler);
        // If the document view offers no message handler, the view's own one is used.
        IMessageHandler* handler = route ? route.Get() : MessageHandler();
        if (KVT::COMPtr<ITableViewManager> manager = Manager())
            manager->CreateView(TableOptionBits::WithSummary, GetHandle(), HostObject(), handler, data, data, this,
                                nullptr);
        ECGViewBase::SetupWindow();
        for (owl::TButton* button : {exportButton, optionsButton, ledgerixButton})
            ::SendMessageW(button->GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(ButtonFont()), TRUE);
    });
}

void ECGTableViewEx::CleanupWindow()
{
    // The table goes before the base detaches the view from the document, the reverse of the order
    // in SetupWindow.
    if (KVT::COMPtr<ITableViewManager> manager = Manager())
        manager->DestroyView(0);
    ECGViewBase::CleanupWindow();
}

void ECGTableViewEx::Paint(owl::TDC& dc, bool erase, owl::TRect& rect)
{
    // EvEraseBkgnd reports the background as erased without drawing, so this fill is what clears
    // the strip around the buttons.
    const RECT client = GetClientRect();
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    ECGViewBase::Paint(dc, erase, rect);
}

LONG ECGTableViewEx::UpdateFromDocument()
{
    KVT::COMPtr<ITableViewManager> manager = Manager();
    // A manager comes only from a document, so past this test document is not null.
    if (!manager)
        return 0;
    if (document->settings.tableOptions.showSummary) {
        manager->SetOptions(TableOptionBits::WithSummary);
        document->GetTableViewData()->UpdateSummary();
    } else {
        manager->SetOptions(TableOptionBits::WithoutSummary);
        // What changes while the summary is hidden no summary update sees.
        document->GetTableViewData()->ForgetSummary();
    }
    // The refresh comes last, so that the table is redrawn with the option and the summary figures
    // set above.
    manager->Refresh(0);
    return 0;
}

void ECGTableViewEx::SelectRow(int32_t averageIndex)
{
    // The document is being told of a row picked in the table. Selecting it again from here could
    // replace what the user selected, so the call is dropped.
    if (inSetCurrent_)
        return;
    KVT::COMPtr<ITableViewManager> manager = Manager();
    if (!manager)
        return;
    inSelectRow_ = true;
    // Row 0 is the title row and the end is exclusive: average 4 is selected as rows 5 to 6.
    manager->SelectRows(0, averageIndex + 1, averageIndex + 2);
    inSelectRow_ = false;
}

HRESULT ECGTableViewEx::OnSelectionChanged(int flags, const TableCellRun* runs, int count)
{
    if (count <= 0 || runs == nullptr)
        return S_OK;
    // flags tells which grid the report is about; only the main grid's rows stand for averages.
    const bool inMain = !TableGridId::IsSecond(flags);
    KVT::COMPtr<ITableViewManager> manager = Manager();
    // Clearing a grid reports its empty selection; that report must not clear the other grid in turn.
    if (!inSelectAll_ && manager && !IsEmptyReport(runs, count))
        manager->SelectRows(inMain ? TableGridId::Second : TableGridId::Main, 0, 0);
    // Row 0 is the title row: it belongs to no average.
    if (!inSelectRow_ && inMain && document != nullptr && runs[0].firstRow >= 1 &&
        runs[0].endRow == runs[0].firstRow + 1) {
        // Only a first run of exactly one row moves the current average: firstRow 5 with endRow 6
        // selects average 4. The flag makes SelectRow ignore calls that come back while the
        // document changes over.
        inSetCurrent_ = true;
        document->SetCurrentAverage(runs[0].firstRow - 1, true, true);
        inSetCurrent_ = false;
    }
    return S_OK;
}

void ECGTableViewEx::EvSize(UINT sizeType, const owl::TSize& size)
{
    owl::TWindow::EvSize(sizeType, size);
    KVT::COMPtr<ITableViewManager> manager = Manager();
    // With no area, as when minimized, the table is laid out empty and the buttons stay where they
    // were.
    if (size.cx == 0 || size.cy == 0) {
        if (manager)
            manager->SetLayout(0, 0, 0, 0, 0, RowLabelWidth, DefaultColumnWidth, SummaryHeight);
        return;
    }
    // At a height of 400 the buttons take 369 to 392 and the table ends at 361, which leaves 8
    // pixels above and below the buttons. The 39 in the table's height is this 31 plus the gap of
    // 8, so change the two together.
    const int top = size.cy - 31;
    exportButton->MoveWindow(8, top, 75, 23, true);
    optionsButton->MoveWindow(89, top, 75, 23, true);
    ledgerixButton->MoveWindow(170, top, 112, 23, true);
    if (manager)
        manager->SetLayout(0, 0, 0, size.cx, size.cy - 39, RowLabelWidth, DefaultColumnWidth, SummaryHeight);
}

void ECGTableViewEx::CmExport()
{
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(GetHandle(), CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return;
    wchar_t file[260] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetHandle();
    // Each filter is a name and a pattern, both ended by a null; the literal's own terminator
    // supplies the second null that closes the list.
    dialog.lpstrFilter = L"Cardivue Table View Text File (*.txt)\0*.txt\0CSV (Comma delimited) (*.csv)\0*.csv\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 260;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    dialog.lpstrTitle = L"Export Cardivue Table View Data";
    dialog.lpstrInitialDir = folder;
    dialog.lpstrDefExt = L"txt";
    // Cancelling and a failure of the dialog both end here, with nothing written.
    if (GetSaveFileNameW(&dialog) == FALSE)
        return;
    ExportTo(file);
}

void ECGTableViewEx::ExportTo(const std::filesystem::path& path)
{
    if (document == nullptr)
        return;
    // The name decides the format, not the filter chosen in the dialog: "a.CSV" goes through the
    // manager, and any other name is written as text by the table data.
    if (HasCsvExtension(path)) {
        if (KVT::COMPtr<ITableViewManager> manager = Manager()) {
            KVT::String name(path.wstring().c_str());
            manager->ExportCsv(0, &name);
        }
    } else {
        document->GetTableViewData()->ExportText(path, GetHandle());
    }
}

void ECGTableViewEx::CmOptions()
{
    if (document != nullptr)
        document->CmTableViewOptions();
}

void ECGTableViewEx::CmAddToLedgerix()
{
    KVT::COMPtr<ITableViewManager> manager = Manager();
    if (!manager)
        return;
    // The work runs before WithWaitCursor returns, so capturing the local manager by reference
    // holds.
    WithWaitCursor([&] { manager->AddToLedgerix(0); });
}

LONG ECGTableViewEx::CmSelectAll()
{
    KVT::COMPtr<ITableViewManager> manager = Manager();
    if (!manager)
        return 1;
    TableViewData* data = document->GetTableViewData();
    int mainRows = 0;
    int summaryRows = 0;
    data->GetRowCount(TableGridId::Main, &mainRows);
    data->GetRowCount(TableGridId::Second, &summaryRows);
    // inSelectAll_ stops the report of one grid's selection from clearing the other grid.
    // inSelectRow_ stops a grid with a single selected row from changing the current average.
    inSelectRow_ = true;
    inSelectAll_ = true;
    // Starting at 1 leaves out the title row: with mainRows 10, rows 1 to 9 are selected.
    manager->SelectRows(0x28, 1, mainRows);
    manager->SelectRows(0x30, 1, summaryRows);
    inSelectAll_ = false;
    inSelectRow_ = false;
    return 1;
}

void ECGTableViewEx::CeSelectAll(ICommandUI& state)
{
    // Without a document the count stays 0 and the command is disabled.
    int rows = 0;
    if (document != nullptr)
        document->GetTableViewData()->GetRowCount(TableGridId::Main, &rows);
    state.Enable(rows != 0 ? VARIANT_TRUE : VARIANT_FALSE);
}
