// The cell pane of a grid: owns the columns and the row geometry, scrolls, paints through the grid's
// renderer into one off-screen bitmap, and holds the in-place editor while a cell is edited.
#pragma once

#include "platform/owl/Window.h"
#include "tableview/grid/CellData.h"
#include "tableview/grid/GridColumn.h"
#include "tableview/grid/GridRenderer.h"

#include <climits>
#include <memory>
#include <utility>
#include <vector>

namespace TVF_Grid {

class ControlAlias;
class GridControl;
class GridControlClass;
class GridItemControl;

class GridPane : public owl::TWindow {
public:
    static constexpr int DefaultRowHeight = 16;

    explicit GridPane(GridControl& grid);
    ~GridPane() override;

    GridControl& Grid() const { return grid_; }
    GridRenderer& Renderer() const { return *renderer_; }
    // null goes back to the grid itself.
    void SetRenderer(GridRenderer* renderer);

    // Columns.
    void AppendColumn(std::unique_ptr<GridColumn> column);
    // Drops every column (a renderer rebuilds them from the table).
    void RemoveColumns();
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    GridColumn& Column(int index) const { return *columns_[static_cast<std::size_t>(index)]; }
    bool HasColumn(int index) const { return index >= 0 && index < ColumnCount(); }

    // Geometry (x in column coordinates: column 0 starts at 0).
    int ColumnAt(int x) const;
    int MaxFirstColumn() const;
    int VisibleColumnCount() const;
    int VisibleColumnsWidth() const;
    int TotalWidth() const;
    int WidthFrom(int index) const;
    int MinWidthsBefore(int n) const;
    std::pair<int, int> VisibleRowRange() const;
    bool CellRect(int row, int column, owl::TRect& rect) const;
    void InvalidateCell(int row, int column);

    // Rows.
    void SetRowCount(int count);
    int RowCount() const { return rowCount_; }
    int RowHeight() const { return rowHeight_; }
    int FirstRow() const { return firstRow_; }
    int FirstColumn() const { return firstColumn_; }
    int HorizontalOrigin() const { return horizontalOrigin_; }
    int VerticalOrigin() const { return verticalOrigin_; }
    int VisibleRows() const { return visibleRows_; }
    // The row under a client y (may lie past the last row).
    int RowAtY(int y) const;

    // Scrolling.
    void ScrollRows(int firstRow, bool keepPageFull);
    void ScrollToColumnIndex(int index);

    // Resizing a column from the title bar.
    void ResetWidestChanged();
    void SetColumnRightEdge(int index, int x);
    void FinishColumnResize(int index);

    bool gridLinesShown = true;

    // In-place editing.
    bool BeginEdit(int row, int column, unsigned key);
    void EditCellOnDblClick(int row, int column);
    void SaveEditor();
    void EndEdit();
    void DiscardEditor();
    bool IsEditing() const { return editor_ != nullptr; }
    owl::TWindow* EditorWindow() const;
    ControlAlias* Alias() const { return alias_.get(); }
    int EditingRow() const { return editRow_; }
    int EditingColumn() const { return editColumn_; }

protected:
    LPCWSTR GetClassName() override { return L"GridPane"; }
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;

public:
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC dc);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void EvLButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvLButtonUp(UINT modKeys, const owl::TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const owl::TPoint& point);
    void EvRButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvMouseMove(UINT modKeys, const owl::TPoint& point);
    LRESULT EvRButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT EvContextMenu(WPARAM wParam, LPARAM lParam);

private:
    // The cell under a client point; false outside the rows and columns.
    bool CellAt(const owl::TPoint& point, int& row, int& column) const;
    // Focus to the pane and a press at the cell under the point; outside the cells clears the
    // selection and answers false.
    bool PressCell(const owl::TPoint& point, unsigned flags, int& row, int& column);
    void MoveEditorToCell();

    std::unique_ptr<owl::TBitmap> bitmap_;
    std::vector<std::unique_ptr<GridColumn>> columns_;
    int widestStart_ = INT_MAX;
    int widestEnd_ = 0;
    int rowHeight_ = DefaultRowHeight;
    int rowCount_ = 0;
    int firstColumn_ = 0;
    int firstRow_ = 0;
    int horizontalOrigin_ = 0;
    int verticalOrigin_ = 0;
    int visibleRows_ = 0;
    bool endingEdit_ = false;
    GridRenderer* renderer_;
    GridControl& grid_;

    // Edit state, owned while a cell is edited.
    std::unique_ptr<GridItemControl> editor_;
    std::unique_ptr<GridControlClass> cellKind_;
    std::unique_ptr<ControlAlias> alias_;
    std::unique_ptr<CellData> editData_;
    int editColumn_ = -1;
    int editRow_ = -1;

    DECLARE_RESPONSE_TABLE(GridPane);
};

} // namespace TVF_Grid
