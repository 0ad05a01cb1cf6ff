/*
 * Checks the expression parser from both sides: accepted texts by the tree they produce, refused
 * ones by the complete error message with its line and column. Describe flattens a parsed tree
 * into a short string and ParseError turns a thrown error into one, so most tests are tables of
 * input and expected string. Node positions are checked separately, because the flattened tree
 * does not show them. The last test covers the nesting limit, just at it and far beyond it.
 */
#include "host/calc/CalcError.h"
#include "host/calc/ExpressionParser.h"

#include <gtest/gtest.h>

#include "platform/win32/CodePage.h"

#include <sstream>
#include <string>

using hostcalc::CalcError;
using hostcalc::CalcFunction;
using hostcalc::ExpressionNode;
using hostcalc::ExpressionParser;
using Kind = ExpressionNode::Kind;

namespace {

// Returns the message of the refusal and also checks that each one carries E_INVALIDARG. Accepted
// text gives a marker that matches no expected message, so the comparison in the caller fails
// visibly.
std::string ParseError(const std::wstring& text)
{
    try {
        ExpressionParser::Parse(text);
    } catch (const CalcError& e) {
        EXPECT_EQ(e.Code(), E_INVALIDARG);
        return e.what();
    }
    return "(accepted)";
}

// The tree as text: Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),101) gives "S(A(N(#1,16.25,16.25)),101)".
std::string Describe(const ExpressionNode& node)
{
    switch (node.kind) {
    case Kind::Number: {
        // Default stream formatting drops trailing zeros and keeps six significant digits, so 3.0
        // is written as 3 and 2.5E+1 as 25, while 999999 still appears in full.
        std::ostringstream s;
        s << node.number;
        return s.str();
    }
    case Kind::Channel:
        return "#" + std::to_string(node.channel);
    case Kind::Call: {
        // Anything other than Smooth and Abs is shown as N, so this rendering tells apart only the
        // three functions used in the table.
        std::string text = node.function == CalcFunction::Smooth ? "S(" : node.function == CalcFunction::Abs ? "A(" : "N(";
        for (std::size_t i = 0; i < node.arguments.size(); ++i)
            text += (i ? "," : "") + Describe(node.arguments[i]);
        return text + ")";
    }
    }
    // Reached for a node kind that has no case above; the question mark then makes the comparison
    // fail.
    return "?";
}

} // namespace

TEST(ExpressionParser, AcceptsTheFormsTheDetectorWrites)
{
    // Besides nested calls, the table fixes the lenient parts of the syntax: names in any case,
    // blanks and line breaks between tokens, exponents, and numbers with no digit before or after
    // the point. It also holds both ends of the Smooth length, 1 and 999999, and equal band
    // limits.
    const struct {
        const wchar_t* text;
        const char* tree;
    } cases[] = {
        {L"Smooth(Abs(Narrowbandpass(Ch1,16.25,16.25)),101)", "S(A(N(#1,16.25,16.25)),101)"},
        {L" smooth ( abs(\tNARROWBANDPASS( ch1 , 1e1 , 2.5E+1 ) ) ,\r\n 3 ) ", "S(A(N(#1,10,25)),3)"},
        {L"Narrowbandpass(Ch1, .5, 1.)", "N(#1,0.5,1)"},
        {L"Smooth(Ch1, 999999)", "S(#1,999999)"},
        {L"Smooth(Ch1, 1)", "S(#1,1)"},
        {L"Smooth(Ch1, 3.0)", "S(#1,3)"},
        {L"Abs(Ch12)", "A(#12)"},
        {L"Ch1", "#1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ExpressionParser::Parse(c.text)), c.tree) << platform::WideToUtf8(c.text);
}

TEST(ExpressionParser, RecordsWhereEachNodeStands)
{
    // Lines and columns count from 1, and a line break starts the column again. On the second line
    // two blanks precede Abs, giving column 3, and Ch1 follows the bracket and a blank at column
    // 8.
    const ExpressionNode root = ExpressionParser::Parse(L"Smooth(\n  Abs( Ch1 ),\n 5)");
    EXPECT_EQ(root.position.line, 1);
    EXPECT_EQ(root.position.column, 1);
    EXPECT_EQ(root.arguments[0].position.line, 2);
    EXPECT_EQ(root.arguments[0].position.column, 3);
    EXPECT_EQ(root.arguments[0].arguments[0].position.column, 8);
    EXPECT_EQ(root.arguments[1].position.line, 3);
    EXPECT_EQ(root.arguments[1].position.column, 2);
}

TEST(ExpressionParser, RefusesWithTheProblemAndItsPlace)
{
    // A wrong argument count is reported at the function's name, a bad argument value at that
    // argument. The text is a wstring because the last case contains a null character: a plain
    // pointer would end there, and the parser would report the end of the expression instead of
    // U+0000.
    const struct {
        std::wstring text;
        const char* error;
    } cases[] = {
        {L"", "empty expression"},
        {L" \n ", "empty expression"},
        {L"Foo(Ch1)", "unknown function 'Foo' at 1:1"},
        {L"Abs(Foo(Ch1))", "unknown function 'Foo' at 1:5"},
        {L"Smooth(\n  Foo(Ch1), 3)", "unknown function 'Foo' at 2:3"},
        {L"Abs(x)", "unknown name 'x' (a channel is Ch1, Ch2, ...) at 1:5"},
        {L"Abs(Ch)", "unknown name 'Ch' (a channel is Ch1, Ch2, ...) at 1:5"},
        {L"Abs(Ch0)", "channel 'Ch0' does not exist: channels are numbered from 1 at 1:5"},
        {L"Abs(Ch99999999999)", "channel 'Ch99999999999' does not exist at 1:5"},
        {L"Smooth(Ch1)", "Smooth takes 2 arguments, got 1 at 1:1"},
        {L"Abs(Ch1, 2)", "Abs takes 1 argument, got 2 at 1:1"},
        {L"Abs()", "Abs takes 1 argument, got 0 at 1:1"},
        {L"Narrowbandpass(Ch1, 16)", "Narrowbandpass takes 3 arguments, got 2 at 1:1"},
        {L"Abs(3)", "Abs: argument 1 must be a channel or a function call, not a number at 1:5"},
        {L"Smooth(Ch1, Ch2)", "Smooth: argument 2 must be a number at 1:13"},
        {L"Smooth(Ch1, 100)", "Smooth: the length must be an odd whole number from 1 to 999999, got 100 at 1:13"},
        {L"Smooth(Ch1, 3.5)", "Smooth: the length must be an odd whole number from 1 to 999999, got 3.5 at 1:13"},
        {L"Smooth(Ch1, 0)", "Smooth: the length must be an odd whole number from 1 to 999999, got 0 at 1:13"},
        {L"Smooth(Ch1, 1000001)",
         "Smooth: the length must be an odd whole number from 1 to 999999, got 1000001 at 1:13"},
        {L"Narrowbandpass(Ch1, 0, 10)", "Narrowbandpass: the lower frequency must be above 0 Hz, got 0 at 1:21"},
        {L"Narrowbandpass(Ch1, 20, 10)",
         "Narrowbandpass: the upper frequency 10 Hz is below the lower frequency 20 Hz at 1:25"},
        {L"Smooth(Ch1, -3)", "expected a number, a channel or a function call, found '-' at 1:13"},
        {L"Abs(Ch1", "expected ',' or ')', found the end of the expression at 1:8"},
        {L"Abs(Ch1 Ch2)", "expected ',' or ')', found 'C' at 1:9"},
        {L"Abs(Ch1))", "unexpected ')' after the expression at 1:9"},
        {L"Abs(Ch1)\u00e9", "unexpected U+00E9 after the expression at 1:9"},
        {L"Abs(#)", "expected a number, a channel or a function call, found '#' at 1:5"},
        {L"Abs(,Ch1)", "expected a number, a channel or a function call, found ',' at 1:5"},
        {L"Narrowbandpass(Ch1, 1.2.3, 4)", "malformed number '1.2.3' at 1:21"},
        {L"Narrowbandpass(Ch1, 1e, 4)", "malformed number '1e' at 1:21"},
        {L"Narrowbandpass(Ch1, 12abc, 4)", "malformed number '12abc' at 1:21"},
        {L"Narrowbandpass(Ch1, 1e999, 1e999)", "number '1e999' is out of range at 1:21"},
        {L"16.25", "the expression is a number; it must be a channel or a function call at 1:1"},
        {L"Abs(Ch1) Abs(Ch1)", "unexpected 'A' after the expression at 1:10"},
        {std::wstring(L"Abs(Ch1") + L'\0' + L")",
         "expected ',' or ')', found U+0000 at 1:8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseError(c.text), c.error) << platform::WideToUtf8(c.text);
}

TEST(ExpressionParser, RefusesNestingTooDeepForTheStack)
{
    std::wstring deep;
    for (int i = 0; i < 10000; ++i)
        deep += L"Abs(";
    deep += L"Ch1";
    deep += std::wstring(10000, L')');
    // Each opening takes four columns, so 261 is 65 * 4 + 1, the place right after the 65th
    // bracket. The parser therefore gives up there and does not descend through the remaining
    // thousands.
    EXPECT_EQ(ParseError(deep), "expression nested deeper than 64 calls at 1:261");

    // Exactly MaxDepth calls around a channel must still parse, which guards the limit against
    // being one too strict.
    std::wstring allowed;
    for (int i = 0; i < ExpressionParser::MaxDepth; ++i)
        allowed += L"Abs(";
    allowed += L"Ch1" + std::wstring(ExpressionParser::MaxDepth, L')');
    EXPECT_NO_THROW(ExpressionParser::Parse(allowed));
}
