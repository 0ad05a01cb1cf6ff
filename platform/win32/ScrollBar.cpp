/*
 * Runs scroll bars, both the ScrollBar control and the bars at a window's edges, through shared
 * helpers that take a window and a bar id. The values live in the control's state or in the
 * window's record, and SetInfo stores and clamps changes to range, page and position. A press
 * passes through BeginDrag, DragTo and EndDrag, which share one drag record and report to the
 * owner with WM_HSCROLL or WM_VSCROLL. Dragging moves only the track position; the position itself
 * changes when someone sets it, usually the owner in answer to a notice. The public functions
 * reach a control by SBM_ messages and a window's bars directly.
 */
#include "platform/win32/ScrollBar.h"

#include "platform/win32/Errors.h"
#include "platform/win32/Input.h"
#include "platform/win32/Paint.h"
#include "platform/win32/ScrollBarInternal.h"
#include "platform/win32/System.h"

#include <algorithm>
#include <cstdint>
#include <optional>

using namespace platform::detail;

namespace platform::detail {

// The highest position that still shows a full page: range 0 to 99 with page 10 gives 90, with
// page 0 it gives 99. It is never below the minimum, and 64-bit arithmetic keeps extreme ranges
// from overflowing.
int LastScrollPos(const ScrollValues& v)
{
    const std::int64_t last = static_cast<std::int64_t>(v.max) - (v.page > 0 ? v.page - 1 : 0);
    return static_cast<int>(std::max<std::int64_t>(last, v.min));
}

// Splits the bar into two arrows and a shaft, then places the thumb. Length 232, thickness 16,
// range 0 to 99, page 25 and position 30 give a shaft of 200, a thumb of 50 (if kMinThumb is no
// larger), a last position of 75 and a thumb start of 16 + 150 * 30 / 75 = 76.
BarLayout LayoutBar(const ScrollValues& v, int length, int thickness)
{
    BarLayout layout;
    layout.length = std::max(length, 0);
    // On a short bar the arrows share the length: 20 long and 16 thick gives two arrows of 10 and
    // no shaft.
    layout.arrow = std::min(thickness, layout.length / 2);
    const int shaft = layout.length - 2 * layout.arrow;
    const std::int64_t range = static_cast<std::int64_t>(v.max) - v.min + 1;
    const int last = LastScrollPos(v);
    // Nothing to scroll means no thumb. This also keeps both divisions below away from zero and
    // gives the clamp valid bounds.
    if (range <= 0 || last <= v.min)
        return layout;
    // Without a page size the thumb is as long as the bar is thick; otherwise it is the page's
    // share of the shaft.
    const std::int64_t thumb =
        v.page == 0 ? thickness : std::max<std::int64_t>(kMinThumb, static_cast<std::int64_t>(shaft) * v.page / range);
    if (thumb > shaft)
        return layout;
    // During a drag the thumb follows the pointer's position, not the stored one.
    const int at = std::clamp(v.tracking ? v.trackPos : v.pos, v.min, last);
    const std::int64_t span = shaft - thumb;
    layout.thumbLength = static_cast<int>(thumb);
    layout.thumbStart = layout.arrow + static_cast<int>(span * (static_cast<std::int64_t>(at) - v.min) /
                                                        (static_cast<std::int64_t>(last) - v.min));
    return layout;
}

// With the layout worked out in LayoutBar, 0 to 15 is LineUp, 16 to 75 PageUp, 76 to 125 the
// thumb, 126 to 215 PageDown and 216 to 231 LineDown.
BarPart PartAt(const BarLayout& layout, int along)
{
    if (along < 0 || along >= layout.length)
        return BarPart::None;
    if (along < layout.arrow)
        return BarPart::LineUp;
    if (along >= layout.length - layout.arrow)
        return BarPart::LineDown;
    // Tested after the arrows, which therefore still respond when there is no thumb.
    if (layout.thumbLength == 0)
        return BarPart::None;
    if (along < layout.thumbStart)
        return BarPart::PageUp;
    return along < layout.thumbStart + layout.thumbLength ? BarPart::Thumb : BarPart::PageDown;
}

// The reverse of LayoutBar's placement, rounded to the nearest position. With that same layout, a
// thumb start of 76 is offset 60, and (60 * 75 + 75) / 150 gives position 30 again.
int PositionOfThumb(const ScrollValues& v, const BarLayout& layout, int thumbStart)
{
    const std::int64_t span = layout.length - 2 * layout.arrow - layout.thumbLength;
    if (layout.thumbLength == 0 || span <= 0)
        return v.min;
    // The pointer may be dragged beyond the shaft; the thumb then stays at the nearer end.
    const std::int64_t offset = std::clamp<std::int64_t>(thumbStart - layout.arrow, 0, span);
    const std::int64_t positions = static_cast<std::int64_t>(LastScrollPos(v)) - v.min;
    return static_cast<int>(v.min + (offset * positions + span / 2) / span);
}

// A window's bars lie just outside its client area, to the right and below. A bar the style lacks
// gives an empty rectangle, in which PartAt finds no part.
RECT WindowBarRect(const Window& window, int bar)
{
    const RECT client = ClientScreenRect(window);
    if (bar == SB_VERT && (window.style & WS_VSCROLL) != 0)
        return RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
    if (bar == SB_HORZ && (window.style & WS_HSCROLL) != 0)
        return RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    return RECT{};
}

} // namespace platform::detail

namespace {

// The SCROLLBAR control's own state.
struct ScrollBarState : ControlState {
    bool vertical = false;
    ScrollValues values{0, 0};
};

// The one bar being pressed or dragged: a window's own bar or a control (SB_CTL).
struct BarDrag {
    // Held as a handle and looked up at each step, because the window may be destroyed during the
    // press.
    HWND window = nullptr;
    int bar = SB_CTL;
    BarPart part = BarPart::None;
    int grab = 0; // pointer offset from the thumb's start
};

std::optional<BarDrag>& Drag()
{
    // Empty while no bar is pressed; DragTo and EndDrag dereference it without a check, so their
    // callers test it first.
    static std::optional<BarDrag> drag;
    return drag;
}

// Null when the window or the control's state is gone. The pointer must be fetched again after a
// notice, whose handler may destroy either.
ScrollValues* ValuesOf(HWND window, int bar)
{
    if (bar == SB_CTL) {
        ScrollBarState* s = StateOf<ScrollBarState>(window);
        return s != nullptr ? &s->values : nullptr;
    }
    Window* w = LookupWindow(window);
    // The bar id doubles as the index: SB_HORZ is 0 and SB_VERT is 1.
    return w != nullptr && (bar == SB_HORZ || bar == SB_VERT) ? &w->bars[static_cast<std::size_t>(bar)] : nullptr;
}

bool IsVertical(HWND window, int bar)
{
    if (bar != SB_CTL)
        return bar == SB_VERT;
    const ScrollBarState* s = StateOf<ScrollBarState>(window);
    return s != nullptr && s->vertical;
}

// The bar on screen: a window's bar beside its client area, a control's whole window.
RECT BarRect(HWND window, int bar)
{
    const Window* w = LookupWindow(window);
    if (w == nullptr)
        return RECT{};
    return bar == SB_CTL ? ScreenRect(*w) : WindowBarRect(*w, bar);
}

BarLayout LayoutOf(HWND window, int bar, const ScrollValues& values)
{
    const RECT r = BarRect(window, bar);
    const bool vertical = IsVertical(window, bar);
    // Length runs along the bar and thickness across it, so the two swap for a vertical bar.
    return LayoutBar(values, vertical ? Height(r) : Width(r), vertical ? Width(r) : Height(r));
}

int Along(HWND window, int bar, POINT screen)
{
    const RECT r = BarRect(window, bar);
    // Counted from the bar's start; it can be negative or beyond the length while the mouse is
    // captured.
    return IsVertical(window, bar) ? screen.y - r.top : screen.x - r.left;
}

// The bar is drawn again at the next paint: a control's client area, a window's non-client parts.
void Redraw(HWND window, int bar)
{
    if (bar == SB_CTL) {
        InvalidateRect(window, nullptr, FALSE);
    } else if (Window* w = LookupWindow(window)) {
        w->frame = true;
    }
}

// Sends the notice synchronously, so the owner may set values or destroy the window before this
// returns. A control reports to its parent with its own handle in lParam; a window's bar reports
// to the window itself with 0.
void Notify(HWND window, int bar, WORD code, int pos)
{
    Redraw(window, bar);
    const UINT message = IsVertical(window, bar) ? WM_VSCROLL : WM_HSCROLL;
    // Only 16 bits of the position fit: 70000 arrives as 4464. GetScrollInfo with SIF_TRACKPOS
    // gives the full value.
    const WPARAM wParam = MAKEWPARAM(code, static_cast<WORD>(pos));
    if (bar == SB_CTL)
        SendMessageW(GetParent(window), message, wParam, reinterpret_cast<LPARAM>(window));
    else
        SendMessageW(window, message, wParam, 0);
}

// Stores the fields named in the mask, then clamps everything, and returns the resulting position.
LRESULT SetInfo(ScrollValues& v, const SCROLLINFO& in)
{
    if ((in.fMask & SIF_RANGE) != 0) {
        v.min = in.nMin;
        v.max = in.nMax;
    }
    if ((in.fMask & SIF_PAGE) != 0)
        v.page = in.nPage;
    if ((in.fMask & SIF_POS) != 0)
        v.pos = in.nPos;
    // The order matters: the page is limited by the range, and the position by the range and page
    // together. With range 0 to 99 and position 95, setting page 20 moves the position to 80. A
    // maximum below the minimum gives page 0 and the position at the minimum.
    const std::int64_t range = std::max<std::int64_t>(static_cast<std::int64_t>(v.max) - v.min + 1, 0);
    v.page = static_cast<UINT>(std::min<std::int64_t>(v.page, range));
    v.pos = std::clamp(v.pos, v.min, LastScrollPos(v));
    // A drag in progress keeps its own track position, so an owner that sets the position on
    // SB_THUMBTRACK does not disturb it.
    if (!v.tracking)
        v.trackPos = v.pos;
    return v.pos;
}

// Writes only the fields asked for and leaves the others as the caller had them; the result is
// FALSE if the mask names none.
LRESULT GetInfo(const ScrollValues& v, SCROLLINFO& out)
{
    if ((out.fMask & SIF_RANGE) != 0) {
        out.nMin = v.min;
        out.nMax = v.max;
    }
    if ((out.fMask & SIF_PAGE) != 0)
        out.nPage = v.page;
    if ((out.fMask & SIF_POS) != 0)
        out.nPos = v.pos;
    if ((out.fMask & SIF_TRACKPOS) != 0)
        out.nTrackPos = v.tracking ? v.trackPos : v.pos;
    return (out.fMask & SIF_ALL) != 0 ? TRUE : FALSE;
}

// A press on a bar: arrows and the shaft send their notice at once, the thumb starts tracking.
void BeginDrag(HWND window, int bar, POINT screen)
{
    ScrollValues* v = ValuesOf(window, bar);
    if (v == nullptr)
        return;
    const BarLayout layout = LayoutOf(window, bar, *v);
    const int along = Along(window, bar, screen);
    const BarPart part = PartAt(layout, along);
    if (part == BarPart::None)
        return;
    // Recorded before any notice goes out, since the owner's handler runs inside Notify. The
    // offset matters only for the thumb.
    Drag() = BarDrag{window, bar, part, along - layout.thumbStart};
    SetCapture(window);
    switch (part) {
    case BarPart::LineUp: Notify(window, bar, SB_LINEUP, 0); break;
    case BarPart::LineDown: Notify(window, bar, SB_LINEDOWN, 0); break;
    case BarPart::PageUp: Notify(window, bar, SB_PAGEUP, 0); break;
    case BarPart::PageDown: Notify(window, bar, SB_PAGEDOWN, 0); break;
    case BarPart::Thumb:
        v->tracking = true;
        v->trackPos = v->pos;
        // The values are not touched after this call, because the handler may have destroyed them.
        Notify(window, bar, SB_THUMBTRACK, v->trackPos);
        break;
    case BarPart::None: break;
    }
}

void DragTo(POINT screen)
{
    // A copy, because the handler run by Notify may end the drag and clear the record.
    const BarDrag drag = *Drag();
    ScrollValues* v = ValuesOf(drag.window, drag.bar);
    if (v == nullptr || drag.part != BarPart::Thumb)
        return;
    const BarLayout layout = LayoutOf(drag.window, drag.bar, *v);
    // Taking off the grab offset keeps the same point of the thumb under the pointer: pressed at
    // 80 on a thumb starting at 76, a pointer at 94 puts the start at 90.
    const int pos = PositionOfThumb(*v, layout, Along(drag.window, drag.bar, screen) - drag.grab);
    // Pointer moves too small to change the position send nothing.
    if (pos == v->trackPos)
        return;
    v->trackPos = pos;
    Notify(drag.window, drag.bar, SB_THUMBTRACK, pos);
}

// The end of a press: the thumb's last position, then SB_ENDSCROLL. Cancelled (capture lost), only
// SB_ENDSCROLL: the thumb goes back to the position.
void EndDrag(bool cancelled)
{
    const BarDrag drag = *Drag();
    // Cleared before the capture is released, so that a WM_CAPTURECHANGED caused by the release
    // finds no drag and does not end it twice.
    Drag().reset();
    if (!cancelled && GetCapture() == drag.window)
        ReleaseCapture();
    ScrollValues* v = ValuesOf(drag.window, drag.bar);
    if (v == nullptr)
        return;
    if (drag.part == BarPart::Thumb && !cancelled)
        Notify(drag.window, drag.bar, SB_THUMBPOSITION, v->trackPos);
    // Looked up again because the SB_THUMBPOSITION handler may have destroyed the window.
    if ((v = ValuesOf(drag.window, drag.bar)) == nullptr)
        return;
    // Cleared only after SB_THUMBPOSITION, so that the handler can still read the track position.
    // The thumb then shows the stored position, and so goes back if the owner did not set a new
    // one.
    v->tracking = false;
    v->trackPos = v->pos;
    Notify(drag.window, drag.bar, SB_ENDSCROLL, 0);
}

bool DraggingControl(HWND window) { return Drag() && Drag()->bar == SB_CTL && Drag()->window == window; }

POINT ScreenPoint(HWND window, LPARAM lParam)
{
    // The signed macros matter: a captured pointer left of or above the window has negative
    // coordinates.
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &p);
    return p;
}

// The notice a key sends while it is down; false for a key the bar does not take.
bool CodeOfKey(WPARAM key, WORD& code)
{
    switch (key) {
    case VK_HOME: code = SB_TOP; return true;
    case VK_END: code = SB_BOTTOM; return true;
    case VK_PRIOR: code = SB_PAGEUP; return true;
    case VK_NEXT: code = SB_PAGEDOWN; return true;
    // Both pairs of arrow keys work whichever way the bar runs.
    case VK_LEFT:
    case VK_UP: code = SB_LINEUP; return true;
    case VK_RIGHT:
    case VK_DOWN: code = SB_LINEDOWN; return true;
    default: return false;
    }
}

// A key the bar takes sends its notice going down and SB_ENDSCROLL coming up.
LRESULT Key(HWND window, WPARAM key, bool down)
{
    WORD code = 0;
    if (CodeOfKey(key, code))
        Notify(window, SB_CTL, down ? code : SB_ENDSCROLL, 0);
    return 0;
}

LRESULT Create(HWND window, const CREATESTRUCTW& create)
{
    CreateState<ScrollBarState>(window);
    // The direction is taken from the style once, here; IsVertical reads the stored flag
    // afterwards.
    if (ScrollBarState* s = StateOf<ScrollBarState>(window))
        s->vertical = (static_cast<DWORD>(create.style) & SBS_VERT) != 0;
    return DefWindowProcW(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
}

LRESULT SetRange(ScrollValues& v, int min, int max)
{
    // Read first because SetInfo returns the new position. Callers get the old position, not the
    // old range, and the new range may itself move the position.
    const int previous = v.pos;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
    SetInfo(v, info);
    return previous;
}

LRESULT SetPos(ScrollValues& v, int pos)
{
    const int previous = v.pos;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetInfo(v, info);
    return previous;
}

LRESULT GetRange(const ScrollValues& v, int* min, int* max)
{
    if (min != nullptr)
        *min = v.min;
    if (max != nullptr)
        *max = v.max;
    return 0;
}

LRESULT Destroy(HWND window)
{
    // Dropped without a notice, before the state goes, so that no drag is left pointing at a dead
    // control.
    if (DraggingControl(window))
        Drag().reset();
    DestroyState<ScrollBarState>(window);
    return 0;
}

LRESULT MouseMove(HWND window, POINT screen)
{
    if (DraggingControl(window))
        DragTo(screen);
    return 0;
}

// The release ends the control's drag; so does losing the capture, as a cancel.
LRESULT ButtonUp(HWND window, bool captureLost)
{
    if (DraggingControl(window))
        EndDrag(captureLost);
    return 0;
}

// The result is worked out as the caller's argument, so the values have already changed when the
// redraw is requested.
LRESULT Redrawn(HWND window, bool redraw, LRESULT result)
{
    if (redraw)
        Redraw(window, SB_CTL);
    return result;
}

LRESULT Paint(HWND window, const ScrollBarState& s)
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    if (dc != nullptr) {
        RECT client;
        GetClientRect(window, &client);
        DrawBar(dc, client, s.vertical, s.values);
    }
    // Pairs with BeginPaint even when there was no device context to draw on.
    EndPaint(window, &paint);
    return 0;
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    ScrollBarState* s = StateOf<ScrollBarState>(hwnd);
    // Before WM_NCCREATE and after WM_NCDESTROY there is no state, so the default procedure
    // answers; the cases below may use the state freely.
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCCREATE: return Create(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(lp));
    case WM_NCDESTROY: return Destroy(hwnd);
    case WM_LBUTTONDOWN: BeginDrag(hwnd, SB_CTL, ScreenPoint(hwnd, lp)); return 0;
    case WM_MOUSEMOVE: return MouseMove(hwnd, ScreenPoint(hwnd, lp));
    case WM_LBUTTONUP: return ButtonUp(hwnd, false);
    case WM_CAPTURECHANGED: return ButtonUp(hwnd, true);
    case WM_KEYDOWN: return Key(hwnd, wp, true);
    case WM_KEYUP: return Key(hwnd, wp, false);
    case SBM_SETSCROLLINFO: return Redrawn(hwnd, wp != FALSE, SetInfo(s->values, *reinterpret_cast<const SCROLLINFO*>(lp)));
    case SBM_GETSCROLLINFO: return GetInfo(s->values, *reinterpret_cast<SCROLLINFO*>(lp));
    case SBM_SETPOS: return Redrawn(hwnd, lp != FALSE, SetPos(s->values, static_cast<int>(wp)));
    case SBM_GETPOS: return s->values.pos;
    case SBM_SETRANGE: return SetRange(s->values, static_cast<int>(wp), static_cast<int>(lp));
    case SBM_SETRANGEREDRAW:
        return Redrawn(hwnd, true, SetRange(s->values, static_cast<int>(wp), static_cast<int>(lp)));
    // Says the background is dealt with, which leaves all drawing to WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(hwnd, *s);
    case SBM_GETRANGE: return GetRange(s->values, reinterpret_cast<int*>(wp), reinterpret_cast<int*>(lp));
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// Returns true for an unknown bar id, having set the error, so callers can simply return their
// failure value.
bool BadBar(int bar)
{
    if (bar == SB_HORZ || bar == SB_VERT || bar == SB_CTL)
        return false;
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
}

} // namespace

namespace platform::detail {

LRESULT NonClientButtonDown(HWND window, LRESULT hit, POINT screen)
{
    if (hit == HTHSCROLL)
        BeginDrag(window, SB_HORZ, screen);
    else if (hit == HTVSCROLL)
        BeginDrag(window, SB_VERT, screen);
    return 0;
}

// Tells whether a window's own bar is still being dragged, and cancels the drag if the window has
// gone or lost the capture. Controls are left out because their window procedure handles
// WM_CAPTURECHANGED.
bool SettleWindowBarDrag()
{
    if (!Drag() || Drag()->bar == SB_CTL)
        return false;
    if (LookupWindow(Drag()->window) != nullptr && GetCapture() == Drag()->window)
        return true;
    EndDrag(true);
    return false;
}

bool WindowBarTakesMouse(UINT message, POINT screen)
{
    if (!SettleWindowBarDrag())
        return false;
    if (message == WM_MOUSEMOVE)
        DragTo(screen);
    else if (message == WM_LBUTTONUP)
        EndDrag(false);
    // While a drag lives every message passed in counts as taken, including those that neither
    // move nor end it.
    return true;
}

void RegisterScrollBarClass()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ScrollBarProc;
    wc.lpszClassName = L"ScrollBar";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
}

} // namespace platform::detail

int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (WindowOrFail(window) == nullptr || BadBar(bar))
        return 0;
    if (info == nullptr || info->cbSize != sizeof(SCROLLINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A control's values are reached through its window procedure, which also does the redraw.
    if (bar == SB_CTL)
        return static_cast<int>(
            SendMessageW(window, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
    // The checks above leave an existing window and SB_HORZ or SB_VERT, so the lookup has values
    // to return. The result is the position after clamping.
    const int pos = static_cast<int>(SetInfo(*ValuesOf(window, bar), *info));
    if (redraw)
        Redraw(window, bar);
    return pos;
}

BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    if (WindowOrFail(window) == nullptr || BadBar(bar))
        return FALSE;
    // A mask that asks for nothing known is an error here, not an empty success.
    if (info == nullptr || info->cbSize != sizeof(SCROLLINFO) || (info->fMask & SIF_ALL) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bar == SB_CTL)
        return SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0 ? TRUE : FALSE;
    return static_cast<BOOL>(GetInfo(*ValuesOf(window, bar), *info));
}

BOOL WINAPI SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw)
{
    if (WindowOrFail(window) == nullptr || BadBar(bar))
        return FALSE;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(window, bar, &info, redraw);
    // Reports that the window and bar were valid; the position SetScrollInfo returns is dropped.
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND window, int bar, int* min, int* max)
{
    // Asked through a local structure, so the caller's variables stay untouched on failure and
    // either pointer may be null.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(window, bar, &info))
        return FALSE;
    if (min != nullptr)
        *min = info.nMin;
    if (max != nullptr)
        *max = info.nMax;
    return TRUE;
}

int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw)
{
    // Must be read before the change, since SetScrollInfo returns the new position.
    const int previous = GetScrollPos(window, bar);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return previous;
}

int WINAPI GetScrollPos(HWND window, int bar)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    // A failure also gives 0, which looks the same as a real position of 0.
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}
