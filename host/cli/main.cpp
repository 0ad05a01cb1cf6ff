// cardivue: the stand-in host's command-line program.
#include "host/cli/AnalyseCommand.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/cli/OpenCommand.h"
#include "host/cli/OutputFiles.h"
#include "host/cli/SampleCommand.h"
#include "host/cli/ShowCommand.h"
#include "host/cli/ViewCommand.h"
#include "host/recording/RecordingError.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <iostream>
#include <string>
#include <vector>

namespace {

void Usage(FILE* out)
{
    std::fputs("usage: cardivue [--help] [COMMAND [ARGS]]\n"
               "\n"
               "Without a command: starts the host, loads and registers the Cardivue module from the\n"
               "program's folder and reports that it did.\n"
               "\n"
               "commands:\n"
               "  analyse   analyse a recording and write its results (cardivue analyse --help)\n"
               "  sample    analyse a recording while the host plays it as if sampling (cardivue sample --help)\n"
               "  open      reopen a host document saved by analyse --save (cardivue open --help)\n"
               "  view      save a picture of one of the module's views (cardivue view --help)\n"
               "  print     print one of the module's views into a PDF file (cardivue print --help)\n"
               "  show      open a recording in the desktop program on the X display (cardivue show --help)\n",
               out);
}

// "COMMAND " of a command the program has, else nothing (the program's own help).
std::string KnownCommand(const std::vector<std::string>& args)
{
    static const char* const commands[] = {"analyse", "analyze", "sample", "open", "view", "print", "show"};
    for (const char* command : commands)
        if (!args.empty() && args[0] == command)
            return args[0] == "analyze" ? std::string("analyse ") : args[0] + " ";
    return {};
}

// A command that ended with a signal noted while its outputs were committed: its exit code tells it.
int Ended(int exitCode)
{
    if (!cli::InterruptPending())
        return exitCode;
    cli::ReportFailure("interrupted");
    return cli::InterruptExitCode();
}

int LoadOnly()
{
    cli::CardivueSession session;
    const std::filesystem::path path = cli::ProgramFolder() / "Cardivue.zfwext";
    session.LoadModule(path);
    std::printf("Loaded and registered the module %s\n", path.string().c_str());
    return 0;
}

int Analyse(const std::vector<std::string>& args)
{
    const cli::AnalyseOptions options = cli::ParseAnalyseOptions(args);
    if (options.help) {
        std::fputs(cli::AnalyseUsage(), stdout);
        return 0;
    }
    cli::RunAnalyse(options, std::cout);
    return 0;
}

// A standard descriptor the caller closed is taken by /dev/null opened the other way round: no file
// the run opens gets its number, and a write to standard output still fails as it would have.
void HoldClosedStandardDescriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != fd)
                ::close(opened);
        }
}

// Why a write to standard output fails now (its reason at an earlier write is gone): a descriptor not open
// for writing, or a pipe nobody reads; 0 when neither shows.
int StandardOutputError()
{
    if (::write(STDOUT_FILENO, "", 0) < 0)
        return errno;
    struct stat info {};
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISFIFO(info.st_mode) && ::poll(&output, 1, 0) == 1 &&
        (output.revents & POLLERR) != 0)
        return EPIPE;
    return 0;
}

// The exit code once standard output is flushed: a failed write to it fails a run that succeeded.
int FlushedOutput(int exitCode)
{
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    int cause = errno;
    if (flushed && !std::ferror(stdout) && std::cout.good())
        return exitCode;
    if (flushed || cause == 0)
        cause = StandardOutputError();
    const std::string reason = cause != 0 ? std::strerror(cause) : "a write failed";
    cli::ReportFailure(("cannot write the standard output: " + reason).c_str());
    return exitCode == 0 ? cli::kFailureExit : exitCode;
}

int Run(const std::vector<std::string>& args)
{
    try {
        if (args.empty())
            return LoadOnly();
        if (args[0] == "--help" || args[0] == "-h") {
            Usage(stdout);
            return 0;
        }
        if (args[0] == "analyse" || args[0] == "analyze")
            return Ended(Analyse(std::vector<std::string>(args.begin() + 1, args.end())));
        if (args[0] == "sample")
            return Ended(cli::SampleMain(std::vector<std::string>(args.begin() + 1, args.end())));
        if (args[0] == "open")
            return Ended(cli::OpenMain(std::vector<std::string>(args.begin() + 1, args.end())));
        if (args[0] == "view" || args[0] == "print")
            return Ended(cli::ViewMain(std::vector<std::string>(args.begin() + 1, args.end()), args[0] == "print"));
        if (args[0] == "show")
            return cli::ShowMain(std::vector<std::string>(args.begin() + 1, args.end()));
        throw cli::UsageError("unknown command '" + hostrec::Echoed(args[0]) + "'");
    } catch (const cli::ReportedError& error) {
        if (error.ExitCode() == cli::kUsageExit)
            std::fprintf(stderr, "Try 'cardivue %s--help'.\n", KnownCommand(args).c_str());
        return error.ExitCode();
    } catch (const cli::UsageError& error) {
        cli::ReportFailure(error.what());
        std::fprintf(stderr, "Try 'cardivue %s--help'.\n", KnownCommand(args).c_str());
        return cli::kUsageExit;
    } catch (const cli::InterruptedError& error) {
        cli::ReportFailure(error.what());
        return cli::InterruptExitCode();
    } catch (const std::bad_alloc&) {
        cli::ReportFailure("out of memory");
        return cli::kFailureExit;
    } catch (const std::exception& error) {
        cli::ReportFailure(error.what());
        return cli::kFailureExit;
    } catch (...) {
        cli::ReportFailure("failed with an unknown exception");
        return cli::kFailureExit;
    }
}

} // namespace

int main(int argc, char** argv)
{
    HoldClosedStandardDescriptors();
    const std::vector<std::string> args(argv + 1, argv + argc);
    cli::InstallInterruptHandler();
    if (const char* hooks = std::getenv("CARDIVUE_TEST_FILES"))
        cli::InstallFileTestHooks(hooks);
    // A signal noted while the run failed ends it with the signal's code, as it would have ended it.
    const int exitCode = Run(args);
    return FlushedOutput(cli::InterruptPending() ? cli::InterruptExitCode() : exitCode);
}
