// The desktop's File|Save As under a private Xvfb server: the dialog adds the host document's extension
// before it asks about replacing a file, refuses a name that is no regular file, and the saved document
// holds the recording check that `cardivue open` compares with the recording.
#include "host/cli/HostDocumentFile.h"
#include "tests/common/DesktopDriver.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

namespace {

using desktoptest::Box;

class DesktopSaveProgramTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_FALSE(server_.Display().empty());
        WriteRecord("t", 6, 250);
    }

    void Xdotool(const std::string& arguments) { desktoptest::XdoTool(server_.Display(), arguments); }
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
    // Types name over the dialog's name field and presses Return.
    void Type(const std::string& name)
    {
        Xdotool("key ctrl+a");
        Xdotool("type --delay 20 '" + name + "'");
        ASSERT_TRUE(WaitFor("Edit", name));
        Xdotool("key Return");
    }
    StartedProgram Show() const
    {
        return Start({"show", (folder / "t.hea").string()},
                     "DISPLAY=" + server_.Display() + " CARDIVUE_X11_TRACE=trace.txt");
    }

    XvfbServer server_;
};

// Save As "keep" where keep.hdoc exists asks about keep.hdoc, and No keeps it; a FIFO named with the
// extension is refused in the dialog; "doc" is saved as doc.hdoc with the recording check, and after the
// recording's header changed `cardivue open` of it warns.
TEST_F(DesktopSaveProgramTest, SaveAsAsksAboutTheFileItWritesAndKeepsTheRecordingCheck)
{
    Write("keep.hdoc", "the earlier document");
    ASSERT_EQ(::mkfifo((folder / "fifo.hdoc").c_str(), 0644), 0);
    {
        StartedProgram program = Show();
        ASSERT_TRUE(WaitFor("HostStatusBar", "Ready"));
        Choose("Cardivue", "A&nalyze Channel");
        ASSERT_TRUE(WaitFor("HostStatusBar", "Ready"));
        Choose("&File", "Save &As...");
        ASSERT_TRUE(WaitFor("#32770", "Save As"));
        Type((folder / "keep").string());
        ASSERT_TRUE(WaitFor("Static", (folder / "keep.hdoc").string() + " already exists."))
            << "the question names the file written";
        Click("Button", "&No\t");
        ASSERT_TRUE(WaitFor("Static", (folder / "keep.hdoc").string() + " already exists.", false));
        Type((folder / "fifo").string());
        // The message box's first line names the file.
        ASSERT_TRUE(WaitFor("Static", (folder / "fifo.hdoc").string()));
        Xdotool("key Return");
        ASSERT_TRUE(WaitFor("Static", (folder / "fifo.hdoc").string(), false));
        Type((folder / "doc").string());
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
