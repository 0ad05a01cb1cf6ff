/*
 * Turns a script into one flat token list. ProcessFile strips comments, splits the text into
 * lines, hands '#' lines to Directive and expands the tokens of the active lines into tokens_.
 * Include calls ProcessFile again, so the tokens of an included file land at the place of the
 * #include. Macros are shared by the files and outlive a Run, while the stack of open conditions
 * belongs to one file. The constructor fills the macro table from the fixed names and from
 * constants extracted from the embedded platform headers.
 */
#include "platform/rc/Preprocessor.h"

#include "platform/rc/ExpressionParser.h"
#include "platform/rc/PlatformHeaders.h"
#include "platform/rc/RcError.h"
#include "platform/rc/Tokenizer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace rc {
namespace {

// The script itself has depth 0, so 32 nested levels are accepted and the next one is an error.
// This ends the recursion when a file includes itself without a guard.
constexpr int kMaxIncludeDepth = 32;

// Names that system headers give resource scripts.
constexpr std::pair<const char*, const char*> kPredefined[] = {
    {"RC_INVOKED", "1"},
    {"LANG_NEUTRAL", "0x00"},
    {"LANG_INVARIANT", "0x7f"},
    {"LANG_CHINESE", "0x04"},
    {"LANG_GERMAN", "0x07"},
    {"LANG_ENGLISH", "0x09"},
    {"LANG_SPANISH", "0x0a"},
    {"LANG_FRENCH", "0x0c"},
    {"LANG_ITALIAN", "0x10"},
    {"LANG_JAPANESE", "0x11"},
    {"LANG_KOREAN", "0x12"},
    {"LANG_DUTCH", "0x13"},
    {"LANG_PORTUGUESE", "0x16"},
    {"LANG_RUSSIAN", "0x19"},
    {"SUBLANG_NEUTRAL", "0x00"},
    {"SUBLANG_DEFAULT", "0x01"},
    {"SUBLANG_SYS_DEFAULT", "0x02"},
    {"SUBLANG_ENGLISH_US", "0x01"},
    {"SUBLANG_ENGLISH_UK", "0x02"},
    {"SUBLANG_GERMAN", "0x01"},
    {"SUBLANG_GERMAN_SWISS", "0x02"},
    {"SUBLANG_GERMAN_AUSTRIAN", "0x03"},
    {"SUBLANG_FRENCH", "0x01"},
    {"SUBLANG_FRENCH_BELGIAN", "0x02"},
    {"SUBLANG_FRENCH_CANADIAN", "0x03"},
    {"SUBLANG_FRENCH_SWISS", "0x04"},
    {"SUBLANG_JAPANESE_JAPAN", "0x01"},
    {"SUBLANG_CHINESE_TRADITIONAL", "0x01"},
    {"SUBLANG_CHINESE_SIMPLIFIED", "0x02"},
    // Version resources.
    {"VS_VERSION_INFO", "1"},
    {"VS_FFI_FILEFLAGSMASK", "0x3F"},
    {"VS_FF_DEBUG", "0x01"},
    {"VS_FF_PRERELEASE", "0x02"},
    {"VS_FF_PATCHED", "0x04"},
    {"VS_FF_PRIVATEBUILD", "0x08"},
    {"VS_FF_INFOINFERRED", "0x10"},
    {"VS_FF_SPECIALBUILD", "0x20"},
    {"VOS_UNKNOWN", "0x0"},
    {"VOS_NT", "0x40000"},
    {"VOS__WINDOWS32", "0x4"},
    {"VOS_NT_WINDOWS32", "0x40004"},
    {"VFT_UNKNOWN", "0x0"},
    {"VFT_APP", "0x1"},
    {"VFT_DLL", "0x2"},
    {"VFT2_UNKNOWN", "0x0"},
};

// Also drops the '\r' that std::getline leaves on lines ending in CRLF, which would otherwise hide
// a trailing backslash or the closing quote of an #include. Text of blanks alone gives an empty
// string.
std::string Trim(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t\r\f\v");
    if (begin == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t\r\f\v");
    return s.substr(begin, end - begin + 1);
}

// Replaces comments by blanks, keeping every newline so that line numbers stay.
std::string StripComments(const std::string& text, const std::string& file)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    int line = 1;
    bool inString = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            // A string ends with its line at the latest, so an unclosed quote cannot hide comments
            // on later lines.
            inString = false;
            ++line;
            out += c;
            ++i;
        } else if (inString) {
            // An escaped character is copied together with its backslash, so \" does not end the
            // string. A newline after the backslash is left to the branch above, which counts it.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
                out.append(text, i, 2);
                i += 2;
                continue;
            }
            if (c == '"')
                inString = false;  // a doubled quote ends and restarts the string
            out += c;
            ++i;
        } else if (c == '"') {
            inString = true;
            out += c;
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Stops before the newline, which the first branch then copies and counts.
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const int startLine = line;
            const size_t end = text.find("*/", i + 2);
            if (end == std::string::npos)
                throw RcError(file, startLine, "unterminated comment");
            for (size_t k = i; k < end + 2; ++k) {
                if (text[k] == '\n') {
                    out += '\n';
                    ++line;
                }
            }
            out += ' ';
            i = end + 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

// Scans the text for the keyword instead of parsing C++. From "constexpr uint32_t WS_X = 1 << 4;"
// it takes the name WS_X and the tokens of "1 << 4". The expression is not evaluated here; names
// in it are resolved when the constant is expanded as a macro.
std::vector<HeaderConstant> ReadHeaderConstants(std::string_view text, const std::string& file,
                                                const std::vector<std::string_view>& prefixes)
{
    static constexpr std::string_view keyword = "constexpr";
    const std::string code = StripComments(std::string(text), file);
    std::vector<HeaderConstant> constants;
    for (size_t at = code.find(keyword); at != std::string::npos; at = code.find(keyword, at + 1)) {
        // The keyword must stand as a whole word, not as a part of a longer name.
        if ((at > 0 && IsNameChar(code[at - 1])) ||
            (at + keyword.size() < code.size() && IsNameChar(code[at + keyword.size()])))
            continue;
        const size_t end = code.find(';', at);
        const size_t equals = code.find('=', at);
        // An '=' beyond the first ';' belongs to a later statement, so a declaration without a
        // value, such as a constexpr function prototype, is passed over.
        if (end == std::string::npos || equals == std::string::npos || equals > end)
            continue;
        // The name is the last word before '='.
        size_t nameEnd = equals;
        // Steps back over the blanks before '=', then over the name itself. Neither loop goes back
        // past the keyword.
        while (nameEnd > at && std::isspace(static_cast<unsigned char>(code[nameEnd - 1])))
            --nameEnd;
        size_t nameStart = nameEnd;
        while (nameStart > at && IsNameChar(code[nameStart - 1]))
            --nameStart;
        const std::string name = code.substr(nameStart, nameEnd - nameStart);
        // The name must be longer than the prefix, so a bare "WS_" does not match.
        const bool wanted = std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view prefix) {
            return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
        });
        if (!wanted)
            continue;
        // The newlines before the keyword give the line in the original header, because
        // StripComments keeps them.
        const int line = static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n')) + 1;
        std::string expression = code.substr(equals + 1, end - equals - 1);
        // An expression spread over several lines is joined, so that it is tokenized as one line.
        std::replace(expression.begin(), expression.end(), '\n', ' ');
        HeaderConstant constant{name, Tokenizer(file, line).Tokenize(expression)};
        if (constant.body.empty())
            throw RcError(file, line, name + " has no value");
        constants.push_back(std::move(constant));
    }
    return constants;
}

const std::vector<HeaderConstant>& PlatformStyleConstants()
{
    // The static is filled on the first call, and the returned reference stays valid from then on.
    // If reading throws, the static stays uninitialised and the next call tries again.
    static const std::vector<HeaderConstant> constants = [] {
        // The WS_EX_ names are covered by "WS_".
        const std::vector<std::string_view> prefixes = {"WS_", "DS_", "BS_", "ES_", "SS_", "CBS_", "SBS_"};
        std::vector<HeaderConstant> all;
        for (const EmbeddedHeader& header : PlatformHeaders()) {
            auto some = ReadHeaderConstants(header.text, std::string(header.path), prefixes);
            all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
        }
        return all;
    }();
    return constants;
}

FileReader DiskFileReader()
{
    return [](const std::filesystem::path& path) -> std::optional<std::string> {
        // With an error code, a failing file query gives false instead of throwing. Directories
        // are turned down as well, since they are not regular files.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        // An empty file gives an empty string, not nullopt, so it counts as read.
        std::ostringstream contents;
        contents << in.rdbuf();
        return contents.str();
    };
}

Preprocessor::Preprocessor(FileReader reader, std::vector<std::filesystem::path> includeDirs)
    : reader_(std::move(reader)), includeDirs_(std::move(includeDirs))
{
    for (const auto& [name, value] : kPredefined)
        Define(name, value);
    // These are stored without a file name, like the names above, so DefineFrom lets a script
    // replace them. A constant with the same name as an earlier entry overwrites it.
    for (const HeaderConstant& constant : PlatformStyleConstants())
        macros_[constant.name] = Macro{constant.body, {}, 0};
}

// Replaces an earlier definition without the conflict check of DefineFrom. The macro has no file
// name, so a script may redefine it. To affect a script, call this before Run.
void Preprocessor::Define(const std::string& name, const std::string& value)
{
    Macro macro;
    macro.body = Tokenizer("<predefined>", 0).Tokenize(value);
    macros_[name] = std::move(macro);
}

// Clears the tokens and the file list but not the macros: names that one script defines are still
// defined when the same object runs another.
std::vector<Token> Preprocessor::Run(const std::filesystem::path& script)
{
    tokens_.clear();
    files_.clear();
    ProcessFile(script, script.string(), 0);
    return std::move(tokens_);
}

void Preprocessor::ProcessFile(const std::filesystem::path& path, const std::string& displayName, int depth)
{
    const auto contents = reader_(path);
    if (!contents)
        throw RcError(displayName, 0, "cannot read the file");
    // Recorded after a successful read, and before the contents are processed, so an including
    // file precedes the files it includes. A file included twice is listed twice.
    files_.push_back(path);
    std::string text = StripComments(*contents, displayName);
    // Left in place, the mark would hide a '#' at the start of the first line.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);  // UTF-8 byte order mark

    // With the lines at hand, a directive can take in its continuation lines by moving the index
    // on.
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }

    std::vector<Condition> conditions;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i) + 1;
        std::string line = lines[i];
        const std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed[0] == '#') {
            std::string directive = trimmed;
            // Trimming comes first, so a backslash followed by blanks still continues the
            // directive. "#define A 1 + \" and "2" become one directive, reported at the line of
            // the first, and the index moves past the second.
            while (!directive.empty() && directive.back() == '\\' && i + 1 < lines.size()) {
                directive.pop_back();
                directive += " " + Trim(lines[++i]);
            }
            // Directives go through even in a skipped branch, because Directive must see the
            // nested #if and #endif lines to keep the stack matched.
            Directive(directive.substr(1), path, displayName, lineNumber, conditions, depth);
            continue;
        }
        // Looking at the innermost condition is enough: its active flag already takes the
        // enclosing ones into account.
        if (!conditions.empty() && !conditions.back().active)
            continue;
        std::vector<std::string> active;
        for (const Token& token : Tokenizer(displayName, lineNumber).Tokenize(line))
            Expand(token, tokens_, active);
    }
    // The stack is local to this file, so an #if must be closed in the file that opens it. The
    // error names the innermost one still open.
    if (!conditions.empty())
        throw RcError(displayName, conditions.back().line, "#if without #endif");
}

void Preprocessor::Directive(const std::string& text, const std::filesystem::path& path, const std::string& file,
                             int line, std::vector<Condition>& conditions, int depth)
{
    // Blanks may stand between '#' and the name. The name ends at the first character that is not
    // a letter, so "#if(X)" is read as "if" with the rest "(X)".
    const std::string body = Trim(text);
    size_t nameEnd = 0;
    while (nameEnd < body.size() && std::isalpha(static_cast<unsigned char>(body[nameEnd])))
        ++nameEnd;
    const std::string name = body.substr(0, nameEnd);
    const std::string rest = Trim(body.substr(nameEnd));
    const bool active = conditions.empty() || conditions.back().active;

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool value = false;
        // In a skipped region the condition is not evaluated, so an error in it does no harm. The
        // entry is pushed all the same, so that the matching #endif has something to pop.
        if (active) {
            if (name == "if") {
                value = EvaluateCondition(rest, file, line);
            } else {
                auto tokens = Tokenizer(file, line).Tokenize(rest);
                if (tokens.size() != 1 || tokens[0].kind != TokenKind::Name)
                    throw RcError(file, line, "#" + name + " needs one name");
                // The count is 0 or 1, so #ifdef wants 1 and #ifndef wants 0.
                value = macros_.count(tokens[0].spelling) == (name == "ifdef" ? 1u : 0u);
            }
        }
        conditions.push_back({active && value, value, false, active, line});
    } else if (name == "elif" || name == "else") {
        if (conditions.empty())
            throw RcError(file, line, "#" + name + " without #if");
        // At most one branch of a chain becomes active. For "#if 0", "#elif 1", "#else", taken is
        // false after the #if, the #elif sets active and taken, and the #else gets false because
        // taken is set.
        Condition& c = conditions.back();
        if (c.seenElse)
            throw RcError(file, line, "#" + name + " after #else");
        bool value = false;
        if (name == "else") {
            c.seenElse = true;
            // Inside a skipped region this can be true, but parentActive below still keeps the
            // branch inactive.
            value = !c.taken;
        } else if (c.parentActive && !c.taken) {
            value = EvaluateCondition(rest, file, line);
        }
        c.active = c.parentActive && value;
        c.taken = c.taken || value;
    } else if (name == "endif") {
        if (conditions.empty())
            throw RcError(file, line, "#endif without #if");
        conditions.pop_back();
    } else if (!active) {
        // This test must follow the conditional directives, which work in skipped regions too. An
        // #include, #define, #error or unknown directive there has no effect.
        return;
    } else if (name == "include") {
        Include(rest, path, file, line, depth);
    } else if (name == "define") {
        DefineFrom(rest, file, line);
    } else if (name == "undef") {
        // Erasing a name that is not defined does nothing. Predefined names can be removed too.
        macros_.erase(rest);
    } else if (name == "pragma" || name == "line" || name.empty()) {
        // Code page pragmas and line markers change nothing: scripts are UTF-8.
    } else if (name == "error") {
        throw RcError(file, line, "#error " + rest);
    } else {
        throw RcError(file, line, "unknown directive #" + name);
    }
}

void Preprocessor::Include(const std::string& rest, const std::filesystem::path& from, const std::string& file,
                           int line, int depth)
{
    // The name is taken as written: macros are not expanded in it.
    if (rest.size() < 2 || !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>')))
        throw RcError(file, line, "#include needs \"file\" or <file>");
    const bool system = rest.front() == '<';
    const std::filesystem::path name = rest.substr(1, rest.size() - 2);
    if (depth + 1 > kMaxIncludeDepth)
        throw RcError(file, line, "#include nested too deeply");

    // The order is the search priority. The quoted form tries the directory of the including file
    // first, the <> form starts with includeDirs, and an absolute path is tried alone.
    std::vector<std::filesystem::path> candidates;
    if (name.is_absolute()) {
        candidates.push_back(name);
    } else {
        if (!system)
            candidates.push_back(from.parent_path() / name);
        for (const auto& dir : includeDirs_)
            candidates.push_back(dir / name);
    }
    for (const auto& candidate : candidates) {
        // The reader is called here to test the candidate and again in ProcessFile to read it, so
        // it must give the same answer both times. The first match ends the search.
        if (reader_(candidate)) {
            ProcessFile(candidate, candidate.string(), depth + 1);
            return;
        }
    }
    if (!system)
        throw RcError(file, line, "cannot find include file " + name.string());
}

void Preprocessor::DefineFrom(const std::string& rest, const std::string& file, int line)
{
    size_t end = 0;
    while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_'))
        ++end;
    if (end == 0 || std::isdigit(static_cast<unsigned char>(rest[0])))
        throw RcError(file, line, "#define needs a name");
    const std::string name = rest.substr(0, end);
    // A '(' directly after the name marks a function-like macro. With a blank between them, "A
    // (1)" defines A as "(1)".
    if (end < rest.size() && rest[end] == '(')
        throw RcError(file, line, "function-like macro " + name + " is not supported");

    Macro macro;
    macro.body = Tokenizer(file, line).Tokenize(rest.substr(end));
    macro.file = file;
    macro.line = line;
    auto previous = macros_.find(name);
    // Predefined macros have no file name and are replaced without a comparison. For the others
    // the token spellings are compared, so spacing does not matter, but "16" and "0x10" count as
    // different.
    if (previous != macros_.end() && !previous->second.file.empty()) {
        auto spelling = [](const std::vector<Token>& body) {
            std::string s;
            for (const auto& t : body)
                s += t.spelling + " ";
            return s;
        };
        if (spelling(previous->second.body) != spelling(macro.body))
            throw RcError(file, line,
                          name + " redefined (first defined at " + previous->second.file + ":" +
                              std::to_string(previous->second.line) + ")");
        return;  // the same definition again (a header included twice) keeps the first
    }
    macros_[name] = std::move(macro);
}

// Works in two steps: the tokens are rewritten, with "defined" resolved and macros expanded, and
// then evaluated as one expression.
bool Preprocessor::EvaluateCondition(const std::string& rest, const std::string& file, int line)
{
    const auto raw = Tokenizer(file, line).Tokenize(rest);
    if (raw.empty())
        throw RcError(file, line, "#if needs an expression");
    std::vector<Token> tokens;
    for (size_t i = 0; i < raw.size(); ++i) {
        // "defined" is handled before expansion, since its operand must stay a name. If A is 5,
        // expanding first would turn "defined(A)" into "defined(5)".
        if (raw[i].kind == TokenKind::Name && raw[i].spelling == "defined") {
            const bool paren = i + 1 < raw.size() && raw[i + 1].IsPunct("(");
            // For "defined ( A )" at index 0 the name is at 2, and i is set to 3, the closing
            // parenthesis; the loop then moves on to 4. Without parentheses the name is at 1, and
            // i stops there.
            const size_t nameAt = i + (paren ? 2 : 1);
            if (nameAt >= raw.size() || raw[nameAt].kind != TokenKind::Name ||
                (paren && (nameAt + 1 >= raw.size() || !raw[nameAt + 1].IsPunct(")"))))
                throw RcError(file, line, "defined needs a name");
            // Copying the token keeps its file and line for error messages.
            Token value = raw[i];
            value.kind = TokenKind::Number;
            value.number = macros_.count(raw[nameAt].spelling) ? 1 : 0;
            value.spelling = std::to_string(value.number);
            tokens.push_back(value);
            i = nameAt + (paren ? 1 : 0);
            continue;
        }
        std::vector<std::string> active;
        Expand(raw[i], tokens, active);
    }
    size_t pos = 0;
    // Passing true makes a name that is still left after expansion count as 0.
    const int64_t value = ExpressionParser(tokens, pos, raw.back(), true).Parse();
    // The parser stops at the first token that cannot continue the expression, so leftovers as in
    // "#if 1 2" have to be refused here.
    if (pos != tokens.size())
        throw RcError(file, line, "unexpected '" + tokens[pos].spelling + "' in #if");
    return value != 0;
}

// Replaces a macro name by its body, recursively. The active list holds the names being expanded,
// and a name met again inside its own expansion is put out unchanged, which ends the recursion:
// with A defined as B and B as A, A gives B, which gives A, and that A stays. Other tokens are
// appended as they are.
void Preprocessor::Expand(const Token& token, std::vector<Token>& out, std::vector<std::string>& active) const
{
    if (token.kind == TokenKind::Name) {
        auto macro = macros_.find(token.spelling);
        if (macro != macros_.end() && std::find(active.begin(), active.end(), token.spelling) == active.end()) {
            active.push_back(token.spelling);
            for (Token t : macro->second.body) {
                // The tokens take on the place where the macro is used, so later errors point
                // there and not to its definition.
                t.file = token.file;
                t.line = token.line;
                Expand(t, out, active);
            }
            // Removing the name lets a later use on the same line expand again.
            active.pop_back();
            return;
        }
    }
    out.push_back(token);
}

} // namespace rc
