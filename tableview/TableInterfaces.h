// The table interfaces between a table's owner, the table view manager and the grids, and the types that
// travel through them.
//
// Rows and columns in these calls are data positions: row 0 is the column-title row, column 0 the
// row-label column. The owner implements ITableDataManager, ITableStoredRowInfo and
// ITableUserActionHandler; the manager implements ITableViewManager and ITableViewMgrInternal and stands
// between the grids and the owner as a second ITableDataManager and ITableUserActionHandler.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "core/String.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/hostsdk/Messages.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

struct IBinInStream;
struct IBinOutStream;

// The identity of a grid in every call. Receivers test bit 0x10 (second grid) and ignore further bits
// that handlers may be given ORed in.
namespace TableGridId {
inline constexpr int32_t Main = 8;
inline constexpr int32_t Second = 16;
inline constexpr bool IsSecond(int32_t flags) noexcept { return (flags & Second) != 0; }
} // namespace TableGridId

// Bits of ITableDataManager::GetCellFlags.
namespace TableCellFlags {
inline constexpr int32_t ValuePresent = 0x2;  // with ChannelIndex: a channel is set
inline constexpr int32_t ChannelIndex = 0x8;  // the text is a channel index; its title is shown
inline constexpr int32_t TitleRow = 0x10;     // a cell of the column-title row
inline constexpr int32_t LabelColumn = 0x20;  // a cell of the row-label column
inline constexpr int32_t Placeholder = 0x80;  // grey text, blank in copies
inline constexpr int32_t Blank = 0x100;       // drawn empty
inline constexpr int32_t Indented = 0x1000;   // three spaces before the text
inline constexpr int32_t Highlighted = 0x4000; // highlighted background
} // namespace TableCellFlags

// One column of a selection: rows [firstRow, endRow). An empty selection is the one run {0, 0, 0}.
struct TableCellRun {
    int32_t column;
    int32_t firstRow;
    int32_t endRow;
};
static_assert(sizeof(TableCellRun) == 12);

// Bits of ITableViewManager::CreateView and SetOptions. Other bits have no effect.
namespace TableOptionBits {
inline constexpr int32_t Editable = 0x1;             // a double click may start in-place editing
inline constexpr int32_t ShowSecondGrid = 0x2;       // the second grid is shown below the main grid
inline constexpr int32_t SelectWholeRows = 0x8;      // both grids select whole rows
inline constexpr int32_t MovableColumns = 0x10;      // titles can be dragged; moves go into the column order
inline constexpr int32_t IncludeRowLabels = 0x20;    // printouts and whole-row copies include column 0
inline constexpr int32_t TitleLine = 0x40;           // copies, Ledgerix blocks and printouts begin with titles
inline constexpr int32_t NoSecondGridHScroll = 0x80; // the second grid has no horizontal scroll bar
inline constexpr int32_t PrintWholeGrids = 0x100;    // printing ignores the selection
inline constexpr int32_t ShowLatestRowButton = 0x200; // the main grid's toolbar with the show-latest-row button
// What the module passes with its summary rows shown (0x7A) and hidden (0x78).
inline constexpr int32_t WithSummary = TitleLine | IncludeRowLabels | MovableColumns | SelectWholeRows | ShowSecondGrid;
inline constexpr int32_t WithoutSummary = WithSummary & ~ShowSecondGrid;
} // namespace TableOptionBits

inline constexpr IID IID_ITableViewManager = "{A7C117BC-8D54-420E-8FCE-76BC2E040B91}"_guid;
inline constexpr IID IID_ITableViewMgrInternal = "{69B45660-AA93-41AA-AF4A-018E334AC195}"_guid;
inline constexpr IID IID_ITableUserActionHandler = "{2DF7DCBB-CDE0-40A1-B6E7-DDBA8CF2114C}"_guid;
inline constexpr IID IID_ITableDataManager = "{D7C72AF1-1E93-4968-B949-DA7E6AE623F2}"_guid;
inline constexpr IID IID_ITableStoredRowInfo = "{26737130-7707-4760-BDB4-FFD210253113}"_guid;

struct ITableDataManager;
struct ITableStoredRowInfo;
struct ITableUserActionHandler;

// The table view manager as its owner sees it. The first argument of several operations is ignored
// (callers pass 0). Without a table window, SetLayout and the operations from Refresh on (except the
// layout and the reserved slot) answer E_FAIL; LoadLayout and SaveLayout work without one.
struct ITableViewManager : public IUnknown {
    // Creates the table window as a child of parent. hostView null leaves the window unbound; menuSource
    // may be null.
    STDMETHOD(CreateView)(int32_t options, HWND parent, IUnknown* hostView, IMessageHandler* ownerHandler,
                          ITableDataManager* data, ITableStoredRowInfo* rows, ITableUserActionHandler* handler,
                          IUnknown* menuSource) PURE;
    STDMETHOD(SetLayout)(LONG ignored, int x, int y, int cx, int cy, int rowLabelWidth, int defaultColumnWidth,
                         int secondGridHeight) PURE;
    // S_OK also when there is no window.
    STDMETHOD(DestroyView)(LONG ignored) PURE;
    STDMETHOD(Refresh)(LONG ignored) PURE;
    STDMETHOD(RefreshCell)(LONG ignored, int row, int dataColumn) PURE;
    STDMETHOD(SelectRows)(int gridFlags, int firstRow, int endRow) PURE;
    STDMETHOD(SelectCells)(int gridFlags, int dataColumn, int firstRow, int endRow) PURE;
    STDMETHOD(SetOptions)(int32_t options) PURE;
    // S_OK when written, S_FALSE when the Ledgerix has no room or cannot be reached.
    STDMETHOD(AddToLedgerix)(LONG ignored) PURE;
    STDMETHOD(LoadLayout)(LONG ignored, IBinInStream* in) PURE;
    STDMETHOD(SaveLayout)(LONG ignored, IBinOutStream* out) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) { return E_NOTIMPL; }
    // Does nothing while the show-latest-row toggle is on.
    STDMETHOD(ShowRow)(int gridFlags, int row) PURE;
    STDMETHOD(SetShowLatestRow)(LONG ignored, VARIANT_BOOL on) PURE;
    // fileName null: a save dialog asks; an empty name gives E_FAIL.
    STDMETHOD(ExportCsv)(LONG ignored, KVT::String* fileName) PURE;
};

// The manager's column model, used by the table window and its renderers. Columns are view positions.
struct ITableViewMgrInternal : public IUnknown {
    STDMETHOD(MoveColumn)(LONG ignored, int from, int to) PURE;
    STDMETHOD(GetColumnWidth)(LONG ignored, int viewColumn, int* width) PURE;
    STDMETHOD(SetColumnWidth)(LONG ignored, int viewColumn, int width) PURE;
};

// Hears about selections, clicks, edits and commands of the grids.
struct ITableUserActionHandler : public IUnknown {
    STDMETHOD(OnSelectionChanged)(int flags, const TableCellRun* runs, int count) PURE;
    STDMETHOD(OnCellClick)(int flags, int row, int column) PURE;
    STDMETHOD(OnCellEdited)(int gridId, int row, int column, KVT::String text) PURE;
    // kind 2: a context-menu item was chosen; kind 1: a cell is to be cleared, and gridId carries the
    // clear-position code instead.
    STDMETHOD(OnCommand)(int gridId, int kind, int row, int column, int index) PURE;
    STDMETHOD(OnShowLatestRowToggled)(int gridId, VARIANT_BOOL on) PURE;
};

// The cells of a table.
struct ITableDataManager : public IUnknown {
    STDMETHOD(GetCellText)(int gridId, int row, int column, KVT::String* text) PURE;
    STDMETHOD(GetCellFlags)(int gridId, int row, int column, int* flags) PURE;
    // Columns including column 0.
    STDMETHOD(GetColumnCount)(int gridId, int* count) PURE;
    STDMETHOD(GetSourceName)(int gridId, KVT::String* name) PURE;
    STDMETHOD(GetTableTitle)(int gridId, KVT::String* title) PURE;
};

// The row counts of a table.
struct ITableStoredRowInfo : public IUnknown {
    // Rows of that grid including row 0.
    STDMETHOD(GetRowCount)(int gridId, int* count) PURE;
};

KVT_INTERFACE_ID(ITableViewManager, IID_ITableViewManager);
KVT_INTERFACE_ID(ITableViewMgrInternal, IID_ITableViewMgrInternal);
KVT_INTERFACE_ID(ITableUserActionHandler, IID_ITableUserActionHandler);
KVT_INTERFACE_ID(ITableDataManager, IID_ITableDataManager);
KVT_INTERFACE_ID(ITableStoredRowInfo, IID_ITableStoredRowInfo);
