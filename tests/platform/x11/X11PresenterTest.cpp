// The desktop presenter against a private Xvfb server. The test's own Xlib connection plays the window
// manager and the other programs; xdotool and xclip play the user.
#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "platform/x11/X11Presenter.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/MessageLog.h"
#include "tests/common/RemovedAtEnd.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/extensions/Xfixes.h>

#include <cairo.h>

using platform::X11Presenter;
using testing_support::MessageLog;
using testing_support::WindowFixture;

namespace {

// The server starts at the first call and the later calls share it, so what a test leaves on the
// display, such as a key mapping or a selection, is still there for the tests that follow.
XvfbServer& Server()
{
    static XvfbServer server;
    return server;
}

// Two connections meet on one server here: presenter_ is the code under test and peer_ is
// everybody else. The peer's requests wait in its own buffer until XSync or another round trip,
// and the presenter handles what arrives when a test calls RunOnce, so most tests alternate the
// two.
class PresenterTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
        // Open() is called without a display name, so the variable has to be set first. Commands
        // started later inherit it as well.
        setenv("DISPLAY", Server().Display().c_str(), 1);
        presenter_ = X11Presenter::Open();
        peer_ = XOpenDisplay(Server().Display().c_str());
        ASSERT_NE(peer_, nullptr);
    }
    // The base clean-up runs while the presenter still exists, and one more Present() carries its
    // outcome to the display before that connection closes. Both null checks are needed: a failed
    // assertion in SetUp can leave either pointer empty, and a test may have reset presenter_
    // itself.
    void TearDown() override
    {
        WindowFixture::TearDown();
        if (presenter_)
            presenter_->Present();
        presenter_.reset();
        if (peer_ != nullptr)
            XCloseDisplay(peer_);
    }

    // Runs the presenter's rounds until done answers true; false when 5 s pass first.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is asked before the first round, so one that already holds costs no round.
        // The deadline is looked at between rounds, so a slow round or a slow condition can run
        // past the 5 s.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            presenter_->RunOnce(std::chrono::milliseconds(10));
        }
        return true;
    }
    // A shell command run beside the presenter's rounds (it may need them to answer); its output.
    std::string RunBeside(const std::string& command)
    {
        // The shell applies this prefix to the first command alone; one that follows && takes
        // DISPLAY from the environment SetUp changed.
        const std::string full = "DISPLAY=" + Server().Display() + " " + command;
        // The command gets its own thread because it may wait for this one: xclip asking for the
        // clipboard is answered only while the presenter's rounds go on. The lambda holds its own
        // copy of the text.
        auto output = std::async(std::launch::async, [full] { return CommandOutput(full); });
        RunUntil([&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        // Normally the output is ready by now. If RunUntil gave up after its 5 s, get() waits for
        // the command to end, with no further rounds meanwhile.
        return output.get();
    }
    ::Window Shown(HWND window)
    {
        presenter_->Present();
        // The X id lets the peer address the window over its own connection. The answer is 0 for a
        // window that has none, as after its destruction.
        const ::Window xid = presenter_->XWindowOf(window);
        EXPECT_NE(xid, 0u);
        XSync(peer_, False);
        return xid;
    }
    // Reads the pixel back from the server, so it is what the display holds and not what the
    // presenter believes it drew. The window must be viewable and the point inside it, or the X
    // request fails.
    unsigned long DisplayPixel(::Window xid, int x, int y)
    {
        XImage* image = XGetImage(peer_, xid, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }
    // A COLORREF keeps red in its lowest byte, while the display's pixels keep it in the highest
    // of three: RGB(255, 0, 0) is 0x0000FF as a COLORREF and comes out as 0xFF0000.
    static unsigned long Rgb(COLORREF colour)
    {
        return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    }

    // Records the messages the test windows receive and lets a test answer chosen ones itself
    // through On().
    MessageLog log_;
    // A file removed with the fixture, after TearDown has closed the presenter that writes it.
    std::optional<testfiles::RemovedAtEnd> traceRemoved_;
    std::unique_ptr<X11Presenter> presenter_;
    Display* peer_ = nullptr;
};

TEST_F(PresenterTest, WindowManagerMovesResizesAndClosesComeBackAsMessages)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 60, 450, 360});
    log_.On(WM_CLOSE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; }); // stays open
    const ::Window xid = Shown(window);
    // Drops the messages of creating and first showing the window, so those found below come from
    // the move.
    log_.Clear();

    // A window manager without a frame of its own moves the window itself.
    XMoveResizeWindow(peer_, xid, 200, 100, 320, 240);
    XSync(peer_, False);
    RECT r{};
    ASSERT_TRUE(RunUntil([&] { return GetWindowRect(window, &r) && r.left == 200; }));
    // The X request gives a size, the rectangle gives edges: 200 + 320 = 520 and 100 + 240 = 340.
    EXPECT_EQ(r, (RECT{200, 100, 520, 340}));
    const auto seen = log_.Messages(window, {WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_WINDOWPOSCHANGED), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_MOVE), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_SIZE), seen.end());

    // A reparenting one tells the root position in a synthetic ConfigureNotify.
    XEvent configure{};
    // This event is only told, not done: the server still has the window at (200, 100) with 320 x
    // 240. The rectangle expected below can therefore come from the event's own fields alone.
    configure.xconfigure.type = ConfigureNotify;
    configure.xconfigure.event = xid;
    configure.xconfigure.window = xid;
    configure.xconfigure.x = 10;
    configure.xconfigure.y = 20;
    configure.xconfigure.width = 300;
    configure.xconfigure.height = 200;
    XSendEvent(peer_, xid, False, StructureNotifyMask, &configure);
    XSync(peer_, False);
    ASSERT_TRUE(RunUntil([&] { return GetWindowRect(window, &r) && r.left == 10; }));
    EXPECT_EQ(r, (RECT{10, 20, 310, 220}));

    // The close box.
    SendDeleteWindow(peer_, xid);
    ASSERT_TRUE(RunUntil([&] { return !log_.Of(WM_CLOSE).empty(); }));
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(PresenterTest, KindsOfTopLevelWindowsGetTheirXAttributes)
{
    // The main window answers WM_GETMINMAXINFO with its smallest size.
    log_.On(WM_GETMINMAXINFO, [](HWND, UINT, WPARAM, LPARAM lParam) {
        // Only the smallest size is filled in; the largest keeps what the structure arrived with,
        // and the hints must then state no maximum.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{240, 120};
        return LRESULT{0};
    });
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 500, 400});
    SetWindowTextW(main, L"Main \u00e9");
    const ::Window mainX = Shown(main);
    const ::Window root = DefaultRootWindow(peer_);
    const WindowHints mainHints = HintsOf(peer_, mainX);
    EXPECT_EQ(mainHints.transientFor, 0u);
    EXPECT_EQ(mainHints.group, mainX) << "the main window leads its group";
    EXPECT_EQ(mainHints.minWidth, 240);
    EXPECT_EQ(mainHints.minHeight, 120);
    EXPECT_EQ(mainHints.maxWidth, 0) << "no largest size";
    // A frame owned by the main window, for the box it owns.
    const HWND frame = CreateWindowExW(0, MessageLog::kClass, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200,
                                       100, main, nullptr, nullptr, nullptr);
    // The frame is shown before the table is built because its X id is the expected answer for the
    // box it owns.
    const ::Window frameX = Shown(frame);
    struct Case {
        const char* name;
        DWORD style;
        HWND owner;
        bool overrideRedirect;
        ::Window transientFor; // the group's: the root
    };
    // The owner decides the expected hint. Owned by the main window means transient for the root,
    // which window managers read as transient for the whole group; owned by a frame means
    // transient for that frame; no owner means no hint at all.
    const Case cases[] = {
        {"menu or tooltip", WS_POPUP | WS_BORDER | WS_VISIBLE, main, true, root},
        {"dialog of the main window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, main, false, root},
        {"box of a frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, frame, false, frameX},
        {"unowned frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND window = CreateWindowExW(0, MessageLog::kClass, L"", c.style, 30, 40, 200, 100, c.owner, nullptr,
                                            nullptr, nullptr);
        const ::Window xid = Shown(window);
        XWindowAttributes attributes{};
        XGetWindowAttributes(peer_, xid, &attributes);
        EXPECT_EQ(attributes.override_redirect != 0, c.overrideRedirect);
        EXPECT_EQ(attributes.x, 30);
        EXPECT_EQ(attributes.y, 40);
        EXPECT_EQ(attributes.width, 200);
        const WindowHints hints = HintsOf(peer_, xid);
        EXPECT_EQ(hints.transientFor, c.transientFor);
        // The group follows the chain of owners to its top: the box belongs to the frame, yet its
        // group is the main window's. An unowned window leads a group of its own.
        EXPECT_EQ(hints.group, c.owner != nullptr ? mainX : xid);
        // Override-redirect windows bypass the window manager, so the hints meant for it are
        // checked on the other kinds only.
        if (!c.overrideRedirect) {
            EXPECT_EQ(hints.instance + "." + hints.className, "cardivue.Cardivue");
            EXPECT_EQ(hints.pid, getpid());
            EXPECT_FALSE(hints.dialog) << "only dialogs are of the dialog type";
        }
        DestroyWindow(window);
        // The X window goes with the next Present() after DestroyWindow; the check that no id is
        // left has to come after it.
        presenter_->Present();
        EXPECT_EQ(presenter_->XWindowOf(window), 0u);
    }
    // An owner given later: the frame of the program's main window.
    const HWND later = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {60, 60, 260, 160});
    const ::Window laterX = Shown(later);
    EXPECT_EQ(HintsOf(peer_, laterX).transientFor, 0u);
    // On a top-level window this index sets the owner, not a parent. The hints have to be renewed
    // on an X window that already exists, which the checks before and after the call show.
    SetWindowLongPtrW(later, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main));
    presenter_->Present();
    XSync(peer_, False);
    EXPECT_EQ(HintsOf(peer_, laterX).transientFor, root);
    EXPECT_EQ(HintsOf(peer_, laterX).group, mainX);
    // The title, as UTF-8 in _NET_WM_NAME.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length 100 counts 32-bit units, so up to 400 bytes are read. For this 8-bit property
    // count comes back in bytes, which is how the string below is built.
    XGetWindowProperty(peer_, mainX, XInternAtom(peer_, "_NET_WM_NAME", False), 0, 100, False, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Main \xc3\xa9");
    XFree(data);
}

// Paints white with a red square at (20, 20)-(60, 60) and a text; the area (10, 10)-(20, 20) is blue once
// `marked` is set.
struct PaintedWindow {
    // Setting this draws nothing by itself; the blue area appears at the next WM_PAINT that covers
    // it.
    bool marked = false;
    // Draws the whole picture each time and leaves the limiting to BeginPaint, which clips to the
    // invalid region. With just (10, 10)-(20, 20) invalidated, the white and red fills outside it
    // have no effect.
    LRESULT Paint(HWND window)
    {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        RECT all{};
        GetClientRect(window, &all);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        const RECT square{20, 20, 60, 60};
        FillRect(dc, &square, red);
        DeleteObject(red);
        TextOutW(dc, 70, 30, L"Pixels 123", 10);
        if (marked) {
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            const RECT mark{10, 10, 20, 20};
            FillRect(dc, &mark, blue);
            DeleteObject(blue);
        }
        EndPaint(window, &paint);
        return 0;
    }
};

TEST_F(PresenterTest, DisplayShowsTheWindowImageAndCopiesOnlyWhatChanged)
{
    PaintedWindow painted;
    log_.On(WM_PAINT, [&](HWND w, UINT, WPARAM, LPARAM) { return painted.Paint(w); });
    const HWND window = Popup({100, 100, 260, 180});
    // Sends WM_PAINT at once, so the window's image is complete before it is first presented.
    UpdateWindow(window);
    const ::Window xid = Shown(window);

    // The popup's edges (100, 100)-(260, 180) make it 160 x 80, so this fetches all of it in one
    // request, and each pixel is compared with the window's own image.
    XImage* image = XGetImage(peer_, xid, 0, 0, 160, 80, AllPlanes, ZPixmap);
    int differing = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x)
            differing += XGetPixel(image, x, y) != Rgb(platform::PixelAt(window, x, y));
    XDestroyImage(image);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(DisplayPixel(xid, 30, 30), 0xFF0000u);

    // Another client scribbles over the window; only the part that changes is copied again.
    GC gc = XCreateGC(peer_, xid, 0, nullptr);
    // Magenta is a colour Paint never uses, so a pixel that still has it was not copied again.
    XSetForeground(peer_, gc, 0xFF00FF);
    XFillRectangle(peer_, xid, gc, 0, 0, 160, 80);
    XFreeGC(peer_, gc);
    XSync(peer_, False);
    painted.marked = true;
    const RECT mark{10, 10, 20, 20};
    InvalidateRect(window, &mark, FALSE);
    UpdateWindow(window);
    presenter_->Present();
    XSync(peer_, False);
    // Point (15, 15) lies in the invalidated mark and must be blue. Point (30, 30) lies in the red
    // square but outside the mark, so it must still show the scribble; red there would mean the
    // whole window was copied.
    EXPECT_EQ(DisplayPixel(xid, 15, 15), 0x0000FFu);
    EXPECT_EQ(DisplayPixel(xid, 30, 30), 0xFF00FFu);

    // An exposure copies the exposed part again.
    XClearArea(peer_, xid, 0, 0, 0, 0, True);
    XSync(peer_, False);
    ASSERT_TRUE(RunUntil([&] { return DisplayPixel(xid, 30, 30) == 0xFF0000u; }));
    EXPECT_EQ(DisplayPixel(xid, 150, 70), 0xFFFFFFu);
}

TEST_F(PresenterTest, TypedTextReachesTheFocusedEdit)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {40, 40, 340, 160});
    const HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10,
                                      200, 24, window, nullptr, nullptr, nullptr);
    SetFocus(edit);
    const ::Window xid = Shown(window);
    // X delivers keys to the window with the X focus, and SetFocus above picks the child control
    // within it, so both are needed. The window must be viewable by now, or the server refuses the
    // request.
    XSetInputFocus(peer_, xid, RevertToParent, CurrentTime);
    // xdotool types a character that no key makes by mapping a spare key to it only while it presses it; the
    // presenter reads the key's character when it handles the press, after the mapping may have gone back.
    // The character gets a spare key of its own for the test, so what arrives does not depend on when.
    int minKey = 0, maxKey = 0, perKey = 0;
    XDisplayKeycodes(peer_, &minKey, &maxKey);
    // The table holds perKey symbols for each key code, starting at minKey, so the row of a key
    // begins at (key - minKey) * perKey.
    KeySym* map = XGetKeyboardMapping(peer_, static_cast<KeyCode>(minKey), maxKey - minKey + 1, &perKey);
    // 0 stands for none found, as X key codes start at 8. The search runs down from the highest
    // code and stops at the first key whose symbols are all NoSymbol.
    int spare = 0;
    for (int key = maxKey; key >= minKey && spare == 0; --key)
        if (std::all_of(map + (key - minKey) * perKey, map + (key - minKey + 1) * perKey,
                        [](KeySym k) { return k == NoSymbol; }))
            spare = key;
    // Freed before the assertion, which would leave the function at once on failure.
    XFree(map);
    ASSERT_NE(spare, 0) << "no spare key";
    KeySym eacute[] = {XK_eacute, XK_Eacute};
    // Two symbols for one key: the first is typed plain, the second with Shift.
    XChangeKeyboardMapping(peer_, spare, 2, eacute, 1);
    XSync(peer_, False);
    // Takes the mapping back however the test ends, a failed assertion included, since the server
    // is shared with later tests. As a local it is destroyed before TearDown closes the peer's
    // connection, which it still uses.
    struct Unmap {
        Display* peer;
        int key;
        ~Unmap()
        {
            KeySym none[] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(peer, key, 2, none, 1);
            XSync(peer, False);
        }
    } unmap{peer_, spare};
    // A shifted letter, a character of no US key, a decimal comma; then Backspace and one more key.
    RunBeside("xdotool type --delay 20 'Q\u00e9 1,5x' && xdotool key BackSpace");
    wchar_t text[64] = {};
    // xdotool ending does not mean its last keys have been handled, so the edit is read again
    // after each round until it holds the text.
    EXPECT_TRUE(RunUntil([&] {
        GetWindowTextW(edit, text, 64);
        return std::wstring(text) == L"Q\u00e9 1,5";
    })) << "the edit holds '" << platform::WideToUtf8(text) << "'";
}

TEST_F(PresenterTest, ClipboardTextGoesBothWays)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {40, 40, 340, 160});
    const ::Window xid = Shown(window);

    // Ours to another program.
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    const std::u16string rows = u"1\t0.25\n2\t\u00b5V\n";
    // The clipboard's Unicode text is in 16-bit units and ends in a null unit: one unit more than
    // the text, two bytes for each.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (rows.size() + 1) * 2);
    std::memcpy(GlobalLock(block), rows.c_str(), (rows.size() + 1) * 2);
    GlobalUnlock(block);
    // From here the block belongs to the clipboard, so the test does not free it.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    presenter_->Present();
    EXPECT_EQ(RunBeside("xclip -o -selection clipboard"), "1\t0.25\n2\t\xc2\xb5V\n");
    const std::string targets = RunBeside("xclip -o -selection clipboard -t TARGETS");
    // The newline marks the end of a name in xclip's list, so a longer target that merely begins
    // the same way does not count as a match.
    for (const char* target : {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "text/plain;charset=utf-8"})
        EXPECT_NE(targets.find(std::string(target) + "\n"), std::string::npos) << target << " in " << targets;
    EXPECT_EQ(RunBeside("xclip -o -selection clipboard -t 'text/plain;charset=utf-8'"), "1\t0.25\n2\t\xc2\xb5V\n");
    {
        // MULTIPLE: the text and the time stamp in one request; a target there is none of (a picture) gets None.
        const Atom utf8 = XInternAtom(peer_, "UTF8_STRING", False), stamp = XInternAtom(peer_, "TIMESTAMP", False),
                   png = XInternAtom(peer_, "image/png", False), pair = XInternAtom(peer_, "ATOM_PAIR", False);
        const Atom into[] = {XInternAtom(peer_, "P_TEXT", False), XInternAtom(peer_, "P_STAMP", False),
                             XInternAtom(peer_, "P_PNG", False), XInternAtom(peer_, "P_PAIRS", False)};
        const ::Window requestor = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
        // Each pair is a target and the property its answer goes into: the text into P_TEXT, the
        // time stamp into P_STAMP, the picture into P_PNG.
        const Atom pairs[] = {utf8, into[0], stamp, into[1], png, into[2]};
        // Format 32 means an array of C longs in Xlib, whatever their size in memory; Atom is such
        // a type, so the array is passed as it is, and 6 counts the elements, not the bytes.
        XChangeProperty(peer_, requestor, into[3], pair, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(pairs), 6);
        // P_PAIRS plays two parts: it carries the list of pairs to the owner, and afterwards it
        // holds the same list with the refused ones marked.
        XConvertSelection(peer_, XInternAtom(peer_, "CLIPBOARD", False), XInternAtom(peer_, "MULTIPLE", False),
                          into[3], requestor, CurrentTime);
        XSync(peer_, False);
        XEvent reply{};
        // The owner is the presenter, so its rounds must run before the reply can come. The reply
        // is sent straight to the requesting window, which needs no event mask for it.
        ASSERT_TRUE(RunUntil([&] { return XCheckTypedWindowEvent(peer_, requestor, SelectionNotify, &reply) != 0; }));
        // None here would mean that the whole request was refused.
        EXPECT_EQ(reply.xselection.property, into[3]);
        // Gives the property as words when its format is 32 and as bytes otherwise, the other half
        // of the pair staying empty. A property that does not exist gives no data and so two empty
        // halves.
        auto read = [&](Atom property) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            std::vector<unsigned long> words;
            std::string bytes;
            XGetWindowProperty(peer_, requestor, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                               &after, &data);
            if (data != nullptr) {
                if (format == 32)
                    words.assign(reinterpret_cast<const unsigned long*>(data),
                                 reinterpret_cast<const unsigned long*>(data) + count);
                else
                    bytes.assign(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
            return std::make_pair(words, bytes);
        };
        EXPECT_EQ(read(into[0]).second, "1\t0.25\n2\t\xc2\xb5V\n");
        ASSERT_EQ(read(into[1]).first.size(), 1u);
        EXPECT_NE(read(into[1]).first[0], 0u) << "a real time stamp";
        // The list comes back in the order it was sent, with a property at each odd index. A
        // refused target has its property replaced by None, so index 5, the picture's, must be 0
        // while 1 and 3 are unchanged.
        const std::vector<unsigned long> answered = read(into[3]).first;
        ASSERT_EQ(answered.size(), 6u);
        EXPECT_EQ(answered[1], into[0]);
        EXPECT_EQ(answered[3], into[1]);
        EXPECT_EQ(answered[5], 0u) << "no picture to convert";
        XDestroyWindow(peer_, requestor);
    }

    // Another program's text, read when our window gets the focus.
    const Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False);
    // Remembered so that the hand-over to xclip can be recognised: the owner must become another
    // window, and not none.
    const ::Window ours = XGetSelectionOwner(peer_, clipboard);
    ASSERT_NE(ours, 0u);
    // printf turns the octal \303\251 into the two UTF-8 bytes of é. xclip stays in the background
    // to serve the selection; with its output sent away it does not hold this call's pipe open,
    // and -loops 1 ends it after one request.
    CommandOutput("printf 'from \\303\\251lsewhere' | DISPLAY=" + Server().Display() +
                  " xclip -i -selection clipboard -loops 1 >/dev/null 2>&1 &");
    ASSERT_TRUE(RunUntil([&] {
        const ::Window owner = XGetSelectionOwner(peer_, clipboard);
        return owner != ours && owner != 0;
    }));
    // The selection went to xclip: focus back on our window makes the presenter fetch it.
    XSetInputFocus(peer_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(peer_, False);
    presenter_->RunOnce(std::chrono::milliseconds(20));
    XSetInputFocus(peer_, xid, RevertToParent, CurrentTime);
    XSync(peer_, False);
    std::wstring pasted;
    // The text arrives from another process, so the clipboard is opened anew after each round
    // until it does. A round in which it cannot be opened, or holds no text, just leads to the
    // next try.
    EXPECT_TRUE(RunUntil([&] {
        if (OpenClipboard(nullptr)) {
            // The handle stays the clipboard's own: it is locked for reading and unlocked, but not
            // freed.
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                pasted = platform::Utf16ToWide(static_cast<const char16_t*>(GlobalLock(data)));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        return pasted == L"from \u00e9lsewhere";
    })) << platform::WideToUtf8(pasted);
}

TEST_F(PresenterTest, PopupMenuWaitsForARealClickOnAnItem)
{
    const std::string trace = testing::TempDir() + "x11-trace.txt";
    // A trace left by an earlier run would name the item already, and the click would come before
    // the menu is open.
    std::remove(trace.c_str());
    // Removed once the presenter is gone: it writes the trace until then.
    traceRemoved_.emplace(trace);
    // The trace is wanted from a presenter opened with the variable set, so the one from SetUp is
    // closed and a new one opened. The variable is removed right after, so that presenters of
    // later tests do not see it.
    presenter_.reset();
    setenv("CARDIVUE_X11_TRACE", trace.c_str(), 1);
    presenter_ = X11Presenter::Open();
    unsetenv("CARDIVUE_X11_TRACE");
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 400, 300});
    Shown(window);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 11, L"&First");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 12, L"&Grayed");
    AppendMenuW(menu, MF_STRING, 13, L"&Second");

    // The user: waits for the item in the trace and clicks its centre.
    std::atomic<bool> clicked{false};
    // TrackPopupMenu does not return until the menu is done with, so the user has to act from
    // another thread. This thread touches just the trace file, the flag and an external command,
    // not the windows.
    std::thread user([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            // The file is opened afresh on each pass and read from its start, as the presenter may
            // still be adding lines.
            std::ifstream in(trace);
            std::string line;
            while (std::getline(in, line)) {
                // Searching backwards from position 0 can match only there, so this asks whether
                // the line begins with the item's name.
                if (line.rfind("PopupMenuItem\t&Second\t", 0) != 0)
                    continue;
                // The last tab-separated field is the item's box on the screen as left, top, right
                // and bottom; the click goes to its middle. A box of 50 100 150 120 would give
                // (100, 110).
                std::istringstream box(line.substr(line.rfind('\t') + 1));
                int left = 0, top = 0, right = 0, bottom = 0;
                box >> left >> top >> right >> bottom;
                CommandOutput("DISPLAY=" + Server().Display() + " xdotool mousemove " +
                              std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2) +
                              " click 1");
                clicked = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // With TPM_RETURNCMD the result is the chosen item's id and not a yes or no, hence the
    // comparison with 13; 0 would mean that nothing was chosen.
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 50, 60, 0, window, nullptr);
    // Joined before anything is checked: a thread object destroyed while still joinable would end
    // the whole program.
    user.join();
    DestroyMenu(menu);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(chosen, 13);
}

TEST_F(PresenterTest, InputForAWindowDestroyedByAnEarlierEventIsDropped)
{
    const HWND window = Popup({300, 300, 400, 400});
    // The window is destroyed inside the handler of the press, while the release and the moves
    // that follow it are still to be handled.
    log_.On(WM_LBUTTONDOWN, [](HWND w, UINT, WPARAM, LPARAM) {
        DestroyWindow(w);
        return LRESULT{0};
    });
    Shown(window);
    // Press, release and moves over the window all arrive; only the press finds it alive.
    RunBeside("xdotool mousemove 350 350 click 1 mousemove 355 355 mousemove 360 360");
    EXPECT_TRUE(RunUntil([&] { return !IsWindow(window); }));
    // One more round gives a late release the chance to show up; without it the count below could
    // be 0 merely because nothing had been handled yet.
    presenter_->RunOnce(std::chrono::milliseconds(50)); // whatever came after the press
    EXPECT_EQ(log_.Of(WM_LBUTTONUP).size(), 0u);
}

TEST_F(PresenterTest, TimersFireOnTheRealClock)
{
    const HWND window = Popup({0, 0, 50, 50});
    // Presenting brings the clock up to the real time (to the millisecond): the real start is taken before.
    const auto realStart = std::chrono::steady_clock::now();
    Shown(window);
    const DWORD start = GetTickCount();
    SetTimer(window, 7, 100, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !log_.Of(WM_TIMER).empty(); }));
    KillTimer(window, 7);
    // The unsigned difference stays right even if the tick count wraps round to 0 between the two
    // readings.
    EXPECT_GE(GetTickCount() - start, 100u);
    // The clock counts whole milliseconds: it may be up to one behind the real start.
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(99));
}

TEST_F(PresenterTest, TheScreenIsTheDisplaysSoDefaultWindowsFitOnIt)
{
    // The fixture's server is 1280 x 800; the headless screen is 1920 x 1080.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
    // Position and size are both left to the system, so the result depends on the screen just
    // checked: 1280 * 3 / 4 = 960 and 800 * 3 / 4 = 600.
    const HWND window = CreateWindowExW(0, MessageLog::kClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{0, 0, 960, 600})); // three quarters of the work area
    DestroyWindow(window);
    // Closing the presenter must give the headless screen its size back. TearDown allows for
    // presenter_ being empty.
    presenter_.reset();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

// The window manager's side of minimising and maximising, played by the test: the properties it sets on
// the window, and the requests it gets on the root window.
class WindowStateTest : public PresenterTest {
protected:
    void SetUp() override
    {
        PresenterTest::SetUp();
        netWmState_ = XInternAtom(peer_, "_NET_WM_STATE", False);
        maxVert_ = XInternAtom(peer_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        maxHorz_ = XInternAtom(peer_, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        hidden_ = XInternAtom(peer_, "_NET_WM_STATE_HIDDEN", False);
        wmState_ = XInternAtom(peer_, "WM_STATE", False);
        changeState_ = XInternAtom(peer_, "WM_CHANGE_STATE", False);
        // Requests to the window manager go to the root with the substructure masks.
        XSelectInput(peer_, DefaultRootWindow(peer_), SubstructureNotifyMask);
        XSync(peer_, False);
    }
    // Replaces the whole list of states, so states missing from atoms are taken away and an empty
    // vector clears them all.
    void SetNetState(::Window xid, std::vector<Atom> atoms)
    {
        XChangeProperty(peer_, xid, netWmState_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        XSync(peer_, False);
    }
    void SetWmState(::Window xid, long state)
    {
        // The property holds two values, the state and an icon window, of which there is none; its
        // type is the same atom as its name.
        const long value[2] = {state, 0};
        XChangeProperty(peer_, xid, wmState_, wmState_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
        XSync(peer_, False);
    }
    // The client messages that reached the root since the last call.
    std::vector<XClientMessageEvent> Requests()
    {
        // The round trip brings everything the server has sent so far into the local queue. The
        // loop then takes out the client messages and leaves other events there. Calling this and
        // ignoring the result discards earlier requests.
        XSync(peer_, False);
        std::vector<XClientMessageEvent> seen;
        XEvent event{};
        while (XCheckTypedEvent(peer_, ClientMessage, &event))
            seen.push_back(event.xclient);
        return seen;
    }

    Atom netWmState_ = 0, maxVert_ = 0, maxHorz_ = 0, hidden_ = 0, wmState_ = 0, changeState_ = 0;
};

TEST_F(WindowStateTest, TheWindowManagersMinimiseAndMaximiseBecomeTheWindowsState)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 60, 450, 360});
    RECT client{};
    GetClientRect(window, &client);
    // The test changes properties but never resizes the X window, so the client size expected with
    // WM_SIZE is the original one, even while maximised.
    const LPARAM size = MAKELPARAM(client.right, client.bottom);
    const ::Window xid = Shown(window);
    // The values of ICCCM's NormalState and IconicState, as they stand in WM_STATE.
    constexpr long kNormal = 1, kIconic = 3;
    struct Step {
        const char* what;
        std::function<void()> play;
        bool iconic, zoomed;
        WPARAM kind;
        LPARAM lParam;
    };
    // The rows build on one another and must stay in this order. The third expects a maximised
    // window because the first row's property is still set; the last changes WM_STATE alone, with
    // the hidden state still listed, and that must be enough to bring the window back.
    const Step steps[] = {
        {"maximised", [&] { SetNetState(xid, {maxVert_, maxHorz_}); }, false, true, SIZE_MAXIMIZED, size},
        {"iconified", [&] { SetWmState(xid, kIconic); }, true, true, SIZE_MINIMIZED, 0},
        {"back, still maximised", [&] { SetWmState(xid, kNormal); }, false, true, SIZE_MAXIMIZED, size},
        {"restored", [&] { SetNetState(xid, {}); }, false, false, SIZE_RESTORED, size},
        {"hidden", [&] { SetNetState(xid, {hidden_}); }, true, false, SIZE_MINIMIZED, 0},
        {"normal again", [&] { SetWmState(xid, kNormal); }, false, false, SIZE_RESTORED, size},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        log_.Clear();
        step.play();
        ASSERT_TRUE(RunUntil([&] { return !log_.Of(WM_SIZE).empty(); }));
        // One more round, so that a second WM_SIZE for the same change would be seen; exactly one
        // is allowed.
        presenter_->RunOnce(std::chrono::milliseconds(20));
        const auto sizes = log_.Of(WM_SIZE);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].wParam, step.kind);
        EXPECT_EQ(sizes[0].lParam, step.lParam);
        EXPECT_EQ(IsIconic(window) != FALSE, step.iconic);
        EXPECT_EQ(IsZoomed(window) != FALSE, step.zoomed);
        EXPECT_TRUE(Requests().empty()) << "what the window manager did itself went back to it";
    }
    // A property that tells no state changes nothing.
    log_.Clear();
    // Changes the title property, which makes a property event on the same window without touching
    // either of the state properties.
    XStoreName(peer_, xid, "Renamed by another client");
    XSync(peer_, False);
    presenter_->RunOnce(std::chrono::milliseconds(20));
    EXPECT_TRUE(log_.Of(WM_SIZE).empty());
}

// The frames of the main window's group go with it: iconified by the window manager, it has the manager
// asked to iconify each of them (the manager iconifies only what is transient for the main window itself),
// and back, it maps them again. A window of no group of its own stays.
TEST_F(WindowStateTest, TheMainWindowsFramesFollowItIntoIconicStateAndBack)
{
    constexpr long kNormal = 1, kIconic = 3;
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 500, 400});
    const HWND frame = CreateWindowExW(0, MessageLog::kClass, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                                       main, nullptr, nullptr, nullptr);
    const HWND other = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {600, 0, 800, 200});
    const ::Window mainX = Shown(main), frameX = Shown(frame);
    Shown(other);
    // Discards what showing the three windows sent to the root, so the requests counted below come
    // from the main window's change.
    Requests();
    SetWmState(mainX, kIconic);
    std::vector<XClientMessageEvent> requests;
    ASSERT_TRUE(RunUntil([&] {
        for (const XClientMessageEvent& r : Requests())
            requests.push_back(r);
        return !requests.empty();
    }));
    // The wait above ends at the first request. This round and the second collection catch any
    // more, such as one for the unrelated window.
    presenter_->RunOnce(std::chrono::milliseconds(50));
    for (const XClientMessageEvent& r : Requests())
        requests.push_back(r);
    ASSERT_EQ(requests.size(), 1u) << "the frame's, not the other window's";
    EXPECT_EQ(requests[0].window, frameX);
    EXPECT_EQ(requests[0].message_type, changeState_);
    EXPECT_EQ(requests[0].data.l[0], kIconic);
    // The manager iconifies it.
    XUnmapWindow(peer_, frameX);
    SetWmState(frameX, kIconic);
    ASSERT_TRUE(RunUntil([&] { return IsIconic(frame) != FALSE; }));
    EXPECT_FALSE(IsIconic(other));

    // Only the main window is set back to normal by the test; mapping the frame again is left to
    // the presenter.
    SetWmState(mainX, kNormal);
    XWindowAttributes attributes{};
    EXPECT_TRUE(RunUntil([&] {
        XGetWindowAttributes(peer_, frameX, &attributes);
        return attributes.map_state == IsViewable;
    })) << "the frame is not mapped again";
}

TEST_F(WindowStateTest, ShowWindowAsksTheWindowManagerToMinimiseAndMaximise)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 60, 450, 360});
    const ::Window xid = Shown(window);
    Requests();
    struct Step {
        const char* what;
        int command;
        Atom type;   // of the request
        long action; // its first value: _NET_WM_STATE's add (1) or remove (0); WM_CHANGE_STATE's IconicState (3)
    };
    // The order matters: restoring has a maximised state to remove because the row before set it.
    // The test does not carry out the requests in this loop, so the properties stay unset and the
    // messages follow from ShowWindow alone.
    const Step steps[] = {
        {"maximise", SW_MAXIMIZE, netWmState_, 1},
        {"restore", SW_RESTORE, netWmState_, 0},
        {"minimise", SW_MINIMIZE, changeState_, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ShowWindow(window, step.command);
        // ShowWindow changes the window's own state; Present() comes before the request is looked
        // for at the root.
        presenter_->Present();
        std::vector<XClientMessageEvent> requests;
        ASSERT_TRUE(RunUntil([&] {
            for (const XClientMessageEvent& r : Requests())
                requests.push_back(r);
            return !requests.empty();
        }));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].window, xid);
        EXPECT_EQ(requests[0].message_type, step.type);
        EXPECT_EQ(requests[0].data.l[0], step.action);
        if (step.type == netWmState_) {
            // Both directions travel in one message, so the manager can change them in one step.
            EXPECT_EQ(static_cast<Atom>(requests[0].data.l[1]), maxVert_);
            EXPECT_EQ(static_cast<Atom>(requests[0].data.l[2]), maxHorz_);
        }
    }
    // Restoring an iconified window maps it again, which is how a client asks.
    XSelectInput(peer_, xid, StructureNotifyMask);
    // The last row left the window minimised, but nobody acted on the request. Unmapping it here
    // makes the mapping waited for below a real change.
    XUnmapWindow(peer_, xid); // as the window manager iconifies it
    XSync(peer_, False);
    ShowWindow(window, SW_RESTORE);
    presenter_->Present();
    XWindowAttributes attributes{};
    EXPECT_TRUE(RunUntil([&] {
        XGetWindowAttributes(peer_, xid, &attributes);
        return attributes.map_state == IsViewable;
    }));
}

TEST_F(PresenterTest, TheKeyboardGoesBackToTheOwnerWhenItsDialogCloses)
{
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 500, 400});
    const ::Window mainX = Shown(main);
    // Asks the server where the keyboard focus is, which can differ for a while from what
    // GetActiveWindow answers.
    auto focused = [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(peer_, &focus, &revert);
        return focus;
    };
    ASSERT_TRUE(RunUntil([&] { return focused() == mainX; }));
    const HWND dialog = CreateWindowExW(0, MessageLog::kClass, L"", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200,
                                        100, main, nullptr, nullptr, nullptr);
    const ::Window dialogX = Shown(dialog);
    ASSERT_TRUE(RunUntil([&] { return focused() == dialogX; })) << "a new dialog takes the keyboard";
    DestroyWindow(dialog);
    // The active window changes within DestroyWindow, so it is checked directly; the X focus
    // follows through the presenter's rounds and has to be waited for.
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_TRUE(RunUntil([&] { return focused() == mainX; })) << "not back to the owner";
}

TEST_F(PresenterTest, ThePointerTakesTheCursorFontShapeOfSetCursor)
{
    const HWND window = Create(WS_POPUP | WS_VISIBLE, {100, 100, 300, 300});
    Shown(window);
    // A reference window of the peer's own with each font shape, to compare the pointer's image with.
    const ::Window reference =
        XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 600, 100, 100, 100, 0, 0, 0xFFFFFF);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(peer_, reference, CWOverrideRedirect, &attributes);
    XMapRaised(peer_, reference);
    XSync(peer_, False);
    int eventBase = 0, errorBase = 0;
    // The extension has to be queried on this connection before its other calls are used.
    ASSERT_TRUE(XFixesQueryExtension(peer_, &eventBase, &errorBase));
    // The pointer's image: size, hot spot and pixels.
    auto pointerImage = [&] {
        XSync(peer_, False);
        XFixesCursorImage* image = XFixesGetCursorImage(peer_);
        std::vector<unsigned long> pixels;
        if (image == nullptr)
            return pixels;
        pixels = {image->width, image->height, image->xhot, image->yhot};
        pixels.insert(pixels.end(), image->pixels, image->pixels + image->width * image->height);
        XFree(image);
        return pixels;
    };
    struct Case {
        const char* name;
        LPCWSTR cursor;
        unsigned shape;
    };
    const Case cases[] = {
        {"arrow", IDC_ARROW, XC_left_ptr},         {"wait", IDC_WAIT, XC_watch},
        {"size west-east", IDC_SIZEWE, XC_sb_h_double_arrow}, {"size north-south", IDC_SIZENS, XC_sb_v_double_arrow},
        {"cross", IDC_CROSS, XC_crosshair},        {"hand", IDC_HAND, XC_hand2},
    };
    std::vector<std::vector<unsigned long>> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cursor font = XCreateFontCursor(peer_, c.shape);
        XDefineCursor(peer_, reference, font);
        // Point (650, 150) is the middle of the reference window, which spans (600, 100)-(700,
        // 200), so the pointer takes the shape just defined there.
        XWarpPointer(peer_, None, DefaultRootWindow(peer_), 0, 0, 0, 0, 650, 150);
        const auto expected = pointerImage();
        XFreeCursor(peer_, font);
        // Into our window (whose class cursor the move sets), then the shape the program asks for.
        XWarpPointer(peer_, None, DefaultRootWindow(peer_), 0, 0, 0, 0, 200, 200);
        XSync(peer_, False);
        // The move has to be handled before SetCursor: handled later, it would set the class
        // cursor over the shape being tested.
        presenter_->RunOnce(std::chrono::milliseconds(20));
        SetCursor(LoadCursorW(nullptr, c.cursor));
        presenter_->Present();
        const auto shown = pointerImage();
        // More than the four leading numbers means that there are pixels. Without this check two
        // failed queries would compare as equal.
        ASSERT_GT(expected.size(), 4u);
        EXPECT_EQ(shown, expected);
        for (const auto& other : seen)
            EXPECT_NE(expected, other) << "two shapes look alike, so the comparison would not tell them apart";
        seen.push_back(expected);
    }
    XDestroyWindow(peer_, reference);
}

TEST_F(PresenterTest, ACopiedPictureIsOfferedAsPngOfItsScreenSize)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {40, 40, 340, 160});
    Shown(window);
    // 40 x 30 screen pixels, as the views record their pictures: the frame in 0.01 mm of the screen.
    const HDC screen = GetDC(nullptr);
    // The screen's size in millimetres over its pixels gives the size of a pixel, and the factor
    // 100 turns it into 0.01 mm. Multiplying first keeps the integer division from losing it: with
    // 338 mm over 1280 pixels, 40 * 338 * 100 / 1280 = 1056, or 10.56 mm.
    const RECT frame{0, 0, 40 * GetDeviceCaps(screen, HORZSIZE) * 100 / GetDeviceCaps(screen, HORZRES),
                     30 * GetDeviceCaps(screen, VERTSIZE) * 100 / GetDeviceCaps(screen, VERTRES)};
    ReleaseDC(nullptr, screen);
    // Red on the left half, blue on the top of the right half; the rest is left to the background.
    const HDC recording = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    ASSERT_NE(recording, nullptr);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT left{0, 0, 20, 30}, topRight{20, 0, 40, 15};
    FillRect(recording, &left, red);
    FillRect(recording, &topRight, blue);
    DeleteObject(red);
    DeleteObject(blue);
    const HENHMETAFILE picture = CloseEnhMetaFile(recording);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    // The clipboard takes over the metafile, so the test does not delete it.
    SetClipboardData(CF_ENHMETAFILE, picture);
    CloseClipboard();
    presenter_->Present();

    const std::string targets = RunBeside("xclip -o -selection clipboard -t TARGETS");
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos) << "there is no text to offer";
    const std::string file = testing::TempDir() + "x11-picture.png";
    std::remove(file.c_str());
    const testfiles::RemovedAtEnd removed(file);
    RunBeside("xclip -o -selection clipboard -t image/png > " + file);
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 40);
    EXPECT_EQ(cairo_image_surface_get_height(png), 30);
    // Steps down by the surface's stride, which may be more than the width, and then reads one
    // 32-bit pixel. The mask drops the top byte, leaving red, green and blue.
    auto pixel = [&](int x, int y) {
        const unsigned char* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    };
    struct Point {
        int x, y;
        std::uint32_t rgb;
    };
    // The points sit at the edges of the areas, where a scaling error of one pixel would show:
    // (19, 29) is the last red one, (20, 0) and (39, 14) are opposite corners of the blue, and
    // (20, 15) is the first below it, white from the background.
    const Point points[] = {{0, 0, 0xFF0000}, {19, 29, 0xFF0000}, {20, 0, 0x0000FF}, {39, 14, 0x0000FF},
                            {20, 15, 0xFFFFFF}, {39, 29, 0xFFFFFF}};
    for (const Point& p : points)
        EXPECT_EQ(pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    cairo_surface_destroy(png);

    // Text beside the picture: both are offered.
    ASSERT_TRUE(OpenClipboard(window));
    const std::u16string text = u"rows";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    presenter_->Present();
    const std::string both = RunBeside("xclip -o -selection clipboard -t TARGETS");
    EXPECT_NE(both.find("image/png"), std::string::npos) << both;
    EXPECT_NE(both.find("UTF8_STRING"), std::string::npos) << both;
    EXPECT_EQ(RunBeside("xclip -o -selection clipboard"), "rows");
}

// Needs no fixture: each case opens a presenter of its own by name and expects it to throw, so
// there is neither a window nor a peer.
TEST(PresenterOpen, RefusesWithoutADisplayOrWithAnInexactVisual)
{
    struct Case {
        const char* name;
        int depth; // 0: no server
        platform::PresenterError::Kind kind;
    };
    const Case cases[] = {
        {"no display", 0, platform::PresenterError::Kind::NoDisplay},
        {"16-bit display", 16, platform::PresenterError::Kind::UnsuitableVisual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the condition so that the server is still running when Open() tries it.
        std::unique_ptr<XvfbServer> server;
        // Names no display number, so there is nothing to connect to.
        std::string display = ":";
        if (c.depth != 0) {
            server = std::make_unique<XvfbServer>(c.depth, "320x200");
            display = server->Display();
        }
        try {
            // The explicit name takes the place of DISPLAY, which earlier tests may have left
            // pointing at the shared server. Returning normally is the failure here; the kind
            // tells a missing display from one whose pixels do not suit.
            X11Presenter::Open(display.c_str());
            ADD_FAILURE() << "opened";
        } catch (const platform::PresenterError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}

} // namespace
