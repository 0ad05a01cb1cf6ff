// What Sample adds on the desktop belongs to the document: Exit asks to save it, Save keeps it in the host
// document and `cardivue open` analyses it again to the same results, under a private Xvfb server. Save As
// asks about the file it writes, and the document keeps the recording check.
#include "host/cli/HostDocumentFile.h"
#include "platform/win32/CodePage.h"
#include "tests/common/DesktopDriver.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using desktoptest::Box;

class DesktopSampleProgramTest : public ProgramFixture {
public:
    void Xdotool(const std::string& arguments) { desktoptest::XdoTool(server_.Display(), arguments); }

protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_FALSE(server_.Display().empty());
        // Six seconds at 250 Hz, an R wave every 0.8 s: the Sample button plays it at its own pace.
        WriteRecord("t", 6, 250);
    }

    std::optional<Box> WaitFor(const std::string& className, const std::string& text, bool present = true)
    {
        return desktoptest::WaitForTraceLine(folder / "trace.txt", className + "\t" + text, present);
    }
    void Click(const std::string& className, const std::string& text)
    {
        const auto box = WaitFor(className, text);
        ASSERT_TRUE(box) << className << " " << text;
        desktoptest::ClickCentre(server_.Display(), *box);
    }
    void Choose(const std::string& menu, const std::string& item)
    {
        std::optional<Box> entry;
        for (int attempt = 0; attempt < 3 && !entry; ++attempt) {
            Click("HostMenuBarItem", menu + "\t");
            entry = desktoptest::WaitForTraceLine(folder / "trace.txt", "PopupMenuItem\t" + item + "\t", true,
                                                  std::chrono::seconds(4));
        }
        ASSERT_TRUE(entry) << menu << "|" << item;
        desktoptest::ClickCentre(server_.Display(), *entry);
        ASSERT_TRUE(WaitFor("PopupMenu\t", "", false)) << "the menu stayed open";
    }
    // Names the file in the dialog of this caption: typed over the name field, then Return.
    void Name(const std::string& caption, const std::filesystem::path& file)
    {
        ASSERT_TRUE(WaitFor("#32770", caption)) << caption;
        Xdotool("type --delay 20 '" + file.string() + "'");
        ASSERT_TRUE(WaitFor("Edit", file.string()));
        Xdotool("key Return");
        ASSERT_TRUE(WaitFor("#32770", caption, false)) << "the dialog stayed";
    }
    void Sample()
    {
        Click("Button", "Sample\t");
        ASSERT_TRUE(WaitFor("HostStatusBar", "Sampling\t")) << "sampling did not start";
        // The whole recording is played again as a second block.
        ASSERT_TRUE(desktoptest::WaitForTraceLine(folder / "trace.txt", "HostStatusBar\tSampling done", true,
                                                  std::chrono::seconds(30)));
    }
    // Killed when it goes while it still runs, so a failed step ends the program instead of leaving it.
    StartedProgram Show() const
    {
        return Start({"show", (folder / "t.hea").string()},
                     "DISPLAY=" + server_.Display() + " CARDIVUE_X11_TRACE=trace.txt");
    }

    XvfbServer server_;
};

TEST_F(DesktopSampleProgramTest, ExitAfterSamplingAsksToSave)
{
    StartedProgram program = Show();
    ASSERT_TRUE(WaitFor("HostStatusBar", "Ready"));
    Sample();
    Choose("&File", "E&xit");
    ASSERT_TRUE(WaitFor("Static", "Save the changes to t.hea?")) << "sampling changed the document";
    Click("Button", "&No\t");
    ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(program.get().exitCode, 0);
}

TEST_F(DesktopSampleProgramTest, ADocumentSavedAfterSamplingReopensWithItsSamplesAndComments)
{
    const std::filesystem::path document = folder / "doc.hdoc";
    {
        StartedProgram program = Show();
        ASSERT_TRUE(WaitFor("HostStatusBar", "Ready"));
        Sample();
        Choose("Cardivue", "A&nalyze Channel");
        ASSERT_TRUE(WaitFor("HostStatusBar", "Ready"));
        Choose("&File", "Save &Results as Text...");
        Name("Save Results as Text", folder / "desktop.txt");
        Choose("&File", "Save &As...");
        Name("Save As", folder / "doc");
        ASSERT_TRUE(WaitFor("HostStatusBar", "Saved " + document.string()));
        Choose("&File", "E&xit");
        ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "it asked to save";
        EXPECT_EQ(program.get().exitCode, 0);
    }
    const cli::HostDocumentContents contents = cli::ReadHostDocumentFile(document);
    ASSERT_EQ(contents.sampledBlocks.size(), 1u);
    EXPECT_EQ(contents.sampledBlocks[0].channels.at(0).samples.size(), 1500u);
    std::set<std::tuple<long, long, std::string>> saved;
    for (const hostrec::CommentRecord& comment : contents.comments)
        saved.insert({comment.block, comment.position, platform::WideToUtf8(comment.text)});
    ASSERT_GT(std::count_if(contents.comments.begin(), contents.comments.end(),
                            [](const hostrec::CommentRecord& c) { return c.block == 1; }),
              2)
        << "beats of the sampled block";

    const ProgramRun run = Cardivue({"open", document.string(), "--output", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no comment is left out";
    EXPECT_NE(run.out.find("Recording: t (1 channel, 2 blocks, 3000 samples per channel)"), std::string::npos)
        << run.out;
    EXPECT_EQ(ReadFile(folder / "out" / "results.txt"), ReadFile(folder / "desktop.txt"));
    // Every comment the desktop held is written: its block, position and text, line by line (block,
    // position, time, channel, then the text, quoted when it holds a comma or a quote).
    std::set<std::tuple<long, long, std::string>> written;
    std::istringstream lines(ReadFile(folder / "out" / "comments.csv"));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const size_t first = line.find(',');
        const size_t second = line.find(',', first + 1);
        const size_t third = line.find(',', second + 1);
        const size_t fourth = line.find(',', third + 1);
        ASSERT_NE(fourth, std::string::npos) << line;
        std::string text = line.substr(fourth + 1);
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            text = text.substr(1, text.size() - 2);
            for (size_t quote = text.find("\"\""); quote != std::string::npos; quote = text.find("\"\"", quote + 1))
                text.erase(quote, 1);
        }
        written.insert({std::stol(line.substr(0, first)), std::stol(line.substr(first + 1, second - first - 1)), text});
    }
    EXPECT_EQ(written, saved);
    EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const auto& c) { return !std::get<2>(c).empty(); }))
        << "the beats' comments have texts";
}

// Save As "keep" where keep.hdoc exists asks about keep.hdoc, and No keeps it; a FIFO named with the
// extension is refused in the dialog; "doc" is saved as doc.hdoc with the recording check, and after the
// recording's header changed `cardivue open` of it warns.
TEST_F(DesktopSampleProgramTest, SaveAsAsksAboutTheFileItWritesAndKeepsTheRecordingCheck)
{
    // Types name over the dialog's name field and presses Return.
    auto type = [&](const std::string& name) {
        Xdotool("key ctrl+a");
        Xdotool("type --delay 20 '" + name + "'");
        ASSERT_TRUE(WaitFor("Edit", name));
        Xdotool("key Return");
    };
    Write("keep.hdoc", "the earlier document");
    ASSERT_EQ(::mkfifo((folder / "fifo.hdoc").c_str(), 0644), 0);
    {
        StartedProgram program = Show();
        ASSERT_TRUE(WaitFor("HostStatusBar", "Ready"));
        Choose("Cardivue", "A&nalyze Channel");
        ASSERT_TRUE(WaitFor("HostStatusBar", "Ready"));
        Choose("&File", "Save &As...");
        ASSERT_TRUE(WaitFor("#32770", "Save As"));
        type((folder / "keep").string());
        ASSERT_TRUE(WaitFor("Static", (folder / "keep.hdoc").string() + " already exists."))
            << "the question names the file written";
        Click("Button", "&No\t");
        ASSERT_TRUE(WaitFor("Static", (folder / "keep.hdoc").string() + " already exists.", false));
        type((folder / "fifo").string());
        // The message box's first line names the file.
        ASSERT_TRUE(WaitFor("Static", (folder / "fifo.hdoc").string()));
        Xdotool("key Return");
        ASSERT_TRUE(WaitFor("Static", (folder / "fifo.hdoc").string(), false));
        type((folder / "doc").string());
        ASSERT_TRUE(WaitFor("#32770", "Save As", false)) << "the dialog stayed";
        ASSERT_TRUE(WaitFor("HostStatusBar", "Saved " + (folder / "doc.hdoc").string()));
        Choose("&File", "E&xit");
        ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "it asked to save";
        EXPECT_EQ(program.get().exitCode, 0);
    }
    EXPECT_EQ(ReadFile(folder / "keep.hdoc"), "the earlier document");
    const cli::HostDocumentContents contents = cli::ReadHostDocumentFile(folder / "doc.hdoc");
    ASSERT_TRUE(contents.recordingCheck.has_value()) << "no RCHK section";
    EXPECT_EQ(contents.recordingCheck->samples, 1500u);

    const ProgramRun same = Cardivue({"open", "doc.hdoc", "--output", "out"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(same.err.find("no longer matches"), std::string::npos) << same.err;
    Write("t.hea", "t 1 250 1500\nt.dat 16 100 16 0 0 0 0 ECG\n"); // the gain 200 becomes 100
    const ProgramRun changed = Cardivue({"open", "doc.hdoc", "--output", "out"});
    EXPECT_NE(changed.err.find("t.hea no longer matches what was saved (saved: 1500 samples"), std::string::npos)
        << changed.err;
}

} // namespace
