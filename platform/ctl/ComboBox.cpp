/*
 * Runs the window procedure of the "ComboBox" class: a closed field with an arrow button, whose
 * list is a separate window that exists while the box is open. ComboBoxProc fetches the box's
 * ComboState from its handle and passes it to one handler per message, so items, selection, scroll
 * position and heights live in that one place. Program calls change the selection through
 * SetSelection, which sends no notice, while keys go through SelectByUser, which tells the parent.
 * Handlers that send messages to the parent fetch the state again before using it further, because
 * the parent may have destroyed the box meanwhile.
 */
#include "platform/ctl/ComboBoxInternal.h"

#include "platform/ctl/Edit.h"
#include "platform/win32/DialogCodes.h"
#include "platform/win32/Input.h"
#include "platform/win32/OwnerDraw.h"

#include <algorithm>
#include <cwctype>

using namespace platform::detail;
using namespace platform::detail::combo;

namespace {

constexpr int kEditId = 1001; // the field's "Edit" in a CBS_DROPDOWN box
constexpr int kMaxItemHeight = 255;

// The type is a number in the two low style bits, not a set of flags, so it has to be compared as
// a whole.
DWORD KindOf(HWND combo) { return StyleOf(combo) & 0x0003; }
// Without owner drawing the items are strings whatever CBS_HASSTRINGS says; an owner-drawn box
// without that style keeps just the caller's data value for an item.
bool HasStrings(HWND combo) { return !IsOwnerDraw(combo) || (StyleOf(combo) & CBS_HASSTRINGS) != 0; }
// WPARAM is unsigned, so -1 arrives as a huge number and this one comparison rejects negative
// indexes as well as those past the end.
bool ValidIndex(const ComboState& s, WPARAM index) { return index < s.items.size(); }

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The field ends one pixel short of the button to leave room for the divider. With a client width
// of 100 and a 17 pixel button, the button covers 82 to 99, the divider 81 to 82, and the field
// ends at 81. The lower bound keeps a very narrow box from getting a field of negative width.
RECT FieldRect(HWND combo)
{
    RECT r{};
    GetClientRect(combo, &r);
    return RECT{kBorder, kBorder, std::max<LONG>(r.right - 1 - ButtonWidth() - 1, kBorder), r.bottom - kBorder};
}

RECT ButtonRect(HWND combo)
{
    RECT r{};
    GetClientRect(combo, &r);
    return RECT{std::max<LONG>(r.right - 1 - ButtonWidth(), 1), 1, r.right - 1, r.bottom - 1};
}

// Lower-cases each character on its own, for comparing only; stored texts keep their case.
std::wstring Folded(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Layout and geometry -------------------------------------------------------------------------------

// The box keeps the height of its field; the list takes the rest of the height it was given.
void FitHeight(HWND combo, const ComboState& s)
{
    RECT r{};
    GetWindowRect(combo, &r);
    // Asking for exactly the closed height matters: PosChanging takes any other height as the
    // dropped height, so this call leaves droppedHeight untouched.
    if (Height(r) != ClosedHeight(s))
        SetWindowPos(combo, nullptr, 0, 0, Width(r), ClosedHeight(s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceEdit(HWND combo, const ComboState& s)
{
    if (s.edit == nullptr)
        return;
    const RECT field = FieldRect(combo);
    SetWindowPos(s.edit, nullptr, field.left, field.top, Width(field), Height(field), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The field --------------------------------------------------------------------------------------

void SetEditText(ComboState& s, const std::wstring& text)
{
    if (s.edit == nullptr)
        return;
    // Marks the change as the box's own, so that an EN_CHANGE arriving during the call is not
    // passed to the parent as CBN_EDITCHANGE; EditNotice tests the flag.
    s.settingEdit = true;
    SetWindowTextW(s.edit, text.c_str());
    // From 0 to -1 selects the whole text, so the next typed character replaces it.
    SendMessageW(s.edit, EM_SETSEL, 0, -1);
    s.settingEdit = false;
}

// A selection of -1 means none and gives an empty text. Other values index the items unchecked, so
// whoever sets the selection must keep it below the item count.
std::wstring SelectedText(const ComboState& s)
{
    return s.selection >= 0 ? s.items[static_cast<std::size_t>(s.selection)].text : std::wstring();
}

// The selection changes without notice (CB_SETCURSEL and the like); the field follows at once.
void SetSelection(HWND combo, ComboState& s, int index)
{
    // The index must be -1 or valid already; SelectedText reads the items with it two steps on.
    s.selection = index;
    KeepInView(s, index);
    SetEditText(s, SelectedText(s));
    Redraw(combo);
}

void PaintArrow(HDC dc, const RECT& button, bool enabled)
{
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2;
    // A triangle 8 pixels wide and 4 high, pointing down. For a button from (82,1) to (99,19) the
    // centre is (90,10) and the corners are (86,8), (94,8) and (90,12).
    const POINT arrow[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    const HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    // The null pen leaves the triangle without an outline in another colour. Both old objects go
    // back afterwards, and the system colour brush is not ours to delete.
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, arrow, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void PaintCombo(HWND combo, const ComboState& s, HDC dc)
{
    RECT r{};
    GetClientRect(combo, &r);
    const bool enabled = (StyleOf(combo) & WS_DISABLED) == 0;
    // The whole client area is filled here, which is why WM_ERASEBKGND can answer 1 without
    // erasing.
    FillRect(dc, &r, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    FrameInColour(dc, r, COLOR_BTNSHADOW);
    const RECT button = ButtonRect(combo);
    FillRect(dc, &button, GetSysColorBrush(s.list != nullptr ? COLOR_3DLIGHT : COLOR_BTNFACE));
    const RECT divider{button.left - 1, button.top, button.left, button.bottom};
    FillRect(dc, &divider, GetSysColorBrush(COLOR_BTNSHADOW));
    PaintArrow(dc, button, enabled);
    if (s.edit != nullptr)
        return; // the edit paints the field
    const RECT field = FieldRect(combo);
    // While the list is open the highlight belongs to the list, so the field looks selected only
    // when focused and closed.
    const bool selected = s.focused && s.list == nullptr;
    if (IsOwnerDraw(combo)) {
        DrawItemByOwner(combo, s, dc, s.selection, field, ODS_COMBOBOXEDIT | (selected ? ODS_SELECTED | ODS_FOCUS : 0));
        return;
    }
    DrawItemText(s, dc, SelectedText(s), field, selected, enabled);
    if (selected)
        DrawFocusRect(dc, &field);
}

} // namespace

namespace platform::detail::combo {

ComboState* StateOfCombo(HWND combo) { return StateOf<ComboState>(combo); }

bool IsOwnerDraw(HWND combo) { return (StyleOf(combo) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

int ClosedHeight(const ComboState& s) { return s.fieldHeight + 2 * kBorder; }

// Counts the rows the list shows: as many as fit the dropped height, never more than there are
// items, and one row for an empty list. With a dropped height of 120, a closed height of 20 and 16
// pixel rows, the room is 98 after 2 pixels of frame, so 6 rows fit; 3 items would give 3 rows.
int VisibleItems(const ComboState& s)
{
    const int room = std::max(s.droppedHeight - ClosedHeight(s) - 2, s.itemHeight);
    const int fit = std::max(room / std::max(s.itemHeight, 1), 1);
    return std::clamp(static_cast<int>(s.items.size()), 1, fit);
}

RECT ListScreenRect(HWND combo, const ComboState& s)
{
    RECT box{};
    GetWindowRect(combo, &box);
    const int height = VisibleItems(s) * s.itemHeight + 2;
    RECT list{box.left, box.bottom, box.right, box.bottom + height};
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The list opens upwards only if it would pass the bottom of the work area and also fits
    // above. With a box from 700 to 720, a list 98 high and a work area from 0 to 768, the end at
    // 818 is too low, so the list takes 602 to 700. If neither side has room it stays below.
    if (list.bottom > work.bottom && box.top - height >= work.top)
        list = RECT{box.left, box.top - height, box.right, box.top};
    return list;
}

// Scrolls by the least amount that shows the item. With top 0 and 6 visible rows, index 9 moves
// top to 4, so rows 4 to 9 show. An index of -1 leaves the scroll position alone.
void KeepInView(ComboState& s, int index)
{
    const int visible = VisibleItems(s);
    if (index < 0)
        return;
    if (index < s.top)
        s.top = index;
    else if (index >= s.top + visible)
        s.top = index - visible + 1;
    // Keeps the last page full: 10 items with 6 visible rows allow a top of at most 4.
    s.top = std::clamp(s.top, 0, std::max(static_cast<int>(s.items.size()) - visible, 0));
}

// The user changed the selection: CBN_SELCHANGE, then the field shows the item (the parent's handler
// still sees the old text).
void SelectByUser(HWND combo, int index)
{
    ComboState* s = StateOfCombo(combo);
    if (s == nullptr)
        return;
    s->selection = index;
    KeepInView(*s, index);
    Redraw(combo);
    NotifyParent(combo, CBN_SELCHANGE);
    // The parent's handler may have destroyed the box or chosen another item, so both the state
    // and the selected text are read after the notice.
    if ((s = StateOfCombo(combo)) != nullptr)
        SetEditText(*s, SelectedText(*s));
}

void DrawItemByOwner(HWND combo, const ComboState& s, HDC dc, int index, RECT rect, UINT state)
{
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
    // For an empty field the index is -1, which the owner sees as an itemID of all one bits, with
    // itemData 0.
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state | ((StyleOf(combo) & WS_DISABLED) != 0 ? ODS_DISABLED : 0);
    item.hwndItem = combo;
    item.hDC = dc;
    item.rcItem = rect;
    item.itemData = index >= 0 ? s.items[static_cast<std::size_t>(index)].data : 0;
    SendMessageW(GetParent(combo), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void DrawItemText(const ComboState& s, HDC dc, const std::wstring& text, RECT rect, bool selected, bool enabled)
{
    FillRect(dc, &rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const HGDIOBJ old = SelectObject(dc, FontOf(s));
    // The background is already filled, so the text must not paint its own behind the letters.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect{rect.left + 2, rect.top, rect.right - 2, rect.bottom};
    // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

} // namespace platform::detail::combo

namespace {

// The box's messages ------------------------------------------------------------------------------

void Measure(HWND combo, ComboState& s)
{
    const int standard = FontCellHeight(FontOf(s)) + 2;
    s.itemHeight = standard;
    s.fieldHeight = standard;
    if (!IsOwnerDraw(combo))
        return;
    RECT r{};
    GetClientRect(combo, &r);
    const auto ask = [&](UINT itemID) {
        MEASUREITEMSTRUCT measure{ODT_COMBOBOX,
                                  static_cast<UINT>(GetDlgCtrlID(combo)),
                                  itemID,
                                  static_cast<UINT>(r.right),
                                  static_cast<UINT>(standard),
                                  0};
        SendMessageW(GetParent(combo), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        return std::clamp(static_cast<int>(measure.itemHeight), 1, kMaxItemHeight);
    };
    const int items = ask(0);
    // Item -1 stands for the field, here as in SetItemHeight and GetItemHeight.
    const int field = ask(static_cast<UINT>(-1));
    // Both requests ran the parent's code, so the heights are stored through a freshly fetched
    // state, if there still is one.
    if (ComboState* live = StateOfCombo(combo)) {
        live->itemHeight = items;
        live->fieldHeight = field;
    }
}

// Scroll-bar styles of a template are meant for the list, which scrolls by keys and the wheel: the box
// has no bars of its own.
LRESULT NcCreate(HWND combo, const CREATESTRUCTW& create)
{
    CreateState<ComboState>(combo);
    if (ComboState* s = StateOfCombo(combo))
        s->droppedHeight = create.cy;
    if (Window* w = LookupWindow(combo))
        w->style &= ~(WS_VSCROLL | WS_HSCROLL);
    return DefWindowProcW(combo, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
}

// Measures first, since the closed height depends on it, then makes the edit, then fits the box
// and places the edit in the final client area. Any step that loses the state or fails to create
// the edit returns -1, which makes the creation of the window fail.
LRESULT Create(HWND combo, const CREATESTRUCTW& create)
{
    ComboState* s = StateOfCombo(combo);
    if (s == nullptr)
        return -1;
    Measure(combo, *s);
    if ((s = StateOfCombo(combo)) == nullptr)
        return -1;
    // Other types get no edit; there the box paints the selected text itself, and the code tells
    // the two cases apart by whether s.edit is null.
    if (KindOf(combo) == CBS_DROPDOWN) {
        const DWORD editStyle =
            WS_CHILD | WS_VISIBLE | ((static_cast<DWORD>(create.style) & CBS_AUTOHSCROLL) != 0 ? ES_AUTOHSCROLL : 0);
        const HWND edit =
            CreateWindowExW(0, L"Edit", L"", editStyle, 0, 0, 0, 0, combo,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), create.hInstance, nullptr);
        if (edit == nullptr || (s = StateOfCombo(combo)) == nullptr)
            return -1;
        s->edit = edit;
        SendMessageW(edit, kEditBecomesComboField, 0, 0);
        if (create.lpszName != nullptr)
            SetEditText(*s, create.lpszName);
    }
    FitHeight(combo, *s);
    PlaceEdit(combo, *s);
    return 0;
}

LRESULT Destroy(ComboState& s)
{
    if (s.list != nullptr) {
        const HWND list = s.list;
        // Cleared before the window goes, so messages sent during its destruction already find the
        // box closed.
        s.list = nullptr;
        DestroyWindow(list);
    }
    return 0;
}

// Sizing keeps the field's height; a height asked for is the box with its list.
LRESULT PosChanging(HWND combo, ComboState& s, WINDOWPOS& pos)
{
    // A request for height 120 on a box with closed height 20 stores 120 for the list and sizes
    // the window to 20. With SWP_NOSIZE the cy value means nothing and must not be stored.
    if ((pos.flags & SWP_NOSIZE) == 0 && pos.cy != ClosedHeight(s)) {
        s.droppedHeight = pos.cy;
        pos.cy = ClosedHeight(s);
    }
    return DefWindowProcW(combo, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
}

LRESULT Size(HWND combo, const ComboState& s)
{
    PlaceEdit(combo, s);
    Redraw(combo);
    return 0;
}

LRESULT SetComboFont(HWND combo, ComboState& s, HFONT font, bool redraw)
{
    SetFont(combo, s, font, redraw);
    if (s.edit != nullptr)
        SendMessageW(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
    // Owner-drawn boxes keep the heights the parent chose.
    if (!IsOwnerDraw(combo)) {
        s.itemHeight = s.fieldHeight = FontCellHeight(FontOf(s)) + 2;
        FitHeight(combo, s);
    }
    return 0;
}

// Inserts an item and returns its index. The position -2 comes from CB_ADDSTRING and permits
// sorting; -1, or a position beyond the end, appends. CB_INSERTSTRING places the item where it is
// told even in a sorted box.
LRESULT AddString(HWND combo, ComboState& s, LPARAM lParam, int at)
{
    Item item;
    if (HasStrings(combo))
        item.text = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    else
        item.data = static_cast<ULONG_PTR>(lParam);
    std::size_t index =
        at < 0 || static_cast<std::size_t>(at) > s.items.size() ? s.items.size() : static_cast<std::size_t>(at);
    if (at == -2 && (StyleOf(combo) & CBS_SORT) != 0 && HasStrings(combo)) {
        const std::wstring key = Folded(item.text);
        index = static_cast<std::size_t>(
            std::upper_bound(s.items.begin(), s.items.end(), key,
                             [](const std::wstring& k, const Item& i) { return k < Folded(i.text); }) -
            s.items.begin());
    }
    s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(index), item);
    // The selection stays on the same item: with item 2 selected, an insertion at 1 makes it 3.
    if (s.selection >= static_cast<int>(index))
        ++s.selection;
    Redraw(combo);
    return static_cast<LRESULT>(index);
}

LRESULT DeleteString(HWND combo, ComboState& s, WPARAM index)
{
    if (!ValidIndex(s, index))
        return CB_ERR;
    s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(index));
    // Deleting the selected item clears the selection and the field; deleting one before it moves
    // the index down so it still names the same item.
    if (s.selection == static_cast<int>(index))
        SetSelection(combo, s, -1);
    else if (s.selection > static_cast<int>(index))
        --s.selection;
    Redraw(combo);
    return static_cast<LRESULT>(s.items.size());
}

LRESULT ResetContent(HWND combo, ComboState& s)
{
    s.items.clear();
    s.top = 0;
    SetSelection(combo, s, -1);
    return CB_OKAY;
}

LRESULT SetCurSel(HWND combo, ComboState& s, WPARAM index)
{
    // An index of -1 is the usual way to clear the selection, and it too returns CB_ERR.
    if (!ValidIndex(s, index)) {
        SetSelection(combo, s, -1);
        return CB_ERR;
    }
    SetSelection(combo, s, static_cast<int>(index));
    return static_cast<LRESULT>(index);
}

LRESULT GetText(HWND combo, const ComboState& s, WPARAM index, LPWSTR buffer)
{
    if (!ValidIndex(s, index))
        return CB_ERR;
    const Item& item = s.items[index];
    if (!HasStrings(combo)) {
        // Without strings the caller gets the raw bytes of the data value, with no terminator, and
        // the result is their number.
        if (buffer != nullptr)
            std::copy_n(reinterpret_cast<const wchar_t*>(&item.data), sizeof(ULONG_PTR) / sizeof(wchar_t), buffer);
        return sizeof(ULONG_PTR);
    }
    // The extra character is the terminator, so the buffer needs room for one more than
    // CB_GETLBTEXTLEN reports.
    if (buffer != nullptr)
        std::copy(item.text.c_str(), item.text.c_str() + item.text.size() + 1, buffer);
    return static_cast<LRESULT>(item.text.size());
}

LRESULT GetTextLength(HWND combo, const ComboState& s, WPARAM index)
{
    if (!ValidIndex(s, index))
        return CB_ERR;
    return HasStrings(combo) ? static_cast<LRESULT>(s.items[index].text.size()) : sizeof(ULONG_PTR);
}

LRESULT SetItemData(ComboState& s, WPARAM index, LPARAM data)
{
    if (!ValidIndex(s, index))
        return CB_ERR;
    s.items[index].data = static_cast<ULONG_PTR>(data);
    return TRUE;
}

LRESULT GetItemData(const ComboState& s, WPARAM index)
{
    return ValidIndex(s, index) ? static_cast<LRESULT>(s.items[index].data) : CB_ERR;
}

// Searches the items after start (-1: from the first), wrapping round: by prefix or whole text,
// ignoring case; the item data without strings.
LRESULT Find(HWND combo, const ComboState& s, WPARAM start, LPARAM what, bool exact)
{
    const std::size_t count = s.items.size();
    if (count == 0)
        return CB_ERR;
    // The item at start is looked at last: with 5 items and start 3 the order is 4, 0, 1, 2, 3. An
    // invalid start, -1 included, begins at item 0.
    const std::size_t first = ValidIndex(s, start) ? start + 1 : 0;
    const bool strings = HasStrings(combo);
    const std::wstring key = strings && what != 0 ? Folded(reinterpret_cast<LPCWSTR>(what)) : std::wstring();
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = (first + n) % count;
        const Item& item = s.items[i];
        const bool match = !strings ? item.data == static_cast<ULONG_PTR>(what)
                           : exact  ? Folded(item.text) == key
                                    : Folded(item.text).compare(0, key.size(), key) == 0;
        if (match)
            return static_cast<LRESULT>(i);
    }
    return CB_ERR;
}

LRESULT SelectString(HWND combo, ComboState& s, WPARAM start, LPARAM what)
{
    const LRESULT found = Find(combo, s, start, what, false);
    if (found != CB_ERR)
        SetSelection(combo, s, static_cast<int>(found));
    return found;
}

LRESULT SetItemHeight(HWND combo, ComboState& s, WPARAM which, LPARAM height)
{
    if (height <= 0 || height > kMaxItemHeight)
        return CB_ERR;
    // WPARAM is wider than int on 64-bit systems, so the cast lets -1 be recognised whether or not
    // the caller extended its sign.
    if (static_cast<int>(which) == -1) {
        s.fieldHeight = static_cast<int>(height);
        FitHeight(combo, s);
    } else {
        s.itemHeight = static_cast<int>(height);
    }
    Redraw(combo);
    return CB_OKAY;
}

LRESULT GetItemHeight(const ComboState& s, WPARAM which)
{
    return static_cast<int>(which) == -1 ? s.fieldHeight : s.itemHeight;
}

LRESULT LimitText(const ComboState& s, WPARAM limit)
{
    if (s.edit == nullptr)
        return CB_ERR;
    SendMessageW(s.edit, EM_LIMITTEXT, limit, 0);
    return TRUE;
}

LRESULT ShowDropDown(HWND combo, bool show)
{
    if (show)
        Open(combo);
    else
        Close(combo, Outcome::Quiet);
    return TRUE;
}

LRESULT DroppedRect(HWND combo, const ComboState& s, RECT* out)
{
    if (out == nullptr)
        return CB_ERR;
    RECT box{};
    GetWindowRect(combo, &box);
    const RECT list = ListScreenRect(combo, s);
    *out = RECT{box.left, std::min(box.top, list.top), box.right, std::max(box.bottom, list.bottom)};
    return CB_OKAY;
}

LRESULT SetTopIndex(ComboState& s, WPARAM index)
{
    if (!ValidIndex(s, index))
        return CB_ERR;
    s.top = static_cast<int>(index);
    // Asking for the row at the foot of the wanted page makes KeepInView limit top. With 10 items,
    // 6 visible rows and index 7, the foot is item 9 and top becomes 4, so item 7 is shown but not
    // first.
    KeepInView(s, std::min(static_cast<int>(index) + VisibleItems(s) - 1, static_cast<int>(s.items.size()) - 1));
    s.top = std::min(s.top, static_cast<int>(index));
    if (s.list != nullptr)
        Redraw(s.list);
    return CB_OKAY;
}

// The window text: the field's. A drop-down list takes a text by selecting the item of that text.
LRESULT SetText(HWND combo, ComboState& s, LPCWSTR text)
{
    const std::wstring value = text != nullptr ? text : L"";
    if (s.edit != nullptr) {
        SetEditText(s, value);
        return TRUE;
    }
    const LRESULT found = Find(combo, s, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.c_str()), true);
    if (found == CB_ERR)
        return CB_ERR;
    SetSelection(combo, s, static_cast<int>(found));
    return TRUE;
}

std::wstring FieldText(const ComboState& s) { return s.edit != nullptr ? TextOf(s.edit) : SelectedText(s); }

LRESULT CopyText(const ComboState& s, WPARAM size, LPWSTR buffer)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const std::wstring text = FieldText(s);
    // The size includes the terminator: a size of 5 copies "Penc" of "Pencil" and returns 4.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.c_str(), n, buffer);
    buffer[n] = L'\0';
    return static_cast<LRESULT>(n);
}

// Keys: F4 and Alt+Down open and close; arrows, Home and End move the selection of a closed list or
// the highlight of an open one, where Enter takes it and Escape leaves it.
LRESULT KeyDown(HWND combo, ComboState& s, WPARAM key)
{
    const bool open = s.list != nullptr;
    const int count = static_cast<int>(s.items.size());
    // The starting point is the highlight of an open list or the selection of a closed one, and
    // may be -1. Down from -1 gives 0, and Up is made to give 0 as well.
    const int from = open ? s.hot : s.selection;
    int to = from;
    switch (key) {
    case VK_F4: Toggle(combo); return 0;
    case VK_RETURN:
        if (open)
            Close(combo, Outcome::Take);
        return 0;
    case VK_ESCAPE:
        if (open)
            Close(combo, Outcome::Cancel);
        return 0;
    case VK_UP:
    case VK_LEFT: to = from < 0 ? 0 : std::max(from - 1, 0); break;
    case VK_DOWN:
    case VK_RIGHT: to = std::min(from + 1, count - 1); break;
    case VK_PRIOR: to = std::max(from - VisibleItems(s), 0); break;
    case VK_NEXT: to = std::min(std::max(from, 0) + VisibleItems(s), count - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return 0;
    }
    // An empty list ends here, as does a move that changes nothing, so the parent gets no
    // CBN_SELCHANGE at either end of the list.
    if (count == 0 || to == from || to < 0)
        return 0;
    if (open)
        SetHot(s, to);
    else
        SelectByUser(combo, to);
    return 0;
}

LRESULT SysKeyDown(HWND combo, WPARAM key, LPARAM lParam)
{
    if (key == VK_DOWN || key == VK_UP) {
        Toggle(combo);
        return 0;
    }
    // The other Alt combinations must go on to the default handling, or system keys such as Alt+F4
    // would stop working.
    return DefWindowProcW(combo, WM_SYSKEYDOWN, key, lParam);
}

// A typed character in a drop-down list selects the next item starting with it.
LRESULT Char(HWND combo, ComboState& s, wchar_t c)
{
    // Control characters such as Enter and Tab also arrive as WM_CHAR and must not start a search.
    if (s.edit != nullptr || c < L' ')
        return 0;
    const wchar_t prefix[2] = {c, L'\0'};
    const int from = s.list != nullptr ? s.hot : s.selection;
    // The search begins after the current item, so pressing the same letter again steps through
    // the items starting with it and wraps round.
    const LRESULT found = Find(combo, s, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(prefix), false);
    if (found == CB_ERR || found == from)
        return 0;
    if (s.list != nullptr)
        SetHot(s, static_cast<int>(found));
    else
        SelectByUser(combo, static_cast<int>(found));
    return 0;
}

LRESULT ButtonDown(HWND combo, const ComboState& s, POINT p)
{
    if (s.edit != nullptr && !Contains(ButtonRect(combo), p)) {
        SetFocus(s.edit);
        return 0;
    }
    Toggle(combo);
    return 0;
}

LRESULT SetFocusTo(HWND combo, ComboState& s)
{
    // A box with an edit only hands the focus on; the parent hears of it when EN_SETFOCUS comes
    // back from the edit.
    if (s.edit != nullptr) {
        SetFocus(s.edit);
        return 0;
    }
    s.focused = true;
    Redraw(combo);
    NotifyParent(combo, CBN_SETFOCUS);
    return 0;
}

LRESULT KillFocus(HWND combo, ComboState& s, HWND next)
{
    // Focus passing from the box to its own edit does not leave the control, so the parent is not
    // told.
    if (s.edit != nullptr && next == s.edit)
        return 0;
    Close(combo, Outcome::Cancel);
    // Closing the list can run other code, so the state is fetched again before it is written.
    if (ComboState* live = StateOfCombo(combo)) {
        live->focused = false;
        Redraw(combo);
    }
    NotifyParent(combo, CBN_KILLFOCUS);
    return 0;
}

// The field's edit tells its box about typing and focus.
LRESULT EditNotice(HWND combo, ComboState& s, WPARAM wParam)
{
    switch (HIWORD(wParam)) {
    case EN_CHANGE:
        if (!s.settingEdit)
            NotifyParent(combo, CBN_EDITCHANGE);
        return 0;
    case EN_SETFOCUS: NotifyParent(combo, CBN_SETFOCUS); return 0;
    case EN_KILLFOCUS:
        // The same rule in the other direction: focus returning from the edit to the box is not a
        // loss.
        if (GetFocus() != combo)
            KillFocus(combo, s, nullptr);
        return 0;
    default: return 0;
    }
}

LRESULT Command(HWND combo, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    if (s.edit != nullptr && reinterpret_cast<HWND>(lParam) == s.edit)
        return EditNotice(combo, s, wParam);
    return 0;
}

LRESULT Enable(HWND combo, const ComboState& s, bool enabled)
{
    if (s.edit != nullptr)
        EnableWindow(s.edit, enabled ? TRUE : FALSE);
    if (!enabled)
        Close(combo, Outcome::Cancel);
    Redraw(combo);
    return 0;
}

LRESULT DialogCode(const ComboState& s)
{
    const LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // While the list is open the box claims all keys, so that Enter and Escape reach KeyDown
    // instead of pressing the dialog's default or cancel button.
    return s.list != nullptr ? code | DLGC_WANTALLKEYS : code;
}

LRESULT Wheel(ComboState& s, WPARAM wParam)
{
    const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    if (s.list == nullptr || notches == 0)
        return 0;
    const int visible = VisibleItems(s);
    // Three rows a notch, and turning away from the user scrolls up. With top 2, 10 items and 6
    // visible rows, one notch towards the user asks for 5 and is held at 4.
    s.top = std::clamp(s.top - notches * 3, 0, std::max(static_cast<int>(s.items.size()) - visible, 0));
    Redraw(s.list);
    return 0;
}

LRESULT PaintBox(HWND combo, const ComboState& s)
{
    return PaintWith(combo, [&](HDC dc) { PaintCombo(combo, s, dc); });
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    ComboState* s = StateOfCombo(hwnd);
    // Before WM_NCCREATE and after WM_NCDESTROY a window has no state, so such messages get the
    // default handling and the handlers below can use s without a test.
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: return NcCreate(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(lp));
    case WM_CREATE: return Create(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(lp));
    case WM_DESTROY: return Destroy(*s);
    case WM_NCDESTROY: DestroyState<ComboState>(hwnd); return 0;
    case WM_PAINT: return PaintBox(hwnd, *s);
    case WM_ERASEBKGND: return 1;
    case WM_WINDOWPOSCHANGING: return PosChanging(hwnd, *s, *reinterpret_cast<WINDOWPOS*>(lp));
    case WM_SIZE: return Size(hwnd, *s);
    case WM_SETFONT: return SetComboFont(hwnd, *s, reinterpret_cast<HFONT>(wp), lp != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: return SetText(hwnd, *s, reinterpret_cast<LPCWSTR>(lp));
    case WM_GETTEXT: return CopyText(*s, wp, reinterpret_cast<LPWSTR>(lp));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(FieldText(*s).size());
    case WM_ENABLE: return Enable(hwnd, *s, wp != 0);
    case WM_GETDLGCODE: return DialogCode(*s);
    case WM_SETFOCUS: return SetFocusTo(hwnd, *s);
    case WM_KILLFOCUS: return KillFocus(hwnd, *s, reinterpret_cast<HWND>(wp));
    case WM_COMMAND: return Command(hwnd, *s, wp, lp);
    case WM_KEYDOWN: return KeyDown(hwnd, *s, wp);
    case WM_SYSKEYDOWN: return SysKeyDown(hwnd, wp, lp);
    case WM_CHAR: return Char(hwnd, *s, static_cast<wchar_t>(wp));
    case WM_MOUSEWHEEL: return Wheel(*s, wp);
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; treating it as a
    // press lets it toggle the list too.
    case WM_LBUTTONDBLCLK: return ButtonDown(hwnd, *s, PointOf(lp));
    case CB_ADDSTRING: return AddString(hwnd, *s, lp, -2);
    case CB_INSERTSTRING: return AddString(hwnd, *s, lp, static_cast<int>(wp));
    case CB_DELETESTRING: return DeleteString(hwnd, *s, wp);
    case CB_RESETCONTENT: return ResetContent(hwnd, *s);
    case CB_GETCOUNT: return static_cast<LRESULT>(s->items.size());
    case CB_SETCURSEL: return SetCurSel(hwnd, *s, wp);
    case CB_GETCURSEL: return s->selection;
    case CB_GETLBTEXT: return GetText(hwnd, *s, wp, reinterpret_cast<LPWSTR>(lp));
    case CB_GETLBTEXTLEN: return GetTextLength(hwnd, *s, wp);
    case CB_SETITEMDATA: return SetItemData(*s, wp, lp);
    case CB_GETITEMDATA: return GetItemData(*s, wp);
    case CB_FINDSTRING: return Find(hwnd, *s, wp, lp, false);
    case CB_FINDSTRINGEXACT: return Find(hwnd, *s, wp, lp, true);
    case CB_SELECTSTRING: return SelectString(hwnd, *s, wp, lp);
    case CB_SETITEMHEIGHT: return SetItemHeight(hwnd, *s, wp, lp);
    case CB_GETITEMHEIGHT: return GetItemHeight(*s, wp);
    case CB_LIMITTEXT: return LimitText(*s, wp);
    case CB_SHOWDROPDOWN: return ShowDropDown(hwnd, wp != 0);
    case CB_GETDROPPEDSTATE: return s->list != nullptr ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: return DroppedRect(hwnd, *s, reinterpret_cast<RECT*>(lp));
    case CB_GETTOPINDEX: return s->top;
    case CB_SETTOPINDEX: return SetTopIndex(*s, wp);
    case CB_GETEDITSEL: return s->edit != nullptr ? SendMessageW(s->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
        // The end is sign-extended so that 0xFFFF becomes -1, which EM_SETSEL takes as the end of
        // the text.
        return s->edit != nullptr ? SendMessageW(s->edit, EM_SETSEL, LOWORD(lp), static_cast<SHORT>(HIWORD(lp)))
                                  : CB_ERR;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace

void platform::detail::RegisterComboBoxClass()
{
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &ComboBoxProc;
    wc.lpszClassName = L"ComboBox";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    RegisterListClass();
}
