/*
 * Evaluates an expression while reading its tokens, without building a tree. Binary recurses
 * through the precedence levels down to Unary and Primary, and Primary goes back to level 0 inside
 * parentheses. They share the caller's position, which moves past what they consume, so the caller
 * can carry on at the first token left over.
 */
#include "platform/rc/ExpressionParser.h"

#include "platform/rc/RcError.h"

#include <array>
#include <string_view>

namespace rc {
namespace {

// Binary operators from the loosest binding level (0) to the tightest.
constexpr std::array<std::array<std::string_view, 4>, 10> kLevels = {{
    {"||"},
    {"&&"},
    {"|"},
    {"^"},
    {"&"},
    {"==", "!="},
    {"<", ">", "<=", ">="},
    {"<<", ">>"},
    {"+", "-"},
    {"*", "/", "%"},
}};
// Index 3 of kLevels is "^", so parsing from here stops at "|", "&&" and "||". For "1 ^ 2 | 4" it
// gives 3 and leaves the position at "|".
constexpr int kOrOperandLevel = 3;  // the level above "|"

int64_t Apply(std::string_view op, int64_t a, int64_t b)
{
    if (op == "||") return (a || b) ? 1 : 0;
    if (op == "&&") return (a && b) ? 1 : 0;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    if (op == "&") return a & b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    // The mask keeps the shift count within 0 to 63, so a count of 64 shifts by 0. Shifting as
    // unsigned lets bits move into the sign position.
    if (op == "<<") return static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63));
    if (op == ">>") return a >> (b & 63);
    if (op == "+") return a + b;
    if (op == "-") return a - b;
    if (op == "*") return a * b;
    // Binary has already refused a zero divisor for "/" and "%".
    if (op == "/") return a / b;
    return a % b;
}

} // namespace

ExpressionParser::ExpressionParser(const std::vector<Token>& tokens, size_t& pos, const Token& where,
                                   bool undefinedNamesAreZero)
    : tokens_(tokens), pos_(pos), where_(where), undefinedNamesAreZero_(undefinedNamesAreZero)
{
}

const Token* ExpressionParser::Peek() const
{
    return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr;
}

// Reports at the current token, so callers set the position before calling.
void ExpressionParser::Fail(const std::string& message) const
{
    const Token& at = Peek() ? *Peek() : where_;
    throw RcError(at.file, at.line, message);
}

int64_t ExpressionParser::Parse()
{
    return Binary(0);
}

int64_t ExpressionParser::ParseOrOperand()
{
    return Binary(kOrOperandLevel);
}

// The right operand is parsed one level tighter, which leaves operators of the same level to the
// loop and makes them group from the left: "10 - 4 - 3" goes from 10 to 6 to 3.
int64_t ExpressionParser::Binary(int level)
{
    if (level == static_cast<int>(kLevels.size()))
        return Unary();
    int64_t value = Binary(level + 1);
    for (;;) {
        const Token* t = Peek();
        if (t == nullptr || t->kind != TokenKind::Punct)
            return value;
        std::string_view op;
        for (std::string_view candidate : kLevels[static_cast<size_t>(level)]) {
            if (!candidate.empty() && t->spelling == candidate)
                op = candidate;
        }
        // An operator of another level stays unread; a caller at a looser level may take it.
        if (op.empty())
            return value;
        ++pos_;
        int64_t right = Binary(level + 1);
        if ((op == "/" || op == "%") && right == 0) {
            // The position is already past the right operand. Stepping back reports the error at
            // its last token, which exists even at the end of the input.
            --pos_;
            Fail("division by zero");
        }
        value = Apply(op, value, right);
    }
}

int64_t ExpressionParser::Unary()
{
    const Token* t = Peek();
    if (t != nullptr && t->kind == TokenKind::Punct) {
        // The operand is parsed by Unary again, so signs can be stacked, and they bind tighter
        // than binary operators: "-2 + 3" is 1.
        if (t->spelling == "-") { ++pos_; return -Unary(); }
        if (t->spelling == "+") { ++pos_; return Unary(); }
        if (t->spelling == "~") { ++pos_; return ~Unary(); }
        if (t->spelling == "!") { ++pos_; return !Unary() ? 1 : 0; }
    }
    return Primary();
}

int64_t ExpressionParser::Primary()
{
    const Token* t = Peek();
    if (t == nullptr)
        Fail("expected a number");
    // Fail does not return, so t is not null from here on.
    if (t->kind == TokenKind::Number) {
        ++pos_;
        return t->number;
    }
    if (t->IsPunct("(")) {
        ++pos_;
        int64_t value = Binary(0);
        const Token* close = Peek();
        if (close == nullptr || !close->IsPunct(")"))
            Fail("expected ')'");
        ++pos_;
        return value;
    }
    if (t->kind == TokenKind::Name) {
        if (undefinedNamesAreZero_) {
            ++pos_;
            return 0;
        }
        Fail("'" + t->spelling + "' is not defined");
    }
    Fail("expected a number, found '" + t->spelling + "'");
}

} // namespace rc
