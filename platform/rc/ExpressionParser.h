// Integer expressions of resource scripts and #if lines, with the C operators and precedence.
#pragma once

#include "platform/rc/Token.h"

#include <cstdint>
#include <vector>

namespace rc {

class ExpressionParser
{
public:
    // Parses from tokens[pos] on and leaves pos at the first token that does not continue the
    // expression. `where` locates errors at the end of the tokens. A name left in the expression
    // (not a macro) is 0 when undefinedNamesAreZero (as in #if), else an error.
    ExpressionParser(const std::vector<Token>& tokens, size_t& pos, const Token& where, bool undefinedNamesAreZero);

    int64_t Parse();
    // An operand of '|': an expression whose operators all bind tighter than '|' (styles are written
    // as such operands joined by '|', some with NOT before them).
    int64_t ParseOrOperand();

private:
    int64_t Binary(int level);
    int64_t Unary();
    int64_t Primary();
    const Token* Peek() const;
    [[noreturn]] void Fail(const std::string& message) const;

    const std::vector<Token>& tokens_;
    size_t& pos_;
    const Token& where_;
    bool undefinedNamesAreZero_;
};

} // namespace rc
