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

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// --- The commit: names, backups, failed renames, signals ---

// The analysis whose four outputs the commit tests replace, in the order they are renamed.
std::vector<std::string> AnalyseAll(const std::string& record)
{
    return {"analyse", record + ".hea", "--output", "out", "--save", "doc.cvd", "--calc-channel", "RR Interval=rr.csv"};
}

// The program under /bin/sh: script runs first, then "$0" "$@" (the program and its arguments).
std::vector<std::string> UnderShell(const std::string& script, std::vector<std::string> args)
{
    std::vector<std::string> all{"-c", script, CARDIVUE_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// An environment variable of the test hooks for the children started while it lives.
class HookEnvironment {
public:
    explicit HookEnvironment(const std::string& hooks) { ::setenv("CARDIVUE_TEST_FILES", hooks.c_str(), 1); }
    ~HookEnvironment() { ::unsetenv("CARDIVUE_TEST_FILES"); }
    HookEnvironment(const HookEnvironment&) = delete;
    HookEnvironment& operator=(const HookEnvironment&) = delete;
};

// A symbolic link planted at every name a run could give its temporary files and backups (their random
// part fixed by the test hook) redirects no writer: the run refuses the name with "File exists", the
// links and the file they point to stay as they were. With the random part the run draws other names,
// writes every output and leaves the links.
TEST_F(OutputSafetyTest, ALinkAtEveryNameTheRunCouldUseRedirectsNoWriter)
{
    WriteRecord("t", 20, 250);
    fs::create_directory(folder / "out");
    Write("victim", "the victim's bytes");
    struct Case {
        const char* writer;
        std::vector<std::string> args;
        std::vector<std::string> outputs;
        bool backupsOnly; // links at the backup names only, over outputs an earlier run wrote
        std::string message;
    };
    const std::string results = (folder / "out" / "results.txt").string();
    const Case cases[] = {
        {"PNG", {"view", "t.hea", "--view", "averaging", "--png", "p.png"}, {"p.png"}, false,
         "cannot write p.png: File exists"},
        {"PDF", {"print", "t.hea", "--view", "qt-rr", "--pdf", "t.pdf"}, {"t.pdf"}, false,
         "cannot write t.pdf: File exists"},
        {"the module's export",
         {"view", "t.hea", "--view", "table", "--export", "e.csv", "--png", "p.png"}, {"e.csv", "p.png"}, false,
         "cannot write e.csv: File exists"},
        {"the module's results and the program's streams", AnalyseAll("t"),
         {"out/results.txt", "out/comments.csv", "doc.cvd", "rr.csv"}, false,
         "cannot write " + results + ": File exists"},
        {"the backups", AnalyseAll("t"), {"out/results.txt", "out/comments.csv", "doc.cvd", "rr.csv"}, true,
         "cannot replace " + results + ": cannot keep the earlier file (File exists); the earlier files were kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        if (c.backupsOnly) {
            ASSERT_EQ(Cardivue(c.args).exitCode, 0);
        }
        std::vector<fs::path> links;
        for (const std::string& output : c.outputs) {
            const fs::path path = folder / output;
            for (const char* kind : {".tmp-7-000000", ".old-7-000000"}) {
                if (c.backupsOnly && std::string(kind) == ".tmp-7-000000")
                    continue;
                links.push_back(path.parent_path() / (path.stem().string() + kind + path.extension().string()));
                fs::create_symlink(folder / "victim", links.back());
            }
        }
        const watch::Snapshot before = Files();
        const ProgramRun refused = Cardivue(c.args, "CARDIVUE_TEST_FILES=fixed-names,pid=7 ");
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        EXPECT_EQ(Files(), before);
        const ProgramRun drawn = Cardivue(c.args, "CARDIVUE_TEST_FILES=pid=7 ");
        EXPECT_EQ(drawn.exitCode, 0) << drawn.err;
        EXPECT_EQ(ReadFile(folder / "victim"), "the victim's bytes");
        for (const fs::path& link : links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            fs::remove(link);
        }
        for (const std::string& output : c.outputs)
            EXPECT_TRUE(fs::is_regular_file(folder / output)) << output;
        ExpectNoTemporaryFiles();
    }
}

// Two runs whose temporary names carry one process id (as in two PID namespaces) into one folder at once:
// each ends with 0 and the folder holds the whole set of one of them, never results of one record beside
// comments of the other.
TEST_F(OutputSafetyTest, TwoRunsSharingAProcessIdNeverLeaveAMixedSet)
{
    WriteRecord("a", 20, 250);
    WriteRecord("b", 30, 250);
    auto run = [](const std::string& record, const std::string& output) {
        return std::vector<std::string>{"analyse", record + ".hea", "--output", output};
    };
    ASSERT_EQ(Cardivue(run("a", "ra")).exitCode, 0);
    ASSERT_EQ(Cardivue(run("b", "rb")).exitCode, 0);
    using Set = std::pair<watch::FileDigest, watch::FileDigest>;
    auto set = [&](const std::string& output) {
        return Set{watch::DigestOf(folder / output / "results.txt"), watch::DigestOf(folder / output / "comments.csv")};
    };
    const Set a = set("ra");
    const Set b = set("rb");
    ASSERT_NE(a.first, b.first);
    const HookEnvironment samePid("pid=1");
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        watch::Child first(CARDIVUE_PROGRAM, run("a", "out"), folder, folder / "first.txt");
        watch::Child second(CARDIVUE_PROGRAM, run("b", "out"), folder, folder / "second.txt");
        EXPECT_EQ(watch::StatusText(first.Wait()), "exit 0") << first.Err();
        EXPECT_EQ(watch::StatusText(second.Wait()), "exit 0") << second.Err();
        const Set written = set("out");
        EXPECT_TRUE(written == a || written == b) << "a mixed set";
        ExpectNoTemporaryFiles();
        fs::remove_all(folder / "out");
    }
}

// A rename failing at each position of the commit (the test hook fails the N-th rename with ENOSPC):
// exit 1 naming that output and saying the earlier files were kept, every earlier file byte for byte as
// it was, no temporary file or backup left. Likewise for a picture series.
TEST_F(OutputSafetyTest, ARenameFailingAtAnyPositionKeepsEveryEarlierFile)
{
    WriteRecord("a", 20, 250);
    WriteRecord("b", 30, 250);
    ASSERT_EQ(Cardivue(AnalyseAll("a")).exitCode, 0);
    const std::vector<std::string> series{"sample", "b.hea", "--output", "s", "--view", "qt-rr", "--png", "s.png",
                                          "--every", "5"};
    std::vector<std::string> earlierSeries = series;
    earlierSeries[1] = "a.hea";
    ASSERT_EQ(Cardivue(earlierSeries).exitCode, 0);
    const watch::Snapshot before = Files();
    struct Case {
        std::vector<std::string> args;
        int rename;
        std::string output;
    };
    const std::string out = (folder / "out").string();
    const Case cases[] = {
        {AnalyseAll("b"), 1, out + "/results.txt"},
        {AnalyseAll("b"), 2, out + "/comments.csv"},
        {AnalyseAll("b"), 3, "doc.cvd"},
        {AnalyseAll("b"), 4, "rr.csv"},
        {series, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args[0] << ", rename " << c.rename);
        const ProgramRun run =
            Cardivue(c.args, "CARDIVUE_TEST_FILES=fail-rename=" + std::to_string(c.rename) + ":" +
                                 std::to_string(ENOSPC) + " ");
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("cannot replace " + c.output), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": No space left on device; the earlier files were kept"), std::string::npos)
            << run.err;
        EXPECT_EQ(Files(), before);
        ExpectNoTemporaryFiles();
        EXPECT_EQ(watch::FilesNamed(folder, ".old-"), "");
    }
    // Without the failure every output is new.
    ASSERT_EQ(Cardivue(AnalyseAll("b")).exitCode, 0);
    for (const char* file : {"out/results.txt", "out/comments.csv", "doc.cvd", "rr.csv"})
        EXPECT_NE(watch::DigestOf(folder / file), before.at(folder / file)) << file;
}

// A signal once the renames began (the test hook waits before the second rename until the signal is
// noted) lets the commit finish: every output new, "Wrote:" printed, exit 0 and no "interrupted".
TEST_F(OutputSafetyTest, ASignalDuringTheRenamesLetsTheCommitFinish)
{
    WriteRecord("a", 20, 250);
    WriteRecord("b", 30, 250);
    std::vector<std::string> reference = AnalyseAll("b");
    reference[3] = "ref";
    ASSERT_EQ(Cardivue(reference).exitCode, 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(Cardivue(AnalyseAll("a")).exitCode, 0);
        fs::remove(folder / "stderr.txt");
        const watch::Snapshot before = Files();
        const HookEnvironment pause("pause-rename=2");
        std::string err;
        const int status = RunSignalled(
            AnalyseAll("b"), signal,
            [&](pid_t) { return ReadFile(folder / "stderr.txt").find("before rename 2") != std::string::npos; }, err);
        EXPECT_EQ(watch::StatusText(status), "exit 0") << err;
        EXPECT_EQ(err.find("interrupted"), std::string::npos) << err;
        for (const char* file : {"results.txt", "comments.csv"})
            EXPECT_EQ(watch::DigestOf(folder / "out" / file), watch::DigestOf(folder / "ref" / file)) << file;
        for (const char* file : {"doc.cvd", "rr.csv"})
            EXPECT_NE(watch::DigestOf(folder / file), before.at(folder / file)) << file;
        ExpectNoTemporaryFiles();
    }
}

// Signals the caller ignored stay ignored: under `trap '' INT HUP TERM` and under nohup the run that
// gets them once its recording is open goes on and writes its outputs.
TEST_F(OutputSafetyTest, SignalsTheCallerIgnoredStayIgnored)
{
    WriteRecord("long", 3600, 250);
    struct Case {
        const char* what;
        std::string script;
        std::vector<int> signals;
    };
    const Case cases[] = {
        {"trap", "trap '' INT HUP TERM; exec \"$0\" \"$@\"", {SIGINT, SIGHUP, SIGTERM}},
        {"nohup", "exec nohup \"$0\" \"$@\"", {SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "out");
        watch::Child child("/bin/sh", UnderShell(c.script, {"analyse", "long.hea", "--output", "out"}), folder,
                           folder / "stderr.txt");
        ASSERT_TRUE(child.WaitUntil([&] { return watch::HasOpen(child.Pid(), folder / "long.dat"); }))
            << child.Err();
        for (const int signal : c.signals)
            kill(child.Pid(), signal);
        EXPECT_EQ(watch::StatusText(child.Wait()), "exit 0") << child.Err();
        EXPECT_TRUE(fs::exists(folder / "out" / "comments.csv"));
    }
}

// Standard output closed, or a pipe nobody reads, and standard error a pipe nobody reads while the
// outputs are written: a failed write to standard output is exit 1 (the outputs are written, none of them
// got the summary), SIGPIPE ends the run as the other signals do with 141 and no temporary file left.
TEST_F(OutputSafetyTest, AClosedOrBrokenStandardOutputEndsTheRunAsTold)
{
    WriteRecord("t", 600, 250);
    const std::vector<std::string> analyse{"analyse", "t.hea", "--output", "out"};
    ASSERT_EQ(Cardivue({"analyse", "t.hea", "--output", "ref"}).exitCode, 0);

    const ProgramRun closed = Cardivue(analyse, "sh -c '\"$0\" \"$@\" >&-' ");
    EXPECT_EQ(closed.exitCode, 1) << closed.err;
    EXPECT_NE(closed.err.find("cardivue: cannot write the standard output: Bad file descriptor"), std::string::npos)
        << closed.err;
    for (const char* file : {"results.txt", "comments.csv"})
        EXPECT_EQ(watch::DigestOf(folder / "out" / file), watch::DigestOf(folder / "ref" / file)) << file;

    int broken[2];
    ASSERT_EQ(::pipe(broken), 0);
    ::close(broken[0]);
    const std::string fd = std::to_string(broken[1]);
    struct Case {
        const char* what;
        std::string script;
        int exitCode;
        bool written; // the outputs were committed
        std::string err;
    };
    const Case cases[] = {
        {"standard output", "exec \"$0\" \"$@\" >&" + fd, 141, true, ""},
        {"standard output, SIGPIPE ignored", "trap '' PIPE; exec \"$0\" \"$@\" >&" + fd, 1, true,
         "cannot write the standard output: Broken pipe"},
        // The comments fail (File too large) while the results are written: the message goes to the pipe.
        {"standard error during the writes", "ulimit -f 1; exec \"$0\" \"$@\" 2>&" + fd, 141, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "out");
        watch::Child child("/bin/sh", UnderShell(c.script, analyse), folder, folder / "stderr.txt");
        EXPECT_EQ(watch::StatusText(child.Wait()), "exit " + std::to_string(c.exitCode)) << child.Err();
        EXPECT_NE(child.Err().find(c.err), std::string::npos) << child.Err();
        EXPECT_EQ(fs::exists(folder / "out" / "comments.csv"), c.written);
        ExpectNoTemporaryFiles();
    }
    ::close(broken[1]);
}

// Output names as long as the folder takes (the temporary names are shortened), replaced twice, and
// outputs whose absolute paths pass 260 characters (the module's exports and results included) are
// written; a replaced output keeps its mode.
TEST_F(OutputSafetyTest, NamesAsLongAsTheFolderTakesAreWritten)
{
    WriteRecord("t", 20, 250);
    const auto limit = static_cast<std::size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX));
    ASSERT_GE(limit, 255u);
    const std::string name(limit - 4, 'n');
    fs::path deep = "d";
    while ((folder / deep).string().size() < 300)
        deep /= std::string(60, 'd');
    fs::create_directories(folder / deep);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<fs::path> outputs;
    };
    const Case cases[] = {
        {"--png", {"view", "t.hea", "--view", "averaging", "--png", name + ".png"}, {name + ".png"}},
        {"--save", {"analyse", "t.hea", "--output", "out", "--save", name + ".cvd"}, {name + ".cvd"}},
        {"--export", {"view", "t.hea", "--view", "table", "--export", name + ".csv", "--png", "p.png"}, {name + ".csv"}},
        {"a long folder",
         {"analyse", "t.hea", "--output", (folder / deep).string(), "--save", (deep / "doc.cvd").string()},
         {deep / "results.txt", deep / "comments.csv", deep / "doc.cvd"}},
        {"an export in a long folder",
         {"view", "t.hea", "--view", "table", "--export", (deep / "e.csv").string(), "--png", "p.png"},
         {deep / "e.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 2; ++round) {
            const ProgramRun run = Cardivue(c.args);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            for (const fs::path& output : c.outputs)
                EXPECT_GT(fs::file_size(folder / output), 0u) << output;
            ExpectNoTemporaryFiles();
            EXPECT_EQ(watch::FilesNamed(folder, ".old-"), "");
        }
    }
    fs::permissions(folder / deep / "results.txt", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(Cardivue(cases[3].args).exitCode, 0);
    EXPECT_EQ(fs::status(folder / deep / "results.txt").permissions(), fs::perms::owner_read | fs::perms::group_read);
}

// An input the Ledgerix reader cannot read is told with the system's reason, not its library's words.
TEST_F(OutputSafetyTest, AnUnreadableLedgerixIsToldWithTheSystemsReason)
{
    WriteRecord("t", 20, 250);
    fs::create_directory(folder / "lx");
    const ProgramRun run = Cardivue({"view", "t.hea", "--view", "table", "--ledgerix-in", "lx", "--png", "p.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cardivue: cannot read the Ledgerix lx: Is a directory"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder / "p.png"));
    ExpectNoTemporaryFiles();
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
