// Parses the statements of a preprocessed resource script into a ResourceScript.
//
// Top-level statements start with a keyword (LANGUAGE, STRINGTABLE) or with a resource name followed
// by its type keyword (VERSIONINFO); each kind has its own parse function in a dispatch table, so a new
// statement or resource type is one more entry. A name followed by any other type (a name, a number
// or a quoted name, e.g. `124 PNG "images/a.png"`) and a quoted file name is a resource holding that
// file's bytes, the file read relative to the script's folder. Anything else is an error at its line.
#pragma once

#include "platform/rc/Preprocessor.h"
#include "platform/rc/ResourceScript.h"
#include "platform/rc/Token.h"
#include "platform/rc/VersionInfo.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rc {

// The language of resources before any LANGUAGE statement.
constexpr uint16_t kDefaultLanguage = 0x0409;

class ScriptParser
{
public:
    // reader and baseDir serve the files that resources name; without a reader such a resource is an error.
    explicit ScriptParser(std::vector<Token> tokens, FileReader reader = {}, std::filesystem::path baseDir = {});

    // Throws RcError at the first error.
    ResourceScript Parse();

    // The files read for resources, in the order read.
    const std::vector<std::filesystem::path>& Files() const { return files_; }

private:
    using StatementParser = void (ScriptParser::*)(const Token& keyword);
    using ResourceParser = void (ScriptParser::*)(const ResourceName& name, const Token& type);

    static const std::map<std::string, StatementParser>& Statements();
    static const std::map<std::string, ResourceParser>& ResourceTypes();

    void ParseLanguageStatement(const Token& keyword);
    void ParseStringTable(const Token& keyword);
    void ParseVersionInfo(const ResourceName& name, const Token& type);
    void ParseFileResource(const ResourceName& name, const Token& type);

    // The BLOCKs and VALUEs of a VERSIONINFO up to the END that closes `opener`'s BEGIN.
    std::vector<VersionNode> ParseVersionChildren(const Token& opener, const std::string& what);
    void ParseVersionValue(const Token& keyword, VersionNode& node);
    uint32_t ParseDword(const Token& after, const std::string& what);
    std::wstring ExpectQuoted(const Token& after, const std::string& what);

    // Shared pieces for the statements.
    struct Options
    {
        uint16_t language;
    };
    Options ParseOptions(const Token& statement);
    uint16_t ParseLanguageValue(const Token& keyword);
    void ExpectBegin(const Token& statement);
    bool TakeEnd();
    int64_t ParseExpression(const Token& after);
    uint16_t ParseWord(const Token& after, const std::string& what);
    ResourceName ParseResourceName();

    const Token* Peek() const;
    const Token& Take(const Token& after);
    [[noreturn]] void Fail(const Token& at, const std::string& message) const;

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    uint16_t language_ = kDefaultLanguage;
    ResourceScript script_;
    FileReader reader_;
    std::filesystem::path baseDir_;
    std::vector<std::filesystem::path> files_;
};

// Preprocesses and parses a script. `files` receives every file read: the script, its headers and the
// files its resources hold.
ResourceScript ParseResourceScript(const std::filesystem::path& script, const FileReader& reader,
                                   const std::vector<std::filesystem::path>& includeDirs = {},
                                   std::vector<std::filesystem::path>* files = nullptr);

} // namespace rc
