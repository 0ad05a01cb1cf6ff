// The arguments of `cardivue analyse`.
#include "host/cli/AnalyseOptions.h"
#include "host/cli/CliError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::AnalyseOptions;
using cli::ParseAnalyseOptions;

// Checks how ParseAnalyseOptions turns an argument list into an AnalyseOptions, and that it throws
// cli::UsageError with a text naming the argument it cannot take. The accepting tests read the
// parsed fields back, while the refusing ones catch the exception and search its text for a
// fragment. The last test goes one step further, to Settings(), which gathers the channel, the
// preset and the assignments into one request.
TEST(AnalyseOptionsTest, DefaultsToTheGeneratedRecordingAndTheDefaultFolder)
{
    const AnalyseOptions options = ParseAnalyseOptions({});
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.recording.has_value());
    EXPECT_FALSE(options.channel.has_value());
    EXPECT_EQ(options.output, "cardivue-out");
    // Exact comparison of doubles works here because 60 and 500 have exact binary forms.
    EXPECT_EQ(options.duration, 60.0);
    EXPECT_EQ(options.rate, 500.0);
}

TEST(AnalyseOptionsTest, TakesValuesAfterASpaceOrAnEqualsSign)
{
    // The recording is the one bare argument and may stand between options. "out dir" is a single
    // element, so its space belongs to the folder name.
    const AnalyseOptions spaced =
        ParseAnalyseOptions({"--channel", "1", "rec/100.hea", "--output", "out dir"});
    ASSERT_TRUE(spaced.recording.has_value());
    EXPECT_EQ(*spaced.recording, "rec/100.hea");
    EXPECT_EQ(spaced.channel, 1);
    EXPECT_EQ(spaced.output, "out dir");

    // Each limit holds for the pair as well: 86400 s at 1000 Hz make 86400000 samples, well under
    // the 2147483647 one block may hold.
    const AnalyseOptions joined = ParseAnalyseOptions({"--duration=86400", "--rate=1000", "--output=o"});
    EXPECT_FALSE(joined.recording.has_value());
    EXPECT_EQ(joined.duration, 86400.0);
    EXPECT_EQ(joined.rate, 1000.0);
    EXPECT_EQ(joined.output, "o");

    // Asking for help beside a recording is accepted, and the flag is set although it comes last.
    EXPECT_TRUE(ParseAnalyseOptions({"x.csv", "--help"}).help);
}

TEST(AnalyseOptionsTest, RefusesBadArgumentsNamingThem)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The argument after an option is its value even when it starts with a dash: "-1" and "-5"
    // reach the range checks, whereas "-x" on its own is an unknown option. "nan" parses as a
    // number and is refused by the range instead. The last row shows a long value being cut when
    // quoted: of 100 characters, 59 are kept and an ellipsis follows.
    const Case cases[] = {
        {{"--channel"}, "--channel: a value is missing"},
        {{"--channel", "one"}, "--channel: 'one' is not a number"},
        {{"--channel", "1x"}, "--channel: '1x' is not a number"},
        {{"--channel", "-1"}, "--channel: channel -1 is negative"},
        {{"--channel="}, "--channel: '' is not a number"},
        {{"--rate", "0"}, "--rate: 0 is out of range"},
        {{"--duration", "-5"}, "--duration: -5 is out of range"},
        {{"--duration", "nan"}, "--duration: nan is out of range"},
        {{"--duration", "1e9"}, "--duration: 1e9 is out of range"},
        {{"--output", ""}, "--output: the folder name is empty"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"a.hea", "b.hea"}, "more than one recording given ('a.hea' and 'b.hea')"},
        {{"a.hea", "--rate", "1000"},
         "--rate applies to the generated recording and to a CSV file without a time column, not to 'a.hea'"},
        {{"a.csv", "--duration", "5"}, "--duration applies to the generated recording only, not to 'a.csv'"},
        {{"--rate", "0.0009"}, "--rate: 0.0009 is out of range (from 0.001 to 100000 Hz)"},
        {{"--rate", std::string(100, 'x')}, "--rate: '" + std::string(59, 'x') + "\u2026' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        try {
            ParseAnalyseOptions(c.args);
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const cli::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

} // namespace

namespace {

// The generated recording is one block, of at most 2^31 - 1 samples: refused from the options alone, before
// any sample is made. At 65536 Hz, 32767.9999847412109375 s make exactly 2^31 - 1 samples (both exact in
// binary), 32768 s one more.
TEST(AnalyseOptionsTest, TheGeneratedBlockMayHoldExactlyTheMostSamplesTheAnalysisCounts)
{
    // The duration is 32768 - 1/65536, and multiplying by 65536 = 2^16 only shifts the binary
    // exponent, so the product is 2^31 - 1 without rounding and can be compared exactly.
    const AnalyseOptions longest = ParseAnalyseOptions({"--duration", "32767.9999847412109375", "--rate", "65536"});
    EXPECT_EQ(longest.duration * longest.rate, 2147483647.0);
    try {
        ParseAnalyseOptions({"--duration", "32768", "--rate", "65536"});
        ADD_FAILURE() << "accepted";
    } catch (const cli::UsageError& error) {
        EXPECT_NE(std::string(error.what()).find("make 2147483648 samples in one block; the analysis takes at most "
                                                 "2147483647 samples per block"),
                  std::string::npos)
            << error.what();
    }
}

TEST(AnalyseOptionsTest, SettingsOptionsKeepTheLastPresetAndEverySetInOrder)
{
    // Both spellings are mixed on purpose. In "--set=qrs-width=a=b" the first '=' ends the option,
    // the second ends the setting's name, and the third is part of the value.
    const AnalyseOptions options = ParseAnalyseOptions(
        {"--set", "max-rt=350", "--preset", "Rat", "--channel=1", "--set=qrs-width=a=b", "--preset=Pig"});
    const cli::SettingsRequest request = options.Settings();
    ASSERT_TRUE(request.Any());
    EXPECT_EQ(request.channel, 1);
    EXPECT_EQ(request.preset, "Pig");
    // Must stop the test on a mismatch, since the lines below index both elements.
    ASSERT_EQ(request.assignments.size(), 2u);
    EXPECT_EQ(request.assignments[0].name, "max-rt");
    EXPECT_EQ(request.assignments[0].value, "350");
    EXPECT_EQ(request.assignments[1].name, "qrs-width");
    EXPECT_EQ(request.assignments[1].value, "a=b") << "the value is everything after the first '='";
    // An output folder alone does not count as a settings request.
    EXPECT_FALSE(ParseAnalyseOptions({"--output", "o"}).Settings().Any());
}

} // namespace
