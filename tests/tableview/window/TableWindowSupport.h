// A table for the table window's tests: cells, flags and row counts a test sets, answered as the
// manager's data face, the owner's row information and the manager's column model at once; and a grid
// with a renderer in a headless window.
#pragma once

#include "platform/Windows.h"
#include "platform/gdi/Text.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/hostsdk/Ledgerix.h"
#include "platform/hostsdk/Views.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"
#include "tableview/window/TVF_Renderer.h"
#include "tests/common/MessageLog.h"
#include "tests/tableview/grid/GridTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tabletest {

// One stored cell. The flags are handed out unchanged by GetCellFlags, so a test sets the same
// TableCellFlags bits that the renderer is to see.
struct Cell {
    std::wstring text;
    int flags = 0;
};

// One table per grid id (8 and 16). Row 0 holds titles flagged TitleRow; other cells are "" and 0
// unless set.
class FakeTable : public ITableDataManager, public ITableStoredRowInfo, public ITableViewMgrInternal {
public:
    // The counts and the cells are set apart from each other: nothing ties a stored cell to the
    // counts, so a test can announce more rows than it fills and get empty cells for the rest. The
    // map's key is {row, column}.
    struct Grid {
        int columns = 0; // including column 0
        int rows = 0;    // including row 0
        std::map<std::pair<int, int>, Cell> cells;
    };
    // Keyed 8 or 16, as At reduces the id. An entry comes into being the first time At is asked
    // for it.
    std::map<int, Grid> grids;
    int width = 90;
    KVT::String title{L"Averages"};

    // Bit 0x10 alone decides: 16 and 24 both give grid 16, while 8 and every other id without the
    // bit give grid 8. The subscript creates a missing grid, so a query before Fill finds 0 rows
    // and 0 columns instead of failing.
    Grid& At(int gridId) { return grids[gridId & 0x10 ? 16 : 8]; }
    // A grid of texts: row 0 the titles (flagged TitleRow), column 0 the labels.
    void Fill(int gridId, const std::vector<std::vector<std::wstring>>& rows)
    {
        // The first row sets the number of columns, and every later row must be at least as long
        // because rows[r][c] is not range-checked. Cells left by an earlier, larger Fill stay in
        // the map and are still answered when asked for by position.
        Grid& g = At(gridId);
        g.rows = static_cast<int>(rows.size());
        g.columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.columns; ++c)
                g.cells[{r, c}] = {rows[r][c], r == 0 ? TableCellFlags::TitleRow : 0};
    }

    // Each static_cast picks the base that was asked for. With several interface bases their
    // addresses differ, so passing plain this through void** could hand out the wrong vtable. The
    // manager interface is not answered here; Make passes it to the grid and the renderer as a
    // plain pointer.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_ITableStoredRowInfo)
            *out = static_cast<ITableStoredRowInfo*>(this);
        else if (iid == IID_ITableDataManager)
            *out = static_cast<ITableDataManager*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // Nothing is counted: the fixture owns the table as a member, so a Release must not delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP GetCellText(int gridId, int row, int column, KVT::String* text) override
    {
        const auto& cells = At(gridId).cells;
        // A lookup with find leaves the map as it was, where a subscript would add an empty cell
        // for each position read. Positions beyond the counts succeed too, with "".
        const auto it = cells.find({row, column});
        *text = KVT::String(it != cells.end() ? it->second.text.c_str() : L"");
        return S_OK;
    }
    STDMETHODIMP GetCellFlags(int gridId, int row, int column, int* flags) override
    {
        const auto& cells = At(gridId).cells;
        const auto it = cells.find({row, column});
        *flags = it != cells.end() ? it->second.flags : 0;
        return S_OK;
    }
    STDMETHODIMP GetColumnCount(int gridId, int* count) override
    {
        *count = At(gridId).columns;
        return S_OK;
    }
    STDMETHODIMP GetSourceName(int, KVT::String* name) override
    {
        *name = L"source";
        return S_OK;
    }
    STDMETHODIMP GetTableTitle(int, KVT::String* out) override
    {
        *out = title;
        return S_OK;
    }
    STDMETHODIMP GetRowCount(int gridId, int* count) override
    {
        *count = At(gridId).rows;
        return S_OK;
    }
    // Accepted but without effect, so the columns stay in the order Fill gave them.
    STDMETHODIMP MoveColumn(LONG, int, int) override { return S_OK; }
    // One width for all columns of both grids: the value of the width field, whatever
    // SetColumnWidth was told before.
    STDMETHODIMP GetColumnWidth(LONG, int, int* out) override
    {
        *out = width;
        return S_OK;
    }
    STDMETHODIMP SetColumnWidth(LONG, int, int) override { return S_OK; }
};

// A sparse sheet that records nothing else; GetCellText answers "" for empty cells.
class FakeLedgerix : public ILedgerix {
public:
    // Keyed {row, column}. The leading LONG of GetCellText and SetCellText is ignored, so all its
    // values share these cells.
    std::map<std::pair<int, int>, std::wstring> cells;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_ILedgerix || iid == IID_IUnknown ? static_cast<ILedgerix*>(this) : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetCellText(LONG, LONG row, LONG column, KVT::String* text) override
    {
        const auto it = cells.find({row, column});
        *text = KVT::String(it != cells.end() ? it->second.c_str() : L"");
        return S_OK;
    }
    STDMETHODIMP SetCellText(LONG, LONG row, LONG column, KVT::String text, VARIANT_BOOL) override
    {
        // An empty text removes the cell, so that Row does not count a cleared cell as the row's
        // last one.
        if (text.IsEmpty())
            cells.erase({row, column});
        else
            cells[{row, column}] = text.c_str();
        return S_OK;
    }
    // The row's cells from column 0 up to its last non-empty one, joined by "|".
    std::string Row(int row) const
    {
        std::string out;
        // Stays -1 for a row without cells, so the loop below does not run and the result is "".
        // With "a" in column 0 and "c" in column 2, last is 2 and the result is "a||c": the gap
        // keeps its separator.
        int last = -1;
        for (const auto& [pos, text] : cells)
            if (pos.first == row)
                last = std::max(last, pos.second);
        for (int c = 0; c <= last; ++c) {
            const auto it = cells.find({row, c});
            if (c > 0)
                out += "|";
            if (it != cells.end())
                out += gridtest::Narrow(it->second.c_str());
        }
        return out;
    }
};

// The host document: its title and, when given, its Ledgerix.
class FakeHostDocument final : public IHostDocument, public IHostDocumentTitle {
public:
    std::wstring title = L"Rec 100";
    // Borrowed from the test. When null, GetChildDocument fails, as for a host that has no
    // Ledgerix to give.
    ILedgerix* ledgerix = nullptr;
    IUnknown* dataDocument = nullptr; // answers the data document's interface when given
    // The class id of the latest GetChildDocument call, stored before the outcome is known, so a
    // refused request shows here as well.
    HostId askedFor = 0;

    // The document's own two interfaces come first; other ids go to dataDocument, if set, whose
    // result and reference counting then apply.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IHostDocument || iid == IID_IUnknown)
            *out = static_cast<IHostDocument*>(this);
        else if (iid == IID_IHostDocumentTitle)
            *out = static_cast<IHostDocumentTitle*>(this);
        else if (dataDocument != nullptr)
            return dataDocument->QueryInterface(iid, out);
        else
            *out = nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetHostApplication(IHostApplication** application) override
    {
        *application = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetChildDocument(HostId classId, LONG, IUnknown** document) override
    {
        askedFor = classId;
        *document = ledgerix;
        if (ledgerix != nullptr)
            ledgerix->AddRef(); // one reference for the caller
        return ledgerix != nullptr ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetTitle(BSTR* out) override
    {
        *out = SysAllocString(title.c_str());
        return S_OK;
    }
};

// A host view whose registration is its own document member, so the document lives exactly as long
// as the view. GetRegistration adds no reference because FakeHostDocument does not count them.
class FakeHostView final : public IHostView {
public:
    FakeHostDocument document;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IHostView || iid == IID_IUnknown ? static_cast<IHostView*>(this) : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetHostApplication(IHostApplication** application) override
    {
        *application = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetRegistration(IUnknown** registration) override
    {
        *registration = static_cast<IHostDocument*>(&document);
        return S_OK;
    }
    // Leaves the VARIANT_BOOL as the caller set it, so the caller's initial value decides whether
    // the view may close.
    STDMETHODIMP QueryClose(IDocView2*, VARIANT_BOOL*) override { return S_OK; }
    STDMETHODIMP ViewClosed(IDocView2*) override { return S_OK; }
    STDMETHODIMP ViewActivated(IDocView2*) override { return S_OK; }
};

inline std::string Narrow(const std::wstring& text) { return gridtest::Narrow(text.c_str()); }

// One grid (id 8) in a popup window, drawn by a renderer over the fake table.
class RendererFixture : public testing_support::WindowFixture {
protected:
    // The input state and the font setting belong to the platform layer and not to this object, so
    // TearDown puts both back for the tests that follow.
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::ResetInputState();
        platform::UseFixedMetricFont(true);
    }
    void TearDown() override
    {
        // Null when a test never called Make. Otherwise the renderer is taken from the pane and
        // released while the grid it was built on still exists; then the grid goes before the
        // parent window it was created in.
        if (renderer != nullptr) {
            grid->Pane().SetRenderer(nullptr);
            renderer->Release();
        }
        grid.reset();
        parent.reset();
        platform::ResetInputState();
        platform::UseFixedMetricFont(false);
        WindowFixture::TearDown();
    }

    // Builds the whole arrangement in a fixed order: parent, grid, data binding, selection,
    // renderer, and then the windows. Handlers that run during Create thus find the data and the
    // renderer in place.
    void Make(int width = 400, int height = 300, bool wholeRows = true)
    {
        parent = std::make_unique<owl::TWindow>(nullptr);
        parent->GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
        parent->GetWindowAttr().W = width;
        parent->GetWindowAttr().H = height;
        grid = std::make_unique<TVF_Grid::EventGridControl>(parent.get(), &registry);
        grid->GetWindowAttr().W = width;
        grid->GetWindowAttr().H = height;
        grid->wholeRowSelection = wholeRows;
        grid->rendererWritesRowLabels = true;
        grid->Bind(8, 8, &table, &table, &handler, nullptr);
        grid->CreateSelection();
        renderer = new TVF_Renderer(*grid);
        // The fixture's own reference, which TearDown gives back.
        renderer->AddRef();
        renderer->Bind(&table, 8, &table, &table);
        grid->Pane().SetRenderer(renderer);
        ASSERT_TRUE(parent->Create());
        grid->RowLabels().SetConfiguredWidth(40);
        grid->MoveWindow(0, 0, width, height, true);
        Refresh();
        Pump();
    }
    static void Pump()
    {
        // Handles what is queued and returns once the queue is empty; it does not wait. Without
        // TranslateMessage, a posted key press yields no WM_CHAR.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    void Refresh()
    {
        // The renderer must refresh first, since the grid's column end is taken from its new
        // counts. A test that changes the table calls this to make the change show.
        renderer->Refresh();
        grid->SetColumnEnd({renderer->ColumnCount(), renderer->FirstDataColumn()});
    }
    // Selects table rows [first, end) of columns [firstColumn, endColumn).
    void Select(int first, int end, int firstColumn, int endColumn)
    {
        grid->Selection()->Set({{first, 1}, {end, 1}, {firstColumn, 1}, {endColumn, 1}});
    }
    std::string Copy(bool label, bool titles, int first = -1, int end = -1)
    {
        std::wostringstream out;
        // A bound left at -1 passes -1 for its second number as well, and a given bound passes 1:
        // Copy(true, true, 2, 5) sends 2, 1, 5, 1 and Copy(true, true) sends four times -1.
        renderer->WriteText(out, label, titles, L"\t", first, first < 0 ? -1 : 1, end, end < 0 ? -1 : 1);
        return Narrow(out.str());
    }

    // The table, handler and registry are declared ahead of the grid, which holds pointers to
    // them, so they are destroyed after it.
    FakeTable table;
    gridtest::RecordingHandler handler;
    gridtest::RecordingRegistry registry;
    std::unique_ptr<owl::TWindow> parent;
    std::unique_ptr<TVF_Grid::EventGridControl> grid;
    TVF_Renderer* renderer = nullptr;
};

} // namespace tabletest
