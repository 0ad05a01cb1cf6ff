#include "platform/rc/ScriptParser.h"

#include "platform/rc/ExpressionParser.h"
#include "platform/rc/RcError.h"

#include <cctype>

namespace rc {
namespace {

std::string Upper(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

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

std::string Quote(const Token& t)
{
    return "'" + t.spelling + "'";
}

} // namespace

ScriptParser::ScriptParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

const std::map<std::string, ScriptParser::StatementParser>& ScriptParser::Statements()
{
    static const std::map<std::string, StatementParser> statements = {
        {"LANGUAGE", &ScriptParser::ParseLanguageStatement},
        {"STRINGTABLE", &ScriptParser::ParseStringTable},
    };
    return statements;
}

const std::map<std::string, ScriptParser::ResourceParser>& ScriptParser::ResourceTypes()
{
    // Resource types written as "name TYPE ...": none yet.
    static const std::map<std::string, ResourceParser> types;
    return types;
}

ResourceScript ScriptParser::Parse()
{
    while (const Token* t = Peek()) {
        if (t->kind == TokenKind::Name) {
            auto statement = Statements().find(Upper(t->spelling));
            if (statement != Statements().end()) {
                const Token& keyword = Take(*t);
                (this->*statement->second)(keyword);
                continue;
            }
        }
        if (t->kind != TokenKind::Name && t->kind != TokenKind::Number && t->kind != TokenKind::String)
            Fail(*t, "unexpected " + Quote(*t));
        const Token& nameToken = *t;
        const ResourceName name = ParseResourceName();
        const Token* type = Peek();
        if (type == nullptr)
            Fail(nameToken, "unknown statement " + Quote(nameToken));
        if (type->kind == TokenKind::Name) {
            auto parser = ResourceTypes().find(Upper(type->spelling));
            if (parser != ResourceTypes().end()) {
                const Token& typeToken = Take(*type);
                (this->*parser->second)(name, typeToken);
                continue;
            }
        }
        if (type->kind == TokenKind::Name || type->kind == TokenKind::Number || type->kind == TokenKind::String)
            Fail(*type, "resource type " + Quote(*type) + " is not supported");
        Fail(nameToken, "unknown statement " + Quote(nameToken));
    }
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
        if (idToken == nullptr)
            Fail(tokens_.back(), "STRINGTABLE without END");
        if (idToken->kind == TokenKind::String)
            Fail(*idToken, "expected a string id before " + Quote(*idToken));
        const Token& at = *idToken;
        const int64_t id = ParseExpression(at);
        if (id < 0 || id > 0xFFFF)
            Fail(at, "string id " + std::to_string(id) + " is out of range");
        if (const Token* comma = Peek(); comma && comma->IsPunct(","))
            Take(*comma);
        const Token* text = Peek();
        if (text == nullptr || text->kind != TokenKind::String)
            Fail(text ? *text : at, "expected the text of string " + std::to_string(id));
        Take(*text);
        script_.AddString(options.language, static_cast<uint16_t>(id), text->text, text->file, at.line);
        if (const Token* next = Peek(); next && next->kind == TokenKind::String)
            Fail(*next, "string " + std::to_string(id) + " has a second text (adjacent strings are not joined)");
    }
}

ScriptParser::Options ScriptParser::ParseOptions(const Token& statement)
{
    Options options{language_};
    for (;;) {
        const Token* t = Peek();
        if (t == nullptr)
            Fail(statement, "expected BEGIN after " + Quote(statement));
        if (IsMemoryFlag(*t)) {
            Take(*t);
        } else if (t->IsKeyword("LANGUAGE")) {
            options.language = ParseLanguageValue(Take(*t));
        } else if (t->IsKeyword("CHARACTERISTICS") || t->IsKeyword("VERSION")) {
            const Token& keyword = Take(*t);
            ParseExpression(keyword);
        } else {
            return options;
        }
    }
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
    return ExpressionParser(tokens_, pos_, where, false).Parse();
}

uint16_t ScriptParser::ParseWord(const Token& after, const std::string& what)
{
    const Token& at = Peek() ? *Peek() : after;
    const int64_t value = ParseExpression(after);
    if (value < 0 || value > 0xFFFF)
        Fail(at, what + " " + std::to_string(value) + " is out of range");
    return static_cast<uint16_t>(value);
}

ResourceName ScriptParser::ParseResourceName()
{
    const Token& t = Take(*Peek());
    if (t.kind == TokenKind::String)
        return ResourceName::Name(t.text);
    if (t.kind == TokenKind::Name)
        return ResourceName::Name(std::wstring(t.spelling.begin(), t.spelling.end()));
    --pos_;
    return ResourceName::Id(ParseWord(t, "resource id"));
}

const Token* ScriptParser::Peek() const
{
    return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
}

const Token& ScriptParser::Take(const Token& after)
{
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
    if (files != nullptr)
        *files = preprocessor.Files();
    return ScriptParser(std::move(tokens)).Parse();
}

} // namespace rc
