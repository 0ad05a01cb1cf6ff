// cardivue-rc: compiles a resource script into a C++ source file holding its resource table.
//
//   cardivue-rc [--host] --name NAME -o OUT.cpp [--depfile OUT.d] [-I DIR]... IN.rc
//
// Errors are reported as "file:line: message" and end the program with status 1.

#include "platform/rc/CodeWriter.h"
#include "platform/rc/RcError.h"
#include "platform/rc/ScriptParser.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Returns the exit status, so that main can print the message and leave in one statement.
int Usage(const std::string& message)
{
    std::cerr << "cardivue-rc: " << message << "\n"
              << "usage: cardivue-rc [--host] --name NAME -o OUT.cpp [--depfile OUT.d] [-I DIR]... IN.rc\n";
    return 1;
}

// Make-style dependency line; blanks in paths are escaped.
std::string DependencyLine(const std::string& target, const std::vector<std::filesystem::path>& files)
{
    auto escape = [](const std::string& path) {
        std::string out;
        for (char c : path) {
            if (c == ' ' || c == '#')
                out += '\\';
            if (c == '$')
                out += '$';
            out += c;
        }
        return out;
    };
    std::string line = escape(target) + ":";
    // The files are written as absolute paths, so they do not depend on the directory make runs
    // in. The target stays as given to -o, to match the name used in the build rule.
    for (const auto& file : files)
        line += " " + escape(std::filesystem::absolute(file).lexically_normal().string());
    return line + "\n";
}

bool WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    // Closing flushes the buffer, so the stream state tested next also covers a write that fails
    // only at that point, such as on a full disk. A failed open shows up there as well.
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    bool host = false;
    std::string name, output, depfile, input;
    std::vector<std::filesystem::path> includeDirs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and advances i, so the loop does not see the value again. The
        // value is not examined: "-o --host" names an output file "--host".
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(std::string(option) + " needs a value");
            return argv[++i];
        };
        try {
            // The exact "-I" is tested before the joined form, where "-Iinc" gives the directory
            // "inc". The test for a leading dash follows the known options, so it catches just the
            // unknown ones. A repeated option other than -I replaces the earlier value.
            if (arg == "--host")
                host = true;
            else if (arg == "--name")
                name = value("--name");
            else if (arg == "-o")
                output = value("-o");
            else if (arg == "--depfile")
                depfile = value("--depfile");
            else if (arg == "-I")
                includeDirs.emplace_back(value("-I"));
            else if (arg.size() > 2 && arg.compare(0, 2, "-I") == 0)
                includeDirs.emplace_back(arg.substr(2));
            else if (!arg.empty() && arg[0] == '-')
                return Usage("unknown option " + arg);
            else if (input.empty())
                input = arg;
            else
                return Usage("more than one input script");
        } catch (const std::invalid_argument& e) {
            return Usage(e.what());
        }
    }
    // An empty value counts as missing, so --name "" ends here too.
    if (name.empty() || output.empty() || input.empty())
        return Usage("--name, -o and an input script are required");

    try {
        std::vector<std::filesystem::path> files;
        const rc::ResourceScript script = rc::ParseResourceScript(input, rc::DiskFileReader(), includeDirs, &files);
        const std::string code =
            rc::CodeWriter(name, host, std::filesystem::path(input).filename().string()).Write(script.Resources());
        if (!WriteFile(output, code)) {
            std::cerr << output << ": cannot write the file\n";
            return 1;
        }
        // Written only once the output is in place, from the list that was passed to the parser.
        if (!depfile.empty() && !WriteFile(depfile, DependencyLine(output, files))) {
            std::cerr << depfile << ": cannot write the file\n";
            return 1;
        }
    } catch (const rc::RcError& e) {
        std::cerr << e.what() << "\n";
        // An output left by an earlier run would look up to date to a build tool, so it is removed
        // when the script has an error. The error_code overload does not throw if the removal
        // fails.
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "cardivue-rc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
