// Reads a resource script and the headers it includes, removes comments, runs the directives
// (#include, #define, #undef, #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma, #error) and gives the
// tokens of the remaining lines with every object-like macro expanded.
#pragma once

#include "platform/rc/Token.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

// Returns a file's contents, or nothing when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// A constant that a C++ header defines as `constexpr TYPE NAME = EXPRESSION;`, its expression as tokens.
struct HeaderConstant
{
    std::string name;
    std::vector<Token> body;
};

// The constants of a C++ header whose names start with one of the prefixes. Throws RcError (file and
// line of the definition) for an expression that is no resource-script expression.
std::vector<HeaderConstant> ReadHeaderConstants(std::string_view text, const std::string& file,
                                                const std::vector<std::string_view>& prefixes);

// The window, dialog and control styles (WS_, WS_EX_, DS_, BS_, ES_, SS_, CBS_, SBS_) of the platform
// headers, read once.
const std::vector<HeaderConstant>& PlatformStyleConstants();

// Reads files from disk.
FileReader DiskFileReader();

class Preprocessor
{
public:
    // Include files are searched next to the including file, then in includeDirs. An #include <...>
    // that is found nowhere is skipped: the language and sublanguage names of system headers and the
    // platform's styles are predefined.
    explicit Preprocessor(FileReader reader, std::vector<std::filesystem::path> includeDirs = {});

    // Preprocesses a script; throws RcError with the file and line of the first error.
    std::vector<Token> Run(const std::filesystem::path& script);

    // Every file read, the script first (for dependency lists).
    const std::vector<std::filesystem::path>& Files() const { return files_; }

    void Define(const std::string& name, const std::string& value);

private:
    struct Macro
    {
        std::vector<Token> body;
        std::string file;  // empty for predefined macros
        int line = 0;
    };
    struct Condition
    {
        bool active;       // lines of the current branch are used
        bool taken;        // some branch of this #if was taken
        bool seenElse;
        bool parentActive;
        int line;
    };

    void ProcessFile(const std::filesystem::path& path, const std::string& displayName, int depth);
    void Directive(const std::string& text, const std::filesystem::path& path, const std::string& file, int line,
                   std::vector<Condition>& conditions, int depth);
    void Include(const std::string& rest, const std::filesystem::path& from, const std::string& file, int line,
                 int depth);
    void DefineFrom(const std::string& rest, const std::string& file, int line);
    bool EvaluateCondition(const std::string& rest, const std::string& file, int line);
    void Expand(const Token& token, std::vector<Token>& out, std::vector<std::string>& active) const;

    FileReader reader_;
    std::vector<std::filesystem::path> includeDirs_;
    std::map<std::string, Macro> macros_;
    std::vector<Token> tokens_;
    std::vector<std::filesystem::path> files_;
};

} // namespace rc
