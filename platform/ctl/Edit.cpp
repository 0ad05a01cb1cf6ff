/*
 * Implements a one-line text field that edits the window's own text in place, while EditState
 * holds the caret, the selection anchor, the limit and the scroll offset. EditProc hands each
 * message to a small function; typing, Delete and EM_REPLACESEL meet in Replace, and a successful
 * edit goes on to Changed, which scrolls, repaints and notifies the parent. Caret moves go through
 * MoveCaret and send no EN_CHANGE. Anchor and caret must stay within the text's length, because
 * Replace and Paint cut the text at them without checking.
 */
#include "platform/ctl/Edit.h"

#include "platform/ctl/ComboBox.h"
#include "platform/ctl/ControlsInternal.h"
#include "platform/win32/DialogCodes.h"
#include "platform/win32/Input.h"

#include <algorithm>

using namespace platform::detail;

namespace {

constexpr std::size_t kDefaultLimit = 32767;
constexpr std::size_t kNoLimit = 0x7FFFFFFE;
constexpr int kMargin = 2;

struct EditState : FontedState {
    std::size_t anchor = 0; // the selection runs from anchor to caret
    std::size_t caret = 0;
    std::size_t limit = kDefaultLimit;
    int scroll = 0; // pixels of text scrolled out on the left
    bool focused = false;
    bool dragging = false;
    bool comboField = false; // the field of a combo box: list keys go to the parent
};

// Points at the window's stored text, so writing through it is the edit itself; null when
// LookupWindow finds no window.
std::wstring* TextIn(HWND window)
{
    Window* w = LookupWindow(window);
    return w != nullptr ? &w->text : nullptr;
}

std::size_t SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
std::size_t SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

int ClientWidth(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    return r.right;
}

// Keeps the caret in view: with ES_AUTOHSCROLL the text scrolls by a quarter of the width at a time.
void ScrollToCaret(HWND window, EditState& s)
{
    const std::wstring* text = TextIn(window);
    if (text == nullptr)
        return;
    const int caretX = TextWidth(FontOf(s), text->substr(0, s.caret));
    const int visible = std::max(ClientWidth(window) - 2 * kMargin, 1);
    // With 100 visible pixels and no scroll, a caret at 130 sets the scroll to 130 - 100 + 25 =
    // 55, leaving a quarter of the width free ahead of it. Going back to 40 then gives 40 - 25 =
    // 15.
    if (caretX < s.scroll)
        s.scroll = std::max(caretX - visible / 4, 0);
    else if (caretX > s.scroll + visible)
        s.scroll = caretX - visible + visible / 4;
    // Text that fits again, or a field without ES_AUTOHSCROLL, returns to offset 0 so no text
    // stays hidden on the left.
    if ((StyleOf(window) & ES_AUTOHSCROLL) == 0 || TextWidth(FontOf(s), *text) <= visible)
        s.scroll = 0;
}

void Changed(HWND window)
{
    if (EditState* s = StateOf<EditState>(window)) {
        ScrollToCaret(window, *s);
        Redraw(window);
    }
    // Sent last: the parent's handler may set the text again or destroy the window, so callers
    // must not use their EditState after Changed returns.
    NotifyParent(window, EN_CHANGE);
}

// Replaces the selection with insert, cut to the limit when typing; false when nothing could change.
bool Replace(HWND window, EditState& s, std::wstring insert, bool typed)
{
    std::wstring* text = TextIn(window);
    if (text == nullptr)
        return false;
    const std::size_t start = SelStart(s);
    const std::size_t end = SelEnd(s);
    const std::size_t kept = text->size() - (end - start);
    // With limit 10, nine characters and two of them selected, kept is 7, so an insert of five is
    // cut to three. If the text is already over the limit, nothing is inserted.
    if (kept + insert.size() > s.limit) {
        insert.resize(s.limit > kept ? s.limit - kept : 0);
        // EN_MAXTEXT goes out only when there is neither room to insert nor a selection to remove;
        // otherwise the selection is still deleted.
        if (insert.empty() && start == end) {
            NotifyParent(window, EN_MAXTEXT);
            return false;
        }
    }
    // Built as a copy so that the width test below can refuse it with the text untouched.
    std::wstring next = *text;
    next.replace(start, end - start, insert);
    // Applies to typing alone, and an empty insert passes, so Backspace can still shorten text
    // that is too wide.
    if (typed && (StyleOf(window) & ES_AUTOHSCROLL) == 0 &&
        TextWidth(FontOf(s), next) > ClientWidth(window) - 2 * kMargin && !insert.empty())
        return false; // without scrolling the text stops at the right edge
    *text = std::move(next);
    s.anchor = s.caret = start + insert.size();
    return true;
}

// Guards typing and the Delete key; EM_REPLACESEL and WM_SETTEXT change a read-only field too.
bool Editable(HWND window) { return (StyleOf(window) & ES_READONLY) == 0; }

LRESULT Char(HWND window, EditState& s, wchar_t c)
{
    if (!Editable(window))
        return 0;
    if (c == L'\b') {
        if (SelStart(s) == SelEnd(s)) {
            if (s.caret == 0)
                return 0;
            // Selects the character before the caret so that Replace removes it: in "abc" with the
            // caret at 2 the anchor becomes 1, "b" goes and the caret ends at 1.
            s.anchor = s.caret - 1;
        }
        if (Replace(window, s, L"", true))
            Changed(window);
        return 0;
    }
    if (c < L' ' || c == 0x7F)
        return 0; // control characters (Ctrl+Backspace gives 0x7F) are no text
    // Filters typed characters only; text set by message is not checked.
    if ((StyleOf(window) & ES_NUMBER) != 0 && (c < L'0' || c > L'9'))
        return 0;
    if (Replace(window, s, std::wstring(1, c), true))
        Changed(window);
    return 0;
}

// The position is not clamped here, so callers pass one from 0 to the text's length. Keeping the
// anchor while the caret moves is what extends the selection.
void MoveCaret(HWND window, EditState& s, std::size_t to, bool extend)
{
    s.caret = to;
    if (!extend)
        s.anchor = to;
    ScrollToCaret(window, s);
    Redraw(window);
}

bool ComboDropped(HWND window) { return SendMessageW(GetParent(window), CB_GETDROPPEDSTATE, 0, 0) != 0; }

// The keys a combo box's field leaves to the combo box.
bool IsListKey(HWND window, WPARAM key)
{
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_F4: return true;
    case VK_RETURN:
    case VK_ESCAPE: return ComboDropped(window);
    default: return false;
    }
}

LRESULT KeyDown(HWND window, EditState& s, WPARAM key, LPARAM lParam)
{
    // Comes before the edit's own keys; Left, Right, Home, End and Delete are no list keys and
    // stay with the field.
    if (s.comboField && IsListKey(window, key))
        return SendMessageW(GetParent(window), WM_KEYDOWN, key, lParam);
    const std::wstring* text = TextIn(window);
    if (text == nullptr)
        return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool collapsed = s.anchor == s.caret;
    switch (key) {
    case VK_LEFT:
        // Without Shift an existing selection collapses to its near edge instead of moving by one:
        // with 1 to 4 selected, Left goes to 1 and Right to 4.
        MoveCaret(window, s, shift || collapsed ? (s.caret > 0 ? s.caret - 1 : 0) : SelStart(s), shift);
        return 0;
    case VK_RIGHT:
        MoveCaret(window, s, shift || collapsed ? std::min(s.caret + 1, text->size()) : SelEnd(s), shift);
        return 0;
    case VK_HOME: MoveCaret(window, s, 0, shift); return 0;
    case VK_END: MoveCaret(window, s, text->size(), shift); return 0;
    case VK_DELETE:
        if (!Editable(window))
            return 0;
        if (collapsed) {
            if (s.caret >= text->size())
                return 0;
            // Selects the character after the caret for Replace to remove, the mirror of
            // Backspace.
            s.anchor = s.caret + 1;
        }
        if (Replace(window, s, L"", false))
            Changed(window);
        return 0;
    default: return 0;
    }
}

// The character boundary nearest to client x.
std::size_t IndexAt(HWND window, const EditState& s, int x)
{
    const std::wstring* text = TextIn(window);
    if (text == nullptr)
        return 0;
    const int target = x - kMargin + s.scroll;
    int previous = 0;
    for (std::size_t i = 1; i <= text->size(); ++i) {
        const int width = TextWidth(FontOf(s), text->substr(0, i));
        // The nearer edge wins and a tie goes right: with boundaries at 8 and 16, target 11 gives
        // the one at 8 and target 12 the one at 16. A target left of the text gives 0.
        if (width >= target)
            return target - previous < width - target ? i - 1 : i;
        previous = width;
    }
    return text->size();
}

LRESULT ButtonDown(HWND window, LPARAM lParam)
{
    if (GetFocus() != window)
        SetFocus(window);
    // Fetched after SetFocus, whose notice to the parent can destroy the window. Focus also clears
    // dragging, so the drag has to start after it.
    EditState* s = StateOf<EditState>(window);
    if (s == nullptr)
        return 0;
    MoveCaret(window, *s, IndexAt(window, *s, GET_X_LPARAM(lParam)), GetKeyState(VK_SHIFT) < 0);
    s->dragging = true;
    SetCapture(window);
    return 0;
}

LRESULT MouseMove(HWND window, EditState& s, LPARAM lParam)
{
    // Under capture x may lie outside the field; IndexAt then gives an end of the text or a hidden
    // character, and ScrollToCaret brings it into view.
    if (s.dragging)
        MoveCaret(window, s, IndexAt(window, s, GET_X_LPARAM(lParam)), true);
    return 0;
}

LRESULT ButtonUp(HWND window, EditState& s)
{
    if (!s.dragging)
        return 0;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this function; that
    // second call then returns at once.
    s.dragging = false;
    if (GetCapture() == window)
        ReleaseCapture();
    return 0;
}

LRESULT GetSel(const EditState& s, DWORD* start, DWORD* end)
{
    if (start != nullptr)
        *start = static_cast<DWORD>(SelStart(s));
    if (end != nullptr)
        *end = static_cast<DWORD>(SelEnd(s));
    // Each half of the result holds 16 bits, so positions above 65535 are capped here; the
    // pointers receive them in full.
    return MAKELRESULT(std::min<std::size_t>(SelStart(s), 0xFFFF), std::min<std::size_t>(SelEnd(s), 0xFFFF));
}

LRESULT SetSel(HWND window, EditState& s, WPARAM start, LPARAM end)
{
    const std::wstring* text = TextIn(window);
    if (text == nullptr)
        return 0;
    // In a text of five characters, 0 and -1 select 0 to 5, and 2 and 99 select 2 to 5. An end
    // before the start is kept, with the caret on the left.
    const auto clampTo = [&](long long v) { return v < 0 ? text->size() : std::min<std::size_t>(v, text->size()); };
    const long long from = static_cast<int>(start);
    if (from < 0) {
        s.anchor = s.caret; // no selection: the caret stays
    } else {
        s.anchor = clampTo(from);
        s.caret = clampTo(static_cast<int>(end));
    }
    ScrollToCaret(window, s);
    Redraw(window);
    return 0;
}

LRESULT ReplaceSel(HWND window, EditState& s, LPCWSTR text)
{
    if (Replace(window, s, text != nullptr ? std::wstring(text) : std::wstring(), false))
        Changed(window);
    return 0;
}

LRESULT SetLimit(EditState& s, WPARAM limit)
{
    // Does not shorten text that is already longer; only later calls of Replace look at the limit.
    s.limit = limit == 0 ? kNoLimit : static_cast<std::size_t>(limit);
    return 0;
}

LRESULT SetText(HWND window, EditState& s, WPARAM wp, LPARAM lp)
{
    const LRESULT result = DefWindowProcW(window, WM_SETTEXT, wp, lp);
    // The old positions may lie past the end of the new text, so they are reset before Changed and
    // the next paint use them.
    s.anchor = s.caret = 0;
    s.scroll = 0;
    Changed(window);
    return result;
}

LRESULT Focus(HWND window, EditState& s, bool gained)
{
    s.focused = gained;
    s.dragging = false;
    Redraw(window);
    NotifyParent(window, gained ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
}

LRESULT SetReadOnly(HWND window, bool on)
{
    const DWORD style = StyleOf(window);
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(on ? style | ES_READONLY : style & ~ES_READONLY));
    Redraw(window);
    return TRUE;
}

void Paint(HWND window, const EditState& s, HDC dc)
{
    RECT r{};
    GetClientRect(window, &r);
    const DWORD style = StyleOf(window);
    const bool enabled = (style & WS_DISABLED) == 0;
    FillRect(dc, &r, GetSysColorBrush(enabled && (style & ES_READONLY) == 0 ? COLOR_WINDOW : COLOR_BTNFACE));
    const std::wstring text = TextOf(window);
    const HFONT font = FontOf(s);
    const HGDIOBJ old = SelectObject(dc, font);
    const int height = FontCellHeight(font);
    const int y = std::max((r.bottom - height) / 2, 0);
    const int x = kMargin - s.scroll;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    // Keeps scrolled text out of the margins; the max stops the rectangle from turning inside out
    // in a very narrow field.
    RECT clip{kMargin, 0, std::max(r.right - kMargin, kMargin), r.bottom};
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    const std::size_t start = SelStart(s);
    const std::size_t end = SelEnd(s);
    if (s.focused && start != end) {
        const int from = x + TextWidth(font, text.substr(0, start));
        const int to = x + TextWidth(font, text.substr(0, end));
        // The selected part is drawn a second time over its band. The band is clipped to the
        // field, but the text starts at its true x, so it lines up even when the selection begins
        // out of view.
        RECT band{std::max(from, clip.left), y, std::min(to, clip.right), y + height};
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        const std::wstring selected = text.substr(start, end - start);
        ExtTextOutW(dc, from, y, ETO_CLIPPED, &band, selected.c_str(), static_cast<UINT>(selected.size()), nullptr);
    } else if (s.focused) {
        const int caretX = x + TextWidth(font, text.substr(0, s.caret));
        RECT caret{caretX, y, caretX + 1, y + height};
        FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    SelectObject(dc, old);
}

LRESULT SysKeyDown(HWND window, const EditState& s, WPARAM key, LPARAM lParam)
{
    // With Alt held, Down arrives as WM_SYSKEYDOWN and misses KeyDown, so the combo box gets it
    // from here.
    if (s.comboField && key == VK_DOWN)
        return SendMessageW(GetParent(window), WM_SYSKEYDOWN, key, lParam);
    return DefWindowProcW(window, WM_SYSKEYDOWN, key, lParam);
}

LRESULT DialogCode(HWND window, const EditState& s)
{
    const LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // While the list is open, DLGC_WANTALLKEYS keeps a dialog from using Enter and Escape for its
    // buttons, so that KeyDown can pass them to the combo box.
    return s.comboField && ComboDropped(window) ? code | DLGC_WANTALLKEYS : code;
}

LRESULT Resized(HWND window, EditState& s)
{
    // The scroll offset depends on the client width, so a resize has to work it out again.
    ScrollToCaret(window, s);
    Redraw(window);
    return 0;
}

LRESULT PaintEdit(HWND window, const EditState& s)
{
    return PaintWith(window, [&](HDC dc) { Paint(window, s, dc); });
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    EditState* s = StateOf<EditState>(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: return CreateControl<EditState>(hwnd, lp);
    case WM_NCDESTROY: DestroyState<EditState>(hwnd); return 0;
    case WM_PAINT: return PaintEdit(hwnd, *s);
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: return SetText(hwnd, *s, wp, lp);
    case WM_SETFONT: return SetFont(hwnd, *s, reinterpret_cast<HFONT>(wp), lp != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SIZE: return Resized(hwnd, *s);
    case WM_GETDLGCODE: return DialogCode(hwnd, *s);
    case WM_CHAR: return Char(hwnd, *s, static_cast<wchar_t>(wp));
    case WM_KEYDOWN: return KeyDown(hwnd, *s, wp, lp);
    case WM_SYSKEYDOWN: return SysKeyDown(hwnd, *s, wp, lp);
    case kEditBecomesComboField: s->comboField = true; return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return ButtonDown(hwnd, lp);
    case WM_MOUSEMOVE: return MouseMove(hwnd, *s, lp);
    case WM_LBUTTONUP:
    // Losing the capture ends a drag just as releasing the button does.
    case WM_CAPTURECHANGED: return ButtonUp(hwnd, *s);
    case WM_SETFOCUS: return Focus(hwnd, *s, true);
    case WM_KILLFOCUS: return Focus(hwnd, *s, false);
    case EM_GETSEL: return GetSel(*s, reinterpret_cast<DWORD*>(wp), reinterpret_cast<DWORD*>(lp));
    case EM_SETSEL: return SetSel(hwnd, *s, wp, lp);
    case EM_REPLACESEL: return ReplaceSel(hwnd, *s, reinterpret_cast<LPCWSTR>(lp));
    case EM_LIMITTEXT: return SetLimit(*s, wp);
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETREADONLY: return SetReadOnly(hwnd, wp != 0);
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace

void platform::detail::RegisterEditClass()
{
    WNDCLASSW wc{};
    // Quick second presses arrive as WM_LBUTTONDBLCLK, which EditProc treats as an ordinary press
    // that places the caret.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &EditProc;
    wc.lpszClassName = L"Edit";
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    RegisterClassW(&wc);
}
