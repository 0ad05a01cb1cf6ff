// cardivue: the stand-in host's command-line program.
#include "host/cli/AnalyseCommand.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/cli/OpenCommand.h"
#include "host/cli/SampleCommand.h"
#include "host/cli/ShowCommand.h"
#include "host/cli/ViewCommand.h"
#include "host/recording/RecordingError.h"

#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    cli::InstallInterruptHandler();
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
