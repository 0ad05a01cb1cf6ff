/*
 * Turns one line of script text into tokens in a single scan from left to right. Tokenize chooses
 * the kind of token from the character at the current position and hands strings and numbers to
 * readers, which fill the token and return the position just past it. The object holds just the
 * file name and line number that go into tokens and errors, so calls share no scanning state. A
 * failure throws, so the tokens gathered until then are not returned.
 */
#include "platform/rc/Tokenizer.h"

#include "platform/rc/RcError.h"

#include <cstdio>

namespace rc {
namespace {

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Returns -1 for a character that is not a hex digit, which the reading loops use as their stop
// condition.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

Token Tokenizer::Make(TokenKind kind, std::string spelling) const
{
    Token token;
    token.kind = kind;
    token.spelling = std::move(spelling);
    token.file = file_;
    token.line = line_;
    return token;
}

void Tokenizer::Fail(const std::string& message) const
{
    throw RcError(file_, line_, message);
}

std::vector<Token> Tokenizer::Tokenize(std::string_view text) const
{
    static constexpr const char* twoCharPuncts[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
    static constexpr std::string_view oneCharPuncts = ",{}()|&+-*/%^~!<>=";

    std::vector<Token> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // A line feed is not among these blanks and would be reported as an unexpected character,
        // so the text must come without its line end.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos;
        } else if (c == 'L' && pos + 1 < text.size() && text[pos + 1] == '"') {
            // The prefix is tested before the name branch, because otherwise L"abc" would give the
            // name L and then a narrow string. ReadString expects the position of the quote, hence
            // pos + 1.
            Token token = Make(TokenKind::String, "");
            pos = ReadString(text, pos + 1, true, token);
            tokens.push_back(std::move(token));
        } else if (c == '"') {
            Token token = Make(TokenKind::String, "");
            pos = ReadString(text, pos, false, token);
            tokens.push_back(std::move(token));
        } else if (IsNameStart(c)) {
            size_t end = pos;
            while (end < text.size() && IsNameChar(text[end]))
                ++end;
            tokens.push_back(Make(TokenKind::Name, std::string(text.substr(pos, end - pos))));
            pos = end;
        } else if (c >= '0' && c <= '9') {
            Token token = Make(TokenKind::Number, "");
            pos = ReadNumber(text, pos, token);
            tokens.push_back(std::move(token));
        } else {
            std::string punct;
            // Two-character forms are tried before single characters, so "<<" is one token and
            // "<<=" gives "<<" and then "=". At the last character substr returns just one, which
            // matches none of them.
            for (const char* two : twoCharPuncts) {
                if (text.substr(pos, 2) == two)
                    punct = two;
            }
            if (punct.empty() && oneCharPuncts.find(c) != std::string_view::npos)
                punct = std::string(1, c);
            if (punct.empty()) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    // Decoding lets the message name the whole character: the bytes C3 A9 are
                    // shown as U+00E9. Malformed bytes fail inside DecodeUtf8 with its own
                    // message.
                    char32_t cp = DecodeUtf8(text, pos);
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
                    Fail(std::string("unexpected character ") + buf);
                }
                Fail(std::string("unexpected character '") + c + "'");
            }
            tokens.push_back(Make(TokenKind::Punct, punct));
            pos += punct.size();
        }
    }
    return tokens;
}

// Reads decimal or 0x digits and then the suffix: "0x10L" gives the value 16, sets wide and keeps
// "0x10L" as its spelling.
size_t Tokenizer::ReadNumber(std::string_view text, size_t start, Token& token) const
{
    size_t pos = start;
    // The limit is checked after each digit, so the 64-bit value cannot wrap however long the
    // literal is. 4294967296 fails at its last digit, one above the 32-bit maximum.
    uint64_t value = 0;
    bool digits = false;
    if (text.substr(pos, 2) == "0x" || text.substr(pos, 2) == "0X") {
        pos += 2;
        for (; pos < text.size() && HexValue(text[pos]) >= 0; ++pos, digits = true) {
            value = value * 16 + static_cast<uint64_t>(HexValue(text[pos]));
            if (value > 0xFFFFFFFFu)
                Fail("number " + std::string(text.substr(start)) + " does not fit in 32 bits");
        }
    } else {
        // Resource scripts read a leading zero as decimal, not octal.
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, digits = true) {
            value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
            if (value > 0xFFFFFFFFu)
                Fail("number " + std::string(text.substr(start)) + " does not fit in 32 bits");
        }
    }
    // Suffix letters may come in any number and order, as in 10UL, but only L or l marks the token
    // as wide.
    for (; pos < text.size() && (text[pos] == 'L' || text[pos] == 'l' || text[pos] == 'U' || text[pos] == 'u'); ++pos)
        token.wide = token.wide || text[pos] == 'L' || text[pos] == 'l';
    token.spelling = std::string(text.substr(start, pos - start));
    // Rejects "0x" without digits and a number that runs into a name: "12ab" fails as '12a'
    // instead of giving a number and a name.
    if (!digits || (pos < text.size() && IsNameChar(text[pos])))
        Fail("malformed number '" + token.spelling + (pos < text.size() ? std::string(1, text[pos]) : "") + "'");
    token.number = static_cast<uint32_t>(value);
    return pos;
}

// Fills the token's text with the decoded characters and its spelling with the source as written,
// and returns the position after the closing quote.
size_t Tokenizer::ReadString(std::string_view text, size_t start, bool wide, Token& token) const
{
    // text[start] is the opening quote.
    size_t pos = start + 1;
    token.wide = wide;
    for (;;) {
        if (pos >= text.size())
            Fail("unterminated string");
        const char c = text[pos];
        if (c == '"') {
            // A doubled quote stands for one quote and does not end the string, so "a""b" is a
            // single token with the text a"b.
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                token.text += L'"';
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            token.text += static_cast<wchar_t>(DecodeUtf8(text, pos));
            continue;
        }
        if (c != '\\') {
            token.text += static_cast<wchar_t>(c);
            ++pos;
            continue;
        }
        // Steps over the backslash. One at the very end of the line has nothing to escape and
        // counts as an unterminated string.
        if (++pos >= text.size())
            Fail("unterminated string");
        const char e = text[pos++];
        switch (e) {
        case 'n': token.text += L'\n'; break;
        case 't': token.text += L'\t'; break;
        case 'r': token.text += L'\r'; break;
        case 'a': token.text += L'\a'; break;
        case 'b': token.text += L'\b'; break;
        case 'f': token.text += L'\f'; break;
        case 'v': token.text += L'\v'; break;
        case '\\': token.text += L'\\'; break;
        case '"': token.text += L'"'; break;
        case '\'': token.text += L'\''; break;
        case '?': token.text += L'?'; break;
        case 'x':
        case 'X': {
            // Up to four hex digits in wide strings, two in narrow ones; the value is a character code.
            const size_t maxDigits = wide ? 4 : 2;
            // The digit limit decides where the escape ends: "\x414" is the character 0x41
            // followed by a plain 4, while L"\x414" is the single character 0x414.
            unsigned value = 0;
            size_t n = 0;
            for (; n < maxDigits && pos < text.size() && HexValue(text[pos]) >= 0; ++n, ++pos)
                value = value * 16 + static_cast<unsigned>(HexValue(text[pos]));
            if (n == 0)
                Fail("\\x escape without hex digits");
            token.text += static_cast<wchar_t>(value);
            break;
        }
        default:
            // Takes up to three octal digits including the one already read, so \101 gives 65. \8
            // and \9 are unknown escapes.
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int n = 1; n < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7'; ++n, ++pos)
                    value = value * 8 + static_cast<unsigned>(text[pos] - '0');
                token.text += static_cast<wchar_t>(value);
                break;
            }
            Fail(std::string("unknown escape sequence '\\") + e + "'");
        }
    }
    // start is the position of the quote, so the L prefix has to be put back for wide strings.
    token.spelling = std::string(text.substr(start, pos - start));
    if (wide)
        token.spelling.insert(0, "L");
    return pos;
}

// Expects text[pos] to be a byte of 0x80 or more, since an ASCII byte has no branch here and
// fails. pos moves only on success, past the whole character.
char32_t Tokenizer::DecodeUtf8(std::string_view text, size_t& pos) const
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // The ranges leave out continuation bytes, C0 and C1, which could only start overlong forms,
    // and F5 upwards, which would exceed 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        Fail("text is not valid UTF-8");
    }
    // Must come before the loop, which reads the following bytes without a bounds check.
    if (pos + length > text.size())
        Fail("text is not valid UTF-8");
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            Fail("text is not valid UTF-8");
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // The minimum catches overlong forms the lead byte allows: E0 80 AF would decode to 0x2F,
    // below 0x800. Surrogates are not characters and are refused too.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        Fail("text is not valid UTF-8");
    pos += length;
    return cp;
}

} // namespace rc
