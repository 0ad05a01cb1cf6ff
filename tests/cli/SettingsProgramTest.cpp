// cardivue analyse with --channel, --preset and --set: the Settings dialog filled in and its OK's run, on
// record 100, and what the dialog refuses.
#include "host/recording/WfdbAnnotations.h"
#include "tests/common/BeatScore.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the built program on record 100 and judges it from outside, by its exit code, its console
// text and the two files it writes. SetUp fixes the path of the record, Analyse turns a list of
// extra options into one finished run with its files read back, and Markers reduces the comments
// file to beat positions. Most checks compare whole runs with each other, so they show that an
// option had an effect as well as that it was accepted.
class SettingsProgramTest : public ProgramFixture {
protected:
    // GoogleTest calls just the most derived SetUp, so the base fixture has to be set up by hand
    // here before anything else uses it.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // The program is given the header file; the .dat holds the samples, and the .atr holds the
        // reference beats that the scoring test reads itself.
        CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat", "100.atr");
        header = testdata::File("100.hea").string();
    }

    // Record 100 analysed into out with args; the run and the two output files.
    struct Analysis {
        ProgramRun run;
        std::string results;
        std::string comments;
    };
    // Nothing is checked here: a refused run comes back like a good one, so callers must look at
    // run.exitCode before they rely on results or comments. The refusal test depends on this.
    Analysis Analyse(const std::string& out, std::vector<std::string> args) const
    {
        // The command, recording and output folder go in front and the caller's options keep their
        // order behind them, which the option order test needs.
        args.insert(args.begin(), {"analyse", header, "--output", out});
        Analysis a;
        a.run = Cardivue(args);
        a.results = ReadFile(folder / out / "results.txt");
        a.comments = ReadFile(folder / out / "comments.csv");
        return a;
    }

    std::string header;
};

// The beat markers of comments.csv: (channel, position) of each.
std::vector<std::pair<std::string, std::int64_t>> Markers(const std::string& csv)
{
    std::vector<std::pair<std::string, std::int64_t>> markers;
    std::istringstream lines(csv);
    std::string row;
    while (std::getline(lines, row)) {
        // Other rows are dropped before the position is parsed, because std::stoll throws on a
        // field that does not start with a number.
        if (row.find("ECG: Beat ") == std::string::npos)
            continue;
        std::istringstream fields(row);
        // The columns can be reached only in sequence, so block and time are read just to get past
        // them. A row "1,77,0.2,1,ECG: Beat N" gives the pair ("1", 77).
        std::string block, position, time, channel;
        std::getline(fields, block, ',');
        std::getline(fields, position, ',');
        std::getline(fields, time, ',');
        std::getline(fields, channel, ',');
        markers.emplace_back(channel, std::stoll(position));
    }
    return markers;
}

// The preset is given here as "human" although the program lists it as "Human", so this also
// covers names typed in another case.
TEST_F(SettingsProgramTest, TheHumanPresetGivesTheResultsOfTheDefaultRun)
{
    const Analysis plain = Analyse("plain", {});
    const Analysis human = Analyse("human", {"--preset", "human"});
    ASSERT_EQ(plain.run.exitCode, 0) << plain.run.err;
    ASSERT_EQ(human.run.exitCode, 0) << human.run.err;
    EXPECT_EQ(human.results, plain.results);
    EXPECT_EQ(human.comments, plain.comments);
    // The space and the newline that end the searched texts close off the number: "567\n" cannot
    // match a count such as 5670.
    EXPECT_NE(human.run.out.find("Beats:     2271 "), std::string::npos) << human.run.out;
    EXPECT_NE(human.run.out.find("Averages:  567\n"), std::string::npos) << human.run.out;

    // An ignored --preset would pass all the comparisons above, since the human values are the
    // defaults. A different preset must therefore make both counts disappear.
    const Analysis mouse = Analyse("mouse", {"--preset", "Mouse"});
    ASSERT_EQ(mouse.run.exitCode, 0) << mouse.run.err;
    EXPECT_EQ(mouse.run.out.find("Beats:     2271 "), std::string::npos) << mouse.run.out;
    EXPECT_EQ(mouse.run.out.find("Averages:  567\n"), std::string::npos) << mouse.run.out;
}

// The first two runs differ only in the order of their options. Their equality alone would also
// hold if the width were lost in both, so the third run, without options, shows that the 90 took
// effect.
TEST_F(SettingsProgramTest, TheDialogIsFilledInInAFixedOrder)
{
    const Analysis first = Analyse("first", {"--set", "qrs-width=90", "--preset", "Human"});
    const Analysis second = Analyse("second", {"--preset", "Human", "--set", "qrs-width=90"});
    const Analysis plain = Analyse("plain", {});
    ASSERT_EQ(first.run.exitCode, 0) << first.run.err;
    ASSERT_EQ(second.run.exitCode, 0) << second.run.err;
    EXPECT_EQ(first.results, second.results);
    EXPECT_EQ(first.comments, second.comments);
    EXPECT_NE(first.results, plain.results) << "the QRS width the preset would have reset is kept";
}

// Channel 1 is not the default, so the channel column of each marker is checked as well as the
// printed line. The positions are then scored against the reference annotations of the record.
TEST_F(SettingsProgramTest, TheSecondChannelIsAnalysedAndScored)
{
    const Analysis a = Analyse("out", {"--channel", "1"});
    ASSERT_EQ(a.run.exitCode, 0) << a.run.err;
    EXPECT_NE(a.run.out.find("Channel:   1\n"), std::string::npos) << a.run.out;
    const auto markers = Markers(a.comments);
    std::vector<std::int64_t> positions;
    for (const auto& [channel, position] : markers) {
        EXPECT_EQ(channel, "1");
        positions.push_back(position);
    }
    const auto annotations = hostrec::ReadWfdbAnnotations(testdata::File("100.atr"));
    const BeatScore score = ScoreBeats(annotations, 2, positions, 650000, 54); // 150 ms at 360 Hz
    // Sensitivity is the share of reference beats that were found, and positive predictivity the
    // share of detected beats that are real. Too many markers lower the second and too few the
    // first, so both limits are needed.
    EXPECT_GE(score.Sensitivity(), 99.7) << score.matched << " of " << score.reference;
    EXPECT_GE(score.PositivePredictivity(), 99.8) << score.matched << " of " << score.detected;
}

// All cases write to the same folder, "out", so a file left behind by one refusal would also make
// the cases after it fail.
TEST_F(SettingsProgramTest, ARefusedValueEndsTheRunWithTheDialogsReason)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Messages are searched for within the error text, so the channel case can leave out what
    // precedes it. In the "-5" case the dialog raises no objection; the run ends because the field
    // holds 5, not the value asked for.
    const Case cases[] = {
        {{"--set", "qrs-width=0.012"},
         "cardivue: --set qrs-width=0.012: the Settings dialog refused it: The value must be from 0.013 to 100000.\n"},
        // A refusal of two fields together names every value given.
        {{"--set", "qrs-width=400"},
         "cardivue: the Settings dialog refused the values (--set qrs-width=400): RT interval must be greater than "
         "QRS width\n"},
        {{"--set", "averaging-time=0"},
         "cardivue: --set averaging-time=0: the Settings dialog refused it: Time to average must be greater than "
         "zero.\n"},
        {{"--set", "averaging-beats=-5"}, "cardivue: --set averaging-beats: the dialog took '5' for '-5'\n"},
        {{"--preset", "Cat"},
         "cardivue: --preset: 'Cat' is not offered (offered: \"Dog (large)\", \"Dog (small)\", \"Guinea pig\", "
         "\"Human\", \"Mouse\", \"Pig\", \"Rabbit\", \"Rat\")\n"},
        {{"--set", "qtc-formula=Sagie"},
         "cardivue: --set qtc-formula: 'Sagie' is not offered (offered: \"Bazett\", \"Framingham\", \"Fridericia\", "
         "\"Hodge\", \"Matsunaga\", \"Mitchell et al\", \"Van de Water et al\")\n"},
        {{"--channel", "2"}, "has no channel 2 (channels 0 to 1)"},
    };
    for (const Case& c : cases) {
        // The last argument carries the refused value, which is enough to tell the cases apart in
        // a failure report.
        SCOPED_TRACE(c.args.back());
        const Analysis a = Analyse("out", c.args);
        EXPECT_EQ(a.run.exitCode, 2);
        EXPECT_NE(a.run.err.find(c.message), std::string::npos) << a.run.err;
        EXPECT_FALSE(fs::exists(folder / "out" / "results.txt"));
        EXPECT_FALSE(fs::exists(folder / "out" / "comments.csv"));
    }
}

// The recording named here does not exist. An error that mentions the option and not the file
// shows that the command line was checked first.
TEST_F(SettingsProgramTest, UsageErrorsComeBeforeTheRecordingIsRead)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--set", "foo=1"}, "--set: unknown field 'foo' (fields: \"qrs-width\", \"min-rr-interval\", "
                             "\"pre-p-baseline\", \"max-pr\", \"max-rt\", \"st-height-offset\", \"averaging-beats\", "
                             "\"averaging-time\", \"averaging-mode\", \"alignment\", \"rodent-t-wave\", \"qtc-formula\")"},
        {{"--set", "qrs-width"}, "--set: 'qrs-width' is not NAME=VALUE"},
        {{"--set", "averaging-mode=often"},
         "--set averaging-mode: 'often' is not offered (offered: \"beats\", \"time\", \"block\")"},
        {{"--set", "rodent-t-wave=yes"}, "--set rodent-t-wave: 'yes' is not offered (offered: \"on\", \"off\")"},
        {{"--preset"}, "--preset: a value is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = {"analyse", "missing.hea"};
        // The options of the case go last, so the bare "--preset" really ends the command line and
        // has nothing after it that could be taken as its value.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = Cardivue(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("missing.hea"), std::string::npos) << "before the recording: " << run.err;
    }
}

// In block mode the whole record must yield a single average, which shows that the choice arrived.
// "Block" also differs in case from the offered "block".
TEST_F(SettingsProgramTest, TheChoiceFieldsReachTheirControls)
{
    const Analysis block = Analyse("block", {"--set", "averaging-mode=Block"});
    ASSERT_EQ(block.run.exitCode, 0) << block.run.err;
    EXPECT_NE(block.run.out.find("Averages:  1\n"), std::string::npos) << "one average per block: " << block.run.out;

    // "qrs minimum" contains a space but is one argument. Exit code 0 shows that all four fields
    // were accepted, and the count of averages must move away from the default run's 567.
    const Analysis others = Analyse("others", {"--set", "alignment=qrs minimum", "--set", "rodent-t-wave=on",
                                               "--set", "qtc-formula=Hodge", "--set", "averaging-beats=8"});
    ASSERT_EQ(others.run.exitCode, 0) << others.run.err;
    EXPECT_EQ(others.run.out.find("Averages:  567\n"), std::string::npos) << others.run.out;
}

// Neither the channel nor the preset is a default, so sampling that started before they were
// applied would give files unlike those of the analyse run. The two commands also get the options
// in opposite order, which must not matter.
TEST_F(SettingsProgramTest, SamplingTakesTheSettingsBeforeItStarts)
{
    const Analysis analysed = Analyse("analysed", {"--channel", "1", "--preset", "Mouse"});
    const ProgramRun sampled =
        Cardivue({"sample", header, "--output", "sampled", "--preset", "Mouse", "--channel", "1"});
    ASSERT_EQ(analysed.run.exitCode, 0) << analysed.run.err;
    ASSERT_EQ(sampled.exitCode, 0) << sampled.err;
    EXPECT_EQ(ReadFile(folder / "sampled" / "results.txt"), analysed.results);
    EXPECT_EQ(ReadFile(folder / "sampled" / "comments.csv"), analysed.comments);
    EXPECT_NE(sampled.out.find("Channel:   1\n"), std::string::npos) << sampled.out;

    // Only the RT limit is given, so it is compared with the QRS width the dialog already holds,
    // and 80 is not greater than that.
    const ProgramRun refused = Cardivue({"sample", header, "--output", "refused", "--set", "max-rt=80"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("cardivue: --set max-rt=80: the Settings dialog refused it: RT interval must be "
                               "greater than QRS width"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(folder / "refused" / "results.txt"));
}

// Help must succeed for both commands without a recording.
TEST_F(SettingsProgramTest, HelpListsThePresetsAndTheFields)
{
    for (const char* command : {"analyse", "sample"}) {
        const ProgramRun run = Cardivue({command, "--help"});
        ASSERT_EQ(run.exitCode, 0) << command;
        // The quotes around "Guinea pig" belong to the searched text: the help has to print names
        // with spaces the way they are quoted in the refusals.
        for (const char* text : {"--channel N", "--preset NAME", "\"Guinea pig\"", "--set NAME=VALUE",
                                 "st-height-offset", "averaging-mode     beats, time or block", "qtc-formula"})
            EXPECT_NE(run.out.find(text), std::string::npos) << command << ": " << text;
    }
}

} // namespace
