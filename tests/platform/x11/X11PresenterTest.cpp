// The desktop presenter against a private Xvfb server. The test's own Xlib connection plays the window
// manager and the other programs; xdotool and xclip play the user.
#include "platform/Windows.h"
#include "platform/gdi/Snapshot.h"
#include "platform/x11/X11Presenter.h"
#include "tests/common/CommandOutput.h"
#include "tests/common/MessageLog.h"
#include "tests/common/Xvfb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using platform::X11Presenter;
using testing_support::MessageLog;
using testing_support::WindowFixture;

namespace {

XvfbServer& Server()
{
    static XvfbServer server;
    return server;
}

class PresenterTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_FALSE(Server().Display().empty()) << "Xvfb did not start";
        setenv("DISPLAY", Server().Display().c_str(), 1);
        presenter_ = X11Presenter::Open();
        peer_ = XOpenDisplay(Server().Display().c_str());
        ASSERT_NE(peer_, nullptr);
    }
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
        const std::string full = "DISPLAY=" + Server().Display() + " " + command;
        auto output = std::async(std::launch::async, [full] { return CommandOutput(full); });
        RunUntil([&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return output.get();
    }
    ::Window Shown(HWND window)
    {
        presenter_->Present();
        const ::Window xid = presenter_->XWindowOf(window);
        EXPECT_NE(xid, 0u);
        XSync(peer_, False);
        return xid;
    }
    unsigned long DisplayPixel(::Window xid, int x, int y)
    {
        XImage* image = XGetImage(peer_, xid, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }
    static unsigned long Rgb(COLORREF colour)
    {
        return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    }

    MessageLog log_;
    std::unique_ptr<X11Presenter> presenter_;
    Display* peer_ = nullptr;
};

TEST_F(PresenterTest, WindowManagerMovesResizesAndClosesComeBackAsMessages)
{
    const HWND window = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 60, 450, 360});
    log_.On(WM_CLOSE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; }); // stays open
    const ::Window xid = Shown(window);
    log_.Clear();

    // A window manager without a frame of its own moves the window itself.
    XMoveResizeWindow(peer_, xid, 200, 100, 320, 240);
    XSync(peer_, False);
    RECT r{};
    ASSERT_TRUE(RunUntil([&] { return GetWindowRect(window, &r) && r.left == 200; }));
    EXPECT_EQ(r, (RECT{200, 100, 520, 340}));
    const auto seen = log_.Messages(window, {WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_WINDOWPOSCHANGED), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_MOVE), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_SIZE), seen.end());

    // A reparenting one tells the root position in a synthetic ConfigureNotify.
    XEvent configure{};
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
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = xid;
    close.xclient.message_type = XInternAtom(peer_, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(peer_, "WM_DELETE_WINDOW", False));
    XSendEvent(peer_, xid, False, NoEventMask, &close);
    XSync(peer_, False);
    ASSERT_TRUE(RunUntil([&] { return !log_.Of(WM_CLOSE).empty(); }));
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(PresenterTest, KindsOfTopLevelWindowsGetTheirXAttributes)
{
    const HWND main = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 500, 400});
    SetWindowTextW(main, L"Main \u00e9");
    const ::Window mainX = Shown(main);
    struct Case {
        const char* name;
        DWORD style;
        bool owned;
        bool overrideRedirect;
    };
    const Case cases[] = {
        {"menu or tooltip", WS_POPUP | WS_BORDER | WS_VISIBLE, true, true},
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, true, false},
        {"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND window = CreateWindowExW(0, MessageLog::kClass, L"", c.style, 30, 40, 200, 100,
                                            c.owned ? main : nullptr, nullptr, nullptr, nullptr);
        const ::Window xid = Shown(window);
        XWindowAttributes attributes{};
        XGetWindowAttributes(peer_, xid, &attributes);
        EXPECT_EQ(attributes.override_redirect != 0, c.overrideRedirect);
        EXPECT_EQ(attributes.x, 30);
        EXPECT_EQ(attributes.y, 40);
        EXPECT_EQ(attributes.width, 200);
        ::Window transientFor = 0;
        XGetTransientForHint(peer_, xid, &transientFor);
        EXPECT_EQ(transientFor, c.owned ? mainX : 0u);
        DestroyWindow(window);
        presenter_->Present();
        EXPECT_EQ(presenter_->XWindowOf(window), 0u);
    }
    // The title, as UTF-8 in _NET_WM_NAME.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(peer_, mainX, XInternAtom(peer_, "_NET_WM_NAME", False), 0, 100, False, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Main \xc3\xa9");
    XFree(data);
}

// Paints white with a red square at (20, 20)-(60, 60) and a text; the area (10, 10)-(20, 20) is blue once
// `marked` is set.
struct PaintedWindow {
    bool marked = false;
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
    UpdateWindow(window);
    const ::Window xid = Shown(window);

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
    XSetInputFocus(peer_, xid, RevertToParent, CurrentTime);
    XSync(peer_, False);
    // A shifted letter, a character of no US key, a decimal comma; then Backspace and one more key.
    RunBeside("xdotool type --delay 20 'Q\u00e9 1,5x' && xdotool key BackSpace");
    wchar_t text[64] = {};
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
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (rows.size() + 1) * 2);
    std::memcpy(GlobalLock(block), rows.c_str(), (rows.size() + 1) * 2);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    presenter_->Present();
    EXPECT_EQ(RunBeside("xclip -o -selection clipboard"), "1\t0.25\n2\t\xc2\xb5V\n");
    EXPECT_NE(RunBeside("xclip -o -selection clipboard -t TARGETS").find("UTF8_STRING"), std::string::npos);

    // Another program's text, read when our window gets the focus.
    const Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False);
    const ::Window ours = XGetSelectionOwner(peer_, clipboard);
    ASSERT_NE(ours, 0u);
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
    EXPECT_TRUE(RunUntil([&] {
        if (OpenClipboard(nullptr)) {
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
    std::remove(trace.c_str());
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
    std::thread user([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream in(trace);
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("PopupMenuItem\t&Second\t", 0) != 0)
                    continue;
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
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 50, 60, 0, window, nullptr);
    user.join();
    DestroyMenu(menu);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(chosen, 13);
    std::remove(trace.c_str());
}

TEST_F(PresenterTest, InputForAWindowDestroyedByAnEarlierEventIsDropped)
{
    const HWND window = Popup({300, 300, 400, 400});
    log_.On(WM_LBUTTONDOWN, [](HWND w, UINT, WPARAM, LPARAM) {
        DestroyWindow(w);
        return LRESULT{0};
    });
    Shown(window);
    // Press, release and moves over the window all arrive; only the press finds it alive.
    RunBeside("xdotool mousemove 350 350 click 1 mousemove 355 355 mousemove 360 360");
    EXPECT_TRUE(RunUntil([&] { return !IsWindow(window); }));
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
    EXPECT_GE(GetTickCount() - start, 100u);
    // The clock counts whole milliseconds: it may be up to one behind the real start.
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(99));
}

TEST_F(PresenterTest, TheScreenIsTheDisplaysSoDefaultWindowsFitOnIt)
{
    // The fixture's server is 1280 x 800; the headless screen is 1920 x 1080.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
    const HWND window = CreateWindowExW(0, MessageLog::kClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{0, 0, 960, 600})); // three quarters of the work area
    DestroyWindow(window);
    presenter_.reset();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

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
        std::unique_ptr<XvfbServer> server;
        std::string display = ":";
        if (c.depth != 0) {
            server = std::make_unique<XvfbServer>(c.depth, "320x200");
            display = server->Display();
        }
        try {
            X11Presenter::Open(display.c_str());
            ADD_FAILURE() << "opened";
        } catch (const platform::PresenterError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}

} // namespace
