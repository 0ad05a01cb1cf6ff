/*
 * Walks a token list with a single cursor, pos_, and turns each top-level statement into entries
 * of script_. Parse() chooses a handler by keyword or resource type; handlers look ahead with
 * Peek(), consume with Take() and leave pos_ just past their statement. A top-level LANGUAGE
 * changes language_ for the statements after it, so order in the script matters. Errors go through
 * Fail(), which throws and so ends the parse at the first one. ParseResourceScript() ties this to
 * the preprocessor and gathers the list of files read.
 */
#include "platform/rc/ScriptParser.h"

#include "platform/rc/ExpressionParser.h"
#include "platform/rc/RcError.h"

#include <cctype>
#include <stdexcept>

namespace rc {
namespace {

// These words are accepted so that scripts using them parse, but callers just skip them; they
// leave no trace in the resource.
bool IsMemoryFlag(const Token& t)
{
    static const char* const flags[] = {"MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL",
                                        "DISCARDABLE", "SHARED", "NONSHARED"};
    for (const char* flag : flags) {
        if (t.IsKeyword(flag))
            return true;
    }
    return false;
}

// Standard resource types that need a conversion of their own; not served from a file as they stand.
bool IsUnsupportedStandardType(const std::string& upper)
{
    static const char* const types[] = {"ACCELERATORS", "CURSOR", "FONT", "ICON", "MENU", "MENUEX",
                                        "MESSAGETABLE", "TOOLBAR", "DLGINIT", "TEXTINCLUDE"};
    for (const char* type : types) {
        if (upper == type)
            return true;
    }
    return false;
}

// Text of a string token (one code point per element) as UTF-8, for file names.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t wc : text) {
        const auto c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte carries the top bits and each following byte six more: U+00E9 gives
            // 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

constexpr uint16_t kVersionType = 16;  // RT_VERSION
constexpr uint16_t kRcDataType = 10;   // RT_RCDATA
constexpr uint16_t kBitmapType = 2;    // RT_BITMAP
constexpr size_t kBitmapFileHeaderSize = 14;

} // namespace

// The parser owns the tokens and never changes the vector while parsing, so references and
// pointers to tokens held by the parse methods stay valid as pos_ moves on.
ScriptParser::ScriptParser(std::vector<Token> tokens, FileReader reader, std::filesystem::path baseDir)
    : tokens_(std::move(tokens)), reader_(std::move(reader)), baseDir_(std::move(baseDir))
{
}

const std::map<std::string, ScriptParser::StatementParser>& ScriptParser::Statements()
{
    // Keys must be upper case, since Parse() looks them up with the upper-cased spelling; that is
    // what makes keywords case-insensitive.
    static const std::map<std::string, StatementParser> statements = {
        {"LANGUAGE", &ScriptParser::ParseLanguageStatement},
        {"STRINGTABLE", &ScriptParser::ParseStringTable},
    };
    return statements;
}

const std::map<std::string, ScriptParser::ResourceParser>& ScriptParser::ResourceTypes()
{
    // Resource types written as "name TYPE ..."; any other type takes a file name.
    static const std::map<std::string, ResourceParser> types = {
        {"VERSIONINFO", &ScriptParser::ParseVersionInfo},
        {"DIALOG", &ScriptParser::ParseDialog},
        {"DIALOGEX", &ScriptParser::ParseDialog},
    };
    return types;
}

ResourceScript ScriptParser::Parse()
{
    while (const Token* t = Peek()) {
        if (t->kind == TokenKind::Name) {
            // Statement keywords are tried first, so a bare LANGUAGE or STRINGTABLE can't serve as
            // a resource name; in quotes it is a String token and can.
            auto statement = Statements().find(UpperCase(t->spelling));
            if (statement != Statements().end()) {
                const Token& keyword = Take(*t);
                (this->*statement->second)(keyword);
                continue;
            }
            // Without this check a stray LTEXT would be read as a resource name, and the error
            // would complain about its type or file name instead.
            if (FindControlKind(*t) != nullptr)
                Fail(*t, "control " + Quote(*t) + " outside a dialog's BEGIN and END");
        }
        if (t->kind != TokenKind::Name && t->kind != TokenKind::Number && t->kind != TokenKind::String)
            Fail(*t, "unexpected " + Quote(*t));
        // Kept because ParseResourceName() moves the cursor on, while the errors below still have
        // to point at the start of the statement.
        const Token& nameToken = *t;
        const ResourceName name = ParseResourceName();
        const Token* type = Peek();
        if (type == nullptr)
            Fail(nameToken, "unknown statement " + Quote(nameToken));
        // Only a bare word selects a handler from the table. A quoted "DIALOG" is a custom type
        // name and goes on to ParseFileResource().
        if (type->kind == TokenKind::Name) {
            auto parser = ResourceTypes().find(UpperCase(type->spelling));
            if (parser != ResourceTypes().end()) {
                const Token& typeToken = Take(*type);
                (this->*parser->second)(name, typeToken);
                continue;
            }
        }
        if (type->kind == TokenKind::Name && IsUnsupportedStandardType(UpperCase(type->spelling)))
            Fail(*type, "resource type " + Quote(*type) + " is not supported");
        if (type->kind == TokenKind::Name || type->kind == TokenKind::Number || type->kind == TokenKind::String) {
            // The type token is only peeked at here; ParseFileResource() consumes it.
            const Token& typeToken = *type;
            ParseFileResource(name, typeToken);
            continue;
        }
        Fail(nameToken, "unknown statement " + Quote(nameToken));
    }
    // Moves the collected resources out, so Parse() is meant to be called once per parser.
    return std::move(script_);
}

void ScriptParser::ParseLanguageStatement(const Token& keyword)
{
    language_ = ParseLanguageValue(keyword);
}

void ScriptParser::ParseStringTable(const Token& keyword)
{
    const Options options = ParseOptions(keyword);
    ExpectBegin(keyword);
    for (;;) {
        if (TakeEnd())
            return;
        const Token* idToken = Peek();
        // tokens_ can't be empty here, as the STRINGTABLE keyword came from it. The error points
        // at the last token of the input.
        if (idToken == nullptr)
            Fail(tokens_.back(), "STRINGTABLE without END");
        if (idToken->kind == TokenKind::String)
            Fail(*idToken, "expected a string id before " + Quote(*idToken));
        const Token& at = *idToken;
        const int64_t id = ParseExpression(at);
        if (id < 0 || id > 0xFFFF)
            Fail(at, "string id " + std::to_string(id) + " is out of range");
        // The comma between id and text is optional: both 5, "Open" and 5 "Open" are accepted.
        if (const Token* comma = Peek(); comma && comma->IsPunct(","))
            Take(*comma);
        const Token* text = Peek();
        if (text == nullptr || text->kind != TokenKind::String)
            Fail(text ? *text : at, "expected the text of string " + std::to_string(id));
        Take(*text);
        script_.AddString(options.language, static_cast<uint16_t>(id), text->text, text->file, at.line);
        // Two texts in a row are refused rather than joined, so a forgotten id between them is
        // reported and not swallowed.
        if (const Token* next = Peek(); next && next->kind == TokenKind::String)
            Fail(*next, "string " + std::to_string(id) + " has a second text (adjacent strings are not joined)");
    }
}

void ScriptParser::ParseFileResource(const ResourceName& name, const Token& typeToken)
{
    ResourceName type;
    // The kind is tested too, so a quoted "BITMAP" stays a named type and its file is stored
    // whole. Bare RCDATA and BITMAP must become their numeric ids; ParseResourceName() would turn
    // them into names.
    const bool bitmap = typeToken.kind == TokenKind::Name && typeToken.IsKeyword("BITMAP");
    if (typeToken.kind == TokenKind::Name && typeToken.IsKeyword("RCDATA")) {
        Take(typeToken);
        type = ResourceName::Id(kRcDataType);
    } else if (bitmap) {
        Take(typeToken);
        type = ResourceName::Id(kBitmapType);
    } else {
        type = ParseResourceName();
    }
    while (Peek() != nullptr && IsMemoryFlag(*Peek()))
        Take(*Peek());
    const Token* file = Peek();
    if (file == nullptr || file->kind != TokenKind::String)
        Fail(file ? *file : typeToken,
             "resource type " + Quote(typeToken) + " needs a file name in quotes (inline data is not supported)");
    Take(*file);
    const std::string fileName = Utf8(file->text);
    if (fileName.empty())
        Fail(*file, "empty file name");
    // lexically_normal() works on the text alone and doesn't touch the disk: base res/ui with
    // ../a.png gives res/a.png. An absolute file name replaces baseDir_ altogether.
    const std::filesystem::path path = (baseDir_ / std::filesystem::path(fileName)).lexically_normal();
    std::optional<std::string> contents;
    if (reader_)
        contents = reader_(path);
    if (!contents)
        Fail(*file, "cannot read the file '" + fileName + "' (looked for " + path.string() + ")");
    // Recorded only after a successful read, so Files() lists no path that failed.
    files_.push_back(path);
    auto begin = contents->begin();
    // The size test comes first and also refuses a file of exactly 14 bytes, which would leave an
    // empty resource.
    if (bitmap) {
        // A bitmap resource is the packed DIB: the .bmp file without its 14-byte file header.
        if (contents->size() <= kBitmapFileHeaderSize || contents->compare(0, 2, "BM") != 0)
            Fail(*file, "'" + fileName + "' is not a bitmap file");
        begin += kBitmapFileHeaderSize;
    }
    Resource resource{type, name, language_, std::vector<uint8_t>(begin, contents->end())};
    script_.AddResource(std::move(resource), typeToken.file, typeToken.line);
}

void ScriptParser::ParseVersionInfo(const ResourceName& name, const Token& keyword)
{
    FixedFileInfo info;
    for (;;) {
        const Token* t = Peek();
        if (t == nullptr)
            Fail(keyword, "VERSIONINFO without BEGIN");
        // BEGIN is left in place for ExpectBegin() after the loop.
        if (t->IsKeyword("BEGIN") || t->IsPunct("{"))
            break;
        if (t->kind != TokenKind::Name)
            Fail(*t, "expected a VERSIONINFO statement or BEGIN, found " + Quote(*t));
        const Token& statement = Take(*t);
        const std::string upper = UpperCase(statement.spelling);
        if (upper == "FILEVERSION" || upper == "PRODUCTVERSION") {
            // A reference to the chosen array, so the loop writes straight into info. Parts that
            // aren't given keep their initial values: FILEVERSION 1,2 sets only the first two.
            uint16_t(&parts)[4] = upper == "FILEVERSION" ? info.fileVersion : info.productVersion;
            for (int i = 0;; ++i) {
                // Checked before parsing, so a comma after the fourth part is already an error.
                if (i == 4)
                    Fail(statement, upper + " has more than four parts");
                parts[i] = ParseWord(statement, upper + " part");
                const Token* comma = Peek();
                if (comma == nullptr || !comma->IsPunct(","))
                    break;
                Take(*comma);
            }
        } else if (upper == "FILEFLAGSMASK") {
            info.fileFlagsMask = ParseDword(statement, upper);
        } else if (upper == "FILEFLAGS") {
            info.fileFlags = ParseDword(statement, upper);
        } else if (upper == "FILEOS") {
            info.fileOS = ParseDword(statement, upper);
        } else if (upper == "FILETYPE") {
            info.fileType = ParseDword(statement, upper);
        } else if (upper == "FILESUBTYPE") {
            info.fileSubtype = ParseDword(statement, upper);
        } else {
            Fail(statement, "unknown VERSIONINFO statement " + Quote(statement));
        }
    }
    ExpectBegin(keyword);
    const std::vector<VersionNode> blocks = ParseVersionChildren(keyword, "VERSIONINFO");
    std::vector<uint8_t> data;
    // Encode() knows nothing of script positions, so its length error is reported again at the
    // VERSIONINFO line.
    try {
        data = VersionInfo::Encode(info, blocks);
    } catch (const std::length_error& e) {
        Fail(keyword, e.what());
    }
    script_.AddResource(Resource{ResourceName::Id(kVersionType), name, language_, std::move(data)}, keyword.file,
                        keyword.line);
}

std::vector<VersionNode> ScriptParser::ParseVersionChildren(const Token& opener, const std::string& what)
{
    std::vector<VersionNode> nodes;
    for (;;) {
        if (TakeEnd())
            return nodes;
        const Token* t = Peek();
        if (t == nullptr)
            Fail(opener, what + " without END");
        if (t->IsKeyword("BLOCK")) {
            const Token& keyword = Take(*t);
            VersionNode node;
            node.block = true;
            node.key = ExpectQuoted(keyword, "BLOCK");
            ExpectBegin(keyword);
            // Recursion handles nesting: the inner call consumes the END that matches this BLOCK's
            // BEGIN, so the loop here goes on with the next sibling. The key goes into the inner
            // call's error messages.
            node.children = ParseVersionChildren(keyword, "BLOCK \"" + Utf8(node.key) + "\"");
            nodes.push_back(std::move(node));
        } else if (t->IsKeyword("VALUE")) {
            const Token& keyword = Take(*t);
            VersionNode node;
            node.key = ExpectQuoted(keyword, "VALUE");
            ParseVersionValue(keyword, node);
            nodes.push_back(std::move(node));
        } else {
            Fail(*t, "expected BLOCK, VALUE or END in " + what + ", found " + Quote(*t));
        }
    }
}

void ScriptParser::ParseVersionValue(const Token& keyword, VersionNode& node)
{
    const std::string what = "VALUE \"" + Utf8(node.key) + "\"";
    bool hasText = false, hasNumbers = false;
    // The comma after the key may be left out, but every later value needs one. In VALUE "k" "a"
    // "b" the loop stops before "b", which ParseVersionChildren() then rejects.
    for (bool first = true;; first = false) {
        const Token* t = Peek();
        if (t != nullptr && t->IsPunct(",")) {
            Take(*t);
            t = Peek();
        } else if (!first || t == nullptr || (t->kind != TokenKind::String && t->kind != TokenKind::Number)) {
            break;
        }
        if (t == nullptr)
            Fail(keyword, what + " ends after a comma");
        if (t->kind == TokenKind::String) {
            // Pieces separated by commas are joined with nothing between them: "a", "b" becomes
            // "ab".
            node.textValue += Take(*t).text;
            hasText = true;
        } else {
            const Token& at = *t;
            // The first token of the expression alone decides the size, whatever follows it.
            const bool dword = at.wide;
            const int64_t value = ParseExpression(keyword);
            if (value < 0 || value > (dword ? 0xFFFFFFFFLL : 0xFFFFLL))
                Fail(at, what + ": " + std::to_string(value) + " is out of range for a " + (dword ? "DWORD" : "WORD"));
            // Least significant byte first: the words 0x0409, 1200 give the bytes 09 04 B0 04.
            for (int b = 0; b < (dword ? 4 : 2); ++b)
                node.binary.push_back(static_cast<uint8_t>((value >> (8 * b)) & 0xFF));
            hasNumbers = true;
        }
        if (hasText && hasNumbers)
            Fail(*t, what + " mixes text and numbers");
    }
    // A VALUE with only a key counts as text, with an empty value.
    node.text = !hasNumbers;
}

uint32_t ScriptParser::ParseDword(const Token& after, const std::string& what)
{
    // The value is checked as 64-bit before the cast, so 0xFFFFFFFF passes and a negative one
    // fails instead of wrapping.
    return static_cast<uint32_t>(ParseInRange(after, what, 0, 0xFFFFFFFFLL));
}

std::wstring ScriptParser::ExpectQuoted(const Token& after, const std::string& what, const char* noun)
{
    const Token* t = Peek();
    if (t == nullptr || t->kind != TokenKind::String)
        Fail(t ? *t : after, what + " needs " + noun + " in quotes");
    return Take(*t).text;
}

ScriptParser::Options ScriptParser::ParseOptions(const Token& statement)
{
    // Starts from the current language. A LANGUAGE among the options changes this copy only, so it
    // ends with the statement and language_ is untouched.
    Options options{language_};
    for (;;) {
        if (Peek() == nullptr)
            Fail(statement, "expected BEGIN after " + Quote(statement));
        if (!TakeOption(options))
            return options;
    }
}

bool ScriptParser::TakeOption(Options& options)
{
    const Token* t = Peek();
    if (t == nullptr)
        return false;
    if (IsMemoryFlag(*t)) {
        Take(*t);
    } else if (t->IsKeyword("LANGUAGE")) {
        options.language = ParseLanguageValue(Take(*t));
    } else if (t->IsKeyword("CHARACTERISTICS") || t->IsKeyword("VERSION")) {
        const Token& keyword = Take(*t);
        // The number has to be parsed to get past it, but its value is dropped.
        ParseExpression(keyword);
    } else {
        return false;
    }
    return true;
}

uint16_t ScriptParser::ParseLanguageValue(const Token& keyword)
{
    const int64_t language = ParseExpression(keyword);
    const Token* comma = Peek();
    if (comma == nullptr || !comma->IsPunct(","))
        Fail(comma ? *comma : keyword, "LANGUAGE needs a language and a sublanguage");
    Take(*comma);
    const int64_t sublanguage = ParseExpression(*comma);
    if (language < 0 || language > 0x3FF)
        Fail(keyword, "language " + std::to_string(language) + " is out of range");
    if (sublanguage < 0 || sublanguage > 0x3F)
        Fail(keyword, "sublanguage " + std::to_string(sublanguage) + " is out of range");
    // The checks above keep the language in the low 10 bits and the sublanguage in the high 6, so
    // they can't overlap: language 9, sublanguage 1 gives 0x0409.
    return static_cast<uint16_t>((sublanguage << 10) | language);
}

void ScriptParser::ExpectBegin(const Token& statement)
{
    const Token* t = Peek();
    if (t == nullptr || !(t->IsKeyword("BEGIN") || t->IsPunct("{")))
        Fail(t ? *t : statement, "expected BEGIN after " + Quote(statement));
    Take(*t);
}

bool ScriptParser::TakeEnd()
{
    // At the end of the input this returns false, not an error, so callers test Peek() next and
    // name the unclosed statement themselves.
    const Token* t = Peek();
    if (t != nullptr && (t->IsKeyword("END") || t->IsPunct("}"))) {
        Take(*t);
        return true;
    }
    return false;
}

int64_t ScriptParser::ParseExpression(const Token& after)
{
    const Token& where = Peek() ? *Peek() : after;
    if (Peek() == nullptr)
        Fail(after, "unexpected end of file after " + Quote(after));
    // ExpressionParser advances pos_ past the expression, so the caller's next Peek() sees what
    // follows it.
    return ExpressionParser(tokens_, pos_, where, false).Parse();
}

uint16_t ScriptParser::ParseWord(const Token& after, const std::string& what)
{
    return static_cast<uint16_t>(ParseInRange(after, what, 0, 0xFFFF));
}

int64_t ScriptParser::ParseInRange(const Token& after, const std::string& what, int64_t min, int64_t max)
{
    // Taken before parsing, so a range error points at the first token of the expression and not
    // at the one after it.
    const Token& at = Peek() ? *Peek() : after;
    const int64_t value = ParseExpression(after);
    if (value < min || value > max)
        Fail(at, what + " " + std::to_string(value) + " is out of range");
    return value;
}

ResourceName ScriptParser::ParseResourceName()
{
    // Peek() must not be null here; both callers have already looked at the token.
    const Token& t = Take(*Peek());
    if (t.kind == TokenKind::String)
        return ResourceName::Name(t.text);
    if (t.kind == TokenKind::Name)
        return ResourceName::Name(std::wstring(t.spelling.begin(), t.spelling.end()));
    // Puts the number back, because ParseWord() parses a whole expression and needs its first
    // token.
    --pos_;
    return ResourceName::Id(ParseWord(t, "resource id"));
}

const Token* ScriptParser::Peek() const
{
    return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
}

const Token& ScriptParser::Take(const Token& after)
{
    // `after` serves only the error message. The token returned is the one at pos_, whichever
    // token the caller passes.
    if (pos_ >= tokens_.size())
        Fail(after, "unexpected end of file after " + Quote(after));
    return tokens_[pos_++];
}

void ScriptParser::Fail(const Token& at, const std::string& message) const
{
    throw RcError(at.file, at.line, message);
}

ResourceScript ParseResourceScript(const std::filesystem::path& script, const FileReader& reader,
                                   const std::vector<std::filesystem::path>& includeDirs,
                                   std::vector<std::filesystem::path>* files)
{
    Preprocessor preprocessor(reader, includeDirs);
    auto tokens = preprocessor.Run(script);
    // Resource files resolve against the main script's folder, even when the statement naming them
    // came from an included header.
    ScriptParser parser(std::move(tokens), reader, script.parent_path());
    ResourceScript result = parser.Parse();
    // Filled only after a successful parse, so on an error *files keeps its old contents. The
    // preprocessor's files come first, then the resource files.
    if (files != nullptr) {
        *files = preprocessor.Files();
        files->insert(files->end(), parser.Files().begin(), parser.Files().end());
    }
    return result;
}

} // namespace rc
