// `cardivue show` on record 100 with overlapping view frames, each test run twice: on a display with no window
// manager and under a reparenting one (openbox), each run on a private Xvfb server of its own. What the user
// sees decides: the click reaches the window on the screen, a frame comes forward when clicked or when the
// manager raises it, the keyboard and the wheel reach a newly opened view, and the manager's title bar is the
// only one; under the manager a frame minimises alone and the main window takes its frames with it; without
// one a border drag follows the pointer. Each step waits for what the X server reports (a window's geometry,
// its state, the stacking) before the next; a step that fails ends the test, and the program is killed with
// it.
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
#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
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
        // A test that failed midway leaves its program running (waiting for its user, or stuck): it is killed.
        program_.End();
        if (peer_ != nullptr)
            XCloseDisplay(peer_);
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
        program_ = Start({"show", header}, "DISPLAY=" + server_->Display() + " CARDIVUE_X11_TRACE=trace.txt");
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
    // The X window titled title once it is there (it comes a moment after the trace shows it); 0 after 10 s.
    ::Window WaitForXWindow(const std::string& title)
    {
        ::Window window = 0;
        Eventually([&] { return (window = XWindowTitled(title)) != 0; });
        return window;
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
    // The main window's X window (the first titled " - Wavemill": its boxes share its title).
    ::Window MainWindow()
    {
        if (main_ == 0)
            main_ = XWindowTitled("100 - Wavemill");
        return main_;
    }
    // Whether done answers true within patience, asked every 20 ms.
    static bool Eventually(const std::function<bool()>& done, std::chrono::seconds patience = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // The X window's box on the screen as the server has it; an empty box when it is gone.
    Box XBox(::Window window)
    {
        XWindowAttributes attributes{};
        if (window == 0 || XGetWindowAttributes(peer_, window, &attributes) == 0)
            return Box{};
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(peer_, window, DefaultRootWindow(peer_), 0, 0, &x, &y, &child);
        return Box{x, y, x + attributes.width, y + attributes.height};
    }
    // Whether the server has the X window at box within 10 s.
    bool XShows(::Window window, const Box& box)
    {
        return Eventually([&] { return XBox(window) == box; });
    }
    // Whether, within 10 s, the trace's window of this class and text and the X window are at one box (the
    // trace follows where a manager puts the window); that box when they are. Without a window given: the
    // one titled text, once it is there.
    std::optional<Box> TraceAndXAgree(const std::string& className, const std::string& text, ::Window window = 0)
    {
        std::optional<Box> traced;
        if (!Eventually([&] {
                traced = WaitFor(className, text, true, std::chrono::seconds(1));
                return traced && XBox(window != 0 ? window : XWindowTitled(text)) == *traced;
            }))
            return std::nullopt;
        return traced;
    }
    // WM_STATE: 1 normal, 3 iconic; 0 without one.
    long WmState(::Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom state = XInternAtom(peer_, "WM_STATE", False);
        long value = 0;
        if (XGetWindowProperty(peer_, window, state, 0, 2, False, state, &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr) {
            if (count >= 1 && format == 32)
                value = reinterpret_cast<const long*>(data)[0];
            XFree(data);
        }
        return value;
    }
    // The manager's stacking of the client windows, bottom first.
    std::vector<::Window> ClientStacking()
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<::Window> order;
        if (XGetWindowProperty(peer_, DefaultRootWindow(peer_), XInternAtom(peer_, "_NET_CLIENT_LIST_STACKING", False),
                               0, 1024, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            for (unsigned long i = 0; i < count; ++i)
                order.push_back(reinterpret_cast<const unsigned long*>(data)[i]);
            XFree(data);
        }
        return order;
    }
    // Whether the manager stacks upper above each of lower within 10 s.
    bool StackedAbove(::Window upper, const std::vector<::Window>& lower)
    {
        return Eventually([&] {
            const std::vector<::Window> order = ClientStacking();
            const auto at = [&](::Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
            for (::Window w : lower)
                if (at(w) >= static_cast<long>(order.size()) || at(upper) <= at(w) || at(upper) >= static_cast<long>(order.size()))
                    return false;
            return true;
        });
    }
    // The program's X window titled title other than the main window (a box of its own shares its title).
    ::Window OtherWindowTitled(const std::string& title)
    {
        std::istringstream ids(XdoTool("search --name '^" + title + "$'"));
        for (std::string id; std::getline(ids, id);)
            if (!id.empty() && std::stoul(id) != MainWindow())
                return std::stoul(id);
        return 0;
    }
    // Clicks the button of this text in the box shown by the X window (0: the one titled caption) once the
    // server has the window where the trace does (a manager places a box after it shows); false when it
    // does not get there.
    bool ClickInBox(::Window box, const std::string& caption, const std::string& button)
    {
        std::optional<Box> at;
        if (!TraceAndXAgree("#32770", caption, box) || !(at = WaitFor("Button", button)))
            return false;
        desktoptest::ClickCentre(server_->Display(), *at);
        return true;
    }
    // xprop's lines about the X window.
    std::string Xprop(::Window window)
    {
        return CommandOutput("DISPLAY=" + server_->Display() + " xprop -id " + std::to_string(window));
    }
    // Where the Averaging View's QRS End marker shows (x, y in the plot's middle); nothing when it does not.
    std::optional<std::pair<int, int>> QrsEndMarker()
    {
        // QRS End is the sixth marker line of record 100's first average.
        const auto plot = WaitFor("OwlWindow:N7MGraph113Graph2DWindowE", "YC Plot of the ECG waveform");
        if (!plot)
            return std::nullopt;
        const std::vector<int> lines = MarkerLines(*plot);
        if (lines.size() != 7) {
            ADD_FAILURE() << "the Averaging View's markers do not show";
            return std::nullopt;
        }
        return std::make_pair(lines[5], (plot->top + plot->bottom) / 2);
    }
    // Drags the Averaging View's QRS End marker 10 pixels right: an edit of the average it shows.
    bool DragQrsEnd()
    {
        const auto marker = QrsEndMarker();
        if (!marker)
            return false;
        const auto [x, y] = *marker;
        XdoTool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 mousemove " +
                std::to_string(x + 5) + " " + std::to_string(y) + " mousemove " + std::to_string(x + 10) + " " +
                std::to_string(y) + " mouseup 1");
        return true;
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
            if (const ::Window main = MainWindow())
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

    StartedProgram program_;
    std::unique_ptr<XvfbServer> server_ = std::make_unique<XvfbServer>();
    std::unique_ptr<WindowManagerProcess> manager_;
    Display* peer_ = nullptr;
    ::Window main_ = 0;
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
        const auto marker = QrsEndMarker();
        ASSERT_TRUE(marker);
        ASSERT_GT(marker->first, table->left) << "the drag is where the frames overlap";
        ASSERT_TRUE(DragQrsEnd());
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
    // Where the frame shows once the manager has placed it, and the keyboard on it, before the wheel.
    ASSERT_TRUE(TraceAndXAgree("HfwViewFrame", "ECG Averaging View"));
    ASSERT_TRUE(WaitForKeyboard("ECG Averaging View"));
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
    const auto waterfall = TraceAndXAgree("HfwViewFrame", "ECG Waterfall Plot");
    ASSERT_TRUE(waterfall) << ReadFile(folder / "trace.txt");
    ASSERT_TRUE(WaitForKeyboard("ECG Waterfall Plot"));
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
    // The frame's box once it is as wanted and the X server has its window there too (the next step acts
    // on what the screen shows); the last one seen when it is not within 10 s.
    Box last;
    ::Window window = 0;
    auto until = [&](const std::function<bool(const Box&)>& wanted) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (const auto now = WaitFor("HfwViewFrame", title)) {
                last = *now;
                if (wanted(last) && (window == 0 || XBox(window) == last))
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
        const Box x = XBox(window);
        return std::to_string(last.left) + " " + std::to_string(last.top) + " " + std::to_string(last.right) + " " +
               std::to_string(last.bottom) + " (X: " + std::to_string(x.left) + " " + std::to_string(x.top) + " " +
               std::to_string(x.right) + " " + std::to_string(x.bottom) + ")";
    };
    window = XWindowTitled(title);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(until([](const Box&) { return true; })) << "the frame shows: " << seen();
    const Box start = last;
    const int width = start.right - start.left, height = start.bottom - start.top;
    Display* d = peer_;
    auto drag = [&](int x, int y, int dx, int dy) {
        XdoTool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 mousemove " +
                std::to_string(x + dx / 2) + " " + std::to_string(y + dy / 2) + " mousemove " + std::to_string(x + dx) +
                " " + std::to_string(y + dy) + " mouseup 1");
    };
    if (GetParam() == Manager::Absent) {
        // The caption: 19 high inside the 4-pixel frame; the close button 16 wide, 6 in from the right, maximise
        // 18 left of it.
        drag((start.left + start.right) / 2, start.top + 12, 40, 30);
        ASSERT_TRUE(until([&](const Box& b) {
            return b.left == start.left + 40 && b.top == start.top + 30 && b.right - b.left == width;
        })) << "the caption drag moves it: " << seen();
        const Box moved = last;
        drag(moved.right - 2, (moved.top + moved.bottom) / 2, 60, 0);
        ASSERT_TRUE(until([&](const Box& b) { return b.right - b.left == width + 60 && b.left == moved.left; }))
            << "the border drag resizes it: " << seen();
        const Box wide = last;
        ClickAt(wide.right - 6 - 16 - 2 - 8, wide.top + 12);
        ASSERT_TRUE(until(sized(1280, 800))) << "the maximise button: " << seen();
        ClickAt(last.right - 6 - 16 - 2 - 8, last.top + 12);
        ASSERT_TRUE(until(sized(width + 60, height))) << "the restore button: " << seen();
        XdoTool("mousemove " + std::to_string((last.left + last.right) / 2) + " " + std::to_string(last.top + 12) +
                " click --repeat 2 --delay 60 1");
        ASSERT_TRUE(until(sized(1280, 800))) << "a double click on the caption: " << seen();
        XdoTool("mousemove 640 12 click --repeat 2 --delay 60 1");
        ASSERT_TRUE(until(sized(width + 60, height))) << "a second double click: " << seen();
        ClickAt(last.right - 6 - 8, last.top + 12);
        ASSERT_TRUE(WaitFor("HfwViewFrame", title, false)) << "the close button";
        ASSERT_TRUE(ChooseMenu("Cardivue", "&Averaging View"));
        ASSERT_TRUE(WaitFor("HfwViewFrame", title));
        XdoTool("key alt+F4");
        ASSERT_TRUE(WaitFor("HfwViewFrame", title, false)) << "Alt+F4";
    } else {
        XdoTool("windowsize " + std::to_string(window) + " " + std::to_string(width + 60) + " " +
                std::to_string(height + 40));
        ASSERT_TRUE(until(sized(width + 60, height + 40))) << "the manager's resize: " << seen();
        ASSERT_TRUE(desktoptest::WaitForTraceLine(folder / "trace.txt",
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
        ASSERT_TRUE(until([](const Box& b) { return b.right - b.left > 1200; })) << "the manager's maximise: " << seen();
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
        ASSERT_TRUE(unmapped) << "the manager's minimise";
        XdoTool("windowactivate " + std::to_string(window));
        SendDeleteWindow(peer_, window);
        ASSERT_TRUE(WaitFor("HfwViewFrame", title, false)) << "the manager's close";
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
    if (GetParam() == Manager::Openbox) {
        // Minimised by the manager, the frame comes back by its menu command, still the one frame.
        constexpr long kNormal = 1, kIconic = 3;
        const ::Window averaging = XWindowTitled("ECG Averaging View");
        ASSERT_NE(averaging, 0u);
        XdoTool("windowminimize " + std::to_string(averaging));
        ASSERT_TRUE(Eventually([&] { return WmState(averaging) == kIconic; }));
        ASSERT_TRUE(ChooseMenu("Cardivue", "&Averaging View"));
        EXPECT_TRUE(Eventually([&] { return WmState(averaging) == kNormal; })) << "the frame stayed minimised";
        EXPECT_TRUE(WaitForKeyboard("ECG Averaging View"));
        EXPECT_EQ(desktoptest::TraceBoxes(folder / "trace.txt", "HfwViewFrame\tECG Averaging View\t").size(), 1u)
            << ReadFile(folder / "trace.txt");
    }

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
    ASSERT_TRUE(DragQrsEnd());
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

// Under openbox a frame minimises alone and comes back by the manager's restore; the frames stay above the
// main window when it is activated; minimising the main window takes every frame with it and restoring it
// brings them back; the main window's "Save the changes?" box is above every frame.
TEST_P(DesktopWindowsTest, UnderTheManagerAFrameMinimisesAloneAndTheMainWindowTakesItsFrames)
{
    if (GetParam() == Manager::Absent)
        GTEST_SKIP() << "minimising is a window manager's";
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({"&Averaging View", "&Table View"}));
    const ::Window main = MainWindow(), averaging = WaitForXWindow("ECG Averaging View"),
                   table = WaitForXWindow("Cardivue Table View");
    ASSERT_TRUE(main != 0 && averaging != 0 && table != 0);
    constexpr long kNormal = 1, kIconic = 3;
    auto states = [&] {
        return std::to_string(WmState(main)) + " " + std::to_string(WmState(averaging)) + " " +
               std::to_string(WmState(table));
    };
    XdoTool("windowminimize " + std::to_string(averaging));
    ASSERT_TRUE(Eventually([&] { return WmState(averaging) == kIconic; })) << states();
    // The others stay (a manager that iconified the group would have done so with the frame).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(WmState(main), kNormal) << states();
    EXPECT_EQ(WmState(table), kNormal) << states();
    XdoTool("windowactivate " + std::to_string(averaging));
    ASSERT_TRUE(Eventually([&] { return WmState(averaging) == kNormal; })) << "the manager's restore: " << states();
    ASSERT_TRUE(TraceAndXAgree("HfwViewFrame", "ECG Averaging View", averaging));

    XdoTool("windowactivate " + std::to_string(main));
    ASSERT_TRUE(WaitForKeyboard("100 - Wavemill"));
    EXPECT_TRUE(StackedAbove(averaging, {main}) && StackedAbove(table, {main})) << "a frame went below the main window";

    XdoTool("windowminimize " + std::to_string(main));
    EXPECT_TRUE(Eventually([&] { return states() == "3 3 3"; })) << "every window iconic: " << states();
    XdoTool("windowactivate " + std::to_string(main));
    EXPECT_TRUE(Eventually([&] { return states() == "1 1 1"; })) << "every window back: " << states();

    // The close box asks about the changes in a box of the main window, above every frame.
    SendDeleteWindow(peer_, main);
    const auto no = WaitFor("Button", "&No");
    ASSERT_TRUE(no);
    ::Window box = 0;
    ASSERT_TRUE(Eventually([&] { return (box = OtherWindowTitled("100 - Wavemill")) != 0; }));
    EXPECT_TRUE(StackedAbove(box, {main, averaging, table})) << "the box is below a frame";
    ASSERT_TRUE(ClickInBox(box, "100 - Wavemill", "&No"));
    ASSERT_EQ(program_.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ProgramRun run = program_.get();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

// File|Open with changes to save asks once, in a box that takes the keyboard: the first key (Alt+N) answers
// it and the next document opens.
TEST_P(DesktopWindowsTest, TheFirstKeyAnswersTheBoxFileOpenBrings)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat", "101.hea", "101.dat");
    ASSERT_TRUE(ShowViews({})); // analysed: there are changes to save
    ASSERT_TRUE(ChooseMenu("&File", "&Open..."));
    ASSERT_TRUE(WaitFor("#32770", "Open") && WaitFor("Edit", ""));
    const std::string next = testdata::File("101.hea").string();
    XdoTool("type --delay 20 '" + next + "'");
    ASSERT_TRUE(WaitFor("Edit", next));
    XdoTool("key Return");
    ASSERT_TRUE(WaitFor("Static", "Save the changes to 100.hea?"));
    ::Window box = 0;
    ASSERT_TRUE(Eventually([&] {
        box = OtherWindowTitled("100 - Wavemill");
        return box != 0 && XdoTool("getwindowfocus") == std::to_string(box) + "\n";
    })) << "the box does not have the keyboard";
    XdoTool("key alt+n");
    EXPECT_TRUE(desktoptest::WaitForTraceLine(folder / "trace.txt", "WavemillMainWindow\t101 - "))
        << "the first key did not answer the box:\n" << ReadFile(folder / "trace.txt");
    EXPECT_TRUE(WaitFor("#32770", "", false, std::chrono::seconds(2))) << "a box is left:\n"
                                                                        << ReadFile(folder / "trace.txt");
    ExpectClosesCleanly();
}

// After the classifier's box about the edited parameters (a limit dragged in the Beat Classifier View once the
// Averaging View has an edit), the Beat Classifier frame has the keyboard again.
TEST_P(DesktopWindowsTest, AfterTheEditedParametersBoxTheClassifierHasTheKeyboard)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({"&Averaging View"}));
    ASSERT_TRUE(DragQrsEnd());
    ASSERT_TRUE(ChooseMenu("Cardivue", "&Beat Classifier View"));
    ASSERT_TRUE(WaitForKeyboard("ECG Beat Classifier View"));
    // The noise plot's upper limit: the first red row down its middle.
    const auto plot = WaitFor("OwlWindow:N7MGraph113Graph2DWindowE", "XYC Plot of Noise");
    ASSERT_TRUE(plot);
    const int x = (plot->left + plot->right) / 2;
    int limit = -1;
    ASSERT_TRUE(Eventually([&] {
        const Pixels column = GrabSettled(Box{x, plot->top, x + 1, plot->bottom});
        for (int y = plot->top; y < plot->bottom && limit < 0; ++y)
            if (column.At(x, y) == 0xFF0000u)
                limit = y;
        return limit >= 0;
    })) << "no limit line";
    XdoTool("mousemove " + std::to_string(x) + " " + std::to_string(limit) + " mousedown 1 mousemove " +
            std::to_string(x) + " " + std::to_string(limit + 6) + " mousemove " + std::to_string(x) + " " +
            std::to_string(limit + 12) + " mouseup 1");
    ASSERT_TRUE(WaitFor("#32770", "Cardivue")) << "no box about the edits:\n" << ReadFile(folder / "trace.txt");
    ASSERT_TRUE(ClickInBox(0, "Cardivue", "OK"));
    ASSERT_TRUE(WaitFor("#32770", "Cardivue", false));
    EXPECT_TRUE(WaitForKeyboard("ECG Beat Classifier View")) << "the keyboard went to "
                                                             << XdoTool("getwindowfocus getwindowname");
    ExpectClosesCleanly();
}

// Without a window manager the platform's own border follows the pointer: the main window enlarged by its
// corner keeps its menu titles drawn; the Waterfall's frame dragged by its corner in 20 steps ends at the
// pointer at once (the motion queued up is taken as one, so the server reports few sizes after the release);
// a fast drag of its left border keeps its right edge.
TEST_P(DesktopWindowsTest, WithoutAManagerABorderDragFollowsThePointer)
{
    if (GetParam() == Manager::Openbox)
        GTEST_SKIP() << "the manager's border";
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({}));
    const ::Window main = MainWindow();
    const auto start = TraceAndXAgree("WavemillMainWindow", "100 - Wavemill", main);
    ASSERT_TRUE(main != 0 && start);
    XdoTool("mousemove " + std::to_string(start->right - 2) + " " + std::to_string(start->bottom - 2) +
            " mousedown 1 mousemove " + std::to_string(start->right + 60) + " " + std::to_string(start->bottom + 40) +
            " mousemove " + std::to_string(start->right + 118) + " " + std::to_string(start->bottom + 78) + " mouseup 1");
    const Box grown{start->left, start->top, start->right + 120, start->bottom + 80};
    ASSERT_TRUE(XShows(main, grown)) << "the corner drag";
    for (const char* title : {"&File", "Cardivue"}) {
        const auto item = WaitFor("HostMenuBarItem", title);
        ASSERT_TRUE(item);
        int dark = 0;
        const Pixels shown = GrabSettled(*item);
        for (std::uint32_t rgb : shown.rgb)
            dark += (rgb >> 16 & 0xFF) < 0x60 && (rgb >> 8 & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
        EXPECT_GT(dark, 20) << title << " is not drawn";
    }

    ASSERT_TRUE(ChooseMenu("Cardivue", std::vector<std::string>{"Analysis &Plots", "&Waterfall Plot"}));
    const ::Window waterfall = WaitForXWindow("ECG Waterfall Plot");
    const auto frame = TraceAndXAgree("HfwViewFrame", "ECG Waterfall Plot", waterfall);
    ASSERT_TRUE(waterfall != 0 && frame);
    XSelectInput(peer_, waterfall, StructureNotifyMask);
    XSync(peer_, False);
    std::string steps = "mousemove " + std::to_string(frame->right - 2) + " " + std::to_string(frame->bottom - 2) +
                        " mousedown 1";
    for (int i = 1; i <= 20; ++i)
        steps += " mousemove " + std::to_string(frame->right - 2 + 8 * i) + " " + std::to_string(frame->bottom - 2 + 6 * i);
    XdoTool(steps + " mouseup 1");
    // What the server reported up to the release, then what came after it.
    XSync(peer_, False);
    XEvent event{};
    while (XCheckTypedWindowEvent(peer_, waterfall, ConfigureNotify, &event)) {
    }
    const Box dragged{frame->left, frame->top, frame->right + 160, frame->bottom + 120};
    const auto released = std::chrono::steady_clock::now();
    ASSERT_TRUE(XShows(waterfall, dragged)) << "the drag does not end at the pointer";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count();
    int later = 0;
    while (XCheckTypedWindowEvent(peer_, waterfall, ConfigureNotify, &event))
        ++later;
    EXPECT_LE(later, 3) << "sizes the server reported after the release: the frame replays the drag";
    EXPECT_LT(seconds, 2.0) << "the frame reached the pointer late";

    // The left border far right in two steps: the right edge stays.
    XdoTool("mousemove " + std::to_string(dragged.left + 1) + " " + std::to_string((dragged.top + dragged.bottom) / 2) +
            " mousedown 1 mousemove " + std::to_string(dragged.left + 101) + " " +
            std::to_string((dragged.top + dragged.bottom) / 2) + " mousemove " + std::to_string(dragged.left + 201) +
            " " + std::to_string((dragged.top + dragged.bottom) / 2) + " mouseup 1");
    EXPECT_TRUE(XShows(waterfall, Box{dragged.left + 200, dragged.top, dragged.right, dragged.bottom}))
        << "the left border drag: " << XBox(waterfall).left << " " << XBox(waterfall).right;
    ExpectClosesCleanly();
}

// Every top-level window says whose it is (WM_CLASS, _NET_WM_PID); the main window has a smallest size, boxes
// and dialogs are of the dialog type and of a fixed size; copied text is offered with the ICCCM's targets.
TEST_P(DesktopWindowsTest, TheWindowsTellTheManagerWhatTheyAre)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    ASSERT_TRUE(ShowViews({"&Table View"}));
    const std::string mainProps = Xprop(MainWindow());
    const std::string frameProps = Xprop(WaitForXWindow("Cardivue Table View"));
    for (const std::string* props : {&mainProps, &frameProps}) {
        EXPECT_NE(props->find("WM_CLASS(STRING) = \"cardivue\", \"Cardivue\""), std::string::npos) << *props;
        EXPECT_NE(props->find("_NET_WM_PID(CARDINAL) = "), std::string::npos) << *props;
        EXPECT_EQ(props->find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << *props;
    }
    // The smallest main window still has its menu bar above its status bar.
    const std::size_t minimum = mainProps.find("program specified minimum size: ");
    ASSERT_NE(minimum, std::string::npos) << mainProps;
    int width = 0, height = 0;
    std::istringstream(mainProps.substr(minimum + 32)) >> width;
    std::istringstream(mainProps.substr(mainProps.find(" by ", minimum) + 4)) >> height;
    EXPECT_GE(width, 150);
    EXPECT_GE(height, 22 + 20 + (GetParam() == Manager::Absent ? 19 : 0));

    // Copied text.
    const auto grid = WaitFor("GridPane", "");
    ASSERT_TRUE(grid);
    desktoptest::ClickCentre(server_->Display(), *grid);
    XdoTool("key ctrl+a");
    XdoTool("key ctrl+c");
    const std::string targets =
        desktoptest::WaitForClipboard(server_->Display(), "-t TARGETS", "text/plain;charset=utf-8");
    for (const char* target : {"TIMESTAMP", "MULTIPLE", "UTF8_STRING", "text/plain;charset=utf-8"})
        EXPECT_NE(targets.find(std::string(target) + "\n"), std::string::npos) << target << " in\n" << targets;

    // The module's Settings dialog, then the program's own box.
    auto expectADialog = [&](::Window window, const char* what) {
        const std::string props = Xprop(window);
        EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos)
            << what << "\n" << props;
        EXPECT_NE(props.find("WM_CLASS(STRING) = \"cardivue\", \"Cardivue\""), std::string::npos) << what;
        EXPECT_NE(props.find("_NET_WM_PID(CARDINAL) = "), std::string::npos) << what;
        const std::size_t min = props.find("program specified minimum size: "),
                          max = props.find("program specified maximum size: ");
        ASSERT_TRUE(min != std::string::npos && max != std::string::npos) << what << "\n" << props;
        EXPECT_EQ(props.substr(min + 32, props.find('\n', min) - min - 32),
                  props.substr(max + 32, props.find('\n', max) - max - 32))
            << what << ": a fixed size";
    };
    ASSERT_TRUE(ChooseMenu("Cardivue", "&Settings..."));
    ASSERT_TRUE(WaitForKeyboard("ECG Settings"));
    const ::Window settings = XWindowTitled("ECG Settings");
    expectADialog(settings, "the Settings dialog");
    XdoTool("key Escape");
    ASSERT_TRUE(WaitFor("#32770", "ECG Settings", false));
    SendDeleteWindow(peer_, MainWindow());
    const auto no = WaitFor("Button", "&No");
    ASSERT_TRUE(no);
    ::Window box = 0;
    ASSERT_TRUE(Eventually([&] { return (box = OtherWindowTitled("100 - Wavemill")) != 0; }));
    expectADialog(box, "the Save the changes? box");
    ASSERT_TRUE(ClickInBox(box, "100 - Wavemill", "&No"));
    ASSERT_EQ(program_.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ProgramRun run = program_.get();
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopWindowsTest, ::testing::Values(Manager::Absent, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Absent ? "NoWindowManager" : "UnderOpenbox";
                         });

} // namespace
