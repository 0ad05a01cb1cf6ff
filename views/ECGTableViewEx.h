// The "Cardivue Table View": the document's table of averages (and its summary rows) in a table window
// made by the document's table view manager, over three buttons: "Export...", "Options..." and
// "Add to Ledgerix". It keeps the table's selection and the document's current average in step.
#pragma once

// First: the view base's event handler is declared before the window headers rename DispatchMessage.
#include "views/ECGViewBase.h"

#include "core/COMPtr.h"
#include "core/SimpleUnknownImp.h"
#include "hostframework/HostId.h"
#include "platform/owl/Control.h"
#include "tableview/TableInterfaces.h"

#include <filesystem>
#include <memory>

class ECGTableViewEx final : public ECGViewBase, public NoDeleteUnknownImp1<ITableUserActionHandler> {
public:
    static constexpr const GUID& ViewGuid = TableViewGUID;
    static constexpr const wchar_t* ViewName = L"Cardivue Table View";
    static constexpr int ExportId = 1000;
    static constexpr int OptionsId = 1001;
    static constexpr int LedgerixId = 1002;
    // The table's row-label width, default column width and summary-grid height.
    static constexpr int RowLabelWidth = 60;
    static constexpr int DefaultColumnWidth = 100;
    static constexpr int SummaryHeight = 100;

    ECGTableViewEx(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                   IHostView* hostView);
    ~ECGTableViewEx() override;

    LPCWSTR GetClassName() override { return L"KVT::Cardivue Table View Ex"; }
    ViewKind GetViewKind() const override { return TableViewKind; }
    const wchar_t* GetViewName() const override { return ViewName; }
    void GetCopyCommandText(KVT::String& text) override { text = ECGViewText(156); }
    void GetPrintCommandText(KVT::String& text) override { text = ECGViewText(157); }
    LONG UpdateFromDocument() override;
    // The table prints through its own printouts.
    void RenderToDC(HDC, HDC, const RECT&) override {}
    void SelectRow(int32_t averageIndex) override;

    // ITableUserActionHandler
    STDMETHOD(OnSelectionChanged)(int flags, const TableCellRun* runs, int count) override;
    STDMETHOD(OnCellClick)(int, int, int) override { return S_OK; }
    STDMETHOD(OnCellEdited)(int, int, int, KVT::String) override { return E_NOTIMPL; }
    STDMETHOD(OnCommand)(int, int, int, int, int) override { return S_OK; }
    STDMETHOD(OnShowLatestRowToggled)(int, VARIANT_BOOL) override { return E_NOTIMPL; }

    // The display settings changed: the table is refilled.
    void OnDisplaySettingsChanged() { UpdateFromDocument(); }
    void CmExport();
    void CmOptions();
    void CmAddToLedgerix();
    LONG CmSelectAll();
    void CeSelectAll(ICommandUI& state);
    // The table's Copy, Print and Print Preview: not handled here, so the table window answers them.
    LONG PassToTable() { return 1; }
    // Writes the table to path: CSV for a ".csv" extension in any case, else the tab-separated text.
    void ExportTo(const std::filesystem::path& path);

    // The document's table view manager with a reference; null without a document or manager.
    KVT::COMPtr<ITableViewManager> Manager() const;

    owl::TButton* exportButton;
    owl::TButton* optionsButton;
    owl::TButton* ledgerixButton;

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC) { return true; }

private:
    // Runs work under the wait cursor, then puts the cursor back and refreshes its shape.
    template <class Work>
    void WithWaitCursor(Work&& work);

    bool inSelectRow_ = false;
    bool inSelectAll_ = false;
    bool inSetCurrent_ = false;

    DECLARE_RESPONSE_TABLE(ECGTableViewEx);
    HFW_DECLARE_EVENT_TABLE(ECGTableViewEx)
};
