// What a user analysed comes back unchanged: host documents reopen a recording as it was analysed (a CSV
// file's rate, blocks sampled into the document), damaged module streams and stored paths are refused,
// and a save whose module stream could not be written keeps the previous file.
#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/HostDocumentFile.h"
#include "host/recording/CsvRecording.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kEcgClass[] = "{A211E67D-81FD-44F7-8E7D-D0FBBFF972E2}";

class IntegrityTest : public ProgramFixture {
protected:
    // A CSV file of one column and no time column: an R wave of 1 mV every 0.8 s at rate Hz.
    fs::path WriteCsv(const std::string& name, double seconds, double rate) const
    {
        std::string text = "ECG\n";
        const auto samples = static_cast<size_t>(seconds * rate);
        for (size_t i = 0; i < samples; ++i) {
            const double phase = std::fmod(static_cast<double>(i) / rate, 0.8) - 0.3;
            text += std::to_string(std::exp(-phase * phase / 0.0002)) + "\n";
        }
        return Write(name, text);
    }

    // Analyses the CSV file at 500 Hz into saved/ and saves doc.hdoc.
    void AnalyseAndSave()
    {
        WriteCsv("one.csv", 30, 500);
        const ProgramRun run =
            Cardivue({"analyse", "one.csv", "--rate", "500", "--save", "doc.hdoc", "--output", "saved"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        contents = cli::ReadHostDocumentFile(folder / "doc.hdoc");
        ASSERT_EQ(contents.documents.size(), 1u);
    }

    void ExpectSameOutputs(const std::string& output) const
    {
        EXPECT_EQ(ReadFile(folder / output / "results.txt"), ReadFile(folder / "saved" / "results.txt"));
        EXPECT_EQ(ReadFile(folder / output / "comments.csv"), ReadFile(folder / "saved" / "comments.csv"));
    }

    cli::HostDocumentContents contents;
};

TEST_F(IntegrityTest, ACsvFileAnalysedAtAGivenRateReopensAtThatRate)
{
    AnalyseAndSave();
    ASSERT_TRUE(contents.recordingRate.has_value());
    EXPECT_EQ(*contents.recordingRate, 500.0);
    EXPECT_NE(ReadFile(folder / "saved" / "comments.csv").find("RR = 0.8 s"), std::string::npos);
    const ProgramRun run = Cardivue({"open", "doc.hdoc", "--output", "again"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectSameOutputs("again");
}

TEST_F(IntegrityTest, OlderFormatVersionsStillOpen)
{
    AnalyseAndSave();
    struct Case {
        uint32_t version;
        bool keepCheck;
    };
    for (const Case c : {Case{3, true}, Case{2, false}}) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        cli::HostDocumentContents older = contents;
        older.recordingRate.reset();
        if (!c.keepCheck)
            older.recordingCheck.reset();
        std::string bytes = cli::EncodeHostDocument(older);
        bytes[8] = static_cast<char>(c.version);
        Write("old.hdoc", bytes);
        // Without the rate, the file is read at the default rate, as these versions did, and the user is told.
        const ProgramRun run = Cardivue({"open", "old.hdoc", "--output", "old"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("warning: old.hdoc: this format version " + std::to_string(c.version) +
                               " document does not keep the sample rate of " + (folder / "one.csv").string() +
                               ", which has no time column; it is read at 1000 Hz"),
                  std::string::npos)
            << run.err;
    }
    // A WFDB record sets its own rate: an older document of one opens without a word.
    const std::string header = "w 1 500 15000\nw.dat 16 200 16 0 0 0 0 ECG\n";
    Write("w.hea", header);
    Write("w.dat", std::string(30000, '\0'));
    ASSERT_EQ(Cardivue({"analyse", "w.hea", "--save", "w.hdoc", "--output", "w"}).exitCode, 0);
    std::string bytes = ReadFile(folder / "w.hdoc");
    bytes[8] = 3;
    Write("w3.hdoc", bytes);
    const ProgramRun run = Cardivue({"open", "w3.hdoc", "--output", "w3"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("sample rate"), std::string::npos) << run.err;
}

TEST_F(IntegrityTest, AModuleStreamCutByAByteIsRefusedAndOneWithMoreBytesOpens)
{
    AnalyseAndSave();
    // The section's checksum is computed anew: only the module's reading can find the damage.
    cli::HostDocumentContents cut = contents;
    cut.documents[0].bytes.pop_back();
    Write("cut.hdoc", cli::EncodeHostDocument(cut));
    const ProgramRun refused = Cardivue({"open", "cut.hdoc", "--output", "cut"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(std::string("cut.hdoc: the document of class ") + kEcgClass +
                               " read past the end of its stream"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(folder / "cut" / "results.txt"));

    // What a newer module adds after the record is left unread by this one.
    cli::HostDocumentContents newer = contents;
    newer.documents[0].bytes.insert(newer.documents[0].bytes.end(), 64, 0x5A);
    Write("newer.hdoc", cli::EncodeHostDocument(newer));
    const ProgramRun opened = Cardivue({"open", "newer.hdoc", "--output", "newer"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    ExpectSameOutputs("newer");
}

TEST_F(IntegrityTest, AStoredRecordingPathTheSystemCannotTakeIsDamage)
{
    AnalyseAndSave();
    struct Case {
        const char* what;
        std::string path;
        const char* problem;
    };
    const Case cases[] = {
        // The part before the NUL names a file that exists.
        {"a NUL", (folder / "one.csv").string() + std::string(1, '\0') + ".hea", "holds a NUL character"},
        {"too long", "/" + std::string(100000, 'a'), "is 100001 bytes long; the system allows 4095"},
        {"a name too long", (folder / std::string(300, 'n')).string(), "has a name of 300 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cli::HostDocumentContents damaged = contents;
        damaged.recording = c.path;
        Write("bad.hdoc", cli::EncodeHostDocument(damaged));
        const ProgramRun run = Cardivue({"open", "bad.hdoc", "--output", "bad"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("bad.hdoc: section 'RECD': the recording's path '"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
        EXPECT_LT(run.err.size(), 400u) << "the path is echoed cut";
        EXPECT_FALSE(fs::exists(folder / "bad" / "results.txt"));
    }
}

// The stream a document saves into refuses a write (a full medium): the save fails and the file saved
// before stays as it was.
TEST_F(IntegrityTest, ASaveWhoseModuleStreamWriteIsRefusedKeepsThePreviousFile)
{
    const fs::path csv = WriteCsv("one.csv", 10, 500);
    const fs::path file = folder / "doc.hdoc";
    cli::CardivueSession session;
    session.LoadModule(cli::ProgramFolder() / "Cardivue.zfwext");
    session.OpenRecording(std::make_shared<hostrec::Recording>(hostrec::ReadCsvRecording(csv, 1.0 / 500)));
    session.OpenEcgDocument();
    session.RunMenuCommand(L"Cardivue|A&nalyze Channel");
    session.Host().Save(file, csv, 500.0);
    const std::string saved = ReadFile(file);
    ASSERT_FALSE(saved.empty());

    session.Host().SetStreamWriteLimit(16);
    try {
        session.Host().Save(file, csv, 500.0);
        FAIL() << "saved";
    } catch (const cli::CliError& error) {
        EXPECT_NE(std::string(error.what()).find(std::string("the document of class ") + kEcgClass +
                                                 " could not save its stream"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ReadFile(file), saved);
}

// A block of 2^31 + 10^6 samples cannot be counted by the analysis: every command that opens a recording
// refuses it at once, from the header alone (its signal file is empty and never read), and the generated
// recording's options cannot ask for one.
TEST_F(IntegrityTest, ABlockLongerThanTheAnalysisCountsIsRefusedByEveryCommand)
{
    AnalyseAndSave();
    const std::string length = "2148483648 samples per signal (5968010.133 s at 360 Hz) in one block; the analysis "
                               "takes at most 2147483647 samples per block";
    Write("big.hea", "big 1 360 2148483648\nbig.dat 16 200 16 0 0 0 0 ECG\n");
    Write("big.dat", "");
    cli::HostDocumentContents onBig = contents;
    onBig.recording = folder / "big.hea";
    onBig.recordingRate.reset();
    Write("big.hdoc", cli::EncodeHostDocument(onBig));
    XvfbServer server;
    ASSERT_FALSE(server.Display().empty());
    struct Case {
        std::vector<std::string> args;
        std::string shellFirst;
        std::string message;
    };
    const std::string refused = "cardivue: cannot read the recording: big.hea: the record holds " + length;
    const Case cases[] = {
        {{"analyse", "big.hea"}, "", refused},
        {{"sample", "big.hea"}, "", refused},
        {{"view", "big.hea", "--view", "rr-time", "--png", "v.png"}, "", refused},
        {{"print", "big.hea", "--view", "rr-time", "--pdf", "v.pdf"}, "", refused},
        {{"open", "big.hdoc"}, "", "cardivue: big.hdoc: cannot read the recording: big.hea: the record holds " + length},
        {{"show", "big.hea"}, "DISPLAY=" + server.Display() + " ", refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const ProgramRun run = Cardivue(c.args, c.shellFirst);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(folder / "cardivue-out" / "results.txt"));
    }

    const ProgramRun generated = Cardivue({"analyse", "--duration", "214749", "--rate", "10000"});
    EXPECT_EQ(generated.exitCode, 2);
    EXPECT_NE(generated.err.find("cardivue: --duration and --rate: 214749 s at 10000 Hz make 2147490000 samples in "
                                 "one block; the analysis takes at most 2147483647 samples per block (at 10000 "
                                 "Hz, at most 214748.3647 s)"),
              std::string::npos)
        << generated.err;
}

// A record of more segments than the process may have files open: each segment's signal file is open only
// while it is read.
TEST_F(IntegrityTest, ARecordOfManySegmentsIsAnalysedUnderALowOpenFileLimit)
{
    constexpr int kSegments = 1100;
    constexpr int kRate = 250;
    constexpr int kSamples = 5 * kRate;
    const std::string data = BeatSamples(5, kRate);
    std::string header = "multi/" + std::to_string(kSegments) + " 1 " + std::to_string(kRate) + " " +
                         std::to_string(kSegments * kSamples) + "\n";
    for (int s = 0; s < kSegments; ++s) {
        const std::string name = "s" + std::to_string(s);
        Write(name + ".dat", data);
        Write(name + ".hea", name + " 1 " + std::to_string(kRate) + " " + std::to_string(kSamples) + "\n" + name +
                                 ".dat 16 200 16 0 0 0 0 ECG\n");
        header += name + " " + std::to_string(kSamples) + "\n";
    }
    Write("multi.hea", header);
    const ProgramRun run = Cardivue({"analyse", "multi.hea"}, "ulimit -n 256; ");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Recording: multi (1 channel, 1100 blocks, 1375000 samples per channel)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(ReadFile(folder / "cardivue-out" / "comments.csv").find("1099,"), std::string::npos)
        << "the last segment is analysed";
}

// Losses the module keeps quiet about are told, each with what happened and what to change.
TEST_F(IntegrityTest, QuietLossesAreTold)
{
    // Two channels, the second one carrying the beats; the Ledgerix filled up to 10 rows before its end (the
    // table goes after an empty row).
    std::string twoChannels = "flat,beats\n";
    for (int i = 0; i < 30 * 500; ++i) {
        const double phase = std::fmod(i / 500.0, 0.8) - 0.3;
        twoChannels += "0," + std::to_string(std::exp(-phase * phase / 0.0002)) + "\n";
    }
    Write("two.csv", twoChannels);
    std::string ledgerix;
    for (int row = 0; row < 16373; ++row)
        ledgerix += "row " + std::to_string(row) + "\r\n";
    Write("ledgerix.csv", ledgerix);
    ASSERT_EQ(Cardivue({"analyse", "two.csv", "--rate", "500", "--channel", "1", "--save", "two.hdoc", "--output",
                        "two"})
                  .exitCode,
              0);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string err; // a part of standard error
        std::string out; // a part of standard output
    };
    const Case cases[] = {
        {"the Ledgerix full",
         {"view", "--view", "table", "--png", "t.png", "--add-to-ledgerix", "--ledgerix-in", "ledgerix.csv"},
         0,
         // The table's title and 22 averages; the 9 rows left in the Ledgerix take the first 9.
         "cardivue: warning: Add to Ledgerix: the Ledgerix is full (16383 rows): 14 of the table's 23 rows were not "
         "added (start from an emptier Ledgerix with --ledgerix-in, or add fewer rows)",
         "Ledgerix:"},
        {"the band-pass refused at the rate",
         {"analyse", "--set", "qrs-width=5"},
         0,
         "cardivue: warning: no beats found in channel 0 of the generated recording: the host refused the detector's "
         "band-pass filter (Narrowbandpass at 1:12: the upper frequency 260 Hz is not below the Nyquist frequency "
         "250 Hz); its band is set by the QRS width (--set qrs-width): at 500 Hz the QRS width must be more than "
         "5.2 ms",
         "Beats:     0"},
        {"the band-pass refused at 0.001 Hz",
         {"analyse", "--rate", "0.001", "--duration", "604800"},
         0,
         "the host refused the detector's band-pass filter (Narrowbandpass at 1:12: the upper frequency 16.25 Hz is "
         "not below the Nyquist frequency 5e-04 Hz); its band is set by the QRS width (--set qrs-width): at 0.001 Hz "
         "the QRS width must be more than 2.6e+06 ms",
         "Beats:     0"},
        {"beats without a finished average",
         {"analyse", "--duration", "3"},
         0,
         "cardivue: warning: 2 beats found in channel 0 of the generated recording, but no average was finished: an "
         "average needs more beats or time than a block of the recording gives (ask for fewer with --set "
         "averaging-beats or --set averaging-time, or analyse a longer recording)",
         "Averages:  0"},
        {"a Settings refusal of --set",
         {"analyse", "--set", "max-pr=1000000"},
         2,
         "cardivue: --set max-pr=1000000: the Settings dialog refused it: The value must be from 0 to 100000.",
         ""},
        {"open of a channel-1 document", {"open", "two.hdoc", "--output", "reopened"}, 0, "", "Channel:   1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = Cardivue(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.err.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
}

} // namespace
