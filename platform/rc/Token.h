// One token of a preprocessed resource script.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace rc {

enum class TokenKind
{
    Name,    // identifier or keyword, as written
    Number,  // integer literal; `number` holds its value
    String,  // string literal; `text` holds the decoded characters
    Punct,   // operator or bracket: , { } ( ) | & + - * / ~ ! < > = and the two-character forms
};

struct Token
{
    TokenKind kind = TokenKind::Punct;
    std::string spelling;   // the source text of the token
    uint32_t number = 0;    // Number: the value
    std::wstring text;      // String: the characters after escapes, one code point per element
    bool wide = false;      // String with an L prefix, Number with an L suffix
    std::string file;
    int line = 0;

    bool Is(TokenKind k, const char* s) const { return kind == k && spelling == s; }
    bool IsPunct(const char* s) const { return Is(TokenKind::Punct, s); }
    // Keywords of resource scripts are not case-sensitive.
    bool IsKeyword(std::string_view keyword) const
    {
        if (kind != TokenKind::Name || spelling.size() != keyword.size())
            return false;
        for (size_t i = 0; i < keyword.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(spelling[i])) != std::toupper(static_cast<unsigned char>(keyword[i])))
                return false;
        }
        return true;
    }
};

// Keywords and class names compare in upper case.
inline std::string UpperCase(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A token as error messages show it.
inline std::string Quote(const Token& t)
{
    return "'" + t.spelling + "'";
}

} // namespace rc
