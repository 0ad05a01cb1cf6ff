// In-place editing in the cell pane.
#include "platform/ctl/ComboBox.h"
#include "platform/win32/Focus.h"
#include "tableview/grid/GridControl.h"
#include "tableview/grid/GridEditors.h"
#include "tableview/grid/GridPane.h"
#include "tableview/grid/GridSelection.h"

#include <string>

namespace TVF_Grid {

owl::TWindow* GridPane::EditorWindow() const { return editor_ != nullptr ? &editor_->Window() : nullptr; }

// Takes a pane position and builds the cell data, the cell kind and then the editor, because
// CreateEditor needs the first two. A cell without a rectangle answers false before DiscardEditor
// is reached, so a running edit stays as it is.
bool GridPane::BeginEdit(int row, int column, unsigned key)
{
    owl::TRect rect;
    if (!CellRect(row, column, rect))
        return false;
    const int rowBase = grid_.RowBase();
    const int columnBase = grid_.ColumnBase();
    const int tableRow = row + rowBase;
    const int tableColumn = column + columnBase;
    // The old editor goes before its cell data does.
    DiscardEditor();
    editData_ = grid_.CreateCellData(tableRow, rowBase, tableColumn, columnBase);
    const int flags = grid_.GetCellFlags(tableRow, rowBase, tableColumn, columnBase);

    // An editable grid gets a plain text editor. Flag 0x8 gives a list of the grid's choices even
    // when the grid is not editable, replacing the GridText made just before. Flag 0x80 overwrites
    // the value in the cell data before the editor is built from it. With neither, cellKind_ stays
    // null and the edit is refused below.
    if (grid_.editable || (flags & 0x8) != 0) {
        cellKind_ = std::make_unique<GridText>();
        if ((flags & 0x80) != 0 && editData_ != nullptr)
            editData_->SetValue(KVT::String());
        if ((flags & 0x8) != 0) {
            if (GridSelection* selection = grid_.Selection())
                selection->ClearAnchor();
            auto list = std::make_unique<GridStringList>();
            for (const auto& [id, text] : grid_.Choices())
                list->Add(text);
            cellKind_ = std::move(list);
        }
    }
    if (cellKind_ == nullptr || editData_ == nullptr) {
        DiscardEditor();
        return false;
    }

    editor_.reset(cellKind_->CreateEditor(*this, *editData_));
    owl::TWindow& window = editor_->Window();
    if (window.GetHandle() == nullptr) {
        window.Create();
        alias_ = std::make_unique<ControlAlias>(*this, row, column);
        SendMessageW(window.GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(grid_.CellFont().GetHandle()), FALSE);
    }
    editRow_ = row;
    editColumn_ = column;
    window.SetFocus();
    window.Show(SW_SHOW);
    // The height of a combo box window includes its dropped list, hence five cell heights. A cell
    // 20 pixels high gives list items of 16, a closed field of 20 and a window of 100.
    if (editor_->IsDropDown()) {
        const int height = rect.Height();
        SendMessageW(window.GetHandle(), CB_SETITEMHEIGHT, 0, height - 4);
        SendMessageW(window.GetHandle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
        rect.bottom = rect.top + 5 * height;
    }
    window.MoveWindow(rect, true);
    editor_->Transfer(false);

    // Has to follow Transfer(false), which would otherwise load the cell's value over the typed
    // character. Selecting the whole text makes Insert replace it; the caret then goes to 1,
    // behind the one character. The cast relies on an editor that is no drop-down being a TEdit.
    if (!editor_->IsDropDown() && key != 0) {
        if (const wchar_t typed = TypedKeyChar(key); typed != 0) {
            auto& edit = static_cast<owl::TEdit&>(window);
            const wchar_t text[2] = {typed, 0};
            if (!grid_.insertTypedKey)
                edit.SetSelection(0, -1);
            edit.Insert(text);
            edit.SetSelection(1, 1);
        }
    }

    if (!grid_.IsColumnVisible({tableColumn + 1, columnBase}))
        grid_.ScrollToColumn({tableColumn + 1, columnBase});
    if (!grid_.IsRowVisible({tableRow + 1, rowBase}))
        grid_.ScrollRowToBottom({tableRow + 1, rowBase});
    return true;
}

void GridPane::SaveEditor()
{
    if (editor_ != nullptr)
        editor_->Transfer(true);
}

// Copies text, row and column first because DiscardEditor resets them; the editor is already gone
// when the grid's handler runs. The text comes from editData_, so input still in the editor needs
// SaveEditor beforehand.
void GridPane::EndEdit()
{
    if (endingEdit_ || editor_ == nullptr)
        return;
    endingEdit_ = true;
    const KVT::String text = editData_ != nullptr ? editData_->GetText() : KVT::String();
    const int row = editRow_;
    const int column = editColumn_;
    DiscardEditor();
    // The handler takes table positions: the bases go back on the pane's row and column.
    grid_.OnCellEdited(row + grid_.RowBase(), grid_.RowBase(), column + grid_.ColumnBase(), grid_.ColumnBase(), text);
    if (GetHandle() != nullptr)
        SetFocus();
    endingEdit_ = false;
}

void GridPane::DiscardEditor()
{
    // Hiding and closing the editor moves the focus away from it; that must not end the edit again.
    const bool wasEnding = std::exchange(endingEdit_, true);
    if (editor_ != nullptr) {
        owl::TWindow& window = editor_->Window();
        if (window.GetHandle() != nullptr) {
            // Focus moves to the pane only if the editor holds it, so discarding does not take it
            // from another window.
            if (::GetFocus() == window.GetHandle() && GetHandle() != nullptr)
                SetFocus();
            window.Show(SW_HIDE);
            window.Destroy();
        }
    }
    editor_.reset();
    cellKind_.reset();
    alias_.reset();
    editData_.reset();
    editRow_ = editColumn_ = -1;
    // Puts back the earlier value instead of false: inside EndEdit the guard must stay on until
    // OnCellEdited has returned.
    endingEdit_ = wasEnding;
}

void GridPane::EditCellOnDblClick(int row, int column)
{
    if (editor_ != nullptr) {
        SaveEditor();
        EndEdit();
    }
    // Checked after the old edit has ended, so the counts are those its handler left behind.
    if (row >= 0 && row < rowCount_ && HasColumn(column))
        BeginEdit(row, column, 0);
}

void GridPane::MoveEditorToCell()
{
    if (editor_ == nullptr)
        return;
    owl::TRect rect;
    // A cell without a rectangle leaves the editor where it was.
    if (!CellRect(editRow_, editColumn_, rect))
        return;
    if (editor_->IsDropDown())
        rect.bottom = rect.top + 5 * rect.Height();
    editor_->Window().MoveWindow(rect, true);
}

} // namespace TVF_Grid
