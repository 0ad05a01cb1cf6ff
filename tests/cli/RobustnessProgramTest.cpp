// The cardivue program against bad input and faults: outputs that are inputs, failed writes, interrupts,
// bad headers and CSV files, damaged host documents. Every refused or failed run exits non-zero with a
// message naming the file and the problem and leaves the previous outputs byte for byte as they were.
#include "host/cli/HostDocumentFile.h"
#include "host/recording/CsvRecording.h"
#include "tests/common/ProcessWatch.h"
#include "tests/common/ProgramFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The environment variable that makes this program a measuring helper instead of a test run.
constexpr const char* kPeakCommand = "CARDIVUE_TEST_PEAK_OF";

// Started with kPeakCommand set, this program runs that shell command in a child and writes "EXIT PEAK"
// (the command's exit code and its peak resident memory in KiB), then ends before any test runs. Its own
// image is new and small, so the child's peak is the command's alone.
const bool peakHelper = [] {
    const char* command = std::getenv(kPeakCommand);
    if (command == nullptr)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    const bool waited = child > 0 && wait4(child, &status, 0, &usage) == child;
    std::printf("%d %ld\n", waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1, waited ? usage.ru_maxrss : -1L);
    std::fflush(stdout);
    _exit(0);
}();

// Every file under a folder with its size and hash.
using Snapshot = watch::Snapshot;

class RobustnessTest : public ProgramFixture {
protected:
    Snapshot Files() const { return watch::SnapshotOf(folder); }

    // No temporary file of an output is left anywhere in the folder.
    void ExpectNoTemporaryFiles() const { EXPECT_EQ(watch::FilesNamed(folder, ".tmp-"), ""); }
};

// --- Outputs ---

TEST_F(RobustnessTest, OutputsThatAreInputsOrEachOtherAreRefusedBeforeAnythingRuns)
{
    WriteRecord("t", 20, 250);
    fs::create_directory(folder / "sub");
    fs::create_hard_link(folder / "t.dat", folder / "linked.dat");
    ASSERT_EQ(Cardivue({"analyse", "t.hea", "--output", "out", "--save", "doc.cvd"}).exitCode, 0);
    const Snapshot before = Files();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string results = (folder / "out" / "results.txt").string();
    const Case cases[] = {
        {{"--save", "t.hea"}, "the output t.hea (--save) is the input t.hea (the recording)"},
        {{"--calc-channel", "RR Interval=t.dat"},
         "the output t.dat (--calc-channel 'RR Interval') is the input t.dat (the recording)"},
        {{"--save", "linked.dat"}, "the output linked.dat (--save) is the input t.dat (the recording)"},
        {{"--calc-channel", "RR Interval=out/results.txt"},
         "the output out/results.txt (--calc-channel 'RR Interval') is also the output " + results + " (results.txt)"},
        {{"--calc-channel", "RR Interval=rr.csv", "--calc-channel", "QTc=./sub/../rr.csv"},
         "the output ./sub/../rr.csv (--calc-channel 'QTc') is also the output rr.csv (--calc-channel 'RR Interval')"},
        {{"--save", "sub"}, "the output sub (--save) is a directory"},
        {{"--save", "/dev/null"}, "the output /dev/null (--save) exists and is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args{"analyse", "t.hea", "--output", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = Cardivue(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Files(), before);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(RobustnessTest, ALinkInTheOutputFolderIsReplacedNotFollowed)
{
    Write("kept.txt", "not results");
    fs::create_directory(folder / "out");
    fs::create_symlink("../kept.txt", folder / "out" / "results.txt");
    const ProgramRun run = Cardivue({"analyse", "--duration", "10", "--output", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(folder / "kept.txt"), "not results");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "out" / "results.txt")));
    EXPECT_FALSE(ReadFile(folder / "out" / "results.txt").empty());
}

// A file-size limit (ulimit -f, in 512-byte blocks) stops each output in turn: results.txt (5.5 kB for
// ten generated minutes) under 4 kB, comments.csv (32 kB) under 16 kB, the computed channel (300,000
// rows) under 64 kB.
TEST_F(RobustnessTest, AWriteThatFailsLeavesThePreviousFilesAndNamesTheFileAndTheReason)
{
    const std::vector<std::string> args{"analyse", "--duration", "600", "--output", "out", "--calc-channel",
                                        "RR Interval=rr.csv"};
    ASSERT_EQ(Cardivue(args).exitCode, 0);
    ASSERT_GT(ReadFile(folder / "out" / "results.txt").size(), 4096u);
    const Snapshot before = Files();
    struct Case {
        int blocks;
        std::string message;
    };
    const Case cases[] = {
        {8, "cannot write " + (folder / "out" / "results.txt").string() + ": File too large"},
        {32, "cannot write " + (folder / "out" / "comments.csv").string() + ": File too large"},
        {128, "--calc-channel 'RR Interval': cannot write rr.csv: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        const ProgramRun run = Cardivue(args, "ulimit -f " + std::to_string(c.blocks) + "; ");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Wrote:"), std::string::npos) << run.out;
        EXPECT_EQ(Files(), before);
        ExpectNoTemporaryFiles();
    }
}

// Ctrl-C during a long analysis (an hour at 250 Hz) ends the run with 130 and leaves every earlier
// output, the saved host document among them, as it was. The signal goes once the run has the recording
// open: it is then analysing it, which outlasts the polling on any build.
TEST_F(RobustnessTest, AnInterruptEndsTheRunWith130AndLeavesTheOutputs)
{
    WriteRecord("long", 3600, 250);
    WriteRecord("short", 20, 250);
    ASSERT_EQ(Cardivue({"analyse", "short.hea", "--output", "out", "--save", "doc.cvd", "--calc-channel",
                        "RR Interval=rr.csv"})
                  .exitCode,
              0);
    ASSERT_EQ(Cardivue({"analyse", "long.hea", "--output", "unused", "--save", "long.cvd"}).exitCode, 0);
    fs::remove_all(folder / "unused");
    const Snapshot before = Files();
    const std::vector<std::string> runs[] = {
        {"analyse", "long.hea", "--output", "out", "--save", "doc.cvd", "--calc-channel", "RR Interval=rr.csv"},
        {"open", "long.cvd", "--output", "out"},
        {"sample", "long.hea", "--output", "out"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        watch::Child child(CARDIVUE_PROGRAM, args, folder, folder / "stderr.txt");
        ASSERT_TRUE(child.WaitUntil([&] { return watch::HasOpen(child.Pid(), folder / "long.dat"); }))
            << "the run ended (" << watch::StatusText(child.Wait()) << ") before it had the recording open: "
            << child.Err();
        kill(child.Pid(), SIGINT);
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << watch::StatusText(status);
        EXPECT_EQ(WEXITSTATUS(status), 130) << child.Err();
        EXPECT_NE(child.Err().find("cardivue: interrupted"), std::string::npos) << child.Err();
        EXPECT_EQ(Files(), before);
        ExpectNoTemporaryFiles();
    }
}

TEST_F(RobustnessTest, ARunWithoutBeatsSaysSo)
{
    std::string flat = "ECG\n";
    for (int i = 0; i < 5000; ++i)
        flat += "0\n";
    Write("flat.csv", flat);
    const ProgramRun run = Cardivue({"analyse", "flat.csv"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no beats found in channel 0 of flat.csv"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Beats:     0"), std::string::npos) << run.out;
    // view and print warn in the same words, on standard error, and still write their file.
    struct Case {
        std::vector<std::string> args;
        const char* warning;
        const char* written;
    };
    const Case cases[] = {
        {{"view", "flat.csv", "--view", "averaging", "--png", "flat.png"}, "no beats found in channel 0 of flat.csv",
         "flat.png"},
        {{"print", "flat.csv", "--view", "classifier", "--pdf", "flat.pdf"}, "no beats found in channel 0 of flat.csv",
         "flat.pdf"},
        {{"analyse", "--duration", "2", "--output", "short"},
         "cardivue: warning: 1 beat found in channel 0 of the generated recording, but no average was finished",
         "short/results.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramRun other = Cardivue(c.args);
        EXPECT_EQ(other.exitCode, 0) << other.err;
        EXPECT_NE(other.err.find(c.warning), std::string::npos) << other.err;
        EXPECT_EQ(other.out.find("warning"), std::string::npos) << other.out;
        EXPECT_TRUE(fs::exists(folder / c.written));
    }
}

// --- Recordings ---

TEST_F(RobustnessTest, BadRecordingsFailNamingTheFileAndTheProblem)
{
    Write("two.dat", std::string(2000, '\0'));
    Write("two.hea", "two 2 100\ntwo.dat 16\ntwo.dat 16+1000\n");
    Write("huge.hea", "huge 1 100 1000000000000\n~ 0\n");
    Write("fast.dat", std::string(200, '\0'));
    Write("fast.hea", "fast 1 1e300 100\nfast.dat 16\n");
    Write("slow.dat", std::string(200, '\0'));
    Write("slow.hea", "slow 1 1e-300 100\nslow.dat 16\n");
    Write("dev.hea", "dev 1 100 10\n/dev/urandom 16\n");
    Write("long.hea", "long 1 " + std::string(100, '7') + "x\n");
    fs::create_directory(folder / "folder.hea");
    std::string infinite = "time,ECG\n";
    for (int i = 0; i < 200; ++i)
        infinite += std::to_string(i) + "e-3," + (i == 49 ? "inf" : "0") + "\n";
    Write("infinite.csv", infinite);
    Write("big.csv", "ECG\n0\n1e300\n");
    Write("numbers.csv", "1,2\n3,4\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string rates = "the analysis takes from 0.001 to 100000 Hz";
    const Case cases[] = {
        {{"analyse", "two.hea"}, "two.dat: signal 2 cannot be read: the file has 2000 bytes, 3000 needed"},
        {{"analyse", "huge.hea"},
         "huge.hea: the record holds 1000000000000 samples per signal (1e+10 s at 100 Hz) in one block; the "
         "analysis takes at most 2147483647 samples per block"},
        {{"analyse", "fast.hea"}, "the recording fast.hea: block 0 is sampled at 1e+300 Hz; " + rates},
        {{"sample", "fast.hea"}, "the recording fast.hea: block 0 is sampled at 1e+300 Hz; " + rates},
        {{"sample", "slow.hea", "--realtime"}, "the recording slow.hea: block 0 is sampled at 1e-300 Hz; " + rates},
        {{"analyse", "dev.hea"}, "urandom: not a regular file"},
        {{"analyse", "long.hea"}, "bad sampling frequency '" + std::string(59, '7') + "\u2026'"},
        {{"analyse", "folder.hea"}, "cannot open the recording folder.hea: it is a directory"},
        {{"open", "folder.hea"}, "folder.hea: is a directory"},
        {{"open", "/dev/zero"}, "/dev/zero: not a regular file"},
        {{"analyse", "infinite.csv"}, "infinite.csv: line 51: column 2 (ECG): 'inf' is not a finite number"},
        {{"analyse", "big.csv"}, "big.csv: line 3: column 1 (ECG): '1e300' is too large in magnitude for a sample"},
        {{"analyse", "numbers.csv"}, "numbers.csv: line 1: the first row must name the columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun run = Cardivue(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("std::"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(folder / "cardivue-out"));
    }
}

TEST_F(RobustnessTest, AnUpperCaseHeaderNameIsTheHeader)
{
    WriteRecord("t", 20, 250);
    fs::rename(folder / "t.hea", folder / "T.HEA");
    const ProgramRun run = Cardivue({"analyse", "T.HEA"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("5000 samples per channel"), std::string::npos) << run.out;
}

// A CSV file without a time column is read at 1000 Hz and says so, or at the rate --rate gives, by `analyse`
// and `sample` alike.
TEST_F(RobustnessTest, ACsvFileWithoutTimeTakesItsRateFromTheOption)
{
    std::string csv = "ECG\n";
    for (int i = 0; i < 3000; ++i)
        csv += (i % 250 == 75 ? "1\n" : "0\n");
    Write("beats.csv", csv);
    Write("timed.csv", "t,ECG\n0,0\n0.004,1\n");
    for (const std::string command : {"analyse", "sample"}) {
        SCOPED_TRACE(command);
        const ProgramRun plain = Cardivue({command, "beats.csv", "--output", command + "-a"});
        EXPECT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_NE(plain.out.find("Note:      sample rate: 1000 Hz (no time column; set it with --rate)\n"),
                  std::string::npos)
            << plain.out;
        const ProgramRun rated = Cardivue({command, "beats.csv", "--rate", "250", "--output", command + "-b"});
        EXPECT_EQ(rated.exitCode, 0) << rated.err;
        EXPECT_EQ(rated.out.find("Note:"), std::string::npos) << rated.out;
        // The first marked beat, sample 325, is 1.3 s in at 250 Hz.
        const std::string comments = ReadFile(folder / (command + "-b") / "comments.csv");
        EXPECT_NE(comments.find("\n0,325,1.3,0,ECG: Beat 1;"), std::string::npos) << comments;
    }
    const ProgramRun timed = Cardivue({"analyse", "timed.csv", "--rate", "250"});
    EXPECT_EQ(timed.exitCode, 2);
    EXPECT_NE(timed.err.find("--rate: timed.csv has a time column, which sets its sample rate"), std::string::npos)
        << timed.err;
    EXPECT_NE(Cardivue({"analyse", "--help"}).out.find("read at 1000 Hz unless --rate gives its rate"),
              std::string::npos);
}

// The samples of a recording of R waves every 0.8 s as CSV rows (no time column), ending each line with
// lineEnd; every 97th sample `nan` when asked.
std::string BeatRows(double seconds, double rate, const std::string& lineEnd, bool withNaN = false)
{
    std::string rows;
    for (size_t i = 0; i < static_cast<size_t>(seconds * rate); ++i) {
        const double phase = std::fmod(static_cast<double>(i) / rate, 0.8) - 0.3;
        rows += withNaN && i % 97 == 50 ? "nan" : std::to_string(std::exp(-phase * phase / 0.0002));
        rows += lineEnd;
    }
    return rows;
}

// Recordings that stalled the analysis or misled its user are refused at once, naming the file, the
// signal or line and the problem: a WFDB gain that makes mostly infinite samples (the analysis spun on
// them), CSV files whose fault was reported elsewhere or not at all.
TEST_F(RobustnessTest, RecordingsThatWouldStallOrMisleadAreRefusedWhereTheFaultIs)
{
    std::string infgain;
    for (int i = 0; i < 20000; ++i) {
        const double phase = std::fmod(i / 360.0, 0.8) - 0.3;
        const int raw = i % 5 < 3 ? 30000 : static_cast<int>(200 * std::exp(-phase * phase / 0.0002));
        infgain.push_back(static_cast<char>(raw & 0xFF));
        infgain.push_back(static_cast<char>((raw >> 8) & 0xFF));
    }
    Write("infgain.dat", infgain);
    Write("infgain.hea", "infgain 1 360 20000\ninfgain.dat 16 1e-36(0)/mV 16 0 0 0 0 ECG\n");
    Write("cr.csv", "a,b\r1,2\r3,4\r5\r6,7\r");
    std::string gap = "time (ms),ECG\n";
    for (int i = 0; i < 10000; ++i)
        if (i != 5000)
            gap += std::to_string(i) + ",0\n";
    Write("gap.csv", gap);
    Write("restart.csv", "t,ECG\n0,1\n1,2\n2,3\n0,4\n1,5\n");
    Write("signs.csv", "ECG\n1\n+-1\n");
    Write("nul.csv", std::string("ECG\n1\n2\0\x1b[2J\n", 14));
    std::string wide = "ECG";
    for (int i = 0; i < 5000; ++i)
        wide += ",c";
    Write("wide.csv", wide + "\n");
    Write("long.csv", "ECG" + std::string(hostrec::kCsvMaxLineBytes - 2, ' ') + "\n1\n");
    const std::string gain = "infgain.hea: signal 1 (ECG): the gain 1e-36 (per mV) is too small: a raw value 32767 "
                             "from the baseline of format 16 would give a sample too large in magnitude";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"analyse", "infgain.hea"}, gain},
        {{"sample", "infgain.hea"}, gain},
        {{"view", "infgain.hea", "--view", "averaging", "--png", "i.png"}, gain},
        {{"analyse", "cr.csv"}, "cr.csv: line 4: 1 field, the header has 2"},
        {{"analyse", "gap.csv"},
         "gap.csv: line 5002: time 5.001 s is 0.002 s after 4.999 s, but the block's first step is 0.001 s"},
        {{"analyse", "restart.csv"}, "restart.csv: line 5: time 0 s does not follow 2 s"},
        {{"analyse", "signs.csv"}, "signs.csv: line 3: column 1 (ECG): '+-1' is not a number"},
        {{"analyse", "nul.csv"}, "nul.csv: line 3: column 1 (ECG): '2\\0\\x1b[2J' is not a number\n"},
        {{"analyse", "wide.csv"}, "wide.csv: line 1: the header has 5001 columns, more than the 4096 a recording may have"},
        {{"analyse", "long.csv"}, "long.csv: line 1: the line is longer than the 16777216 bytes a line may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun run = Cardivue(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(folder / "cardivue-out"));
        EXPECT_FALSE(fs::exists(folder / "i.png"));
    }
}

// The results of a recording do not depend on how its CSV lines end, nor on whether its times are epoch
// times or times from 0 (but for the times written): long enough to be read on threads.
TEST_F(RobustnessTest, LineEndsAndEpochTimesGiveTheSameAnalysis)
{
    const std::string rows = BeatRows(90, 500, "\n"); // 45000 rows, 400 kB
    ASSERT_GT(rows.size(), 300000u);
    Write("lf.csv", "ECG\n" + rows);
    std::string cr = "ECG\r" + rows, crlf = "ECG\r\n", mixed = "ECG\n";
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    std::string fromZero = "time,ECG\n", epoch = "time,ECG\n", epochMs = "time (ms),ECG\n";
    size_t row = 0;
    for (size_t start = 0; start < rows.size(); ++row) {
        const size_t end = rows.find('\n', start);
        const std::string value = rows.substr(start, end - start);
        crlf += value + "\r\n";
        mixed += value + (row % 3 == 0 ? "\n" : row % 3 == 1 ? "\r" : "\r\n");
        const long long ms = 2 * static_cast<long long>(row), at = 1700000000123LL + ms;
        fromZero += std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1) + "," + value + "\n";
        epoch += std::to_string(at / 1000) + "." + std::to_string(1000 + at % 1000).substr(1) + "," + value + "\n";
        epochMs += std::to_string(at) + "," + value + "\n";
        start = end + 1;
    }
    Write("cr.csv", cr);
    Write("crlf.csv", crlf);
    Write("mixed.csv", mixed);
    Write("zero.csv", fromZero);
    Write("epoch.csv", epoch);
    Write("epochms.csv", epochMs);
    for (const std::string name : {"lf", "cr", "crlf", "mixed", "zero", "epoch", "epochms"}) {
        const std::vector<std::string> args = name == "zero" || name.starts_with("epoch")
                                                  ? std::vector<std::string>{"analyse", name + ".csv", "--output", name}
                                                  : std::vector<std::string>{"analyse", name + ".csv", "--rate", "500",
                                                                             "--output", name};
        const ProgramRun run = Cardivue(args);
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_EQ(run.err, "") << name;
    }
    // Without the times: the first column of results.txt, the third of comments.csv.
    const auto withoutTimes = [&](const std::string& run, const std::string& file, char separator, int column) {
        std::istringstream lines(ReadFile(folder / run / file));
        std::string kept, line;
        while (std::getline(lines, line)) {
            size_t from = 0;
            for (int c = 0; c < column && from != std::string::npos; ++c)
                from = line.find(separator, from) + 1;
            const size_t to = line.find(separator, from);
            kept += line.substr(0, from) + (to == std::string::npos ? "" : line.substr(to)) + "\n";
        }
        return kept;
    };
    const std::string results = ReadFile(folder / "lf" / "results.txt");
    ASSERT_GT(std::count(results.begin(), results.end(), '\n'), 3) << "averages to compare";
    for (const std::string name : {"cr", "crlf", "mixed"}) {
        EXPECT_EQ(ReadFile(folder / name / "results.txt"), results) << name;
        EXPECT_EQ(ReadFile(folder / name / "comments.csv"), ReadFile(folder / "lf" / "comments.csv")) << name;
    }
    for (const std::string name : {"epoch", "epochms"}) {
        EXPECT_EQ(withoutTimes(name, "results.txt", '\t', 0), withoutTimes("zero", "results.txt", '\t', 0)) << name;
        EXPECT_EQ(withoutTimes(name, "comments.csv", ',', 2), withoutTimes("zero", "comments.csv", ',', 2)) << name;
    }
}

// A line just under the bound is read with one copy of it and a piece: the peak memory of the run grows by
// about the line's length over the same run with a short line (a buffer doubled and copied took two). The
// files end in a bad row, so that the runs end once they are read, before the analysis takes memory.
TEST_F(RobustnessTest, ALongLineIsReadWithOneCopyOfIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory hides the program's";
#endif
    const std::string rows = BeatRows(20, 250, "\n") + "x\n";
    Write("short.csv", "ECG\n" + rows);
    Write("long.csv", "ECG" + std::string(hostrec::kCsvMaxLineBytes - 3, ' ') + "\n" + rows);
    // The peak resident memory (KiB) of a run, measured by a new image of this test program (peakHelper):
    // a process forked from this one would count the test's own memory in its peak, which the exec keeps.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const auto peak = [&](const std::string& file) {
        const std::string command = "cd " + Quoted(folder.string()) + " && " + Quoted(CARDIVUE_PROGRAM) + " analyse " +
                                    Quoted(file) + " --rate 250 >/dev/null 2>" + Quoted((folder / "peak.err").string());
        const std::string helper = std::string(kPeakCommand) + "=" + Quoted(command) + " " + Quoted(self.string()) +
                                   " >" + Quoted((folder / "peak.txt").string());
        if (std::system(helper.c_str()) != 0)
            return -1L;
        int exitCode = -1;
        long kib = -1;
        std::istringstream(ReadFile(folder / "peak.txt")) >> exitCode >> kib;
        const std::string refusal = file + ": line 5002: column 1 (ECG): 'x' is not a number";
        const bool refused = exitCode == 1 && ReadFile(folder / "peak.err").find(refusal) != std::string::npos;
        return refused ? kib : -1L;
    };
    const long base = peak("short.csv"), withLine = peak("long.csv");
    ASSERT_GT(base, 0);
    ASSERT_GT(withLine, 0);
    const long line = static_cast<long>(hostrec::kCsvMaxLineBytes / 1024);
    EXPECT_GT(withLine - base, line * 9 / 10) << "the line is in memory once";
    EXPECT_LT(withLine - base, line * 5 / 4) << "base " << base << " KiB, with the line " << withLine << " KiB";
}

// --- Host documents ---

// A host document's sampled blocks are read as saved: NaN, the mark of an invalid sample that Sample and
// Save write from a CSV's `nan` fields, reopens with the results of the saved analysis; an infinite
// sample, which no reader gives, is damage, refused naming the file and the block.
TEST_F(RobustnessTest, SampledBlocksReopenWithTheirNaNAndAnInfiniteSampleIsDamage)
{
    Write("nan.csv", "ECG\n" + BeatRows(30, 250, "\n", true));
    ASSERT_EQ(Cardivue({"analyse", "nan.csv", "--rate", "250", "--save", "doc.hdoc", "--output", "saved"}).exitCode, 0);
    cli::HostDocumentContents contents = cli::ReadHostDocumentFile(folder / "doc.hdoc");
    // As the desktop's Sample does: the recording played again, as a block after it.
    hostrec::Block sampled = hostrec::ReadCsvRecording(folder / "nan.csv", 1.0 / 250).blocks.at(0);
    sampled.startTime = 30.0;
    ASSERT_TRUE(std::isnan(sampled.channels.at(0).samples.at(50)));
    contents.sampledBlocks.push_back(sampled);
    Write("sampled.hdoc", cli::EncodeHostDocument(contents));
    const ProgramRun reopened = Cardivue({"open", "sampled.hdoc", "--output", "reopened"});
    ASSERT_EQ(reopened.exitCode, 0) << reopened.err;
    EXPECT_NE(reopened.out.find("2 blocks"), std::string::npos) << reopened.out;
    EXPECT_EQ(ReadFile(folder / "reopened" / "results.txt"), ReadFile(folder / "saved" / "results.txt"));
    EXPECT_EQ(ReadFile(folder / "reopened" / "comments.csv"), ReadFile(folder / "saved" / "comments.csv"));

    contents.sampledBlocks[0].channels[0].samples[7] = INFINITY;
    Write("damaged.hdoc", cli::EncodeHostDocument(contents));
    const ProgramRun damaged = Cardivue({"open", "damaged.hdoc", "--output", "damaged"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("damaged.hdoc: section 'SMPL': sampled block 1: channel 1 holds an infinite sample "
                               "(sample 8)"),
              std::string::npos)
        << damaged.err;
    EXPECT_FALSE(fs::exists(folder / "damaged"));
}


class DamagedHostDocumentTest : public RobustnessTest {
protected:
    void SetUp() override
    {
        RobustnessTest::SetUp();
        WriteRecord("t", 30, 250);
        ASSERT_EQ(Cardivue({"analyse", "t.hea", "--output", "saved", "--save", "doc.cvd"}).exitCode, 0);
        contents = cli::ReadHostDocumentFile(folder / "doc.cvd");
        ASSERT_EQ(contents.documents.size(), 1u);
    }

    fs::path Save(const std::string& name, const cli::HostDocumentContents& changed) const
    {
        return Write(name, cli::EncodeHostDocument(changed));
    }

    cli::HostDocumentContents contents;
};

TEST_F(DamagedHostDocumentTest, AStreamTheDocumentRefusesFailsTheRun)
{
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& stream);
        std::string message;
    };
    const Case cases[] = {
        // The record's version word follows the 4-byte frame header.
        {"a newer record", [](std::vector<uint8_t>& s) { s[4] = 99; },
         "bad.cvd: the document of class {A211E67D-81FD-44F7-8E7D-D0FBBFF972E2} refused its stream: "},
        {"a record cut by a byte", [](std::vector<uint8_t>& s) { s.pop_back(); },
         "bad.cvd: the document of class {A211E67D-81FD-44F7-8E7D-D0FBBFF972E2} read past the end of its stream"},
    };
    ASSERT_EQ(Cardivue({"open", "doc.cvd", "--output", "out"}).exitCode, 0);
    const Snapshot before = Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli::HostDocumentContents damaged = contents;
        c.damage(damaged.documents[0].bytes);
        Save("bad.cvd", damaged);
        const Snapshot withBad = Files();
        const ProgramRun run = Cardivue({"open", "bad.cvd", "--output", "out"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Files(), withBad);
    }
}

TEST_F(DamagedHostDocumentTest, ACommentOutsideTheRecordingIsLeftOutWithAWarning)
{
    cli::HostDocumentContents changed = contents;
    changed.comments.push_back({3, 10, 0, L"in a block that is gone", 0, {}});
    changed.comments.push_back({0, 7500, 0, L"after the end", 0, {}});
    changed.comments.push_back({0, 100, 4, L"on a missing channel", 0, {}});
    changed.comments.push_back({0, 7499, -1, L"on the last sample", 0, {}});
    Save("changed.cvd", changed);
    const ProgramRun run = Cardivue({"open", "changed.cvd", "--output", "out"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const size_t n = contents.comments.size();
    for (const std::string& warning : {
             "changed.cvd: comment " + std::to_string(n + 1) +
                 " ('in a block that is gone') lies in block 3, but the recording has 1 block; left out",
             "changed.cvd: comment " + std::to_string(n + 2) +
                 " ('after the end') lies at sample 7500 of block 0, which has 7500 samples; left out",
             "changed.cvd: comment " + std::to_string(n + 3) +
                 " ('on a missing channel') belongs to channel 4, but the recording has 1 channel; left out"})
        EXPECT_NE(run.err.find("cardivue: warning: " + warning), std::string::npos) << run.err;
    const std::string comments = ReadFile(folder / "out" / "comments.csv");
    EXPECT_NE(comments.find("on the last sample"), std::string::npos);
    EXPECT_EQ(comments.find("after the end"), std::string::npos);
}

TEST_F(DamagedHostDocumentTest, ARecordingThatChangedSinceTheSaveIsWarnedOf)
{
    ASSERT_TRUE(contents.recordingCheck.has_value());
    EXPECT_EQ(contents.recordingCheck->samples, 7500u);
    const std::string header = ReadFile(folder / "t.hea");
    WriteRecord("t", 20, 250);
    const ProgramRun run = Cardivue({"open", "doc.cvd", "--output", "out"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: doc.cvd: the recording " + (folder / "t.hea").string() +
                           " no longer matches what was saved (saved: 7500 samples, header checksum "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("; now: 5000 samples, header checksum "), std::string::npos) << run.err;

    // A file of the format before the check opens without a word about it.
    cli::HostDocumentContents older = contents;
    older.recordingCheck.reset();
    std::string bytes = cli::EncodeHostDocument(older);
    bytes[8] = 2;
    Write("old.cvd", bytes);
    const ProgramRun old = Cardivue({"open", "old.cvd", "--output", "old"});
    EXPECT_EQ(old.exitCode, 0) << old.err;
    EXPECT_EQ(old.err.find("no longer matches"), std::string::npos) << old.err;
    EXPECT_NE(header, ReadFile(folder / "t.hea"));
}

} // namespace
