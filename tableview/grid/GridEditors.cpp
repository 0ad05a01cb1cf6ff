/*
 * Draws text and choice cells and edits them in place with an edit box or a drop-down list. A cell
 * kind creates its editor, Transfer(false) fills that from the cell data and Transfer(true) writes
 * the value back. While the pane has an alias, AliasedControl passes it the editor's keys, focus
 * loss and double clicks, and the alias saves or ends the edit through the pane.
 */
#include "tableview/grid/GridEditors.h"

#include "platform/ctl/ComboBox.h"
#include "platform/win32/ControlStyles.h"
#include "platform/win32/VirtualKeys.h"
#include "tableview/grid/GridPane.h"

#include <vector>

namespace TVF_Grid {

// Cell kinds.

void GridStaticText::DrawCell(const CellData& data, owl::TDC& dc, const owl::TRect& rect)
{
    const KVT::String text = data.GetText();
    dc.ExtTextOut(rect.left, rect.top, ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(), text.Length());
}

GridItemControl* GridText::CreateEditor(GridPane& pane, CellData& data) { return new GridEditCtrl(pane, data); }

void GridStringList::DrawCell(const CellData& data, owl::TDC& dc, const owl::TRect& rect)
{
    // A number outside the list (also the unreadable-text number) draws an empty cell.
    const auto* number = dynamic_cast<const CellUint32Data*>(&data);
    const int32_t index = number != nullptr ? number->GetValue() : -1;
    const bool inList = index >= 0 && index < static_cast<int32_t>(strings_.size());
    const KVT::String text = inList ? strings_[static_cast<std::size_t>(index)] : KVT::String();
    // Empty text still paints, because the opaque rectangle clears whatever the cell showed
    // before.
    dc.ExtTextOut(rect.left, rect.top, ETO_OPAQUE | ETO_CLIPPED, &rect, text.c_str(), text.Length());
}

GridItemControl* GridStringList::CreateEditor(GridPane& pane, CellData& data)
{
    return new StringComboBox(pane, data, *this);
}

// The alias.

bool ControlAlias::KeyDown(UINT key)
{
    switch (key) {
    case VK_TAB:
    case VK_RETURN:
        // The value is stored before the edit ends; Esc skips the store, so the cell keeps its
        // data.
        pane_.SaveEditor();
        pane_.EndEdit();
        return true;
    case VK_ESCAPE: pane_.EndEdit(); return true;
    default: return false;
    }
}

void ControlAlias::LostFocus()
{
    pane_.SaveEditor();
    pane_.EndEdit();
}

void ControlAlias::DoubleClick() { pane_.EditCellOnDblClick(row_, column_); }

template <class Control>
template <class... Args>
AliasedControl<Control>::AliasedControl(GridPane& pane, CellData& data, Args&&... args)
    : Control(&pane, std::forward<Args>(args)...), GridItemControl(data), pane_(pane)
{}

template <class Control>
LRESULT AliasedControl<Control>::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    ControlAlias* alias = pane_.Alias();
    if (alias == nullptr)
        return Control::WindowProc(msg, wParam, lParam);
    switch (msg) {
    case WM_KEYDOWN:
        if (alias->KeyDown(static_cast<UINT>(wParam)))
            return 0; // the edit may be gone now
        break;
    // Tab's character arrives as a message separate from its key down, so it has to be swallowed
    // here as well.
    case WM_CHAR:
        if (alias->Char(static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_KILLFOCUS: {
        // The shared flag outlives the control, so it can still be read if the base handling
        // destroyed this object.
        const std::shared_ptr<bool> alive = this->AliveFlag();
        const LRESULT result = Control::WindowProc(msg, wParam, lParam);
        if (*alive)
            alias->LostFocus();
        return result;
    }
    // The control never sees the double click, so an edit box does not select a word.
    case WM_LBUTTONDBLCLK: alias->DoubleClick(); return 0;
    default: break;
    }
    return Control::WindowProc(msg, wParam, lParam);
}

// WindowProc's body is in this file, so other files can link only against the controls
// instantiated here.
template class AliasedControl<owl::TEdit>;
template class AliasedControl<owl::TComboBox>;

// The editors.

GridEditCtrl::GridEditCtrl(GridPane& pane, CellData& data)
    : AliasedControl<owl::TEdit>(pane, data, Id, L"", 0, 0, 0, 0, 0u, nullptr)
{
    // Without this flag the editor is not created along with the pane's window and needs its own
    // create call.
    this->ClearFlag(owl::wfAutoCreate);
}

void GridEditCtrl::Transfer(bool save)
{
    if (!save) {
        SetText(data_.GetText().c_str());
        return;
    }
    // Only string data takes text back; for other data the editor shows the text but saving
    // changes nothing.
    if (dynamic_cast<CellStringData*>(&data_) == nullptr)
        return;
    // One element more than MaxChars leaves room for the terminating zero.
    std::vector<wchar_t> buffer(MaxChars + 1, L'\0');
    GetText(buffer.data(), MaxChars + 1);
    data_.SetValue(KVT::String(buffer.data()));
}

StringComboBox::StringComboBox(GridPane& pane, CellData& data, const GridStringList& list)
    : AliasedControl<owl::TComboBox>(pane, data, Id, 0, 0, 0, 0, CBS_DROPDOWNLIST, static_cast<UINT>(TextLimit),
                                     nullptr),
      list_(list)
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_GROUP | WS_TABSTOP | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST;
    this->ClearFlag(owl::wfAutoCreate);
}

void StringComboBox::SetupWindow()
{
    // Entries need an existing window. They go in unsorted, in list order, so the selected index
    // equals the cell's number.
    AliasedControl<owl::TComboBox>::SetupWindow();
    for (const KVT::String& text : list_.Strings())
        AddString(text.c_str());
}

void StringComboBox::Transfer(bool save)
{
    auto* number = dynamic_cast<CellUint32Data*>(&data_);
    if (number == nullptr)
        return;
    if (save)
        number->SetNumber(GetSelIndex());
    else
        SetSelIndex(number->GetValue() >= 0 && number->GetValue() < GetCount() ? number->GetValue() : -1);
}

wchar_t TypedKeyChar(UINT key)
{
    if (key >= '0' && key <= '9')
        return static_cast<wchar_t>(key);
    // Letter key codes equal the upper-case characters, so 'Q' becomes 'q' whether or not Shift is
    // down.
    if (key >= 'A' && key <= 'Z')
        return static_cast<wchar_t>(key - 'A' + 'a');
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return static_cast<wchar_t>(L'0' + (key - VK_NUMPAD0));
    switch (key) {
    case VK_SPACE: return L' ';
    case VK_SUBTRACT:
    case VK_OEM_MINUS: return L'-';
    case VK_OEM_COMMA: return L',';
    case VK_OEM_PERIOD:
    case VK_DECIMAL: return L'.';
    default: return 0;
    }
}

} // namespace TVF_Grid
