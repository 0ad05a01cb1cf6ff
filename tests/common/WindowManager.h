// A window manager for desktop tests: openbox on a test's private display, ended when the object goes and,
// through the parent-death signal, when the test process dies any other way.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class WindowManagerProcess {
public:
    // Starts openbox on display and waits up to 10 s for it to manage the screen (its check window on the
    // root, then the keyboard on that window); Running() tells whether it does.
    explicit WindowManagerProcess(const std::string& display)
    {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            setenv("DISPLAY", display.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        Display* peer = XOpenDisplay(display.c_str());
        if (peer == nullptr)
            return;
        const Atom check = XInternAtom(peer, "_NET_SUPPORTING_WM_CHECK", False);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        ::Window checkWindow = 0;
        while (!running_ && std::chrono::steady_clock::now() < end) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(peer, DefaultRootWindow(peer), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                   &after, &data) == Success &&
                data != nullptr) {
                running_ = count == 1;
                if (running_)
                    checkWindow = *reinterpret_cast<::Window*>(data);
                XFree(data);
            }
            if (!running_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The manager names its check window before it has finished starting; last of all it gives that window
        // the keyboard. A program started before then would lose the keyboard to it.
        for (::Window focus = 0; running_ && focus != checkWindow && std::chrono::steady_clock::now() < end;) {
            int revert = 0;
            XGetInputFocus(peer, &focus, &revert);
            if (focus != checkWindow)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(peer);
    }
    ~WindowManagerProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    WindowManagerProcess(const WindowManagerProcess&) = delete;
    WindowManagerProcess& operator=(const WindowManagerProcess&) = delete;

    bool Running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};
