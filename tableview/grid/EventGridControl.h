// The grid of a table window: publishes its column events to observers and forwards edits, commands
// and cell clearing to the action handler; its keys move and extend the selection.
#pragma once

#include "hostframework/HFWSubject.h"
#include "tableview/grid/GridControl.h"

namespace TVF_Grid {

// Events published through the subject; the payload words follow the id.
inline constexpr HostId GridEventColumnWidthChanged = 0x80140007; // {column, width}
inline constexpr HostId GridEventColumnMoved = 0x8014000a;        // {from, to}
inline constexpr HostId GridEventFirstColumnChanged = 0x8014000b; // {column}
inline constexpr HostId GridEventBackgroundClicked = 0x8014000d;  // {}

class EventGridControl : public GridControl, public HFWSubject {
public:
    // The host's subject registry unless another is given.
    explicit EventGridControl(owl::TWindow* parent);
    EventGridControl(owl::TWindow* parent, ISubjectRegistry* registry);
    // The windows go while the whole object still answers their messages.
    ~EventGridControl() override;

    void OnFirstColumnChanged(int column, int columnBase) override;
    void OnColumnWidthChanged(int column, int columnBase, int width) override;
    void OnColumnMoved(int from, int fromBase, int to, int toBase) override;
    void OnBackgroundClick() override;
    void OnCellEdited(int row, int rowBase, int column, int columnBase, const KVT::String& text) override;
    void OnCommand(int kind, int row, int rowBase, int column, int columnBase, int index) override;
    void OnClearCell(int code, int row, int rowBase, int column, int columnBase) override;
    bool HandleKey(UINT key, UINT repeatCount, UINT flags) override;

private:
    // A handler is bound and the grid has data columns.
    bool MayCallHandler() const { return Handler() != nullptr && HasDataColumns(); }
    void Publish(HostId id, std::initializer_list<LONG_PTR> words);
    // The navigation keys of the keyboard table; false for any other key.
    bool MoveByKey(UINT key, bool shift);
    void ClearSelectedCells();
};

} // namespace TVF_Grid
