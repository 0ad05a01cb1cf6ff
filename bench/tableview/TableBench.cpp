// The table window over a synthetic table of 21 columns: full repaints at the top, middle and end,
// a one-row scroll, a thumb jump to the middle, and the copy and CSV text of all rows.
#include "platform/Windows.h"
#include "tableview/TVF_TableViewMgr.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridPane.h"
#include "tableview/window/CsvExport.h"
#include "tableview/window/TVF_TableView.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Column 0 holds the labels, which leaves 20 columns of values.
constexpr int Columns = 21; // with the label column

// Cells made on demand: labels 1..n, titles "P<c>", values "<row>.<column>".
class SyntheticTable final : public ITableDataManager, public ITableStoredRowInfo, public ITableUserActionHandler {
public:
    explicit SyntheticTable(int rows) : rows_(rows) {}
    // Hands out the stored-row interface alone and adds no reference, since the counts below are
    // constant.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_ITableStoredRowInfo ? static_cast<ITableStoredRowInfo*>(this) : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    // The count is fixed because the object is a member of Table, which decides its lifetime. A
    // Release by the table code must not delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Row 0 is the title row and column 0 the label column. Row 12, column 3 gives "12.003", row 0
    // gives "P3" there, and the corner cell is "#". Bit 0x10 of gridId selects the labels with an
    // S, as in "S2" for row 2.
    STDMETHODIMP GetCellText(int gridId, int row, int column, KVT::String* text) override
    {
        wchar_t buffer[32];
        if (row == 0)
            std::swprintf(buffer, 32, column == 0 ? L"#" : L"P%d", column);
        else if (column == 0)
            std::swprintf(buffer, 32, (gridId & 0x10) != 0 ? L"S%d" : L"%d", row);
        else
            std::swprintf(buffer, 32, L"%d.%03d", row, column);
        *text = buffer;
        return S_OK;
    }
    // The corner cell at row 0, column 0 carries both flags.
    STDMETHODIMP GetCellFlags(int, int row, int column, int* flags) override
    {
        *flags = (row == 0 ? TableCellFlags::TitleRow : 0) | (column == 0 ? TableCellFlags::LabelColumn : 0);
        return S_OK;
    }
    STDMETHODIMP GetColumnCount(int, int* count) override
    {
        *count = Columns;
        return S_OK;
    }
    STDMETHODIMP GetSourceName(int, KVT::String*) override { return S_OK; }
    STDMETHODIMP GetTableTitle(int, KVT::String*) override { return S_OK; }
    // The count includes the title row: 1,000 rows are reported as 1,001. A grid whose id has bit
    // 0x10 set gets 5, the title and four rows, whatever rows_ is.
    STDMETHODIMP GetRowCount(int gridId, int* count) override
    {
        *count = (gridId & 0x10) != 0 ? 5 : rows_ + 1;
        return S_OK;
    }
    STDMETHODIMP OnSelectionChanged(int, const TableCellRun*, int) override { return S_OK; }
    STDMETHODIMP OnCellClick(int, int, int) override { return S_OK; }
    STDMETHODIMP OnCellEdited(int, int, int, KVT::String) override { return S_OK; }
    STDMETHODIMP OnCommand(int, int, int, int, int) override { return S_OK; }
    STDMETHODIMP OnShowLatestRowToggled(int, VARIANT_BOOL) override { return S_OK; }

private:
    int rows_;
};

// A subject registry that drops everything: the bench runs without the host framework.
class QuietRegistry final : public ISubjectRegistry {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetValue1(ISubject*, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetValue2(ISubject*, LONG_PTR) override { return S_OK; }
    STDMETHODIMP Raise(ISubject*, HostId, const HFWParameterBlock*) override { return S_OK; }
    STDMETHODIMP Attach(ISubject*, IObserver*, HostId, LONG_PTR) override { return S_OK; }
    STDMETHODIMP RemoveSubject(ISubject*) override { return S_OK; }
    STDMETHODIMP DetachObserver(IObserver*) override { return S_OK; }
};

// A table window of 1280 × 800 with both grids over the synthetic table.
struct Table {
    // The parent window comes first, then the manager with its view factory, then the view itself.
    // Messages are pumped at the end, so those queued by the set-up are handled before a benchmark
    // starts its clock.
    explicit Table(int rows) : data(rows)
    {
        // No host progress service here: blocks are written without progress.
        TVF_Renderer::SetProgressFactory([](const KVT::String&) { return nullptr; });
        parent = std::make_unique<owl::TWindow>(nullptr);
        parent->GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
        parent->GetWindowAttr().W = 1280;
        parent->GetWindowAttr().H = 800;
        parent->Create();
        CreateTableViewManager(
            [this](const TableWindowArgs& args) -> std::unique_ptr<TableWindow> {
                auto made = std::make_unique<TVF_TableView>(owl::GetWindowPtr(args.parent), args.manager,
                                                            args.hostView, args.ownerMessageHandler, &registry);
                made->Create();
                // Ownership goes to the caller of the factory, and view keeps a plain pointer. The
                // constructor dereferences view after CreateView, so it relies on the factory
                // having run by then.
                view = made.get();
                return made;
            },
            &manager);
        manager->CreateView(TableOptionBits::WithSummary, parent->GetHandle(), nullptr, nullptr, &data, &data, &data,
                            nullptr);
        // Without a host view the window stays unbound: bind it as the manager would.
        view->Initialise(TableOptionBits::WithSummary, nullptr, static_cast<TVF_TableViewMgr*>(manager),
                         static_cast<TVF_TableViewMgr*>(manager), &data, nullptr);
        manager->SetLayout(0, 0, 0, 1280, 800, 60, 70, 100);
        Pump();
    }
    // The manager is released while the parent window, the data and the registry still exist.
    ~Table()
    {
        manager->Release();
        parent.reset();
    }
    static void Pump()
    {
        // PeekMessageW returns at once on an empty queue, where GetMessageW would wait for the
        // next message.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    TVF_Grid::GridControl& Main() { return view->MainGrid(); }
    void Repaint()
    {
        // Every painted part of both grids: cells, titles and row labels.
        for (TVF_Grid::GridControl* grid : {&view->MainGrid(), &view->SecondGrid()})
            for (HWND part : {grid->Pane().GetHandle(), grid->TitleBar().GetHandle(), grid->RowLabels().GetHandle()}) {
                // InvalidateRect marks the whole part as dirty, and UpdateWindow then sends
                // WM_PAINT directly instead of leaving it to the queue. The painting is therefore
                // finished when Repaint returns and falls inside the timed region.
                InvalidateRect(part, nullptr, FALSE);
                UpdateWindow(part);
            }
    }
    // Takes a row index of the pane; RowPos converts it to the position ScrollToRow expects.
    void ScrollTo(int paneRow) { Main().ScrollToRow(Main().RowPos(paneRow)); }
    int Rows() const { return view->MainGrid().Pane().RowCount(); }

    // Members are destroyed in reverse order, so data and registry, declared first, outlive the
    // windows that hold pointers to them.
    SyntheticTable data;
    QuietRegistry registry;
    std::unique_ptr<owl::TWindow> parent;
    ITableViewManager* manager = nullptr;
    TVF_TableView* view = nullptr;
};

// state.range(0): rows; state.range(1): 0 top, 1 middle, 2 end.
void BM_FullRepaint(benchmark::State& state)
{
    Table table(static_cast<int>(state.range(0)));
    const int rows = table.Rows();
    // Indexed by the second benchmark argument: with 1,001 pane rows the three positions would be
    // 0, 500 and 1000.
    const int at[] = {0, rows / 2, rows - 1};
    table.ScrollTo(at[state.range(1)]);
    // One repaint before the loop keeps first-time costs out of the measurement.
    table.Repaint();
    for (auto _ : state)
        table.Repaint();
}
// The product of the two argument lists gives six runs, three positions for both row counts.
BENCHMARK(BM_FullRepaint)
    ->ArgsProduct({{1000, 100000}, {0, 1, 2}})
    ->ArgNames({"rows", "at"})
    ->Unit(benchmark::kMillisecond);

void BM_ScrollOneRow(benchmark::State& state)
{
    Table table(static_cast<int>(state.range(0)));
    table.ScrollTo(table.Rows() / 2);
    table.Repaint();
    // The direction flips after each iteration, so the view swings between two neighbouring
    // positions and cannot run into the end of the table, however many iterations are made.
    int step = 1;
    for (auto _ : state) {
        table.Main().ScrollRowsBy(step);
        // Nothing is invalidated here by hand. UpdateWindow paints only a pending update region,
        // so the time covers what the scroll itself marked as dirty.
        UpdateWindow(table.Main().Pane().GetHandle());
        UpdateWindow(table.Main().RowLabels().GetHandle());
        step = -step;
    }
}
BENCHMARK(BM_ScrollOneRow)->Arg(1000)->Arg(100000)->ArgName("rows")->Unit(benchmark::kMillisecond);

void BM_ThumbJumpToMiddle(benchmark::State& state)
{
    Table table(static_cast<int>(state.range(0)));
    table.Repaint();
    bool middle = false;
    for (auto _ : state) {
        // Alternates between the middle and row 0, so that each iteration makes a real jump. Half
        // of the measured jumps therefore go back to the top.
        middle = !middle;
        table.Main().VBar().SBThumbPosition(middle ? table.Rows() / 2 : 0);
        table.Repaint();
    }
}
BENCHMARK(BM_ThumbJumpToMiddle)->Arg(1000)->Arg(100000)->ArgName("rows")->Unit(benchmark::kMillisecond);

void BM_CopyText(benchmark::State& state)
{
    Table table(100000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const KVT::String text = table.view->BuildText(L"\t");
        // Length counts UTF-16 units, so a text of 1,000 characters adds 2,000 bytes to the
        // throughput.
        bytes += static_cast<std::size_t>(text.Length()) * sizeof(char16_t);
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CopyText)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state)
{
    Table table(100000);
    const auto path = std::filesystem::temp_directory_path() / "cardivue-bench-table.csv";
    KVT::String name(path.wstring().c_str());
    std::size_t bytes = 0;
    // The export writes to the same path each time. file_size throws if the file is missing, so an
    // export that wrote nothing at a fresh path ends the run instead of reporting a rate. Reading
    // the size is part of the timed loop.
    for (auto _ : state) {
        table.manager->ExportCsv(0, &name);
        bytes += static_cast<std::size_t>(std::filesystem::file_size(path));
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
