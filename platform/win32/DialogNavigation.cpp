// The dialog's keyboard interface: tab stops, groups, the default button, Esc and mnemonics.
#include "platform/win32/Dialog.h"

#include "platform/win32/DialogInternal.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Input.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cwctype>
#include <string>

using namespace platform::detail;

namespace {

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

// Its own style decides: the dialog itself may still be hidden (WM_INITDIALOG).
bool Reachable(HWND control) { return (StyleOf(control) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// Steps from control through the list (forward or back, wrapping) to the first that fits.
template <class Fits>
HWND Step(const std::vector<HWND>& list, HWND control, bool previous, Fits fits)
{
    if (list.empty())
        return nullptr;
    const auto n = static_cast<std::ptrdiff_t>(list.size());
    auto it = std::find(list.begin(), list.end(), control);
    std::ptrdiff_t at = it != list.end() ? it - list.begin() : (previous ? n : -1);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        at = previous ? (at - 1 + n) % n : (at + 1) % n;
        if (fits(list[static_cast<std::size_t>(at)]))
            return list[static_cast<std::size_t>(at)];
    }
    return nullptr;
}

// The controls of control's group: from the WS_GROUP control at or before it up to the next one.
std::vector<HWND> GroupOf(HWND dialog, HWND control)
{
    const std::vector<HWND> controls = DialogControls(dialog);
    const auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end())
        return {};
    auto first = it;
    while (first != controls.begin() && (StyleOf(*first) & WS_GROUP) == 0)
        --first;
    auto last = it + 1;
    while (last != controls.end() && (StyleOf(*last) & WS_GROUP) == 0)
        ++last;
    return std::vector<HWND>(first, last);
}

LRESULT CodeOf(HWND control, const MSG* msg)
{
    return SendMessageW(control, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The character after the single "&" of a text (lower case); 0 when it has none.
wchar_t MnemonicOf(const std::wstring& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&')
            continue;
        if (text[i + 1] != L'&')
            return static_cast<wchar_t>(std::towlower(text[i + 1]));
        ++i;
    }
    return 0;
}

// The control a mnemonic names acts: a button is clicked, a label hands the focus to the control after it.
bool RunMnemonic(HWND dialog, wchar_t character)
{
    const wchar_t wanted = static_cast<wchar_t>(std::towlower(character));
    const std::vector<HWND> controls = DialogControls(dialog);
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        if ((StyleOf(*it) & WS_VISIBLE) == 0 || MnemonicOf(WindowTextOf(*it)) != wanted)
            continue;
        const LRESULT code = CodeOf(*it, nullptr);
        if ((code & DLGC_STATIC) != 0) {
            const auto next = std::find_if(it + 1, controls.end(), [](HWND c) {
                return Reachable(c) && (CodeOf(c, nullptr) & DLGC_STATIC) == 0;
            });
            if (next != controls.end())
                SetDialogFocus(dialog, *next);
            return true;
        }
        if (!IsWindowEnabled(*it))
            continue;
        SetDialogFocus(dialog, *it);
        if ((code & DLGC_BUTTON) != 0 || (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0)
            SendMessageW(*it, kBmClick, 0, 0);
        return true;
    }
    return false;
}

// Enter: the focused push button, else the default button (DM_GETDEFID), else IDOK. A disabled
// default button takes the key and does nothing.
void PressDefault(HWND dialog, HWND focus, LRESULT focusCode)
{
    int id = IDOK;
    if (IsChild(dialog, focus) && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
        id = GetDlgCtrlID(focus);
    } else {
        const LRESULT defId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        if (HIWORD(defId) == DC_HASDEFID)
            id = LOWORD(defId);
    }
    HWND button = GetDlgItem(dialog, id);
    if (button != nullptr && !IsWindowEnabled(button))
        return;
    SendDialogCommand(dialog, id);
}

bool HandleKey(HWND dialog, const MSG& msg, LRESULT code)
{
    HWND focus = GetFocus();
    switch (msg.wParam) {
    case VK_TAB: {
        if ((code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) != 0)
            return false;
        const bool back = GetKeyState(VK_SHIFT) < 0;
        HWND next = GetNextDlgTabItem(dialog, IsChild(dialog, focus) ? focus : nullptr, back ? TRUE : FALSE);
        if (next != nullptr)
            SetDialogFocus(dialog, next);
        return true;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if ((code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) != 0 || !IsChild(dialog, focus))
            return false;
        const bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, focus, back ? TRUE : FALSE);
        if (next == nullptr || next == focus)
            return true;
        SetDialogFocus(dialog, next);
        const LRESULT nextCode = CodeOf(next, nullptr);
        if ((nextCode & DLGC_RADIOBUTTON) != 0 && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageW(next, kBmClick, 0, 0);
        return true;
    }
    case VK_RETURN:
        if ((code & DLGC_WANTALLKEYS) != 0)
            return false;
        PressDefault(dialog, focus, code);
        return true;
    case VK_ESCAPE:
        if ((code & DLGC_WANTALLKEYS) != 0)
            return false;
        if (HWND cancel = GetDlgItem(dialog, IDCANCEL); cancel == nullptr || IsWindowEnabled(cancel))
            SendDialogCommand(dialog, IDCANCEL);
        return true;
    default: return false;
    }
}

} // namespace

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (WindowOrFail(dialog) == nullptr)
        return nullptr;
    // The focus may be inside a control (a combo box's edit field): the control holding it is where Tab starts.
    while (control != nullptr && GetParent(control) != dialog && IsChild(dialog, control))
        control = GetParent(control);
    return Step(DialogControls(dialog), control, previous != FALSE, [dialog, control](HWND c) {
        if (!Reachable(c) || (StyleOf(c) & WS_TABSTOP) == 0)
            return false;
        if ((CodeOf(c, nullptr) & DLGC_RADIOBUTTON) == 0)
            return true;
        // A group of radio buttons is one stop: its checked button, or its first when none is checked. From
        // one of its buttons, Tab leaves the group.
        const std::vector<HWND> group = GroupOf(dialog, c);
        if (control != nullptr && (CodeOf(control, nullptr) & DLGC_RADIOBUTTON) != 0 &&
            std::find(group.begin(), group.end(), control) != group.end())
            return false;
        HWND stop = nullptr;
        for (HWND member : group) {
            if (!Reachable(member) || (CodeOf(member, nullptr) & DLGC_RADIOBUTTON) == 0)
                continue;
            if (SendMessageW(member, kBmGetCheck, 0, 0) == 1)
                return member == c;
            if (stop == nullptr && (StyleOf(member) & WS_TABSTOP) != 0)
                stop = member;
        }
        return stop == c;
    });
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (WindowOrFail(dialog) == nullptr)
        return nullptr;
    return Step(GroupOf(dialog, control), control, previous != FALSE, Reachable);
}

BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg)
{
    if (msg == nullptr || LookupWindow(dialog) == nullptr || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    DispatchScope scope;
    switch (msg->message) {
    case WM_KEYDOWN: {
        const LRESULT code = CodeOf(msg->hwnd, msg);
        if ((code & DLGC_WANTMESSAGE) == 0 && HandleKey(dialog, *msg, code))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        if (RunMnemonic(dialog, static_cast<wchar_t>(msg->wParam)))
            return TRUE;
        break;
    case WM_CHAR: {
        const LRESULT code = CodeOf(msg->hwnd, msg);
        const auto c = static_cast<wchar_t>(msg->wParam);
        if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) == 0 && c > L' ' && RunMnemonic(dialog, c))
            return TRUE;
        break;
    }
    default: break;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}
