/*
 * Parses the text of a calculation into an expression tree by recursive descent, in one pass from
 * left to right. Parse starts at the root, ParseExpression chooses between a number and a name by
 * the next character, and ParseNameOrCall calls it again for each ordinary argument. They share
 * one cursor with its line and column, which Advance moves, so messages can cite the place. A call
 * is checked once its arguments are parsed, so errors inside an argument are reported before those
 * of the call around it. The first error throws and no partial tree is returned.
 */
#include "host/calc/ExpressionParser.h"

#include "host/calc/CalcError.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace hostcalc {

namespace {

// What an argument must be: a signal (a channel or a call), a number literal or an event-function call.
enum class ArgumentKind { Signal, Number, Event };

// One row of the function table. The array bounds argumentCount at three; entries past
// argumentCount are zero-filled, which equals Signal, so they mean nothing and must not be read.
struct FunctionForm {
    std::wstring_view name;
    CalcFunction function;
    std::size_t argumentCount;
    ArgumentKind arguments[3];
};

// The functions the calculation computes; see ExpressionNode.h for adding one.
constexpr FunctionForm functionForms[] = {
    {L"Smooth", CalcFunction::Smooth, 2, {ArgumentKind::Signal, ArgumentKind::Number}},
    {L"Abs", CalcFunction::Abs, 1, {ArgumentKind::Signal}},
    {L"Narrowbandpass", CalcFunction::Narrowbandpass, 3,
     {ArgumentKind::Signal, ArgumentKind::Number, ArgumentKind::Number}},
    {L"eventinterp", CalcFunction::EventInterp, 1, {ArgumentKind::Event}},
};

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsNameChar(wchar_t c) { return IsAsciiLetter(c) || IsDigit(c) || c == L'_'; }
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }

// Compares with only ASCII letters folded, so "SMOOTH" matches "Smooth". The equal lengths let one
// index serve both texts.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string Quote(std::wstring_view text) { return "'" + platform::WideToUtf8(text) + "'"; }

// A character for a message: itself when printable ASCII, else U+XXXX.
std::string DescribeChar(wchar_t c)
{
    // A blank or control character would be invisible in a message, so a space is shown as U+0020.
    if (c >= 0x21 && c < 0x7F)
        return std::string("'") + static_cast<char>(c) + "'";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// Shortest text that reads back as the same double, for messages.
std::string FormatNumber(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

ExpressionNode ExpressionParser::Parse(std::wstring_view text)
{
    ExpressionParser parser(text);
    parser.SkipBlanks();
    if (parser.AtEnd())
        throw CalcError("empty expression");
    ExpressionNode root = parser.ParseExpression(0);
    parser.SkipBlanks();
    // Catches text left over after a complete expression: "Abs(Ch1) Ch2" fails at 1:10, where the
    // second name starts.
    if (!parser.AtEnd())
        parser.Fail("unexpected " + DescribeChar(parser.Peek()) + " after the expression", parser.Here());
    // A lone number parses well but gives no stream of samples, so it is refused as the root
    // although it is valid as an argument.
    if (!root.IsSignal())
        parser.Fail("the expression is a number; it must be a channel or a function call", root.position);
    return root;
}

// Moves the cursor by one character and must not be called at the end of the text, since it reads
// the current one. Only a line feed starts a new line, so a CR LF pair counts once; a tab counts
// as one column.
void ExpressionParser::Advance()
{
    if (text_[pos_] == L'\n') {
        ++line_;
        column_ = 1;
    } else {
        ++column_;
    }
    ++pos_;
}

void ExpressionParser::SkipBlanks()
{
    while (!AtEnd() && IsBlank(Peek()))
        Advance();
}

void ExpressionParser::Fail(const std::string& problem, const SourcePosition& at) const
{
    throw CalcError(problem + " at " + FormatPosition(at));
}

void ExpressionParser::Unexpected(const char* expected) const
{
    if (AtEnd())
        Fail(std::string("expected ") + expected + ", found the end of the expression", Here());
    Fail(std::string("expected ") + expected + ", found " + DescribeChar(Peek()), Here());
}

// Parses one expression and leaves the cursor right behind it. The root has depth 0 and each
// call's arguments one more, and the limit keeps deeply nested text from exhausting the stack.
// There is no sign or operator in the language, so "-1" is refused here.
ExpressionNode ExpressionParser::ParseExpression(int depth)
{
    SkipBlanks();
    if (depth > MaxDepth)
        Fail("expression nested deeper than " + std::to_string(MaxDepth) + " calls", Here());
    const wchar_t c = Peek();
    if (IsDigit(c) || c == L'.')
        return ParseNumber();
    if (IsAsciiLetter(c) || c == L'_')
        return ParseNameOrCall(depth);
    Unexpected("a number, a channel or a function call");
}

ExpressionNode ExpressionParser::ParseNumber()
{
    ExpressionNode node;
    node.kind = ExpressionNode::Kind::Number;
    node.position = Here();
    const std::size_t start = pos_;
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while
    // "." alone is not.
    std::size_t mantissaDigits = 0;
    while (IsDigit(Peek())) {
        Advance();
        ++mantissaDigits;
    }
    if (Peek() == L'.') {
        Advance();
        while (IsDigit(Peek())) {
            Advance();
            ++mantissaDigits;
        }
    }
    bool wellFormed = mantissaDigits > 0;
    // An exponent needs at least one digit after its optional sign: "1e+5" passes and "1e+" is
    // malformed.
    if (wellFormed && (Peek() == L'e' || Peek() == L'E')) {
        Advance();
        if (Peek() == L'+' || Peek() == L'-')
            Advance();
        std::size_t exponentDigits = 0;
        while (IsDigit(Peek())) {
            Advance();
            ++exponentDigits;
        }
        wellFormed = exponentDigits > 0;
    }
    // A number runs up to a delimiter: "1.2.3", "12abc" and "1e" are one malformed token.
    while (!AtEnd() && (IsNameChar(Peek()) || Peek() == L'.')) {
        Advance();
        wellFormed = false;
    }
    // Taken after the loop above has run to the delimiter, so the message quotes the whole bad
    // token and not just its valid start.
    const std::wstring_view token = text_.substr(start, pos_ - start);
    if (!wellFormed)
        Fail("malformed number " + Quote(token), node.position);
    // The token is ASCII by construction.
    const std::string narrow(token.begin(), token.end());
    // from_chars ignores the locale, so the point is the decimal sign on every system. A
    // well-formed token can still fail here, such as "1e999", which no double can hold.
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), node.number);
    if (result.ec != std::errc() || result.ptr != narrow.data() + narrow.size() || !std::isfinite(node.number))
        Fail("number " + Quote(token) + " is out of range", node.position);
    return node;
}

// Parses a channel or a function call; only the parenthesis after the name tells them apart.
// Blanks may stand before it, so "Abs (Ch1)" is a call, while "Abs" alone is reported as an
// unknown name.
ExpressionNode ExpressionParser::ParseNameOrCall(int depth)
{
    ExpressionNode node;
    node.position = Here();
    const std::size_t start = pos_;
    while (IsNameChar(Peek()))
        Advance();
    node.name = std::wstring(text_.substr(start, pos_ - start));
    SkipBlanks();

    if (Peek() != L'(') {
        // A channel reference: "Ch" and a decimal number from 1.
        const std::wstring_view name = node.name;
        // The length test comes first, so that "Ch" without a number is not taken for a channel.
        const bool channelForm = name.size() > 2 && EqualsNoCase(name.substr(0, 2), L"ch") &&
                                 std::all_of(name.begin() + 2, name.end(), IsDigit);
        if (!channelForm)
            Fail("unknown name " + Quote(name) + " (a channel is Ch1, Ch2, ...)", node.position);
        long long number = 0;
        for (wchar_t d : name.substr(2)) {
            number = number * 10 + (d - L'0');
            // Tested after each digit, so a long row of digits stops before the number can
            // overflow. Ch1000000 still passes, and leading zeros are harmless: Ch0012 is channel
            // 12.
            if (number > 1000000)
                Fail("channel " + Quote(name) + " does not exist", node.position);
        }
        if (number == 0)
            Fail("channel " + Quote(name) + " does not exist: channels are numbered from 1", node.position);
        node.kind = ExpressionNode::Kind::Channel;
        node.channel = static_cast<int>(number);
        return node;
    }

    const FunctionForm* form = nullptr;
    for (const FunctionForm& candidate : functionForms)
        if (EqualsNoCase(candidate.name, node.name))
            form = &candidate;
    if (form == nullptr)
        Fail("unknown function " + Quote(node.name), node.position);
    node.kind = ExpressionNode::Kind::Call;
    node.function = form->function;

    Advance(); // '('
    SkipBlanks();
    // An empty list skips the loop and falls to the count check, so "Abs()" is told that it takes
    // 1 argument and got 0.
    if (Peek() != L')') {
        for (;;) {
            const std::size_t index = node.arguments.size();
            // The table must decide before the argument is parsed, since an event function's name
            // is not in it and ParseExpression would refuse it as unknown. Surplus arguments are
            // parsed as ordinary expressions, so that the count check below can give their true
            // number.
            if (index < form->argumentCount && form->arguments[index] == ArgumentKind::Event)
                node.arguments.push_back(ParseEventCall());
            else
                node.arguments.push_back(ParseExpression(depth + 1));
            SkipBlanks();
            if (Peek() == L',') {
                Advance();
                continue;
            }
            if (Peek() == L')')
                break;
            Unexpected("',' or ')'");
        }
    }
    Advance(); // ')'
    // This must come before the loop below, which indexes the form's argument kinds and would run
    // past the array with a fourth argument.
    if (node.arguments.size() != form->argumentCount)
        Fail(platform::WideToUtf8(node.name) + " takes " + std::to_string(form->argumentCount) +
                 (form->argumentCount == 1 ? " argument, got " : " arguments, got ") +
                 std::to_string(node.arguments.size()),
             node.position);
    const std::string name = platform::WideToUtf8(node.name);
    for (std::size_t i = 0; i < node.arguments.size(); ++i) {
        const ExpressionNode& argument = node.arguments[i];
        if (form->arguments[i] == ArgumentKind::Event)
            continue; // parsed as one
        if (argument.IsEventCall())
            Fail(name + ": argument " + std::to_string(i + 1) + " cannot be an event function",
                 argument.position);
        const bool signal = form->arguments[i] == ArgumentKind::Signal;
        if (signal && !argument.IsSignal())
            Fail(name + ": argument " + std::to_string(i + 1) +
                     " must be a channel or a function call, not a number",
                 argument.position);
        if (!signal && argument.IsSignal())
            Fail(name + ": argument " + std::to_string(i + 1) + " must be a number", argument.position);
    }
    // Only now are the number and kinds of the arguments certain, which CheckValues relies on when
    // it reads them by index.
    CheckValues(node);
    return node;
}

// Parses the argument of eventinterp, a name with a list of plain numbers. Only the syntax is
// checked: the name, the parameter count and the bounds depend on the registered classes, so they
// are left to EventFunction. An empty list is accepted here.
ExpressionNode ExpressionParser::ParseEventCall()
{
    SkipBlanks();
    ExpressionNode node;
    node.kind = ExpressionNode::Kind::Call;
    node.function = CalcFunction::EventCall;
    node.position = Here();
    if (!(IsAsciiLetter(Peek()) || Peek() == L'_'))
        Unexpected("an event function call such as ECGEvents(4)");
    const std::size_t start = pos_;
    while (IsNameChar(Peek()))
        Advance();
    node.name = std::wstring(text_.substr(start, pos_ - start));
    SkipBlanks();
    if (Peek() != L'(')
        Unexpected("'(' after the event function name");
    Advance();
    SkipBlanks();
    const std::size_t textStart = pos_;
    std::size_t textEnd = pos_;
    if (Peek() != L')') {
        for (;;) {
            SkipBlanks();
            // Tested before ParseNumber, which expects to start on a digit or a point. A sign is
            // refused, so parameters cannot be negative.
            if (!(IsDigit(Peek()) || Peek() == L'.'))
                Unexpected("a number parameter of the event function");
            node.parameters.push_back(ParseNumber().number);
            // Marked before the blanks are skipped, so the kept text ends with the last number.
            // From "F( 1 , 2.50 )" it is "1 , 2.50": outer blanks go, while inner ones and the
            // spelling of the numbers stay.
            textEnd = pos_;
            SkipBlanks();
            if (Peek() == L',') {
                Advance();
                continue;
            }
            if (Peek() == L')')
                break;
            Unexpected("',' or ')'");
        }
    }
    node.parameterText = std::wstring(text_.substr(textStart, textEnd - textStart));
    Advance(); // ')'
    return node;
}

// Checks number arguments that can be judged from the text alone. It reads the arguments by index,
// so their count and kinds must have been checked before. The comparison of frequencies with the
// sample rate has to wait for ChannelFilter, which knows the sample interval.
void ExpressionParser::CheckValues(const ExpressionNode& call) const
{
    const std::string name = platform::WideToUtf8(call.name);
    const auto& args = call.arguments;

    switch (call.function) {
    case CalcFunction::Smooth: {
        const double n = args[1].number;
        // The length must be odd so that the window has a middle sample: 5 leaves remainder 1 and
        // passes, 4 leaves 0 and fails, and 2.5 is not whole.
        if (!(n >= 1 && n <= MaxSmoothLength && n == std::floor(n) && std::fmod(n, 2.0) == 1.0))
            Fail(name + ": the length must be an odd whole number from 1 to " + FormatNumber(MaxSmoothLength) +
                     ", got " + FormatNumber(n),
                 args[1].position);
        break;
    }
    // Nothing to check here: Abs has no number argument, and an event function's bounds come from
    // its class.
    case CalcFunction::Abs:
    case CalcFunction::EventInterp:
    case CalcFunction::EventCall:
        break;
    case CalcFunction::Narrowbandpass: {
        const double f1 = args[1].number;
        const double f2 = args[2].number;
        if (!(f1 > 0))
            Fail(name + ": the lower frequency must be above 0 Hz, got " + FormatNumber(f1), args[1].position);
        // Equal frequencies are allowed. As the lower one is already known to be above 0, this
        // also makes the upper one positive.
        if (!(f2 >= f1))
            Fail(name + ": the upper frequency " + FormatNumber(f2) + " Hz is below the lower frequency " +
                     FormatNumber(f1) + " Hz",
                 args[2].position);
        break;
    }
    }
}

} // namespace hostcalc
