// The table window as the table view manager drives it.
//
// The manager owns at most one table window and forwards its window operations to it; the window class
// implements this and a TableWindowFactory makes it. Columns passed here are view positions: the manager
// has already translated the owner's data columns.
#pragma once

#include "tableview/TableInterfaces.h"

#include <functional>
#include <memory>

class TableWindow {
public:
    virtual ~TableWindow() = default;

    // Binds the window to its data: the options, the host view, the manager's own data manager and
    // handler, the owner's row information and the menu source (may be null).
    virtual HRESULT Initialise(int32_t options, IUnknown* hostView, ITableDataManager* data,
                               ITableUserActionHandler* handler, ITableStoredRowInfo* rows, IUnknown* menuSource) = 0;
    // Moves the window without repainting, gives each unset row-label pane its width and each shown grid
    // the default column width, keeps the second grid's height, then lays out and updates the counts.
    virtual void SetLayout(int x, int y, int cx, int cy, int rowLabelWidth, int defaultColumnWidth,
                           int secondGridHeight) = 0;
    // Updates both grids to columnCount columns (column 0 included).
    virtual HRESULT UpdateCounts(int columnCount) = 0;
    virtual HRESULT RefreshCell(int row, int viewColumn) = 0;
    virtual HRESULT SelectRows(int gridFlags, int firstRow, int endRow) = 0;
    virtual HRESULT SelectCells(int gridFlags, int viewColumn, int firstRow, int endRow) = 0;
    virtual HRESULT SetOptions(int32_t options) = 0;
    virtual HRESULT AddToLedgerix() = 0;
    virtual HRESULT ShowRow(int gridFlags, int row) = 0;
    // Sets the main grid's toggle and the toolbar button.
    virtual HRESULT SetShowLatestRow(bool on) = 0;
    virtual HRESULT ExportCsv(KVT::String* fileName) = 0;
    // False while the main grid's renderer knows no column beyond the row-label column (also before its
    // first count update).
    virtual bool HasDataColumns() const = 0;
};

// What a table window is made from.
struct TableWindowArgs {
    HWND parent = nullptr;                          // the window becomes a child of its owning window
    ITableViewMgrInternal* manager = nullptr;       // the column model
    IUnknown* hostView = nullptr;
    IMessageHandler* ownerMessageHandler = nullptr;
};

// Makes a table window; null when it cannot be created.
using TableWindowFactory = std::function<std::unique_ptr<TableWindow>(const TableWindowArgs&)>;

// The factory that CreateTableViewManager gives its managers: the module's table window.
TableWindowFactory DefaultTableWindowFactory();
