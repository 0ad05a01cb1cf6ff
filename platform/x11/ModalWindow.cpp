#include "platform/x11/ModalWindow.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Message.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace platform::modal {

namespace {

// A classic dialog template with no controls: the form makes its own in pixels.
std::vector<WORD> EmptyTemplate(const std::wstring& caption)
{
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE head{};
    head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    head.cx = 100;
    head.cy = 50;
    std::memcpy(words.data(), &head, sizeof head);
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    for (const char16_t unit : WideToUtf16(caption))
        words.push_back(static_cast<WORD>(unit));
    words.push_back(0);
    return words;
}

// The active window and the focus before each form was made, until the form runs.
struct Keyboard {
    HWND active = nullptr;
    HWND focus = nullptr;
};
std::map<HWND, Keyboard>& KeyboardBefore()
{
    static std::map<HWND, Keyboard> before;
    return before;
}

} // namespace

HWND CreateForm(HWND owner, const std::wstring& caption, DLGPROC proc, LPARAM param)
{
    const std::vector<WORD> bytes = EmptyTemplate(caption);
    HWND top = owner != nullptr && IsWindow(owner) ? detail::TopLevelOf(owner) : nullptr;
    const Keyboard before{GetActiveWindow(), GetFocus()};
    const HWND form =
        CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), top, proc, param);
    if (form != nullptr)
        KeyboardBefore()[form] = before;
    return form;
}

HWND AddControl(HWND form, const wchar_t* className, const std::wstring& text, DWORD style, int id, RECT box)
{
    HWND control = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                                   box.right - box.left, box.bottom - box.top, form,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (control != nullptr)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return control;
}

void PlaceForm(HWND form, int width, int height)
{
    RECT outer{};
    RECT client{};
    GetWindowRect(form, &outer);
    GetClientRect(form, &client);
    const int fullWidth = outer.right - outer.left - client.right + width;
    const int fullHeight = outer.bottom - outer.top - client.bottom + height;
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const detail::Window* w = detail::LookupWindow(form);
    if (w != nullptr && w->owner != nullptr && IsWindowVisible(w->owner))
        GetWindowRect(w->owner, &over);
    // Centred over the owner, and on the screen however the owner lies.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int x = std::max<int>(0, std::min<int>(over.left + (over.right - over.left - fullWidth) / 2, screenWidth - fullWidth));
    const int y =
        std::max<int>(0, std::min<int>(over.top + (over.bottom - over.top - fullHeight) / 2, screenHeight - fullHeight));
    SetWindowPos(form, nullptr, x, y, fullWidth, fullHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunForm(HWND form, int focusId, const ModalRunner& run, const std::function<bool()>& done)
{
    const detail::Window* w = detail::LookupWindow(form);
    HWND owner = w != nullptr ? w->owner : nullptr;
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);
    // The window the user worked in (a frame the box came from, not necessarily the owner) gets the keyboard
    // back afterwards: as it was before the form was made, since making its controls activates the form.
    Keyboard before{GetActiveWindow(), GetFocus()};
    if (const auto it = KeyboardBefore().find(form); it != KeyboardBefore().end()) {
        before = it->second;
        KeyboardBefore().erase(it);
    }
    const HWND oldActive = before.active, oldFocus = before.focus;
    // The form's keys (Tab, Enter, Esc) through its keyboard interface, after whatever came first.
    const MessagePreprocessor outer = SetMessagePreprocessor({});
    SetMessagePreprocessor([outer, form](MSG& msg) {
        if (outer && outer(msg))
            return true;
        return IsWindow(form) && IsDialogMessageW(form, &msg) != FALSE;
    });
    ShowWindow(form, SW_SHOWNORMAL);
    SetActiveWindow(form);
    // Activation hands the focus to what the form kept; the first time that is nothing of its own.
    if (HWND first = GetDlgItem(form, focusId); first != nullptr && GetFocus() != first)
        SetFocus(first);
    PumpMessages();
    run([&] { return done() || !IsWindow(form); });
    SetMessagePreprocessor(outer);
    if (disableOwner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(form))
        DestroyWindow(form);
    const HWND back = oldActive != nullptr && oldActive != form && IsWindow(oldActive) && IsWindowVisible(oldActive) &&
                              IsWindowEnabled(oldActive)
                          ? oldActive
                          : owner;
    if (back != nullptr && IsWindow(back))
        SetActiveWindow(back);
    if (oldFocus != nullptr && IsWindow(oldFocus) && detail::TopLevelOf(oldFocus) == back)
        SetFocus(oldFocus);
    PumpMessages();
}

SIZE TextExtent(HWND window, const std::wstring& text, UINT flags, int width)
{
    HDC dc = GetDC(window);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

} // namespace platform::modal
