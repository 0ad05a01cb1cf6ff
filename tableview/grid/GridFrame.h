// The frame around the cell pane: the column title bar, the row-label pane and the two scroll bars.
#pragma once

#include "platform/owl/ScrollBar.h"
#include "platform/owl/Window.h"

#include <optional>

namespace TVF_Grid {

class GridControl;
class GridPane;

class GridTitleBar : public owl::TWindow {
public:
    GridTitleBar(GridControl& grid, GridPane& pane);

    // The first column whose right edge r has r - 4 < x < r + 4; -1 for none.
    int BorderAt(int x) const;
    // The first column with x < r - 4, and r - x; -1 past the last column.
    int ColumnAt(int x, int* offset = nullptr) const;
    int ResizeMinimum() const { return resizeMinimum_; }
    bool Resizing() const { return resizing_; }
    bool Moving() const { return moving_; }

protected:
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;

public:
    bool EvSetCursor(HWND cursorWindow, UINT hitTest, UINT mouseMsg);
    void EvLButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvMouseMove(UINT modKeys, const owl::TPoint& point);
    void EvLButtonUp(UINT modKeys, const owl::TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const owl::TPoint& point);
    LRESULT EvRButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT EvContextMenu(WPARAM wParam, LPARAM lParam);

private:
    void PaintTitles(owl::TDC& dc);
    void DrawTitle(owl::TDC& dc, int column, int x, int right, bool selected);
    void DrawFloatingTitle(owl::TDC& dc, int pointerX);
    void RepaintTitles(const owl::TPoint* floatingAt);

    GridControl& grid_;
    GridPane& pane_;
    int dragged_ = -1;
    int resizeMinimum_ = 0;
    bool resizing_ = false;
    bool moving_ = false;
    int pointerOffset_ = 0;

    DECLARE_RESPONSE_TABLE(GridTitleBar);
};

class RowNumbersPane : public owl::TWindow {
public:
    static constexpr UINT AutoScrollTimer = 1;
    static constexpr UINT AutoScrollDelay = 25;

    RowNumbersPane(GridControl& grid, GridPane& pane);

    // The width the table window gives the labels (-1 until set).
    int ConfiguredWidth() const { return configuredWidth_; }
    void SetConfiguredWidth(int width);
    // One step of a drag past the rows: arms the auto-scroll and, with extend, drags the selection.
    void DragStep(const owl::TPoint& point, bool extend);

protected:
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;

public:
    void EvLButtonDown(UINT modKeys, const owl::TPoint& point);
    void EvLButtonUp(UINT modKeys, const owl::TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const owl::TPoint& point);
    LRESULT EvRButtonUp(WPARAM wParam, LPARAM lParam);
    void EvMouseMove(UINT modKeys, const owl::TPoint& point);
    void EvTimer(UINT timerId);
    void EvSetFocus(HWND lostFocus);
    void EvKillFocus(HWND getFocus);
    LRESULT EvContextMenu(WPARAM wParam, LPARAM lParam);

private:
    int RowAt(int y) const;
    // A click at y: the row under it, or below the last row a cleared selection.
    void ClickRow(int y, unsigned flags);
    void RepaintSelectedRows();

    GridControl& grid_;
    GridPane& pane_;
    int lastFirstRow_ = 0;
    int target_ = 0;
    bool focused_ = false;
    bool armed_ = false;
    int configuredWidth_ = -1;

    DECLARE_RESPONSE_TABLE(RowNumbersPane);
};

class GridVScrollBar : public owl::TScrollBar {
public:
    static constexpr int Id = 100;
    explicit GridVScrollBar(GridControl& grid);
    void SBLineUp() override;
    void SBLineDown() override;
    void SBPageUp() override;
    void SBPageDown() override;
    void SBThumbPosition(int thumbPos) override;
    void SBThumbTrack(int thumbPos) override;
    void SBTop() override;
    void SBBottom() override;
    void EvVScroll(UINT scrollCode, UINT thumbPos, HWND control);

private:
    void StepTo(int paneRow);
    GridControl& grid_;

    DECLARE_RESPONSE_TABLE(GridVScrollBar);
};

class GridHScrollBar : public owl::TScrollBar {
public:
    static constexpr int Id = 101;
    explicit GridHScrollBar(GridControl& grid);
    void SBLineUp() override;
    void SBLineDown() override;
    void SBPageUp() override;
    void SBPageDown() override;
    void SBThumbPosition(int thumbPos) override;
    void SBThumbTrack(int thumbPos) override;
    void SBTop() override;
    void SBBottom() override;
    void EvHScroll(UINT scrollCode, UINT thumbPos, HWND control);

private:
    GridControl& grid_;

    DECLARE_RESPONSE_TABLE(GridHScrollBar);
};

// Tracks a context menu of the grid: items from the menu source for the cell, ids from 1; answers the
// chosen index, -1 for none.
int TrackGridMenu(GridControl& grid, int row, int column);

} // namespace TVF_Grid
