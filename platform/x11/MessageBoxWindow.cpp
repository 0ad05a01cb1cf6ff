#include "platform/x11/MessageBoxWindow.h"

#include "platform/ctl/Button.h"
#include "platform/gdi/Text.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace platform {

namespace {

constexpr int kMargin = 12;
constexpr int kTextWidth = 420;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kTextId = 0xFFFF;

const std::vector<int>& ButtonsOf(UINT flags)
{
    static const std::vector<int> sets[] = {
        {IDOK},
        {IDOK, IDCANCEL},
        {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO},
        {IDRETRY, IDCANCEL},
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    return sets[std::min<std::size_t>(flags & MB_TYPEMASK, std::size(sets) - 1)];
}

const wchar_t* ButtonText(int id)
{
    switch (id) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"&Abort";
    case IDRETRY: return L"&Retry";
    case IDIGNORE: return L"&Ignore";
    case IDYES: return L"&Yes";
    case IDNO: return L"&No";
    case IDTRYAGAIN: return L"&Try Again";
    case IDCONTINUE: return L"&Continue";
    default: return L"";
    }
}

struct Box {
    const MessageBoxRequest* request = nullptr;
    int answer = 0;
};

// The place of the default button in the row: MB_DEFBUTTONn, the first for a set with fewer buttons.
std::size_t DefaultIndex(UINT flags)
{
    const std::size_t index = (flags & MB_DEFMASK) >> 8;
    return index < ButtonsOf(flags).size() ? index : 0;
}

// The answer of Esc or the close box; 0 when they do nothing.
int EscapeAnswer(UINT flags)
{
    const std::vector<int>& ids = ButtonsOf(flags);
    if (std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end())
        return IDCANCEL;
    return ids.size() == 1 ? ids.front() : 0;
}

void Build(HWND form, const MessageBoxRequest& request)
{
    const std::vector<int>& ids = ButtonsOf(request.flags);
    const SIZE text = modal::TextExtent(form, request.text, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS, kTextWidth);
    const int rowWidth = static_cast<int>(ids.size()) * kButtonWidth + static_cast<int>(ids.size() - 1) * kButtonGap;
    const int width = std::max<int>(std::max<int>(text.cx, rowWidth), 160) + 2 * kMargin;
    const int textHeight = std::max<int>(text.cy, 13);
    modal::AddControl(form, L"Static", request.text, SS_LEFT | SS_NOPREFIX, kTextId,
                      RECT{kMargin, kMargin, width - kMargin, kMargin + textHeight});
    const int top = kMargin + textHeight + kMargin + 4;
    const std::size_t defaultIndex = DefaultIndex(request.flags);
    int x = (width - rowWidth) / 2;
    HWND focus = nullptr;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = modal::AddControl(form, L"Button", ButtonText(ids[i]), style, ids[i],
                                        RECT{x, top, x + kButtonWidth, top + kButtonHeight});
        if (i == defaultIndex)
            focus = button;
        x += kButtonWidth + kButtonGap;
    }
    SendMessageW(form, DM_SETDEFID, static_cast<WPARAM>(ids[defaultIndex]), 0);
    modal::PlaceForm(form, width, top + kButtonHeight + kMargin);
    if (focus != nullptr)
        SetFocus(focus);
}

INT_PTR CALLBACK BoxProc(HWND form, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(form, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(form, DWLP_USER, lParam);
        box = reinterpret_cast<Box*>(lParam);
        Build(form, *box->request);
        return FALSE; // the default button has the focus
    case WM_COMMAND: {
        if (box == nullptr || box->answer != 0)
            return TRUE;
        const int id = LOWORD(wParam);
        const std::vector<int>& ids = ButtonsOf(box->request->flags);
        if (std::find(ids.begin(), ids.end(), id) != ids.end() && id != IDCANCEL)
            box->answer = id;
        else if (id == IDCANCEL)
            box->answer = EscapeAnswer(box->request->flags);
        return TRUE;
    }
    default: return FALSE;
    }
}

} // namespace

int ShowMessageBoxWindow(const MessageBoxRequest& request, const ModalRunner& run)
{
    if ((request.flags & MB_TYPEMASK) > MB_CANCELTRYCONTINUE)
        return 0;
    Box box;
    box.request = &request;
    HWND form = modal::CreateForm(request.owner, request.caption, BoxProc, reinterpret_cast<LPARAM>(&box));
    if (form == nullptr)
        return DefaultMessageBoxAnswer(request.flags);
    modal::RunForm(form, ButtonsOf(request.flags)[DefaultIndex(request.flags)], run, [&box] { return box.answer != 0; });
    // A box that went without an answer (its owner destroyed it) answers as Esc would, else its default.
    if (box.answer == 0)
        box.answer = EscapeAnswer(request.flags) != 0 ? EscapeAnswer(request.flags) : DefaultMessageBoxAnswer(request.flags);
    return box.answer;
}

} // namespace platform
