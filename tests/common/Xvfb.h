// A private X server for desktop tests: Xvfb on a display number it picks itself (-displayfd), killed
// when the object goes and, through the parent-death signal, when the test process dies any other way.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
public:
    // depth: of screen 0 (24 for the presenter; another to check that it refuses the display).
    explicit XvfbServer(int depth = 24, const char* size = "1280x800")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::string(size) + "x" + std::to_string(depth);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        std::size_t got = 0;
        while (got < sizeof buffer - 1) {
            const ssize_t n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
            if (buffer[got - 1] == '\n')
                break;
        }
        close(fds[0]);
        if (got > 1)
            display_ = ":" + std::string(buffer, got - 1);
    }
    ~XvfbServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Asks window to close as a window manager does (WM_PROTOCOLS, WM_DELETE_WINDOW), through the client display.
inline void SendDeleteWindow(Display* display, ::Window window)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
}

// What a window tells the window manager about itself, as the manager reads it.
struct WindowHints {
    ::Window transientFor = 0; // WM_TRANSIENT_FOR; 0 without one
    ::Window group = 0;        // the WM_HINTS window group; 0 without one
    std::string instance, className; // WM_CLASS
    long pid = 0;                    // _NET_WM_PID
    bool dialog = false;             // _NET_WM_WINDOW_TYPE is _NET_WM_WINDOW_TYPE_DIALOG
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0; // WM_NORMAL_HINTS; 0 when not given
};

inline WindowHints HintsOf(Display* display, ::Window window)
{
    WindowHints hints;
    XGetTransientForHint(display, window, &hints.transientFor);
    if (XWMHints* wm = XGetWMHints(display, window)) {
        if ((wm->flags & WindowGroupHint) != 0)
            hints.group = wm->window_group;
        XFree(wm);
    }
    XClassHint classHint{};
    if (XGetClassHint(display, window, &classHint) != 0) {
        hints.instance = classHint.res_name != nullptr ? classHint.res_name : "";
        hints.className = classHint.res_class != nullptr ? classHint.res_class : "";
        XFree(classHint.res_name);
        XFree(classHint.res_class);
    }
    auto property = [&](const char* name, Atom type) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long value = 0;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            if (count == 1 && format == 32)
                value = *reinterpret_cast<const long*>(data);
            XFree(data);
        }
        return value;
    };
    hints.pid = property("_NET_WM_PID", XA_CARDINAL);
    hints.dialog = static_cast<Atom>(property("_NET_WM_WINDOW_TYPE", XA_ATOM)) ==
                   XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XSizeHints size{};
    long supplied = 0;
    if (XGetWMNormalHints(display, window, &size, &supplied) != 0) {
        if ((size.flags & PMinSize) != 0)
            hints.minWidth = size.min_width, hints.minHeight = size.min_height;
        if ((size.flags & PMaxSize) != 0)
            hints.maxWidth = size.max_width, hints.maxHeight = size.max_height;
    }
    return hints;
}
