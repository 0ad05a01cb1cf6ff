// The grid: a scrollable table of cells with a column title bar, a row-label pane, two scroll bars
// and, when wanted, a small toolbar. It keeps no cell values: a renderer draws the cells, the table
// data interface gives cell flags and texts, and what the user does goes to the action handler.
#pragma once

#include "platform/owl/Window.h"
#include "tableview/TableInterfaces.h"
#include "tableview/grid/CellData.h"
#include "tableview/grid/GridPos.h"
#include "tableview/grid/GridRenderer.h"

#include <functional>
#include <map>
#include <memory>

struct ITableMenuSource;

namespace TVF_Grid {

class GridHScrollBar;
class GridPane;
class GridSelection;
class GridTitleBar;
class GridVScrollBar;
class RowNumbersPane;

// Command of the toolbar's show-latest-row button.
inline constexpr int CmShowLatestRow = 1006;

class GridControl : public GridRenderer, public owl::TWindow {
public:
    // Makes the toolbar of a grid that wants one (null: none). Filled by the toolbar's library.
    using ToolbarFactory = std::function<owl::TWindow*(GridControl& grid)>;
    static ToolbarFactory SetToolbarFactory(ToolbarFactory factory);

    explicit GridControl(owl::TWindow* parent);
    ~GridControl() override;

    void Bind(int dataGridId, int handlerGridId, ITableDataManager* data, ITableStoredRowInfo* rows,
              ITableUserActionHandler* handler, ITableMenuSource* menuSource);

    // GridRenderer defaults.
    void BeginPaint() override {}
    void BeginColumn(int, int, int, int) override {}
    bool DrawColumn(owl::TDC&, const GridColumnRecord&, RowPosCursor&, int, int, int*, int*) override { return false; }
    void BeginRow(int, int) override {}
    void PrepareCell(owl::TDC& dc, int row, int rowBase, int column, int columnBase, int style,
                     const owl::TColor* cellColour) override;
    void PrepareHeaderCell(owl::TDC&, int, int, int, int, const owl::TRect&, bool) override {}
    void EndPaint() override {}
    void WriteRowLabel(int row, int rowBase, std::wostringstream& out) override;
    void SaveScrollAnchor() override {}
    void RestoreScrollAnchor() override {}

    // Cell operations.
    virtual int GetCellStyle(int row, int rowBase, int column, int columnBase);
    // The caller owns the result.
    virtual std::unique_ptr<CellData> CreateCellData(int row, int rowBase, int column, int columnBase);
    virtual void BeginColumnPaint(int, int) {}
    virtual void OnFirstColumnChanged(int, int) {}
    virtual void OnColumnWidthChanged(int, int, int) {}
    virtual void OnColumnMoved(int, int, int, int) {}
    virtual void OnBackgroundClick() = 0;
    virtual void OnCellEdited(int, int, int, int, const KVT::String&) {}
    virtual void OnCommand(int, int, int, int, int, int) {}
    virtual void OnClearCell(int, int, int, int, int) {}
    virtual bool HandleKey(UINT, UINT, UINT) { return false; }
    virtual bool HandleKeyUp(UINT) { return false; }

    int GetCellFlags(int row, int rowBase, int column, int columnBase) const;
    KVT::String GetCellText(int row, int column) const;

    // Rows and keys.
    void SetRowCount(int row, int rowBase);
    void InvalidateAll();
    // The host window's pre-translation of a key message; true when it was handled.
    bool TranslateKey(MSG& msg);
    int MaxRowLabelLength();
    double HScrollFraction() const;

    // Scrolling.
    void ScrollToRow(GridPos row);
    void ScrollRowToBottom(GridPos row);
    void ScrollRowsBy(int n);
    void ScrollToColumn(GridPos column);
    void ScrollColumnsBy(int n);
    void ScrollToColumnPixel(int x, bool snap);
    void SetColumnWidth(int width, int column, int columnBase);
    bool IsRowVisible(GridPos row) const;
    bool IsColumnVisible(GridPos column) const;
    void ToggleShowLatestRow();

    // Layout and bars.
    void UpdateScrollBars(bool relayout);
    void UpdateVScrollRange();
    void UpdateHScrollRange();
    void Layout();
    // The row-label pane's width changed (its labels widened it, or it was configured).
    void SetLabelWidth(int width);
    int LabelWidth() const { return labelWidth_; }
    int TitleHeight() const { return titleHeight_; }

    void CreateSelection();
    GridSelection* Selection() const { return selection_.get(); }

    // Parts.
    GridPane& Pane() const { return *pane_; }
    GridTitleBar& TitleBar() const { return *titleBar_; }
    RowNumbersPane& RowLabels() const { return *labels_; }
    GridVScrollBar& VBar() const { return *vbar_; }
    GridHScrollBar& HBar() const { return *hbar_; }
    owl::TWindow* Toolbar() const { return toolbar_; }
    const owl::TFont& CellFont() const { return *cellFont_; }
    const owl::TFont& TitleFont() const { return *titleFont_; }
    int CellTextWidth(const wchar_t* text) const;

    bool VBarShown() const { return vbarShown_; }
    bool HBarShown() const { return hbarShown_; }

    // Table and handler.
    int RowBase() const { return rowBase_; }
    int ColumnBase() const { return columnBase_; }
    GridPos RowPos(int paneRow) const { return {paneRow + rowBase_, rowBase_}; }
    GridPos ColumnPos(int paneColumn) const { return {paneColumn + columnBase_, columnBase_}; }
    GridPos TitleRow() const { return {rowBase_ - 1, rowBase_}; }
    GridPos LabelColumn() const { return {columnBase_ - 1, columnBase_}; }
    void SetColumnEnd(GridPos end) { columnEnd_ = end; }
    GridPos ColumnEnd() const { return columnEnd_; }
    bool HasDataColumns() const { return columnEnd_.index - columnBase_ >= 1; }
    ITableDataManager* DataManager() const { return data_; }
    ITableUserActionHandler* Handler() const { return handler_; }
    ITableMenuSource* MenuSource() const { return menuSource_; }
    int HandlerGridId() const { return handlerGridId_; }
    int DataGridId() const { return dataGridId_; }
    std::map<int, KVT::String>& Choices() { return choices_; }

    // Settings (set by the table window from its options).
    bool hScrollAllowed = true;
    bool rendererWritesRowLabels = false;
    bool printing = false;
    bool wholeRowSelection = false;
    bool editable = false;
    bool columnsMovable = false;
    bool columnsResizable = false;
    bool printWholeGrids = false;
    bool insertTypedKey = false;
    bool toolbarWanted = false;
    // Makes the toolbar when one is wanted, the window exists and none was made yet (options set after
    // the window was made).
    void MakeToolbar();
    bool showLatestRow = false;

protected:
    LPCWSTR GetClassName() override { return L"GridControl"; }
    void SetupWindow() override;
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;

public:
    void EvWindowPosChanged(const WINDOWPOS& pos);
    bool EvEraseBkgnd(HDC dc);
    void EvLButtonDown(UINT modKeys, const owl::TPoint& point);
    void CmToggleShowLatestRow() { ToggleShowLatestRow(); }

private:
    // Whether each bar is needed now.
    bool VBarNeeded() const;
    bool HBarNeeded() const;
    void ShowVBar(bool show);
    void ShowHBar(bool show);
    int ToolbarHeight() const;

    int rowBase_ = 1;
    int columnBase_ = 1;
    GridPos columnEnd_;
    GridPos lastFirstColumn_;
    std::map<int, KVT::String> choices_;
    ITableDataManager* data_ = nullptr;
    ITableStoredRowInfo* rows_ = nullptr;
    ITableUserActionHandler* handler_ = nullptr;
    ITableMenuSource* menuSource_ = nullptr;
    int handlerGridId_ = TableGridId::Main;
    int dataGridId_ = TableGridId::Main;
    GridPane* pane_;
    GridTitleBar* titleBar_;
    GridVScrollBar* vbar_;
    GridHScrollBar* hbar_;
    RowNumbersPane* labels_;
    std::unique_ptr<owl::TFont> cellFont_;
    std::unique_ptr<owl::TFont> titleFont_;
    int titleHeight_ = 0;
    int vbarWidth_ = 0;
    int hbarHeight_ = 0;
    int labelWidth_ = 0;
    int paneWidth_ = 0;
    int paneHeight_ = 0;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    bool hbarShown_ = true;
    bool vbarShown_ = true;
    std::unique_ptr<GridSelection> selection_;
    owl::TWindow* toolbar_ = nullptr; // a child window of the grid

    friend class EventGridControl;

    DECLARE_RESPONSE_TABLE(GridControl);
};

} // namespace TVF_Grid
