// Cell kinds and the in-place editors: a text cell edits in an edit box, a key cell (a number naming
// one of the grid's choices) in a drop-down list.
#pragma once

#include "core/String.h"
#include "platform/owl/Control.h"
#include "tableview/grid/CellData.h"

#include <vector>

namespace TVF_Grid {

class GridPane;
class GridItemControl;

class GridControlClass {
public:
    virtual ~GridControlClass() = default;
    virtual void DrawCell(const CellData& data, owl::TDC& dc, const owl::TRect& rect) = 0;
    // A new editor on the pane for the cell data (not yet created as a window).
    virtual GridItemControl* CreateEditor(GridPane& pane, CellData& data) = 0;
};

class GridStaticText : public GridControlClass {
public:
    // The cell's text at the rectangle's top-left, clipped and opaque.
    void DrawCell(const CellData& data, owl::TDC& dc, const owl::TRect& rect) override;
};

class GridText : public GridStaticText {
public:
    GridItemControl* CreateEditor(GridPane& pane, CellData& data) override;
};

class GridStringList : public GridControlClass {
public:
    void Add(const KVT::String& text) { strings_.push_back(text); }
    const std::vector<KVT::String>& Strings() const { return strings_; }
    // The entry the cell's number names; a number outside the list draws an empty cell.
    void DrawCell(const CellData& data, owl::TDC& dc, const owl::TRect& rect) override;
    GridItemControl* CreateEditor(GridPane& pane, CellData& data) override;

private:
    std::vector<KVT::String> strings_;
};

// An editor over one cell's data: Transfer(true) stores the editor's value in the data, Transfer(false)
// shows the data's value.
class GridItemControl {
public:
    explicit GridItemControl(CellData& data) : data_(data) {}
    virtual ~GridItemControl() = default;
    virtual void Transfer(bool save) = 0;
    virtual owl::TWindow& Window() = 0;
    // The editor is a drop-down list.
    virtual bool IsDropDown() const { return false; }

protected:
    CellData& data_;
};

// Filters the editor's keys and focus for the pane: Tab and Enter save and end the edit, Esc ends it
// without saving, losing the focus saves and ends, a double click edits the same cell again.
class ControlAlias {
public:
    ControlAlias(GridPane& pane, int row, int column) : pane_(pane), row_(row), column_(column) {}
    // true when the key down was taken.
    bool KeyDown(UINT key);
    // true when the character is swallowed (Tab).
    bool Char(UINT key) const { return key == L'\t'; }
    void LostFocus();
    void DoubleClick();

private:
    GridPane& pane_;
    int row_;
    int column_;
};

// The editors route their keys, characters, focus loss and double clicks through the pane's alias.
template <class Control>
class AliasedControl : public Control, public GridItemControl {
public:
    template <class... Args>
    AliasedControl(GridPane& pane, CellData& data, Args&&... args);
    owl::TWindow& Window() override { return *this; }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    GridPane& pane_;
};

class GridEditCtrl : public AliasedControl<owl::TEdit> {
public:
    static constexpr int Id = 100;
    static constexpr int MaxChars = 512;
    GridEditCtrl(GridPane& pane, CellData& data);
    void Transfer(bool save) override;
};

class StringComboBox : public AliasedControl<owl::TComboBox> {
public:
    static constexpr int Id = 100;
    static constexpr int TextLimit = 32;
    StringComboBox(GridPane& pane, CellData& data, const GridStringList& list);
    void SetupWindow() override;
    void Transfer(bool save) override;
    bool IsDropDown() const override { return true; }

private:
    const GridStringList& list_;
};

// The character a typed key puts into a new edit: letters in lower case, digits (also from the
// numeric pad), space, '-' for the minus keys, ',' and '.'; 0 for any other key.
wchar_t TypedKeyChar(UINT key);

} // namespace TVF_Grid
