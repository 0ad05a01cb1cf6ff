#include "platform/x11/MessageBoxWindow.h"

#include "platform/ctl/Button.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Text.h"
#include "platform/win32/WindowPos.h"
#include "platform/win32/Paint.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Dc.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Message.h"
#include "platform/win32/System.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowInternal.h"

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
    std::wstring lines;      // the text as the box lays it out: words wider than a line broken
    WNDPROC staticProc = nullptr; // the text control's own procedure
};

// The text control keeps the message as its text and paints the box's own layout of it.
LRESULT CALLBACK TextProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* box = reinterpret_cast<const Box*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (box == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message != WM_PAINT)
        return CallWindowProcW(box->staticProc, window, message, wParam, lParam);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT r{};
    GetClientRect(window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, box->lines.c_str(), static_cast<int>(box->lines.size()), &r,
              DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
    return 0;
}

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

// The text with every word wider than a line broken between characters (a line break after the last
// character that fits), so the box's own wrapping never has to make a line wider than width.
std::wstring BreakLongWords(HWND form, const std::wstring& text, int width)
{
    auto wide = [&](const std::wstring& piece) {
        return modal::TextExtent(form, piece, DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS, width).cx > width;
    };
    std::wstring out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find_first_of(L" \t\n", at), text.size());
        std::wstring word = text.substr(at, end - at);
        while (wide(word)) {
            std::size_t fits = 1;
            while (fits < word.size() && !wide(word.substr(0, fits + 1)))
                ++fits;
            out += word.substr(0, fits) + L"\n";
            word.erase(0, fits);
        }
        out += word;
        if (end < text.size())
            out += text[end];
        at = end + 1;
    }
    return out;
}

void Build(HWND form, Box& box)
{
    const MessageBoxRequest& request = *box.request;
    const std::vector<int>& ids = ButtonsOf(request.flags);
    // Lines of ordinary text wrap at the usual width; the box is never wider than 60 % of the screen.
    const int textWidth = std::min(kTextWidth, GetSystemMetrics(SM_CXSCREEN) * 3 / 5 - 2 * kMargin);
    box.lines = BreakLongWords(form, request.text, textWidth);
    const SIZE text = modal::TextExtent(form, box.lines, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS, textWidth);
    const int rowWidth = static_cast<int>(ids.size()) * kButtonWidth + static_cast<int>(ids.size() - 1) * kButtonGap;
    // Wide enough for the whole caption too, while the box stays within its 60 % of the screen.
    RECT outer{}, client{};
    GetWindowRect(form, &outer);
    GetClientRect(form, &client);
    const int frame = (outer.right - outer.left) - (client.right - client.left);
    const detail::Window* w = detail::LookupWindow(form);
    const int caption = w != nullptr ? detail::CaptionFitWidth(*w) - frame : 0;
    const int widest = GetSystemMetrics(SM_CXSCREEN) * 3 / 5 - frame;
    const int content = std::max<int>(std::max<int>(text.cx, rowWidth), 160) + 2 * kMargin;
    const int width = std::max(content, std::min(caption, widest));
    const int textHeight = std::max<int>(text.cy, 13);
    const HWND label = modal::AddControl(form, L"Static", request.text, SS_LEFT | SS_NOPREFIX, kTextId,
                                         RECT{kMargin, kMargin, width - kMargin, kMargin + textHeight});
    if (label != nullptr) {
        SetWindowLongPtrW(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
        box.staticProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TextProc)));
    }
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
        Build(form, *box);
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
