/*
 * Maps exceptions to exit codes and writes the program's messages to standard error.
 */
#include "host/cli/CliError.h"

#include "host/cli/Interrupt.h"

#include <cstdio>

namespace cli {

int ExitCodeOf(const std::exception& error)
{
    // The dynamic type decides, so a CliError caught as std::exception is still told apart.
    if (dynamic_cast<const UsageError*>(&error) != nullptr)
        return kUsageExit;
    if (dynamic_cast<const InterruptedError*>(&error) != nullptr)
        return InterruptExitCode();
    return kFailureExit;
}

void ReportWarning(const std::string& message)
{
    std::fprintf(stderr, "cardivue: warning: %s\n", message.c_str());
}

void ReportFailure(const char* message)
{
    std::fprintf(stderr, "cardivue: %s\n", message);
}

} // namespace cli
