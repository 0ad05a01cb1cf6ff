// `cardivue show` as a user runs it: without a display, and under a private Xvfb server driven with xdotool
// (real clicks on the menu bar and its pop-up) and Xlib (the window manager's close box and moves).
#include "tests/common/CommandOutput.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cairo.h>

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
    // Whether the X window titled title has the keyboard within 10 s (the program gives it to a window
    // it has just mapped, a moment after the window shows in the trace).
    bool WaitForKeyboard(const std::string& title)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (XdoTool("getwindowfocus getwindowname") == title + "\n")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // xdotool with the arguments on the test's display; its output.
    std::string XdoTool(const std::string& arguments)
    {
        return CommandOutput("DISPLAY=" + server_->Display() + " xdotool " + arguments);
    }
    // Starts `cardivue show ARGS` with the trace on (program_), environment ("NAME=VALUE ...") added;
    // wait for its menu bar before driving it. A test that fails midway leaves it running: the server's
    // end at tear-down ends it too.
    void StartShow(const std::vector<std::string>& args, const std::string& environment = "")
    {
        std::vector<std::string> command{"show"};
        command.insert(command.end(), args.begin(), args.end());
        program_ = std::async(std::launch::async, [this, command, environment] {
            return Cardivue(command, "DISPLAY=" + server_->Display() + " CARDIVUE_X11_TRACE=trace.txt " + environment + " ");
        });
    }
    // Closes the main window with the close box; the program's run once it ended.
    std::optional<ProgramRun> CloseProgram()
    {
        Display* display = XOpenDisplay(server_->Display().c_str());
        if (display == nullptr)
            return std::nullopt;
        CloseBox(display, "Wavemill");
        XCloseDisplay(display);
        if (program_.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            return std::nullopt;
        return program_.get();
    }
    // Clicks the menu-bar menu, then its item text (by the trace); false when one does not show.
    bool ChooseMenu(const std::string& menu, const std::string& item)
    {
        const auto bar = WaitFor("HostMenuBarItem", menu);
        if (!bar)
            return false;
        ClickCentre(*bar);
        const auto entry = WaitFor("PopupMenuItem", item);
        if (!entry)
            return false;
        ClickCentre(*entry);
        return WaitFor("PopupMenu", "", false).has_value();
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

    // Destroyed after the server (members end in reverse order), so a program left running ends first.
    std::future<ProgramRun> program_;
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

TEST_F(DesktopProgramTest, AltMnemonicsOpenTheMenuAndPickItsItem)
{
    ASSERT_FALSE(server_->Display().empty());
    StartShow({});
    ASSERT_TRUE(WaitFor("HostMenuBarItem", "&File"));
    XdoTool("key alt+f");
    ASSERT_TRUE(WaitFor("PopupMenuItem", "E&xit")) << "Alt+F did not open the File menu";
    XdoTool("key x");
    ASSERT_EQ(program_.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "E&xit did not end it";
    const ProgramRun run = program_.get();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(DesktopProgramTest, CtrlAAndCtrlCInTheTableViewPutItsRowsOnTheClipboard)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_FALSE(server_->Display().empty());
    StartShow({testdata::File("100.hea").string()});
    ASSERT_TRUE(ChooseMenu("Cardivue", "A&nalyze Channel"));
    ASSERT_TRUE(ChooseMenu("Cardivue", "&Table View"));
    const auto frame = WaitFor("HfwViewFrame", "Cardivue Table View");
    ASSERT_TRUE(frame);
    // The view fills its frame's client area.
    const auto view = WaitFor("TVF_TableView", "");
    ASSERT_TRUE(view);
    EXPECT_GT(view->right - view->left, 200);
    ClickCentre(*frame); // the frame's window takes the keys
    XdoTool("key ctrl+a");
    XdoTool("key ctrl+c");
    std::string copied;
    for (int tries = 0; tries < 50 && copied.find('\t') == std::string::npos; ++tries) {
        copied = CommandOutput("DISPLAY=" + server_->Display() + " timeout 5 xclip -o -selection clipboard 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Every average's row under the titles, then the summary's rows (Avg, Min, Max, Count).
    std::size_t lines = 0;
    for (char c : copied)
        lines += c == '\n';
    EXPECT_GT(lines, 500u) << copied.substr(0, 400);
    EXPECT_NE(copied.find("Avg"), std::string::npos);
    EXPECT_NE(copied.find("Count"), std::string::npos);
    const auto run = CloseProgram();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 0) << run->err;
}

TEST_F(DesktopProgramTest, TheSampleButtonPlaysTheRecordingWhileTheMenuShowsAnalysingWhileSampling)
{
    ASSERT_FALSE(server_->Display().empty());
    StartShow({});
    ASSERT_TRUE(ChooseMenu("Cardivue", "Analy&ze while sampling"));
    const auto sample = WaitFor("Button", "Sample");
    ASSERT_TRUE(sample);
    ClickCentre(*sample);
    ASSERT_TRUE(WaitFor("HostStatusBar", "Sampling")) << "sampling did not start";
    const auto stop = WaitFor("Button", "Stop");
    ASSERT_TRUE(stop);
    std::this_thread::sleep_for(std::chrono::seconds(2)); // two seconds of recording at its own pace
    ClickCentre(*stop);
    EXPECT_TRUE(WaitFor("HostStatusBar", "Sampling stopped"));
    EXPECT_TRUE(WaitFor("Button", "Sample"));
    const auto run = CloseProgram();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 0) << run->err;
}

TEST_F(DesktopProgramTest, TypingIntoTheSettingsQrsWidthChangesItAndEscCancels)
{
    ASSERT_FALSE(server_->Display().empty());
    struct Case {
        const char* what;
        std::string environment;
        std::string typed;
        std::string shown; // the QRS width when the dialog opens again
    };
    // The human default is 80 ms; the dialog shows milliseconds in the regional decimal.
    const Case cases[] = {
        {"decimal point", "", "81.5", "81.5"},
        {"decimal comma", "CARDIVUE_DECIMAL=,", "81,5", "81,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((folder / "trace.txt").c_str());
        StartShow({}, c.environment);
        ASSERT_TRUE(ChooseMenu("Cardivue", "&Settings..."));
        const auto qrs = WaitFor("Edit", "80");
        ASSERT_TRUE(qrs) << "no QRS width edit showing 80";
        ASSERT_TRUE(WaitForKeyboard("ECG Settings"));
        ClickCentre(*qrs);
        XdoTool("key End BackSpace BackSpace");
        XdoTool("type '" + c.typed + "'");
        EXPECT_TRUE(WaitFor("Edit", c.typed)) << "the edit did not take the typed text";
        const auto ok = WaitFor("Button", "OK");
        ASSERT_TRUE(ok);
        ClickCentre(*ok);
        ASSERT_TRUE(WaitFor("Button", "OK", false)) << "the dialog stayed open";

        // Again: the stored width shows; a change ended with Esc is dropped.
        ASSERT_TRUE(ChooseMenu("Cardivue", "&Settings..."));
        const auto stored = WaitFor("Edit", c.shown);
        ASSERT_TRUE(stored) << "the settings did not take " << c.typed;
        ASSERT_TRUE(WaitForKeyboard("ECG Settings"));
        ClickCentre(*stored);
        XdoTool("key End BackSpace BackSpace BackSpace BackSpace");
        XdoTool("type 99");
        EXPECT_TRUE(WaitFor("Edit", "99"));
        XdoTool("key Escape");
        ASSERT_TRUE(WaitFor("Button", "OK", false)) << "Esc did not close the dialog";
        EXPECT_TRUE(WaitForKeyboard("Wavemill")) << "the keyboard did not go back to the main window";
        ASSERT_TRUE(ChooseMenu("Cardivue", "&Settings..."));
        EXPECT_TRUE(WaitFor("Edit", c.shown)) << "Esc kept the typed width";
        ASSERT_TRUE(WaitForKeyboard("ECG Settings"));
        XdoTool("key Escape");
        ASSERT_TRUE(WaitFor("Button", "OK", false));
        const auto run = CloseProgram();
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitCode, 0) << run->err;
    }
}

TEST_F(DesktopProgramTest, CtrlCInTheAveragingViewOffersItsPictureAsPngOfTheViewsSize)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_FALSE(server_->Display().empty());
    StartShow({testdata::File("100.hea").string()});
    ASSERT_TRUE(ChooseMenu("Cardivue", "A&nalyze Channel"));
    ASSERT_TRUE(ChooseMenu("Cardivue", "&Averaging View"));
    const auto frame = WaitFor("HfwViewFrame", "ECG Averaging View");
    ASSERT_TRUE(frame);
    const auto view = WaitFor("OwlWindow:7ECGView", "ECG Averaging View");
    const auto plot = WaitFor("OwlWindow:7ECGPlot", "ECG Plot");
    ASSERT_TRUE(view && plot);
    // The caption gives the frame the keys without a click in the plot.
    CommandOutput("DISPLAY=" + server_->Display() + " xdotool mousemove " + std::to_string((frame->left + frame->right) / 2) +
                  " " + std::to_string(frame->top + 8) + " click 1");
    XdoTool("key ctrl+c");
    std::string targets;
    for (int tries = 0; tries < 50 && targets.find("image/png") == std::string::npos; ++tries) {
        targets = CommandOutput("DISPLAY=" + server_->Display() + " timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    const std::string file = (folder / "copied.png").string();
    CommandOutput("DISPLAY=" + server_->Display() + " timeout 10 xclip -o -selection clipboard -t image/png > " + file);
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(png);
    const int height = cairo_image_surface_get_height(png);
    EXPECT_EQ(width, view->right - view->left) << "the view's client size";
    EXPECT_EQ(height, view->bottom - view->top);
    auto copied = [&](int x, int y) -> std::uint32_t {
        const unsigned char* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    };

    // The view's own image on the display, where its plot draws (the copy is the plot's drawing).
    Display* display = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(display, nullptr);
    const int plotWidth = plot->right - plot->left, plotHeight = plot->bottom - plot->top;
    XImage* shown = XGetImage(display, DefaultRootWindow(display), plot->left, plot->top, plotWidth, plotHeight,
                              AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    // Above the beat, right of the fiducial markers: the plot's background in both.
    const int x0 = plot->left - view->left, y0 = plot->top - view->top;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{300, 20}, {340, 20}, {380, 12}, {250, 40}}) {
        EXPECT_EQ(copied(x0 + x, y0 + y), XGetPixel(shown, x, y) & 0xFFFFFFu) << x << "," << y;
        EXPECT_EQ(copied(x0 + x, y0 + y), 0xFFFFFFu) << x << "," << y;
    }
    // Each colour that covers at least 1 % of the plot on the display (background, grid, markers, the
    // beat's trace) is in the picture too.
    std::map<std::uint32_t, int> shownColours;
    for (int y = 0; y < plotHeight; ++y)
        for (int x = 0; x < plotWidth; ++x)
            ++shownColours[static_cast<std::uint32_t>(XGetPixel(shown, x, y) & 0xFFFFFFu)];
    std::map<std::uint32_t, int> copiedColours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ++copiedColours[copied(x, y)];
    int checked = 0;
    for (const auto& [colour, count] : shownColours)
        if (count * 100 >= plotWidth * plotHeight) {
            ++checked;
            EXPECT_GT(copiedColours[colour], 0) << std::hex << "colour " << colour << " is not in the picture";
        }
    EXPECT_GE(checked, 3) << "the plot shows its background, grid and trace";
    XDestroyImage(shown);
    XCloseDisplay(display);
    cairo_surface_destroy(png);
    const auto run = CloseProgram();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 0) << run->err;
}

} // namespace
