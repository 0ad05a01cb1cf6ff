// Recursive-descent parser of channel-calculation expressions.
//
//   expression := number | channel | call
//   call       := name '(' [expression {',' expression}] ')'
//   channel    := "Ch" digits            (the N-th input, from 1)
//   number     := digits ['.' digits] [('e'|'E') ['+'|'-'] digits], or '.' digits [...]; classic notation
//
// Blanks (space, tab, CR, LF) may stand between tokens. Function and channel names are matched without
// regard to ASCII case. Accepted calls:
//   Smooth(signal, n)               n a positive odd integer, at most MaxSmoothLength
//   Abs(signal)
//   Narrowbandpass(signal, f1, f2)  0 < f1 <= f2 (Hz); f2 below the Nyquist frequency is checked by the
//                                   calculation once the sample interval is known
//   eventinterp(Function(p, ...))   Function: an event function of a registered enumeration class, with
//                                   number parameters (none allowed); the name and the parameters are
//                                   checked against the class by the calculation (EventFunction)
// Anything else is refused with a CalcError naming the problem and its line:column.
#pragma once

#include "host/calc/ExpressionNode.h"

#include <cstddef>
#include <string_view>

namespace hostcalc {

class ExpressionParser {
public:
    // The largest smoothing length: the longest odd count that six significant digits still write exactly.
    static constexpr double MaxSmoothLength = 999999;
    // Calls nested deeper than this are refused (the parser recurses once per level).
    static constexpr int MaxDepth = 64;

    // Parses the whole text into a tree. Throws CalcError.
    static ExpressionNode Parse(std::wstring_view text);

private:
    explicit ExpressionParser(std::wstring_view text) : text_(text) {}

    ExpressionNode ParseExpression(int depth);
    ExpressionNode ParseNumber();
    ExpressionNode ParseNameOrCall(int depth);
    ExpressionNode ParseEventCall();
    void CheckValues(const ExpressionNode& call) const;

    void SkipBlanks();
    bool AtEnd() const noexcept { return pos_ >= text_.size(); }
    wchar_t Peek() const noexcept { return AtEnd() ? L'\0' : text_[pos_]; }
    void Advance();
    SourcePosition Here() const noexcept { return {line_, column_}; }
    [[noreturn]] void Fail(const std::string& problem, const SourcePosition& at) const;
    [[noreturn]] void Unexpected(const char* expected) const;

    std::wstring_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

} // namespace hostcalc
