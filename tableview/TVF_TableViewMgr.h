// TVF_TableViewMgr: the table view framework's entry object, one per document.
//
// It creates and destroys the table window, keeps the user's column order and widths across windows and
// saves, and stands between the grids and the owner: every grid call to the owner's data manager or
// handler goes through it, with the grid's view column translated into the owner's data column.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "tableview/TableInterfaces.h"
#include "tableview/TableViewLayout.h"
#include "tableview/TableWindow.h"

#include <memory>
#include <vector>

class TVF_TableViewMgr final
    : public SimpleUnknownImp4<ITableViewManager, ITableViewMgrInternal, ITableUserActionHandler, ITableDataManager> {
public:
    static constexpr int32_t InitialDefaultWidth = 100;

    // windows makes the table window; empty: CreateView answers E_NOTIMPL.
    explicit TVF_TableViewMgr(TableWindowFactory windows);
    ~TVF_TableViewMgr() override;
    TVF_TableViewMgr(const TVF_TableViewMgr&) = delete;
    TVF_TableViewMgr& operator=(const TVF_TableViewMgr&) = delete;

    // Data column at each view position.
    const std::vector<int32_t>& ColumnOrder() const noexcept { return m_layout.order; }
    // Stored width (visible + 10) of each data column.
    const std::vector<int32_t>& ColumnWidths() const noexcept { return m_layout.widths; }
    int32_t DefaultWidth() const noexcept { return m_defaultWidth; }
    bool ShowLatestRow() const noexcept { return m_showLatestRow; }
    bool HasWindow() const noexcept { return m_view != nullptr; }

    // View position to data column: the position itself while the table has no data columns or beyond the
    // order.
    int ViewToDataColumn(int viewColumn) const;
    // The first view position showing the data column; 0 when none does.
    int DataToViewColumn(int dataColumn) const;
    // One entry per owner column in the owner's order, each with the default width. Nothing happens while
    // no owner data manager is known.
    void ResetColumns();

    // ITableViewManager
    STDMETHODIMP CreateView(int32_t options, HWND parent, IUnknown* hostView, IMessageHandler* ownerHandler,
                            ITableDataManager* data, ITableStoredRowInfo* rows, ITableUserActionHandler* handler,
                            IUnknown* menuSource) override;
    STDMETHODIMP SetLayout(LONG ignored, int x, int y, int cx, int cy, int rowLabelWidth, int defaultColumnWidth,
                           int secondGridHeight) override;
    STDMETHODIMP DestroyView(LONG ignored) override;
    STDMETHODIMP Refresh(LONG ignored) override;
    STDMETHODIMP RefreshCell(LONG ignored, int row, int dataColumn) override;
    STDMETHODIMP SelectRows(int gridFlags, int firstRow, int endRow) override;
    STDMETHODIMP SelectCells(int gridFlags, int dataColumn, int firstRow, int endRow) override;
    STDMETHODIMP SetOptions(int32_t options) override;
    STDMETHODIMP AddToLedgerix(LONG ignored) override;
    // S_OK for a sound block; E_FAIL for a wrong terminator (the lists as read) or a damaged block (the
    // lists reset to the owner's defaults). Throws XKVT KVT_E_UNKNOWNVERSION for a newer version.
    STDMETHODIMP LoadLayout(LONG ignored, IBinInStream* in) override;
    STDMETHODIMP SaveLayout(LONG ignored, IBinOutStream* out) override;
    STDMETHODIMP ShowRow(int gridFlags, int row) override;
    STDMETHODIMP SetShowLatestRow(LONG ignored, VARIANT_BOOL on) override;
    STDMETHODIMP ExportCsv(LONG ignored, KVT::String* fileName) override;

    // ITableViewMgrInternal
    STDMETHODIMP MoveColumn(LONG ignored, int from, int to) override;
    STDMETHODIMP GetColumnWidth(LONG ignored, int viewColumn, int* width) override;
    STDMETHODIMP SetColumnWidth(LONG ignored, int viewColumn, int width) override;

    // ITableUserActionHandler: passed to the owner's handler with columns translated.
    STDMETHODIMP OnSelectionChanged(int flags, const TableCellRun* runs, int count) override;
    STDMETHODIMP OnCellClick(int flags, int row, int column) override;
    STDMETHODIMP OnCellEdited(int gridId, int row, int column, KVT::String text) override;
    STDMETHODIMP OnCommand(int gridId, int kind, int row, int column, int index) override;
    STDMETHODIMP OnShowLatestRowToggled(int gridId, VARIANT_BOOL on) override;

    // ITableDataManager: passed to the owner's data manager with columns translated.
    STDMETHODIMP GetCellText(int gridId, int row, int column, KVT::String* text) override;
    STDMETHODIMP GetCellFlags(int gridId, int row, int column, int* flags) override;
    STDMETHODIMP GetColumnCount(int gridId, int* count) override;
    STDMETHODIMP GetSourceName(int gridId, KVT::String* name) override;
    STDMETHODIMP GetTableTitle(int gridId, KVT::String* title) override;

private:
    bool HasDataColumns() const { return m_view != nullptr && m_view->HasDataColumns(); }
    // The owner's column count (grid 0); 0 when it cannot tell.
    int OwnerColumnCount() const;
    // The lists hold a sound layout of exactly n columns.
    bool LayoutFits(int n) const;
    // The data column's entry in the widths list, or -1.
    int WidthIndex(int viewColumn) const;

    TableWindowFactory m_windows;
    std::unique_ptr<TableWindow> m_view;
    TableViewLayout m_layout;
    ITableDataManager* m_data = nullptr;           // the owner's, no reference held
    ITableUserActionHandler* m_handler = nullptr;  // the owner's, no reference held
    int32_t m_defaultWidth = InitialDefaultWidth;
    bool m_showLatestRow = false;
};

// A new manager with one reference for the caller, on the module's table window class.
HRESULT CreateTableViewManager(ITableViewManager** out);
// The same on another table window class (tests, hosts with their own window).
HRESULT CreateTableViewManager(TableWindowFactory windows, ITableViewManager** out);
