// Mouse and keyboard, headless: the host or a test injects input at screen points through the platform::
// calls below. Messages queued before are run first (posted messages come before input), and each call
// runs the thread's messages (platform::PumpMessages) again before it returns.
//
// Mouse input goes to the capture window when there is one, else to the deepest visible, enabled
// window under the point (WindowFromPoint). Without capture the window first gets WM_SETCURSOR
// (DefWindowProcW asks its parent first), and a press into a window whose top-level window is not
// active sends WM_MOUSEACTIVATE (MA_ACTIVATE, MA_NOACTIVATE, and the ...ANDEAT answers that drop the
// press). Over the client area the messages are WM_MOUSEMOVE, WM_xBUTTONDOWN/UP with client
// coordinates and the MK_ flags; over the frame they are the WM_NC... messages with the hit code and
// the screen point. A second left, right or middle press of a CS_DBLCLKS window within 500 ms of the
// first and within SM_CXDOUBLECLK / 2, SM_CYDOUBLECLK / 2 pixels of it becomes WM_xBUTTONDBLCLK.
// Buttons are injected as the physical ones: with SM_SWAPBUTTON the left button sends the right-button
// messages. Wheel notches (WHEEL_DELTA each) go to the focus window as WM_MOUSEWHEEL.
//
// Keys go to the focus window (the active window when nothing has the focus) as WM_KEYDOWN/WM_KEYUP,
// or WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held; the pump's TranslateMessage adds the characters.
#pragma once

#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"

#include <string_view>

// The state of a key (a VK_ code; mouse buttons as their messages saw them): the high bit (the
// answer is negative) while it is down, the low bit toggled by every press (Caps Lock's light). The
// left and right Shift, Ctrl and Alt keys have codes of their own (VK_LSHIFT ... VK_RMENU); VK_SHIFT,
// VK_CONTROL and VK_MENU are down while either one is.
SHORT WINAPI GetKeyState(int virtualKey);
// The same at this moment: 0x8000 while down. VK_LBUTTON, VK_RBUTTON and VK_MBUTTON are the physical
// buttons, whatever SM_SWAPBUTTON says.
SHORT WINAPI GetAsyncKeyState(int virtualKey);

// Asks for one WM_MOUSELEAVE when the pointer leaves the window's client area (for another window,
// a child among them, or the frame); posted at once when the pointer is not there now. TME_CANCEL
// with TME_LEAVE withdraws the request. FALSE with ERROR_INVALID_PARAMETER for a wrong size,
// ERROR_INVALID_FLAGS for other flags (hover notices are not offered), or a bad window.
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track);

// The milliseconds within which a second press is a double click.
UINT WINAPI GetDoubleClickTime();

namespace platform {

enum class MouseButton { Left, Right, Middle };

// The pointer moves to a screen point.
void MouseMoveTo(POINT screen);
// A button goes down or up at a screen point (the pointer moves there first when it is elsewhere).
void MouseDown(MouseButton button, POINT screen);
void MouseUp(MouseButton button, POINT screen);
// Down and up at one point.
void Click(POINT screen, MouseButton button = MouseButton::Left);
// Two clicks at one point with no time between them: the second press is a double click in a
// CS_DBLCLKS window.
void DoubleClick(POINT screen, MouseButton button = MouseButton::Left);
// Wheel notches at a screen point: positive away from the user (WHEEL_DELTA each).
void Wheel(POINT screen, int notches);

// A key goes down or up; VK_SHIFT, VK_CONTROL and VK_MENU stand for the left keys.
void KeyDown(UINT virtualKey);
void KeyUp(UINT virtualKey);
// Down and up.
void PressKey(UINT virtualKey);
// Types the text on the US layout: each character as its key (with Shift when the layout needs it);
// a character no key gives arrives as WM_CHAR alone.
void TypeText(std::wstring_view text);

// The application becomes active or inactive among the desktop's programs: WM_ACTIVATEAPP to every
// top-level window.
void ActivateApplication(bool active);

// Back to the start state: no button or key down, nothing toggled, no double-click memory, no mouse
// tracking; the pointer stays where it is.
void ResetInputState();

} // namespace platform
