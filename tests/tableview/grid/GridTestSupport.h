// A grid in a headless window: a table whose cells, flags and row count a test sets, a handler that
// records every call as text, and a subject registry that records the published events.
#pragma once

#include "platform/Windows.h"
#include "platform/gdi/Text.h"
#include "platform/win32/Input.h"
#include "tableview/grid/EventGridControl.h"
#include "tableview/grid/GridColumn.h"
#include "tableview/grid/GridFrame.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gridtest {

// Surrounds a real grid with fakes and turns the calls it makes into text. GridFixture::Make binds
// the grid to the table, handler and registry members, creates the windows, sets the row count and
// clears both logs, so a test sees just what its own steps cause. Clicks go through CellPoint and
// At to screen points, and the recorders' strings are then compared. Recorded text keeps the low
// byte of each character, which suits ASCII, and a null text gives an empty string.
inline std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Cells of one table: flags and texts per (row, column), everything else 0 and "".
class FakeTable : public ITableDataManager {
public:
    std::map<std::pair<int, int>, int> flags;
    std::map<std::pair<int, int>, std::wstring> texts;

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count stays 1 and Release deletes nothing, because the fixture holds the object as a
    // member.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetCellText(int, int row, int column, KVT::String* text) override
    {
        const auto it = texts.find({row, column});
        *text = KVT::String(it != texts.end() ? it->second.c_str() : L"");
        return S_OK;
    }
    STDMETHODIMP GetCellFlags(int, int row, int column, int* out) override
    {
        const auto it = flags.find({row, column});
        *out = it != flags.end() ? it->second : 0;
        return S_OK;
    }
    // Answers 0, as the columns in these tests come from AddColumns and not from the table.
    STDMETHODIMP GetColumnCount(int, int* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetSourceName(int, KVT::String*) override { return S_OK; }
    STDMETHODIMP GetTableTitle(int, KVT::String*) override { return S_OK; }
};

// Every call as one line, e.g. "select 9 {2,3,4}", "click 9 3 2", "edited 8 3 2 a", "command 10 1 2 1 0".
class RecordingHandler : public ITableUserActionHandler {
public:
    std::vector<std::string> calls;
    // What OnCommand returns. After a delete, S_FALSE makes the grid go on to report an empty
    // edit.
    HRESULT commandAnswer = S_OK;

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // One line for the whole selection with a brace for each run: rows 3 to 6 in columns 2 and 3
    // give "select 9 {2,3,7} {3,3,7}". A count of 0 leaves just the flags.
    STDMETHODIMP OnSelectionChanged(int flags, const TableCellRun* runs, int count) override
    {
        std::string call = "select " + std::to_string(flags);
        for (int i = 0; i < count; ++i)
            call += " {" + std::to_string(runs[i].column) + "," + std::to_string(runs[i].firstRow) + "," +
                    std::to_string(runs[i].endRow) + "}";
        calls.push_back(call);
        return S_OK;
    }
    STDMETHODIMP OnCellClick(int flags, int row, int column) override
    {
        calls.push_back("click " + std::to_string(flags) + " " + std::to_string(row) + " " + std::to_string(column));
        return S_OK;
    }
    STDMETHODIMP OnCellEdited(int grid, int row, int column, KVT::String text) override
    {
        calls.push_back("edited " + std::to_string(grid) + " " + std::to_string(row) + " " + std::to_string(column) +
                        " " + Narrow(text.c_str()));
        return S_OK;
    }
    STDMETHODIMP OnCommand(int grid, int kind, int row, int column, int index) override
    {
        calls.push_back("command " + std::to_string(grid) + " " + std::to_string(kind) + " " + std::to_string(row) +
                        " " + std::to_string(column) + " " + std::to_string(index));
        return commandAnswer;
    }
    // VARIANT_TRUE is -1, so switching on is recorded as "latest 8 -1" and switching off as
    // "latest 8 0".
    STDMETHODIMP OnShowLatestRowToggled(int grid, VARIANT_BOOL on) override
    {
        calls.push_back("latest " + std::to_string(grid) + " " + std::to_string(on));
        return S_OK;
    }
};

// Published events as "id word word ...", in hex for the id.
class RecordingRegistry : public ISubjectRegistry {
public:
    std::vector<std::string> events;

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Values, attachments and removals are accepted without a trace; only Raise adds to the
    // events.
    STDMETHODIMP SetValue1(ISubject*, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetValue2(ISubject*, LONG_PTR) override { return S_OK; }
    STDMETHODIMP Raise(ISubject*, HostId id, const HFWParameterBlock* params) override
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", id);
        std::string event = hex;
        // A null block gives the id alone. Id 0x1a with the words 3 and 4 becomes "1a 3 4".
        for (ULONG i = 0; params != nullptr && i < params->count; ++i)
            event += " " + std::to_string(params->words[i]);
        events.push_back(event);
        return S_OK;
    }
    STDMETHODIMP Attach(ISubject*, IObserver*, HostId, LONG_PTR) override { return S_OK; }
    STDMETHODIMP RemoveSubject(ISubject*) override { return S_OK; }
    STDMETHODIMP DetachObserver(IObserver*) override { return S_OK; }
};

// Tests fill this with designated initializers, which must follow the order of the fields, so
// reordering them can break callers. By default the columns take 5 * 50 = 250 pixels and the
// labels 60, which fits into the width of 400.
struct GridShape {
    int rows = 10;
    std::vector<int> widths = {50, 50, 50, 50, 50};
    int width = 400;
    int height = 300;
    int labelWidth = 60;
    bool wholeRows = false;
    bool editable = false;
};

// A popup parent at the screen origin with one grid filling it; fixed-metric fonts (13 pixels high).
class GridFixture : public testing_support::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        platform::ResetInputState();
        platform::UseFixedMetricFont(true);
    }
    void TearDown() override
    {
        // The grid was built on a raw pointer to the parent, so it goes first, and both go before
        // the base class tears down.
        grid.reset();
        parent.reset();
        platform::ResetInputState();
        platform::UseFixedMetricFont(false);
        WindowFixture::TearDown();
    }

    // Builds and shows the grid; columns are titled "C1", "C2", ... beforeCreate runs before the
    // windows exist.
    void Make(const GridShape& shape, const std::function<void()>& beforeCreate = {})
    {
        // A test may call Make again, and the old grid must be gone before the next line destroys
        // its parent.
        grid.reset();
        parent = std::make_unique<owl::TWindow>(nullptr);
        parent->GetWindowAttr().Style = WS_POPUP | WS_VISIBLE;
        parent->GetWindowAttr().W = shape.width;
        parent->GetWindowAttr().H = shape.height;
        grid = std::make_unique<TVF_Grid::EventGridControl>(parent.get(), &registry);
        grid->GetWindowAttr().W = shape.width;
        grid->GetWindowAttr().H = shape.height;
        grid->wholeRowSelection = shape.wholeRows;
        grid->editable = shape.editable;
        grid->columnsResizable = true;
        // The 8 comes back as the grid number in the recorded edited and latest lines.
        grid->Bind(8, 8, &table, nullptr, &handler, nullptr);
        grid->CreateSelection();
        AddColumns(shape.widths);
        if (beforeCreate)
            beforeCreate();
        ASSERT_TRUE(parent->Create());
        grid->RowLabels().SetConfiguredWidth(shape.labelWidth);
        grid->MoveWindow(0, 0, shape.width, shape.height, true);
        // The first number is the row after the last, with rows starting at 1: 10 rows give 11,
        // and 0 rows give 1.
        grid->SetRowCount(shape.rows + 1, 1);
        // Queued messages are handled before the logs are cleared, so calls from the setup do not
        // end up in a test's list.
        Pump();
        handler.calls.clear();
        registry.events.clear();
    }
    void AddColumns(const std::vector<int>& widths)
    {
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const std::wstring title = L"C" + std::to_wstring(i + 1);
            Pane().AppendColumn(std::make_unique<TVF_Grid::UniformGridColumn>(*grid, static_cast<int>(i),
                                                                              KVT::String(title.c_str()), widths[i]));
        }
        // Also one past the last: five widths give 6, and no widths give 1.
        grid->SetColumnEnd({static_cast<int>(widths.size()) + 1, 1});
    }

    TVF_Grid::GridPane& Pane() { return grid->Pane(); }
    TVF_Grid::GridSelection& Selection() { return *grid->Selection(); }

    static void Pump()
    {
        MSG msg;
        // PeekMessageW returns at once when the queue is empty, where GetMessageW would wait for
        // another message.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // A screen point from a point in a window's client area.
    static POINT At(HWND window, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    // The centre of a cell (table row and column) in the pane.
    POINT CellPoint(int row, int column)
    {
        const TVF_Grid::GridColumn& c = Pane().Column(column - 1);
        // Subtracting both origins keeps the point right in a scrolled pane, but the cell must be
        // in view to be hit. With a row height of 16 and no scroll, row 3 gives y = 2 * 16 + 8 =
        // 40.
        return At(Pane().GetHandle(), c.left - Pane().HorizontalOrigin() + c.width / 2,
                  (row - 1) * Pane().RowHeight() - Pane().VerticalOrigin() + 8);
    }
    void ClickCell(int row, int column, platform::MouseButton button = platform::MouseButton::Left)
    {
        platform::Click(CellPoint(row, column), button);
    }

    // Members are destroyed in reverse order, so the grid and its parent go before the table,
    // handler and registry that the grid was given.
    FakeTable table;
    RecordingHandler handler;
    RecordingRegistry registry;
    std::unique_ptr<owl::TWindow> parent;
    std::unique_ptr<TVF_Grid::EventGridControl> grid;
};

} // namespace gridtest
