// The desktop presenter: shows the window system's top-level windows on an X display and feeds the
// display's mouse and keyboard into the same input path that injected input takes. Headless stays the
// default; nothing here runs unless the host opens a presenter.
//
// - Every visible top-level window is an X window at the same screen rectangle with its title, of
//   WM_CLASS "cardivue", "Cardivue" with _NET_WM_PID; pop-ups without a caption (menus, tooltips) are
//   override-redirect. A window owned by the main window (one owned by nobody) is transient for the group
//   the main window leads (WM_TRANSIENT_FOR the root, WM_HINTS' window group the main window), so a window
//   manager minimises a frame alone and keeps it above the main window; a window owned by another is
//   transient for that one. Dialogs (#32770) are of the dialog type and of a fixed size; a resizable
//   window's smallest size is its WM_GETMINMAXINFO answer. The platform's active window takes the
//   keyboard focus once mapped.
// - Present() copies (XPutImage) the pixels of each window's image that changed since the last copy (rows whose
//   pixels differ from the copy the presenter keeps), and Expose recopies what it names: a window shown
//   on the display has exactly the pixels of its image.
// - Buttons, wheel (4/5 vertical notches; 6/7 are ignored: the platform has no horizontal wheel),
//   motion, enter/leave, keys (the keyboard map and an input method for typed text) and focus become
//   platform::MouseDown / Wheel / KeyDown ... calls. Input for a window whose platform window is gone
//   or being destroyed is dropped. X decides which window is under the pointer: a mouse event on an X
//   window is hit-tested only inside its top-level window (platform::SetPointerWindow; capture still wins).
// - Stacking: a button press brings its top-level window to the front of the platform's order. The
//   platform's order is pushed to X (the windows out of place raised, the lowest first, so a window
//   manager is asked through its ConfigureRequest); restacks on the display (seen on the root's children,
//   a manager's frame standing for the window it holds) reorder the platform's list. Focus given by a
//   window manager (FocusIn) activates the window without raising it.
// - A window manager runs when selecting SubstructureRedirect on the root fails (decided once, at
//   Open): then captioned top-level windows have no platform border or caption
//   (platform::SetFramesByWindowManager), the manager's title bar being the only one.
// - Window-manager moves and resizes come back through SetWindowPos (WM_MOVE, WM_SIZE,
//   WM_WINDOWPOSCHANGED); the close box posts WM_CLOSE. Its minimise (WM_STATE iconic, or
//   _NET_WM_STATE_HIDDEN) and maximise (_NET_WM_STATE_MAXIMIZED_VERT and _HORZ) become the window's
//   state with WM_SIZE of SIZE_MINIMIZED, SIZE_MAXIMIZED or SIZE_RESTORED; ShowWindow's minimise asks
//   the window manager to iconify (WM_CHANGE_STATE), its maximise and restore send _NET_WM_STATE requests,
//   and restoring an iconified window maps it again. The main window iconified has the manager asked to
//   iconify the other windows of its group, which are mapped again when it comes back.
// - A window the root holds itself takes a ConfigureNotify's own coordinates; motion queued for one window
//   is taken as its last position, so a drag follows the pointer.
// - The platform's screen (GetSystemMetrics, the work area) is the display's size while the presenter
//   is open, so windows placed by default fit on the display.
// - The virtual clock follows the real one while the presenter runs, so timers fire on time.
// - Text copied to the platform clipboard is offered as the CLIPBOARD selection (UTF8_STRING,
//   text/plain;charset=utf-8, STRING), taken at a server time stamp that TIMESTAMP answers, MULTIPLE
//   answering each of its pairs; a picture (CF_ENHMETAFILE) as image/png: played on white into a bitmap
//   of the screen pixels its frame covers when another program asks for it, in one piece (a PNG longer
//   than the server's largest request is refused); TARGETS lists what is there. Text another program
//   holds there is read into the platform clipboard when one of our windows gets the keyboard focus.
// - Pop-up menus, modal dialogs, message boxes and file dialogs without a responder wait for the user:
//   the presenter installs responders that show the menu, the message box and the file dialog as windows
//   of their own (PopupMenuWindow, MessageBoxWindow, FileDialogWindow) and one that runs the display's
//   events until a dialog ends. Responders installed before the presenter opens win.
// - An X error or a lost display ends the process with a message on stderr and exit status 1; errors of
//   requests that name other programs' windows (selection replies, focus) are ignored, as those windows
//   may go at any time.
// - When CARDIVUE_X11_TRACE names a file, each change of what shows rewrites it with one line per
//   visible window: class, text and screen rectangle, tab-separated ("Button\tOK\t10 20 85 43"), once
//   the requests that show it are flushed to the server.
#pragma once

#include "platform/win32/WinTypes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// The presenter could not start; what() is the message for the user.
class PresenterError : public std::runtime_error {
public:
    enum class Kind { NoDisplay, UnsuitableVisual };
    PresenterError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

class X11Presenter {
public:
    // Connects to the display DISPLAY names (display: that one instead). Throws PresenterError without
    // a display, or when its default visual is not 24-bit TrueColor (pixels could not be exact).
    static std::unique_ptr<X11Presenter> Open(const char* display = nullptr);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Brings the X windows in line with the top-level windows and copies what changed.
    void Present();
    // Waits at most timeout for display events, feeds them in, lets the clock catch up with real time
    // and presents.
    void RunOnce(std::chrono::milliseconds timeout);
    // Runs until done answers true (checked after every round) .
    void RunUntil(const std::function<bool()>& done);
    // The X window showing a top-level window; 0 when none shows.
    unsigned long XWindowOf(HWND window) const;
    // The time from the arrival of the last mouse event to the return of XSync after the repaint it
    // caused, in microseconds; 0 before the first.
    long long LastInputLatencyMicros() const;

private:
    struct State;
    explicit X11Presenter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
