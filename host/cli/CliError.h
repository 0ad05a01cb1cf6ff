// Failures of the cardivue program: a usage error (exit code 2) or a failed step (exit code 1). The
// message names what failed.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UsageError : public CliError {
public:
    using CliError::CliError;
};

// A command that the document's state disables.
class CommandDisabledError : public CliError {
public:
    using CliError::CliError;
};

// A failure whose message was written already (while the objects it concerns still existed); only the exit
// code is left to give.
class ReportedError : public CliError {
public:
    explicit ReportedError(int exitCode) : CliError("reported"), exitCode_(exitCode) {}
    int ExitCode() const noexcept { return exitCode_; }

private:
    int exitCode_;
};

// An interrupt (SIGINT, SIGTERM, SIGHUP) that ended the run; exit code 128 + the signal.
class InterruptedError : public CliError {
public:
    InterruptedError() : CliError("interrupted") {}
};

inline constexpr int kUsageExit = 2;
inline constexpr int kFailureExit = 1;
inline constexpr int kInterruptedExit = 130;

// The exit code of a failure: 2 for a UsageError, 128 + the signal for an InterruptedError, else 1.
int ExitCodeOf(const std::exception& error);

// Writes "cardivue: message" to standard error.
void ReportFailure(const char* message);
// Writes "cardivue: warning: message" to standard error.
void ReportWarning(const std::string& message);

} // namespace cli
