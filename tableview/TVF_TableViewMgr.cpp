/*
 * Stands between the owner of a table's data and the window that shows it, translating column
 * numbers both ways. The window counts columns in view order, the owner in data order, and
 * m_layout.order holds the data column for each view position. CreateView hands the manager itself
 * to the window as data source and action handler, so the window's questions and events pass
 * through here before they reach m_data and m_handler. The owner's calls go to m_view and answer
 * E_FAIL while there is none. Widths are kept by data column, so reordering leaves them alone.
 */
#include "tableview/TVF_TableViewMgr.h"

#include "core/BinStreamInterfaces.h"

#include <utility>

TVF_TableViewMgr::TVF_TableViewMgr(TableWindowFactory windows) : m_windows(std::move(windows)) {}

TVF_TableViewMgr::~TVF_TableViewMgr()
{
    // The window may still call into the manager while it goes.
    std::unique_ptr<TableWindow> view = std::move(m_view);
    // m_view is already null at this point, so a call that comes back during the destruction gets
    // E_FAIL instead of reaching a window that is half gone.
    view.reset();
}

// With order {2, 0, 1}, view column 0 is data column 2. A number outside the layout comes back
// unchanged, so a caller that indexes with the result must check it first, as WidthIndex does.
int TVF_TableViewMgr::ViewToDataColumn(int viewColumn) const
{
    if (!HasDataColumns() || viewColumn < 0 || static_cast<size_t>(viewColumn) >= m_layout.order.size())
        return viewColumn;
    return m_layout.order[static_cast<size_t>(viewColumn)];
}

// The inverse of ViewToDataColumn, found by search: with order {2, 0, 1}, data column 0 is at view
// position 1. A column that is not in the layout gives 0, which cannot be told from a real first
// position.
int TVF_TableViewMgr::DataToViewColumn(int dataColumn) const
{
    for (size_t i = 0; i < m_layout.order.size(); ++i)
        if (m_layout.order[i] == dataColumn)
            return static_cast<int>(i);
    return 0;
}

// Asks for the columns of grid 0. No owner, a failed call and a negative count all come out as 0,
// so callers can use the result as a size.
int TVF_TableViewMgr::OwnerColumnCount() const
{
    int count = 0;
    if (m_data == nullptr || FAILED(m_data->GetColumnCount(0, &count)) || count < 0)
        return 0;
    return count;
}

void TVF_TableViewMgr::ResetColumns()
{
    // Without an owner there is no count to build from, so the layout is left as it is. This lets
    // one loaded before CreateView survive until it can be compared with the owner's table.
    if (m_data == nullptr)
        return;
    const int n = OwnerColumnCount();
    m_layout.order.clear();
    m_layout.widths.clear();
    for (int i = 0; i < n; ++i) {
        m_layout.order.push_back(i);
        m_layout.widths.push_back(m_defaultWidth);
    }
}

bool TVF_TableViewMgr::LayoutFits(int n) const
{
    return m_layout.order.size() == static_cast<size_t>(n) && m_layout.IsSound();
}

HRESULT TVF_TableViewMgr::CreateView(int32_t options, HWND parent, IUnknown* hostView, IMessageHandler* ownerHandler,
                                     ITableDataManager* data, ITableStoredRowInfo* rows,
                                     ITableUserActionHandler* handler, IUnknown* menuSource)
{
    // The arguments and the factory are checked before the old window is destroyed, so a refusal
    // here leaves the present view working.
    if (parent == nullptr || data == nullptr || rows == nullptr)
        return E_FAIL;
    if (!m_windows)
        return E_NOTIMPL;
    // From here on the old view is gone: if the factory returns null, the manager is left without
    // one.
    DestroyView(0);
    m_view = m_windows(TableWindowArgs{parent, static_cast<ITableViewMgrInternal*>(this), hostView, ownerHandler});
    if (m_view == nullptr)
        return E_FAIL;
    // Must be set before the layout is checked, because OwnerColumnCount asks m_data.
    m_data = data;
    m_handler = handler;
    // A loaded layout that fits the owner's table stays in force.
    if (!LayoutFits(OwnerColumnCount()))
        ResetColumns();
    // Without a host view the window is kept but not initialised, and the call still succeeds.
    if (hostView == nullptr)
        return S_OK;
    // The rows go to the window directly, since only columns need translating. If this fails, the
    // window stays in m_view.
    return m_view->Initialise(options, hostView, static_cast<ITableDataManager*>(this),
                              static_cast<ITableUserActionHandler*>(this), rows, menuSource);
}

HRESULT TVF_TableViewMgr::SetLayout(LONG, int x, int y, int cx, int cy, int rowLabelWidth, int defaultColumnWidth,
                                    int secondGridHeight)
{
    // The default goes in as a stored width, which must stay one that a saved layout can hold.
    if (!TableViewLayout::IsSaneStoredWidth(defaultColumnWidth))
        return E_INVALIDARG;
    // A changed default drops the user's order and widths; repeating the same default keeps them.
    if (defaultColumnWidth != m_defaultWidth) {
        m_defaultWidth = defaultColumnWidth;
        ResetColumns();
    }
    // The default is stored before this test, so it applies to a view created later even though
    // this call answers E_FAIL.
    if (m_view == nullptr)
        return E_FAIL;
    m_view->SetLayout(x, y, cx, cy, rowLabelWidth, defaultColumnWidth, secondGridHeight);
    return S_OK;
}

// Only the window goes. The layout, the owner's data and its handler stay, so a later CreateView
// can take up the same columns.
HRESULT TVF_TableViewMgr::DestroyView(LONG)
{
    std::unique_ptr<TableWindow> view = std::move(m_view);
    view.reset();
    return S_OK;
}

HRESULT TVF_TableViewMgr::Refresh(LONG)
{
    if (m_view == nullptr || m_data == nullptr)
        return E_FAIL;
    const int n = OwnerColumnCount();
    // Columns the owner gained go at the end; the user's order of the others stays.
    while (m_layout.order.size() < static_cast<size_t>(n)) {
        // The new data column's number is the present size: a layout of 3 columns for an owner
        // with 5 gains columns 3 and 4.
        m_layout.order.push_back(static_cast<int32_t>(m_layout.order.size()));
        m_layout.widths.push_back(m_defaultWidth);
    }
    // An owner that lost columns leaves the layout too long, and it goes back to data order at the
    // default width.
    if (!LayoutFits(n))
        ResetColumns();
    return m_view->UpdateCounts(n);
}

HRESULT TVF_TableViewMgr::RefreshCell(LONG, int row, int dataColumn)
{
    if (m_view == nullptr)
        return E_FAIL;
    return m_view->RefreshCell(row, DataToViewColumn(dataColumn));
}

HRESULT TVF_TableViewMgr::SelectRows(int gridFlags, int firstRow, int endRow)
{
    if (m_view == nullptr)
        return E_FAIL;
    return m_view->SelectRows(gridFlags, firstRow, endRow);
}

// The column is the owner's and is translated; the rows mean the same on both sides and pass
// unchanged.
HRESULT TVF_TableViewMgr::SelectCells(int gridFlags, int dataColumn, int firstRow, int endRow)
{
    if (m_view == nullptr)
        return E_FAIL;
    return m_view->SelectCells(gridFlags, DataToViewColumn(dataColumn), firstRow, endRow);
}

HRESULT TVF_TableViewMgr::SetOptions(int32_t options)
{
    if (m_view == nullptr)
        return E_FAIL;
    return m_view->SetOptions(options);
}

HRESULT TVF_TableViewMgr::AddToLedgerix(LONG)
{
    if (m_view == nullptr)
        return E_FAIL;
    return m_view->AddToLedgerix();
}

// Whether the columns read match the owner's table is not checked here; CreateView and Refresh do
// that.
HRESULT TVF_TableViewMgr::LoadLayout(LONG, IBinInStream* in)
{
    if (in == nullptr)
        return E_POINTER;
    switch (m_layout.Read(*in, m_defaultWidth)) {
    case TableViewLayout::ReadResult::Loaded:
        return S_OK;
    // Reported as a failure, but m_layout stays as Read left it, unlike the damaged case.
    case TableViewLayout::ReadResult::WrongTerminator:
        return E_FAIL;
    case TableViewLayout::ReadResult::Damaged:
        break;
    }
    // Cleared here because ResetColumns returns early without an owner and would leave the damaged
    // entries in place.
    m_layout.order.clear();
    m_layout.widths.clear();
    ResetColumns();
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::SaveLayout(LONG, IBinOutStream* out)
{
    if (out == nullptr)
        return E_POINTER;
    return m_layout.Write(*out);
}

HRESULT TVF_TableViewMgr::ShowRow(int gridFlags, int row)
{
    if (m_view == nullptr)
        return E_FAIL;
    // While the latest row is kept in view, a request for another row is accepted without effect,
    // so it cannot scroll the grid away.
    if (m_showLatestRow)
        return S_OK;
    return m_view->ShowRow(gridFlags, row);
}

HRESULT TVF_TableViewMgr::SetShowLatestRow(LONG, VARIANT_BOOL on)
{
    if (m_view == nullptr)
        return E_FAIL;
    // Anything but VARIANT_FALSE counts as on, so 1 works as well as VARIANT_TRUE.
    m_showLatestRow = on != VARIANT_FALSE;
    return m_view->SetShowLatestRow(m_showLatestRow);
}

HRESULT TVF_TableViewMgr::ExportCsv(LONG, KVT::String* fileName)
{
    if (m_view == nullptr)
        return E_FAIL;
    return m_view->ExportCsv(fileName);
}

// The target is a position in the list after the removal: moving 0 to 2 in {0, 1, 2, 3} first
// leaves {1, 2, 3} and then gives {1, 2, 0, 3}.
HRESULT TVF_TableViewMgr::MoveColumn(LONG, int from, int to)
{
    auto& order = m_layout.order;
    if (from < 0 || static_cast<size_t>(from) >= order.size())
        return E_FAIL;
    // After the removal the entry can go anywhere from the front to the end of the list.
    if (to < 0 || static_cast<size_t>(to) >= order.size())
        return E_INVALIDARG;
    const int32_t column = order[static_cast<size_t>(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, column);
    return S_OK;
}

// Turns a view column into an index into the widths, or -1. The data column is checked as well,
// since the order entry is a stored number that need not lie within the widths.
int TVF_TableViewMgr::WidthIndex(int viewColumn) const
{
    if (viewColumn < 0 || static_cast<size_t>(viewColumn) >= m_layout.widths.size())
        return -1;
    const int data = ViewToDataColumn(viewColumn);
    if (data < 0 || static_cast<size_t>(data) >= m_layout.widths.size())
        return -1;
    return data;
}

HRESULT TVF_TableViewMgr::GetColumnWidth(LONG, int viewColumn, int* width)
{
    if (width == nullptr)
        return E_POINTER;
    *width = m_defaultWidth;
    if (!HasDataColumns())
        return S_OK;
    const int index = WidthIndex(viewColumn);
    // On this failure the caller is left with m_defaultWidth in the result.
    if (index < 0)
        return E_FAIL;
    *width = m_layout.widths[static_cast<size_t>(index)] - TableViewLayout::WidthMargin;
    return S_OK;
}

HRESULT TVF_TableViewMgr::SetColumnWidth(LONG, int viewColumn, int width)
{
    if (!HasDataColumns())
        return S_OK;
    const int index = WidthIndex(viewColumn);
    if (index < 0)
        return E_FAIL;
    // Stored widths include the margin that GetColumnWidth takes off again. The sum is made in 64
    // bits, so a width near the largest int cannot overflow before it is checked.
    const int64_t stored = int64_t{width} + TableViewLayout::WidthMargin;
    if (!TableViewLayout::IsSaneStoredWidth(stored))
        return E_INVALIDARG;
    m_layout.widths[static_cast<size_t>(index)] = static_cast<int32_t>(stored);
    return S_OK;
}

HRESULT TVF_TableViewMgr::OnSelectionChanged(int flags, const TableCellRun* runs, int count)
{
    if (m_handler == nullptr || !HasDataColumns())
        return S_OK;
    // A null pointer is accepted with a count of 0 and gives an empty list.
    if (count < 0 || (runs == nullptr && count > 0))
        return E_INVALIDARG;
    // The runs are const, so a copy is translated: with order {2, 0, 1}, a run in view column 0
    // reaches the owner as column 2.
    std::vector<TableCellRun> translated(runs, runs + count);
    for (TableCellRun& run : translated)
        run.column = ViewToDataColumn(run.column);
    return m_handler->OnSelectionChanged(flags, translated.data(), count);
}

HRESULT TVF_TableViewMgr::OnCellClick(int flags, int row, int column)
{
    if (m_handler == nullptr || !HasDataColumns())
        return S_OK;
    return m_handler->OnCellClick(flags, row, ViewToDataColumn(column));
}

HRESULT TVF_TableViewMgr::OnCellEdited(int gridId, int row, int column, KVT::String text)
{
    if (m_handler == nullptr || !HasDataColumns())
        return S_OK;
    return m_handler->OnCellEdited(gridId, row, ViewToDataColumn(column), std::move(text));
}

HRESULT TVF_TableViewMgr::OnCommand(int gridId, int kind, int row, int column, int index)
{
    if (m_handler == nullptr || !HasDataColumns())
        return S_OK;
    return m_handler->OnCommand(gridId, kind, row, ViewToDataColumn(column), index);
}

// The toolbar's click: the manager follows the grid's new state before the owner hears of it, so that
// button, grid and manager agree.
HRESULT TVF_TableViewMgr::OnShowLatestRowToggled(int gridId, VARIANT_BOOL on)
{
    // Stored even when no handler will hear of it, because ShowRow depends on it. The window is
    // not called back, as the change came from there.
    m_showLatestRow = on != VARIANT_FALSE;
    if (m_handler == nullptr || !HasDataColumns())
        return S_OK;
    // The owner gets exactly VARIANT_TRUE or VARIANT_FALSE, whatever non-zero value came in.
    return m_handler->OnShowLatestRowToggled(gridId, on != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT TVF_TableViewMgr::GetCellText(int gridId, int row, int column, KVT::String* text)
{
    if (text == nullptr)
        return E_POINTER;
    // Without data columns the owner is not asked, and the cell shows as empty.
    if (!HasDataColumns()) {
        *text = KVT::String();
        return S_OK;
    }
    if (m_data == nullptr)
        return E_FAIL;
    return m_data->GetCellText(gridId, row, ViewToDataColumn(column), text);
}

HRESULT TVF_TableViewMgr::GetCellFlags(int gridId, int row, int column, int* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    if (!HasDataColumns()) {
        *flags = 1;
        return S_OK;
    }
    if (m_data == nullptr)
        return E_FAIL;
    return m_data->GetCellFlags(gridId, row, ViewToDataColumn(column), flags);
}

// Passes the owner's own count and result on, failures included, whereas OwnerColumnCount turns
// them into 0.
HRESULT TVF_TableViewMgr::GetColumnCount(int gridId, int* count)
{
    if (m_data == nullptr)
        return E_FAIL;
    return m_data->GetColumnCount(gridId, count);
}

HRESULT TVF_TableViewMgr::GetSourceName(int gridId, KVT::String* name)
{
    if (m_data == nullptr)
        return E_FAIL;
    return m_data->GetSourceName(gridId, name);
}

HRESULT TVF_TableViewMgr::GetTableTitle(int gridId, KVT::String* title)
{
    if (m_data == nullptr)
        return E_FAIL;
    return m_data->GetTableTitle(gridId, title);
}

HRESULT CreateTableViewManager(TableWindowFactory windows, ITableViewManager** out)
{
    if (out == nullptr)
        return E_POINTER;
    // An empty factory is accepted here; CreateView is what answers E_NOTIMPL for it.
    auto* manager = new TVF_TableViewMgr(std::move(windows));
    // This reference belongs to the caller, who gives it up with Release.
    manager->AddRef();
    *out = manager;
    return S_OK;
}

HRESULT CreateTableViewManager(ITableViewManager** out)
{
    return CreateTableViewManager(DefaultTableWindowFactory(), out);
}
