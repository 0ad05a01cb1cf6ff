// `cardivue show` as a user runs it: without a display, and under a private Xvfb server driven with xdotool
// (real clicks on the menu bar and its pop-up) and Xlib (the window manager's close box and moves).
#include "tests/common/CommandOutput.h"
#include "tests/common/DesktopDriver.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cairo.h>

namespace {

using desktoptest::Box;

class DesktopProgramTest : public ProgramFixture {
protected:
    // The trace line of the first window of this class and text: its screen box; waits up to patience. With
    // present false: waits for no such line (an empty box when gone).
    std::optional<Box> WaitFor(const std::string& className, const std::string& text, bool present = true,
                               std::chrono::seconds patience = std::chrono::seconds(10))
    {
        return desktoptest::WaitForTraceLine(folder / "trace.txt", className + "\t" + text + "\t", present, patience);
    }
    void ClickCentre(const Box& box) { desktoptest::ClickCentre(server_->Display(), box); }
    // Whether the X window titled title has the keyboard within 10 s (the program gives it to a window
    // it has just mapped, a moment after the window shows in the trace).
    bool WaitForKeyboard(const std::string& title) { return desktoptest::WaitForKeyboard(server_->Display(), title); }
    // xdotool with the arguments on the test's display; its output.
    std::string XdoTool(const std::string& arguments) { return desktoptest::XdoTool(server_->Display(), arguments); }
    // Starts `cardivue show ARGS` with the trace on (program_), environment ("NAME=VALUE ...") added;
    // wait for its menu bar before driving it. A test that fails midway kills it at tear-down.
    void StartShow(const std::vector<std::string>& args, const std::string& environment = "")
    {
        std::vector<std::string> command{"show"};
        command.insert(command.end(), args.begin(), args.end());
        program_ = Start(command, "DISPLAY=" + server_->Display() + " CARDIVUE_X11_TRACE=trace.txt " + environment);
    }
    // `cardivue show` over record 100, analysed, with the view of this Cardivue menu item open: its frame's
    // box; none (the step that did not happen reported) when a step fails.
    std::optional<Box> ShowRecord100View(const std::string& menuItem, const std::string& frameTitle)
    {
        StartShow({testdata::File("100.hea").string()});
        for (const std::string& item : {std::string("A&nalyze Channel"), menuItem})
            if (!ChooseMenu("Cardivue", item)) {
                ADD_FAILURE() << "Cardivue|" << item << " could not be chosen";
                return std::nullopt;
            }
        return WaitFor("HfwViewFrame", frameTitle);
    }
    // Closes the main window with the close box, answering No when the host asks to save the changes; the
    // program's run once it ended.
    std::optional<ProgramRun> CloseProgram()
    {
        Display* display = XOpenDisplay(server_->Display().c_str());
        if (display == nullptr)
            return std::nullopt;
        CloseBox(display, "Wavemill");
        XCloseDisplay(display);
        if (program_.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
            if (const auto no = WaitFor("Button", "&No"))
                ClickCentre(*no);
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
        // A click while the program is still busy with the last command (its progress window holds the
        // input) opens nothing: the user clicks again.
        std::optional<Box> entry;
        for (int attempt = 0; attempt < 3 && !entry; ++attempt) {
            ClickCentre(*bar);
            entry = WaitFor("PopupMenuItem", item, true, std::chrono::seconds(4));
        }
        if (!entry)
            return false;
        ClickCentre(*entry);
        return WaitFor("PopupMenu", "", false).has_value();
    }
    // As ChooseMenu, failing the test when a step does not happen.
    void Choose(const std::string& menu, const std::string& item)
    {
        ASSERT_TRUE(ChooseMenu(menu, item)) << menu << "|" << item << " could not be chosen";
    }
    // Sends the window manager's close request to the X window of this title (or "NAME - " and it: the main
    // window's title names its document).
    void CloseBox(Display* display, const std::string& title)
    {
        const std::string id =
            CommandOutput("DISPLAY=" + server_->Display() + " xdotool search --name '^(.* - )?" + title + "$' | head -1");
        const ::Window window = std::stoul(id);
        SendDeleteWindow(display, window);
    }

    // Killed when the test ends with it still running.
    StartedProgram program_;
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
    StartedProgram program =
        Start({"show", header}, "DISPLAY=" + server_->Display() + " CARDIVUE_X11_TRACE=trace.txt ");
    const auto menu = WaitFor("HostMenuBarItem", "Cardivue");
    ASSERT_TRUE(menu);
    const auto main = WaitFor("WavemillMainWindow", "100 - Wavemill");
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

// A P6 picture as netpbm writes it: its size and RGB bytes.
struct Picture {
    int width = 0, height = 0;
    std::string rgb;
    unsigned Pixel(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return (static_cast<unsigned char>(rgb[at]) << 16) | (static_cast<unsigned char>(rgb[at + 1]) << 8) |
               static_cast<unsigned char>(rgb[at + 2]);
    }
};

Picture ReadPpm(const std::string& bytes)
{
    Picture p;
    std::istringstream in(bytes);
    std::string magic;
    int maximum = 0;
    in >> magic >> p.width >> p.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255)
        return {};
    p.rgb = bytes.substr(static_cast<std::size_t>(in.tellg()));
    if (p.rgb.size() != static_cast<std::size_t>(p.width) * p.height * 3)
        return {};
    return p;
}

// The user's whole road through the desktop program on record 100: the analysis and the Averaging View from
// the menu bar, the view's pixels against the headless picture, a drag of QRS End, the results saved through
// the save-file dialog before and after it, and the unsaved-document question when the main window closes.
TEST_F(DesktopProgramTest, AnalysisViewPixelsDragAndSavedResultsEndToEnd)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string header = testdata::File("100.hea").string();
    server_ = std::make_unique<XvfbServer>(24, "1920x1080");
    ASSERT_FALSE(server_->Display().empty());
    const std::string display = "DISPLAY=" + server_->Display() + " ";
    StartedProgram program = Start({"show", header}, display + "CARDIVUE_X11_TRACE=trace.txt ");
    // The module's results through File's "Save Results as Text...": the dialog's name field typed into.
    auto saveResults = [&](const std::string& name) {
        Choose("&File", "Save &Results as Text...");
        ASSERT_TRUE(WaitFor("#32770", "Save Results as Text"));
        ASSERT_TRUE(WaitFor("Edit", "")) << "the empty name field";
        CommandOutput(display + "xdotool type --delay 20 '" + (folder / name).string() + "'");
        ASSERT_TRUE(WaitFor("Edit", (folder / name).string()));
        CommandOutput(display + "xdotool key Return");
        ASSERT_TRUE(WaitFor("#32770", "Save Results as Text", false)) << "the dialog stayed";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(folder / name) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };

    Choose("Cardivue", "A&nalyze Channel");
    ASSERT_TRUE(WaitFor("HostStatusBar", "Ready - " + header)) << "the analysis did not finish";
    Choose("Cardivue", "&Averaging View");
    const auto view = WaitFor("OwlWindow:7ECGView", "ECG Averaging View");
    ASSERT_TRUE(view);
    const int width = view->right - view->left;
    const int height = view->bottom - view->top;

    // The same view drawn headless at the same size.
    const std::filesystem::path png = folder / "headless.png";
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && '" + CARDIVUE_PROGRAM + "' view '" + header +
                           "' --view averaging --size " + std::to_string(width) + "x" + std::to_string(height) +
                           " --png '" + png.string() + "' >view.txt 2>&1")
                              .c_str()),
              0)
        << ReadFile(folder / "view.txt");
    // netpbm writes the pictures to files: they hold zero bytes, which a text pipe reader would cut at.
    const std::string ppm = (folder / "picture.ppm").string();
    CommandOutput("pngtopnm '" + png.string() + "' >'" + ppm + "'");
    const Picture headless = ReadPpm(ReadFile(ppm));
    ASSERT_EQ(headless.width, width);
    const std::string cut = " | xwdtopnm 2>/dev/null | pnmcut -left " + std::to_string(view->left) + " -top " +
                            std::to_string(view->top) + " -width " + std::to_string(width) + " -height " +
                            std::to_string(height);
    Picture shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do { // until the view's first paint has reached the display
        CommandOutput(display + "xwd -root -silent" + cut + " >'" + ppm + "'");
        shown = ReadPpm(ReadFile(ppm));
    } while (shown.rgb != headless.rgb && std::chrono::steady_clock::now() < end);
    ASSERT_EQ(shown.width, width);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing += shown.Pixel(x, y) != headless.Pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the view that differ from the headless picture";

    // The marker lines are grey columns across the plot; record 100's first average shows seven of them
    // (P Start, P Peak, P End, QRS Start, QRS Max, QRS End, ST Height), QRS End the sixth.
    std::vector<int> lines;
    for (int x = 20; x < width; ++x) {
        int grey = 0;
        for (int y = 0; y < height; ++y)
            grey += headless.Pixel(x, y) == 0x808080u;
        if (grey > height / 2)
            lines.push_back(x);
    }
    ASSERT_EQ(lines.size(), 7u);
    saveResults("before.txt");
    const auto graph = WaitFor("OwlWindow:N7MGraph113Graph2DWindowE", "YC Plot of the ECG waveform");
    ASSERT_TRUE(graph);
    const int x = view->left + lines[5];
    const int y = (graph->top + graph->bottom) / 2;
    ASSERT_EQ(headless.Pixel(lines[5], y - view->top), 0x808080u) << "the line passes the drag's height";
    CommandOutput(display + "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                  " mousedown 1 mousemove " + std::to_string(x + 5) + " " + std::to_string(y) + " mousemove " +
                  std::to_string(x + 10) + " " + std::to_string(y) + " mouseup 1");
    saveResults("after.txt");
    const std::string before = ReadFile(folder / "before.txt");
    const std::string after = ReadFile(folder / "after.txt");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(desktoptest::FieldOf(after, 1, 6), desktoptest::FieldOf(before, 1, 6)) << "QRS End of the first average";
    EXPECT_EQ(desktoptest::FieldOf(after, 1, 4), desktoptest::FieldOf(before, 1, 4)) << "QRS Start stays";
    EXPECT_EQ(desktoptest::FieldOf(after, 2, 6), desktoptest::FieldOf(before, 2, 6)) << "the next average stays";

    // The edit is unsaved: closing the main window asks first. Cancel keeps the program; No lets it end.
    Display* peer = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(peer, nullptr);
    CloseBox(peer, "Wavemill");
    ASSERT_TRUE(WaitFor("Static", "Save the changes to 100.hea?"));
    const auto cancel = WaitFor("Button", "Cancel");
    ASSERT_TRUE(cancel);
    ClickCentre(*cancel);
    ASSERT_TRUE(WaitFor("Static", "Save the changes to 100.hea?", false));
    EXPECT_EQ(program.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout) << "it ended";
    CloseBox(peer, "Wavemill");
    const auto no = WaitFor("Button", "&No");
    ASSERT_TRUE(no);
    ClickCentre(*no);
    XCloseDisplay(peer);
    ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ProgramRun run = program.get();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// The host's File menu on the desktop: Save As into a host document (a saved document ends without a
// question), the host document opened again, Print into the PDF named in the save dialog, and Open of a
// recording inside the running program, twice (each leaves the title "100 - Wavemill" and one Sample button).
TEST_F(DesktopProgramTest, FileMenuSavesOpensAndPrints)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::string header = testdata::File("100.hea").string();
    ASSERT_FALSE(server_->Display().empty());
    // The display of the server running now (the test starts the program twice, on a server each).
    auto display = [&] { return "DISPLAY=" + server_->Display() + " "; };
    // Names a file in the dialog of this caption: the name field (its text selected) typed over.
    auto name = [&](const std::string& caption, const std::string& initial, const std::filesystem::path& file) {
        ASSERT_TRUE(WaitFor("#32770", caption)) << caption;
        ASSERT_TRUE(WaitFor("Edit", initial)) << "the name field with " << initial;
        CommandOutput(display() + "xdotool type --delay 20 '" + file.string() + "'");
        ASSERT_TRUE(WaitFor("Edit", file.string()));
        CommandOutput(display() + "xdotool key Return");
        ASSERT_TRUE(WaitFor("#32770", caption, false)) << "the dialog stayed";
    };
    const std::filesystem::path document = folder / "run.hdoc";
    {
        StartedProgram program = Start({"show", header}, display() + "CARDIVUE_X11_TRACE=trace.txt ");
        // Before the analysis the module's results command is disabled: the host says why.
        Choose("&File", "Save &Results as Text...");
        const std::string why = "There are no analysed averages to save yet: analyse the channel first.";
        ASSERT_TRUE(WaitFor("Static", why));
        const auto ok = WaitFor("Button", "OK");
        ASSERT_TRUE(ok);
        ClickCentre(*ok);
        ASSERT_TRUE(WaitFor("Static", why, false));
        Choose("Cardivue", "A&nalyze Channel");
        ASSERT_TRUE(WaitFor("HostStatusBar", "Ready - " + header));
        Choose("&File", "Save &As...");
        name("Save As", "100.hdoc", folder / "run"); // the host adds its extension
        ASSERT_TRUE(WaitFor("HostStatusBar", "Saved " + document.string()));
        Choose("&File", "E&xit");
        ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "it asked";
        EXPECT_EQ(program.get().exitCode, 0);
    }
    server_ = std::make_unique<XvfbServer>();
    std::filesystem::remove(folder / "trace.txt");
    StartedProgram program = Start({"show", document.string()}, display() + "CARDIVUE_X11_TRACE=trace.txt ");
    ASSERT_TRUE(WaitFor("HostStatusBar", "Ready - run.hdoc"));
    Choose("Cardivue", "&Averaging View");
    ASSERT_TRUE(WaitFor("HfwViewFrame", "ECG Averaging View"));
    // The averages came back with the document: its results name the first one at 1.84167 s.
    Choose("&File", "Save &Results as Text...");
    name("Save Results as Text", "", folder / "results.txt");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (desktoptest::FieldOf(ReadFile(folder / "results.txt"), 1, 1).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(desktoptest::FieldOf(ReadFile(folder / "results.txt"), 1, 1), "1.84167");
    Choose("&File", "&Print...");
    const std::filesystem::path pdf = folder / "averaging.pdf";
    ASSERT_TRUE(WaitFor("#32770", "Print to PDF"));
    CommandOutput(display() + "xdotool key ctrl+a");
    name("Print to PDF", "ECG Averaging View.pdf", pdf);
    ASSERT_TRUE(WaitFor("HostStatusBar", "Printed 1 page to " + pdf.string()));
    EXPECT_EQ(CommandOutput("pdfinfo '" + pdf.string() + "' | sed -n 's/^Pages: *//p'"), "1\n");

    Choose("&File", "&Open...");
    name("Open", "", header);
    ASSERT_TRUE(WaitFor("HostStatusBar", "Ready - " + header));
    EXPECT_TRUE(WaitFor("HfwViewFrame", "ECG Averaging View", false)) << "the views of the last file closed";
    // A second Open: the title names the document opened, before the program's name only, and the status
    // bar holds one Sample button.
    Choose("&File", "&Open...");
    name("Open", "", header);
    ASSERT_TRUE(WaitFor("HostStatusBar", "Ready - " + header));
    // Read until the window shows the second document (each Open dresses it anew).
    std::string title;
    std::size_t buttons = 0;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        title = CommandOutput(display() + "xdotool search --name 'Wavemill$' getwindowname");
        buttons = desktoptest::TraceBoxes(folder / "trace.txt", "Button\tSample\t").size();
        if (title == "100 - Wavemill\n" && buttons == 1 &&
            !desktoptest::TraceBoxes(folder / "trace.txt", "WavemillMainWindow\t100 - Wavemill\t").empty())
            break;
    }
    EXPECT_EQ(title, "100 - Wavemill\n");
    EXPECT_EQ(buttons, 1u) << "Sample buttons";
    Choose("&File", "E&xit");
    ASSERT_EQ(program.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ProgramRun run = program.get();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(DesktopProgramTest, ALostDisplayEndsTheProgramWithAMessage)
{
    ASSERT_FALSE(server_->Display().empty());
    StartedProgram program = Start({"show"}, "DISPLAY=" + server_->Display() + " CARDIVUE_X11_TRACE=trace.txt ");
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
    const auto frame = ShowRecord100View("&Table View", "Cardivue Table View");
    ASSERT_TRUE(frame);
    // The view fills its frame's client area.
    const auto view = WaitFor("TVF_TableView", "");
    ASSERT_TRUE(view);
    EXPECT_GT(view->right - view->left, 200);
    ClickCentre(*frame); // the frame's window takes the keys
    XdoTool("key ctrl+a");
    XdoTool("key ctrl+c");
    const std::string copied = desktoptest::WaitForClipboard(server_->Display(), "", "\t");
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
    // The chart shows the opened recording; sampling appends it again as a new block, which the chart follows
    // as its samples arrive: the plot (right of the 64-pixel labels, above the 16-pixel time axis) changes from
    // the opened recording's picture to the new block's first samples, black trace pixels on white.
    const auto chart = WaitFor("HostRecordingChart", "");
    ASSERT_TRUE(chart);
    ASSERT_GT(chart->right - chart->left, 64);
    ASSERT_GT(chart->bottom - chart->top, 16);
    Display* display = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(display, nullptr);
    auto plot = [&] {
        std::vector<unsigned long> pixels;
        XImage* shown = XGetImage(display, DefaultRootWindow(display), chart->left + 64, chart->top,
                                  static_cast<unsigned>(chart->right - chart->left - 64),
                                  static_cast<unsigned>(chart->bottom - chart->top - 16), AllPlanes, ZPixmap);
        for (int y = 0; shown != nullptr && y < shown->height; ++y)
            for (int x = 0; x < shown->width; ++x)
                pixels.push_back(XGetPixel(shown, x, y) & 0xFFFFFFu);
        if (shown != nullptr)
            XDestroyImage(shown);
        return pixels;
    };
    const std::vector<unsigned long> opened = plot();
    auto black = [](const std::vector<unsigned long>& pixels) { return std::count(pixels.begin(), pixels.end(), 0ul); };
    ASSERT_GT(black(opened), 0) << "the opened recording's trace";
    ClickCentre(*sample);
    EXPECT_TRUE(WaitFor("HostStatusBar", "Sampling")) << "sampling did not start";
    const auto stop = WaitFor("Button", "Stop");
    auto playing = [&] {
        const std::vector<unsigned long> now = plot();
        return now != opened && black(now) > 0;
    };
    // Seen once is enough: the picture goes on changing while the play goes on.
    bool seen = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(seen = playing()) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(seen) << "the sampled samples never reached the chart";
    XCloseDisplay(display);
    ASSERT_TRUE(stop);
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
        // On a loaded machine the server has been seen to drop a click made as the dialog settles: once.
        if (!WaitFor("Button", "OK", false, std::chrono::seconds(5)))
            ClickCentre(*ok);
        ASSERT_TRUE(WaitFor("Button", "OK", false)) << "the dialog stayed open:\n" << ReadFile(folder / "trace.txt");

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
        EXPECT_TRUE(WaitForKeyboard("demo - Wavemill")) << "the keyboard did not go back to the main window";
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
    const auto frame = ShowRecord100View("&Averaging View", "ECG Averaging View");
    ASSERT_TRUE(frame);
    const auto view = WaitFor("OwlWindow:7ECGView", "ECG Averaging View");
    const auto plot = WaitFor("OwlWindow:7ECGPlot", "ECG Plot");
    ASSERT_TRUE(view && plot);
    // The caption gives the frame the keys without a click in the plot.
    desktoptest::ClickAt(server_->Display(), (frame->left + frame->right) / 2, frame->top + 8);
    XdoTool("key ctrl+c");
    const std::string targets = desktoptest::WaitForClipboard(server_->Display(), "-t TARGETS", "image/png");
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
