// File|Open of `cardivue show` with host documents the program cannot take, under a private Xvfb server:
// a damaged file is refused before anything goes, and a document the module refuses while it is restored
// brings the file shown before back.
#include "host/cli/HostDocumentFile.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/DesktopDriver.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using desktoptest::Box;

class DesktopOpenProgramTest : public ProgramFixture {
public:
    void Xdotool(const std::string& arguments) { desktoptest::XdoTool(server_.Display(), arguments); }

protected:
    // The trace line of the first window of this class whose text starts with text: its box; waits up to 10 s
    // for it to show (or, present false, to go).
    std::optional<Box> WaitFor(const std::string& className, const std::string& text, bool present = true)
    {
        return desktoptest::WaitForTraceLine(folder / "trace.txt", className + "\t" + text, present);
    }
    void ClickCentre(const Box& box) { desktoptest::ClickCentre(server_.Display(), box); }
    void Choose(const std::string& menu, const std::string& item)
    {
        const auto bar = WaitFor("HostMenuBarItem", menu + "\t");
        ASSERT_TRUE(bar) << menu;
        ClickCentre(*bar);
        const auto entry = WaitFor("PopupMenuItem", item + "\t");
        ASSERT_TRUE(entry) << item;
        ClickCentre(*entry);
        ASSERT_TRUE(WaitFor("PopupMenu\t", "", false)) << "the menu stayed open";
    }
    // File|Open with file typed into the dialog's name field; then the message box that tells why it was
    // not taken, answered with OK. Its text.
    std::string OpenRefused(const std::filesystem::path& file)
    {
        Choose("&File", "&Open...");
        if (!WaitFor("#32770", "Open\t"))
            return "no Open dialog";
        Xdotool("type --delay 20 '" + file.string() + "'");
        if (!WaitFor("Edit", file.string() + "\t"))
            return "the name was not typed";
        Xdotool("key Return");
        if (!WaitFor("Static", file.string()))
            return "nothing told";
        std::string told;
        std::istringstream lines(ReadFile(folder / "trace.txt"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Static\t", 0) == 0)
                told = line.substr(7, line.rfind('\t') - 7);
        const auto ok = WaitFor("Button", "OK\t");
        if (!ok)
            return "no OK button";
        ClickCentre(*ok);
        WaitFor("Static", file.string(), false);
        return told;
    }

    XvfbServer server_;
};

TEST_F(DesktopOpenProgramTest, AHostDocumentTheProgramCannotTakeLeavesOrBringsBackTheFileShown)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string header = testdata::File("100.hea").string();
    ASSERT_FALSE(server_.Display().empty());
    ASSERT_EQ(Cardivue({"analyse", header, "--output", "out", "--save", "good.hdoc"}).exitCode, 0);
    const cli::HostDocumentContents contents = cli::ReadHostDocumentFile(folder / "good.hdoc");
    ASSERT_EQ(contents.documents.size(), 1u);
    // A checksum that does not match: the file is refused whole when it is read.
    std::string bytes = ReadFile(folder / "good.hdoc");
    bytes[bytes.size() / 2] ^= 0x01;
    std::ofstream(folder / "damaged.hdoc", std::ios::binary) << bytes;
    // A sound file whose document stream is of a newer record than the module reads (the version word
    // after the 4-byte frame header): refused by the module while it is restored.
    cli::HostDocumentContents newer = contents;
    newer.documents[0].bytes[4] = 99;
    std::ofstream(folder / "newer.hdoc", std::ios::binary) << cli::EncodeHostDocument(newer);

    auto program = std::async(std::launch::async, [&] {
        return Cardivue({"show", (folder / "good.hdoc").string()},
                        "DISPLAY=" + server_.Display() + " CARDIVUE_X11_TRACE=trace.txt ");
    });
    struct EndsTheProgram {
        DesktopOpenProgramTest& test;
        ~EndsTheProgram() { test.Xdotool("search --name ' - Wavemill$' windowkill >/dev/null 2>&1"); }
    } endsTheProgram{*this};
    ASSERT_TRUE(WaitFor("HostStatusBar", "Ready - good.hdoc\t"));

    EXPECT_NE(OpenRefused(folder / "damaged.hdoc").find("checksum mismatch"), std::string::npos);
    EXPECT_TRUE(WaitFor("HostStatusBar", "Ready - good.hdoc\t")) << "the file shown stays";

    EXPECT_NE(OpenRefused(folder / "newer.hdoc").find("refused its stream"), std::string::npos);
    EXPECT_TRUE(WaitFor("HostStatusBar", "Ready - good.hdoc\t")) << "the file shown before is back";

    Choose("&File", "E&xit");
    ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ProgramRun run = program.get();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

} // namespace
