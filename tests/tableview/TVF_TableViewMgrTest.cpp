// The table view manager: COM identity, the window seam, the column model and the translation of columns
// between the grids and the owner.
#include "TableFakes.h"

#include "../common/VtableSlot.h"

#include <functional>

using namespace tablefakes;

namespace {

TEST(TableViewManagerObject, AnswersItsFourInterfacesAndCountsReferences)
{
    ITableViewManager* manager = nullptr;
    ASSERT_EQ(CreateTableViewManager(&manager), S_OK);
    ASSERT_NE(manager, nullptr);

    void* unknown = nullptr;
    ASSERT_EQ(manager->QueryInterface(IID_IUnknown, &unknown), S_OK);
    // COM identity: every query for IUnknown has to give the same pointer. An object with several
    // interface bases has several IUnknown subobjects, so the one reached through
    // ITableViewManager is the agreed one.
    EXPECT_EQ(unknown, static_cast<IUnknown*>(manager));
    for (const IID* iid : {&IID_ITableViewManager, &IID_ITableViewMgrInternal, &IID_ITableUserActionHandler,
                           &IID_ITableDataManager}) {
        void* out = nullptr;
        ASSERT_EQ(manager->QueryInterface(*iid, &out), S_OK);
        ASSERT_NE(out, nullptr);
        // Each successful query added a reference. Returning it here keeps the count at two, which
        // the exact numbers at the end of the test depend on.
        static_cast<IUnknown*>(out)->Release();
    }
    // Filled with a non-null value so that the check below shows a refused query clearing its
    // output.
    void* none = &unknown;
    EXPECT_EQ(manager->QueryInterface(IID_ITableStoredRowInfo, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(manager->QueryInterface(IID_ITableViewManager, nullptr), E_POINTER);

    // One reference from the factory, one from the IUnknown query.
    EXPECT_EQ(manager->AddRef(), 3u);
    EXPECT_EQ(manager->Release(), 2u);
    EXPECT_EQ(static_cast<IUnknown*>(unknown)->Release(), 1u);
    EXPECT_EQ(manager->Release(), 0u);
}

TEST(TableViewManagerObject, InterfaceSlotsKeepTheirOrder)
{
    // IUnknown takes slots 0 to 2, so the first method an interface declares itself is slot 3.
    // Callers compiled against these interfaces call by slot number, so inserting or reordering a
    // declaration would send them to the wrong method.
    EXPECT_EQ(SlotOf(&ITableViewManager::CreateView), 3u);
    EXPECT_EQ(SlotOf(&ITableViewManager::AddToLedgerix), 11u);
    EXPECT_EQ(SlotOf(&ITableViewManager::LoadLayout), 12u);
    EXPECT_EQ(SlotOf(&ITableViewManager::SaveLayout), 13u);
    EXPECT_EQ(SlotOf(&ITableViewManager::Reserved), 14u);
    EXPECT_EQ(SlotOf(&ITableViewManager::ExportCsv), 17u);
    EXPECT_EQ(SlotOf(&ITableViewMgrInternal::SetColumnWidth), 5u);
    EXPECT_EQ(SlotOf(&ITableUserActionHandler::OnShowLatestRowToggled), 7u);
    EXPECT_EQ(SlotOf(&ITableDataManager::GetTableTitle), 7u);
    EXPECT_EQ(SlotOf(&ITableStoredRowInfo::GetRowCount), 3u);
}

TEST(TableViewManagerObject, WithoutAWindowClassCreateViewStoresNothing)
{
    ITableViewManager* manager = nullptr;
    // An empty window factory is accepted at this point; its absence shows up in CreateView as
    // E_NOTIMPL.
    ASSERT_EQ(CreateTableViewManager(TableWindowFactory{}, &manager), S_OK);
    // The window state and the column model are read through the concrete class, not through the
    // COM interface.
    auto* mgr = static_cast<TVF_TableViewMgr*>(manager);
    FakeOwner owner;
    owner.columns = 4;
    EXPECT_EQ(manager->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), owner.Rows(), owner.Handler(),
                                  nullptr),
              E_NOTIMPL);
    EXPECT_FALSE(mgr->HasWindow());
    // The owner reports four columns, so an empty order shows that the failed call did not build
    // the column model.
    EXPECT_TRUE(mgr->ColumnOrder().empty());
    EXPECT_EQ(manager->Refresh(0), E_FAIL);
    EXPECT_EQ(manager->Reserved(0, 0, 0, 0), E_NOTIMPL);
    manager->Release();
}

using Manager = ManagerFixture;

TEST_F(Manager, CreateViewNeedsParentDataAndRows)
{
    owner.columns = 3;
    // Parent, data and rows are left out one at a time. The action handler and the second view
    // argument are null as well, but those are optional: other tests succeed without them.
    EXPECT_EQ(mgr->CreateView(0, nullptr, nullptr, nullptr, owner.Data(), owner.Rows(), nullptr, nullptr), E_FAIL);
    EXPECT_EQ(mgr->CreateView(0, SomeParent(), nullptr, nullptr, nullptr, owner.Rows(), nullptr, nullptr), E_FAIL);
    EXPECT_EQ(mgr->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), nullptr, nullptr, nullptr), E_FAIL);
    // The arguments are checked before the window factory runs, so a refused call creates nothing
    // that would need destroying.
    EXPECT_EQ(log->created, 0);
    EXPECT_TRUE(mgr->ColumnOrder().empty());
}

TEST_F(Manager, CreateViewBindsTheWindowToTheManagerNotTheOwner)
{
    owner.columns = 21;
    IUnknown* hostView = owner.Data();
    ASSERT_EQ(mgr->CreateView(TableOptionBits::WithSummary, SomeParent(), hostView, nullptr, owner.Data(),
                              owner.Rows(), owner.Handler(), nullptr),
              S_OK);
    EXPECT_EQ(log->args.parent, SomeParent());
    EXPECT_EQ(log->args.manager, static_cast<ITableViewMgrInternal*>(mgr));
    // The window receives the manager as its data source and action handler. Grid calls therefore
    // pass through the manager, which can translate view columns to data columns before the owner
    // sees them.
    EXPECT_EQ(log->boundData, static_cast<ITableDataManager*>(mgr));
    EXPECT_EQ(log->boundHandler, static_cast<ITableUserActionHandler*>(mgr));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"Initialise 122"}));
    EXPECT_EQ(mgr->ColumnOrder(), Iota(21));
    EXPECT_EQ(mgr->ColumnWidths(), Iota(21, 100));

    // A second window replaces the first; the manager's destruction deletes the last one.
    ASSERT_EQ(mgr->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), owner.Rows(), nullptr, nullptr), S_OK);
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(log->destroyed, 1);
}

TEST_F(Manager, AWindowThatCannotBeCreatedLeavesNone)
{
    Open(3);
    // A factory that exists but returns null gives E_FAIL, unlike the E_NOTIMPL of a manager that
    // has no factory.
    TVF_TableViewMgr* failing = new TVF_TableViewMgr([](const TableWindowArgs&) { return nullptr; });
    // Made with new instead of CreateTableViewManager, so the test takes the reference that
    // Release gives back below.
    failing->AddRef();
    EXPECT_EQ(failing->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), owner.Rows(), nullptr, nullptr),
              E_FAIL);
    EXPECT_FALSE(failing->HasWindow());
    failing->Release();
}

TEST_F(Manager, WithoutAWindowOnlyTheLayoutWorks)
{
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> operations = {
        {"SetLayout", [&] { return mgr->SetLayout(0, 0, 0, 10, 10, 20, 100, 30); }},
        {"Refresh", [&] { return mgr->Refresh(0); }},
        {"RefreshCell", [&] { return mgr->RefreshCell(0, 1, 1); }},
        {"SelectRows", [&] { return mgr->SelectRows(TableGridId::Main, 1, 2); }},
        {"SelectCells", [&] { return mgr->SelectCells(TableGridId::Main, 1, 1, 2); }},
        {"SetOptions", [&] { return mgr->SetOptions(0); }},
        {"AddToLedgerix", [&] { return mgr->AddToLedgerix(0); }},
        {"ShowRow", [&] { return mgr->ShowRow(TableGridId::Main, 1); }},
        {"SetShowLatestRow", [&] { return mgr->SetShowLatestRow(0, VARIANT_TRUE); }},
        {"ExportCsv", [&] { return mgr->ExportCsv(0, nullptr); }},
    };
    // The name is printed on failure, since all the calls share one expectation.
    for (const auto& [name, call] : operations)
        EXPECT_EQ(call(), E_FAIL) << name;
    // The list above included SetShowLatestRow with VARIANT_TRUE. The flag is still false, so a
    // call that fails for want of a window leaves no state behind.
    EXPECT_FALSE(mgr->ShowLatestRow());
    EXPECT_EQ(mgr->DestroyView(0), S_OK);
    // A saved block opens with 2 and closes with 1337. Between them come the column count, the
    // order and the widths, so an empty model has just the count 0.
    EXPECT_EQ(Save(), Block({2, 0, 1337}));
}

TEST_F(Manager, WindowOperationsReachTheWindowInViewColumns)
{
    Open(5);
    ASSERT_EQ(mgr->MoveColumn(0, 1, 4), S_OK); // order 0 2 3 4 1
    // Drops what opening the window and moving the column logged, so that the whole list can be
    // compared below.
    log->calls.clear();
    // Callers name data columns and the window gets positions: in the order 0 2 3 4 1, data column
    // 1 stands at position 4, and data column 2 in the next call at position 1. Rows pass through
    // unchanged.
    EXPECT_EQ(mgr->RefreshCell(0, 3, 1), S_OK);
    EXPECT_EQ(mgr->SelectCells(TableGridId::Second, 2, 1, 4), S_OK);
    EXPECT_EQ(mgr->SelectCells(TableGridId::Main, 9, 1, 4), S_OK); // a data column not shown: position 0
    EXPECT_EQ(mgr->SelectRows(TableGridId::Main, 2, 5), S_OK);
    EXPECT_EQ(mgr->SetOptions(TableOptionBits::WithoutSummary), S_OK);
    EXPECT_EQ(mgr->SetLayout(0, 1, 2, 300, 200, 40, 100, 50), S_OK);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"RefreshCell 3 4", "SelectCells 16 1 1 4", "SelectCells 8 0 1 4",
                                                    "SelectRows 8 2 5", "SetOptions 120",
                                                    "SetLayout 1 2 300 200 40 100 50"}));
    // The window's own answer is returned as it is; S_FALSE is not turned into S_OK.
    log->answer = S_FALSE;
    EXPECT_EQ(mgr->AddToLedgerix(0), S_FALSE);
}

TEST_F(Manager, ShowLatestRowSuppressesShowRow)
{
    Open(3);
    log->calls.clear();
    EXPECT_EQ(mgr->ShowRow(TableGridId::Main, 7), S_OK);
    EXPECT_EQ(mgr->SetShowLatestRow(0, VARIANT_TRUE), S_OK);
    EXPECT_TRUE(mgr->ShowLatestRow());
    // While the latest row is followed, the request answers S_OK but is dropped, which is why no
    // "ShowRow 8 8" appears in the log. Row 7, asked for before the switch, does.
    EXPECT_EQ(mgr->ShowRow(TableGridId::Main, 8), S_OK);
    EXPECT_EQ(mgr->SetShowLatestRow(0, VARIANT_FALSE), S_OK);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"ShowRow 8 7", "SetShowLatestRow 1", "SetShowLatestRow 0"}));
}

TEST_F(Manager, ToolbarToggleIsFollowedBeforeTheOwnerHearsOfIt)
{
    Open(3);
    log->calls.clear();
    // This is the callback direction: the toggle arrives from the window, so the manager updates
    // its own flag and tells the owner, but does not send SetShowLatestRow back to the window. The
    // empty log below covers that too.
    EXPECT_EQ(mgr->OnShowLatestRowToggled(TableGridId::Main, VARIANT_TRUE), S_OK);
    EXPECT_TRUE(mgr->ShowLatestRow());
    // VARIANT_TRUE is -1 in a 16-bit type, which reads as 0xFFFF when taken as unsigned.
    EXPECT_EQ(owner.last.extra, 0xFFFF);
    EXPECT_EQ(mgr->ShowRow(TableGridId::Main, 8), S_OK);
    EXPECT_TRUE(log->calls.empty()) << "following: no row is shown on request";
    EXPECT_EQ(mgr->OnShowLatestRowToggled(TableGridId::Main, VARIANT_FALSE), S_OK);
    EXPECT_FALSE(mgr->ShowLatestRow());
    EXPECT_EQ(mgr->ShowRow(TableGridId::Main, 8), S_OK);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"ShowRow 8 8"}));
}

TEST_F(Manager, RefreshKeepsTheUsersOrderWhileColumnsAreAdded)
{
    Open(4);
    ASSERT_EQ(mgr->MoveColumn(0, 1, 3), S_OK);
    // View position 3 now shows data column 1, because the move turned 0 1 2 3 into 0 2 3 1.
    // Widths are stored by data column with 10 added, so entry 1 becomes 65.
    ASSERT_EQ(mgr->SetColumnWidth(0, 3, 55), S_OK);
    owner.columns = 6;
    ASSERT_EQ(mgr->Refresh(0), S_OK);
    // Growing from four to six columns appends 4 and 5 behind the user's order and gives them the
    // default width.
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{0, 2, 3, 1, 4, 5}));
    EXPECT_EQ(mgr->ColumnWidths(), (std::vector<int32_t>{100, 65, 100, 100, 100, 100}));
    EXPECT_EQ(log->calls.back(), "UpdateCounts 6");

    // Shrinking is different: an order naming column 5 is no permutation of five columns, so order
    // and widths both return to the defaults and the 65 is lost.
    owner.columns = 5;
    ASSERT_EQ(mgr->Refresh(0), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), Iota(5));
    EXPECT_EQ(mgr->ColumnWidths(), Iota(5, 100));
}

TEST_F(Manager, ALoadedLayoutOfAnotherTableIsReplacedOnCreateViewAndRefresh)
{
    owner.columns = 3;
    // The block holds two columns in the order 1 0 with widths 50 and 60, while the owner has
    // three.
    ASSERT_EQ(Load(Block({2, 2, 1, 0, 50, 60, 1337})), S_OK);
    // CreateView does not extend a layout whose count differs: the loaded order gives way to 0 1
    // 2. Refresh, below, treats the same block differently.
    ASSERT_EQ(mgr->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), owner.Rows(), nullptr, nullptr), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), Iota(3));

    // Loaded after the window exists: Refresh extends a shorter permutation and replaces a longer one.
    ASSERT_EQ(Load(Block({2, 2, 1, 0, 50, 60, 1337})), S_OK);
    ASSERT_EQ(mgr->Refresh(0), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(mgr->ColumnWidths(), (std::vector<int32_t>{50, 60, 100}));
    // Four saved columns against three in the table: cutting the order down could leave a gap in
    // it, so Refresh starts again from the default.
    ASSERT_EQ(Load(Block({2, 4, 3, 2, 1, 0, 50, 60, 70, 80, 1337})), S_OK);
    ASSERT_EQ(mgr->Refresh(0), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), Iota(3));
}

TEST_F(Manager, ADifferentDefaultWidthResetsTheColumns)
{
    Open(3);
    ASSERT_EQ(mgr->MoveColumn(0, 0, 2), S_OK);
    // The seventh argument is the default width. It equals the current 100 here, so the moved
    // order 1 2 0 survives.
    ASSERT_EQ(mgr->SetLayout(0, 0, 0, 100, 100, 30, 100, 40), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{1, 2, 0}));
    // A changed default rebuilds the whole column model: every width becomes 80 and the user's
    // order is dropped with the old widths.
    ASSERT_EQ(mgr->SetLayout(0, 0, 0, 100, 100, 30, 80, 40), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), Iota(3));
    EXPECT_EQ(mgr->ColumnWidths(), Iota(3, 80));
    // A default that no saved layout could hold is refused.
    EXPECT_EQ(mgr->SetLayout(0, 0, 0, 100, 100, 30, -1, 40), E_INVALIDARG);
    // The refused value was not stored; the default from the last accepted call remains.
    EXPECT_EQ(mgr->DefaultWidth(), 80);
}

TEST_F(Manager, WidthsBelongToDataColumns)
{
    Open(21);
    int width = 0;
    EXPECT_EQ(mgr->GetColumnWidth(0, 7, &width), S_OK);
    // Callers see the stored width less a margin of 10: the default 100 reads as 90. Setting adds
    // the margin again, so 120 is stored as 130.
    EXPECT_EQ(width, 90);
    ASSERT_EQ(mgr->SetColumnWidth(0, 3, 120), S_OK);
    EXPECT_EQ(mgr->GetColumnWidth(0, 3, &width), S_OK);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(mgr->ColumnWidths()[3], 130);

    // The width travels with its data column. After the move, view position 6 shows data column 3
    // with 120, and position 3 shows data column 4 with the untouched 90.
    ASSERT_EQ(mgr->MoveColumn(0, 3, 6), S_OK);
    EXPECT_EQ(mgr->GetColumnWidth(0, 6, &width), S_OK);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(mgr->GetColumnWidth(0, 3, &width), S_OK);
    EXPECT_EQ(width, 90);
}

// One SetColumnWidth call on a table of four columns. A setResult other than S_OK also demands
// that no stored width changed.
struct WidthCase {
    const char* name;
    int viewColumn;
    int width;
    HRESULT setResult;
};

class ColumnWidthLimits : public ManagerFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ColumnWidthLimits, OutOfRangeStoresNothing)
{
    Open(4);
    // A copy, not a reference, so that it still holds the old widths after the call.
    const std::vector<int32_t> before = mgr->ColumnWidths();
    EXPECT_EQ(mgr->SetColumnWidth(0, GetParam().viewColumn, GetParam().width), GetParam().setResult);
    if (GetParam().setResult != S_OK) {
        EXPECT_EQ(mgr->ColumnWidths(), before);
    }
}

// Bad positions give E_FAIL and bad widths E_INVALIDARG. The limits apply to the stored value,
// which is the width plus 10: 0 is stored as 10 and accepted, -11 would become -1, and INT32_MAX
// plus 10 does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnWidthLimits,
                         ::testing::Values(WidthCase{"LastColumn", 3, 0, S_OK}, WidthCase{"PastTheEnd", 4, 50, E_FAIL},
                                           WidthCase{"Negative", -1, 50, E_FAIL},
                                           WidthCase{"NarrowerThanTheMargin", 1, -11, E_INVALIDARG},
                                           WidthCase{"Overflowing", 1, INT32_MAX, E_INVALIDARG}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Manager, WidthsWithoutDataColumnsAreTheDefault)
{
    int width = 0;
    // With no columns yet, any position answers the plain default: 100, not the 90 that a stored
    // default width would read as.
    EXPECT_EQ(mgr->GetColumnWidth(0, 2, &width), S_OK);
    EXPECT_EQ(width, 100);
    // Accepted without effect, as there is no column to hold the width.
    EXPECT_EQ(mgr->SetColumnWidth(0, 2, 50), S_OK);
    EXPECT_TRUE(mgr->ColumnWidths().empty());
    Open(3);
    // Once columns exist, positions are checked: three columns allow 0 to 2.
    EXPECT_EQ(mgr->GetColumnWidth(0, 3, &width), E_FAIL);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(mgr->GetColumnWidth(0, 0, nullptr), E_POINTER);
}

TEST_F(Manager, MoveColumnChecksBothPositions)
{
    Open(4);
    // The two positions fail with different codes: E_FAIL for a bad source, E_INVALIDARG for a bad
    // target. Four columns allow 0 to 3 for both, and a refused move leaves the order as it was.
    EXPECT_EQ(mgr->MoveColumn(0, 4, 0), E_FAIL);
    EXPECT_EQ(mgr->MoveColumn(0, -1, 0), E_FAIL);
    EXPECT_EQ(mgr->MoveColumn(0, 0, 4), E_INVALIDARG);
    EXPECT_EQ(mgr->MoveColumn(0, 0, -1), E_INVALIDARG);
    EXPECT_EQ(mgr->ColumnOrder(), Iota(4));
    // The column is taken out and inserted at the target, not swapped: 3 leaves 0 1 2 3 and enters
    // at position 1, which shifts 1 and 2 to the right.
    EXPECT_EQ(mgr->MoveColumn(0, 3, 1), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{0, 3, 1, 2}));
    EXPECT_EQ(mgr->MoveColumn(0, 2, 2), S_OK);
    EXPECT_EQ(mgr->ColumnOrder(), (std::vector<int32_t>{0, 3, 1, 2}));
    // The two lookups are inverse within the order: position 1 shows data column 3, and data
    // column 3 stands at position 1.
    EXPECT_EQ(mgr->ViewToDataColumn(1), 3);
    EXPECT_EQ(mgr->DataToViewColumn(3), 1);
    // Outside the order they differ: an unknown view column is returned unchanged, while a data
    // column that is not shown falls back to position 0.
    EXPECT_EQ(mgr->ViewToDataColumn(9), 9);
    EXPECT_EQ(mgr->DataToViewColumn(9), 0);
}

// One grid call through the manager and what the owner should see.
struct PassCase {
    const char* name;
    // Takes the manager as an argument because the cases are built when the tests are registered,
    // before a fixture and its manager exist.
    std::function<HRESULT(TVF_TableViewMgr&)> call;
    OwnerCall expected;
};

class PassThrough : public ManagerFixture, public ::testing::WithParamInterface<PassCase> {
protected:
    void SetUp() override
    {
        Open(5);
        ASSERT_EQ(mgr->MoveColumn(0, 1, 4), S_OK); // view 1..4 show data 2 3 4 1
        // Opening the table may already have asked the owner, so the count restarts here and the
        // test can demand exactly one call.
        owner.calls = 0;
    }
};

TEST_P(PassThrough, TranslatesTheViewColumn)
{
    ASSERT_EQ(GetParam().call(*mgr), S_OK);
    // One grid call must reach the owner once, neither answered by the manager itself nor
    // repeated.
    ASSERT_EQ(owner.calls, 1);
    const OwnerCall& want = GetParam().expected;
    EXPECT_EQ(owner.last.operation, want.operation);
    EXPECT_EQ(owner.last.grid, want.grid);
    EXPECT_EQ(owner.last.row, want.row);
    EXPECT_EQ(owner.last.column, want.column);
    EXPECT_EQ(owner.last.extra, want.extra);
    ASSERT_EQ(owner.last.runs.size(), want.runs.size());
    for (size_t i = 0; i < want.runs.size(); ++i) {
        EXPECT_EQ(owner.last.runs[i].column, want.runs[i].column) << i;
        EXPECT_EQ(owner.last.runs[i].firstRow, want.runs[i].firstRow) << i;
        EXPECT_EQ(owner.last.runs[i].endRow, want.runs[i].endRow) << i;
    }
}

// Builds the expected owner call. A -1 stands for a field that the operation does not carry, such
// as the row and column of GetTableTitle.
OwnerCall Want(const char* operation, int grid, int row, int column, int extra = -1,
               std::vector<TableCellRun> runs = {})
{
    return OwnerCall{operation, grid, row, column, extra, std::move(runs)};
}

// Three selection runs with view columns 1, 4 and 7. In the order 0 2 3 4 1 they become data
// columns 2 and 1, while 7 lies beyond the order and stays. The row bounds are not translated.
const TableCellRun kRuns[] = {{1, 2, 5}, {4, 0, 1}, {7, 3, 4}};

// Each case pairs a call in view columns with the call the owner should get in data columns. Extra
// low bits in the grid id pass through: Main is 8, so Main | 0x2 arrives as 10. For OnCommand the
// second argument arrives as extra, so (12, 1, 2, 4, 0) becomes grid 12, row 2, column 1, extra 1.
// A toggle value of 1 is widened to 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Calls, PassThrough,
    ::testing::Values(
        PassCase{"CellText",
                 [](TVF_TableViewMgr& m) {
                     KVT::String text;
                     return m.GetCellText(TableGridId::Main, 2, 1, &text);
                 },
                 Want("GetCellText", 8, 2, 2)},
        PassCase{"CellFlags",
                 [](TVF_TableViewMgr& m) {
                     int flags = 0;
                     return m.GetCellFlags(TableGridId::Second, 0, 4, &flags);
                 },
                 Want("GetCellFlags", 16, 0, 1)},
        PassCase{"RowLabelColumnStays",
                 [](TVF_TableViewMgr& m) {
                     // The move shifted positions 1 to 4, so position 0 still shows data column 0.
                     int flags = 0;
                     return m.GetCellFlags(TableGridId::Main, 3, 0, &flags);
                 },
                 Want("GetCellFlags", 8, 3, 0)},
        PassCase{"ColumnBeyondTheOrderStays",
                 [](TVF_TableViewMgr& m) {
                     // The order has five entries, so position 7 has no translation and reaches
                     // the owner as 7.
                     KVT::String text;
                     return m.GetCellText(TableGridId::Main, 1, 7, &text);
                 },
                 Want("GetCellText", 8, 1, 7)},
        PassCase{"SourceNameUnchanged",
                 [](TVF_TableViewMgr& m) {
                     KVT::String name;
                     return m.GetSourceName(TableGridId::Second, &name);
                 },
                 Want("GetSourceName", 16, -1, -1)},
        PassCase{"TableTitleUnchanged",
                 [](TVF_TableViewMgr& m) {
                     KVT::String title;
                     return m.GetTableTitle(TableGridId::Main, &title);
                 },
                 Want("GetTableTitle", 8, -1, -1)},
        PassCase{"CellClick", [](TVF_TableViewMgr& m) { return m.OnCellClick(TableGridId::Main | 0x2, 3, 2); },
                 Want("OnCellClick", 10, 3, 3)},
        PassCase{"CellEdited", [](TVF_TableViewMgr& m) { return m.OnCellEdited(TableGridId::Main, 1, 3, L"x"); },
                 Want("OnCellEdited", 8, 1, 4)},
        PassCase{"ClearCommand", [](TVF_TableViewMgr& m) { return m.OnCommand(12, 1, 2, 4, 0); },
                 Want("OnCommand", 12, 2, 1, 1)},
        PassCase{"ToggleTrueIsAllBits",
                 [](TVF_TableViewMgr& m) { return m.OnShowLatestRowToggled(TableGridId::Main, 1); },
                 Want("OnShowLatestRowToggled", 8, -1, -1, 0xFFFF)},
        PassCase{"ToggleFalse", [](TVF_TableViewMgr& m) { return m.OnShowLatestRowToggled(TableGridId::Main, 0); },
                 Want("OnShowLatestRowToggled", 8, -1, -1, 0)},
        PassCase{"SelectionRunsEachTranslated",
                 [](TVF_TableViewMgr& m) { return m.OnSelectionChanged(TableGridId::Main | 0x1, kRuns, 3); },
                 Want("OnSelectionChanged", 9, -1, -1, 3, {{2, 2, 5}, {1, 0, 1}, {7, 3, 4}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Manager, BeforeTheFirstRefreshTheOwnerIsNotAsked)
{
    owner.columns = 5;
    ASSERT_EQ(mgr->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), owner.Rows(), owner.Handler(), nullptr),
              S_OK);
    int flags = 0;
    // CreateView has already built the column order, but until a Refresh the manager answers cell
    // queries itself: the flags are 1 and the owner is not called.
    EXPECT_EQ(mgr->GetCellFlags(TableGridId::Main, 1, 1, &flags), S_OK);
    EXPECT_EQ(flags, 1);
    // Filled beforehand so that the length check proves the text was cleared and not just left
    // alone.
    KVT::String text(L"stale");
    EXPECT_EQ(mgr->GetCellText(TableGridId::Main, 1, 1, &text), S_OK);
    EXPECT_EQ(text.Length(), 0);
    const TableCellRun empty{0, 0, 0};
    // Actions are also answered with S_OK and dropped at this stage, although the owner did supply
    // a handler.
    EXPECT_EQ(mgr->OnSelectionChanged(TableGridId::Main, &empty, 1), S_OK);
    EXPECT_EQ(mgr->OnCellClick(TableGridId::Main, 1, 1), S_OK);
    EXPECT_EQ(owner.calls, 0);
    // The column count is not about data columns: it always reaches the owner.
    int count = 0;
    EXPECT_EQ(mgr->GetColumnCount(TableGridId::Main, &count), S_OK);
    EXPECT_EQ(count, 5);
}

TEST_F(Manager, WithoutAnOwnerHandlerActionsStopAtTheManager)
{
    owner.columns = 3;
    ASSERT_EQ(mgr->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), owner.Rows(), nullptr, nullptr), S_OK);
    // Refreshed first, so that the missing handler is what stops the actions below and not the
    // missing refresh.
    ASSERT_EQ(mgr->Refresh(0), S_OK);
    // Clears calls made while creating and refreshing, leaving the two actions as the only
    // possible source of a count.
    owner.calls = 0;
    EXPECT_EQ(mgr->OnCellClick(TableGridId::Main, 1, 1), S_OK);
    EXPECT_EQ(mgr->OnCommand(TableGridId::Main, 2, 1, 1, 0), S_OK);
    EXPECT_EQ(owner.calls, 0);
}

} // namespace
