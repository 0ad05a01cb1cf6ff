// Recordings that change under the program: a signal file that is moved away, truncated or replaced while
// the run reads it ends the run with exit 1 and a message naming the file and what happened, and no output
// of the run is written; a host document whose channel the recording lost is refused when it is opened.
#include "tests/common/ProcessWatch.h"
#include "tests/common/ProgramFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ChangedRecordingTest : public ProgramFixture {
protected:
    // A record of four short segments and a long last one (long.dat: the file the cases change), so that
    // the run still reads it well after the test has seen it open.
    void WriteSegments()
    {
        constexpr int kRate = 250;
        std::string header = "rec/5 1 250 " + std::to_string(4 * 10 * kRate + kLongSeconds * kRate) + "\n";
        for (int s = 1; s <= 4; ++s) {
            const std::string name = "g" + std::to_string(s);
            WriteRecord(name, 10, kRate);
            header += name + " " + std::to_string(10 * kRate) + "\n";
        }
        WriteRecord("long", kLongSeconds, kRate);
        header += "long " + std::to_string(kLongSeconds * kRate) + "\n";
        Write("rec.hea", header);
    }

    static constexpr int kLongSeconds = 24000; // 6,000,000 samples
};

} // namespace

TEST_F(ChangedRecordingTest, ASegmentFileChangedWhileItIsReadEndsTheRunAndWritesNothing)
{
    WriteSegments();
    const ProgramRun earlier = Cardivue({"analyse", "rec.hea", "--output", "out"});
    ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
    const watch::Snapshot before = watch::SnapshotOf(folder / "out");
    const fs::path file = folder / "long.dat";
    const std::uintmax_t size = fs::file_size(file);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::string reason;
    };
    const Case cases[] = {
        {"moved away", [&] { fs::rename(file, folder / "long.away"); }, "No such file or directory"},
        {"truncated to half", [&] { fs::resize_file(file, size / 2); },
         "its size changed from " + std::to_string(size) + " to " + std::to_string(size / 2) + " bytes"},
        {"replaced by a copy",
         [&] {
             fs::copy_file(file, folder / "long.new");
             fs::rename(folder / "long.new", file);
         },
         "another file has taken its name"},
    };
    // Both ways of reading the recording: the analysis of its range and the playing of its samples.
    for (const char* command : {"analyse", "sample"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + ": " + c.what);
            const std::vector<std::string> args{command, "rec.hea", "--output", "out"};
            WriteRecord("long", kLongSeconds, 250);
            watch::Child child(CARDIVUE_PROGRAM, args, folder, folder / "stderr.txt");
            if (!child.WaitUntil([&] { return watch::HasOpen(child.Pid(), file); })) {
                ADD_FAILURE() << "the run ended (" << watch::StatusText(child.Wait()) << ") before it opened "
                              << file << ": " << child.Err();
                continue;
            }
            c.change();
            const int status = child.Wait();
            const std::string err = child.Err();
            ASSERT_TRUE(WIFEXITED(status)) << watch::StatusText(status);
            EXPECT_EQ(WEXITSTATUS(status), 1) << err;
            EXPECT_EQ(err, "cardivue: cannot read long.dat: it changed or went away while it was read (" + c.reason +
                               ")\n");
            EXPECT_EQ(watch::SnapshotOf(folder / "out"), before);
            EXPECT_EQ(watch::FilesNamed(folder, ".tmp-"), "");
            fs::remove(folder / "long.away");
        }
    }
}

// A host document whose ECG document analyses a channel that its recording no longer has is refused when
// it is opened, naming the channel, before any output is made; one whose channel is still there opens.
TEST_F(ChangedRecordingTest, AModuleDocumentWhoseChannelTheRecordingLacksIsRefused)
{
    // Beats in both columns; the recording loses its second column after the documents are saved.
    std::string twoColumns = "a,b\n";
    std::string oneColumn = "a\n";
    for (int i = 0; i < 30 * 500; ++i) {
        const double phase = std::fmod(i / 500.0, 0.8) - 0.3;
        const std::string value = std::to_string(std::exp(-phase * phase / 0.0002));
        twoColumns += value + "," + value + "\n";
        oneColumn += value + "\n";
    }
    Write("rec.csv", twoColumns);
    for (const char* channel : {"0", "1"}) {
        const ProgramRun saved = Cardivue({"analyse", "rec.csv", "--rate", "500", "--channel", channel, "--save",
                                           std::string("ch") + channel + ".hdoc", "--output", "saved"});
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
    }
    Write("rec.csv", oneColumn);

    struct Case {
        const char* document;
        int exitCode;
        std::string err; // a part of standard error; empty: none
    };
    const Case cases[] = {
        {"ch1.hdoc", 1,
         "cardivue: ch1.hdoc: the ECG document analyses channel 1, which the recording " +
             (folder / "rec.csv").string() + " does not have (it has 1 channel)\n"},
        {"ch0.hdoc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        fs::remove_all(folder / "out");
        const ProgramRun run = Cardivue({"open", c.document, "--output", "out"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode != 0) {
            EXPECT_EQ(run.err, c.err);
            EXPECT_FALSE(fs::exists(folder / "out"));
        } else {
            EXPECT_NE(run.out.find("Channel:   0"), std::string::npos) << run.out;
            EXPECT_TRUE(fs::exists(folder / "out" / "results.txt"));
        }
    }
}
