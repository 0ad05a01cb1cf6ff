// cardivue: the stand-in host's command-line program.
#include "host/cli/AnalyseCommand.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/cli/OpenCommand.h"
#include "host/cli/SampleCommand.h"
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
               "  print     print one of the module's views into a PDF file (cardivue print --help)\n",
               out);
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
            return Analyse(std::vector<std::string>(args.begin() + 1, args.end()));
        if (args[0] == "sample")
            return cli::SampleMain(std::vector<std::string>(args.begin() + 1, args.end()));
        if (args[0] == "open")
            return cli::OpenMain(std::vector<std::string>(args.begin() + 1, args.end()));
        if (args[0] == "view" || args[0] == "print")
            return cli::ViewMain(std::vector<std::string>(args.begin() + 1, args.end()), args[0] == "print");
        throw cli::UsageError("unknown command '" + hostrec::Echoed(args[0]) + "'");
    } catch (const cli::ReportedError& error) {
        return error.ExitCode();
    } catch (const cli::UsageError& error) {
        cli::ReportFailure(error.what());
        if (!args.empty() && (args[0] == "analyse" || args[0] == "analyze"))
            std::fputs("Try 'cardivue analyse --help'.\n", stderr);
        else if (!args.empty() && (args[0] == "view" || args[0] == "print"))
            std::fprintf(stderr, "Try 'cardivue %s --help'.\n", args[0].c_str());
        else
            Usage(stderr);
        return cli::kUsageExit;
    } catch (const cli::InterruptedError& error) {
        cli::ReportFailure(error.what());
        return cli::kInterruptedExit;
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
