// The message box and the file dialogs as the desktop shows them, against a private Xvfb server: a user
// thread finds their controls in the presenter's trace and clicks or types with xdotool while the modal
// call waits for it.
#include "platform/Windows.h"
#include "platform/x11/FileDialogWindow.h"
#include "platform/x11/X11Presenter.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/MessageLog.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using platform::X11Presenter;
using testing_support::WindowFixture;

namespace {

// One private server for each screen size the tests use.
XvfbServer& Server(const char* size)
{
    static std::map<std::string, std::unique_ptr<XvfbServer>> servers;
    std::unique_ptr<XvfbServer>& server = servers[size];
    if (!server)
        server = std::make_unique<XvfbServer>(24, size);
    return *server;
}

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

// One step of the user: wait for the window of this class and text in the trace, then act on it.
struct Step {
    std::string className;
    std::string text;
    // "click"; "look" (runs the look function); "gone": waits until no window of the class has a text that
    // starts with text; or xdotool arguments ("key Escape").
    std::string action;
    // The action changes what shows (a window comes or goes, a text changes): the next step waits for that,
    // since its window may share this one's class and text.
    bool changes = true;
};

// A trace line: class, text and screen box of a shown window, top-level windows each before their children.
struct TraceLine {
    std::string className, text;
    Box box;
};

class ModalWindowsTest : public WindowFixture {
protected:
    // The display's screen size.
    virtual const char* ScreenSize() const { return "1280x800"; }
    XvfbServer& Screen() const { return Server(ScreenSize()); }
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_FALSE(Screen().Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", Screen().Display().c_str(), 1);
        trace_ = testing::TempDir() + "modal-trace-" + std::to_string(getpid()) + ".txt";
        std::remove(trace_.c_str());
        setenv("CARDIVUE_X11_TRACE", trace_.c_str(), 1);
        presenter_ = X11Presenter::Open();
        unsetenv("CARDIVUE_X11_TRACE");
        owner_ = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 800, 600});
        SetWindowTextW(owner_, L"Owner");
        presenter_->Present();
        folder_ = std::filesystem::path(testing::TempDir()) / ("modal-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        returned_ = true;
        if (user_.joinable())
            user_.join();
        WindowFixture::TearDown();
        if (presenter_)
            presenter_->Present();
        presenter_.reset();
        std::remove(trace_.c_str());
        std::filesystem::remove_all(folder_);
    }

    std::string Trace() const
    {
        std::ifstream in(trace_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<TraceLine> Lines() const
    {
        std::vector<TraceLine> lines;
        std::istringstream in(Trace());
        for (std::string line; std::getline(in, line);) {
            const std::size_t tab = line.find('\t'), last = line.rfind('\t');
            if (tab == std::string::npos || last == tab)
                continue;
            TraceLine t{line.substr(0, tab), line.substr(tab + 1, last - tab - 1), {}};
            std::istringstream(line.substr(last + 1)) >> t.box.left >> t.box.top >> t.box.right >> t.box.bottom;
            lines.push_back(t);
        }
        return lines;
    }
    // Whether the keyboard is on the X window of the top-level window that holds the trace's last window of
    // this class and text. The trace shows a window before X has mapped it and handed it the keyboard, and a
    // message box over a dialog may share the class and text of a button with it.
    bool KeyboardOn(const std::string& className, const std::string& text) const
    {
        const std::vector<TraceLine> lines = Lines();
        std::size_t at = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].className == className && lines[i].text == text)
                at = i;
        if (at == lines.size())
            return false;
        // The presenter's top-level X windows: id and screen box.
        const std::string display = "DISPLAY=" + Screen().Display() + " xdotool ";
        std::istringstream listed(
            CommandOutput(display + "search --maxdepth 1 --name '' getwindowgeometry --shell %@ 2>/dev/null"));
        std::vector<std::pair<std::string, Box>> windows;
        for (std::string line; std::getline(listed, line);) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "WINDOW")
                windows.push_back({value, {}});
            else if (windows.empty())
                continue;
            else if (key == "X")
                windows.back().second.left = std::stoi(value);
            else if (key == "Y")
                windows.back().second.top = std::stoi(value);
            else if (key == "WIDTH")
                windows.back().second.right = windows.back().second.left + std::stoi(value);
            else if (key == "HEIGHT")
                windows.back().second.bottom = windows.back().second.top + std::stoi(value);
        }
        // Back from the line to the first one that is a top-level window: the holder.
        const std::string focus = CommandOutput(display + "getwindowfocus 2>/dev/null");
        for (std::size_t i = at + 1; i-- > 0;)
            for (const auto& [id, box] : windows)
                if (box == lines[i].box)
                    return focus == id + "\n";
        return false;
    }

    std::optional<Box> Find(const std::string& className, const std::string& text) const
    {
        std::ifstream in(trace_);
        const std::string prefix = className + "\t" + text + "\t";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) {
                Box b;
                std::istringstream(line.substr(prefix.size())) >> b.left >> b.top >> b.right >> b.bottom;
                return b;
            }
        return std::nullopt;
    }
    // The box of the trace's last window of this class and text (the newest window's).
    std::optional<Box> FindLast(const std::string& className, const std::string& text) const
    {
        std::optional<Box> found;
        for (const TraceLine& line : Lines())
            if (line.className == className && line.text == text)
                found = line.box;
        return found;
    }
    // Whether a window of the class with a text that starts with text shows.
    bool Shows(const std::string& className, const std::string& text) const
    {
        std::ifstream in(trace_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(className + "\t" + text, 0) == 0)
                return true;
        return false;
    }
    // Starts the user's steps beside the modal call that follows; each waits up to 5 s for its window.
    void User(std::vector<Step> steps, std::function<void()> look = {})
    {
        // The trace is written when the presenter presents: bring it up to the screen as it is now, so that
        // the steps do not find a window an earlier modal call has already closed.
        presenter_->Present();
        user_ = std::thread([this, steps, look] {
            for (const Step& step : steps) {
                if (step.action == "gone") {
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (Shows(step.className, step.text) && std::chrono::steady_clock::now() < end)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    if (Shows(step.className, step.text)) {
                        missed_ = step.className + " '" + step.text + "' going";
                        Unstick();
                        return;
                    }
                    continue;
                }
                // The window shows and its top-level window has the keyboard, both seen in one reading: the
                // trace and the keyboard change while the window comes up.
                std::optional<Box> box;
                bool keyboard = false;
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!((box = FindLast(step.className, step.text)) &&
                         (keyboard = KeyboardOn(step.className, step.text))) &&
                       std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!box || !keyboard) {
                    missed_ = step.className + " '" + step.text + "'" + (box ? " taking the keyboard" : "");
                    Unstick();
                    return;
                }
                const std::string display = "DISPLAY=" + Screen().Display() + " xdotool ";
                if (step.action == "look") {
                    look();
                    continue;
                }
                const std::string before = Trace();
                if (step.action == "click")
                    CommandOutput(display + "mousemove " + std::to_string((box->left + box->right) / 2) + " " +
                                  std::to_string((box->top + box->bottom) / 2) + " click 1");
                else
                    CommandOutput(display + step.action);
                if (!step.changes)
                    continue;
                const auto changeEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!returned_ && Trace() == before && std::chrono::steady_clock::now() < changeEnd)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!returned_ && Trace() == before) {
                    missed_ = "a change after '" + step.action + "' on " + step.className + " '" + step.text + "'";
                    Unstick();
                    return;
                }
            }
            Unstick();
        });
    }
    // A modal window the steps left open fails the test instead of hanging it: Esc until the call returns.
    void Unstick()
    {
        for (int i = 0; i < 100 && !returned_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (i >= 20 && !returned_) {
                leftOpen_ = true;
                CommandOutput("DISPLAY=" + Screen().Display() + " xdotool key Escape");
            }
        }
    }
    // After the modal call returned.
    void JoinUser()
    {
        returned_ = true;
        user_.join();
        returned_ = false;
        EXPECT_EQ(missed_, "") << "never showed";
        EXPECT_FALSE(leftOpen_) << "the steps left a modal window open";
        missed_.clear();
        leftOpen_ = false;
    }
    // What the X window titled title tells the window manager.
    WindowHints HintsOfTitled(const std::string& title)
    {
        Display* peer = XOpenDisplay(Screen().Display().c_str());
        const std::string id = CommandOutput("DISPLAY=" + Screen().Display() + " xdotool search --name '^" + title +
                                             "$' | tail -1");
        WindowHints hints;
        if (!id.empty())
            hints = HintsOf(peer, std::stoul(id));
        XCloseDisplay(peer);
        return hints;
    }
    // A box or dialog of the owner window (the main window, owned by nobody) is transient for the group the
    // owner leads, of the dialog type and of a fixed size.
    void ExpectADialogOfTheMainWindow(const WindowHints& hints, const Box& frame)
    {
        Display* peer = XOpenDisplay(Screen().Display().c_str());
        EXPECT_EQ(hints.transientFor, DefaultRootWindow(peer)) << "transient for the group";
        XCloseDisplay(peer);
        EXPECT_EQ(hints.group, presenter_->XWindowOf(owner_));
        EXPECT_TRUE(hints.dialog);
        EXPECT_EQ(hints.instance + "." + hints.className, "cardivue.Cardivue");
        EXPECT_EQ(hints.pid, getpid());
        EXPECT_EQ(hints.minWidth, frame.right - frame.left);
        EXPECT_EQ(hints.maxWidth, frame.right - frame.left);
        EXPECT_EQ(hints.minHeight, frame.bottom - frame.top);
        EXPECT_EQ(hints.maxHeight, frame.bottom - frame.top);
    }

    std::string trace_;
    std::unique_ptr<X11Presenter> presenter_;
    HWND owner_ = nullptr;
    std::thread user_;
    std::string missed_;
    std::atomic<bool> leftOpen_{false};
    std::atomic<bool> returned_{false};
    std::filesystem::path folder_;
};

TEST_F(ModalWindowsTest, MessageBoxWaitsForTheUsersAnswer)
{
    struct Case {
        const char* name;
        UINT flags;
        std::vector<Step> steps;
        int expected;
    };
    const Case cases[] = {
        {"a click on No", MB_YESNOCANCEL | MB_ICONQUESTION, {{"Button", "&No", "click"}}, IDNO},
        {"Enter on the second default button", MB_YESNO | MB_DEFBUTTON2, {{"Button", "&Yes", "key Return"}}, IDNO},
        {"Esc with Cancel", MB_OKCANCEL, {{"Button", "OK", "key Escape"}}, IDCANCEL},
        {"Esc on OK alone", MB_OK, {{"Button", "OK", "key Escape"}}, IDOK},
        {"Esc without Cancel does nothing",
         MB_YESNO,
         {{"Button", "&No", "key Escape", false}, {"Button", "&Yes", "click"}},
         IDYES},
        {"a mnemonic", MB_ABORTRETRYIGNORE, {{"Button", "&Retry", "key i"}}, IDIGNORE},
        {"Tab then Enter", MB_RETRYCANCEL, {{"Button", "&Retry", "key Tab Return"}}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        User(c.steps);
        const int answer = MessageBoxW(owner_, L"Save the changes to 100.hea before the window closes?",
                                       L"Question", c.flags);
        JoinUser();
        EXPECT_EQ(answer, c.expected);
        presenter_->Present();
        EXPECT_FALSE(Find("#32770", "Question")) << "the box stayed";
        EXPECT_TRUE(IsWindowEnabled(owner_));
    }
}

TEST_F(ModalWindowsTest, MessageBoxIsADialogWindowOfItsOwnerWithItsTextAboveTheButtons)
{
    WindowHints hints;
    std::optional<Box> frame, text, yes, no;
    User({{"Button", "&No", "look"}, {"Button", "&No", "click"}}, [&] {
        hints = HintsOfTitled("Question");
        frame = Find("#32770", "Question");
        text = Find("Static", "Replace it?");
        yes = Find("Button", "&Yes");
        no = Find("Button", "&No");
    });
    EXPECT_EQ(MessageBoxW(owner_, L"Replace it?", L"Question", MB_YESNO), IDNO);
    JoinUser();
    ASSERT_TRUE(frame && text && yes && no);
    ExpectADialogOfTheMainWindow(hints, *frame);
    // Centred over the owner (0, 0)-(800, 600); the text above a row of two 80-pixel buttons 8 apart,
    // centred in the box.
    EXPECT_NEAR((frame->left + frame->right) / 2, 400, 1);
    EXPECT_NEAR((frame->top + frame->bottom) / 2, 300, 1);
    EXPECT_LT(text->bottom, yes->top);
    EXPECT_EQ(yes->right - yes->left, 80);
    EXPECT_EQ(no->left - yes->right, 8);
    EXPECT_EQ(yes->top, no->top);
    EXPECT_NEAR(yes->left - frame->left, frame->right - no->right, 1);
}

// A word wider than a line (a long path) is broken between characters in the box's own layout: the box and
// its buttons lie on the screen, no wider than 60 % of it; ordinary text still wraps at the usual width.
TEST_F(ModalWindowsTest, MessageBoxTextWrapsAndBreaksALongWordWithinTheScreen)
{
    struct Case {
        const char* what;
        std::wstring text;
    };
    const Case cases[] = {
        {"a 300-character path", L"Could not write " + std::wstring(1, L'/') + std::wstring(283, L'a') + L"/file.txt"},
        {"ordinary text", L"The recording could not be opened because its header names a signal file that is not in "
                          L"the folder of the header, nor in any folder the program looks in for recordings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string start(c.text.begin(), c.text.end()); // ASCII
        std::optional<Box> frame, text, ok;
        User({{"Button", "OK", "look"}, {"Button", "OK", "click"}}, [&] {
            frame = Find("#32770", "Long");
            text = Find("Static", start);
            ok = Find("Button", "OK");
        });
        EXPECT_EQ(MessageBoxW(owner_, c.text.c_str(), L"Long", MB_OK), IDOK);
        JoinUser();
        ASSERT_TRUE(frame && text && ok) << frame.has_value() << text.has_value() << ok.has_value();
        EXPECT_GE(frame->left, 0);
        EXPECT_LE(frame->right, 1280);
        EXPECT_LE(frame->right - frame->left, 1280 * 3 / 5) << "60 % of the screen at most";
        EXPECT_LE(text->right - text->left, 420) << "lines wrap at the usual width";
        EXPECT_GT(text->bottom - text->top, 20) << "more than one line";
        EXPECT_GE(ok->left, frame->left);
        EXPECT_LE(ok->right, frame->right);
        EXPECT_LE(ok->bottom, 800) << "the button on the screen";
        EXPECT_LT(text->bottom, ok->top);
    }
}

// The pixels of a captioned window's caption bar as the display shows it: from the bar's top-left corner (its
// first pixel of the active caption colour), width columns of its rows but the last; read until two readings
// agree (the window's picture may still be on its way).
std::vector<unsigned long> CaptionBarPixels(Display* peer, ::Window xid, int width)
{
    const unsigned long bar = (GetRValue(GetSysColor(COLOR_ACTIVECAPTION)) << 16) |
                              (GetGValue(GetSysColor(COLOR_ACTIVECAPTION)) << 8) | GetBValue(GetSysColor(COLOR_ACTIVECAPTION));
    const int rows = GetSystemMetrics(SM_CYCAPTION) - 1;
    std::vector<unsigned long> last;
    for (int reading = 0; reading < 50; ++reading) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(peer, xid, &attributes);
        XImage* image = XGetImage(peer, xid, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (image != nullptr) {
            int corner = -1;
            for (int d = 0; d < 10 && corner < 0; ++d)
                if ((XGetPixel(image, d, d) & 0xFFFFFF) == bar)
                    corner = d;
            for (int y = 0; corner >= 0 && y < rows && corner + y < attributes.height; ++y)
                for (int x = 0; x < width && corner + x < attributes.width; ++x)
                    pixels.push_back(XGetPixel(image, corner + x, corner + y) & 0xFFFFFF);
            XDestroyImage(image);
        }
        if (!pixels.empty() && pixels == last)
            return pixels;
        last = std::move(pixels);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return last;
}

// A caption wider than the box's text and buttons widens the box: its caption bar shows the title as a window
// wide enough for it does (no ellipsis).
TEST_F(ModalWindowsTest, MessageBoxCaptionIsNotCutWhileTheBoxCanBeWider)
{
    const std::string caption = "Export Cardivue Table View to a Text File of Its Own";
    Display* peer = XOpenDisplay(Screen().Display().c_str());
    ASSERT_NE(peer, nullptr);
    // The title as a wide window shows it: it ends where the bar's colour is all that is left.
    const HWND wide = Create(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, {0, 0, 1000, 120}, owner_);
    SetWindowTextW(wide, platform::Utf8ToWide(caption).c_str());
    SetActiveWindow(wide);
    presenter_->Present();
    XSync(peer, False);
    const std::vector<unsigned long> reference = CaptionBarPixels(peer, presenter_->XWindowOf(wide), 600);
    ASSERT_FALSE(reference.empty());
    int textEnd = 0;
    for (std::size_t i = 0; i < reference.size(); ++i)
        if (reference[i] != reference[0])
            textEnd = std::max(textEnd, static_cast<int>(i % 600) + 1);
    ASSERT_GT(textEnd, 200) << "the title is drawn";
    ASSERT_LT(textEnd, 560);
    DestroyWindow(wide);

    std::vector<unsigned long> shown;
    std::optional<Box> frame;
    User({{"Button", "OK", "look"}, {"Button", "OK", "click"}}, [&] {
        frame = Find("#32770", caption);
        const std::string id = CommandOutput("DISPLAY=" + Screen().Display() + " xdotool search --name '^" + caption +
                                             "$' | tail -1");
        if (!id.empty())
            shown = CaptionBarPixels(peer, std::stoul(id), textEnd + 4);
    });
    EXPECT_EQ(MessageBoxW(owner_, L"Saved.", platform::Utf8ToWide(caption).c_str(), MB_OK), IDOK);
    JoinUser();
    XCloseDisplay(peer);
    ASSERT_TRUE(frame);
    EXPECT_GT(frame->right - frame->left, textEnd) << "wider than its title";
    std::vector<unsigned long> expected;
    for (std::size_t i = 0; i < reference.size(); ++i)
        if (static_cast<int>(i % 600) < textEnd + 4)
            expected.push_back(reference[i]);
    EXPECT_TRUE(shown == expected) << "the caption is cut";
}

// After a box the keyboard goes back to the window that had it: a frame of the box's owner, with its focus.
TEST_F(ModalWindowsTest, AfterABoxTheWindowThatHadTheKeyboardHasItAgain)
{
    const HWND frame = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400}, owner_);
    SetWindowTextW(frame, L"Frame");
    const HWND field = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 24, frame,
                                       nullptr, nullptr, nullptr);
    SetFocus(field);
    ASSERT_EQ(GetActiveWindow(), frame);
    User({{"Button", "OK", "click"}});
    EXPECT_EQ(MessageBoxW(owner_, L"The parameters were edited by hand.", L"Edited", MB_OK), IDOK);
    JoinUser();
    EXPECT_EQ(GetActiveWindow(), frame) << "not the box's owner";
    EXPECT_EQ(GetFocus(), field);
    DestroyWindow(frame);
}

// On a screen 800 pixels wide the box takes at most its 60 %: a caption longer than that is cut there, and
// the text wraps within it.
class NarrowScreenModalWindowsTest : public ModalWindowsTest {
protected:
    const char* ScreenSize() const override { return "800x600"; }
};

TEST_F(NarrowScreenModalWindowsTest, MessageBoxTakesAtMostSixtyPercentOfTheScreen)
{
    const std::wstring caption = L"A caption far longer than a box may be on this screen, however the box is laid out "
                                 L"and whatever it says";
    const std::wstring text = L"Could not write /" + std::wstring(300, L'a') + L"/file.txt";
    std::optional<Box> frame, ok;
    User({{"Button", "OK", "look"}, {"Button", "OK", "click"}}, [&] {
        frame = Find("#32770", platform::WideToUtf8(caption));
        ok = Find("Button", "OK");
    });
    EXPECT_EQ(MessageBoxW(owner_, text.c_str(), caption.c_str(), MB_OK), IDOK);
    JoinUser();
    ASSERT_TRUE(frame && ok);
    EXPECT_EQ(frame->right - frame->left, 800 * 3 / 5) << "as wide as it may be, no wider";
    EXPECT_GE(frame->left, 0);
    EXPECT_LE(frame->right, 800);
    EXPECT_GE(ok->left, frame->left);
    EXPECT_LE(ok->right, frame->right);
}

// A save or open request of the kind the module and the host make, starting in folder.
struct FileRequest {
    std::wstring folder;
    std::wstring file = std::wstring(1024, L'\0');
    OPENFILENAMEW ofn{};
    FileRequest(const std::filesystem::path& in, DWORD flags, const wchar_t* initialName = L"")
        : folder(in.wstring())
    {
        std::wcsncpy(file.data(), initialName, file.size() - 1);
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = L"Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrInitialDir = folder.c_str();
        ofn.lpstrTitle = L"Save Results as Text";
        ofn.lpstrDefExt = L"txt";
        ofn.Flags = flags;
    }
    std::wstring Path() const { return file.c_str(); }
};

TEST_F(ModalWindowsTest, SaveDialogJoinsFolderNameAndDefaultExtension)
{
    FileRequest request(folder_, 0x880004, L"results.txt");
    request.ofn.hwndOwner = owner_;
    std::optional<Box> folderField, nameField, types, dialog;
    WindowHints hints;
    // The name field has the focus with its text selected: typing replaces it.
    User({{"Edit", "results.txt", "look"}, {"Edit", "results.txt", "type --delay 10 run-2"}, {"Edit", "run-2", "key Return"}},
         [&] {
             folderField = Find("Edit", platform::WideToUtf8(folder_.wstring()));
             nameField = Find("Edit", "results.txt");
             types = Find("ComboBox", "");
             dialog = Find("#32770", "Save Results as Text");
             hints = HintsOfTitled("Save Results as Text");
         });
    ASSERT_TRUE(GetSaveFileNameW(&request.ofn));
    JoinUser();
    EXPECT_EQ(request.Path(), (folder_ / "run-2.txt").wstring());
    EXPECT_EQ(request.ofn.nFilterIndex, 1u);
    ASSERT_TRUE(folderField && nameField && types) << "the folder, name and type rows";
    EXPECT_LT(folderField->top, nameField->top);
    EXPECT_LT(nameField->top, types->top);
    ASSERT_TRUE(dialog);
    ExpectADialogOfTheMainWindow(hints, *dialog);
}

TEST_F(ModalWindowsTest, FileDialogChecksBeforeItAnswers)
{
    std::ofstream(folder_ / "kept.txt") << "old";
    struct Case {
        const char* name;
        bool save;
        DWORD flags;
        std::vector<Step> steps;
        std::optional<std::wstring> expected; // nothing: cancelled
        DWORD filterIndex = 1;
    };
    const std::string message = "Save Results as Text";
    // The first line of each message box's text.
    const std::string missingText = (folder_ / "missing.txt").string();
    const std::string keptText = (folder_ / "kept.txt").string() + " already exists.";
    const std::string nowhereText = (folder_ / "nowhere").string();
    const Case cases[] = {
        {"Esc cancels", true, 0, {{"Edit", "", "key Escape"}}, std::nullopt},
        {"Cancel cancels", false, 0, {{"Button", "Cancel", "click"}}, std::nullopt},
        {"an empty name does nothing",
         true,
         0,
         {{"Edit", "", "key Return", false}, {"Edit", "", "type --delay 10 new"}, {"Edit", "new", "key Return"}},
         (folder_ / "new.txt").wstring()},
        {"a missing file to open is told, then another name taken",
         false,
         OFN_FILEMUSTEXIST,
         {{"Edit", "", "type --delay 10 missing"},
          {"Edit", "missing", "key Return"},
          {"Button", "OK", "key Return"},
          {"Static", missingText, "gone"},
          {"Edit", "missing", "type --delay 10 kept"},
          {"Edit", "kept", "key Return"}},
         (folder_ / "kept.txt").wstring()},
        {"replacing a file is asked: No keeps the dialog, Yes answers",
         true,
         OFN_OVERWRITEPROMPT,
         {{"Edit", "", "type --delay 10 kept"},
          {"Edit", "kept", "key Return"},
          {"Button", "&No", "key Return"}, // No is the default
          {"Static", keptText, "gone"},
          {"Edit", "kept", "key Return"},
          {"Button", "&Yes", "click"}},
         (folder_ / "kept.txt").wstring()},
        {"a folder that does not exist is told",
         true,
         0,
         {{"Edit", "", "type --delay 10 nowhere/x"},
          {"Edit", "nowhere/x", "key Return"},
          {"Button", "OK", "key Return"}, // the box's OK has the focus (the dialog's own is disabled)
          {"Static", nowhereText, "gone"},
          {"Edit", "nowhere/x", "key Escape"}},
         std::nullopt},
        {"the second file type",
         true,
         0,
         {{"Edit", "", "type --delay 10 all"}, {"Edit", "all", "key Tab Down Return"}},
         (folder_ / "all.txt").wstring(),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRequest request(folder_, c.flags);
        request.ofn.hwndOwner = owner_;
        User(c.steps);
        const BOOL ok = c.save ? GetSaveFileNameW(&request.ofn) : GetOpenFileNameW(&request.ofn);
        JoinUser();
        EXPECT_EQ(ok != FALSE, c.expected.has_value());
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        if (c.expected && ok) {
            EXPECT_EQ(request.Path(), *c.expected);
            EXPECT_EQ(request.ofn.nFilterIndex, c.filterIndex);
        }
        presenter_->Present();
        EXPECT_FALSE(Find("#32770", message)) << "the dialog stayed";
    }
    std::ifstream kept(folder_ / "kept.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old") << "the dialog only names the file";
}

TEST_F(ModalWindowsTest, RespondersInstalledBeforeThePresenterStillAnswer)
{
    presenter_.reset();
    std::vector<std::wstring> asked;
    platform::ScopedMessageBoxResponder boxes([&](const platform::MessageBoxRequest& request) {
        asked.push_back(request.text);
        return IDNO;
    });
    platform::ScopedFileDialogResponder files(
        [&](const platform::FileDialogRequest& request) -> std::optional<platform::FileDialogAnswer> {
            asked.push_back(request.title);
            return platform::FileDialogAnswer{L"/out/results", std::nullopt};
        });
    setenv("CARDIVUE_X11_TRACE", trace_.c_str(), 1);
    presenter_ = X11Presenter::Open();
    unsetenv("CARDIVUE_X11_TRACE");
    EXPECT_EQ(MessageBoxW(owner_, L"Replace it?", L"Question", MB_YESNO), IDNO);
    FileRequest request(folder_, 0);
    ASSERT_TRUE(GetSaveFileNameW(&request.ofn));
    EXPECT_EQ(request.Path(), L"/out/results.txt");
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"Replace it?", L"Save Results as Text"}));
    presenter_->Present();
    EXPECT_FALSE(Find("#32770", "Question"));
    // Closing the presenter leaves them in place.
    presenter_.reset();
    EXPECT_EQ(MessageBoxW(nullptr, L"Again?", L"Question", MB_YESNO), IDNO);
}

} // namespace
