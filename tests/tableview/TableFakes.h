// Fakes for the table view manager's tests: an owner that records what reaches it, a table window that
// records what the manager forwards, and helpers for layout blocks.
#pragma once

#include "core/BinIStream.h"
#include "core/BinOStream.h"
#include "tableview/TVF_TableViewMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tablefakes {

using Bytes = std::vector<uint8_t>;

// Keeps the low 32 bits of the value and lists them low byte first: 1337 gives 39 05 00 00. The
// wide parameter takes signed and unsigned fields alike, so -1 gives FF FF FF FF and 0x80000000
// gives 00 00 00 80.
inline Bytes Le32(int64_t value)
{
    const auto v = static_cast<uint32_t>(value);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Four bytes per value with nothing between them, so Block({2, 0, 1337}) is 12 bytes long.
inline Bytes Block(std::initializer_list<int64_t> values)
{
    Bytes all;
    for (int64_t v : values) {
        const Bytes part = Le32(v);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The last call that reached the owner.
struct OwnerCall {
    std::string operation;
    // An index stays -1 when the call had none to give. For OnSelectionChanged and OnCellClick
    // this holds their flags argument instead.
    int grid = -1;
    int row = -1;
    int column = -1;
    // OnSelectionChanged puts its number of runs here.
    int extra = -1; // kind, or the toggle state
    std::vector<TableCellRun> runs;
};

// The table's owner: data manager, row information and handler in one, not reference counted.
class FakeOwner : public ITableDataManager, public ITableStoredRowInfo, public ITableUserActionHandler {
public:
    int columns = 0;
    // Counts recorded calls only: GetColumnCount and GetRowCount change neither this nor the last
    // call.
    int calls = 0;
    OwnerCall last;

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count is a constant because the fixture holds the owner as a plain member; Release must
    // not delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP GetCellText(int grid, int row, int column, KVT::String* text) override
    {
        Record("GetCellText", grid, row, column);
        *text = KVT::String(L"owner");
        return S_OK;
    }
    STDMETHODIMP GetCellFlags(int grid, int row, int column, int* flags) override
    {
        Record("GetCellFlags", grid, row, column);
        *flags = TableCellFlags::Highlighted;
        return S_OK;
    }
    STDMETHODIMP GetColumnCount(int, int* count) override
    {
        *count = columns;
        return S_OK;
    }
    STDMETHODIMP GetSourceName(int grid, KVT::String* name) override
    {
        Record("GetSourceName", grid, -1, -1);
        *name = KVT::String(L"source");
        return S_OK;
    }
    STDMETHODIMP GetTableTitle(int grid, KVT::String* title) override
    {
        Record("GetTableTitle", grid, -1, -1);
        *title = KVT::String(L"title");
        return S_OK;
    }
    STDMETHODIMP GetRowCount(int, int* count) override
    {
        *count = 5;
        return S_OK;
    }
    STDMETHODIMP OnSelectionChanged(int flags, const TableCellRun* runs, int count) override
    {
        Record("OnSelectionChanged", flags, -1, -1, count);
        // The runs are copied, so a test can read them after the caller's array is gone. This has
        // to follow Record, which replaces the last call and leaves its runs empty.
        last.runs.assign(runs, runs + count);
        return S_OK;
    }
    STDMETHODIMP OnCellClick(int flags, int row, int column) override
    {
        Record("OnCellClick", flags, row, column);
        return S_OK;
    }
    STDMETHODIMP OnCellEdited(int grid, int row, int column, KVT::String) override
    {
        Record("OnCellEdited", grid, row, column);
        return S_OK;
    }
    STDMETHODIMP OnCommand(int grid, int kind, int row, int column, int) override
    {
        Record("OnCommand", grid, row, column, kind);
        return S_OK;
    }
    STDMETHODIMP OnShowLatestRowToggled(int grid, VARIANT_BOOL on) override
    {
        // VARIANT_TRUE is -1, the same as "not given"; as an unsigned 16-bit number it is recorded
        // as 65535, and VARIANT_FALSE as 0.
        Record("OnShowLatestRowToggled", grid, -1, -1, static_cast<uint16_t>(on));
        return S_OK;
    }

    // The three accessors return the same object under different interfaces, so one counter and
    // one last call cover them all.
    ITableDataManager* Data() { return this; }
    ITableStoredRowInfo* Rows() { return this; }
    ITableUserActionHandler* Handler() { return this; }

private:
    // Replaces the whole record, so no field or run of an earlier call can be mistaken for part of
    // this one.
    void Record(const char* operation, int grid, int row, int column, int extra = -1)
    {
        ++calls;
        last = OwnerCall{operation, grid, row, column, extra, {}};
    }
};

// What the fake window saw; shared with the test so that it outlives the window.
struct WindowLog {
    // Created minus destroyed is the number of windows still alive on this log.
    int created = 0;
    int destroyed = 0;
    int columnCount = 0; // the renderer's count: data columns exist above 1
    // One entry per forwarded call in order of arrival, the operation's name and then its
    // arguments, such as "SelectRows 0 2 5".
    std::vector<std::string> calls;
    // The arguments of the latest window; each new one overwrites them.
    TableWindowArgs args;
    ITableDataManager* boundData = nullptr;
    ITableUserActionHandler* boundHandler = nullptr;
    // The result of every logged call that returns one. Set a failure code to see how the manager
    // handles it; the call is logged all the same.
    HRESULT answer = S_OK;
};

class FakeWindow : public TableWindow {
public:
    // The parameter has been moved from by the time the body runs, so the count goes through the
    // member. The log must not be null.
    explicit FakeWindow(std::shared_ptr<WindowLog> log) : log_(std::move(log)) { ++log_->created; }
    ~FakeWindow() override { ++log_->destroyed; }

    HRESULT Initialise(int32_t options, IUnknown*, ITableDataManager* data, ITableUserActionHandler* handler,
                       ITableStoredRowInfo*, IUnknown*) override
    {
        log_->boundData = data;
        log_->boundHandler = handler;
        return Log("Initialise " + std::to_string(options));
    }
    void SetLayout(int x, int y, int cx, int cy, int label, int width, int second) override
    {
        // The configured answer is dropped here, since this operation returns nothing.
        Log("SetLayout " + Join({x, y, cx, cy, label, width, second}));
    }
    HRESULT UpdateCounts(int n) override
    {
        // Stored even when the answer is a failure, so HasDataColumns follows the last count sent.
        log_->columnCount = n;
        return Log("UpdateCounts " + std::to_string(n));
    }
    HRESULT RefreshCell(int row, int column) override { return Log("RefreshCell " + Join({row, column})); }
    HRESULT SelectRows(int grid, int first, int end) override { return Log("SelectRows " + Join({grid, first, end})); }
    HRESULT SelectCells(int grid, int column, int first, int end) override
    {
        return Log("SelectCells " + Join({grid, column, first, end}));
    }
    HRESULT SetOptions(int32_t options) override { return Log("SetOptions " + std::to_string(options)); }
    HRESULT AddToLedgerix() override { return Log("AddToLedgerix"); }
    HRESULT ShowRow(int grid, int row) override { return Log("ShowRow " + Join({grid, row})); }
    HRESULT SetShowLatestRow(bool on) override { return Log(std::string("SetShowLatestRow ") + (on ? "1" : "0")); }
    HRESULT ExportCsv(KVT::String*) override { return Log("ExportCsv"); }
    bool HasDataColumns() const override { return log_->columnCount > 1; }

private:
    static std::string Join(std::initializer_list<int> values)
    {
        std::string out;
        for (int v : values)
            out += (out.empty() ? "" : " ") + std::to_string(v);
        return out;
    }
    HRESULT Log(std::string call)
    {
        log_->calls.push_back(std::move(call));
        return log_->answer;
    }
    std::shared_ptr<WindowLog> log_;
};

// The returned factory holds its own share of the log, so all windows it makes, one after another,
// write to the same log.
inline TableWindowFactory FakeWindows(std::shared_ptr<WindowLog> log)
{
    return [log](const TableWindowArgs& args) -> std::unique_ptr<TableWindow> {
        log->args = args;
        return std::make_unique<FakeWindow>(log);
    };
}

// A made-up handle that only has to be non-null; the fake window never uses a parent.
inline HWND SomeParent() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)); }

// A manager (one reference held by the fixture) on the fake window class with the fake owner.
class ManagerFixture : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so the log exists before it is
    // handed to the factory.
    ManagerFixture() : log(std::make_shared<WindowLog>()), mgr(new TVF_TableViewMgr(FakeWindows(log)))
    {
        mgr->AddRef();
    }
    // The manager is released while the owner and the log still exist, as members are destroyed
    // only after this body.
    ~ManagerFixture() override { mgr->Release(); }

    // Opens a window over an owner of n columns and shows them.
    void Open(int n)
    {
        // Set before the manager is refreshed, since the count is what the owner answers when
        // asked for its columns.
        owner.columns = n;
        ASSERT_EQ(mgr->CreateView(0, SomeParent(), nullptr, nullptr, owner.Data(), owner.Rows(), owner.Handler(),
                                  nullptr),
                  S_OK);
        ASSERT_EQ(mgr->Refresh(0), S_OK);
    }

    // Returns the result unchecked, and lets exceptions through, so that tests can examine refused
    // blocks.
    HRESULT Load(const Bytes& block)
    {
        std::stringbuf buffer(ToString(block));
        KVT::BinIStream in(&buffer);
        return mgr->LoadLayout(0, &in);
    }

    Bytes Save()
    {
        std::stringbuf buffer;
        KVT::BinOStream out(&buffer);
        // ASSERT_EQ would not compile here, because it returns without a value; after a failure
        // the bytes written so far are still returned.
        EXPECT_EQ(mgr->SaveLayout(0, &out), S_OK);
        const std::string text = buffer.str();
        return Bytes(text.begin(), text.end());
    }

    std::shared_ptr<WindowLog> log;
    FakeOwner owner;
    TVF_TableViewMgr* mgr;
};

// Without a value, or with a negative one, counts up from zero: Iota(3) is 0, 1, 2. Otherwise
// repeats the value: Iota(3, 7) is 7, 7, 7.
inline std::vector<int32_t> Iota(int n, int32_t value = -1)
{
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(value < 0 ? i : value);
    return out;
}

} // namespace tablefakes
