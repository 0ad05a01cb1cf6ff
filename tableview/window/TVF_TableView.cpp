/*
 * Hosts the main grid and an optional second grid below it, and connects both to the table's data,
 * the host document and the user's commands. Initialise loads channel names, binds the data
 * through one TVF_Renderer per grid and applies the options; UpdateCounts later brings both grids
 * in line with the table. Grid events come in through the event table and go on to subscribers and
 * the manager. Copy, CSV export, printing and Ledgerix blocks follow one rule: grids with a
 * selection are taken, otherwise the main grid and the second one if shown. DetachAndDestroy must
 * cut the outside connections before the grids go.
 */
#include "tableview/window/TVF_TableView.h"

#include "core/LocaleInfo.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "platform/Windows.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/hostsdk/DataDocument.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/hostsdk/Ledgerix.h"
#include "platform/hostsdk/Views.h"
#include "platform/owl/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"
#include "tableview/grid/SnapGadgetWindowBase.h"
#include "tableview/grid/TableMenuSource.h"
#include "tableview/window/CsvExport.h"
#include "tableview/window/GridPrintout.h"

#include <algorithm>
#include <cstring>
#include <sstream>

using TVF_Grid::EventGridControl;
using TVF_Grid::GridPos;
using TVF_Grid::GridRect;

namespace {

constexpr HostId CopyMessage = 0x80010008u;
constexpr HostId PrintMessage = 0x8001000bu;
constexpr HostId PrintPreviewMessage = 0x8001000cu;
constexpr UINT ExportFailedTextId = 2301;
constexpr UINT CaptionTextId = 119;

// The data event set's id is obtained at run time, so the event table takes this function instead
// of a constant. The set id fills the upper bits and N the lower 16: set 5 and N 4 give 0x50004.
// Each N keeps its own static, computed once.
template <HostId N>
HostId DataEventId()
{
    static const HostId id = (GetHostDataEventSetId() << 16) | N;
    return id;
}

HostId GetLedgerixServiceId()
{
    static const HostId id = (GetHostClassSetId() << 16) + 11;
    return id;
}

} // namespace

// clang-format off
DEFINE_RESPONSE_TABLE1(TVF_TableView, owl::TWindow)
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
    EV_WM_MOUSEWHEEL,
END_RESPONSE_TABLE;

// Grid events arrive because SetupWindow subscribes this object to both grids. The copy and print
// messages come through the handler that the constructor adds to the owner's.
HFW_BEGIN_EVENT_TABLE(TVF_TableView, HFWCppEventHandler)
    HFW_ON_EVENT(TVF_Grid::GridEventFirstColumnChanged, ScrollToColumn)
    HFW_ON_EVENT(TVF_Grid::GridEventColumnWidthChanged, OnColumnWidthChanged)
    HFW_ON_EVENT(TVF_Grid::GridEventColumnMoved, OnColumnMoved)
    HFW_ON_EVENT(TVF_Grid::GridEventBackgroundClicked, OnBackgroundClicked)
    HFW_ON_EVENT(DataEventId<4>, OnHostChannelsChanged)
    HFW_ON_EVENT(DataEventId<0>, IgnoreNotification)
    HFW_ON_MESSAGE(CopyMessage, MessageIdExact, CmCopyMessage)
    HFW_ON_MESSAGE(PrintMessage, MessageIdExact, CmPrint)
    HFW_ON_MESSAGE(PrintPreviewMessage, MessageIdExact, CmPrint2)
HFW_END_EVENT_TABLE()
// clang-format on

TVF_TableView::TVF_TableView(owl::TWindow* parent, ITableViewMgrInternal* manager, IUnknown* hostView,
                             IMessageHandler* ownerHandler, ISubjectRegistry* registry)
    : owl::TWindow(parent, L""),
      HFWSubject(registry != nullptr ? registry : GetSubjectRegistry()),
      manager_(manager),
      hostView_(hostView),
      ownerHandler_(ownerHandler),
      registry_(registry != nullptr ? registry : GetSubjectRegistry())
{
    GetWindowAttr().Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    // Both grids exist for the whole life of the window, even while the second one is hidden, so
    // the code uses them without null tests. Their renderers appear later, in BindData.
    mainGrid_ = std::make_unique<EventGridControl>(this, registry_);
    secondGrid_ = std::make_unique<EventGridControl>(this, registry_);
    for (EventGridControl* grid : {mainGrid_.get(), secondGrid_.get()}) {
        grid->GetWindowAttr().Style |= WS_CHILD | WS_VISIBLE;
        grid->columnsResizable = true;
        grid->CreateSelection();
    }
    {
        // The font is measured on a temporary screen dc and deselected again before that dc goes
        // out of scope.
        owl::TScreenDC screen;
        screen.SelectObject(mainGrid_->CellFont());
        TEXTMETRICW metrics{};
        screen.GetTextMetrics(metrics);
        screen.RestoreFont();
        // Room for six average characters: an average width of 7 gives 42 pixels. SetLayout fills
        // in only negative widths, so it leaves this one alone.
        mainGrid_->RowLabels().SetConfiguredWidth(6 * metrics.tmAveCharWidth);
    }
    // Messages the owner view does not consume reach the window.
    if (ownerHandler_ != nullptr)
        ownerHandler_->AddHandler(MessageHandler());
}

TVF_TableView::~TVF_TableView()
{
    // The order matters from here on. Outside callers are cut off first, the panes then let go of
    // their renderers, and only after that are the renderers released. They hold references to the
    // grids, so the grids are destroyed after them.
    DetachAndDestroy();
    mainGrid_->Pane().SetRenderer(nullptr);
    secondGrid_->Pane().SetRenderer(nullptr);
    if (mainRenderer_ != nullptr)
        mainRenderer_->Release();
    if (secondRenderer_ != nullptr)
        secondRenderer_->Release();
    // The grids go while this window still answers their messages.
    mainGrid_.reset();
    secondGrid_.reset();
    if (GetHandle() != nullptr)
        Destroy();
}

void TVF_TableView::GetWindowClass(WNDCLASSW& windowClass)
{
    owl::TWindow::GetWindowClass(windowClass);
    // A system colour brush belongs to the system and must not be deleted.
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
}

void TVF_TableView::SetupWindow()
{
    owl::TWindow::SetupWindow();
    for (EventGridControl* grid : {mainGrid_.get(), secondGrid_.get()}) {
        grid->rendererWritesRowLabels = true;
        if (grid->RowLabels().GetHandle() != nullptr)
            grid->RowLabels().Invalidate(false);
        // Subscribed once the base class has set the window up; DetachAndDestroy undoes it through
        // the registry.
        SubscribeTo(grid, Observer());
    }
}

// Despite its name this destroys no window. It stops the renderers from reading the data and ends
// events and owner messages. The flag makes a second call harmless, such as the destructor's after
// an earlier explicit one.
void TVF_TableView::DetachAndDestroy()
{
    if (detached_)
        return;
    detached_ = true;
    for (TVF_Renderer* renderer : {mainRenderer_, secondRenderer_})
        if (renderer != nullptr)
            renderer->Detach();
    if (registry_ != nullptr)
        registry_->DetachObserver(Observer());
    if (ownerHandler_ != nullptr)
        ownerHandler_->RemoveHandler(MessageHandler());
}

// The caller receives a reference it has to release. BindData keeps it in the renderer's slot
// until the next replacement or the destructor.
TVF_Renderer* TVF_TableView::CreateMainRenderer()
{
    auto* renderer = new TVF_Renderer(*mainGrid_);
    renderer->AddRef();
    return renderer;
}

TVF_Renderer* TVF_TableView::CreateSecondRenderer()
{
    auto* renderer = new TVF_Renderer(*secondGrid_);
    renderer->AddRef();
    return renderer;
}

// The pointer answered carries no reference of its own, so callers must neither release it nor
// keep it. Failures along the way answer null.
IUnknown* TVF_TableView::HostDocument() const
{
    const KVT::COMPtr<IHostView> view = KVT::QueryAs<IHostView>(hostView_, IID_IHostView);
    if (!view)
        return nullptr;
    IUnknown* document = nullptr;
    if (FAILED(view->GetRegistration(&document)) || document == nullptr)
        return nullptr;
    document->Release(); // the host view keeps its document
    return document;
}

KVT::String TVF_TableView::HostDocumentTitle() const
{
    const KVT::COMPtr<IHostDocumentTitle> titled =
        KVT::QueryAs<IHostDocumentTitle>(HostDocument(), IID_IHostDocumentTitle);
    if (!titled)
        return {};
    // The title arrives as a BSTR that the caller has to free, which happens once its text is in
    // the string.
    BSTR title = nullptr;
    if (FAILED(titled->GetTitle(&title)) || title == nullptr)
        return {};
    KVT::String text(title);
    SysFreeString(title);
    return text;
}

void TVF_TableView::LoadChannelNames()
{
    const KVT::COMPtr<IPlexaDataDocument> document =
        KVT::QueryAs<IPlexaDataDocument>(HostDocument(), IID_IPlexaDataDocument);
    if (!document)
        return;
    // The names are collected apart and moved into place at the end, so an early return for a
    // missing document leaves the previous names untouched.
    std::map<int32_t, KVT::String> names;
    LONG count = 0;
    document->GetChannelCount(0, &count);
    // At least one channel is asked for, even when the count is 0 or could not be read.
    count = std::max<LONG>(count, 1);
    IPlexaChannelSettings* found = nullptr;
    document->GetChannelSettings(&found);
    KVT::COMPtr<IPlexaChannelSettings> settings;
    settings.Attach(found); // the host's object, with the reference it handed out
    for (LONG i = 0; i < count && settings; ++i) {
        BSTR title = nullptr;
        settings->GetChannelTitle(0xC0000000u, i, 0xC0000000u, &title);
        // A channel without a title gets an empty name, so its number is still present in the map.
        // SysFreeString accepts null, so the next line needs no test.
        names[i] = KVT::String(title != nullptr ? title : L"");
        SysFreeString(title);
    }
    channelNames_ = std::move(names);
    ApplyChannelNames();
}

void TVF_TableView::ApplyChannelNames()
{
    mainGrid_->Choices() = channelNames_;
    mainGrid_->InvalidateAll();
    if (secondShown_) {
        secondGrid_->Choices() = channelNames_;
        secondGrid_->InvalidateAll();
    }
}

HRESULT TVF_TableView::Initialise(int32_t options, IUnknown* hostView, ITableDataManager* data,
                                  ITableUserActionHandler* handler, ITableStoredRowInfo* rows, IUnknown* menuSource)
{
    // Stored before the names are loaded, because LoadChannelNames reaches the document through
    // it.
    hostView_ = hostView;
    LoadChannelNames();
    // LoadChannelNames passes the names to the second grid only while it is shown; here it gets
    // them in either case.
    secondGrid_->Choices() = channelNames_;
    BindData(data, rows, handler, menuSource);
    SetOptions(options);
    mainGrid_->Layout();
    secondGrid_->Layout();
    return S_OK;
}

void TVF_TableView::BindData(ITableDataManager* data, ITableStoredRowInfo* rows, ITableUserActionHandler* handler,
                             IUnknown* menuSource)
{
    // The old renderers are detached before anything else, also when data is null. In that case
    // they stay in their panes but draw no cells.
    for (TVF_Renderer* renderer : {mainRenderer_, secondRenderer_})
        if (renderer != nullptr)
            renderer->Detach();
    data_ = data;
    if (data == nullptr)
        return;
    const KVT::COMPtr<ITableMenuSource> menus = KVT::QueryAs<ITableMenuSource>(menuSource, IID_ITableMenuSource);
    if (handler != nullptr) {
        mainGrid_->Bind(TableGridId::Main, TableGridId::Main, data, rows, handler, menus.Get());
        secondGrid_->Bind(TableGridId::Second, TableGridId::Second, data, rows, handler, menus.Get());
    }
    // The new renderer is bound and placed in the pane before the old one is released, so the pane
    // is not left pointing at a renderer that may be gone.
    const auto replace = [&](TVF_Renderer*& slot, TVF_Renderer* made, EventGridControl& grid, int32_t gridId) {
        made->Bind(manager_, gridId, data, rows);
        grid.Pane().SetRenderer(made);
        if (slot != nullptr)
            slot->Release();
        slot = made;
    };
    replace(mainRenderer_, CreateMainRenderer(), *mainGrid_, TableGridId::Main);
    // The second renderer is made only while its grid is shown. The code that uses secondRenderer_
    // therefore tests it for null.
    if (secondShown_)
        replace(secondRenderer_, CreateSecondRenderer(), *secondGrid_, TableGridId::Second);
}

HRESULT TVF_TableView::SetOptions(int32_t options)
{
    options_ = options;
    for (EventGridControl* grid : {mainGrid_.get(), secondGrid_.get()}) {
        const bool wholeRows = (options & TableOptionBits::SelectWholeRows) != 0;
        // A new selection is made only when the mode really changes, so applying the same options
        // again leaves the current one in place.
        if (grid->wholeRowSelection != wholeRows) {
            grid->wholeRowSelection = wholeRows;
            grid->CreateSelection();
        }
        grid->columnsMovable = (options & TableOptionBits::MovableColumns) != 0;
        grid->editable = (options & TableOptionBits::Editable) != 0;
        // Set for both grids here, but Layout, called at the end, decides it anew for the main
        // grid.
        grid->hScrollAllowed = (options & TableOptionBits::NoSecondGridHScroll) == 0;
        grid->printWholeGrids = (options & TableOptionBits::PrintWholeGrids) != 0;
    }
    // This option only switches the button on; clearing the bit later does not take the toolbar
    // away here.
    if ((options & TableOptionBits::ShowLatestRowButton) != 0) {
        mainGrid_->toolbarWanted = true;
        mainGrid_->MakeToolbar();
    }
    labelColumn_ = (options & TableOptionBits::IncludeRowLabels) != 0;
    titleLine_ = (options & TableOptionBits::TitleLine) != 0;
    printWhole_ = (options & TableOptionBits::PrintWholeGrids) != 0;
    secondShown_ = (options & TableOptionBits::ShowSecondGrid) != 0;
    // BuildText, PrintedGrids and AddToLedgerix look at the second grid's selection without asking
    // whether it is shown. A selection left in a hidden grid would still be copied or printed.
    if (!secondShown_)
        secondGrid_->Selection()->Clear();
    Layout();
    return S_OK;
}

void TVF_TableView::Layout()
{
    // The main grid scrolls sideways only while it is alone: the second grid's bar serves both.
    mainGrid_->hScrollAllowed = !secondShown_;
    // The scroll flag above is set even before the window exists; everything below needs a handle.
    if (GetHandle() == nullptr)
        return;
    const owl::TRect client = GetClientRect();
    // In a client area 300 high with a second grid of 80, the main grid gets 220 and the second
    // starts at 220. If the window is lower than the band, the main grid shrinks to 0 rather than
    // a negative height.
    const int band = secondShown_ ? secondGridHeight_ : 0;
    mainGrid_->MoveWindow(0, 0, client.Width(), std::max(0, client.Height() - band), true);
    mainGrid_->UpdateScrollBars(true);
    if (secondGrid_->GetHandle() != nullptr) {
        secondGrid_->Show(secondShown_ ? SW_SHOW : SW_HIDE);
        if (secondShown_) {
            secondGrid_->MoveWindow(0, std::max(0, client.Height() - band), client.Width(), band, true);
            secondGrid_->UpdateScrollBars(true);
        }
    }
}

void TVF_TableView::EvSize(UINT, const owl::TSize&)
{
    DefaultProcessing();
    Layout();
}

void TVF_TableView::SetLayout(int x, int y, int cx, int cy, int rowLabelWidth, int defaultColumnWidth,
                              int secondGridHeight)
{
    if (GetHandle() != nullptr)
        MoveWindow(x, y, cx, cy, false);
    // Only grids without a configured label width take the one passed in.
    for (EventGridControl* grid : {mainGrid_.get(), secondGrid_.get()})
        if (grid->RowLabels().ConfiguredWidth() < 0)
            grid->RowLabels().SetConfiguredWidth(rowLabelWidth);
    // The default widths must be set before UpdateCounts below, since its Refresh builds the
    // columns with them.
    if (mainRenderer_ != nullptr)
        mainRenderer_->SetDefaultWidth(defaultColumnWidth);
    if (secondShown_ && secondRenderer_ != nullptr)
        secondRenderer_->SetDefaultWidth(defaultColumnWidth);
    secondGridHeight_ = secondGridHeight;
    Layout();
    int columns = 0;
    if (data_ != nullptr && SUCCEEDED(data_->GetColumnCount(0, &columns)))
        UpdateCounts(columns);
}

// Columns before the first data column do not count. A renderer that has not been refreshed yet
// holds -1 and so answers false.
bool TVF_TableView::HasDataColumns() const
{
    return mainRenderer_ != nullptr && mainRenderer_->ColumnCount() > mainRenderer_->FirstDataColumn();
}

void TVF_TableView::RefreshGrid(EventGridControl& grid, TVF_Renderer& renderer, int columnCount, bool shrank)
{
    // Read before Refresh, which removes all the pane's columns and builds new ones.
    const int firstColumn = grid.Pane().FirstColumn();
    renderer.Refresh();
    grid.SetColumnEnd({columnCount, renderer.FirstDataColumn()});
    grid.UpdateScrollBars(true);
    // The scroll position is put back unless columns were lost, since the old first column might
    // no longer exist. Pane columns start at 0, so the column base is added: pane column 3 with
    // base 1 is column 4.
    if (!shrank && firstColumn > 0)
        grid.ScrollToColumn({firstColumn + grid.ColumnBase(), grid.ColumnBase()});
    grid.InvalidateAll();
}

// Brings both grids in line with the table. The count passed in serves to detect a loss of
// columns; the renderers read the actual count from the data in Refresh.
HRESULT TVF_TableView::UpdateCounts(int columnCount)
{
    if (mainRenderer_ == nullptr)
        return S_OK;
    // Compared before any refresh, because Refresh overwrites the renderer's stored count.
    columnsShrank_ = columnCount < mainRenderer_->ColumnCount();
    if (columnsShrank_) {
        for (TVF_Renderer* renderer : {mainRenderer_, secondRenderer_})
            if (renderer != nullptr)
                renderer->SetColumnCount(columnCount);
        // Both grids go back to their first data column, so that neither remains scrolled to a
        // column that has disappeared.
        mainGrid_->ScrollToColumn({mainGrid_->ColumnBase(), mainGrid_->ColumnBase()});
        secondGrid_->ScrollToColumn({secondGrid_->ColumnBase(), secondGrid_->ColumnBase()});
    }
    // Taken before RefreshGrid, as the old count is needed afterwards to tell whether the table
    // grew.
    const int rowsBefore = mainGrid_->Pane().RowCount();
    RefreshGrid(*mainGrid_, *mainRenderer_, mainRenderer_->ColumnCount(), columnsShrank_);
    // While following the newest row, a grown table shows its last row as the last visible one.
    const int rowsNow = mainGrid_->Pane().RowCount();
    if (mainGrid_->showLatestRow && rowsNow > rowsBefore)
        mainGrid_->ScrollRowToBottom(mainGrid_->RowPos(rowsNow - 1));
    if (secondShown_ && secondRenderer_ != nullptr)
        RefreshGrid(*secondGrid_, *secondRenderer_, mainRenderer_->ColumnCount(), columnsShrank_);
    return S_OK;
}

HRESULT TVF_TableView::RefreshCell(int row, int viewColumn)
{
    for (EventGridControl* grid : {mainGrid_.get(), secondGrid_.get()}) {
        if (grid == secondGrid_.get() && !secondShown_)
            continue;
        // Row and column include the bases, whereas the pane counts from 0: row 5 with base 1 is
        // pane row 4. Title and label cells lie before the bases and are skipped.
        if (row >= grid->RowBase() && viewColumn >= grid->ColumnBase())
            grid->Pane().InvalidateCell(row - grid->RowBase(), viewColumn - grid->ColumnBase());
    }
    return S_OK;
}

// Selects whole rows with an exclusive end: with base 1, rows 3 to 5 select rows 3 and 4, while 3
// to 3 clears the selection.
HRESULT TVF_TableView::SelectRows(int gridFlags, int firstRow, int endRow)
{
    EventGridControl& grid = GridOf(gridFlags);
    const int base = mainGrid_->RowBase();
    // For a non-negative end, the unsigned comparison also turns away a negative first row, which
    // becomes a very large number and leads to the clearing branch.
    if (static_cast<unsigned>(endRow) > static_cast<unsigned>(base) &&
        static_cast<unsigned>(firstRow) < static_cast<unsigned>(endRow)) {
        if (&grid == secondGrid_.get() && !secondShown_)
            return S_OK;
        const int columnBase = grid.ColumnBase();
        grid.Selection()->Set({{firstRow, base}, {endRow, base}, {columnBase, columnBase}, grid.ColumnEnd()});
        // The start is brought into view first. If the end is still not visible, it is moved to
        // the bottom, so for a range taller than the pane the end wins.
        grid.ScrollToRow({firstRow, base});
        if (!grid.IsRowVisible({endRow, base}))
            grid.ScrollRowToBottom({endRow, base});
        grid.InvalidateAll();
    } else {
        grid.Selection()->Clear();
        grid.InvalidateAll();
    }
    return S_OK;
}

// Selects rows of a single column, again with an exclusive end. An empty range clears the
// selection, but the column is still scrolled into view.
HRESULT TVF_TableView::SelectCells(int gridFlags, int viewColumn, int firstRow, int endRow)
{
    EventGridControl& grid = GridOf(gridFlags);
    if (&grid == secondGrid_.get() && !secondShown_)
        return S_OK;
    const int base = grid.RowBase();
    const int columnBase = grid.ColumnBase();
    if (firstRow >= endRow) {
        grid.Selection()->Clear();
    } else {
        grid.Selection()->Set({{firstRow, base}, {endRow, base}, {viewColumn, columnBase}, {viewColumn + 1, columnBase}});
        if (!grid.IsRowVisible({endRow, base}))
            grid.ScrollRowToBottom({endRow, base});
    }
    if (!grid.IsColumnVisible({viewColumn, columnBase}))
        grid.ScrollToColumn({viewColumn, columnBase});
    grid.InvalidateAll();
    return S_OK;
}

HRESULT TVF_TableView::ShowRow(int gridFlags, int row)
{
    EventGridControl& grid = GridOf(gridFlags);
    const int base = grid.RowBase();
    const int count = grid.Pane().RowCount();
    // Rows outside the table fall through to the last row: with base 1 and 10 rows that is row 10.
    // An empty table does not scroll at all.
    if (row >= base && row < base + count)
        grid.ScrollToRow({row, base});
    else if (count > 0 && !grid.IsRowVisible({base + count - 1, base}))
        grid.ScrollRowToBottom({base + count - 1, base});
    return S_OK;
}

HRESULT TVF_TableView::SetShowLatestRow(bool on)
{
    // This alone scrolls nothing; UpdateCounts reads the flag the next time the table grows.
    mainGrid_->showLatestRow = on;
    // The toolbar's button shows the mode the manager set, without reporting it back.
    if (TVF_Grid::SnapGadgetWindowBase* toolbar = TVF_Grid::SnapToolbarOf(*mainGrid_))
        toolbar->SetButtonDown(on);
    return S_OK;
}

bool TVF_TableView::OnMouseWheel(UINT, int delta, const owl::TPoint&)
{
    const int base = mainGrid_->RowBase();
    // One wheel notch is 120 units and moves one row; turning away from the user is positive and
    // goes up. With pane row 5 on top and base 1, a delta of 240 gives row 4. Integer division
    // drops anything less than a full notch.
    const int target = mainGrid_->Pane().FirstRow() + base + delta / -120;
    if (target >= base)
        mainGrid_->ScrollToRow({target, base});
    return true;
}

bool TVF_TableView::PreProcessMsg(MSG& msg)
{
    if (owl::TWindow::PreProcessMsg(msg))
        return true;
    if (msg.message >= WM_KEYFIRST && msg.message <= 0x109) {
        // With Ctrl held the key is reported as unhandled, so it can still act as a shortcut
        // elsewhere instead of moving the cell position.
        if ((GetKeyState(VK_CONTROL) & 0x8000) != 0)
            return false;
        // Keys go to the grid that holds the focus (the main grid when neither does).
        const HWND focus = GetFocus();
        EventGridControl& grid =
            secondShown_ && secondGrid_->GetHandle() != nullptr &&
                    (focus == secondGrid_->GetHandle() || IsChild(secondGrid_->GetHandle(), focus))
                ? *secondGrid_
                : *mainGrid_;
        return grid.TranslateKey(msg);
    }
    // Everything that is not a key goes through the dialog handling.
    return IsDialogMessageW(GetHandle(), &msg) != FALSE;
}

// The words fill the block in list order. There is no check against the block's capacity, so the
// list must fit; the callers here pass two words.
void TVF_TableView::Publish(HostId id, std::initializer_list<LONG_PTR> words)
{
    HFWParameterBlock block{};
    for (LONG_PTR w : words)
        block.words[block.count++] = w;
    Raise(id, &block);
}

// Runs when the first column changes in either grid and puts both on the same column, so that
// their columns stay lined up.
void TVF_TableView::ScrollToColumn(LONG column)
{
    mainGrid_->ScrollToColumn({static_cast<int>(column), mainGrid_->ColumnBase()});
    if (secondShown_)
        secondGrid_->ScrollToColumn({static_cast<int>(column), secondGrid_->ColumnBase()});
}

void TVF_TableView::OnColumnWidthChanged(LONG column, LONG width)
{
    Publish(TVF_Grid::GridEventColumnWidthChanged, {column, width});
    // The manager must know the new width before UpdateCounts runs, because Refresh asks it for
    // the width of each column.
    if (manager_ != nullptr)
        manager_->SetColumnWidth(0, static_cast<int>(column), static_cast<int>(width));
    // Passing the current count means no columns were lost, so the scroll position is kept.
    // Without a renderer, UpdateCounts returns at once and the 0 has no effect.
    UpdateCounts(mainRenderer_ != nullptr ? mainRenderer_->ColumnCount() : 0);
}

void TVF_TableView::OnColumnMoved(LONG from, LONG to)
{
    Publish(TVF_Grid::GridEventColumnMoved, {from, to});
    // Subscribers have been told by now in any case, but the manager's columns change only if the
    // option allows moving.
    if ((options_ & TableOptionBits::MovableColumns) == 0)
        return;
    if (manager_ != nullptr)
        manager_->MoveColumn(0, static_cast<int>(from), static_cast<int>(to));
    UpdateCounts(mainRenderer_ != nullptr ? mainRenderer_->ColumnCount() : 0);
}

void TVF_TableView::OnBackgroundClicked()
{
    for (EventGridControl* grid : {mainGrid_.get(), secondGrid_.get()}) {
        grid->Selection()->Clear();
        grid->InvalidateAll();
    }
}

// Collects the text for the clipboard and for CSV files. Each grid is written to a stream of its
// own and the two are joined at the end, main grid first.
KVT::String TVF_TableView::BuildText(const wchar_t* separator, bool quoteFields, bool* cancelled)
{
    bool stopped = false;
    const auto write = [&](std::wostringstream& out, EventGridControl& grid, TVF_Renderer* renderer, bool selected) {
        if (renderer == nullptr)
            return;
        bool done = true;
        if (selected) {
            const GridRect& r = grid.Selection()->Rect();
            done = renderer->WriteText(out, labelColumn_, titleLine_, separator, r.firstRow.index, r.firstRow.base,
                                       r.endRow.index, r.endRow.base, quoteFields);
        } else {
            done = renderer->WriteText(out, labelColumn_, titleLine_, separator, -1, -1, -1, -1, quoteFields);
        }
        // Adds up over both grids, so a cancel in the main grid is not lost when the second one
        // completes.
        stopped = stopped || !done;
    };
    const bool mainCounts = SelectionCounts(*mainGrid_);
    const bool secondCounts = SelectionCounts(*secondGrid_);
    std::wostringstream mainText;
    std::wostringstream secondText;
    if (mainCounts)
        write(mainText, *mainGrid_, mainRenderer_, true);
    if (secondCounts)
        write(secondText, *secondGrid_, secondRenderer_, true);
    // Without any usable selection everything shown is taken. A selection in one grid alone leaves
    // the other out.
    if (!mainCounts && !secondCounts) {
        write(mainText, *mainGrid_, mainRenderer_, false);
        if (secondShown_)
            write(secondText, *secondGrid_, secondRenderer_, false);
    }
    if (cancelled != nullptr)
        *cancelled = stopped;
    const std::wstring second = std::move(secondText).str();
    if (!second.empty()) {
        // Lines already end in CR LF, so the extra line feed makes an empty line between the two
        // grids. It is left out when the main grid wrote nothing.
        if (mainText.tellp() > 0)
            mainText << L'\n';
        mainText << second;
    }
    return KVT::String(std::move(mainText).str().c_str());
}

LONG TVF_TableView::CmCopyMessage()
{
    CmCopy();
    return 1;
}

void TVF_TableView::CmCopy()
{
    ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // Announced before the clipboard is opened and before any text is read from the table.
    if (ICopyHostService* copy = GetCopyHostService())
        copy->BeforeCopy(0);
    owl::TClipboard clipboard(GetHandle());
    if (!clipboard) {
        MessageBoxW(GetHandle(), L"Unable to copy to clipboard at present", L"Error", MB_OK);
        return;
    }
    // A cancelled copy still goes to the clipboard: the user sees what was copied.
    const std::u16string units = TableCsv::ToUtf16(BuildText(L"\t").c_str());
    // CF_UNICODETEXT has to end in a NUL, so one more unit is counted: 10 units take 22 bytes.
    const std::size_t bytes = (units.size() + 1) * sizeof(char16_t);
    // SetClipboardData requires a movable block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr)
        return;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, units.c_str(), bytes);
        GlobalUnlock(block);
    }
    // Emptied only after the memory has been obtained, so a failed allocation leaves the previous
    // content in place. Emptying also makes this window the clipboard's owner.
    clipboard.EmptyClipboard();
    // On success the system owns the block and it must not be freed here; after a failure it is
    // still ours.
    if (clipboard.SetClipboardData(CF_UNICODETEXT, block) == nullptr)
        GlobalFree(block);
    ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// The service is handed out with its reference. Print attaches it to a smart pointer, which
// releases it.
IHostPrintService* TVF_TableView::PrintService() const
{
    IHostApplication* application = GetHostApplication();
    IHostPrintService* service = nullptr;
    if (application == nullptr || FAILED(application->GetPrintService(&service)))
        return nullptr;
    return service;
}

IHFWPrintout* TVF_TableView::CreatePrintout(EventGridControl& grid, int32_t gridId)
{
    KVT::String table;
    if (data_ != nullptr)
        data_->GetTableTitle(0, &table);
    // A document called "Run 4" and a table called "Results" give "Run 4: Results".
    const KVT::String title((std::wstring(HostDocumentTitle().c_str()) + L": " + table.c_str()).c_str());
    return CreateGridPrintout(HostDocument(), data_, gridId, grid, title, labelColumn_, titleLine_);
}

// Each grid becomes a printout of its own, handed to the service in the order PrintedGrids
// answers. Preview and printing differ only in the call made.
void TVF_TableView::Print(bool preview)
{
    KVT::COMPtr<IHostPrintService> service;
    service.Attach(PrintService());
    if (!service)
        return;
    const auto hand = [&](EventGridControl& grid, int32_t gridId) {
        IHFWPrintout* printout = CreatePrintout(grid, gridId);
        if (printout == nullptr)
            return;
        if (preview)
            service->PrintPreview(printout);
        else
            service->Print(printout, 1);
        // Gives up the reference that came with CreatePrintout.
        printout->Release();
    };
    for (int32_t gridId : PrintedGrids())
        hand(GridOf(gridId), gridId);
}

// A selection in the second grid alone prints just that grid. With no selection, or with printing
// of whole grids switched on, the main grid is printed and then the second one if it is shown.
std::vector<int32_t> TVF_TableView::PrintedGrids() const
{
    std::vector<int32_t> grids;
    if (SelectionCounts(*mainGrid_) && !printWhole_)
        grids.push_back(TableGridId::Main);
    if (SelectionCounts(*secondGrid_) && !printWhole_) {
        grids.push_back(TableGridId::Second);
    } else if (grids.empty()) {
        grids.push_back(TableGridId::Main);
        if (secondShown_)
            grids.push_back(TableGridId::Second);
    }
    return grids;
}

LONG TVF_TableView::CmPrint()
{
    Print(false);
    return 1;
}

LONG TVF_TableView::CmPrint2()
{
    Print(true);
    return 1;
}

// Every failure to reach the sheet answers S_FALSE, as do a full sheet and a cancel, so the caller
// cannot tell these cases apart.
HRESULT TVF_TableView::AddToLedgerix()
{
    const KVT::COMPtr<IHostDocument> document = KVT::QueryAs<IHostDocument>(HostDocument(), IID_IHostDocument);
    if (!document)
        return S_FALSE;
    KVT::COMPtr<IUnknown> object;
    IUnknown* found = nullptr;
    if (FAILED(document->GetChildDocument(GetLedgerixServiceId(), 1, &found)) || found == nullptr)
        return S_FALSE;
    // Takes over the reference that GetChildDocument handed out.
    object.Attach(found);
    const KVT::COMPtr<ILedgerix> ledgerix = KVT::QueryAs<ILedgerix>(object.Get(), IID_ILedgerix);
    if (!ledgerix)
        return S_FALSE;
    const auto write = [&](EventGridControl& grid, TVF_Renderer* renderer, bool selected) {
        // A grid without a renderer counts as written, so it does not hold back the other one.
        if (renderer == nullptr)
            return LedgerixWrite::Written;
        if (!selected)
            return renderer->WriteLedgerixWhole(*ledgerix, labelColumn_, titleLine_);
        const GridRect& r = grid.Selection()->Rect();
        return renderer->WriteLedgerix(*ledgerix, labelColumn_, titleLine_, r.firstRow.index, r.firstRow.base,
                                       r.endRow.index, r.endRow.base);
    };
    const bool mainCounts = SelectionCounts(*mainGrid_);
    const bool secondCounts = SelectionCounts(*secondGrid_);
    LedgerixWrite result = LedgerixWrite::Written;
    const auto block = [&](EventGridControl& grid, TVF_Renderer* renderer, bool selected) {
        // After a full sheet or a cancel in the first grid, the second is not attempted. When both
        // are written, the second block searches for its own start and so lands below the first
        // with one empty row between them.
        if (result == LedgerixWrite::Written)
            result = write(grid, renderer, selected);
    };
    if (mainCounts)
        block(*mainGrid_, mainRenderer_, true);
    if (secondCounts)
        block(*secondGrid_, secondRenderer_, true);
    if (!mainCounts && !secondCounts) {
        block(*mainGrid_, mainRenderer_, false);
        if (secondShown_)
            block(*secondGrid_, secondRenderer_, false);
    }
    return result == LedgerixWrite::Written ? S_OK : S_FALSE;
}

HRESULT TVF_TableView::ExportCsv(KVT::String* fileName)
{
    std::wstring path;
    // A given name skips the dialog, so the export can run without asking the user.
    if (fileName != nullptr) {
        path = fileName->c_str();
    } else {
        wchar_t buffer[256] = {};
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = GetHandle();
        // The filter is a list of NUL-separated pairs that ends with two NULs; the literal's own
        // terminator supplies the second.
        dialog.lpstrFilter = L"CSV (Comma delimited) (*.csv)\0*.csv\0";
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = buffer;
        dialog.nMaxFile = 256;
        dialog.Flags = 6;
        dialog.lpstrTitle = L"Export to CSV file";
        dialog.lpstrInitialDir = L".";
        dialog.lpstrDefExt = L"csv";
        if (GetSaveFileNameW(&dialog) != FALSE)
            path = buffer;
    }
    // Reached with an empty given name and also when the user closes the dialog without choosing.
    // Both answer E_FAIL without a message.
    if (path.empty())
        return E_FAIL;
    bool cancelled = false;
    // Fields are separated by the locale's list separator rather than a fixed comma, and quoted
    // where needed. Unlike a copy, a cancelled export keeps nothing: it returns before the file is
    // written.
    const KVT::String text = BuildText(LocaleInfo::Get().m_szList, true, &cancelled);
    if (cancelled)
        return E_ABORT;
    LANGID language = 0;
    if (IHostApplication* application = GetHostApplication())
        application->GetUILanguage(&language);
    std::string ansi;
    // The call also receives the ANSI string, which becomes the file's content when Unicode is not
    // needed.
    const bool unicode = TableCsv::NeedsUnicode(HostDocumentTitle().c_str(), language, text.c_str(), &ansi);
    if (FAILED(TableCsv::WriteFile(path, unicode ? TableCsv::Encode(text.c_str(), true) : std::move(ansi)))) {
        std::wstring message = KVT::String(platform::ThisModuleHandle(), ExportFailedTextId, false).c_str();
        // The replacement is made only if the marker is present, since replace would throw at
        // npos.
        if (const std::size_t at = message.find(L"%1"); at != std::wstring::npos)
            message.replace(at, 2, path);
        const KVT::String caption(platform::ThisModuleHandle(), CaptionTextId, false);
        MessageBoxW(GetHandle(), message.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return E_FAIL;
    }
    return S_OK;
}

// Answers null when the parent handle has no owl window or when the window cannot be created; in
// the latter case the half-built view is destroyed on return. The view has no table until
// Initialise or BindData is called.
std::unique_ptr<TableWindow> MakeTableView(const TableWindowArgs& args)
{
    owl::TWindow* parent = args.parent != nullptr ? owl::GetWindowPtr(args.parent) : nullptr;
    if (parent == nullptr)
        return nullptr;
    auto view = std::make_unique<TVF_TableView>(parent, args.manager, args.hostView, args.ownerMessageHandler);
    if (!view->Create())
        return nullptr;
    return view;
}
