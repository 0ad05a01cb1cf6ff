// Every file any command writes goes one way out: checked against the run's inputs and other outputs before
// anything runs, written to a temporary file beside its target and renamed over it only when the run's
// outputs are complete. A refused, failed or interrupted run leaves every earlier file byte for byte as it
// was and no temporary file.
#include "tests/common/ProcessWatch.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class OutputSafetyTest : public ProgramFixture {
protected:
    watch::Snapshot Files() const { return watch::SnapshotOf(folder); }

    void ExpectNoTemporaryFiles() const { EXPECT_EQ(watch::FilesNamed(folder, ".tmp-"), ""); }

    // A run whose signal goes once ready() holds: its wait status, standard error in err.
    int RunSignalled(const std::vector<std::string>& args, int signal, const std::function<bool(pid_t)>& ready,
                     std::string& err) const
    {
        watch::Child child(CARDIVUE_PROGRAM, args, folder, folder / "stderr.txt");
        const bool reached = child.WaitUntil([&] { return ready(child.Pid()); });
        if (!reached) {
            err = child.Err();
            ADD_FAILURE() << "the run ended (" << watch::StatusText(child.Wait())
                          << ") before it reached the step to signal: " << err;
            return -1;
        }
        kill(child.Pid(), signal);
        const int status = child.Wait();
        err = child.Err();
        return status;
    }

    bool TemporaryExists() const { return !watch::FilesNamed(folder, ".tmp-").empty(); }
};

// --- Targets refused before anything runs ---

// Each command's output options against each kind of target. Every row is refused before the module
// loads: the exit code, a message naming the file(s), every file as it was, no temporary file left.
TEST_F(OutputSafetyTest, EveryOutputOptionRefusesTargetsThatAreInputsOrNotFilesItMayReplace)
{
    WriteRecord("t", 20, 250);
    std::string csv = "ECG\n";
    for (int i = 0; i < 5000; ++i)
        csv += (i % 250 == 75 ? "1\n" : "0\n");
    Write("c.csv", csv);
    Write("lx.csv", "1,2\n");
    ASSERT_EQ(Cardivue({"analyse", "t.hea", "--output", "out", "--save", "doc.cvd"}).exitCode, 0);
    fs::create_directory(folder / "dir");
    fs::create_directory(folder / "ro");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_symlink("t.dat", folder / "link");
    fs::permissions(folder / "ro", fs::perms::owner_read | fs::perms::owner_exec);

    // An option: the run with TARGET as its file, and how messages name it.
    struct Option {
        std::string role;
        std::function<std::vector<std::string>(const std::string& recording, const std::string& target)> args;
        std::string twice; // a path another output of the run has
    };
    const std::vector<Option> options = {
        {"--save", [](auto r, auto t) { return std::vector<std::string>{"analyse", r, "--output", "out", "--save", t}; },
         "out/results.txt"},
        {"--calc-channel 'RR Interval'",
         [](auto r, auto t) {
             return std::vector<std::string>{"analyse", r, "--output", "out", "--calc-channel", "RR Interval=" + t};
         },
         "out/comments.csv"},
        {"--png",
         [](auto r, auto t) {
             return std::vector<std::string>{"sample", r, "--output", "out", "--view", "qt-rr", "--png", t};
         },
         "out/results.txt"},
        {"--png",
         [](auto r, auto t) {
             return std::vector<std::string>{"view", r, "--view", "table", "--ledgerix-in", "lx.csv", "--png", t,
                                             "--output", "out"};
         },
         "out/ledgerix.csv"},
        {"--copy",
         [](auto r, auto t) {
             return std::vector<std::string>{"view", r, "--view", "table", "--ledgerix-in", "lx.csv", "--png", "p.png",
                                             "--copy", t};
         },
         "p.png"},
        {"--export",
         [](auto r, auto t) {
             return std::vector<std::string>{"view", r, "--view", "table", "--ledgerix-in", "lx.csv", "--png", "p.png",
                                             "--export", t};
         },
         "p.png"},
        {"--pdf", [](auto r, auto t) { return std::vector<std::string>{"print", r, "--view", "qt-rr", "--pdf", t}; }, ""},
    };
    struct Target {
        std::string what;
        std::string path;
        std::string recording;
        int exitCode;
        std::string message; // ROLE: the option's role, TWICE: the other output
    };
    const std::vector<Target> targets = {
        {"the header", "t.hea", "t.hea", 2, "the output t.hea (ROLE) is the input t.hea (the recording)"},
        {"the data file", "t.dat", "t.hea", 2, "the output t.dat (ROLE) is the input t.dat (the recording)"},
        {"a CSV recording", "c.csv", "c.csv", 2, "the output c.csv (ROLE) is the input c.csv (the recording)"},
        {"a link to an input", "link", "t.hea", 2, "the output link (ROLE) is a link to the input t.dat (the recording)"},
        {"the --ledgerix-in file", "lx.csv", "t.hea", 2, "the output lx.csv (ROLE) is the input lx.csv (--ledgerix-in)"},
        {"a directory", "dir", "t.hea", 2, "the output dir (ROLE) is a directory"},
        {"a FIFO", "fifo", "t.hea", 2, "the output fifo (ROLE) exists and is not a regular file"},
        {"a missing folder", "none/x.out", "t.hea", 2, "the folder none of the output none/x.out (ROLE) does not exist"},
        {"a read-only folder", "ro/x.out", "t.hea", 1, "cannot write ro/x.out: Permission denied"},
        {"another output", "TWICE", "t.hea", 2, "is also the output"},
    };
    // As root, the read-only folder is one only without the capability to override permissions.
    const std::string unprivileged = geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
    const watch::Snapshot before = Files();
    auto check = [&](const std::vector<std::string>& args, int exitCode, const std::string& message) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProgramRun run = Cardivue(args, unprivileged);
        EXPECT_EQ(run.exitCode, exitCode) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(Files(), before);
        ExpectNoTemporaryFiles();
        EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
        EXPECT_TRUE(fs::is_symlink(folder / "link"));
        EXPECT_FALSE(fs::exists(folder / "none"));
    };
    for (const Option& option : options)
        for (const Target& target : targets) {
            if (target.path == "TWICE" && option.twice.empty())
                continue;
            std::string message = target.message;
            if (const size_t role = message.find("ROLE"); role != std::string::npos)
                message.replace(role, 4, option.role);
            const std::string path = target.path == "TWICE" ? option.twice : target.path;
            const std::vector<std::string> args = option.args(target.recording, path);
            // Only the table's runs read a Ledgerix.
            if (target.path == "lx.csv" && args[0] != "view")
                continue;
            check(args, target.exitCode, message);
        }
    // The host document of `open` is an input like a recording.
    fs::create_directory(folder / "reopened");
    fs::copy_file(folder / "doc.cvd", folder / "reopened" / "results.txt");
    const watch::Snapshot withCopy = Files();
    const ProgramRun reopened = Cardivue({"open", "reopened/results.txt", "--output", "reopened"});
    EXPECT_EQ(reopened.exitCode, 2);
    EXPECT_NE(reopened.err.find("is the input reopened/results.txt (the host document)"), std::string::npos)
        << reopened.err;
    EXPECT_EQ(Files(), withCopy);
    ExpectNoTemporaryFiles();
    fs::permissions(folder / "ro", fs::perms::owner_all);
}

// --- Failed writes ---

// A file-size limit (ulimit -f, in 512-byte blocks) below one output's size makes that output fail: exit
// 1, "cannot write FILE: File too large", the earlier files byte for byte as they were, no temporary file.
TEST_F(OutputSafetyTest, AWriteThatFailsLeavesTheEarlierFileOfEachKind)
{
    WriteRecord("t", 600, 250);
    struct Case {
        const char* kind;
        std::vector<std::string> args;
        std::string file; // the output that fails
    };
    const std::vector<std::string> table{"view", "t.hea", "--view", "table", "--size", "40x40", "--png", "small.png"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = table;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Case cases[] = {
        {"PNG", {"view", "t.hea", "--view", "averaging", "--png", "a.png"}, "a.png"},
        {"PDF", {"print", "t.hea", "--view", "table", "--pdf", "t.pdf"}, "t.pdf"},
        {"copied text", with({"--select-all", "--copy", "copy.txt"}), "copy.txt"},
        {"CSV export", with({"--export", "e.csv"}), "e.csv"},
        {"text export", with({"--export", "e.txt"}), "e.txt"},
        {"Ledgerix", with({"--select-all", "--add-to-ledgerix", "--output", "lx"}), "lx/ledgerix.csv"},
        {"picture series", {"sample", "t.hea", "--output", "s", "--view", "qt-rr", "--png", "s.png", "--every", "30"},
         "s-0001.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ProgramRun first = Cardivue(c.args);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const std::uintmax_t size = fs::file_size(folder / c.file);
        // Every other file of the run fits under the limit.
        const std::uintmax_t blocks = (size - 1) / 512;
        ASSERT_GT(blocks, 0u) << c.file << " has " << size << " bytes";
        const watch::Snapshot before = Files();
        const ProgramRun run = Cardivue(c.args, "ulimit -f " + std::to_string(blocks) + "; ");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("cannot write " + c.file + ": File too large"), std::string::npos) << run.err;
        EXPECT_EQ(Files(), before);
        ExpectNoTemporaryFiles();
    }
}

// --- Interrupts ---

// Ctrl-C while a long table prints, while `view --copy` runs and while `sample --every` writes its series;
// SIGTERM and SIGHUP while `analyse` analyses and while it writes its outputs: 128 + the signal, the
// earlier outputs as they were, no temporary file. Each signal goes when the run shows it is at that
// step: its first temporary output exists, or it has the recording open.
TEST_F(OutputSafetyTest, ASignalEndsTheRunWithItsCodeAndLeavesTheEarlierOutputs)
{
    WriteRecord("long", 3600, 250);
    WriteRecord("short", 60, 250);
    const std::vector<std::string> analyse{"analyse", "long.hea", "--output", "out", "--save", "doc.cvd",
                                           "--calc-channel", "RR Interval=rr.csv"};
    struct Case {
        const char* what;
        std::vector<std::string> earlier; // the run that wrote the earlier outputs
        std::vector<std::string> args;
        int signal;
        bool atTemporary; // signal once a temporary output exists, else once the recording is open
    };
    const Case cases[] = {
        {"print of a long table", {"print", "short.hea", "--view", "table", "--pdf", "t.pdf"},
         {"print", "long.hea", "--view", "table", "--pdf", "t.pdf"}, SIGINT, true},
        {"view --copy",
         {"view", "short.hea", "--view", "table", "--select-all", "--copy", "c.txt", "--png", "c.png"},
         {"view", "long.hea", "--view", "table", "--select-all", "--copy", "c.txt", "--png", "c.png"}, SIGINT, false},
        {"sample --every",
         {"sample", "short.hea", "--output", "s", "--view", "qt-rr", "--png", "s.png", "--every", "10"},
         {"sample", "long.hea", "--output", "s", "--view", "qt-rr", "--png", "s.png", "--every", "600"}, SIGINT, true},
        {"analyse, SIGTERM",
         {"analyse", "short.hea", "--output", "out", "--save", "doc.cvd", "--calc-channel", "RR Interval=rr.csv"},
         analyse, SIGTERM, true},
        {"analyse, SIGHUP",
         {"analyse", "short.hea", "--output", "out", "--save", "doc.cvd", "--calc-channel", "RR Interval=rr.csv"},
         analyse, SIGHUP, true},
        {"analyse, SIGTERM during the analysis",
         {"analyse", "short.hea", "--output", "out", "--save", "doc.cvd", "--calc-channel", "RR Interval=rr.csv"},
         analyse, SIGTERM, false},
        {"analyse, SIGHUP during the analysis",
         {"analyse", "short.hea", "--output", "out", "--save", "doc.cvd", "--calc-channel", "RR Interval=rr.csv"},
         analyse, SIGHUP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun earlier = Cardivue(c.earlier);
        ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
        const watch::Snapshot before = Files();
        std::string err;
        const int status = RunSignalled(
            c.args, c.signal,
            [&](pid_t pid) { return c.atTemporary ? TemporaryExists() : watch::HasOpen(pid, folder / "long.dat"); },
            err);
        ASSERT_TRUE(WIFEXITED(status)) << watch::StatusText(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << err;
        EXPECT_NE(err.find("cardivue: interrupted"), std::string::npos) << err;
        EXPECT_EQ(Files(), before);
        ExpectNoTemporaryFiles();
    }
}

// --- Series, races, settings ---

// A shorter series replaces a longer one whole: no picture of the older series is left beyond the new count.
// A step shorter than a sample, or a series of more than 100,000 pictures, is a usage error.
TEST_F(OutputSafetyTest, APictureSeriesIsOneOutputSet)
{
    WriteRecord("t", 60, 250);
    const std::vector<std::string> sample{"sample", "t.hea", "--output", "s", "--view", "qt-rr", "--png", "s.png"};
    auto every = [&](const std::string& seconds) {
        std::vector<std::string> args = sample;
        args.insert(args.end(), {"--every", seconds});
        return args;
    };
    ASSERT_EQ(Cardivue(every("10")).exitCode, 0);
    EXPECT_TRUE(fs::exists(folder / "s-0006.png"));
    ASSERT_EQ(Cardivue(every("25")).exitCode, 0);
    EXPECT_TRUE(fs::exists(folder / "s-0002.png"));
    for (const char* stale : {"s-0003.png", "s-0004.png", "s-0005.png", "s-0006.png"})
        EXPECT_FALSE(fs::exists(folder / stale)) << stale;
    const watch::Snapshot before = Files();
    struct Case {
        std::string seconds;
        std::string message;
    };
    const Case cases[] = {
        {"0.001", "--every: 0.001 s is shorter than the recording's sample interval (0.004 s)"},
        {"1e-308", "--every: 1e-308 s is shorter than the recording's sample interval (0.004 s)"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Cardivue(every(c.seconds));
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Try 'cardivue sample --help'."), std::string::npos) << run.err;
    }
    WriteRecord("slow", 500, 250); // 125,000 samples of 4 ms
    const ProgramRun many = Cardivue({"sample", "slow.hea", "--view", "qt-rr", "--png", "m.png", "--every", "0.004"});
    EXPECT_EQ(many.exitCode, 2);
    EXPECT_NE(many.err.find("--every: 0.004 s makes 125000 pictures of the recording's 500 s; at most 100000"),
              std::string::npos)
        << many.err;
    EXPECT_EQ(Files().size(), before.size() + 2) << "only the new record";
}

// Two runs writing one picture at once end with one complete picture, equal to either run's.
TEST_F(OutputSafetyTest, TwoRunsWritingOnePictureLeaveOneOfTheirPictures)
{
    WriteRecord("t", 20, 250);
    const std::vector<std::string> args{"view", "t.hea", "--view", "averaging", "--png", "p.png"};
    ASSERT_EQ(Cardivue({"view", "t.hea", "--view", "averaging", "--png", "alone.png"}).exitCode, 0);
    const watch::FileDigest alone = watch::DigestOf(folder / "alone.png");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        watch::Child first(CARDIVUE_PROGRAM, args, folder, folder / "first.txt");
        watch::Child second(CARDIVUE_PROGRAM, args, folder, folder / "second.txt");
        EXPECT_EQ(watch::StatusText(first.Wait()), "exit 0") << first.Err();
        EXPECT_EQ(watch::StatusText(second.Wait()), "exit 0") << second.Err();
        EXPECT_EQ(watch::DigestOf(folder / "p.png"), alone);
        ExpectNoTemporaryFiles();
        fs::remove(folder / "p.png");
    }
}

// `view` and `print` take the Settings dialog's options as `analyse` and `sample` do: the QT/RR plot of
// a maximum RT of 600 ms is the one sampling with it ends on, and not the one of the default settings.
TEST_F(OutputSafetyTest, ViewTakesTheSettingsSampleTakes)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string record = (testdata::Folder() / "100.hea").string();
    ASSERT_EQ(Cardivue({"view", record, "--view", "qt-rr", "--set", "max-rt=600", "--png", "view.png"}).exitCode, 0);
    ASSERT_EQ(Cardivue({"sample", record, "--set", "max-rt=600", "--view", "qt-rr", "--png", "sample.png"}).exitCode,
              0);
    ASSERT_EQ(Cardivue({"view", record, "--view", "qt-rr", "--png", "default.png"}).exitCode, 0);
    EXPECT_EQ(watch::DigestOf(folder / "view.png"), watch::DigestOf(folder / "sample.png"));
    EXPECT_NE(watch::DigestOf(folder / "view.png"), watch::DigestOf(folder / "default.png"));
    const ProgramRun print = Cardivue({"print", record, "--view", "qt-rr", "--preset", "Rat", "--pdf", "rat.pdf"});
    EXPECT_EQ(print.exitCode, 0) << print.err;
}

// Usage errors of every command point to the command's own help.
TEST_F(OutputSafetyTest, UsageErrorsPointToTheCommandsHelp)
{
    WriteRecord("t", 20, 250);
    const std::vector<std::string> cases[] = {
        {"analyse", "--bogus"}, {"sample", "t.hea", "--bogus"}, {"open"},     {"view", "--view", "nothing"},
        {"print", "--bogus"},   {"show", "--bogus"},            {"sample", "t.hea", "--rate", "250"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProgramRun run = Cardivue(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("\nTry 'cardivue " + args[0] + " --help'.\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("commands:"), std::string::npos) << run.err;
    }
}

} // namespace
