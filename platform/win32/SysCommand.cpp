// The frame's mouse handling and the system commands: moving and sizing a window with the mouse, its
// caption buttons, close, maximise and restore.
#include "platform/win32/Focus.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <optional>

using namespace platform::detail;

namespace {

// Button down on the frame until it is released or the capture goes.
struct FrameDrag {
    HWND window = nullptr;
    LRESULT what = HTCAPTION; // HTCAPTION moves; an edge code sizes; HTCLOSE or HTMAXBUTTON is a pressed button
    POINT start{};
    RECT startRect{}; // the window's rectangle in its parent's coordinates at the press
};

std::optional<FrameDrag>& Drag()
{
    static std::optional<FrameDrag> drag;
    return drag;
}

bool IsEdge(LRESULT hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

void Begin(HWND window, LRESULT what, POINT screen)
{
    const Window* w = LookupWindow(window);
    if (w == nullptr)
        return;
    Drag() = FrameDrag{window, what, screen, w->rect};
    SetCapture(window);
}

// The rectangle a move or size by (dx, dy) gives, at least the window's smallest size.
RECT Dragged(const FrameDrag& d, LONG dx, LONG dy)
{
    RECT r = d.startRect;
    if (d.what == HTCAPTION) {
        return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    const bool left = d.what == HTLEFT || d.what == HTTOPLEFT || d.what == HTBOTTOMLEFT;
    const bool right = d.what == HTRIGHT || d.what == HTTOPRIGHT || d.what == HTBOTTOMRIGHT;
    const bool top = d.what == HTTOP || d.what == HTTOPLEFT || d.what == HTTOPRIGHT;
    const bool bottom = d.what == HTBOTTOM || d.what == HTBOTTOMLEFT || d.what == HTBOTTOMRIGHT;
    // The opposite edge stays where it was: the smallest size stops the dragged edge.
    const SIZE minimum = platform::MinimumTrackSize(d.window);
    const LONG minWidth = minimum.cx, minHeight = minimum.cy;
    if (left)
        r.left = std::min(r.left + dx, r.right - minWidth);
    if (right)
        r.right = std::max(r.right + dx, r.left + minWidth);
    if (top)
        r.top = std::min(r.top + dy, r.bottom - minHeight);
    if (bottom)
        r.bottom = std::max(r.bottom + dy, r.top + minHeight);
    return r;
}

void End()
{
    const HWND window = Drag()->window;
    Drag().reset();
    if (GetCapture() == window)
        ReleaseCapture();
}

} // namespace

namespace platform::detail {

LRESULT SysCommand(HWND window, WPARAM command, LPARAM lParam)
{
    Window* w = LookupWindow(window);
    if (w == nullptr)
        return 0;
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (command & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: {
        if (w->zoomed || !IsTopLevel(*w))
            return 0;
        const WPARAM edge = command & 0x000F;
        if ((command & 0xFFF0) == SC_SIZE && (edge < 1 || edge > 8))
            return 0;
        if (lParam == 0)
            GetCursorPos(&screen);
        Begin(window, (command & 0xFFF0) == SC_MOVE ? HTCAPTION : HTLEFT + static_cast<LRESULT>(edge) - 1, screen);
        return 0;
    }
    case SC_CLOSE: SendMessageW(window, WM_CLOSE, 0, 0); return 0;
    case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
    case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
    case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
    default: return 0;
    }
}

LRESULT FramePress(HWND window, LRESULT hit, POINT screen, bool doubleClick)
{
    const Window* w = LookupWindow(window);
    if (w == nullptr || !IsTopLevel(*w))
        return 0;
    const LPARAM at = MAKELPARAM(screen.x, screen.y);
    if (hit == HTCAPTION && doubleClick) {
        if ((w->style & WS_MAXIMIZEBOX) != 0)
            SendMessageW(window, WM_SYSCOMMAND, w->zoomed ? SC_RESTORE : SC_MAXIMIZE, at);
        return 0;
    }
    if (hit == HTCAPTION)
        SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, at);
    else if (IsEdge(hit))
        SendMessageW(window, WM_SYSCOMMAND, SC_SIZE | static_cast<WPARAM>(hit - HTLEFT + 1), at);
    else if (hit == HTCLOSE || hit == HTMAXBUTTON)
        Begin(window, hit, screen);
    return 0;
}

bool FrameDragTakesMouse(UINT message, POINT screen)
{
    if (!Drag())
        return false;
    const FrameDrag d = *Drag();
    if (LookupWindow(d.window) == nullptr || GetCapture() != d.window) {
        Drag().reset();
        return false;
    }
    if (message == WM_MOUSEMOVE && (d.what == HTCAPTION || IsEdge(d.what))) {
        const RECT r = Dragged(d, screen.x - d.start.x, screen.y - d.start.y);
        SetWindowPos(d.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (message == WM_LBUTTONUP) {
        End();
        // A button acts when it is released over itself.
        if (d.what == HTCLOSE || d.what == HTMAXBUTTON) {
            const LRESULT over = SendMessageW(d.window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
            const Window* w = LookupWindow(d.window);
            if (over == d.what && w != nullptr)
                SendMessageW(d.window, WM_SYSCOMMAND,
                             d.what == HTCLOSE ? SC_CLOSE : w->zoomed ? SC_RESTORE : SC_MAXIMIZE,
                             MAKELPARAM(screen.x, screen.y));
        }
    }
    return true;
}

} // namespace platform::detail
