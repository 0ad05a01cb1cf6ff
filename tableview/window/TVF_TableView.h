// TVF_TableView: the table window the table view manager puts into its owner's view: the main grid
// above, the second grid (the summary rows) in a band at the bottom, each drawn by its own renderer.
//
// The window links the grids' horizontal scrolling, hands column widths and moves to the manager,
// reloads channel titles when the host's data changes, answers the host's Copy, Print and print
// preview for the table, and builds the text of copies and CSV files and the Ledgerix blocks.
#pragma once

#include "hostframework/HFWCppEventHandler.h"
#include "hostframework/HFWSubject.h"
#include "platform/owl/Window.h"
#include "tableview/TableWindow.h"
#include "tableview/grid/EventGridControl.h"
#include "tableview/window/TVF_Renderer.h"

#include <map>
#include <memory>
#include <vector>

struct IHFWPrintout;
struct IHostPrintService;

class TVF_TableView : public owl::TWindow, public HFWSubject, public HFWCppEventHandler, public TableWindow {
    HFW_DECLARE_EVENT_TABLE(TVF_TableView)

public:
    static constexpr int DefaultSecondGridHeight = 100;

    // registry: the subject registry of the window and its grids (null: the host's).
    TVF_TableView(owl::TWindow* parent, ITableViewMgrInternal* manager, IUnknown* hostView,
                  IMessageHandler* ownerHandler, ISubjectRegistry* registry = nullptr);
    ~TVF_TableView() override;

    // TableWindow
    HRESULT Initialise(int32_t options, IUnknown* hostView, ITableDataManager* data, ITableUserActionHandler* handler,
                       ITableStoredRowInfo* rows, IUnknown* menuSource) override;
    void SetLayout(int x, int y, int cx, int cy, int rowLabelWidth, int defaultColumnWidth,
                   int secondGridHeight) override;
    HRESULT UpdateCounts(int columnCount) override;
    HRESULT RefreshCell(int row, int viewColumn) override;
    HRESULT SelectRows(int gridFlags, int firstRow, int endRow) override;
    HRESULT SelectCells(int gridFlags, int viewColumn, int firstRow, int endRow) override;
    HRESULT SetOptions(int32_t options) override;
    // S_OK when every block was written; S_FALSE without a Ledgerix, when it ran out of rows or when
    // the user cancelled a block (the rows written stay).
    HRESULT AddToLedgerix() override;
    HRESULT ShowRow(int gridFlags, int row) override;
    HRESULT SetShowLatestRow(bool on) override;
    // S_OK written; E_FAIL without a name or when the file cannot be written (no file is left);
    // E_ABORT when the user cancelled (no file).
    HRESULT ExportCsv(KVT::String* fileName) override;
    bool HasDataColumns() const override;

    // The copy text: the selected block of the grid whose selection counts, else both whole grids (the
    // second while shown), joined by one LF. quoteFields quotes fields as CSV does; cancelled is set
    // when the user cancelled a block.
    KVT::String BuildText(const wchar_t* separator, bool quoteFields = false, bool* cancelled = nullptr);
    void CmCopy();
    // Printouts of the grids as the selection and options choose them, handed to the print service's
    // Print (preview false) or PrintPreview.
    void Print(bool preview);
    // The grids Print hands printouts of, in order: the grids whose selection counts (unless whole
    // grids are printed), else the whole main grid and, while shown, the whole second grid.
    std::vector<int32_t> PrintedGrids() const;
    // The printout of one grid (one reference for the caller).
    IHFWPrintout* CreatePrintout(TVF_Grid::EventGridControl& grid, int32_t gridId);
    bool OnMouseWheel(UINT keys, int delta, const owl::TPoint& point);
    bool PreProcessMsg(MSG& msg) override;
    // Detaches the renderers from their data and the window from the grids and the owner's handler.
    void DetachAndDestroy();
    void Layout();
    void LoadChannelNames();

    TVF_Grid::EventGridControl& MainGrid() const { return *mainGrid_; }
    TVF_Grid::EventGridControl& SecondGrid() const { return *secondGrid_; }
    TVF_Renderer* MainRenderer() const { return mainRenderer_; }
    TVF_Renderer* SecondRenderer() const { return secondRenderer_; }
    bool SecondShown() const { return secondShown_; }
    int32_t Options() const { return options_; }
    int SecondGridHeight() const { return secondGridHeight_; }
    const std::map<int32_t, KVT::String>& ChannelNames() const { return channelNames_; }

    // The host document of the host view (no reference; null without one).
    IUnknown* HostDocument() const;
    KVT::String HostDocumentTitle() const;

protected:
    virtual TVF_Renderer* CreateMainRenderer();
    virtual TVF_Renderer* CreateSecondRenderer();

    LPCWSTR GetClassName() override { return L"TVF_TableView"; }
    void GetWindowClass(WNDCLASSW& windowClass) override;
    void SetupWindow() override;

public:
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC) { return true; }
    bool EvMouseWheel(UINT keys, int delta, const owl::TPoint& point) { return OnMouseWheel(keys, delta, point); }

    // Event-table handlers.
    void ScrollToColumn(LONG column);
    void OnColumnWidthChanged(LONG column, LONG width);
    void OnColumnMoved(LONG from, LONG to);
    void OnBackgroundClicked();
    void OnHostChannelsChanged() { LoadChannelNames(); }
    void IgnoreNotification() {}
    LONG CmCopyMessage();
    LONG CmPrint();
    LONG CmPrint2();

private:
    void BindData(ITableDataManager* data, ITableStoredRowInfo* rows, ITableUserActionHandler* handler,
                  IUnknown* menuSource);
    // The grid chosen by bit 0x10 of gridFlags.
    TVF_Grid::EventGridControl& GridOf(int gridFlags) const
    {
        return TableGridId::IsSecond(gridFlags) ? *secondGrid_ : *mainGrid_;
    }
    void ApplyChannelNames();
    void Publish(HostId id, std::initializer_list<LONG_PTR> words);
    // Refreshes one grid from its renderer; keeps the horizontal position unless the columns shrank.
    void RefreshGrid(TVF_Grid::EventGridControl& grid, TVF_Renderer& renderer, int columnCount, bool shrank);
    IHostPrintService* PrintService() const;

    std::unique_ptr<TVF_Grid::EventGridControl> mainGrid_;
    std::unique_ptr<TVF_Grid::EventGridControl> secondGrid_;
    bool secondShown_ = true;
    bool columnsShrank_ = false;
    bool labelColumn_ = false;
    bool titleLine_ = true;
    bool printWhole_ = false;
    int32_t options_ = 0;
    int secondGridHeight_ = DefaultSecondGridHeight;
    std::map<int32_t, KVT::String> channelNames_;
    TVF_Renderer* mainRenderer_ = nullptr;
    TVF_Renderer* secondRenderer_ = nullptr;
    ITableViewMgrInternal* manager_;
    IUnknown* hostView_;
    IMessageHandler* ownerHandler_;
    ITableDataManager* data_ = nullptr;
    ISubjectRegistry* registry_;
    bool detached_ = false;

    DECLARE_RESPONSE_TABLE(TVF_TableView);
};

// The table window class that CreateTableViewManager's managers use.
std::unique_ptr<TableWindow> MakeTableView(const TableWindowArgs& args);
