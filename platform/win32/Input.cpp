/*
 * Turns injected mouse and keyboard input into the window messages a user's input would cause, and
 * keeps the state that input leaves behind. Each mouse or key action first runs messages already
 * queued, then updates the pointer or key table, picks a target window, posts its message and
 * pumps again, so the effects have been processed when the call returns. Mouse input goes to the
 * capture window or else the one under the pointer, while keys and the wheel go to the focus or
 * else the active window. Key states live in the shared Ui() record; hover, leave tracking and the
 * last press live in one process-wide InputState. Handlers run in the middle of these steps and
 * may destroy windows, so handles are looked up again before further use.
 */
#include "platform/win32/Input.h"

#include "platform/win32/Errors.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowInternal.h"

#include <cstdlib>
#include <optional>

using namespace platform::detail;

namespace {

constexpr UINT kDoubleClickTime = 500;
constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

// One press, remembered to tell whether the next one is a double click.
struct Press {
    // Compared by value only. Handles are never reused, so a press into a window destroyed since
    // cannot match a newer window.
    HWND window = nullptr;
    platform::MouseButton button = platform::MouseButton::Left;
    std::uint64_t time = 0;
    POINT point{};
};

// Button state is kept twice: here by physical button, and in Ui().keys by logical button after
// any swap. GetAsyncKeyState reads the first, GetKeyState and the MK_ flags the second.
struct InputState {
    bool physical[3] = {false, false, false}; // left, right, middle as injected
    std::optional<Press> lastPress;
    HWND hover = nullptr; // the window under the pointer at the last mouse event, and its hit code
    LRESULT hoverHit = HTNOWHERE;
    HWND leaveTracked = nullptr; // asked for WM_MOUSELEAVE
};

InputState& State()
{
    static InputState state;
    return state;
}

// The messages of one (logical) button: down, up, double click, and the non-client down and up.
struct ButtonMessages {
    UINT vk;
    WPARAM flag;
    UINT down, up, doubleClick, ncDown, ncUp;
};

const ButtonMessages& MessagesOf(platform::MouseButton button)
{
    // Indexed by the enumerator's value, so the rows must stay in the order left, right, middle.
    static constexpr ButtonMessages table[] = {
        {VK_LBUTTON, MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP},
        {VK_RBUTTON, MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP},
        {VK_MBUTTON, MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN, WM_NCMBUTTONUP},
    };
    return table[static_cast<int>(button)];
}

// The button whose messages a physical button sends.
platform::MouseButton Logical(platform::MouseButton physical)
{
    // The middle button is never swapped; with SM_SWAPBUTTON set, a physical left press is handled
    // as a right press throughout.
    if (GetSystemMetrics(SM_SWAPBUTTON) == 0 || physical == platform::MouseButton::Middle)
        return physical;
    return physical == platform::MouseButton::Left ? platform::MouseButton::Right : platform::MouseButton::Left;
}

bool IsDown(UINT vk) { return (Ui().keys[vk] & kDown) != 0; }

// Reads the key table as it is now, so callers update it first: a left press carries MK_LBUTTON,
// its release does not.
WPARAM MouseKeyFlags()
{
    WPARAM flags = 0;
    for (platform::MouseButton b :
         {platform::MouseButton::Left, platform::MouseButton::Right, platform::MouseButton::Middle})
        if (IsDown(MessagesOf(b).vk))
            flags |= MessagesOf(b).flag;
    if (IsDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (IsDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// Sets a key down or up: a press toggles the low bit.
void SetKey(UINT vk, bool down)
{
    BYTE& key = Ui().keys[vk];
    // Only the change from up to down toggles, so a repeated press without a release leaves the
    // low bit alone. Two full strokes take a key through 0x81, 0x01, 0x80 and 0x00.
    if (down && (key & kDown) == 0)
        key ^= kToggled;
    key = static_cast<BYTE>(down ? (key | kDown) : (key & ~kDown));
}

// Runs what was queued before the input arrives: posted messages come before input.
void Drain()
{
    if (platform::QueuedMessageCount() != 0)
        platform::PumpMessages();
}

// Posts WM_MOUSELEAVE to the tracked window when the pointer is no longer over its client area.
void CheckLeave()
{
    InputState& s = State();
    if (s.leaveTracked == nullptr)
        return;
    if (LookupWindow(s.leaveTracked) == nullptr) {
        s.leaveTracked = nullptr;
        return;
    }
    // Works from the hover found at the last routed mouse event. Moving onto the window's own
    // frame also counts as leaving, since the hit code is then no longer HTCLIENT.
    if (s.hover != s.leaveTracked || s.hoverHit != HTCLIENT) {
        PostMessageW(s.leaveTracked, WM_MOUSELEAVE, 0, 0);
        // A request is good for one message; the window has to call TrackMouseEvent again to hear
        // of the next leave.
        s.leaveTracked = nullptr;
    }
}

// Finds the window under the pointer and the one the mouse message goes to (the capture window when
// there is one); tells the tracked window when the pointer left it. False when no window takes it.
bool Route(POINT screen, HWND& target, LRESULT& hit)
{
    InputState& s = State();
    s.hoverHit = HTNOWHERE;
    s.hover = HitTest(screen, &s.hoverHit);
    // Leaving is judged by the window really under the pointer, even while another window holds
    // the capture.
    CheckLeave();
    const HWND capture = GetCapture();
    target = capture != nullptr ? capture : s.hover;
    // Under capture the hit code is HTCLIENT wherever the pointer is, so the capture window gets
    // client messages even for points outside it.
    hit = capture != nullptr ? HTCLIENT : s.hoverHit;
    return target != nullptr && LookupWindow(target) != nullptr;
}

LPARAM ClientPoint(HWND window, POINT screen)
{
    POINT p = screen;
    ScreenToClient(window, &p);
    return MAKELPARAM(p.x, p.y);
}

// Client messages carry the MK_ flags and client coordinates; non-client messages carry the hit
// code and the screen position.
void PostMouse(HWND target, LRESULT hit, UINT clientMessage, UINT ncMessage, POINT screen)
{
    if (hit == HTCLIENT)
        PostMessageW(target, clientMessage, MouseKeyFlags(), ClientPoint(target, screen));
    else
        PostMessageW(target, ncMessage, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
}

bool AtPointer(POINT screen)
{
    POINT now{};
    GetCursorPos(&now);
    return now.x == screen.x && now.y == screen.y;
}

// Whether this press, with the one before, makes a double click; remembers it otherwise.
bool IsDoubleClick(HWND target, platform::MouseButton button, POINT screen, bool anyClass)
{
    InputState& s = State();
    const Window* w = LookupWindow(target);
    const std::uint64_t now = Ui().clock;
    // All limits are inclusive: with the first press at clock 1000, one at 1500 still pairs and
    // one at 1501 does not. The distance allowed is half the system metric to either side. Unless
    // anyClass is set, the window class must have CS_DBLCLKS.
    const bool dbl = w != nullptr && (anyClass || (w->windowClass->style & CS_DBLCLKS) != 0) && s.lastPress &&
                     s.lastPress->window == target && s.lastPress->button == button &&
                     now - s.lastPress->time <= kDoubleClickTime &&
                     std::abs(screen.x - s.lastPress->point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(screen.y - s.lastPress->point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl)
        s.lastPress.reset(); // a third press starts over
    else
        s.lastPress = Press{target, button, now, screen};
    return dbl;
}

// WM_MOUSEACTIVATE for a press into an inactive top-level window; true when the press is eaten.
bool MouseActivate(HWND target, LRESULT hit, UINT message)
{
    const HWND top = TopLevelOf(target);
    if (top == nullptr || top == GetActiveWindow())
        return false;
    const LRESULT answer =
        SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, message));
    // Activation is up to the window's answer: MA_NOACTIVATE leaves it inactive but lets the press
    // through. The top-level window is looked up again because the handler may have destroyed it.
    if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && LookupWindow(top) != nullptr)
        Activate(top);
    return answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
}

void Button(platform::MouseButton physical, bool down, POINT screen)
{
    Drain();
    // A click elsewhere first makes a full move, so hover, leave tracking and WM_MOUSEMOVE are up
    // to date before the button changes.
    if (!AtPointer(screen))
        platform::MouseMoveTo(screen);
    State().physical[static_cast<int>(physical)] = down;
    const platform::MouseButton button = Logical(physical);
    const ButtonMessages& m = MessagesOf(button);
    // Must precede the posting below, because MouseKeyFlags reads the key table.
    SetKey(m.vk, down);
    DispatchScope scope;
    // Only the logical left button is offered to the window bar and the frame drag; when either
    // takes it, no window gets the button message.
    if (button == platform::MouseButton::Left &&
        (WindowBarTakesMouse(down ? m.down : m.up, screen) || FrameDragTakesMouse(down ? m.down : m.up, screen))) {
        platform::PumpMessages();
        return;
    }
    HWND target = nullptr;
    LRESULT hit = HTNOWHERE;
    if (!Route(screen, target, hit)) {
        platform::PumpMessages();
        return;
    }
    UINT message = down ? m.down : m.up;
    const bool captured = GetCapture() != nullptr;
    bool eaten = false;
    // With a capture in place there is neither activation nor WM_SETCURSOR; the capture window
    // just gets the button message.
    if (!captured) {
        if (down)
            eaten = MouseActivate(target, hit, message);
        if (LookupWindow(target) != nullptr)
            SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
    }
    UINT ncMessage = down ? m.ncDown : m.ncUp;
    if (down && hit == HTCLIENT && IsDoubleClick(target, button, screen, false))
        message = m.doubleClick;
    else if (down && hit == HTCAPTION && button == platform::MouseButton::Left && IsDoubleClick(target, button, screen, true))
        ncMessage = WM_NCLBUTTONDBLCLK; // the frame's double clicks come whatever the class says
    if (!eaten && LookupWindow(target) != nullptr)
        PostMouse(target, hit, message, ncMessage, screen);
    platform::PumpMessages();
}

UINT Generic(UINT vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

UINT Sided(UINT vk)
{
    switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return vk;
    }
}

bool IsExtended(UINT vk)
{
    switch (vk) {
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DIVIDE: return true;
    default: return false;
    }
}

// Injects one key change. A sideless key such as VK_SHIFT is taken as its left one; the message
// carries the sideless code in wParam. Codes of 0 or above 0xFE are ignored.
void Key(UINT virtualKey, bool down)
{
    if (virtualKey == 0 || virtualKey > 0xFE)
        return;
    Drain();
    const UINT sided = Sided(virtualKey);
    const UINT generic = Generic(sided);
    const bool wasDown = IsDown(sided);
    const bool altBefore = IsDown(VK_MENU);
    SetKey(sided, down);
    // The sideless key stays down while either side is held: releasing left Shift with right Shift
    // still down leaves VK_SHIFT down.
    if (generic != sided) // VK_LSHIFT ^ 1 is VK_RSHIFT, and so on for Ctrl and Alt
        SetKey(generic, IsDown(sided) || IsDown(sided ^ 1u));
    // The state before the change counts too, so the release of Alt itself still goes out as
    // WM_SYSKEYUP. With Ctrl held as well, the plain key messages are used, though bit 29 stays
    // set.
    const bool alt = altBefore || IsDown(VK_MENU);
    const bool system = alt && !IsDown(VK_CONTROL);
    HWND target = GetFocus();
    if (target == nullptr)
        target = GetActiveWindow();
    if (target != nullptr) {
        // The low word is the repeat count. Bit 24 marks an extended key, bit 29 Alt, bit 30 a key
        // that was already down, and bit 31 a release.
        LPARAM lParam = 1;
        if (IsExtended(sided))
            lParam |= 1 << 24;
        if (alt)
            lParam |= 1 << 29;
        if (wasDown)
            lParam |= 1 << 30;
        if (!down)
            lParam |= static_cast<LPARAM>(1u << 31);
        const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        PostMessageW(target, message, generic, lParam);
    }
    platform::PumpMessages();
}

// The key that gives c on the US layout now, and whether it needs Shift; false when none does.
bool KeyFor(wchar_t c, UINT& vk, bool& shift)
{
    const bool capsLock = (Ui().keys[VK_CAPITAL] & kToggled) != 0;
    // All keys are tried without Shift before any with it, so Shift is asked for only when no
    // plain key gives the character under the present Caps Lock state.
    for (bool withShift : {false, true})
        for (UINT k = 1; k < 0xFF; ++k)
            if (CharacterOf(k, withShift, capsLock, false) == c) {
                vk = k;
                shift = withShift;
                return true;
            }
    return false;
}

} // namespace

namespace platform::detail {

void CancelMode()
{
    const HWND capture = GetCapture();
    if (capture == nullptr)
        return;
    SendMessageW(capture, WM_CANCELMODE, 0, 0);
    // The window may have released the capture itself while handling WM_CANCELMODE; whatever
    // capture is left is ended here.
    if (GetCapture() != nullptr)
        ReleaseCapture();
}

} // namespace platform::detail

SHORT WINAPI GetKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 0xFF)
        return 0;
    const BYTE key = Ui().keys[static_cast<std::size_t>(virtualKey)];
    // A key that is down gives a negative value and the low bit is the toggle state: 0xFF81 for
    // down and toggled, 0x0001 for up and toggled.
    return static_cast<SHORT>(((key & kDown) != 0 ? 0xFF80 : 0) | (key & kToggled));
}

SHORT WINAPI GetAsyncKeyState(int virtualKey)
{
    const InputState& s = State();
    bool down = false;
    // Mouse buttons are answered as injected, regardless of swapping: with swapped buttons a left
    // press shows here as VK_LBUTTON but in GetKeyState as VK_RBUTTON.
    switch (virtualKey) {
    case VK_LBUTTON: down = s.physical[0]; break;
    case VK_RBUTTON: down = s.physical[1]; break;
    case VK_MBUTTON: down = s.physical[2]; break;
    default: down = virtualKey > 0 && virtualKey <= 0xFF && IsDown(static_cast<UINT>(virtualKey)); break;
    }
    return static_cast<SHORT>(down ? 0x8000 : 0);
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (track == nullptr || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // TME_LEAVE is required, alone or with TME_CANCEL; any other flag is refused.
    if ((track->dwFlags & TME_LEAVE) == 0 || (track->dwFlags & ~(TME_LEAVE | TME_CANCEL)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    if (WindowOrFail(track->hwndTrack) == nullptr)
        return FALSE;
    InputState& s = State();
    if ((track->dwFlags & TME_CANCEL) != 0) {
        // Cancelling for a window that is not the tracked one changes nothing and still succeeds.
        if (s.leaveTracked == track->hwndTrack)
            s.leaveTracked = nullptr;
        return TRUE;
    }
    // One window is tracked at a time, so a new request replaces the former. If the pointer was
    // not over its client area at the last mouse event, CheckLeave posts WM_MOUSELEAVE at once.
    s.leaveTracked = track->hwndTrack;
    CheckLeave();
    return TRUE;
}

UINT WINAPI GetDoubleClickTime() { return kDoubleClickTime; }

namespace platform {

void MouseMoveTo(POINT screen)
{
    Drain();
    SetPointer(screen);
    DispatchScope scope;
    if (WindowBarTakesMouse(WM_MOUSEMOVE, screen) || FrameDragTakesMouse(WM_MOUSEMOVE, screen)) {
        PumpMessages();
        return;
    }
    HWND target = nullptr;
    LRESULT hit = HTNOWHERE;
    if (!Route(screen, target, hit)) {
        PumpMessages();
        return;
    }
    if (GetCapture() == nullptr)
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
    // The WM_SETCURSOR handler may have destroyed the target.
    if (LookupWindow(target) != nullptr)
        PostMouse(target, hit, WM_MOUSEMOVE, WM_NCMOUSEMOVE, screen);
    PumpMessages();
}

void MouseDown(MouseButton button, POINT screen) { Button(button, true, screen); }

void MouseUp(MouseButton button, POINT screen) { Button(button, false, screen); }

void Click(POINT screen, MouseButton button)
{
    MouseDown(button, screen);
    MouseUp(button, screen);
}

// The second press becomes a double click only if IsDoubleClick accepts it; a window whose class
// lacks CS_DBLCLKS gets two plain clicks in its client area.
void DoubleClick(POINT screen, MouseButton button)
{
    Click(screen, button);
    Click(screen, button);
}

void Wheel(POINT screen, int notches)
{
    Drain();
    if (!AtPointer(screen))
        MouseMoveTo(screen);
    HWND target = GetFocus();
    if (target == nullptr)
        target = GetActiveWindow();
    const int step = notches > 0 ? 1 : -1;
    // Posts one message per notch rather than one with the sum: -2 gives two messages of
    // -WHEEL_DELTA each, and 0 gives none. The position stays in screen coordinates.
    for (int i = 0; target != nullptr && i != notches; i += step) {
        const WPARAM wParam = MAKEWPARAM(MouseKeyFlags(), static_cast<WORD>(static_cast<SHORT>(step * WHEEL_DELTA)));
        PostMessageW(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(screen.x, screen.y));
    }
    PumpMessages();
}

void KeyDown(UINT virtualKey) { Key(virtualKey, true); }

void KeyUp(UINT virtualKey) { Key(virtualKey, false); }

void PressKey(UINT virtualKey)
{
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void TypeText(std::wstring_view text)
{
    for (const wchar_t c : text) {
        UINT vk = 0;
        bool shift = false;
        // A character no key produces goes straight to the focus as WM_CHAR, without key messages;
        // with no focus it is dropped.
        if (!KeyFor(c, vk, shift)) {
            Drain();
            HWND target = GetFocus();
            if (target != nullptr)
                PostMessageW(target, WM_CHAR, static_cast<WPARAM>(c), 1);
            PumpMessages();
            continue;
        }
        // Shift is pressed and released only if it was not already down, so a Shift the caller
        // holds stays held.
        const bool addShift = shift && !IsDown(VK_SHIFT);
        if (addShift)
            KeyDown(VK_LSHIFT);
        PressKey(vk);
        if (addShift)
            KeyUp(VK_LSHIFT);
    }
}

void ActivateApplication(bool active)
{
    DispatchScope scope;
    // Iterates over a copy, since handlers may create or destroy top-level windows; those
    // destroyed meanwhile are skipped.
    const std::vector<HWND> windows = Ui().topLevel;
    for (HWND window : windows)
        if (LookupWindow(window) != nullptr)
            SendMessageW(window, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Forgets held buttons, the last press, hover and leave tracking, and clears all keys including
// their toggles. No messages are sent, so windows see no releases.
void ResetInputState()
{
    State() = InputState{};
    Ui().keys.fill(0);
}

} // namespace platform
