// `cardivue analyse --calc-channel KIND=FILE`: the option's value, the CSV of a computed channel, and a
// whole run whose heart-rate channel is checked against the averages of results.txt.
#include "host/cli/AnalyseOptions.h"
#include "host/cli/CalcChannelOption.h"
#include "host/cli/CliError.h"

#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string UsageMessage(const std::string& value)
{
    try {
        cli::ParseCalcChannelOption(value);
    } catch (const cli::UsageError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(CalcChannelOption, FindsTheKindByItsCaptionIgnoringCase)
{
    const struct {
        const char* value;
        int32_t kind;
        const char* caption;
        const char* file;
    } cases[] = {
        {"Heart Rate (BPM)=hr.csv", 11, "Heart Rate (BPM)", "hr.csv"},
        {"heart rate (bpm)=hr.csv", 11, "Heart Rate (BPM)", "hr.csv"},
        {"RR INTERVAL=out/rr.csv", 1, "RR Interval", "out/rr.csv"},
        {"TimeDate=t.csv", 0, "TimeDate", "t.csv"},
        {"Tpeak Tend Interval=a=b.csv", 19, "Tpeak Tend Interval", "a=b.csv"}, // split at the first '='
    };
    for (const auto& c : cases) {
        const cli::CalcChannelRequest request = cli::ParseCalcChannelOption(c.value);
        EXPECT_EQ(request.kind, c.kind) << c.value;
        EXPECT_EQ(request.caption, c.caption) << c.value;
        EXPECT_EQ(request.file, fs::path(c.file)) << c.value;
    }
    EXPECT_EQ(cli::CalcChannelCaptions().size(), 20u);
}

TEST(CalcChannelOption, RefusesMalformedValuesNamingTheProblem)
{
    const struct {
        const char* value;
        const char* message;
    } cases[] = {
        {"hr.csv", "--calc-channel: 'hr.csv' is not KIND=FILE"},
        {"=hr.csv", "names no parameter before '='"},
        {"QT Interval=", "names no file after '='"},
        {"Heart Rate=hr.csv", "unknown parameter 'Heart Rate' (known: 'TimeDate', 'RR Interval', "},
        {" QT Interval=qt.csv", "unknown parameter ' QT Interval'"},
    };
    for (const auto& c : cases)
        EXPECT_NE(UsageMessage(c.value).find(c.message), std::string::npos) << UsageMessage(c.value);
    EXPECT_NE(UsageMessage("x=y").find("'Heart Rate (BPM)'"), std::string::npos);
}

TEST(CalcChannelOption, IsRepeatableInEitherFormAndKeepsItsOrder)
{
    const cli::AnalyseOptions options = cli::ParseAnalyseOptions(
        {"--calc-channel", "RR Interval=rr.csv", "--calc-channel=qtc=out/qtc.csv", "--duration", "5"});
    ASSERT_EQ(options.calcChannels.size(), 2u);
    EXPECT_EQ(options.calcChannels[0].kind, 1);
    EXPECT_EQ(options.calcChannels[0].file, fs::path("rr.csv"));
    EXPECT_EQ(options.calcChannels[1].kind, 15);
    EXPECT_EQ(options.calcChannels[1].file, fs::path("out/qtc.csv"));
    EXPECT_THROW(cli::ParseAnalyseOptions({"--calc-channel"}), cli::UsageError);
}

TEST(CalcChannelCsv, WritesEveryBlockFromItsStartAndNaNAsAnEmptyValue)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    hostrec::Recording recording;
    recording.blocks.resize(2);
    recording.blocks[0].sampleInterval = 0.5;
    recording.blocks[0].startTime = 0.0;
    recording.blocks[0].channels.resize(2);
    recording.blocks[0].channels[1].samples = {nan, 1.5f, 1.5f};
    recording.blocks[1].sampleInterval = 0.25;
    recording.blocks[1].startTime = 10.0;
    recording.blocks[1].channels.resize(2);
    recording.blocks[1].channels[1].samples = {nan, 72.25f};
    recording.blocks[1].channels[0].samples = {9.0f, 9.0f}; // another channel: not written

    std::ostringstream out;
    cli::WriteCalcChannelCsv(out, recording, 1);
    EXPECT_EQ(out.str(), "time,value\n"
                         "0,\n"
                         "0.5,1.5\n"
                         "1,1.5\n"
                         "10,\n"
                         "10.25,72.25\n");
}

// A run of the program with the parsed CSV it wrote.
class CalcChannelProgramTest : public ProgramFixture {
protected:
    // The fields as written (a record's CSV has 650000 rows: only the rows looked at are parsed).
    struct Csv {
        std::string text;
        std::vector<std::string_view> times;
        std::vector<std::string_view> values;

        double Time(std::size_t row) const { return Number(times[row]); }
        double Value(std::size_t row) const { return values[row].empty() ? std::nan("") : Number(values[row]); }
    };

    // A number field; NaN (and a failure) when it is not one.
    static double Number(std::string_view text)
    {
        double value = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) {
            ADD_FAILURE() << "not a number: '" << text << "'";
            return std::nan("");
        }
        return value;
    }

    Csv ReadCsv(const fs::path& path) const
    {
        Csv csv;
        {
            std::ifstream in(path, std::ios::binary);
            csv.text.resize(static_cast<std::size_t>(fs::file_size(path)));
            in.read(csv.text.data(), static_cast<std::streamsize>(csv.text.size()));
        }
        const std::string& text = csv.text;
        const std::string_view header = "time,value\n";
        EXPECT_EQ(text.substr(0, header.size()), header);
        for (std::size_t at = header.size(); at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::string_view row(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
            const std::size_t comma = row.find(',');
            if (comma == std::string_view::npos) {
                ADD_FAILURE() << "a row without a comma: '" << row << "'";
                break;
            }
            csv.times.push_back(row.substr(0, comma));
            csv.values.push_back(row.substr(comma + 1));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return csv;
    }

    struct Average {
        double time;   // seconds
        double meanRR; // seconds
    };

    // The time and mean RR columns of results.txt.
    std::vector<Average> ReadAverages(const fs::path& path) const
    {
        std::istringstream in(ReadFile(path));
        std::vector<Average> averages;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string time, rr;
            std::getline(fields, time, '\t');
            std::getline(fields, rr, '\t');
            averages.push_back({Number(time), Number(rr)});
        }
        return averages;
    }
};

TEST_F(CalcChannelProgramTest, HeartRateChannelStepsToSixtyOverEachAveragesMeanRR)
{
    // Record 100 when the recordings are there, else the demo recording.
    std::vector<std::string> args = {"analyse"};
    double dt = 1.0 / 500; // the demo recording's
    std::size_t samples = 60 * 500;
    const std::string missing = testdata::Missing({"100.hea", "100.dat"});
    if (!missing.empty() && testdata::Required())
        FAIL() << missing << " (CARDIVUE_REQUIRE_DATA=1 requires it)";
    if (missing.empty()) {
        args.push_back(testdata::File("100.hea").string());
        dt = 1.0 / 360;
        samples = 650000;
    }
    args.insert(args.end(), {"--output", "out", "--calc-channel", "Heart Rate (BPM)=hr.csv"});
    const ProgramRun run = Cardivue(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Heart Rate (BPM) -> hr.csv"), std::string::npos) << run.out;

    const Csv csv = ReadCsv(folder / "hr.csv");
    ASSERT_EQ(csv.times.size(), samples);
    for (std::size_t i = 0; i < samples; i += 997)
        EXPECT_NEAR(csv.Time(i), static_cast<double>(i) * dt, 1e-9) << i;
    const std::vector<Average> averages = ReadAverages(folder / "out" / "results.txt");
    ASSERT_GE(averages.size(), 5u);

    // results.txt writes six significant digits: a time is known to half a unit of the sixth, plus the
    // truncation of the first beat's position to its sample.
    const auto slack = [&](double time) {
        return (time > 0 ? 0.5 * std::pow(10.0, std::floor(std::log10(time)) - 5) : 0.0) + dt;
    };
    const auto rowOf = [&](double time) { return static_cast<std::size_t>(std::floor(time / dt + 1e-6)); };

    // Every average's heart rate stands from its first beat's sample on.
    for (const Average& a : averages) {
        const std::size_t row = rowOf(a.time + slack(a.time));
        ASSERT_LT(row, samples);
        EXPECT_NEAR(csv.Value(row), 60.0 / a.meanRR, 60.0 / a.meanRR * 2e-5) << "average at " << a.time << " s";
    }
    // No value before the first average, and every step starts at an average of results.txt.
    const double firstTime = averages.front().time - slack(averages.front().time);
    for (std::size_t i = 0; i < samples && static_cast<double>(i) * dt < firstTime; ++i)
        ASSERT_TRUE(csv.values[i].empty()) << "row " << i;
    // Only analysed averages are listed; the one still open where the recording ends is delivered too, so
    // at most one step follows the last listed average.
    std::size_t steps = 0;
    std::size_t stepsAfterTheLast = 0;
    std::size_t next = 0; // the first average that may start the next step
    for (std::size_t i = 1; i < samples; ++i) {
        if (csv.values[i] == csv.values[i - 1] || csv.values[i].empty())
            continue;
        const double time = csv.Time(i);
        while (next < averages.size() && averages[next].time + slack(averages[next].time) < time)
            ++next;
        if (next == averages.size()) {
            EXPECT_EQ(++stepsAfterTheLast, 1u) << "a second step at " << time << " s after the last average";
            continue;
        }
        EXPECT_LE(std::abs(averages[next].time - time), slack(time)) << "a step at " << time << " s where no average starts";
        ++steps;
    }
    EXPECT_GE(steps, averages.size() / 2);
}

TEST_F(CalcChannelProgramTest, AnUnknownCaptionIsAUsageErrorListingTheKnownOnes)
{
    const ProgramRun run = Cardivue({"analyse", "--duration", "5", "--calc-channel", "Pulse=p.csv"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--calc-channel: unknown parameter 'Pulse'"), std::string::npos) << run.err;
    for (const char* known : {"'RR Interval'", "'Heart Rate (BPM)'", "'QTc'", "'Tpeak Tend Interval'"})
        EXPECT_NE(run.err.find(known), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder / "p.csv"));
    EXPECT_FALSE(fs::exists(folder / "cardivue-out")); // refused before any analysis
}

// A file in a folder that does not exist is refused before the analysis, naming the folder.
TEST_F(CalcChannelProgramTest, AFileThatCannotBeWrittenIsRefusedNamingItsFolder)
{
    const ProgramRun run = Cardivue({"analyse", "--duration", "5", "--calc-channel", "RR Interval=no/such/rr.csv"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the folder no/such of the output no/such/rr.csv (--calc-channel 'RR Interval') does "
                           "not exist"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(folder / "cardivue-out"));
}

} // namespace
