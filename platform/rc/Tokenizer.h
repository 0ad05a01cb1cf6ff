// Splits the text of one source line (comments already removed) into tokens.
#pragma once

#include "platform/rc/Token.h"

#include <string>
#include <string_view>
#include <vector>

namespace rc {

class Tokenizer
{
public:
    Tokenizer(std::string file, int line) : file_(std::move(file)), line_(line) {}

    // Throws RcError for a character that starts no token, an unterminated string, a bad escape or
    // text that is not UTF-8.
    std::vector<Token> Tokenize(std::string_view text) const;

private:
    Token Make(TokenKind kind, std::string spelling) const;
    size_t ReadString(std::string_view text, size_t start, bool wide, Token& token) const;
    size_t ReadNumber(std::string_view text, size_t start, Token& token) const;
    // Decodes one UTF-8 character at text[pos]; advances pos.
    char32_t DecodeUtf8(std::string_view text, size_t& pos) const;
    [[noreturn]] void Fail(const std::string& message) const;

    std::string file_;
    int line_;
};

} // namespace rc
