#include "platform/x11/X11Presenter.h"

#include "platform/gdi/Gdi.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/DialogSession.h"
#include "platform/win32/Focus.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/System.h"
#include "platform/win32/Timer.h"
#include "platform/win32/WindowInternal.h"
#include "platform/win32/WindowPos.h"
#include "platform/x11/FileDialogWindow.h"
#include "platform/x11/MessageBoxWindow.h"
#include "platform/x11/PopupMenuWindow.h"

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <cairo.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

using platform::detail::LookupWindow;
using platform::detail::Ui;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

int OnXError(Display* display, XErrorEvent* error)
{
    // Requests that name other programs' windows (a selection requestor, the focus) fail when those go
    // first: nothing of ours is wrong then.
    // The core protocol's request codes (Xproto.h, whose types clash with the platform's).
    constexpr int kChangeProperty = 18, kGetProperty = 20, kConvertSelection = 24, kSendEvent = 25,
                  kSetInputFocus = 42;
    switch (error->request_code) {
    case kChangeProperty:
    case kGetProperty:
    case kConvertSelection:
    case kSendEvent:
    case kSetInputFocus:
        return 0;
    default: break;
    }
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "cardivue: X error: %s (request %d.%d); the program ends\n", text, error->request_code,
                 error->minor_code);
    std::fflush(stderr);
    std::_Exit(1);
}

// Set when selecting SubstructureRedirect on the root is refused: another client (a window manager) holds it.
bool redirectRefused = false;

int OnRedirectError(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        redirectRefused = true;
    return 0;
}

int OnXIoError(Display*)
{
    std::fputs("cardivue: lost the connection to the X display; the program ends\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// The window a platform window's input may go to: alive and not being destroyed.
bool Usable(HWND window)
{
    const detail::Window* w = LookupWindow(window);
    return w != nullptr && !w->dead && !w->destroying;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The virtual key of a key's unshifted symbol; 0 for a key the platform has no code for.
UINT VirtualKeyOf(KeySym base, bool& character)
{
    character = false;
    if (base >= XK_a && base <= XK_z) {
        character = true;
        return static_cast<UINT>('A' + (base - XK_a));
    }
    if (base >= XK_0 && base <= XK_9) {
        character = true;
        return static_cast<UINT>('0' + (base - XK_0));
    }
    if (base >= XK_F1 && base <= XK_F12)
        return VK_F1 + static_cast<UINT>(base - XK_F1);
    if (base >= XK_KP_0 && base <= XK_KP_9) {
        character = true;
        return VK_NUMPAD0 + static_cast<UINT>(base - XK_KP_0);
    }
    struct Entry {
        KeySym symbol;
        UINT key;
        bool character;
    };
    static constexpr Entry table[] = {
        {XK_BackSpace, VK_BACK, false},     {XK_Tab, VK_TAB, false},           {XK_ISO_Left_Tab, VK_TAB, false},
        {XK_Return, VK_RETURN, false},      {XK_KP_Enter, VK_RETURN, false},   {XK_Escape, VK_ESCAPE, false},
        {XK_Delete, VK_DELETE, false},      {XK_Insert, VK_INSERT, false},     {XK_Home, VK_HOME, false},
        {XK_End, VK_END, false},            {XK_Prior, VK_PRIOR, false},       {XK_Next, VK_NEXT, false},
        {XK_Left, VK_LEFT, false},          {XK_Up, VK_UP, false},             {XK_Right, VK_RIGHT, false},
        {XK_Down, VK_DOWN, false},          {XK_Shift_L, VK_SHIFT, false},     {XK_Shift_R, VK_RSHIFT, false},
        {XK_Control_L, VK_CONTROL, false},  {XK_Control_R, VK_RCONTROL, false}, {XK_Alt_L, VK_MENU, false},
        {XK_Alt_R, VK_RMENU, false},        {XK_Caps_Lock, VK_CAPITAL, false}, {XK_Menu, VK_APPS, false},
        {XK_Pause, VK_PAUSE, false},        {XK_space, VK_SPACE, true},        {XK_minus, VK_OEM_MINUS, true},
        {XK_equal, VK_OEM_PLUS, true},      {XK_bracketleft, VK_OEM_4, true},  {XK_bracketright, VK_OEM_6, true},
        {XK_backslash, VK_OEM_5, true},     {XK_semicolon, VK_OEM_1, true},    {XK_apostrophe, VK_OEM_7, true},
        {XK_grave, VK_OEM_3, true},         {XK_comma, VK_OEM_COMMA, true},    {XK_period, VK_OEM_PERIOD, true},
        {XK_slash, VK_OEM_2, true},         {XK_KP_Decimal, VK_DECIMAL, true}, {XK_KP_Add, VK_ADD, true},
        {XK_KP_Subtract, VK_SUBTRACT, true}, {XK_KP_Multiply, VK_MULTIPLY, true}, {XK_KP_Divide, VK_DIVIDE, true},
    };
    for (const Entry& e : table)
        if (e.symbol == base) {
            character = e.character;
            return e.key;
        }
    return 0;
}

unsigned CursorShapeOf(WORD id)
{
    switch (id) {
    case 32514: return XC_watch;             // IDC_WAIT
    case 32650: return XC_watch;             // IDC_APPSTARTING
    case 32644: return XC_sb_h_double_arrow; // IDC_SIZEWE
    case 32645: return XC_sb_v_double_arrow; // IDC_SIZENS
    case 32515: return XC_crosshair;         // IDC_CROSS
    case 32649: return XC_hand2;             // IDC_HAND
    case 32513: return XC_xterm;             // IDC_IBEAM
    case 32646: return XC_fleur;             // IDC_SIZEALL
    case 32642: return XC_bottom_right_corner; // IDC_SIZENWSE
    case 32643: return XC_bottom_left_corner;  // IDC_SIZENESW
    default: return XC_left_ptr;
    }
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

std::wstring TextOf(HWND window)
{
    const detail::Window* w = LookupWindow(window);
    return w != nullptr ? w->text : std::wstring();
}

// The platform clipboard's text; empty when it holds none.
std::wstring ClipboardText()
{
    std::wstring text;
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        const auto* units = static_cast<const char16_t*>(GlobalLock(data));
        if (units != nullptr) {
            const std::size_t max = GlobalSize(data) / 2;
            std::size_t n = 0;
            while (n < max && units[n] != 0)
                ++n;
            text = Utf16ToWide(units, n);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The clipboard's picture (CF_ENHMETAFILE); null when it holds none.
HENHMETAFILE ClipboardPicture()
{
    HENHMETAFILE picture = nullptr;
    if (!IsClipboardFormatAvailable(CF_ENHMETAFILE) || !OpenClipboard(nullptr))
        return picture;
    picture = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    CloseClipboard();
    return picture;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The clipboard's picture played on white into a bitmap of the screen pixels its frame covers, as PNG
// bytes; empty when there is no picture or its frame is empty.
std::string ClipboardPicturePng()
{
    std::string png;
    if (!IsClipboardFormatAvailable(CF_ENHMETAFILE) || !OpenClipboard(nullptr))
        return png;
    const auto picture = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    ENHMETAHEADER header{};
    if (picture == nullptr || GetEnhMetaFileHeader(picture, sizeof header, &header) == 0) {
        CloseClipboard();
        return png;
    }
    const HDC screen = GetDC(nullptr);
    // The frame is in 0.01 mm; the screen's size in millimetres and pixels turns it back into pixels.
    auto pixels = [&](LONG hundredths, int sizeIndex, int resIndex) {
        const long long perHundred = 100LL * GetDeviceCaps(screen, sizeIndex);
        if (perHundred <= 0)
            return 0;
        return static_cast<int>((hundredths * static_cast<long long>(GetDeviceCaps(screen, resIndex)) + perHundred / 2) /
                                perHundred);
    };
    const int width = pixels(header.rclFrame.right - header.rclFrame.left, HORZSIZE, HORZRES);
    const int height = pixels(header.rclFrame.bottom - header.rclFrame.top, VERTSIZE, VERTRES);
    if (width > 0 && height > 0 && width <= 16384 && height <= 16384) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down, as Cairo's rows are
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        const HDC memory = CreateCompatibleDC(screen);
        const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (memory != nullptr && bitmap != nullptr && bits != nullptr) {
            const HGDIOBJ previous = SelectObject(memory, bitmap);
            const RECT all{0, 0, width, height};
            FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            PlayEnhMetaFile(memory, picture, &all);
            SelectObject(memory, previous);
            // 32-bit DIB rows are 0x00RRGGBB words, which is Cairo's RGB24.
            cairo_surface_t* surface =
                cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_RGB24, width,
                                                    height, width * 4);
            if (cairo_surface_write_to_png_stream(surface, &AppendBytes, &png) != CAIRO_STATUS_SUCCESS)
                png.clear();
            cairo_surface_destroy(surface);
        }
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        if (memory != nullptr)
            DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    CloseClipboard();
    return png;
}

void SetClipboardText(const std::wstring& text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    const std::u16string units = WideToUtf16(text);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (units.size() + 1) * 2)) {
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, units.c_str(), (units.size() + 1) * 2);
            GlobalUnlock(block);
        }
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
}

} // namespace

struct X11Presenter::State {
    ScreenSettings previousScreen; // the platform's screen before the display's took its place
    struct Shown {
        HWND window = nullptr;
        ::Window xid = 0;
        RECT rect{};
        std::wstring title;
        bool minimised = false; // as the window manager was last told or told us
        bool maximised = false;
        std::vector<std::uint32_t> copy; // the pixels on the display, rows of `width`
        int width = 0;
        int height = 0;
        std::vector<RECT> pending; // geometry we asked for and whose ConfigureNotify has not come
        XIC input = nullptr;
        ::Window transientFor = 0; // WM_TRANSIENT_FOR as the window manager was told (the root: the group)
        ::Window group = 0;        // the WM_HINTS window group as told
        bool popup = false;        // override-redirect
        bool iconifiedWithMain = false; // iconified by us because its group's main window went iconic
        SIZE minimum{};            // the minimum size as the window manager was told
        ::Window top = 0; // the root's child holding it (a window manager's frame, or itself); 0: not known yet
    };

    Display* display = nullptr;
    int screen = 0;
    Visual* visual = nullptr;
    ::Window root = 0;
    ::Window helper = 0; // unmapped; owns the selection
    XIM inputMethod = nullptr;
    GC gc = nullptr;
    Atom wmProtocols = 0, wmDelete = 0, netWmName = 0, utf8 = 0, clipboard = 0, targets = 0, incoming = 0;
    std::vector<Shown> shown;
    std::map<unsigned, Cursor> cursors;
    unsigned cursorShape = ~0u;
    std::map<unsigned, UINT> keysDown; // X key code -> the virtual key sent down for it
    std::string offered;               // UTF-8 text we own the CLIPBOARD selection with
    std::wstring offeredWide;
    Atom netWmState = 0, netWmMaxVert = 0, netWmMaxHorz = 0, netWmHidden = 0, wmState = 0;
    Atom png = 0;                            // image/png
    Atom timestamp = 0, multiple = 0, atomPair = 0, textPlainUtf8 = 0, netWmPid = 0, netWmWindowType = 0,
         netWmWindowTypeDialog = 0, netWmWindowTypeNormal = 0, timeProbe = 0;
    Time offeredAt = CurrentTime;            // when we took the CLIPBOARD selection
    HENHMETAFILE offeredPicture = nullptr;   // the clipboard's picture when we took the selection
    bool offering = false;                   // we own the CLIPBOARD selection
    Clock::time_point lastTick = Clock::now();
    std::string tracePath;
    std::string lastTrace;
    Clock::time_point inputArrived{};
    bool mouseInput = false;
    long long latencyMicros = 0;
    PopupMenuResponder previousMenus;
    DialogResponder previousDialogs;
    MessageBoxResponder previousBoxes;
    FileDialogResponder previousFileDialogs;
    HWND keyboardWindow = nullptr; // the active window the keyboard was last given to
    bool managed = false;          // a window manager runs (it held SubstructureRedirect at the start)
    std::vector<::Window> stacking; // our X windows as the display stacks them, topmost first
    ::Window focusAsked = 0;         // the window our last focus request named
    unsigned long focusSerial = 0;   // that request's serial
    bool restackDue = false;        // the root's children changed: read the stacking again
    bool installedMenus = false;
    bool installedDialogs = false;
    bool installedBoxes = false;
    bool installedFileDialogs = false;

    Shown* Find(::Window xid)
    {
        for (Shown& s : shown)
            if (s.xid == xid)
                return &s;
        return nullptr;
    }
    Shown* Find(HWND window)
    {
        for (Shown& s : shown)
            if (s.window == window)
                return &s;
        return nullptr;
    }

    void Create(HWND window, const detail::Window& w);
    void TellOwner(Shown& s, const detail::Window& w);
    void TellSizeHints(Shown& s, const detail::Window& w, bool always);
    void FollowMainWindow(const Shown& main, bool iconic);
    Time ServerTime();
    bool Convert(Atom target, ::Window requestor, Atom property);
    void Destroy(Shown& s);
    void Sync();
    void Copy(Shown& s, const detail::Window& w, bool all);
    void CopyArea(Shown& s, const detail::Window& w, int x, int y, int width, int height);
    void Handle(XEvent& event);
    ::Window TopOf(Shown& s);
    void ReadStacking();
    void PushStacking();
    void Raise(Shown& s);
    void Focus(::Window xid);
    void Key(XKeyEvent& event, bool down);
    void Configure(const XConfigureEvent& event);
    void WindowManagerState(const XPropertyEvent& event);
    void AskMaximised(const Shown& s, bool maximised);
    void Selection(const XSelectionRequestEvent& request);
    void Tick();
    void Trace();
    void UpdateCursor();
    void OfferClipboard();
};

void X11Presenter::State::Create(HWND window, const detail::Window& w)
{
    const bool popup = (w.style & WS_POPUP) != 0 && (w.style & WS_CAPTION) != WS_CAPTION;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = popup ? True : False;
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                            StructureNotifyMask | PropertyChangeMask;
    const RECT r = w.rect;
    const int width = std::max<LONG>(1, r.right - r.left);
    const int height = std::max<LONG>(1, r.bottom - r.top);
    Shown s;
    s.window = window;
    s.rect = r;
    s.xid = XCreateWindow(display, root, r.left, r.top, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                          24, InputOutput, visual, CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    s.popup = popup;
    XSetWMProtocols(display, s.xid, &wmDelete, 1);
    // Whose windows these are: the program's class and process.
    char name[] = "cardivue", className[] = "Cardivue";
    XClassHint classHint{name, className};
    XSetClassHint(display, s.xid, &classHint);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, s.xid, netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8, std::strlen(host)};
        XSetWMClientMachine(display, s.xid, &machine);
    }
    // Dialogs (message boxes, file dialogs, the module's dialogs) are of the dialog type and of a fixed size.
    if (!popup) {
        const Atom type = ClassOf(window) == L"#32770" ? netWmWindowTypeDialog : netWmWindowTypeNormal;
        XChangeProperty(display, s.xid, netWmWindowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&type), 1);
    }
    TellSizeHints(s, w, true);
    TellOwner(s, w);
    if (inputMethod != nullptr)
        s.input = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, s.xid,
                            XNFocusWindow, s.xid, nullptr);
    s.pending.push_back(r);
    XMapRaised(display, s.xid);
    shown.push_back(std::move(s));
}

// What the window manager keeps a window above: windows owned by the main window (an unowned one) are
// transient for the group the main window leads, so the manager minimises such a frame alone and keeps it
// above the main window; a window owned by one of those (a frame's box) is transient for that window.
void X11Presenter::State::TellOwner(Shown& s, const detail::Window& w)
{
    ::Window transientFor = 0, group = s.xid;
    if (const Shown* owner = w.owner != nullptr ? Find(detail::TopLevelOf(w.owner)) : nullptr) {
        const detail::Window* o = LookupWindow(owner->window);
        const bool ownerIsMain = o != nullptr && o->owner == nullptr;
        transientFor = ownerIsMain ? root : owner->xid;
        group = owner->group != 0 ? owner->group : owner->xid;
    }
    if (transientFor == s.transientFor && group == s.group)
        return;
    if (group != s.group) {
        XWMHints wmHints{};
        wmHints.flags = InputHint | WindowGroupHint;
        wmHints.input = s.popup ? False : True;
        wmHints.window_group = group;
        XSetWMHints(display, s.xid, &wmHints);
        s.group = group;
    }
    if (transientFor != s.transientFor) {
        if (transientFor != 0)
            XSetTransientForHint(display, s.xid, transientFor);
        else
            XDeleteProperty(display, s.xid, XA_WM_TRANSIENT_FOR);
        s.transientFor = transientFor;
    }
}

// The size hints: where the window is; a dialog's size fixed, a resizable window's smallest size (its
// WM_GETMINMAXINFO answer). Told again when the minimum changes, or a dialog's size.
void X11Presenter::State::TellSizeHints(Shown& s, const detail::Window& w, bool always)
{
    if (s.popup)
        return;
    const int width = std::max<LONG>(1, w.rect.right - w.rect.left);
    const int height = std::max<LONG>(1, w.rect.bottom - w.rect.top);
    const bool dialog = ClassOf(s.window) == L"#32770";
    SIZE minimum{};
    if (dialog)
        minimum = SIZE{width, height};
    else if ((w.style & WS_THICKFRAME) != 0)
        minimum = MinimumTrackSize(s.window);
    if (!always && minimum.cx == s.minimum.cx && minimum.cy == s.minimum.cy)
        return;
    s.minimum = minimum;
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = w.rect.left;
    hints.y = w.rect.top;
    hints.width = width;
    hints.height = height;
    if (minimum.cx > 0 && minimum.cy > 0) {
        hints.flags |= PMinSize;
        hints.min_width = minimum.cx;
        hints.min_height = minimum.cy;
    }
    if (dialog) {
        hints.flags |= PMaxSize;
        hints.max_width = width;
        hints.max_height = height;
    }
    XSetWMNormalHints(display, s.xid, &hints);
}

// The main window minimised or back: its group's frames go with it. (A window manager iconifies only the
// windows transient for the main window itself, not those transient for its group.)
void X11Presenter::State::FollowMainWindow(const Shown& main, bool iconic)
{
    for (Shown& s : shown) {
        if (s.xid == main.xid || s.popup || s.group != main.xid)
            continue;
        if (iconic && !s.minimised) {
            s.iconifiedWithMain = true;
            XIconifyWindow(display, s.xid, screen);
        } else if (!iconic && s.iconifiedWithMain) {
            s.iconifiedWithMain = false;
            XMapWindow(display, s.xid);
        }
    }
}

void X11Presenter::State::Destroy(Shown& s)
{
    if (s.input != nullptr)
        XDestroyIC(s.input);
    XDestroyWindow(display, s.xid);
    s.xid = 0;
}

void X11Presenter::State::Sync()
{
    // Windows that no longer show go first, so an owner's X window is there for its new dialogs.
    auto going = [](const Shown& s) {
        const detail::Window* w = LookupWindow(s.window);
        return w == nullptr || w->dead || !IsWindowVisible(s.window);
    };
    bool hadFocus = false;
    if (std::any_of(shown.begin(), shown.end(), going)) {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        for (const Shown& s : shown)
            hadFocus |= going(s) && focus == s.xid;
    }
    // The keyboard moves on before its window goes: to the platform's active window, or while that has no X
    // window yet (a frame that a menu command made), to the topmost window that stays, until the new one is
    // mapped and takes it. Left to fall back to the root, it would have a window manager hand it to the
    // window it focused last, possibly after the new one had it.
    if (hadFocus) {
        const auto stays = [&](const Shown* s) { return s != nullptr && !going(*s) && !s->minimised; };
        const Shown* to = Find(GetActiveWindow());
        for (auto it = Ui().topLevel.begin(); !stays(to) && it != Ui().topLevel.end(); ++it)
            if (const Shown* next = Find(*it); next != nullptr && !next->popup)
                to = next;
        if (stays(to))
            Focus(to->xid);
    }
    for (Shown& s : shown)
        if (going(s))
            Destroy(s);
    shown.erase(std::remove_if(shown.begin(), shown.end(), [](const Shown& s) { return s.xid == 0; }), shown.end());
    // Owners before the windows they own: the top-level list is topmost first, so walk it backwards.
    const std::vector<HWND> topLevel = Ui().topLevel;
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it) {
        const detail::Window* w = LookupWindow(*it);
        if (w == nullptr || w->dead || !IsWindowVisible(*it))
            continue;
        Shown* s = Find(*it);
        if (s == nullptr) {
            Create(*it, *w);
            s = &shown.back();
        }
        if (!SameRect(s->rect, w->rect)) {
            s->rect = w->rect;
            const int width = std::max<LONG>(1, w->rect.right - w->rect.left);
            const int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
            s->pending.push_back(w->rect);
            XMoveResizeWindow(display, s->xid, w->rect.left, w->rect.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
        }
        // An owner given later (GWLP_HWNDPARENT) is told too: the window manager keeps it above its owner.
        TellOwner(*s, *w);
        TellSizeHints(*s, *w, false);
        if (s->title != w->text) {
            s->title = w->text;
            const std::string title = WideToUtf8(w->text);
            XStoreName(display, s->xid, title.c_str());
            XChangeProperty(display, s->xid, netWmName, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        }
        // ShowWindow's minimise and maximise go to the window manager (which sets them for real).
        const bool minimised = (w->style & WS_MINIMIZE) != 0;
        if (minimised != s->minimised) {
            s->minimised = minimised;
            if (minimised)
                XIconifyWindow(display, s->xid, screen);
            else
                XMapRaised(display, s->xid);
        }
        if (w->zoomed != s->maximised) {
            s->maximised = w->zoomed;
            AskMaximised(*s, w->zoomed);
        }
        Copy(*s, *w, false);
    }
    PushStacking();
}

::Window X11Presenter::State::TopOf(Shown& s)
{
    if (s.top != 0)
        return s.top;
    ::Window at = s.xid;
    for (int depth = 0; depth < 16; ++depth) {
        ::Window rootOut = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, at, &rootOut, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        at = parent;
    }
    s.top = at;
    return at;
}

void X11Presenter::State::ReadStacking()
{
    restackDue = false;
    ::Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootOut, &parent, &children, &count) == 0)
        return;
    // The root's children come bottom first; each of ours is known by the child holding it.
    std::map<::Window, ::Window> ours; // root's child -> our X window
    for (Shown& s : shown)
        if (const ::Window top = TopOf(s); top != 0)
            ours[top] = s.xid;
    std::vector<::Window> order;
    for (unsigned i = count; i-- > 0;)
        if (const auto it = ours.find(children[i]); it != ours.end())
            order.push_back(it->second);
    if (children != nullptr)
        XFree(children);
    if (order == stacking)
        return;
    stacking = order;
    // The platform's order follows: each window to the top, the lowest first.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (const Shown* s = Find(*it); s != nullptr && Usable(s->window))
            SetWindowPos(s->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PumpMessages();
}

void X11Presenter::State::PushStacking()
{
    std::vector<::Window> want; // the platform's order, topmost first
    for (HWND window : Ui().topLevel)
        if (const Shown* s = Find(window))
            want.push_back(s->xid);
    // What the display has: windows mapped since the last reading on top (each was mapped raised, the
    // last one highest), then the rest as last read.
    std::vector<::Window> now;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (std::find(stacking.begin(), stacking.end(), it->xid) == stacking.end())
            now.push_back(it->xid);
    for (::Window xid : stacking)
        if (Find(xid) != nullptr)
            now.push_back(xid);
    stacking = now;
    if (want == now || want.size() != now.size())
        return;
    // Up from the lowest window out of place: each raised in turn ends with the platform's order.
    std::size_t same = 0;
    while (same < want.size() && want[want.size() - 1 - same] == now[now.size() - 1 - same])
        ++same;
    for (std::size_t i = want.size() - same; i-- > 0;)
        XRaiseWindow(display, want[i]);
    stacking = want;
}

void X11Presenter::State::Focus(::Window xid)
{
    focusAsked = xid;
    focusSerial = NextRequest(display);
    XSetInputFocus(display, xid, RevertToParent, CurrentTime);
}

void X11Presenter::State::Raise(Shown& s)
{
    if (Ui().topLevel.empty() || Ui().topLevel.front() == s.window)
        return;
    SetWindowPos(s.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PushStacking();
}

void X11Presenter::State::CopyArea(Shown& s, const detail::Window& w, int x, int y, int width, int height)
{
    // The image's pixels are 0xAARRGGBB words, which is what a 24-bit TrueColor visual takes in host order.
    Surface& surface = *w.surface;
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(surface.Data()),
                                 static_cast<unsigned>(surface.Width()), static_cast<unsigned>(surface.Height()), 32,
                                 surface.Stride());
    if (image == nullptr)
        return;
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(display, s.xid, gc, image, x, y, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    image->data = nullptr; // the window's image keeps its pixels
    XDestroyImage(image);
    for (int row = y; row < y + height; ++row)
        for (int col = x; col < x + width; ++col)
            s.copy[static_cast<std::size_t>(row) * s.width + col] = surface.Pixel(col, row);
}

void X11Presenter::State::Copy(Shown& s, const detail::Window& w, bool all)
{
    if (w.surface == nullptr)
        return;
    const Surface& surface = *w.surface;
    const int width = std::min<int>(surface.Width(), w.rect.right - w.rect.left);
    const int height = std::min<int>(surface.Height(), w.rect.bottom - w.rect.top);
    if (width <= 0 || height <= 0)
        return;
    if (s.width != width || s.height != height) {
        s.width = width;
        s.height = height;
        s.copy.assign(static_cast<std::size_t>(width) * height, 0);
        all = true;
    }
    // Bands of consecutive changed rows, each copied as the box of its changed columns.
    int bandTop = -1, bandLeft = width, bandRight = -1;
    auto flush = [&](int bandBottom) {
        if (bandTop >= 0)
            CopyArea(s, w, bandLeft, bandTop, bandRight - bandLeft + 1, bandBottom - bandTop);
        bandTop = -1;
        bandLeft = width;
        bandRight = -1;
    };
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* shownRow = &s.copy[static_cast<std::size_t>(y) * width];
        int first = -1, last = -1;
        if (all) {
            first = 0;
            last = width - 1;
        } else {
            for (int x = 0; x < width; ++x)
                if (surface.Pixel(x, y) != shownRow[x]) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        }
        if (first < 0) {
            flush(y);
            continue;
        }
        if (bandTop < 0)
            bandTop = y;
        bandLeft = std::min(bandLeft, first);
        bandRight = std::max(bandRight, last);
    }
    flush(height);
}

void X11Presenter::State::Tick()
{
    const auto now = Clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick);
    if (elapsed.count() > 0) {
        lastTick += elapsed;
        AdvanceClock(static_cast<DWORD>(std::min<long long>(elapsed.count(), 1000 * 60)));
    }
}

void X11Presenter::State::Configure(const XConfigureEvent& event)
{
    Shown* s = Find(event.window);
    if (s == nullptr || !Usable(s->window))
        return;
    // A window the root holds itself has root coordinates in the event, as they were then (a fast drag's
    // older answers must not read a later position); one a manager framed has its frame's, so it is
    // asked where it is now (the manager sends the root position too, in a synthetic event).
    int x = event.x, y = event.y;
    if (!event.send_event && TopOf(*s) != s->xid) {
        ::Window child = 0;
        XTranslateCoordinates(display, event.window, root, 0, 0, &x, &y, &child);
    }
    const RECT r{x, y, x + event.width, y + event.height};
    // Our own requests come back in order: skip up to the one this answers.
    const auto mine = std::find_if(s->pending.begin(), s->pending.end(), [&](const RECT& p) { return SameRect(p, r); });
    if (mine != s->pending.end()) {
        s->pending.erase(s->pending.begin(), mine + 1);
        return;
    }
    if (SameRect(r, s->rect))
        return;
    s->rect = r;
    SetWindowPos(s->window, nullptr, x, y, event.width, event.height, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
}

void X11Presenter::State::AskMaximised(const Shown& s, bool maximised)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = s.xid;
    message.xclient.message_type = netWmState;
    message.xclient.format = 32;
    message.xclient.data.l[0] = maximised ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    message.xclient.data.l[1] = static_cast<long>(netWmMaxVert);
    message.xclient.data.l[2] = static_cast<long>(netWmMaxHorz);
    message.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
}

void X11Presenter::State::WindowManagerState(const XPropertyEvent& event)
{
    Shown* s = Find(event.window);
    if (s == nullptr || !Usable(s->window) || (event.atom != netWmState && event.atom != wmState))
        return;
    detail::Window* w = LookupWindow(s->window);
    // Each property tells its own part: WM_STATE whether the window is iconic, _NET_WM_STATE whether it
    // is maximised (and hidden, which a window manager sets for iconic windows too).
    bool iconic = s->minimised, maximised = s->maximised;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (event.atom == wmState) {
        iconic = false;
        if (event.state == PropertyNewValue &&
            XGetWindowProperty(display, s->xid, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr) {
            constexpr long kIconicState = 3;
            iconic = format == 32 && count >= 1 && reinterpret_cast<const long*>(data)[0] == kIconicState;
            XFree(data);
        }
    } else {
        bool vertical = false, horizontal = false, hidden = false;
        if (event.state == PropertyNewValue &&
            XGetWindowProperty(display, s->xid, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; format == 32 && i < count; ++i) {
                vertical |= atoms[i] == netWmMaxVert;
                horizontal |= atoms[i] == netWmMaxHorz;
                hidden |= atoms[i] == netWmHidden;
            }
            XFree(data);
        }
        maximised = vertical && horizontal;
        if (hidden)
            iconic = true;
    }
    // The flags change first, so the next round does not ask the window manager for what it did itself.
    const RECT client = w->client;
    const LPARAM size = MAKELPARAM(client.right - client.left, client.bottom - client.top);
    if (maximised != s->maximised) {
        s->maximised = maximised;
        if (maximised && !w->zoomed)
            w->normalRect = w->rect;
        w->zoomed = maximised;
        // The size itself comes with the window manager's ConfigureNotify.
        if (!iconic)
            SendMessageW(s->window, WM_SIZE, maximised ? SIZE_MAXIMIZED : SIZE_RESTORED, size);
    }
    // The handler may have run a modal loop that changed what shows: look the window up again.
    s = Find(event.window);
    w = s != nullptr && Usable(s->window) ? LookupWindow(s->window) : nullptr;
    if (w != nullptr && iconic != s->minimised) {
        s->minimised = iconic;
        if (iconic)
            w->style |= WS_MINIMIZE;
        else
            w->style &= ~WS_MINIMIZE;
        if (w->owner == nullptr)
            FollowMainWindow(*s, iconic);
        SendMessageW(s->window, WM_SIZE, iconic ? SIZE_MINIMIZED : w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     iconic ? 0 : size);
    }
    PumpMessages();
}

void X11Presenter::State::Key(XKeyEvent& event, bool down)
{
    Shown* s = Find(event.window);
    if (s == nullptr || !Usable(s->window))
        return;
    if (!down) {
        const auto it = keysDown.find(event.keycode);
        if (it != keysDown.end()) {
            const UINT vk = it->second;
            keysDown.erase(it);
            KeyUp(vk);
        }
        return;
    }
    const KeySym base = XkbKeycodeToKeysym(display, static_cast<KeyCode>(event.keycode), 0, 0);
    bool character = false;
    const UINT vk = VirtualKeyOf(base, character);
    char buffer[64] = {};
    KeySym symbol = 0;
    int length = 0;
    if (s->input != nullptr) {
        Status status = 0;
        length = Xutf8LookupString(s->input, &event, buffer, sizeof buffer - 1, &symbol, &status);
        if (status == XBufferOverflow)
            length = 0;
    } else {
        length = XLookupString(&event, buffer, sizeof buffer - 1, &symbol, nullptr);
    }
    const std::wstring text = Utf8ToWide(std::string_view(buffer, static_cast<std::size_t>(std::max(0, length))));
    const bool chord = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    if (vk != 0 && (!character || chord)) {
        keysDown[event.keycode] = vk;
        KeyDown(vk);
        return;
    }
    if (text.empty())
        return; // a dead key waiting for the next one
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    if (vk != 0 && text.size() == 1 && detail::CharacterOf(vk, shift, caps, false) == text[0]) {
        keysDown[event.keycode] = vk;
        KeyDown(vk);
        return;
    }
    // What the US layout gives otherwise (another layout, the input method's composition): the text itself.
    TypeText(text);
}

// Puts what the clipboard holds as target into the requestor's property; false when it holds no such thing.
bool X11Presenter::State::Convert(Atom target, ::Window requestor, Atom property)
{
    // What the clipboard holds now: the text as it was offered, a picture rendered when asked for.
    const bool text = !offered.empty();
    const bool picture = ClipboardPicture() != nullptr;
    if (target == targets) {
        std::vector<Atom> offeredTargets{targets, timestamp, multiple};
        if (text)
            offeredTargets.insert(offeredTargets.end(), {utf8, textPlainUtf8, XA_STRING});
        if (picture)
            offeredTargets.push_back(png);
        XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offeredTargets.data()),
                        static_cast<int>(offeredTargets.size()));
        return true;
    }
    if (target == timestamp) {
        const long at = static_cast<long>(offeredAt);
        XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&at), 1);
        return true;
    }
    if (text && (target == utf8 || target == textPlainUtf8 || target == XA_STRING)) {
        XChangeProperty(display, requestor, property, target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
        return true;
    }
    if (picture && target == png) {
        const std::string bytes = ClipboardPicturePng();
        // In one piece (no incremental transfer): a picture longer than one request is refused.
        long maxWords = XExtendedMaxRequestSize(display);
        if (maxWords == 0)
            maxWords = XMaxRequestSize(display);
        if (!bytes.empty() && static_cast<long long>(bytes.size()) + 64 < 4LL * maxWords) {
            XChangeProperty(display, requestor, property, png, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
            return true;
        }
    }
    return false;
}

void X11Presenter::State::Selection(const XSelectionRequestEvent& request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == clipboard && offering) {
        if (request.target == multiple && request.property != None) {
            // MULTIPLE: pairs of (target, property) in the requestor's property; a pair that cannot be
            // converted gets None as its property.
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, request.requestor, property, 0, 1 << 16, False, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success &&
                data != nullptr && format == 32) {
                std::vector<Atom> pairs(reinterpret_cast<const Atom*>(data), reinterpret_cast<const Atom*>(data) + count);
                XFree(data);
                for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
                    if (pairs[i] == multiple || pairs[i + 1] == None || !Convert(pairs[i], request.requestor, pairs[i + 1]))
                        pairs[i + 1] = None;
                XChangeProperty(display, request.requestor, property, atomPair, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
                reply.property = property;
            } else if (data != nullptr) {
                XFree(data);
            }
        } else if (request.target != multiple && Convert(request.target, request.requestor, property)) {
            reply.property = property;
        }
    }
    XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
}

// The server's time now: the time stamp of a change to a property of our own.
Time X11Presenter::State::ServerTime()
{
    XChangeProperty(display, helper, timeProbe, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event{};
    XIfEvent(
        display, &event,
        [](Display*, XEvent* e, XPointer self) -> Bool {
            const auto* state = reinterpret_cast<const State*>(self);
            return e->type == PropertyNotify && e->xproperty.window == state->helper &&
                   e->xproperty.atom == state->timeProbe;
        },
        reinterpret_cast<XPointer>(this));
    return event.xproperty.time;
}

void X11Presenter::State::OfferClipboard()
{
    const std::wstring text = ClipboardText();
    const HENHMETAFILE picture = ClipboardPicture();
    if ((text.empty() && picture == nullptr) || (text == offeredWide && picture == offeredPicture))
        return;
    offeredWide = text;
    offeredPicture = picture;
    offered = WideToUtf8(text);
    offering = true;
    // A real time stamp, which TIMESTAMP answers (a selection taken at CurrentTime has none).
    offeredAt = ServerTime();
    XSetSelectionOwner(display, clipboard, helper, offeredAt);
}

void X11Presenter::State::Handle(XEvent& event)
{
    switch (event.type) {
    case Expose: {
        Shown* s = Find(event.xexpose.window);
        const detail::Window* w = s != nullptr ? LookupWindow(s->window) : nullptr;
        if (w == nullptr || w->surface == nullptr)
            return;
        const int right = std::min(event.xexpose.x + event.xexpose.width, s->width);
        const int bottom = std::min(event.xexpose.y + event.xexpose.height, s->height);
        if (right > event.xexpose.x && bottom > event.xexpose.y)
            CopyArea(*s, *w, event.xexpose.x, event.xexpose.y, right - event.xexpose.x, bottom - event.xexpose.y);
        return;
    }
    case ButtonPress:
    case ButtonRelease: {
        Shown* s = Find(event.xbutton.window);
        if (s == nullptr || !Usable(s->window))
            return;
        mouseInput = true;
        // The root's coordinates are the platform's screen: right while a drag moves the window under the pointer.
        const POINT p{event.xbutton.x_root, event.xbutton.y_root};
        const bool down = event.type == ButtonPress;
        // X knows which window the user sees under the pointer; a press brings it to the front.
        SetPointerWindow(s->window);
        if (down && event.xbutton.button >= Button1 && event.xbutton.button <= Button3)
            Raise(*s);
        switch (event.xbutton.button) {
        case Button1: down ? MouseDown(MouseButton::Left, p) : MouseUp(MouseButton::Left, p); break;
        case Button2: down ? MouseDown(MouseButton::Middle, p) : MouseUp(MouseButton::Middle, p); break;
        case Button3: down ? MouseDown(MouseButton::Right, p) : MouseUp(MouseButton::Right, p); break;
        case Button4: if (down) Wheel(p, 1); break;
        case Button5: if (down) Wheel(p, -1); break;
        default: break; // 6 and 7: horizontal notches, which nothing here takes
        }
        return;
    }
    case MotionNotify:
        // Motion already queued for the same window stands for this one: a drag follows the pointer instead
        // of replaying every position it passed.
        while (XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent next{};
            XPeekEvent(display, &next);
            if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window)
                break;
            XNextEvent(display, &event);
        }
        [[fallthrough]];
    case EnterNotify: {
        const ::Window xid = event.type == MotionNotify ? event.xmotion.window : event.xcrossing.window;
        Shown* s = Find(xid);
        if (s == nullptr || !Usable(s->window))
            return;
        mouseInput = true;
        SetPointerWindow(s->window);
        const int x = event.type == MotionNotify ? event.xmotion.x_root : event.xcrossing.x_root;
        const int y = event.type == MotionNotify ? event.xmotion.y_root : event.xcrossing.y_root;
        MouseMoveTo(POINT{x, y});
        return;
    }
    case LeaveNotify:
        // The pointer left for another program's window: away from every window of ours.
        if (event.xcrossing.mode == NotifyNormal && Find(event.xcrossing.window) != nullptr) {
            SetPointerWindow(nullptr);
            MouseMoveTo(POINT{-32000, -32000});
        }
        return;
    case KeyPress:
    case KeyRelease:
        Key(event.xkey, event.type == KeyPress);
        return;
    case FocusIn: {
        Shown* s = Find(event.xfocus.window);
        if (s == nullptr || !Usable(s->window))
            return;
        if (s->input != nullptr)
            XSetICFocus(s->input);
        // The focus one of our own earlier requests gave, overtaken by a later one, activates nothing: the
        // platform has moved on (a new frame took over from the window a closed menu gave the keyboard back to).
        const bool overtaken = event.xfocus.serial < focusSerial && event.xfocus.window != focusAsked;
        if (!overtaken && GetActiveWindow() != s->window && IsWindowEnabled(s->window)) {
            SetActiveWindow(s->window);
            PumpMessages();
        }
        // Text another program copied becomes ours to paste.
        if (XGetSelectionOwner(display, clipboard) != helper)
            XConvertSelection(display, clipboard, utf8, incoming, helper, CurrentTime);
        return;
    }
    case FocusOut:
        if (Shown* s = Find(event.xfocus.window); s != nullptr && s->input != nullptr)
            XUnsetICFocus(s->input);
        return;
    case ConfigureNotify:
        // On the root: a top-level window (ours, a frame, another program's) moved or was restacked.
        if (event.xconfigure.event != event.xconfigure.window)
            restackDue = true;
        else
            Configure(event.xconfigure);
        return;
    case ReparentNotify:
        if (Shown* s = Find(event.xreparent.window))
            s->top = 0; // a window manager framed it (or let it go): its holder is asked again
        restackDue = true;
        return;
    case CirculateNotify:
    case UnmapNotify:
    case DestroyNotify:
        restackDue = true;
        return;
    case PropertyNotify:
        WindowManagerState(event.xproperty);
        return;
    case MapNotify:
        if (event.xmap.event != event.xmap.window) {
            restackDue = true;
            return;
        }
        // The platform's active window takes the keyboard once it is mapped (X refuses it before): a new
        // frame or dialog the platform activated. A window mapped beside it (a frame shown under a box)
        // does not take it from the active one; pop-ups never do.
        if (Shown* s = Find(event.xmap.window);
            s != nullptr && !event.xmap.override_redirect && s->window == GetActiveWindow())
            Focus(s->xid);
        return;
    case ClientMessage: {
        Shown* s = Find(event.xclient.window);
        if (s != nullptr && Usable(s->window) && event.xclient.message_type == wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == wmDelete) {
            PostMessageW(s->window, WM_CLOSE, 0, 0);
            PumpMessages();
        }
        return;
    }
    case SelectionRequest:
        Selection(event.xselectionrequest);
        return;
    case SelectionClear:
        offered.clear();
        offering = false;
        return;
    case SelectionNotify: {
        if (event.xselection.property == None)
            return;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, helper, incoming, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            if (type == utf8 && format == 8) {
                const std::wstring text = Utf8ToWide(std::string_view(reinterpret_cast<char*>(data), count));
                if (text != ClipboardText()) {
                    SetClipboardText(text);
                    offeredWide = text; // it came from the other program: nothing to offer back
                    offeredPicture = nullptr;
                }
            }
            XFree(data);
        }
        return;
    }
    default: return;
    }
}

void X11Presenter::State::UpdateCursor()
{
    const unsigned shape = CursorShapeOf(SystemCursorId(GetCursor()));
    if (shape == cursorShape)
        return;
    cursorShape = shape;
    auto it = cursors.find(shape);
    if (it == cursors.end())
        it = cursors.emplace(shape, XCreateFontCursor(display, shape)).first;
    for (const Shown& s : shown)
        XDefineCursor(display, s.xid, it->second);
}

void X11Presenter::State::Trace()
{
    if (tracePath.empty())
        return;
    std::string text;
    std::function<void(HWND)> walk = [&](HWND window) {
        const detail::Window* w = LookupWindow(window);
        if (w == nullptr || w->dead || !IsWindowVisible(window))
            return;
        const RECT r = detail::ScreenRect(*w);
        text += WideToUtf8(ClassOf(window)) + "\t" + WideToUtf8(TextOf(window)) + "\t" + std::to_string(r.left) +
                " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom) + "\n";
        for (HWND child : w->children)
            walk(child);
    };
    for (const Shown& s : shown)
        walk(s.window);
    if (text == lastTrace)
        return;
    lastTrace = text;
    const std::string temporary = tracePath + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
    }
    std::rename(temporary.c_str(), tracePath.c_str());
}

X11Presenter::X11Presenter(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<X11Presenter> X11Presenter::Open(const char* name)
{
    if (name == nullptr)
        name = std::getenv("DISPLAY");
    if (name == nullptr || *name == 0)
        throw PresenterError(PresenterError::Kind::NoDisplay, "no X display");
    XInitThreads();
    Display* display = XOpenDisplay(name);
    if (display == nullptr)
        throw PresenterError(PresenterError::Kind::NoDisplay, "no X display");
    // A write to a display that went away fails and reaches the I/O error handler, which says so, instead
    // of ending the program silently with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    if (DefaultDepth(display, screen) != 24 || visual->c_class != TrueColor || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
        XCloseDisplay(display);
        throw PresenterError(PresenterError::Kind::UnsuitableVisual,
                             "the X display's visual is not 24-bit TrueColor, so its pixels could not be exact");
    }
    // A window manager runs when it holds SubstructureRedirect on the root (decided once, here); the root's
    // children are watched from now on for the stacking.
    const ::Window rootWindow = RootWindow(display, screen);
    redirectRefused = false;
    XSetErrorHandler(OnRedirectError);
    XSelectInput(display, rootWindow, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    const bool managed = redirectRefused;
    XSelectInput(display, rootWindow, SubstructureNotifyMask);
    XSync(display, False);
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIoError);
    auto state = std::make_unique<State>();
    state->managed = managed;
    SetFramesByWindowManager(managed);
    // The platform's screen is the display's, so windows placed by default fit on it.
    state->previousScreen = Screen();
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    SetScreen(ScreenSettings{width, height, RECT{0, 0, width, height}, state->previousScreen.bitsPerPixel});
    state->display = display;
    state->screen = screen;
    state->visual = visual;
    state->root = RootWindow(display, screen);
    state->wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    state->wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    state->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    state->utf8 = XInternAtom(display, "UTF8_STRING", False);
    state->clipboard = XInternAtom(display, "CLIPBOARD", False);
    state->targets = XInternAtom(display, "TARGETS", False);
    state->png = XInternAtom(display, "image/png", False);
    state->netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    state->netWmMaxVert = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    state->netWmMaxHorz = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    state->netWmHidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    state->wmState = XInternAtom(display, "WM_STATE", False);
    state->incoming = XInternAtom(display, "CARDIVUE_SELECTION", False);
    state->timestamp = XInternAtom(display, "TIMESTAMP", False);
    state->multiple = XInternAtom(display, "MULTIPLE", False);
    state->atomPair = XInternAtom(display, "ATOM_PAIR", False);
    state->textPlainUtf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
    state->netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    state->netWmWindowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    state->netWmWindowTypeDialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    state->netWmWindowTypeNormal = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    state->timeProbe = XInternAtom(display, "CARDIVUE_TIME", False);
    state->helper = XCreateSimpleWindow(display, state->root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, state->helper, PropertyChangeMask);
    state->gc = XCreateGC(display, state->helper, 0, nullptr);
    XSetLocaleModifiers("");
    state->inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    if (const char* trace = std::getenv("CARDIVUE_X11_TRACE"))
        state->tracePath = trace;
    std::unique_ptr<X11Presenter> presenter(new X11Presenter(std::move(state)));
    State& s = *presenter->state_;
    X11Presenter* self = presenter.get();
    // Modal loops wait for the user unless the host answers them itself.
    s.previousMenus = SetPopupMenuResponder([self](const PopupMenuRequest& request) {
        return ShowPopupMenu(request, [self](const std::function<bool()>& done) { self->RunUntil(done); });
    });
    s.installedMenus = !s.previousMenus;
    if (!s.installedMenus)
        SetPopupMenuResponder(s.previousMenus);
    s.previousDialogs = SetDialogResponder(DialogResponder([self](DialogSession& session) {
        self->RunUntil([&session] { return !session.Running(); });
    }));
    s.installedDialogs = !s.previousDialogs;
    if (!s.installedDialogs)
        SetDialogResponder(s.previousDialogs);
    const ModalRunner run = [self](const std::function<bool()>& done) { self->RunUntil(done); };
    s.previousBoxes = SetMessageBoxResponder(
        [run](const MessageBoxRequest& request) { return ShowMessageBoxWindow(request, run); });
    s.installedBoxes = !s.previousBoxes;
    if (!s.installedBoxes)
        SetMessageBoxResponder(s.previousBoxes);
    s.previousFileDialogs = SetFileDialogResponder(
        [run](const FileDialogRequest& request) { return ShowFileDialogWindow(request, run); });
    s.installedFileDialogs = !s.previousFileDialogs;
    if (!s.installedFileDialogs)
        SetFileDialogResponder(s.previousFileDialogs);
    return presenter;
}

X11Presenter::~X11Presenter()
{
    State& s = *state_;
    if (s.installedMenus)
        SetPopupMenuResponder({});
    if (s.installedDialogs)
        SetDialogResponder({});
    if (s.installedBoxes)
        SetMessageBoxResponder({});
    if (s.installedFileDialogs)
        SetFileDialogResponder({});
    for (State::Shown& shown : s.shown)
        s.Destroy(shown);
    for (auto& [shape, cursor] : s.cursors)
        XFreeCursor(s.display, cursor);
    if (s.inputMethod != nullptr)
        XCloseIM(s.inputMethod);
    XDestroyWindow(s.display, s.helper);
    XFreeGC(s.display, s.gc);
    XCloseDisplay(s.display);
    SetScreen(s.previousScreen);
    SetPointerWindow(nullptr);
    SetFramesByWindowManager(false);
}

void X11Presenter::Present()
{
    State& s = *state_;
    s.Tick();
    s.Sync();
    // The keyboard follows the platform's active window: a closed dialog hands it back to its owner. (A window
    // not mapped yet refuses; it takes the keyboard once mapped.)
    if (HWND active = GetActiveWindow(); active != s.keyboardWindow) {
        s.keyboardWindow = active;
        if (State::Shown* shown = active != nullptr ? s.Find(active) : nullptr)
            s.Focus(shown->xid);
    }
    s.UpdateCursor();
    s.OfferClipboard();
    // The trace says what shows once the requests that show it are on their way to the server.
    XFlush(s.display);
    s.Trace();
}

void X11Presenter::RunOnce(std::chrono::milliseconds timeout)
{
    State& s = *state_;
    XFlush(s.display);
    if (XPending(s.display) == 0) {
        pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(timeout.count()));
    }
    while (XPending(s.display) > 0) {
        XEvent event{};
        XNextEvent(s.display, &event);
        if (XFilterEvent(&event, None))
            continue;
        s.inputArrived = Clock::now();
        s.mouseInput = false;
        s.Handle(event);
        if (s.restackDue && XPending(s.display) == 0)
            s.ReadStacking();
        if (s.mouseInput) {
            Present();
            XSync(s.display, False);
            s.latencyMicros =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s.inputArrived).count();
        }
    }
    if (s.restackDue)
        s.ReadStacking();
    Present();
}

void X11Presenter::RunUntil(const std::function<bool()>& done)
{
    Present();
    while (!done())
        RunOnce(std::chrono::milliseconds(LiveTimerCount() > 0 ? 10 : 50));
}

unsigned long X11Presenter::XWindowOf(HWND window) const
{
    const State::Shown* s = state_->Find(window);
    return s != nullptr ? s->xid : 0;
}

long long X11Presenter::LastInputLatencyMicros() const { return state_->latencyMicros; }

} // namespace platform
