// Ctrl-C (SIGINT), SIGTERM, SIGHUP and SIGPIPE in the cardivue program. While nothing is being written such
// a signal ends the program at once with exit code 128 + the signal (130, 143, 129, 141) and "cardivue:
// interrupted"; no output has been touched yet and no temporary file exists. While outputs are being
// written (HeldInterrupts) it is only noted: the writers and long loops stop at their next check and the
// run ends with InterruptedError, its temporary files removed and every existing output as it was. Once
// the outputs' renames began, the commit finishes and drops the signal (OutputFiles::Commit). A signal
// the program's caller ignored (nohup, trap '' INT) stays ignored.
#pragma once

#include "host/cli/CliError.h"

namespace cli {

// Installs the handler of SIGINT, SIGTERM, SIGHUP and SIGPIPE where they are not ignored, and ignores SIGXFSZ so that a write beyond the
// file-size limit fails with its error instead of ending the program.
void InstallInterruptHandler();

// Whether one of the signals came while held.
bool InterruptPending() noexcept;
// The exit code of the signal that came: 128 + its number; kInterruptedExit when none did.
int InterruptExitCode() noexcept;
// InterruptedError when one did.
void ThrowIfInterrupted();
// Drops a signal noted while held: the run ends as it would have without it.
void ForgetInterrupt() noexcept;

// Holds interrupts for its lifetime (nestable).
class HeldInterrupts {
public:
    HeldInterrupts() noexcept;
    ~HeldInterrupts();
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;
};

} // namespace cli
