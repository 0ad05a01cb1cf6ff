/*
 * Moves focus, capture and activation between windows through one shared record, Ui(), and tells
 * the windows involved by synchronous messages. The new state is stored before the messages go
 * out, so a handler that asks sees it already. Handlers may call back in here, destroy windows or
 * move the focus again, which is why windows and state are checked again after a send. SetFocus
 * activates the top-level window first, and Activate in turn clears a focus that lies outside the
 * new active tree.
 */
#include "platform/win32/Focus.h"

#include "platform/win32/Errors.h"
#include "platform/win32/WindowInternal.h"

namespace platform::detail {

// Does nothing when topLevel is already active, which also ends the recursion when a handler
// activates the same window again.
void Activate(HWND topLevel)
{
    UiState& ui = Ui();
    const HWND previous = ui.active;
    if (previous == topLevel)
        return;
    // Opened before the first send, as w is still read after handlers have run.
    DispatchScope scope;
    ui.active = topLevel;
    if (Window* old = LookupWindow(previous); old != nullptr && !old->destroying) {
        SendMessageW(previous, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(topLevel));
    }
    // Looked up only now, because the deactivation messages may have destroyed topLevel or
    // activated another window. In both cases the rest is dropped.
    Window* w = LookupWindow(topLevel);
    if (w == nullptr || ui.active != topLevel)
        return;
    // Records the popup in its whole owner chain. If A owns B and B owns C, activating C sets
    // lastActivePopup to C in both B and A.
    for (Window* owner = LookupWindow(w->owner); owner != nullptr; owner = LookupWindow(owner->owner))
        owner->lastActivePopup = topLevel;
    SendMessageW(topLevel, WM_NCACTIVATE, TRUE, 0);
    if (!w->dead)
        SendMessageW(topLevel, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    // The focus belongs to the active window's tree.
    if (ui.focus != nullptr && ui.active == topLevel && !IsDescendantOrSelf(topLevel, ui.focus))
        SetFocus(nullptr);
}

// Picks the window to activate in place of this one: its owner if that is a visible top-level
// window not being destroyed, else the first such window in Ui().topLevel order. Null when there
// is none.
HWND NextActiveCandidate(HWND window)
{
    auto candidate = [window](const Window* w) {
        return w != nullptr && w->self != window && !w->destroying && IsTopLevel(*w) && (w->style & WS_VISIBLE) != 0;
    };
    const Window* w = LookupWindow(window);
    if (w != nullptr && candidate(LookupWindow(w->owner)))
        return w->owner;
    for (HWND other : Ui().topLevel)
        if (candidate(LookupWindow(other)))
            return other;
    return nullptr;
}

// Hands the focus to the nearest ancestor of root that shows and is not being destroyed, or to
// none. Does nothing when the focus is outside root's tree. Unlike SetFocus it activates no
// window.
void MoveFocusOutOf(HWND root)
{
    UiState& ui = Ui();
    const HWND previous = ui.focus;
    Window* w = LookupWindow(root);
    if (w == nullptr || !IsDescendantOrSelf(root, previous))
        return;
    HWND target = nullptr;
    for (Window* a = ParentOf(*w); a != nullptr; a = ParentOf(*a))
        if (!a->destroying && ShowsOnScreen(*a)) {
            target = a->self;
            break;
        }
    DispatchScope scope;
    ui.focus = target;
    if (const Window* old = LookupWindow(previous); old != nullptr && !old->destroying)
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(target), 0);
    if (target != nullptr && ui.focus == target) {
        // Looked up again, as the WM_KILLFOCUS handler may have destroyed the old window; the new
        // one must not be given a dead handle.
        const Window* old = LookupWindow(previous);
        const HWND from = old != nullptr && !old->destroying ? previous : nullptr;
        SendMessageW(target, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
    }
}

} // namespace platform::detail

using namespace platform::detail;

BOOL WINAPI EnableWindow(HWND window, BOOL enable)
{
    Window* w = WindowOrFail(window);
    if (w == nullptr)
        return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    // True when the window is already in the state asked for: enabling an enabled window compares
    // true with true, so it returns FALSE and sends no WM_ENABLE.
    if ((enable != FALSE) == (wasDisabled == FALSE))
        return wasDisabled;
    DispatchScope scope;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        // Set before the focus is cleared, so a WM_KILLFOCUS handler already sees the window
        // disabled.
        w->style |= WS_DISABLED;
        if (IsDescendantOrSelf(window, Ui().focus))
            SetFocus(nullptr);
    }
    // The focus change above runs handlers that may have destroyed the window.
    if (!w->dead)
        SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window)
{
    const Window* w = WindowOrFail(window);
    return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND window)
{
    UiState& ui = Ui();
    Window* w = nullptr;
    if (window != nullptr) {
        w = WindowOrFail(window);
        if (w == nullptr || w->destroying)
            return nullptr;
    }
    if (ui.focus == window)
        return window;
    DispatchScope scope;
    if (w != nullptr) {
        // Activation comes first because its messages can move the focus themselves. So previous
        // is read only afterwards, and if window has the focus by then, no further messages are
        // sent.
        const HWND top = TopLevelOf(window);
        if (ui.active != top)
            Activate(top);
        if (w->dead)
            return nullptr;
    }
    const HWND previous = ui.focus;
    if (previous == window)
        return previous;
    ui.focus = window;
    if (const Window* old = LookupWindow(previous); old != nullptr && !old->destroying)
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // Skipped when the WM_KILLFOCUS handler moved the focus elsewhere or destroyed window, so that
    // no window is told of a focus it no longer has.
    if (w != nullptr && !w->dead && ui.focus == window)
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(LookupWindow(previous) ? previous : nullptr), 0);
    return previous;
}

HWND WINAPI GetFocus() { return Ui().focus; }

HWND WINAPI SetCapture(HWND window)
{
    if (WindowOrFail(window) == nullptr)
        return nullptr;
    UiState& ui = Ui();
    const HWND previous = ui.capture;
    ui.capture = window;
    // Capturing again with the same window sends nothing.
    if (previous != nullptr && previous != window && LookupWindow(previous) != nullptr)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL WINAPI ReleaseCapture()
{
    UiState& ui = Ui();
    const HWND previous = ui.capture;
    ui.capture = nullptr;
    if (previous != nullptr && LookupWindow(previous) != nullptr)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() { return Ui().capture; }

HWND WINAPI SetActiveWindow(HWND window)
{
    const Window* w = WindowOrFail(window);
    if (w == nullptr)
        return nullptr;
    if (!IsTopLevel(*w)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Read before Activate overwrites it.
    const HWND previous = Ui().active;
    Activate(window);
    return previous;
}

HWND WINAPI GetActiveWindow() { return Ui().active; }

HWND WINAPI GetLastActivePopup(HWND owner)
{
    const Window* w = WindowOrFail(owner);
    if (w == nullptr)
        return nullptr;
    const Window* popup = LookupWindow(w->lastActivePopup);
    if (popup != nullptr && !popup->destroying && (popup->style & WS_VISIBLE) != 0) {
        // The recorded popup may have changed owner since, so its owner chain is followed upwards
        // until it meets w. Indirectly owned windows count too.
        for (const Window* o = LookupWindow(popup->owner); o != nullptr; o = LookupWindow(o->owner))
            if (o == w)
                return popup->self;
    }
    return owner;
}
