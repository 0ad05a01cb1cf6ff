// GridPrintout: one grid of the table window on paper: the whole grid or its selected rows, over as
// many pages down and across as they need, with a band of column titles on the first row of pages,
// optional row labels, and dotted grid lines.
#pragma once

#include "hostframework/HFWPrintout.h"
#include "tableview/TableInterfaces.h"
#include "tableview/grid/EventGridControl.h"

#include <vector>

class TVF_Renderer;

namespace TVF_Grid {

// How a grid's columns and rows spread over pages.
struct GridPageLayout {
    std::vector<int> columnLefts; // each column's left in page-strip coordinates (page column × page width + x)
    int pagesAcross = 0;
    int rowsOnFirstPage = 0;
    int rowsPerPage = 0;
    int pagesDown = 0;
};

// Packs columns page by page after the label column: a column that does not fit moves to the next page;
// a column wider than a page starts a fresh page when the current one holds something but is less than
// half used, and runs over as many further pages as it needs. Rows: the first page row leaves a band of
// 2 × titleHeight; pages down = 1 + the pages the remaining rows need; no pages for a page or row height
// of 0.
GridPageLayout LayOutPages(const std::vector<int>& columnWidths, int labelWidth, int pageWidth, int pageHeight,
                           int rowHeight, int titleHeight, int rows);

class GridPrintout : public HFWPrintout {
public:
    GridPrintout(IUnknown* hostDocument, ITableDataManager* data, int32_t gridId, EventGridControl& grid,
                 const KVT::String& title, bool labelColumn, bool titleLine);

    LONG CountPages() override;
    void PrintPageOn(LONG page, owl::TDC& dc, const RECT* value) override;

    const GridPageLayout& Layout() const { return layout_; }
    int RowHeight() const { return rowHeight_; }

protected:
    ~GridPrintout() override;

private:
    // The printer's and the screen's pixels per inch (x, y).
    void ReadResolutions(const owl::TDC& printer);
    std::unique_ptr<owl::TFont> ScaleFont(const owl::TFont& font) const;
    int ScaleWidth(int width) const;
    // The printed rows and columns: trailing placeholder rows and columns left out.
    int PrintedRows() const;
    int PrintedColumns() const;
    int DataRow(int position) const;

    ITableDataManager* data_;
    int32_t gridId_;
    EventGridControl& grid_;
    TVF_Renderer* renderer_;
    GridPageLayout layout_;
    std::vector<int> columnWidths_;
    int rowHeight_ = 0;
    int titleHeight_ = 0;
    int labelWidth_ = 0;
    bool labelColumn_;
    bool titleLine_;
    int printerX_ = 96;
    int printerY_ = 96;
    int screenX_ = 96;
    int screenY_ = 96;
};

} // namespace TVF_Grid

// A printout of grid (one reference for the caller; null when the grid has no table renderer).
IHFWPrintout* CreateGridPrintout(IUnknown* hostDocument, ITableDataManager* data, int32_t gridId,
                                 TVF_Grid::EventGridControl& grid, const KVT::String& title, bool labelColumn,
                                 bool titleLine);
