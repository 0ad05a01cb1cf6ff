// Parses the statements of a preprocessed resource script into a ResourceScript.
//
// Top-level statements start with a keyword (LANGUAGE, STRINGTABLE) or with a resource name followed
// by its type keyword (VERSIONINFO, DIALOG, DIALOGEX); each kind has its own parse function in a
// dispatch table, so a new statement or resource type is one more entry. A name followed by any other
// type (a name, a number or a quoted name, e.g. `124 PNG "images/a.png"`) and a quoted file name is a
// resource holding that file's bytes, the file read relative to the script's folder (BITMAP: the file
// without its 14-byte file header, so the resource is the packed DIB). Anything else is
// an error at its line.
//
// ScriptParser.cpp holds the statements and the shared pieces, ScriptParserDialog.cpp the dialogs.
#pragma once

#include "platform/rc/DialogTemplate.h"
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
    void ParseDialog(const ResourceName& name, const Token& type);

    // The BLOCKs and VALUEs of a VERSIONINFO up to the END that closes `opener`'s BEGIN.
    std::vector<VersionNode> ParseVersionChildren(const Token& opener, const std::string& what);
    void ParseVersionValue(const Token& keyword, VersionNode& node);
    uint32_t ParseDword(const Token& after, const std::string& what);
    std::wstring ExpectQuoted(const Token& after, const std::string& what, const char* noun = "a name");

    // Dialogs: the statements before BEGIN, then one control per statement up to END.
    struct ControlKind;
    static const ControlKind* FindControlKind(const Token& keyword);
    DialogFont ParseDialogFont(const Token& keyword, bool extended);
    DialogItem ParseControl(const Token& keyword, const ControlKind& kind, bool extended);
    // A style: operands joined by '|', each set on top of `implicit`, or cleared when NOT precedes it.
    // The first operand with bits of `typeMask` replaces the type bits of `implicit`.
    uint32_t ParseStyle(const Token& after, uint32_t implicit, uint32_t typeMask);
    TextOrOrdinal ParseTextOrOrdinal(const Token& after, const std::string& what);
    TextOrOrdinal ParseControlClass(const Token& after);
    // "x, y, cx, cy", each a 16-bit signed value.
    void ParseRect(const Token& after, const std::string& what, int16_t& x, int16_t& y, int16_t& cx, int16_t& cy);
    bool TakeComma();
    void ExpectComma(const Token& after, const std::string& what);

    // Shared pieces for the statements.
    struct Options
    {
        uint16_t language;
    };
    Options ParseOptions(const Token& statement);
    // Takes one memory flag, LANGUAGE, CHARACTERISTICS or VERSION; false when the next token is none.
    bool TakeOption(Options& options);
    uint16_t ParseLanguageValue(const Token& keyword);
    void ExpectBegin(const Token& statement);
    bool TakeEnd();
    int64_t ParseExpression(const Token& after);
    uint16_t ParseWord(const Token& after, const std::string& what);
    // An expression from min to max; otherwise an error "<what> <value> is out of range".
    int64_t ParseInRange(const Token& after, const std::string& what, int64_t min, int64_t max);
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
