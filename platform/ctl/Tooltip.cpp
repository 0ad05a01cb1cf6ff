/*
 * Shows a small text window when the pointer rests on a registered tool. The owner adds tools and
 * relays its mouse messages; Relay finds the tool under the pointer and starts a timer, and the
 * timer message leads to Show, which gets the text, sizes and places the window and makes it
 * visible. TipState carries this between messages: the tool list, the index of the current tool,
 * and whether the tip is shown or held back by a button press. Hide ends both a waiting and a
 * visible tip, so the paths that leave a tool, press a button or deactivate the control go through
 * it.
 */
#include "platform/ctl/Tooltip.h"

#include "platform/ctl/ControlsInternal.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Timer.h"

#include <algorithm>
#include <vector>

using namespace platform::detail;

namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr int kPadding = 3;

struct Tool {
    UINT flags = 0;
    HWND window = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    std::wstring text;
    bool callback = false; // the text comes from TTN_GETDISPINFOW
    LPARAM lParam = 0;
};

struct TipState : FontedState {
    std::vector<Tool> tools;
    bool active = true;
    // An index into tools, or -1 for none, so removing a tool has to adjust it.
    int current = -1; // the tool under the pointer
    bool shown = false;
    bool pressed = false; // a button went down on the current tool: no tip until it is left
    std::wstring text;    // what the tip shows
};

// The window and id together identify a tool; adding, deleting and moving tools all match by this
// pair.
bool SameTool(const Tool& tool, const TOOLINFOW& info) { return tool.window == info.hwnd && tool.id == info.uId; }

bool ValidInfo(const TOOLINFOW* info) { return info != nullptr && info->cbSize >= sizeof(UINT) * 2 + sizeof(HWND); }

LRESULT AddTool(TipState& s, const TOOLINFOW* info)
{
    if (!ValidInfo(info))
        return FALSE;
    Tool tool;
    tool.flags = info->uFlags;
    tool.window = info->hwnd;
    tool.id = info->uId;
    tool.rect = info->rect;
    // The callback marker is the address -1 and a resource id is no pointer either, so both are
    // ruled out before the text is copied. A tool given a resource id keeps an empty text, and
    // Show then displays nothing.
    tool.callback = info->lpszText == LPSTR_TEXTCALLBACKW;
    if (!tool.callback && info->lpszText != nullptr && !IS_INTRESOURCE(info->lpszText))
        tool.text = info->lpszText;
    tool.lParam = info->lParam;
    // A known tool is overwritten in place, which keeps its index and so keeps current valid.
    const auto it = std::find_if(s.tools.begin(), s.tools.end(), [&](const Tool& t) { return SameTool(t, *info); });
    if (it != s.tools.end())
        *it = tool;
    else
        s.tools.push_back(tool);
    return TRUE;
}

void Hide(HWND tip, TipState& s)
{
    // The timer is stopped even when no tip is visible, otherwise a tip still waiting would appear
    // later.
    KillTimer(tip, kShowTimer);
    if (s.shown) {
        s.shown = false;
        ShowWindow(tip, SW_HIDE);
    }
}

LRESULT DelTool(HWND tip, TipState& s, const TOOLINFOW* info)
{
    if (!ValidInfo(info))
        return 0;
    const auto it = std::find_if(s.tools.begin(), s.tools.end(), [&](const Tool& t) { return SameTool(t, *info); });
    if (it == s.tools.end())
        return 0;
    // Erasing shifts the later tools down by one: with current at 3, removing tool 1 makes it 2.
    // Removing the current tool itself hides the tip and leaves no current tool.
    if (static_cast<int>(it - s.tools.begin()) == s.current) {
        Hide(tip, s);
        s.current = -1;
    } else if (static_cast<int>(it - s.tools.begin()) < s.current) {
        --s.current;
    }
    s.tools.erase(it);
    return 0;
}

LRESULT NewToolRect(TipState& s, const TOOLINFOW* info)
{
    if (!ValidInfo(info))
        return 0;
    for (Tool& t : s.tools)
        if (SameTool(t, *info))
            t.rect = info->rect;
    return 0;
}

// The tool of window under client point p.
int ToolAt(const TipState& s, HWND window, POINT p)
{
    // Where tools overlap, the one added first wins.
    for (std::size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        // Such a tool covers the whole client area of the window in its id, so its rect is not
        // looked at. The message must come from that very window for p to be in the right
        // coordinates.
        if ((t.flags & TTF_IDISHWND) != 0) {
            RECT r{};
            if (reinterpret_cast<HWND>(t.id) == window && GetClientRect(window, &r) && Contains(r, p))
                return static_cast<int>(i);
        } else if (t.window == window && Contains(t.rect, p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

LRESULT Relay(HWND tip, TipState& s, const MSG* msg)
{
    if (msg == nullptr)
        return 0;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        const int tool = ToolAt(s, msg->hwnd, POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)});
        if (tool == s.current) {
            // Setting a timer with the same id restarts it, so each move within the tool begins
            // the delay again. Once the tip is visible, or after a button press, moves on the same
            // tool start nothing.
            if (tool >= 0 && s.active && !s.shown && !s.pressed)
                SetTimer(tip, kShowTimer, platform::kTooltipDelay, nullptr); // the pointer must rest
            return 0;
        }
        // The pointer is on another tool or on none: the old tip goes, and the button press that
        // held it back no longer counts.
        Hide(tip, s);
        s.current = tool;
        s.pressed = false;
        if (tool >= 0 && s.active)
            SetTimer(tip, kShowTimer, platform::kTooltipDelay, nullptr);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        s.pressed = true;
        Hide(tip, s);
        return 0;
    case WM_MOUSELEAVE:
        Hide(tip, s);
        s.current = -1;
        s.pressed = false;
        return 0;
    default: return 0;
    }
}

std::wstring TextOfTool(HWND tip, const Tool& tool)
{
    if (!tool.callback)
        return tool.text;
    // The structure starts zeroed, so a window that does not answer leaves szText empty and no tip
    // shows. A usable lpszText takes precedence over szText.
    NMTTDISPINFOW info{};
    info.hdr = NMHDR{tip, tool.id, TTN_GETDISPINFOW};
    info.lParam = tool.lParam;
    info.uFlags = tool.flags;
    SendMessageW(tool.window, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText != nullptr && info.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info.lpszText))
        return info.lpszText;
    return info.szText;
}

// The pointer rested on the tool: the tip shows its text below the pointer.
LRESULT Show(HWND tip, TipState& s)
{
    // Window timers repeat, so this one is stopped at its first tick.
    KillTimer(tip, kShowTimer);
    if (!s.active || s.pressed || s.current < 0 || static_cast<std::size_t>(s.current) >= s.tools.size())
        return 0;
    const std::wstring text = TextOfTool(tip, s.tools[static_cast<std::size_t>(s.current)]);
    // The tool's window may run any code while answering the text request, even destroy the tip.
    // The state is therefore looked up again, and s is not used from here on.
    TipState* live = StateOf<TipState>(tip);
    if (live == nullptr || text.empty())
        return 0;
    live->text = text;
    POINT at{};
    GetCursorPos(&at);
    // The padding counts on both sides: a text 60 pixels wide gives a window 66 wide.
    const int width = TextWidth(FontOf(*live), text) + 2 * kPadding;
    const int height = FontCellHeight(FontOf(*live)) + 2 * kPadding;
    const int cursor = GetSystemMetrics(SM_CYCURSOR);
    // With a cursor 32 pixels high the tip's top lies 16 + 4 = 20 pixels below the pointer
    // position. SWP_NOACTIVATE leaves the focus with the window the user works in.
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y + cursor / 2 + 4, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    live->shown = true;
    InvalidateRect(tip, nullptr, TRUE);
    return 0;
}

LRESULT Activate(HWND tip, TipState& s, bool active)
{
    // Activating does not start a timer by itself; the next relayed move over a tool does.
    s.active = active;
    if (!active)
        Hide(tip, s);
    return 0;
}

void Paint(HWND tip, const TipState& s, HDC dc)
{
    RECT r{};
    GetClientRect(tip, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
    FrameInColour(dc, r, COLOR_INFOTEXT);
    const HGDIOBJ old = SelectObject(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT textRect{kPadding, kPadding, r.right - kPadding, r.bottom - kPadding};
    const UINT prefix = (StyleOf(tip) & TTS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
    DrawTextW(dc, s.text.c_str(), static_cast<int>(s.text.size()), &textRect, DT_SINGLELINE | DT_LEFT | prefix);
    SelectObject(dc, old);
}

LRESULT PaintTip(HWND tip, const TipState& s)
{
    return PaintWith(tip, [&](HDC dc) { Paint(tip, s, dc); });
}

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    TipState* s = StateOf<TipState>(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: return CreateControl<TipState>(hwnd, lp);
    case WM_NCDESTROY: DestroyState<TipState>(hwnd); return 0;
    case WM_PAINT: return PaintTip(hwnd, *s);
    case WM_ERASEBKGND: return 1;
    // The tip lets the mouse through, so it does not get between the pointer and the tool.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFONT: return SetFont(hwnd, *s, reinterpret_cast<HFONT>(wp), lp != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_TIMER: return wp == kShowTimer ? Show(hwnd, *s) : 0;
    case TTM_ADDTOOLW: return AddTool(*s, reinterpret_cast<const TOOLINFOW*>(lp));
    case TTM_DELTOOLW: return DelTool(hwnd, *s, reinterpret_cast<const TOOLINFOW*>(lp));
    case TTM_NEWTOOLRECTW: return NewToolRect(*s, reinterpret_cast<const TOOLINFOW*>(lp));
    case TTM_RELAYEVENT: return Relay(hwnd, *s, reinterpret_cast<const MSG*>(lp));
    case TTM_ACTIVATE: return Activate(hwnd, *s, wp != 0);
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace

void platform::detail::RegisterTooltipClass()
{
    WNDCLASSW wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = &TooltipProc;
    wc.lpszClassName = TOOLTIPS_CLASSW;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
}
