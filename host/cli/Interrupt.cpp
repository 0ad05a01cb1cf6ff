/*
 * Shares three sig_atomic_t variables between a signal handler and the running program. The
 * handler notes the first signal, then returns if a HeldInterrupts exists, or else prints a line
 * and exits. Held code has to poll InterruptPending or ThrowIfInterrupted, since the end of a hold
 * does not act on a noted signal.
 */
#include "host/cli/Interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace cli {

namespace {

volatile std::sig_atomic_t held = 0;
volatile std::sig_atomic_t pending = 0; // the signal's number, 0 for none
volatile std::sig_atomic_t onTerminal = 0;

extern "C" void OnInterrupt(int signal)
{
    // The first signal wins: SIGINT (2) and then SIGTERM while held leaves 2, so the exit code is
    // 130.
    if (pending == 0)
        pending = signal;
    if (held > 0)
        return;
    // A progress bar may be on the line: clear it first.
    static const char clear[] = "\r\033[K";
    static const char text[] = "cardivue: interrupted\n";
    if (onTerminal != 0 && ::write(STDERR_FILENO, clear, sizeof clear - 1) < 0) {
    }
    if (::write(STDERR_FILENO, text, sizeof text - 1) < 0) {
    }
    ::_exit(128 + signal);
}

} // namespace

void InstallInterruptHandler()
{
    onTerminal = ::isatty(STDERR_FILENO) == 1 ? 1 : 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Blocks all four while the handler runs, so a second one cannot cut in between the test and
    // the store of pending.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

bool InterruptPending() noexcept { return pending != 0; }

int InterruptExitCode() noexcept { return pending != 0 ? 128 + pending : kInterruptedExit; }

void ThrowIfInterrupted()
{
    if (InterruptPending())
        throw InterruptedError();
}

void ForgetInterrupt() noexcept { pending = 0; }

HeldInterrupts::HeldInterrupts() noexcept { held = held + 1; }

HeldInterrupts::~HeldInterrupts() { held = held - 1; }

} // namespace cli
