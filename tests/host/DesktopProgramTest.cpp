// `cardivue show` as a user runs it: without a display, and under a private Xvfb server driven with xdotool
// (real clicks on the menu bar and its pop-up) and Xlib (the window manager's close box and moves).
#include "tests/common/CommandOutput.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <X11/Xlib.h>

namespace {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class DesktopProgramTest : public ProgramFixture {
protected:
    // The trace line of the first window of this class and text: its screen box; waits up to 10 s.
    std::optional<Box> WaitFor(const std::string& className, const std::string& text, bool present = true)
    {
        const std::string prefix = className + "\t" + text + "\t";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            std::optional<Box> found;
            std::istringstream lines(ReadFile(folder / "trace.txt"));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind(prefix, 0) == 0) {
                    Box b;
                    std::istringstream(line.substr(prefix.size())) >> b.left >> b.top >> b.right >> b.bottom;
                    found = b;
                    break;
                }
            if (found.has_value() == present)
                return present ? found : Box{};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    void ClickCentre(const Box& box)
    {
        CommandOutput("DISPLAY=" + server_->Display() + " xdotool mousemove " + std::to_string((box.left + box.right) / 2) +
                      " " + std::to_string((box.top + box.bottom) / 2) + " click 1");
    }
    // Sends the window manager's close request to the X window of this title.
    void CloseBox(Display* display, const std::string& title)
    {
        const std::string id =
            CommandOutput("DISPLAY=" + server_->Display() + " xdotool search --name '^" + title + "$' | head -1");
        const ::Window window = std::stoul(id);
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        XSendEvent(display, window, False, NoEventMask, &close);
        XSync(display, False);
    }

    std::unique_ptr<XvfbServer> server_ = std::make_unique<XvfbServer>();
};

TEST_F(DesktopProgramTest, WithoutADisplayItSaysSoAndFails)
{
    const ProgramRun run = Cardivue({"show"}, "unset DISPLAY;");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "cardivue show: no X display (set DISPLAY or use the headless commands)\n");
}

TEST_F(DesktopProgramTest, MenuClicksOpenAViewFrameAndTheCloseBoxesEndIt)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string header = testdata::File("100.hea").string();
    ASSERT_FALSE(server_->Display().empty());
    auto program = std::async(std::launch::async, [&] {
        return Cardivue({"show", header}, "DISPLAY=" + server_->Display() + " CARDIVUE_X11_TRACE=trace.txt ");
    });
    const auto menu = WaitFor("HostMenuBarItem", "Cardivue");
    ASSERT_TRUE(menu);
    const auto main = WaitFor("WavemillMainWindow", "Wavemill");
    ASSERT_TRUE(main);
    ClickCentre(*menu);
    const auto item = WaitFor("PopupMenuItem", "&Averaging View");
    ASSERT_TRUE(item);
    // Below the bar, inside the menu's one-pixel border, after "Settings...", a separator and
    // "Beat Classifier View" (items 20 pixels high, separators 8).
    EXPECT_EQ(item->top, menu->bottom + 1 + 20 + 8 + 20);
    ClickCentre(*item);
    const auto frame = WaitFor("HfwViewFrame", "ECG Averaging View");
    ASSERT_TRUE(frame);
    // The frame opens over the work area, below the menu bar.
    const auto bar = WaitFor("HostMenuBar", "");
    ASSERT_TRUE(bar);
    EXPECT_EQ(frame->top, bar->bottom);
    EXPECT_EQ(frame->left, bar->left);
    EXPECT_TRUE(WaitFor("PopupMenu", "", false)) << "the menu stayed open";

    Display* display = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(display, nullptr);
    CloseBox(display, "ECG Averaging View");
    EXPECT_TRUE(WaitFor("HfwViewFrame", "ECG Averaging View", false)) << "the view's frame stayed";
    CloseBox(display, "Wavemill");
    XCloseDisplay(display);
    ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ProgramRun run = program.get();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(DesktopProgramTest, ALostDisplayEndsTheProgramWithAMessage)
{
    ASSERT_FALSE(server_->Display().empty());
    auto program = std::async(std::launch::async, [&] {
        return Cardivue({"show"}, "DISPLAY=" + server_->Display() + " CARDIVUE_X11_TRACE=trace.txt ");
    });
    ASSERT_TRUE(WaitFor("HostMenuBarItem", "Cardivue"));
    server_.reset(); // the display goes away under the running program
    ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ProgramRun run = program.get();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cardivue: lost the connection to the X display"), std::string::npos) << run.err;
}

} // namespace
