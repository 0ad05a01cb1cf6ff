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

// Writes "cardivue: message" to standard error.
void ReportFailure(const char* message);

} // namespace cli
