/*
 * Runs the drop-down popup: Open creates it and gives it the mouse, ListProc turns mouse messages
 * into highlight changes or a Close, and Close removes it before telling the parent. The popup
 * keeps just the handle of its box; items, highlight and scroll position live in the box's
 * ComboState, fetched again through StateOfCombo as messages arrive. ComboState's list field
 * decides whether the list counts as open: Open sets it after creation, and Close clears it before
 * giving up the mouse. RegisterListClass has to run before the first Open.
 */
#include "platform/ctl/ComboBoxInternal.h"

#include "platform/win32/OwnerDraw.h"

#include <algorithm>

using namespace platform::detail;
using namespace platform::detail::combo;

namespace {

constexpr const wchar_t* kListClass = L"ComboLBox";

// The list window's own state: the box it belongs to.
struct ListState : ControlState {
    HWND combo = nullptr;
};

void PaintList(HWND list, HWND combo, const ComboState& s, HDC dc)
{
    RECT r{};
    GetClientRect(list, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    FrameInColour(dc, r, COLOR_3DDKSHADOW);
    const int visible = VisibleItems(s);
    for (int i = 0; i < visible && s.top + i < static_cast<int>(s.items.size()); ++i) {
        const int index = s.top + i;
        // Rows start one pixel in, so they stay off the frame: with itemHeight 16, row 0 spans y 1
        // to 17 and row 1 spans 17 to 33.
        const RECT item{1, 1 + i * s.itemHeight, r.right - 1, 1 + (i + 1) * s.itemHeight};
        const bool hot = index == s.hot;
        if (IsOwnerDraw(combo))
            DrawItemByOwner(combo, s, dc, index, item, hot ? ODS_SELECTED | ODS_FOCUS : 0);
        else
            DrawItemText(s, dc, s.items[static_cast<std::size_t>(index)].text, item, hot, true);
    }
}

// The item under a point of the list's client area; -1 outside the items.
int ItemAt(HWND list, const ComboState& s, POINT p)
{
    RECT r{};
    GetClientRect(list, &r);
    if (!Contains(r, p) || p.y < 1)
        return -1;
    // The inverse of the row layout in PaintList: with top 5 and itemHeight 16, y 40 gives 5 + 39
    // / 16 = 7. The max keeps a zero height from dividing by zero.
    const int index = s.top + (p.y - 1) / std::max(s.itemHeight, 1);
    return index < static_cast<int>(s.items.size()) ? index : -1;
}

} // namespace

namespace platform::detail::combo {

void Open(HWND combo)
{
    ComboState* s = StateOfCombo(combo);
    if (s == nullptr || s->list != nullptr || (StyleOf(combo) & WS_DISABLED) != 0)
        return;
    if (GetFocus() != combo && (s->edit == nullptr || GetFocus() != s->edit))
        SetFocus(combo);
    NotifyParent(combo, CBN_DROPDOWN);
    // The parent's CBN_DROPDOWN handler may fill the box, destroy it or open the list itself, so
    // the state is fetched and tested again.
    if ((s = StateOfCombo(combo)) == nullptr || s->list != nullptr)
        return;
    s->hot = s->selection;
    KeepInView(*s, s->hot);
    const RECT at = ListScreenRect(combo, *s);
    // The box is passed twice: as the popup's owner, and as the creation parameter that CreateList
    // stores.
    const HWND list = CreateWindowExW(WS_EX_TOOLWINDOW, kListClass, L"", WS_POPUP | WS_CLIPSIBLINGS, at.left, at.top,
                                      Width(at), Height(at), combo, nullptr, nullptr, combo);
    if (list == nullptr || (s = StateOfCombo(combo)) == nullptr)
        return;
    s->list = list;
    // Shown without activation, so the keyboard focus stays with the box or its edit.
    SetWindowPos(list, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // With the capture, presses outside the list also reach ListButtonDown, which closes it.
    SetCapture(list);
    Redraw(combo);
}

void Close(HWND combo, Outcome outcome)
{
    ComboState* s = StateOfCombo(combo);
    if (s == nullptr || s->list == nullptr)
        return;
    const HWND list = s->list;
    const int hot = s->hot;
    // Cleared before ReleaseCapture and DestroyWindow: the WM_CAPTURECHANGED they cause then fails
    // the test in ListCaptureLost instead of closing a second time as a cancel.
    s->list = nullptr;
    s->hot = -1;
    if (GetCapture() == list)
        ReleaseCapture();
    DestroyWindow(list);
    Redraw(combo);
    if (outcome == Outcome::Take) {
        // An unchanged or missing highlight sends no CBN_SELCHANGE, only the CBN_SELENDOK below.
        if (hot >= 0 && hot != s->selection)
            SelectByUser(combo, hot);
        NotifyParent(combo, CBN_SELENDOK);
    } else if (outcome == Outcome::Cancel) {
        NotifyParent(combo, CBN_SELENDCANCEL);
    }
    // The handlers called above may have destroyed the box.
    if (IsWindow(combo))
        NotifyParent(combo, CBN_CLOSEUP);
}

void Toggle(HWND combo)
{
    const ComboState* s = StateOfCombo(combo);
    if (s != nullptr && s->list != nullptr)
        Close(combo, Outcome::Take);
    else
        Open(combo);
}

void SetHot(ComboState& s, int index)
{
    // Mouse moves within one item end here, without a repaint.
    if (index == s.hot)
        return;
    s.hot = index;
    KeepInView(s, index);
    if (s.list != nullptr)
        Redraw(s.list);
}

} // namespace platform::detail::combo

namespace {

LRESULT ListButtonDown(HWND list, HWND combo, POINT p)
{
    ComboState* s = StateOfCombo(combo);
    if (s == nullptr)
        return 0;
    const int index = ItemAt(list, *s, p);
    RECT r{};
    GetClientRect(list, &r);
    // A press on the frame is inside the window but on no item, so it neither closes nor
    // highlights.
    if (!Contains(r, p))
        Close(combo, Outcome::Cancel);
    else if (index >= 0)
        SetHot(*s, index);
    return 0;
}

LRESULT ListMouseMove(HWND list, HWND combo, POINT p)
{
    ComboState* s = StateOfCombo(combo);
    const int index = s != nullptr ? ItemAt(list, *s, p) : -1;
    if (index >= 0)
        SetHot(*s, index);
    return 0;
}

// A release over an item takes it; elsewhere (the release of the press that opened the list) nothing.
LRESULT ListButtonUp(HWND list, HWND combo, POINT p)
{
    ComboState* s = StateOfCombo(combo);
    const int index = s != nullptr ? ItemAt(list, *s, p) : -1;
    if (index < 0)
        return 0;
    // Set directly, without SetHot's scrolling and repaint, because Close reads it and destroys
    // the window at once.
    s->hot = index;
    Close(combo, Outcome::Take);
    return 0;
}

// The list lost the mouse to another window: it closes as a cancel.
LRESULT ListCaptureLost(HWND list, HWND combo)
{
    const ComboState* s = StateOfCombo(combo);
    if (s != nullptr && s->list == list)
        Close(combo, Outcome::Cancel);
    return 0;
}

LRESULT PaintListWindow(HWND list, HWND combo)
{
    return PaintWith(list, [&](HDC dc) {
        if (const ComboState* s = StateOfCombo(combo))
            PaintList(list, combo, *s, dc);
    });
}

LRESULT CreateList(HWND list, const CREATESTRUCTW& create)
{
    CreateState<ListState>(list);
    if (ListState* s = StateOf<ListState>(list))
        s->combo = static_cast<HWND>(create.lpCreateParams);
    return DefWindowProcW(list, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    ListState* s = StateOf<ListState>(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: return CreateList(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(lp));
    case WM_NCDESTROY: DestroyState<ListState>(hwnd); return 0;
    case WM_PAINT: return PaintListWindow(hwnd, s->combo);
    // PaintList fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return ListButtonDown(hwnd, s->combo, PointOf(lp));
    case WM_MOUSEMOVE: return ListMouseMove(hwnd, s->combo, PointOf(lp));
    case WM_LBUTTONUP: return ListButtonUp(hwnd, s->combo, PointOf(lp));
    case WM_CAPTURECHANGED: return ListCaptureLost(hwnd, s->combo);
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace

void platform::detail::combo::RegisterListClass()
{
    WNDCLASSW list{};
    // CS_DBLCLKS turns a quick second press into WM_LBUTTONDBLCLK, which ListProc handles like a
    // first press.
    list.style = CS_DBLCLKS | CS_SAVEBITS;
    list.lpfnWndProc = &ListProc;
    list.lpszClassName = kListClass;
    list.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&list);
}
