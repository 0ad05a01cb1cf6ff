// The expression tree of a channel calculation.
//
// A node is a number literal, a channel reference (ChN, the N-th input of the calculation, from 1), a call
// of one of the known functions with its arguments, or an event-function call (the argument of eventinterp:
// a function of an event-enumeration class with its numeric parameters). The parser checks every call against the function's
// form (argument count, which arguments are signals and which numbers, and the values it can check without
// the sample interval), so a tree that exists is well formed.
//
// Adding a function: one more CalcFunction value, its entry (name and argument kinds) in the parser's
// function table, and the stage that computes it in ChannelFilter.
#pragma once

#include <string>
#include <vector>

namespace hostcalc {

// 1-based line and column of a token in the expression text.
struct SourcePosition {
    int line = 1;
    int column = 1;
};

// Where a position is cited in messages: "1:5".
std::string FormatPosition(const SourcePosition& position);

enum class CalcFunction {
    Smooth,         // Smooth(signal, n): triangular centred moving average over n samples (n odd)
    Abs,            // Abs(signal): absolute value
    Narrowbandpass, // Narrowbandpass(signal, f1, f2): band-pass around f1..f2 Hz, 0 < f1 <= f2
    EventInterp,    // eventinterp(Function(p, ...)): the events of an enumeration held as steps
    EventCall,      // Function(p, ...) as eventinterp's argument: an event function with its parameters
};

struct ExpressionNode {
    enum class Kind { Number, Channel, Call };

    Kind kind = Kind::Number;
    SourcePosition position; // of the literal, the channel name or the function name
    double number = 0.0;     // Number
    int channel = 0;         // Channel: 1-based input index
    CalcFunction function = CalcFunction::Abs; // Call
    std::wstring name;       // Channel and Call: the name as written
    std::vector<ExpressionNode> arguments;     // Call
    std::vector<double> parameters;            // EventCall: the numeric parameters
    std::wstring parameterText;                // EventCall: the parameters as written, blanks trimmed

    bool IsEventCall() const noexcept { return kind == Kind::Call && function == CalcFunction::EventCall; }
    bool IsSignal() const noexcept { return kind == Kind::Channel || (kind == Kind::Call && !IsEventCall()); }
};

} // namespace hostcalc
