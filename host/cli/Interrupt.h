// Ctrl-C in the cardivue program. While nothing is being written an interrupt ends the program at once
// with exit code 130 and "cardivue: interrupted"; no output has been touched yet. While outputs are being
// written (HeldInterrupts) it is only noted: the writers stop at their next check and the run ends with
// InterruptedError, its temporary files removed and every existing output as it was.
#pragma once

#include "host/cli/CliError.h"

namespace cli {

// Installs the handler of SIGINT, and ignores SIGXFSZ so that a write beyond the file-size limit fails
// with its error instead of ending the program.
void InstallInterruptHandler();

// Whether an interrupt came while held.
bool InterruptPending() noexcept;
// InterruptedError when one did.
void ThrowIfInterrupted();

// Holds interrupts for its lifetime (nestable).
class HeldInterrupts {
public:
    HeldInterrupts() noexcept;
    ~HeldInterrupts();
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;
};

} // namespace cli
