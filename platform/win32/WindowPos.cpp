/*
 * Changes where windows stand and whether they show, and answers questions about the result.
 * MoveWindow, ShowWindow and AnimateWindow end up in SetWindowPos, which lets the window procedure
 * edit a WINDOWPOS and hands it to ApplyWindowPos; that reorders, works out the client area,
 * settles focus and activation, and reports what was applied. The window records and the state
 * behind Ui() are changed in place, and the queries, coordinate mappings and HitTest read them
 * directly. A message sent on the way can run code that destroys the window, so the dead flag is
 * tested before more work is done on it.
 */
#include "platform/win32/WindowPos.h"

#include "platform/win32/Errors.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>

using namespace platform::detail;

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Moves the window within its siblings; false when insertAfter is no sibling.
bool Reorder(Window& w, HWND insertAfter)
{
    // The list runs from front to back: index 0 is the top of the Z order.
    std::vector<HWND>& siblings = SiblingsOf(w);
    const bool topLevel = IsTopLevel(w);
    // The topmost bit is settled first because the bands below are computed from it. For a child,
    // HWND_TOPMOST and HWND_NOTOPMOST fall through to the last test, match no sibling and are
    // refused before the list is touched.
    if (topLevel && insertAfter == HWND_TOPMOST)
        w.exStyle |= WS_EX_TOPMOST;
    else if (topLevel && insertAfter == HWND_NOTOPMOST)
        w.exStyle &= ~WS_EX_TOPMOST;
    else if (insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM &&
             std::find(siblings.begin(), siblings.end(), insertAfter) == siblings.end())
        return false;
    // Must come before the erase: that would remove the very handle insertAfter names, and after +
    // 1 would then step past the end of the list.
    if (insertAfter == w.self)
        return true;
    // The window leaves the list before the bands are measured. Its topmost bit may have just
    // changed while it still stands in its old place, which would put the band's edge wrong.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w.self), siblings.end());
    auto isTopmost = [](HWND h) {
        const Window* s = LookupWindow(h);
        return s != nullptr && (s->exStyle & WS_EX_TOPMOST) != 0;
    };
    const bool topmost = topLevel && (w.exStyle & WS_EX_TOPMOST) != 0;
    // Top-level windows keep the topmost ones in front of the others.
    const auto bandBegin =
        topLevel && !topmost ? std::find_if_not(siblings.begin(), siblings.end(), isTopmost) : siblings.begin();
    const auto bandEnd =
        topLevel && topmost ? std::find_if_not(siblings.begin(), siblings.end(), isTopmost) : siblings.end();
    // The front of the band serves HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST alike.
    auto at = bandBegin;
    if (insertAfter == HWND_BOTTOM)
        at = bandEnd;
    else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
        // A sibling in the other band gives the nearest place in this one. With siblings T1, T2,
        // A, B, the first two topmost, a plain window put after T1 asks for index 1 and is clamped
        // to 2, just before A.
        const auto after = std::find(siblings.begin(), siblings.end(), insertAfter);
        at = std::clamp(after + 1, bandBegin, bandEnd);
    }
    siblings.insert(at, w.self);
    if (!topLevel)
        return true;
    // The windows it owns stay in front of it, in their order.
    auto ownedBy = [&w](HWND h) {
        // Follows the owners upwards, so a window owned through another owned window counts too.
        for (const Window* o = LookupWindow(h); o != nullptr; o = LookupWindow(o->owner))
            if (o->owner == w.self)
                return true;
        return false;
    };
    auto self = std::find(siblings.begin(), siblings.end(), w.self);
    std::vector<HWND> below;
    // Collects the owned windows that ended up behind. With w in front as w, D1, B, D2 and both D
    // windows owned by it, below is D1, D2 and the list becomes D1, D2, w, B. Owned windows
    // already in front are left where they are.
    for (auto it = self + 1; it != siblings.end(); ++it)
        if (ownedBy(*it))
            below.push_back(*it);
    if (below.empty())
        return true;
    siblings.erase(std::remove_if(self + 1, siblings.end(), ownedBy), siblings.end());
    siblings.insert(std::find(siblings.begin(), siblings.end(), w.self), below.begin(), below.end());
    return true;
}

// Where a maximised window goes: the work area, or the parent's client area.
RECT MaximisedRect(const Window& w)
{
    // A child's rectangle is relative to its parent's client area, so the origin is (0, 0)
    // wherever the parent stands.
    if (const Window* parent = ParentOf(w); parent != nullptr && !IsTopLevel(w))
        return RECT{0, 0, Width(parent->client), Height(parent->client)};
    return platform::Screen().workArea;
}

// Applies pos and writes the applied values back into it for WM_WINDOWPOSCHANGED. FALSE comes only
// from a refused insertAfter; a window destroyed midway still gives TRUE.
BOOL ApplyWindowPos(Window& w, WINDOWPOS& pos)
{
    const RECT oldRect = w.rect;
    const RECT oldClient = w.client;
    UINT flags = pos.flags;
    RECT rect = oldRect;
    // Moving keeps the old size, and sizing then works from the new left and top. From {10, 10,
    // 110, 60}, a move to (30, 40) gives {30, 40, 130, 90}, and a size of 50 by 20 then gives {30,
    // 40, 80, 60}.
    if ((flags & SWP_NOMOVE) == 0) {
        rect = RECT{pos.x, pos.y, pos.x + Width(rect), pos.y + Height(rect)};
    }
    if ((flags & SWP_NOSIZE) == 0) {
        // Clamped here as well as in SetWindowPos, since the WM_WINDOWPOSCHANGING handler may have
        // stored a negative size.
        rect.right = rect.left + std::max(pos.cx, 0);
        rect.bottom = rect.top + std::max(pos.cy, 0);
    }
    // Done before the rectangle is stored, so a refused insertAfter leaves position, client area
    // and visibility as they were.
    if ((flags & SWP_NOZORDER) == 0 && !Reorder(w, pos.hwndInsertAfter))
        return Fail(ERROR_INVALID_PARAMETER);

    const bool moved = rect.left != oldRect.left || rect.top != oldRect.top;
    const bool sized = Width(rect) != Width(oldRect) || Height(rect) != Height(oldRect);
    w.rect = rect;
    if (sized || (flags & SWP_FRAMECHANGED) != 0) {
        NCCALCSIZE_PARAMS params{};
        // On the way in, rgrc[0] is the new window rectangle; the handler replaces it with the
        // client rectangle, which is read back below. Both use the same coordinates as w.rect.
        params.rgrc[0] = rect;
        params.rgrc[1] = oldRect;
        params.rgrc[2] = oldClient;
        params.lppos = &pos;
        SendMessageW(w.self, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (w.dead)
            return TRUE;
        w.client = params.rgrc[0];
        GeometryChanged();
    } else {
        // With size and frame unchanged the client area keeps its place inside the window, so it
        // is shifted by the same distance and the procedure is not asked.
        const LONG dx = rect.left - oldRect.left;
        const LONG dy = rect.top - oldRect.top;
        w.client = RECT{oldClient.left + dx, oldClient.top + dy, oldClient.right + dx, oldClient.bottom + dy};
    }

    const bool wasVisible = (w.style & WS_VISIBLE) != 0;
    // Hiding is applied last, so it wins when both flags are set.
    if ((flags & SWP_SHOWWINDOW) != 0)
        w.style |= WS_VISIBLE;
    if ((flags & SWP_HIDEWINDOW) != 0)
        w.style &= ~WS_VISIBLE;
    const bool visible = (w.style & WS_VISIBLE) != 0;
    GeometryChanged();

    if (!moved)
        flags |= SWP_NOMOVE;
    if (!sized)
        flags |= SWP_NOSIZE;
    if (w.client.left == oldClient.left && w.client.top == oldClient.top)
        flags |= SWP_NOCLIENTMOVE;
    if (Width(w.client) == Width(oldClient) && Height(w.client) == Height(oldClient))
        flags |= SWP_NOCLIENTSIZE;
    // The caller's ignored values are replaced by real ones: the zeros ShowWindow passes with
    // SWP_NOMOVE and SWP_NOSIZE reach the handler as the window's actual position and size.
    pos.flags = flags;
    pos.x = rect.left;
    pos.y = rect.top;
    pos.cx = Width(rect);
    pos.cy = Height(rect);

    const HWND self = w.self;
    UiState& ui = Ui();
    // Only a change from visible to hidden gets here. The focus leaves the window first, then the
    // activation; active is cleared before Activate so that it does not go on naming the hidden
    // window, even when there is no candidate to follow.
    if (wasVisible && !visible) {
        if (IsDescendantOrSelf(self, ui.focus))
            MoveFocusOutOf(self);
        if (ui.active == self) {
            const HWND next = NextActiveCandidate(self);
            ui.active = nullptr;
            if (next != nullptr)
                Activate(next);
        }
    }
    // Moving the focus or the activation can run window procedures, and one of them may have
    // destroyed this window.
    if (w.dead)
        return TRUE;
    if ((flags & SWP_NOREDRAW) == 0)
        InvalidateAfterMove(w, oldRect, oldClient, wasVisible);
    // Depends on the window being visible, not on its having just been shown: a plain move of a
    // visible top-level window activates it too unless SWP_NOACTIVATE is given.
    if (visible && IsTopLevel(w) && (flags & SWP_NOACTIVATE) == 0)
        Activate(self);
    if (!w.dead)
        SendMessageW(self, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

// Holds the one list that AnimateWindow appends to and the platform functions copy and clear; it
// is created on first use.
std::vector<platform::AnimateWindowCall>& AnimateCalls()
{
    static std::vector<platform::AnimateWindowCall> calls;
    return calls;
}

} // namespace

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    DispatchScope scope;
    // The handler edits this copy, and ApplyWindowPos works from pos alone, so a changed position,
    // flag or insertAfter takes effect.
    WINDOWPOS pos{window, insertAfter, x, y, std::max(width, 0), std::max(height, 0), flags};
    if ((flags & SWP_NOSENDCHANGING) == 0) {
        SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (w->dead)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
    }
    return ApplyWindowPos(*w, pos);
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// Turns a command into style bits, the zoomed flag and a single SetWindowPos call. The state is
// changed before that call, so handlers it runs already see the new IsZoomed and IsIconic answers.
BOOL WINAPI ShowWindow(HWND window, int command)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    DispatchScope scope;
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    // With these flags the zero coordinates and the null insertAfter passed below are ignored,
    // leaving a change of visibility alone.
    constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    if (command == SW_HIDE) {
        // Hiding a hidden window sends nothing.
        if (!wasVisible)
            return FALSE;
        SendMessageW(window, WM_SHOWWINDOW, FALSE, 0);
        if (!w->dead)
            SetWindowPos(window, nullptr, 0, 0, 0, 0, keep | SWP_HIDEWINDOW | SWP_NOACTIVATE);
        return wasVisible;
    }
    UINT activate = 0;
    switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_MAXIMIZE:
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED: break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: activate = SWP_NOACTIVATE; break;
    default: return Fail(ERROR_INVALID_PARAMETER);
    }
    // A child is never activated by being shown, whatever the command.
    if (!IsTopLevel(*w))
        activate = SWP_NOACTIVATE;
    // WM_SHOWWINDOW announces a change, so a window already visible does not get it.
    if (!wasVisible) {
        SendMessageW(window, WM_SHOWWINDOW, TRUE, 0);
        if (w->dead)
            return wasVisible;
    }
    const bool wasMinimised = (w->style & WS_MINIMIZE) != 0;
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
        w->style |= WS_MINIMIZE;
        SetWindowPos(window, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        // Sent only on entering the minimised state; minimising again is silent.
        if (!wasMinimised && !w->dead)
            SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
        return wasVisible;
    }
    // SW_SHOW, SW_SHOWNOACTIVATE and SW_SHOWNA leave a minimised window minimised. Where the size
    // has to change, as with SW_MAXIMIZE on a window that was not zoomed, control goes on to the
    // branches below.
    if (wasMinimised && command != SW_SHOW && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA) {
        w->style &= ~WS_MINIMIZE;
        // Back to the size it had (maximised or not): nothing moves, so WM_SIZE comes from here.
        if (command == SW_RESTORE || (command == SW_SHOWNORMAL && !w->zoomed) || (command == SW_MAXIMIZE && w->zoomed)) {
            SetWindowPos(window, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | activate);
            if (!w->dead)
                SendMessageW(window, WM_SIZE, w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
                             MAKELPARAM(Width(w->client), Height(w->client)));
            return wasVisible;
        }
    }
    if (command == SW_MAXIMIZE) {
        // Maximising twice must not overwrite the saved rectangle with the maximised one, or
        // restoring would have nothing smaller to return to.
        if (!w->zoomed)
            w->normalRect = w->rect;
        w->zoomed = true;
        const RECT r = MaximisedRect(*w);
        // SWP_FRAMECHANGED has the client area worked out again even if the rectangle already has
        // this size. A child keeps its place among its siblings.
        SetWindowPos(window, HWND_TOP, r.left, r.top, Width(r), Height(r),
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | activate | (IsTopLevel(*w) ? 0u : SWP_NOZORDER));
    } else if ((command == SW_SHOWNORMAL || command == SW_RESTORE) && w->zoomed) {
        w->zoomed = false;
        const RECT r = w->normalRect;
        SetWindowPos(window, nullptr, r.left, r.top, Width(r), Height(r),
                     SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED | activate);
    } else {
        SetWindowPos(window, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | activate);
    }
    return wasVisible;
}

SIZE platform::MinimumTrackSize(HWND window)
{
    MINMAXINFO info{};
    // With a caption of 20 and frames of 4 the default is 4 * 20 + 2 * 4 = 88 wide and 20 + 2 * 4
    // = 28 high. The handler edits the structure in place, and what it leaves in ptMinTrackSize is
    // returned as it stands; a handle that is no window gets the defaults.
    info.ptMinTrackSize = POINT{4 * GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CXFRAME),
                                GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    info.ptMaxSize = info.ptMaxTrackSize;
    if (IsWindow(window))
        SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return SIZE{info.ptMinTrackSize.x, info.ptMinTrackSize.y};
}

BOOL WINAPI IsWindowVisible(HWND window)
{
    const Window* w = LookupWindow(window);
    return w != nullptr && ShowsOnScreen(*w) ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND window)
{
    const Window* w = LookupWindow(window);
    return w != nullptr && w->zoomed ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND window)
{
    const Window* w = LookupWindow(window);
    return w != nullptr && (w->style & WS_MINIMIZE) != 0 ? TRUE : FALSE;
}

namespace {

// Copies one of the window's rectangles into rect.
BOOL CopyWindowRect(HWND window, LPRECT rect, RECT (*which)(const Window&))
{
    // The window is checked before the pointer, so when both are bad the error is the window's.
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    if (rect == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *rect = which(*w);
    return TRUE;
}

// The screen position of a window's client origin; (0, 0) for the screen (null).
bool ClientOrigin(HWND window, POINT& origin)
{
    origin = POINT{0, 0};
    if (window == nullptr)
        return true;
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return false;
    const RECT client = ClientScreenRect(*w);
    origin = POINT{client.left, client.top};
    return true;
}

// Adds (direction 1) or subtracts (-1) the window's client origin on screen.
BOOL ShiftByClientOrigin(HWND window, LPPOINT point, LONG direction)
{
    // Null is refused here because ClientOrigin would take it for the screen and succeed with an
    // offset of zero.
    if (window == nullptr || point == nullptr)
        return Fail(window == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    POINT origin{};
    if (!ClientOrigin(window, origin))
        return FALSE;
    point->x += direction * origin.x;
    point->y += direction * origin.y;
    return TRUE;
}

} // namespace

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) { return CopyWindowRect(window, rect, &ScreenRect); }

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) { return CopyWindowRect(window, rect, &ClientArea); }

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a{};
    POINT b{};
    if (!ClientOrigin(from, a) || !ClientOrigin(to, b))
        return 0;
    // Goes through the screen: client origins at (100, 50) and (30, 20) give an offset of (70,
    // 30), so point (5, 5) becomes (75, 35). Both origins are found first, so a bad window leaves
    // the points untouched.
    const LONG dx = a.x - b.x;
    const LONG dy = a.y - b.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Two windows with the same client origin also answer 0; the cleared last error tells that
    // from a failure.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(dx, dy);
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) { return ShiftByClientOrigin(window, point, 1); }

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) { return ShiftByClientOrigin(window, point, -1); }

namespace platform::detail {

namespace {

// Searches depth first, children before the window itself. A hidden or disabled window takes its
// whole subtree out of the search, and null tells the caller to try the next window behind.
HWND HitInto(HWND window, POINT screen, LRESULT* hitCode)
{
    Window* w = LookupWindow(window);
    if (w == nullptr || (w->style & WS_VISIBLE) == 0 || (w->style & WS_DISABLED) != 0)
        return nullptr;
    const RECT rect = ScreenRect(*w);
    if (!Contains(rect, screen) || (w->shape && !w->shape->Contains(screen.x - rect.left, screen.y - rect.top)))
        return nullptr;
    if (Contains(ClientScreenRect(*w), screen)) {
        // A copy, because the WM_NCHITTEST handlers run by the recursion may create, destroy or
        // reorder children. Handles that have gone are turned away by LookupWindow.
        const std::vector<HWND> children = w->children;
        for (HWND child : children)
            if (const HWND hit = HitInto(child, screen, hitCode))
                return hit;
        if (w->dead)
            return nullptr;
    }
    const LRESULT code = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (code == HTTRANSPARENT || w->dead)
        return nullptr;
    // Written only by the window that takes the hit, so the caller's value stays as it was when
    // nothing is found.
    if (hitCode != nullptr)
        *hitCode = code;
    return window;
}

} // namespace

HWND HitTest(POINT screen, LRESULT* hitCode)
{
    DispatchScope scope;
    // A named pointer window that no longer exists is ignored, and the search goes over the
    // top-level windows from the front.
    if (const HWND pointer = Ui().pointerWindow; pointer != nullptr && LookupWindow(pointer) != nullptr)
        return HitInto(pointer, screen, hitCode);
    const std::vector<HWND> topLevel = Ui().topLevel;
    for (HWND window : topLevel)
        if (const HWND hit = HitInto(window, screen, hitCode))
            return hit;
    return nullptr;
}

DWORD FrameStyle(const Window& window)
{
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, hence the comparison with the
    // whole mask: a window with a border alone keeps it.
    if (Ui().managedFrames && IsTopLevel(window) && (window.style & WS_CAPTION) == WS_CAPTION)
        return window.style & ~(WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME | WS_BORDER);
    return window.style;
}

} // namespace platform::detail

HWND WINAPI WindowFromPoint(POINT point) { return HitTest(point, nullptr); }

BOOL WINAPI AnimateWindow(HWND window, DWORD time, DWORD flags)
{
    if (WindowOrFail(window) == nullptr)
        return FALSE;
    // Recorded before anything is shown or hidden, so handlers run by ShowWindow already find the
    // call in the list. AW_HIDE takes precedence over AW_ACTIVATE.
    AnimateCalls().push_back({window, time, flags});
    if ((flags & AW_HIDE) != 0)
        ShowWindow(window, SW_HIDE);
    else
        ShowWindow(window, (flags & AW_ACTIVATE) != 0 ? SW_SHOW : SW_SHOWNA);
    return TRUE;
}

namespace platform {

void SetPointerWindow(HWND topLevel) { Ui().pointerWindow = topLevel; }

void SetFramesByWindowManager(bool managed)
{
    if (Ui().managedFrames == managed)
        return;
    // Set before the loop, because FrameStyle reads it and the client areas are to be worked out
    // under the new setting.
    Ui().managedFrames = managed;
    // The windows there already work their client areas out again.
    const std::vector<HWND> topLevel = Ui().topLevel;
    for (HWND window : topLevel)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool FramesByWindowManager() { return Ui().managedFrames; }

std::vector<AnimateWindowCall> AnimateWindowCalls() { return AnimateCalls(); }

void ClearAnimateWindowCalls() { AnimateCalls().clear(); }

} // namespace platform
