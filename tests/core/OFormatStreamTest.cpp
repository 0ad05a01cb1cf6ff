// KVT::OFormatStringStream: placeholders, doubled percent signs and the argument buffer.
#include "core/OFormatStream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using KVT::OFormatStringStream;
using KVT::String;

namespace {

// The length comes from the string itself and not from a search for a NUL, so a stray NUL counted
// in the result would make a comparison fail.
std::wstring Text(const String& s) { return std::wstring(s.c_str(), static_cast<size_t>(s.Length())); }

struct FormatCase {
    const char* name;
    const wchar_t* format;
    // Listed in the order they are inserted, which is the order of their numbers and not of their
    // places in the format.
    std::vector<std::wstring> args;
    const wchar_t* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class OFormatStringStreamCases : public testing::TestWithParam<FormatCase> {};

TEST_P(OFormatStringStreamCases, FillsThePlaceholders)
{
    const FormatCase& c = GetParam();
    OFormatStringStream stream{String(c.format)};
    // Inserting a string directly also ends the argument, so the loop needs no EndArg().
    for (const std::wstring& arg : c.args)
        stream << arg.c_str();
    EXPECT_EQ(Text(stream.str()), c.expected);
    EXPECT_FALSE(stream.bad());
}

// One backslash right after a number is swallowed, which lets a digit follow: "%1\0" with "7"
// gives "70". Doubled percent signs are judged for each stretch between placeholders: in "%%%1 %d
// %2" the first stretch shrinks to one sign, while the "%d" stretch has none doubled and stays as
// it is. Numbers run from 1 to 20. A number missing from the format still uses up an argument, so
// "[%2]" drops "a" and prints "b". If a number is repeated, its last place gets the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, OFormatStringStreamCases,
    testing::Values(
        FormatCase{"in_order", L"%1 and %2", {L"a", L"b"}, L"a and b"},
        FormatCase{"second_before_first", L"%2 before %1", {L"a", L"b"}, L"b before a"},
        FormatCase{"backslash_ends_the_number", L"%1\\0", {L"7"}, L"70"},
        FormatCase{"backslash_after_text_stays", L"a\\%1\\\\", {L"7"}, L"a\\7\\"},
        FormatCase{"doubled_percent_before_a_placeholder", L"100%% of %1", {L"x"}, L"100% of x"},
        FormatCase{"single_percent_without_doubled_stays", L"%d %1", {L"x"}, L"%d x"},
        FormatCase{"doubled_percent_after_the_last", L"%1 is 50%%", {L"x"}, L"x is 50%"},
        FormatCase{"stretch_flags_are_separate", L"%%%1 %d %2", {L"x", L"y"}, L"%x %d y"},
        FormatCase{"lone_percent_at_the_end_stays", L"%1 %% 5%", {L"x"}, L"x % 5%"},
        FormatCase{"zero_is_not_a_placeholder", L"%0 and %1", {L"x"}, L"%0 and x"},
        FormatCase{"above_twenty_is_literal", L"%21 %1", {L"x"}, L"%21 x"},
        FormatCase{"negative_is_literal", L"%-1 %1", {L"x"}, L"%-1 x"},
        FormatCase{"huge_number_is_literal", L"%99999999999999999999 %1", {L"x"}, L"%99999999999999999999 x"},
        FormatCase{"percent_at_the_very_end", L"%1%", {L"x"}, L"x%"},
        FormatCase{"adjacent_placeholders", L"%1%2%3", {L"a", L"b", L"c"}, L"abc"},
        FormatCase{"unused_number_is_collected", L"[%2]", {L"a", L"b"}, L"[b]"},
        FormatCase{"extra_arguments_do_nothing", L"%1", {L"a", L"b", L"c"}, L"a"},
        FormatCase{"repeated_number_fills_its_last_place", L"%1-%1", {L"x"}, L"-x"},
        FormatCase{"empty_argument", L"<%1>", {L""}, L"<>"},
        FormatCase{"twentieth", L"%20", std::vector<std::wstring>(20, L"t"), L"t"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(OFormatStringStream, NumbersAreWrittenIntoArgStreamWithTheCallersFlags)
{
    OFormatStringStream stream{String(L"Form Factor = %1%2 RR interval = %3 s")};
    // Writing into ArgStream leaves the argument open, so several insertions could build one
    // argument. EndArg() closes it, while the ";" below goes through the stream itself and closes
    // its own.
    stream.ArgStream << 0.5;
    stream.EndArg();
    stream << L";";
    stream.ArgStream.precision(2);
    stream.ArgStream << 0.25;
    stream.EndArg();
    EXPECT_EQ(Text(stream.str()), L"Form Factor = 0.5; RR interval = 0.25 s");
}

TEST(OFormatStringStream, NothingIsWrittenBeforeTheHighestArgumentEnds)
{
    OFormatStringStream stream{String(L"Form Factor = %1%2 RR interval = %3 s")};
    stream << L"0.5" << String(L";");
    // Two of the three arguments have ended, and still not even the text before "%1" has been
    // passed on. The whole result appears with the third.
    EXPECT_TRUE(stream.str().IsEmpty());
    stream << L"0.25";
    EXPECT_EQ(Text(stream.str()), L"Form Factor = 0.5; RR interval = 0.25 s");
}

TEST(OFormatStringStream, AFormatWithoutPlaceholdersIsTheResultAtOnce)
{
    OFormatStringStream stream{String(L"no placeholders, 100%%")};
    // With no placeholder there is no argument to wait for, so the text is complete after
    // construction, with its doubled percent sign already reduced. Later arguments must not add to
    // it or write it again.
    EXPECT_EQ(Text(stream.str()), L"no placeholders, 100%");
    stream << L"ignored";
    stream.EndArg();
    EXPECT_EQ(Text(stream.str()), L"no placeholders, 100%");
}

TEST(OFormatStringStream, EndArgBeyondTheHighestNumberHasNoEffect)
{
    OFormatStringStream stream{String(L"<%1>")};
    stream << L"a";
    // The single argument has already produced the output. Further ends, with or without text in
    // ArgStream, must neither repeat the output nor change it.
    for (int i = 0; i < 5; ++i)
        stream.EndArg();
    stream.ArgStream << L"late";
    stream.EndArg();
    EXPECT_EQ(Text(stream.str()), L"<a>");
}

TEST(OFormatStringStream, PlaceholdersBeyondTheTwentiethStayText)
{
    std::wstring format;
    for (int i = 1; i <= 20; ++i)
        format += L"%" + std::to_wstring(i) + L"\\";
    format += L"%1";
    OFormatStringStream stream{String(format.c_str())};
    std::wstring expected;
    for (int i = 1; i <= 20; ++i) {
        const std::wstring arg(1, static_cast<wchar_t>(L'a' + i - 1));
        stream << arg.c_str();
        expected += arg;
    }
    EXPECT_EQ(Text(stream.str()), expected + L"%1");
}

TEST(OFormatStringStream, ArgumentsLongerThanTheBufferAreCutAtItsEnd)
{
    const std::wstring longArg(2000, L'x');
    OFormatStringStream stream{String(L"%1|%2")};
    stream << longArg.c_str();
    // All arguments share one buffer of ArgBufferSize units. The first fills it and is cut there,
    // which leaves the second empty, but both still count as ended and the result is written.
    EXPECT_TRUE(stream.ArgStream.bad());
    stream << L"y"; // the buffer is full: nothing more fits
    EXPECT_EQ(Text(stream.str()), std::wstring(KVT::OFormatStream::ArgBufferSize, L'x') + L"|");
}

TEST(OFormatStream, WritesIntoAnyStreamBuffer)
{
    KVT::StringStreamBuf result;
    // The first "%1" stays empty because the second one takes the argument. The backslash
    // separates that number from the literal 1, so "1" gives " + " followed by "11".
    KVT::OFormatStream stream(String(L"%1 + %1\\1"), &result);
    stream << L"1";
    EXPECT_EQ(Text(result.str()), L" + 11");
}

} // namespace
