// `cardivue show` on record 100 with overlapping view frames, each test run twice: on a display with no window
// manager and under a reparenting one (openbox), each run on a private Xvfb server of its own. What the user
// sees decides: the click reaches the window on the screen, a frame comes forward when clicked or when the
// manager raises it, the keyboard and the wheel reach a newly opened view, and the manager's title bar is the
// only one.
#include "tests/common/CommandOutput.h"
#include "tests/common/DesktopDriver.h"
#include "tests/common/ProgramFixture.h"
#include "tests/common/RecordingData.h"
#include "tests/common/WindowManager.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using desktoptest::Box;

enum class Manager { Absent, Openbox };

// The screen's pixels in a box, read from the root window.
struct Pixels {
    Box box;
    std::vector<std::uint32_t> rgb; // rows of the box's width
    std::uint32_t At(int x, int y) const
    {
        return rgb[static_cast<std::size_t>(y - box.top) * (box.right - box.left) + (x - box.left)];
    }
    bool operator==(const Pixels& other) const { return rgb == other.rgb; }
};

class DesktopWindowsTest : public ProgramFixture, public ::testing::WithParamInterface<Manager> {
public: // the cases' tables drive the fixture too
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_FALSE(server_->Display().empty());
        peer_ = XOpenDisplay(server_->Display().c_str());
        ASSERT_NE(peer_, nullptr);
        if (GetParam() == Manager::Openbox) {
            manager_ = std::make_unique<WindowManagerProcess>(server_->Display());
            ASSERT_TRUE(manager_->Running()) << "openbox did not start";
        }
    }
    void TearDown() override
    {
        if (peer_ != nullptr)
            XCloseDisplay(peer_);
        // A test that failed midway leaves its program running: the display's end ends it.
        manager_.reset();
        server_.reset();
        ProgramFixture::TearDown();
    }

    std::optional<Box> WaitFor(const std::string& className, const std::string& text, bool present = true,
                               std::chrono::seconds patience = std::chrono::seconds(10))
    {
        return desktoptest::WaitForTraceLine(folder / "trace.txt", className + "\t" + text + "\t", present, patience);
    }
    std::string XdoTool(const std::string& arguments) { return desktoptest::XdoTool(server_->Display(), arguments); }
    // Whether the X window titled title has the keyboard within 10 s.
    bool WaitForKeyboard(const std::string& title) { return desktoptest::WaitForKeyboard(server_->Display(), title); }
    void ClickAt(int x, int y) { desktoptest::ClickAt(server_->Display(), x, y); }

    void StartShow()
    {
        const std::string header = testdata::File("100.hea").string();
        program_ = std::async(std::launch::async, [this, header] {
            return Cardivue({"show", header}, "DISPLAY=" + server_->Display() + " CARDIVUE_X11_TRACE=trace.txt ");
        });
    }
    // Clicks the menu-bar menu, then each item of path in turn (sub-menus first); false when one does not show.
    bool ChooseMenu(const std::string& menu, const std::vector<std::string>& path)
    {
        std::optional<Box> entry;
        for (int attempt = 0; attempt < 3 && !entry; ++attempt) {
            // Read again each time: a window manager moves the window when it frames it. A click while the
            // program is busy opens nothing: the user clicks again.
            const auto bar = WaitFor("HostMenuBarItem", menu);
            if (!bar)
                return false;
            desktoptest::ClickCentre(server_->Display(), *bar);
            if (path.empty())
                return WaitFor("PopupMenu", "", true, std::chrono::seconds(4)).has_value();
            entry = WaitFor("PopupMenuItem", path.front(), true, std::chrono::seconds(4));
        }
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (i > 0)
                entry = WaitFor("PopupMenuItem", path[i]);
            if (!entry) {
                ADD_FAILURE() << menu << "|" << path[i] << " does not show:\n" << ReadFile(folder / "trace.txt");
                return false;
            }
            desktoptest::ClickCentre(server_->Display(), *entry);
        }
        return WaitFor("PopupMenu", "", false).has_value();
    }
    bool ChooseMenu(const std::string& menu, const std::string& item)
    {
        return ChooseMenu(menu, std::vector<std::string>{item});
    }
    // `cardivue show` over record 100, analysed, with the views of these Cardivue menu items opened in turn.
    bool ShowViews(const std::vector<std::string>& items)
    {
        StartShow();
        if (!ChooseMenu("Cardivue", "A&nalyze Channel") ||
            !WaitFor("HostStatusBar", "Ready - " + testdata::File("100.hea").string())) {
            ADD_FAILURE() << "the analysis did not finish:\n" << ReadFile(folder / "trace.txt");
            return false;
        }
        for (const std::string& item : items)
            if (!ChooseMenu("Cardivue", item))
                return false;
        return true;
    }
    // The X window titled title (the program's own, not a manager's frame); 0 when none.
    ::Window XWindowTitled(const std::string& title)
    {
        const std::string id = XdoTool("search --name '^" + title + "$' | head -1");
        return id.empty() ? 0 : std::stoul(id);
    }
    // Where the X window stands among the root's children, bottom first: a manager's frame stands for the
    // window it holds. -1 when it is not there.
    int StackIndex(::Window window)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        for (::Window at = window; at != 0; at = parent) {
            if (XQueryTree(peer_, at, &root, &parent, &children, &count) == 0)
                return -1;
            if (children != nullptr)
                XFree(children);
            if (parent == root) {
                window = at;
                break;
            }
        }
        if (XQueryTree(peer_, root, &root, &parent, &children, &count) == 0)
            return -1;
        int index = -1;
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == window)
                index = static_cast<int>(i);
        if (children != nullptr)
            XFree(children);
        return index;
    }
    // Whether the X window titled upper is stacked above the one titled lower within 10 s.
    bool WaitAbove(const std::string& upper, const std::string& lower)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (StackIndex(XWindowTitled(upper)) > StackIndex(XWindowTitled(lower)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    Pixels Grab(const Box& box)
    {
        Pixels p{box, {}};
        XImage* image = XGetImage(peer_, DefaultRootWindow(peer_), box.left, box.top,
                                  static_cast<unsigned>(box.right - box.left), static_cast<unsigned>(box.bottom - box.top),
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return p;
        for (int y = 0; y < box.bottom - box.top; ++y)
            for (int x = 0; x < box.right - box.left; ++x)
                p.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu));
        XDestroyImage(image);
        return p;
    }
    // The pixels of box once they differ from before (when given) and hold still for two readings; within 10 s.
    Pixels GrabSettled(const Box& box, const std::optional<Pixels>& before = std::nullopt)
    {
        Pixels last = Grab(box);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Pixels now = Grab(box);
            if (now == last && (!before || now != *before))
                return now;
            last = std::move(now);
        }
        return last;
    }
    // The pixels of a menu item's mark (drawn in the indent, 22 pixels, centred on the item's height) that
    // differ from the item's face.
    int MarkInk(const Box& item)
    {
        const Pixels mark = GrabSettled(Box{item.left, item.top, item.left + 22, item.bottom});
        const std::uint32_t face = mark.At(item.left + 1, item.top + 1);
        int ink = 0;
        for (int y = item.top; y < item.bottom; ++y)
            for (int x = item.left; x < item.left + 22; ++x)
                ink += mark.At(x, y) != face;
        return ink;
    }
    // The columns of the Averaging View's marker lines in plot (grey over more than half its height), read
    // until there are the seven of an average, within 10 s.
    std::vector<int> MarkerLines(const Box& plot)
    {
        std::vector<int> lines;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lines.size() != 7 && std::chrono::steady_clock::now() < end) {
            const Pixels shown = Grab(plot);
            lines.clear();
            for (int x = plot.left; x < plot.right; ++x) {
                int grey = 0;
                for (int y = plot.top; y < plot.bottom; ++y)
                    grey += shown.At(x, y) == 0x808080u;
                if (grey > (plot.bottom - plot.top) / 2)
                    lines.push_back(x);
            }
            if (lines.size() != 7)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return lines;
    }
    // The module's results through File's "Save Results as Text..." into the test's folder: the file's text.
    std::string SaveResults(const std::string& name)
    {
        if (!ChooseMenu("&File", "Save &Results as Text...") || !WaitFor("#32770", "Save Results as Text") ||
            !WaitFor("Edit", ""))
            return {};
        const std::string path = (folder / name).string();
        XdoTool("type --delay 20 '" + path + "'");
        if (!WaitFor("Edit", path))
            return {};
        XdoTool("key Return");
        if (!WaitFor("#32770", "Save Results as Text", false))
            return {};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(folder / name) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return ReadFile(folder / name);
    }
    // Closes the main window as the manager's close box does, answering No to the unsaved-changes question.
    // The program closed by its main window's close request ends with 0.
    void ExpectClosesCleanly()
    {
        const auto run = CloseProgram();
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitCode, 0) << run->err;
    }
    std::optional<ProgramRun> CloseProgram()
    {
        // A close request that arrives while the program is still busy with the last step is made again, as a
        // user clicks the close box again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (const ::Window main = XWindowTitled("100 - Wavemill"))
                SendDeleteWindow(peer_, main);
            if (program_.wait_for(std::chrono::seconds(1)) == std::future_status::ready)
                return program_.get();
            if (const auto no = WaitFor("Button", "&No", true, std::chrono::seconds(2)))
                desktoptest::ClickCentre(server_->Display(), *no);
            if (program_.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
                return program_.get();
        }
        return std::nullopt;
    }

    std::future<ProgramRun> program_;
    std::unique_ptr<XvfbServer> server_ = std::make_unique<XvfbServer>();
    std::unique_ptr<WindowManagerProcess> manager_;
    Display* peer_ = nullptr;
};

// The Averaging View under the Table View: a click on the part of it that shows, or the window manager's
// raise (without one, the test restacks the display as a manager would), brings it on top of the display's
// stacking; the next drag of its QRS End marker then reaches it and changes QRS End of the first average in
// the results saved through the menu, while the Table View's rows below the first stay as they were (no
// selection made there).
TEST_P(DesktopWindowsTest, TheFrameOnTopOfTheScreenTakesTheClickAndTheMarkerDrag)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    struct Case {
        const char* what;
        std::function<void(DesktopWindowsTest&, const Box& averaging, const Box& table)> raise;
    };
    const Case cases[] = {
        {"a click on the part that shows",
         [](DesktopWindowsTest& t, const Box& averaging, const Box& table) {
             t.ClickAt((averaging.left + table.left) / 2, (table.top + averaging.bottom) / 2);
         }},
        {"the window manager raises it",
         [](DesktopWindowsTest& t, const Box&, const Box&) {
             const ::Window window = t.XWindowTitled("ECG Averaging View");
             if (t.GetParam() == Manager::Openbox)
                 t.XdoTool("windowactivate " + std::to_string(window));
             else
                 XRaiseWindow(t.peer_, window), XSync(t.peer_, False);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder / "trace.txt");
        ASSERT_TRUE(ShowViews({"&Averaging View", "&Table View"}));
        const auto averaging = WaitFor("HfwViewFrame", "ECG Averaging View");
        const auto table = WaitFor("HfwViewFrame", "Cardivue Table View");
        const auto grid = WaitFor("GridPane", "");
        ASSERT_TRUE(averaging && table && grid);
        ASSERT_GT(table->left, averaging->left);
        ASSERT_TRUE(WaitAbove("Cardivue Table View", "ECG Averaging View")) << "the Table View opened below";
        const std::string before = SaveResults("before.txt");
        ASSERT_FALSE(before.empty());
        // The table's rows below the first (the edit changes the first average's row).
        const Box rows{grid->left, grid->top + 40, grid->right, grid->bottom};
        const Pixels tableRows = GrabSettled(rows);

        c.raise(*this, *averaging, *table);
        ASSERT_TRUE(WaitAbove("ECG Averaging View", "Cardivue Table View")) << "the Averaging View stayed below";
        // QRS End is the sixth marker line of record 100's first average.
        const auto plot = WaitFor("OwlWindow:N7MGraph113Graph2DWindowE", "YC Plot of the ECG waveform");
        ASSERT_TRUE(plot);
        // Read until the view's picture has reached the screen where the table showed before.
        const std::vector<int> lines = MarkerLines(*plot);
        ASSERT_EQ(lines.size(), 7u) << "the Averaging View's markers do not show";
        const int x = lines[5], y = (plot->top + plot->bottom) / 2;
        ASSERT_GT(x, table->left) << "the drag is where the frames overlap";
        XdoTool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 mousemove " +
                std::to_string(x + 5) + " " + std::to_string(y) + " mousemove " + std::to_string(x + 10) + " " +
                std::to_string(y) + " mouseup 1");
        const std::string after = SaveResults("after.txt");
        ASSERT_FALSE(after.empty());
        EXPECT_NE(desktoptest::FieldOf(after, 1, 6), desktoptest::FieldOf(before, 1, 6)) << "QRS End of the first average";
        EXPECT_EQ(desktoptest::FieldOf(after, 1, 4), desktoptest::FieldOf(before, 1, 4)) << "QRS Start stays";
        EXPECT_EQ(desktoptest::FieldOf(after, 2, 6), desktoptest::FieldOf(before, 2, 6)) << "the next average stays";

        // The Table View back on top shows its rows as before.
        const ::Window tableWindow = XWindowTitled("Cardivue Table View");
        if (GetParam() == Manager::Openbox)
            XdoTool("windowactivate " + std::to_string(tableWindow));
        else
            XRaiseWindow(peer_, tableWindow), XSync(peer_, False);
        ASSERT_TRUE(WaitAbove("Cardivue Table View", "ECG Averaging View"));
        bool same = false;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !same && std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(50)))
            same = Grab(rows) == tableRows;
        EXPECT_TRUE(same) << "the Table View's rows changed";
        ExpectClosesCleanly();
    }
}

// A newly opened view has the keyboard and the wheel without a click: one wheel notch moves the Averaging
// View to the next average (its status bar changes, and the notch back shows the first again), and the
// Waterfall turns with the arrow keys.
TEST_P(DesktopWindowsTest, ANewViewTakesTheWheelAndTheKeysWithoutAClick)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({"&Averaging View"}));
    const auto status = WaitFor("OwlGadgetWindow", "");
    const auto plot = WaitFor("OwlWindow:7ECGPlot", "ECG Plot");
    ASSERT_TRUE(status && plot);
    const Pixels first = GrabSettled(*status);
    const std::string over =
        "mousemove " + std::to_string((plot->left + plot->right) / 2) + " " + std::to_string((plot->top + plot->bottom) / 2);
    XdoTool(over + " click 5");
    const Pixels next = GrabSettled(*status, first);
    EXPECT_TRUE(next != first) << "the notch did not reach the Averaging View";
    XdoTool(over + " click 4");
    EXPECT_TRUE(GrabSettled(*status, next) == first) << "the notch back did not show the first average again";

    ASSERT_TRUE(ChooseMenu("Cardivue", std::vector<std::string>{"Analysis &Plots", "&Waterfall Plot"}));
    const auto waterfall = WaitFor("HfwViewFrame", "ECG Waterfall Plot");
    ASSERT_TRUE(waterfall) << ReadFile(folder / "trace.txt");
    const Box inside{waterfall->left + 40, waterfall->top + 60, waterfall->right - 40, waterfall->bottom - 60};
    const Pixels still = GrabSettled(inside);
    XdoTool("key Left Left Left Left");
    EXPECT_TRUE(GrabSettled(inside, still) != still) << "the arrow keys did not turn the Waterfall";
    ExpectClosesCleanly();
}

// Under a window manager the manager's title bar is the only one: the main window's menu bar starts at the
// top of its X window. Without one the platform draws the caption above it. The title names the record, and
// the status bar keeps the file after a command.
TEST_P(DesktopWindowsTest, OneTitleBarNamingTheRecord)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({}));
    EXPECT_EQ(XdoTool("search --name ' - Wavemill$' getwindowname"), "100 - Wavemill\n");
    const auto main = WaitFor("WavemillMainWindow", "100 - Wavemill");
    const auto bar = WaitFor("HostMenuBar", "");
    ASSERT_TRUE(main && bar);
    if (GetParam() == Manager::Openbox)
        EXPECT_EQ(bar->top, main->top) << "a caption of our own under the manager's";
    else
        EXPECT_GE(bar->top - main->top, 18) << "no caption without a window manager";
    ExpectClosesCleanly();
}

// What the user does to a frame: without a window manager with the platform's own caption and border
// (drag, buttons, double click, Alt+F4), under one through the manager's requests (its resize, _NET_WM_STATE
// maximise, WM_CHANGE_STATE minimise, WM_DELETE_WINDOW close). Each step's frame as the trace shows it.
TEST_P(DesktopWindowsTest, AFrameMovesResizesMaximisesAndCloses)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({"&Averaging View"}));
    const std::string title = "ECG Averaging View";
    // The frame's box once it is as wanted; the last one seen when it is not within 10 s.
    Box last;
    auto until = [&](const std::function<bool(const Box&)>& wanted) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (const auto now = WaitFor("HfwViewFrame", title)) {
                last = *now;
                if (wanted(last))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    auto sized = [&](int w, int h) {
        return [w, h](const Box& b) { return b.right - b.left == w && (h < 0 || b.bottom - b.top == h); };
    };
    auto seen = [&] {
        return std::to_string(last.left) + " " + std::to_string(last.top) + " " + std::to_string(last.right) + " " +
               std::to_string(last.bottom);
    };
    ASSERT_TRUE(until([](const Box&) { return true; }));
    const Box start = last;
    const int width = start.right - start.left, height = start.bottom - start.top;
    Display* d = peer_;
    const ::Window window = XWindowTitled(title);
    auto drag = [&](int x, int y, int dx, int dy) {
        XdoTool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 mousemove " +
                std::to_string(x + dx / 2) + " " + std::to_string(y + dy / 2) + " mousemove " + std::to_string(x + dx) +
                " " + std::to_string(y + dy) + " mouseup 1");
    };
    if (GetParam() == Manager::Absent) {
        // The caption: 19 high inside the 4-pixel frame; the close button 16 wide, 6 in from the right, maximise
        // 18 left of it.
        drag((start.left + start.right) / 2, start.top + 12, 40, 30);
        EXPECT_TRUE(until([&](const Box& b) {
            return b.left == start.left + 40 && b.top == start.top + 30 && b.right - b.left == width;
        })) << "the caption drag moves it: " << seen();
        const Box moved = last;
        drag(moved.right - 2, (moved.top + moved.bottom) / 2, 60, 0);
        EXPECT_TRUE(until([&](const Box& b) { return b.right - b.left == width + 60 && b.left == moved.left; }))
            << "the border drag resizes it: " << seen();
        const Box wide = last;
        ClickAt(wide.right - 6 - 16 - 2 - 8, wide.top + 12);
        EXPECT_TRUE(until(sized(1280, 800))) << "the maximise button: " << seen();
        ClickAt(last.right - 6 - 16 - 2 - 8, last.top + 12);
        EXPECT_TRUE(until(sized(width + 60, height))) << "the restore button: " << seen();
        XdoTool("mousemove " + std::to_string((last.left + last.right) / 2) + " " + std::to_string(last.top + 12) +
                " click --repeat 2 --delay 60 1");
        EXPECT_TRUE(until(sized(1280, 800))) << "a double click on the caption: " << seen();
        XdoTool("mousemove 640 12 click --repeat 2 --delay 60 1");
        EXPECT_TRUE(until(sized(width + 60, height))) << "a second double click: " << seen();
        ClickAt(last.right - 6 - 8, last.top + 12);
        EXPECT_TRUE(WaitFor("HfwViewFrame", title, false)) << "the close button";
        ASSERT_TRUE(ChooseMenu("Cardivue", "&Averaging View"));
        ASSERT_TRUE(WaitFor("HfwViewFrame", title));
        XdoTool("key alt+F4");
        EXPECT_TRUE(WaitFor("HfwViewFrame", title, false)) << "Alt+F4";
    } else {
        XdoTool("windowsize " + std::to_string(window) + " " + std::to_string(width + 60) + " " +
                std::to_string(height + 40));
        EXPECT_TRUE(until(sized(width + 60, height + 40))) << "the manager's resize: " << seen();
        EXPECT_TRUE(desktoptest::WaitForTraceLine(folder / "trace.txt",
                                                  "OwlWindow:7ECGView\t" + title + "\t" + std::to_string(last.left)))
            << "the view follows its frame";
        // Maximise as the manager is asked for it: _NET_WM_STATE on the root.
        XEvent state{};
        state.xclient.type = ClientMessage;
        state.xclient.window = window;
        state.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        state.xclient.format = 32;
        state.xclient.data.l[0] = 1;
        state.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        state.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        state.xclient.data.l[3] = 1;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &state);
        XSync(d, False);
        EXPECT_TRUE(until([](const Box& b) { return b.right - b.left > 1200; })) << "the manager's maximise: " << seen();
        // Minimise: WM_CHANGE_STATE IconicState; the manager unmaps the window.
        XIconifyWindow(d, window, DefaultScreen(d));
        XSync(d, False);
        bool unmapped = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!unmapped && std::chrono::steady_clock::now() < end) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(d, window, &attributes);
            unmapped = attributes.map_state == IsUnmapped;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(unmapped) << "the manager's minimise";
        XdoTool("windowactivate " + std::to_string(window));
        SendDeleteWindow(peer_, window);
        EXPECT_TRUE(WaitFor("HfwViewFrame", title, false)) << "the manager's close";
    }
    ExpectClosesCleanly();
}

// The menus from the keyboard: F10 selects the menu bar, Right moves to the Cardivue menu, Down opens it and
// moves through it, Enter chooses the Averaging View. A checked item's mark is the check glyph, not a filled square.
TEST_P(DesktopWindowsTest, TheMenusOpenFromTheKeyboardAndShowTheirCheckMarks)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({}));
    ASSERT_TRUE(WaitForKeyboard("100 - Wavemill"));
    XdoTool("key F10 Right Down");
    ASSERT_TRUE(WaitFor("PopupMenuItem", "&Averaging View")) << "F10, Right, Down did not open the Cardivue menu";
    // Settings..., Beat Classifier View, Averaging View.
    XdoTool("key Down Down Down Return");
    EXPECT_TRUE(WaitFor("HfwViewFrame", "ECG Averaging View")) << "Enter did not open the view";
    ASSERT_TRUE(WaitAbove("ECG Averaging View", "100 - Wavemill"));

    ASSERT_TRUE(ChooseMenu("Cardivue", std::vector<std::string>{}));
    const auto checked = WaitFor("PopupMenuItem", "&Show Beat Markers");
    ASSERT_TRUE(checked);
    const int ink = MarkInk(*checked);
    // A tick three pixels thick has some 30 pixels; the small filled square it replaces had 64.
    EXPECT_GT(ink, 12) << "no check mark";
    EXPECT_LT(ink, 48) << "the mark is a filled square";
    XdoTool("key Escape");
    EXPECT_TRUE(WaitFor("PopupMenu", "", false));
    ExpectClosesCleanly();
}

// Choosing the Averaging View while it is open brings its one frame forward with the keyboard; the wheel
// then steps it to the fourth average, and a drag of its QRS End line changes that average's row of the
// results saved through the menu, and no other row.
TEST_P(DesktopWindowsTest, ChoosingAnOpenViewBringsItsFrameAndTheDragLandsOnTheAverageItShows)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({"&Averaging View", "&Table View"}));
    ASSERT_TRUE(WaitAbove("Cardivue Table View", "ECG Averaging View"));
    const std::string before = SaveResults("before.txt");
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(ChooseMenu("Cardivue", "&Averaging View"));
    EXPECT_TRUE(WaitAbove("ECG Averaging View", "Cardivue Table View")) << "the frame did not come forward";
    EXPECT_TRUE(WaitForKeyboard("ECG Averaging View"));
    EXPECT_EQ(desktoptest::TraceBoxes(folder / "trace.txt", "HfwViewFrame\tECG Averaging View\t").size(), 1u)
        << ReadFile(folder / "trace.txt");

    const auto status = WaitFor("OwlGadgetWindow", "");
    const auto plot = WaitFor("OwlWindow:N7MGraph113Graph2DWindowE", "YC Plot of the ECG waveform");
    ASSERT_TRUE(status && plot);
    const int y = (plot->top + plot->bottom) / 2;
    Pixels shown = GrabSettled(*status);
    for (int notch = 0; notch < 3; ++notch) {
        XdoTool("mousemove " + std::to_string((plot->left + plot->right) / 2) + " " + std::to_string(y) + " click 5");
        Pixels next = GrabSettled(*status, shown);
        ASSERT_TRUE(next != shown) << "notch " << notch << " did not reach the Averaging View";
        shown = std::move(next);
    }
    // QRS End is the sixth marker line.
    const std::vector<int> lines = MarkerLines(*plot);
    ASSERT_EQ(lines.size(), 7u) << "the Averaging View's markers do not show";
    const int x = lines[5];
    XdoTool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 mousemove " +
            std::to_string(x + 5) + " " + std::to_string(y) + " mousemove " + std::to_string(x + 10) + " " +
            std::to_string(y) + " mouseup 1");
    const std::string after = SaveResults("after.txt");
    ASSERT_FALSE(after.empty());
    std::vector<std::string> rowsBefore, rowsAfter;
    for (auto [text, rows] : {std::pair{&before, &rowsBefore}, std::pair{&after, &rowsAfter}}) {
        std::istringstream in(*text);
        for (std::string row; std::getline(in, row);)
            rows->push_back(row);
    }
    ASSERT_EQ(rowsAfter.size(), rowsBefore.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < rowsBefore.size(); ++i)
        if (rowsAfter[i] != rowsBefore[i])
            changed.push_back(i + 1);
    EXPECT_EQ(changed, std::vector<std::size_t>{4}) << "rows changed by the drag";
    EXPECT_NE(desktoptest::FieldOf(after, 4, 6), desktoptest::FieldOf(before, 4, 6)) << "QRS End of the fourth average";
    ExpectClosesCleanly();
}

// The keys and the wheel need no click first: on a fresh start and after a menu was used the chart zooms with
// the wheel and scrolls with End and Home; a new Table View scrolls with Down and End, and so does one chosen
// again after another frame was activated.
TEST_P(DesktopWindowsTest, TheChartAndATableViewTakeTheKeysWithoutAClick)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    StartShow();
    const auto chart = WaitFor("HostRecordingChart", "");
    ASSERT_TRUE(chart && WaitFor("HostMenuBarItem", "Cardivue"));
    ASSERT_TRUE(WaitForKeyboard("100 - Wavemill"));
    const std::string over = "mousemove " + std::to_string((chart->left + chart->right) / 2) + " " +
                             std::to_string((chart->top + chart->bottom) / 2);
    Pixels last = GrabSettled(*chart);
    // Each step changes the chart's picture.
    auto expectChange = [&](const std::string& what, const std::string& input) {
        XdoTool(input);
        Pixels now = GrabSettled(*chart, last);
        EXPECT_TRUE(now != last) << what;
        last = std::move(now);
    };
    expectChange("the wheel on a fresh start", over + " click 4");
    expectChange("End on a fresh start", "key End");
    ASSERT_TRUE(ChooseMenu("Cardivue", std::vector<std::string>{}));
    XdoTool("key Escape");
    ASSERT_TRUE(WaitFor("PopupMenu", "", false));
    expectChange("Home after a menu", "key Home");
    expectChange("the wheel after a menu", over + " click 5");
    ASSERT_TRUE(ChooseMenu("Cardivue", "A&nalyze Channel"));
    ASSERT_TRUE(WaitFor("HostStatusBar", "Ready - " + testdata::File("100.hea").string()));
    last = GrabSettled(*chart); // with the beat markers
    expectChange("End after a command", "key End");

    ASSERT_TRUE(ChooseMenu("Cardivue", "&Table View"));
    ASSERT_TRUE(WaitForKeyboard("Cardivue Table View"));
    // The main grid is the upper one.
    std::vector<Box> panes = desktoptest::TraceBoxes(folder / "trace.txt", "GridPane\t");
    ASSERT_EQ(panes.size(), 2u);
    const Box grid = panes[0].top < panes[1].top ? panes[0] : panes[1];
    last = GrabSettled(grid);
    auto expectGridChange = [&](const std::string& what, const std::string& keys) {
        XdoTool("key " + keys);
        Pixels now = GrabSettled(grid, last);
        EXPECT_TRUE(now != last) << what;
        last = std::move(now);
    };
    expectGridChange("Down in a new Table View", "Down");
    expectGridChange("End in a new Table View", "End");
    ASSERT_TRUE(ChooseMenu("Cardivue", "&Averaging View"));
    ASSERT_TRUE(WaitAbove("ECG Averaging View", "Cardivue Table View"));
    ASSERT_TRUE(ChooseMenu("Cardivue", "&Table View"));
    ASSERT_TRUE(WaitAbove("Cardivue Table View", "ECG Averaging View"));
    ASSERT_TRUE(WaitForKeyboard("Cardivue Table View"));
    last = GrabSettled(grid);
    expectGridChange("Home in the Table View chosen again", "Home");
    expectGridChange("End in the Table View chosen again", "End");
    ExpectClosesCleanly();
}

// The Settings dialog's Tab goes through every tab stop to OK, Shift+Tab back from the first control to OK
// over the help button and Cancel: Space there closes the dialog with what was typed kept (OK, not Cancel).
TEST_P(DesktopWindowsTest, TabAndShiftTabReachTheSettingsDialogsOk)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    StartShow();
    ASSERT_TRUE(WaitFor("HostMenuBarItem", "Cardivue"));
    struct Case {
        const char* what;
        std::string keys; // from the first control, Channel
        const char* width; // QRS width shown when the dialog opens again
    };
    // Channel, the data source's radio group, Preset, then QRS width (typed over); then R waves, Alignment,
    // Pre-P, PR, RT, ST height, Rodent T wave, the averaging group, beats, QTc formula and OK.
    const std::string tab11 = "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab";
    const Case cases[] = {
        {"Tab", "Tab Tab Tab 9 0 " + tab11 + " space", "90"},
        {"Shift+Tab", "Tab Tab Tab 7 0 shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space", "70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ChooseMenu("Cardivue", "&Settings..."));
        ASSERT_TRUE(WaitFor("#32770", "ECG Settings"));
        ASSERT_TRUE(WaitForKeyboard("ECG Settings"));
        XdoTool("key --delay 40 " + c.keys);
        EXPECT_TRUE(WaitFor("#32770", "ECG Settings", false)) << "Space did not press a button";
        ASSERT_TRUE(ChooseMenu("Cardivue", "&Settings..."));
        EXPECT_TRUE(WaitFor("Edit", c.width)) << "the dialog closed without OK";
        XdoTool("key Escape");
        ASSERT_TRUE(WaitFor("#32770", "ECG Settings", false));
    }
    ExpectClosesCleanly();
}

// In the open Cardivue menu, s selects "&Settings...", s again "&Show Beat Markers" (the two share the
// letter), and Enter runs the second: the markers' check goes, and no Settings dialog opened.
TEST_P(DesktopWindowsTest, ALetterTwoItemsShareSelectsThemInTurnAndEnterRunsTheSelected)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({}));
    ASSERT_TRUE(WaitForKeyboard("100 - Wavemill"));
    XdoTool("key F10 Right Down");
    const auto settings = WaitFor("PopupMenuItem", "&Settings...");
    const auto show = WaitFor("PopupMenuItem", "&Show Beat Markers");
    ASSERT_TRUE(settings && show);
    // An item's face right of its text: the highlight's colour when it is selected.
    auto face = [](const Box& item) { return Box{item.right - 12, item.top + 2, item.right - 4, item.bottom - 2}; };
    const Pixels plain = GrabSettled(face(*settings));
    XdoTool("key s");
    const Pixels selected = GrabSettled(face(*settings), plain);
    EXPECT_TRUE(selected != plain) << "s did not select Settings";
    XdoTool("key s");
    EXPECT_TRUE(GrabSettled(face(*show), plain) == selected) << "s again did not select Show Beat Markers";
    EXPECT_TRUE(GrabSettled(face(*settings)) == plain) << "Settings stayed selected";
    XdoTool("key Return");
    ASSERT_TRUE(WaitFor("PopupMenu", "", false));
    EXPECT_FALSE(WaitFor("#32770", "ECG Settings", true, std::chrono::seconds(1))) << "s ran Settings";
    ASSERT_TRUE(ChooseMenu("Cardivue", std::vector<std::string>{}));
    const auto item = WaitFor("PopupMenuItem", "&Show Beat Markers");
    ASSERT_TRUE(item);
    EXPECT_EQ(MarkInk(*item), 0) << "Show Beat Markers is still checked";
    XdoTool("key Escape");
    EXPECT_TRUE(WaitFor("PopupMenu", "", false));
    ExpectClosesCleanly();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindowsTest, ::testing::Values(Manager::Absent, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Absent ? "NoWindowManager" : "UnderOpenbox";
                         });

} // namespace
