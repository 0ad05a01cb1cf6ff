/*
 * Turns indented menu text into a tree and dresses a host window with a menu bar, a status bar and
 * an optional button by subclassing it. Window procedures find the shared State through a map
 * keyed by the main window, and a message preprocessor handles Alt, F10 and letter keys before
 * dispatch. Clicks, arrow keys and mnemonics meet in State::Track, which builds a fresh pop-up,
 * waits for the choice and passes its path to the runner. The destructor takes the hooks out
 * again, so the object must outlive the message loop that uses it.
 */
#include "host/app/DesktopMainWindow.h"

#include "platform/com/Stream.h"
#include "platform/ctl/Button.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/gdiplus/Image.h"
#include "platform/win32/Focus.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Resources.h"
#include "platform/win32/ControlStyles.h"
#include "platform/win32/Input.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "platform/win32/System.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <exception>
#include <map>
#include <sstream>
#include <utility>

namespace {

constexpr const wchar_t* kBarClass = L"HostMenuBar";
constexpr const wchar_t* kItemClass = L"HostMenuBarItem";
constexpr const wchar_t* kStatusClass = L"HostStatusBar";
constexpr LONG kStatusButtonWidth = 80;

// Keeps what stands before the first occurrence of cut; text without it comes back unchanged.
std::wstring Trim(std::wstring text, const std::wstring& cut)
{
    const std::size_t at = text.find(cut);
    return at == std::wstring::npos ? text : text.substr(0, at);
}

// The "PNG" resource id of module as a 32-bit top-down DIB section of premultiplied ARGB, as menus take
// item images; null when it is missing or does not decode.
HBITMAP LoadPngImage(HINSTANCE module, UINT id)
{
    // Each step passes a null on to the next, so the one test below covers a missing resource as
    // well as one that cannot be loaded.
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    const DWORD size = resource != nullptr ? SizeofResource(module, resource) : 0;
    const HGLOBAL data = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void* bytes = data != nullptr ? LockResource(data) : nullptr;
    if (size == 0 || bytes == nullptr)
        return nullptr;
    // The stream needs movable global memory that it can own, which resource memory is not, so the
    // bytes are copied.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr)
        return nullptr;
    if (void* target = GlobalLock(block)) {
        std::memcpy(target, bytes, size);
        GlobalUnlock(block);
    }
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it on its last release; when creation fails
    // the block is still ours to free.
    if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK || stream == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    const Gdiplus::Bitmap png(stream);
    stream->Release();
    const int width = static_cast<int>(png.GetWidth());
    const int height = static_cast<int>(png.GetHeight());
    if (png.GetLastStatus() != Gdiplus::Ok || width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, and 32-bit rows need no padding, so pixel (x, y)
    // is at y × width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr)
        return bitmap;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Gdiplus::Color colour;
            png.GetPixel(x, y, &colour);
            const unsigned a = colour.GetA();
            // Scales a channel by alpha with rounding: 200 at alpha 128 gives (25600 + 127) / 255
            // = 100. Alpha 255 leaves a channel as it is, and alpha 0 makes it 0.
            auto times = [a](unsigned channel) { return (channel * a + 127) / 255; };
            pixels[static_cast<std::size_t>(y) * width + x] =
                a << 24 | times(colour.GetR()) << 16 | times(colour.GetG()) << 8 | times(colour.GetB());
        }
    return bitmap;
}

// The number after "image " in a menu line's description " [...]"; 0 when it has none.
UINT ImageOf(const std::wstring& line)
{
    // A line such as "Open [image 12]" yields 12. Without a closing bracket the length computed
    // below is huge, and substr stops at the end of the line.
    const std::size_t open = line.find(L" [");
    if (open == std::wstring::npos)
        return 0;
    const std::wstring description = line.substr(open + 2, line.find(L']', open) - open - 2);
    std::wistringstream fields(description);
    // Fields are separated by commas and may have leading spaces; the first one starting with
    // "image " decides the result.
    for (std::wstring field; std::getline(fields, field, L',');) {
        const std::size_t at = field.find_first_not_of(L' ');
        if (at != std::wstring::npos && field.compare(at, 6, L"image ") == 0) {
            try {
                const unsigned long id = std::stoul(field.substr(at + 6));
                // Resource ids passed through MAKEINTRESOURCE have 16 bits, so a larger number
                // counts as no image.
                return id <= 0xFFFF ? static_cast<UINT>(id) : 0;
            } catch (const std::exception&) {
                // stoul throws when no digits follow or the number overflows; both count as no
                // image.
                return 0;
            }
        }
    }
    return 0;
}

// Draws a bar's text (the window text) left-aligned on the button face (on the highlight when hot).
void PaintText(HWND window, int indent, bool hot = false)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT r{};
    GetClientRect(window, &r);
    // The item and status classes have no background brush, so this fill is what clears the
    // previous text.
    FillRect(dc, &r, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    wchar_t text[512] = {};
    const int n = GetWindowTextW(window, text, 512);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    RECT inner{r.left + indent, r.top, r.right, r.bottom};
    DrawTextW(dc, text, n, &inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

LRESULT CALLBACK StatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PaintText(window, 6);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// Everything the dress shares between its methods and the window procedures. DesktopMainWindow
// owns it; the procedures borrow it through Dressed() while the entry exists.
struct DesktopMainWindow::State {
    HWND main = nullptr;
    // The procedure main had before the dress: MainProc forwards to it and the destructor puts it
    // back.
    WNDPROC previous = nullptr;
    HWND bar = nullptr;
    HWND status = nullptr;
    // Not owned: the dress does not destroy it, and Layout and WM_SETFOCUS check IsWindow because
    // it may be gone already.
    HWND work = nullptr;
    HWND button = nullptr;
    std::function<void()> buttonClicked;
    // Parallel to menus: items[i] is the bar window of menus[i], so one index serves both.
    std::vector<HWND> items;
    std::vector<DesktopMenu> menus;
    std::map<UINT, HBITMAP> images; // by resource id; the pop-ups show them while this lives
    Runner run;
    StateQuery state;
    Accelerator accelerator;
    // Asked before this dress looks at a message, and installed again when the dress goes.
    platform::MessagePreprocessor previousPreprocessor;
    // Stays set from WM_CLOSE until ResetClose.
    bool closeAsked = false;
    int barHot = -1;         // the menu-bar menu selected from the keyboard (F10, Alt alone); -1 for none
    bool altAlone = false;   // Alt is down with no other key since
    std::wstring appTitle; // the main window's title when it was dressed
    std::wstring file;     // the document's file, as the status bar names it

    // Places the children from the current client size. At 800 × 600 with a button, the status bar
    // is at y 580 and 720 wide, the button takes the last 80 pixels and the work window gets 558
    // rows from y 22. Below 42 rows the status bar stays at y 22 and the work window has height 0.
    void Layout()
    {
        RECT r{};
        GetClientRect(main, &r);
        MoveWindow(bar, 0, 0, r.right, kMenuBarHeight, TRUE);
        const LONG statusTop = std::max<LONG>(kMenuBarHeight, r.bottom - kStatusBarHeight);
        const LONG buttonWidth = button != nullptr ? kStatusButtonWidth : 0;
        MoveWindow(status, 0, statusTop, std::max<LONG>(0, r.right - buttonWidth), kStatusBarHeight, TRUE);
        if (button != nullptr)
            MoveWindow(button, std::max<LONG>(0, r.right - buttonWidth), statusTop, buttonWidth, kStatusBarHeight, TRUE);
        if (work != nullptr && IsWindow(work))
            MoveWindow(work, 0, kMenuBarHeight, r.right, statusTop - kMenuBarHeight, TRUE);
    }

    // Selects menu-bar menu index from the keyboard (-1: none), highlighting its item.
    void SelectBar(int index)
    {
        // The old item is invalidated before barHot is overwritten, the new one after; ItemProc
        // compares barHot at paint time, so both need repainting. Callers pass -1 or a valid
        // index.
        if (barHot >= 0 && static_cast<std::size_t>(barHot) < items.size())
            InvalidateRect(items[static_cast<std::size_t>(barHot)], nullptr, TRUE);
        barHot = index;
        if (barHot >= 0)
            InvalidateRect(items[static_cast<std::size_t>(barHot)], nullptr, TRUE);
    }

    // Tracks the pop-up of menu-bar item index and the ones Left and Right move to, and runs the command chosen.
    void Track(std::size_t index)
    {
        // Ends the keyboard selection, so the bar is not left highlighted once the pop-up closes.
        SelectBar(-1);
        for (;;) {
            TrackOne(index);
            const platform::MenuExit exit = platform::LastMenuExit();
            // None means no move to a neighbouring menu was asked for; the empty test also keeps
            // the modulo below from dividing by zero.
            if (exit == platform::MenuExit::None || menus.empty())
                return;
            // Wraps at both ends. Left adds size - 1 because the index is unsigned: with 5 menus,
            // Left from 0 gives 4 and Right from 4 gives 0.
            index = (index + (exit == platform::MenuExit::Right ? 1 : menus.size() - 1)) % menus.size();
        }
    }

    // The keys while the menu bar is selected from the keyboard; true when they were the bar's.
    bool BarKey(UINT key)
    {
        // Needs barHot >= 0 and at least one item. The preprocessor checks the first, and it
        // selects an item just when the bar has some.
        const int count = static_cast<int>(items.size());
        switch (key) {
        case VK_LEFT: SelectBar((barHot + count - 1) % count); return true;
        case VK_RIGHT: SelectBar((barHot + 1) % count); return true;
        case VK_DOWN:
        // The index is passed by value, so Track can reset barHot at once and still open the right
        // menu.
        case VK_RETURN: Track(static_cast<std::size_t>(barHot)); return true;
        case VK_ESCAPE:
        case VK_F10: SelectBar(-1); return true;
        default: return false;
        }
    }

    // Tracks the pop-up of menu bar item index below the item and runs the command chosen.
    void TrackOne(std::size_t index)
    {
        // Menu ids are positions in this list plus one, which leaves 0 for a pop-up dismissed
        // without a choice. The pointers lead into menus, which must stay unchanged until the
        // command has been picked.
        std::vector<const DesktopMenu*> commands;
        // A std::function rather than a plain lambda because it calls itself for nested pop-ups.
        std::function<HMENU(const DesktopMenu&)> build = [&](const DesktopMenu& menu) {
            HMENU popup = CreatePopupMenu();
            for (const DesktopMenu& item : menu.items) {
                if (item.separator) {
                    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                } else if (!item.items.empty()) {
                    AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(build(item)), item.text.c_str());
                } else {
                    // Added before AppendMenuW, so commands.size() is already this command's id:
                    // the first one gets 1.
                    commands.push_back(&item);
                    MenuItemState shown;
                    if (state) {
                        try {
                            shown = state(item.path);
                        } catch (const std::exception&) {
                            shown.enabled = false; // a command whose state cannot be read cannot run either
                        }
                    }
                    const UINT flags = MF_STRING | (shown.enabled ? 0 : MF_GRAYED) | (shown.checked ? MF_CHECKED : 0);
                    // Text supplied by the state query replaces the menu's own; an empty one keeps
                    // it.
                    AppendMenuW(popup, flags, commands.size(), (shown.text.empty() ? item.text : shown.text).c_str());
                }
                if (const auto image = images.find(item.image); item.image != 0 && image != images.end()) {
                    MENUITEMINFOW info{};
                    info.cbSize = sizeof info;
                    info.fMask = MIIM_BITMAP;
                    info.hbmpItem = image->second;
                    // Addressed by position, as the entry just appended is the last one and
                    // pop-ups and separators have no command id to go by.
                    SetMenuItemInfoW(popup, static_cast<UINT>(GetMenuItemCount(popup) - 1), TRUE, &info);
                }
            }
            return popup;
        };
        HMENU popup = build(menus[index]);
        RECT item{};
        GetWindowRect(items[index], &item);
        // TPM_RETURNCMD makes the call wait and return the chosen id instead of sending WM_COMMAND
        // to main.
        const UINT chosen = static_cast<UINT>(
            TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, item.left, item.bottom, 0, main, nullptr));
        // Destroys the nested pop-ups too. The images are not destroyed with the menu; State keeps
        // them for the next opening.
        DestroyMenu(popup);
        // Id 3 runs commands[2]. The command starts after the menu is gone, so it is free to open
        // windows of its own.
        if (chosen >= 1 && chosen <= commands.size() && run)
            run(commands[chosen - 1]->path);
    }
};

namespace {

// The dressed main windows (one in practice).
std::map<HWND, DesktopMainWindow::State*>& Dressed()
{
    // The pointers are borrowed: the constructor adds the entry and the destructor erases it
    // before State is freed.
    static std::map<HWND, DesktopMainWindow::State*> windows;
    return windows;
}

DesktopMainWindow::State* StateOf(HWND window)
{
    const auto it = Dressed().find(window);
    return it != Dressed().end() ? it->second : nullptr;
}

// Procedure of the bar's item windows. An item's parent is the bar and the bar's parent is the
// main window, hence the double GetParent to reach the state.
LRESULT CALLBACK ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        // Selected from the keyboard, the item shows in the highlight colours.
        const DesktopMainWindow::State* state = StateOf(GetParent(GetParent(window)));
        const bool hot = state != nullptr && state->barHot >= 0 &&
                         static_cast<std::size_t>(state->barHot) < state->items.size() &&
                         state->items[static_cast<std::size_t>(state->barHot)] == window;
        PaintText(window, 8, hot);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (DesktopMainWindow::State* state = StateOf(GetParent(GetParent(window)))) {
            // The window's position in items is also its menu's index.
            const auto it = std::find(state->items.begin(), state->items.end(), window);
            if (it != state->items.end())
                state->Track(static_cast<std::size_t>(it - state->items.begin()));
        }
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Stands in front of the host's own procedure. Cases that return have dealt with the message;
// those that break let the previous procedure see it as well. Without a state, as during teardown
// once the entry is erased, messages get default handling.
LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DesktopMainWindow::State* state = StateOf(window);
    if (state == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    // Not forwarded, so closing does not destroy the window here; the program's loop reads the
    // flag through CloseAsked.
    case WM_CLOSE: state->closeAsked = true; return 0;
    case WM_SETFOCUS:
        // The work window (the chart) takes the keys and the wheel while the main window is active.
        if (state->work != nullptr && IsWindow(state->work) && IsWindowVisible(state->work) &&
            IsWindowEnabled(state->work)) {
            SetFocus(state->work);
            return 0;
        }
        break;
    case WM_COMMAND:
        // The button was created without an id, so it is recognised by its handle in lParam.
        if (state->button != nullptr && reinterpret_cast<HWND>(lParam) == state->button &&
            HIWORD(wParam) == BN_CLICKED && state->buttonClicked) {
            const std::function<void()> clicked = state->buttonClicked; // the handler may replace the button
            clicked();
            return 0;
        }
        break;
    case WM_SIZE: state->Layout(); break;
    case WM_GETMINMAXINFO: {
        // Small enough for nothing but the menu bar's titles, the status bar with its button and a band
        // of the work area between them.
        RECT outer{}, client{}, last{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        if (!state->items.empty()) {
            GetWindowRect(state->items.back(), &last);
            // Two points map the whole rectangle from screen to bar coordinates, so last.right is
            // where the titles end. With no items it stays 0 and the button term sets the width.
            MapWindowPoints(nullptr, state->bar, reinterpret_cast<POINT*>(&last), 2);
        }
        const LONG width = std::max<LONG>(last.right + 8, 2 * kStatusButtonWidth);
        const LONG height = 2 * DesktopMainWindow::kMenuBarHeight + DesktopMainWindow::kStatusBarHeight;
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // The minimum applies to the outer window, so the frame (outer minus client) is added.
        // Titles ending at 240 need a client width of 248; with a frame of 16 that makes 264. The
        // larger of this and the value already there is kept.
        info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, width + (outer.right - outer.left) - client.right);
        info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, height + (outer.bottom - outer.top) - client.bottom);
        return 0;
    }
    default: break;
    }
    return CallWindowProcW(state->previous, window, message, wParam, lParam);
}

// Whether window is main, inside it, or inside one of the view frames the program opened.
bool InProgramWindow(HWND main, HWND window)
{
    // Up to the window that is no child: an owned dialog is a window of its own.
    HWND top = window;
    // Climbs through child windows only, because GetParent of a pop-up answers its owner and would
    // make a dialog look like part of the main window.
    while (top != nullptr && (GetWindowLongW(top, GWL_STYLE) & WS_CHILD) != 0)
        top = GetParent(top);
    if (top == nullptr)
        return false;
    if (top == main)
        return true;
    wchar_t name[64] = {};
    GetClassNameW(top, name, 64);
    return std::wstring(name) == L"HfwViewFrame";
}

bool RegisterClasses()
{
    // The static initialiser runs once per process, as registering a class name a second time
    // would fail; later dresses reuse the classes.
    static const bool registered = [] {
        WNDCLASSW bar{};
        bar.lpfnWndProc = DefWindowProcW;
        // The bar paints nothing itself; this brush fills the strip beside the items.
        bar.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        bar.lpszClassName = kBarClass;
        WNDCLASSW item{};
        item.lpfnWndProc = ItemProc;
        item.lpszClassName = kItemClass;
        WNDCLASSW status{};
        status.lpfnWndProc = StatusProc;
        status.lpszClassName = kStatusClass;
        return RegisterClassW(&bar) != 0 && RegisterClassW(&item) != 0 && RegisterClassW(&status) != 0;
    }();
    return registered;
}

} // namespace

std::vector<DesktopMenu> ParseMenuText(const std::wstring& text)
{
    std::vector<DesktopMenu> top;
    // levels[d] is the list that receives an item at depth d. After each item its own child list
    // becomes the next level, so a line can go at most one level deeper than the one before it.
    std::vector<std::vector<DesktopMenu>*> levels{&top};
    std::wistringstream lines(text);
    std::wstring line;
    while (std::getline(lines, line)) {
        // Only a "group " at the very start of the line is skipped; an indented one becomes an
        // ordinary item.
        if (line.empty() || line.rfind(L"group ", 0) == 0)
            continue;
        const std::size_t indent = line.find_first_not_of(L' ');
        if (indent == std::wstring::npos)
            continue;
        // Four leading spaces give depth 2; an odd count rounds down, so three give depth 1.
        const std::size_t depth = indent / 2;
        if (depth >= levels.size())
            continue; // deeper than any open pop-up: malformed, left out
        // Drops the deeper levels before siblings grows: push_back may move its items and leave
        // pointers to their child lists dangling. The lists kept here belong to shallower items,
        // which do not move.
        levels.resize(depth + 1);
        std::vector<DesktopMenu>& siblings = *levels[depth];
        DesktopMenu item;
        const std::wstring body = line.substr(indent);
        if (body == L"-") {
            item.separator = true;
        } else {
            // "Copy ^Paste [image 7]" becomes the text "Copy" with image 7.
            item.text = Trim(Trim(body, L" ["), L" ^");
            item.image = ImageOf(body);
        }
        std::wstring parentPath;
        if (depth > 0) {
            // The parent is the last item of the level above.
            const std::vector<DesktopMenu>& above = *levels[depth - 1];
            // The level above cannot be empty: this level was opened by an item put there.
            parentPath = above.back().path;
        }
        // "Save" under "File" becomes "File|Save". Equal texts under one parent get equal paths,
        // which the runner cannot tell apart.
        item.path = parentPath.empty() ? item.text : parentPath + L"|" + item.text;
        siblings.push_back(std::move(item));
        // Taken from the stored item; the local one has been moved from and ends with this pass.
        levels.push_back(&siblings.back().items);
    }
    return top;
}

// Takes over the callbacks, builds the bars, hooks the window and the message loop, then lays out
// and shows the window. The title is saved first because SetDocument changes it.
DesktopMainWindow::DesktopMainWindow(HWND main, std::vector<DesktopMenu> menus, Runner run, StateQuery state,
                                     Accelerator accelerator)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.main = main;
    wchar_t title[256] = {};
    GetWindowTextW(main, title, 256);
    s.appTitle = title;
    s.menus = std::move(menus);
    s.run = std::move(run);
    s.state = std::move(state);
    s.accelerator = std::move(accelerator);
    RegisterClasses();
    s.bar = CreateWindowExW(0, kBarClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, kMenuBarHeight,
                            main, nullptr, nullptr, nullptr);
    HDC dc = GetDC(s.bar);
    // The font PaintText draws with, so the measured widths fit the painted titles.
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int x = 0;
    for (const DesktopMenu& menu : s.menus) {
        RECT extent{};
        DrawTextW(dc, menu.text.c_str(), static_cast<int>(menu.text.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
        // PaintText indents items by 8; 16 leaves the same room on the right. A title 40 pixels
        // wide gets an item of 56, and the next one starts at its right edge.
        const int width = extent.right - extent.left + 16;
        s.items.push_back(CreateWindowExW(0, kItemClass, menu.text.c_str(), WS_CHILD | WS_VISIBLE, x, 0, width,
                                          kMenuBarHeight, s.bar, nullptr, nullptr, nullptr));
        x += width;
    }
    SelectObject(dc, oldFont);
    ReleaseDC(s.bar, dc);
    s.status = CreateWindowExW(0, kStatusClass, L"Ready", WS_CHILD | WS_VISIBLE, 0, 0, 10, kStatusBarHeight, main,
                               nullptr, nullptr, nullptr);
    // Entered before the procedure is swapped, so MainProc can find the state once messages reach
    // it.
    Dressed()[main] = &s;
    s.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MainProc)));
    // In the main window or a view's frame, Alt+letter opens the menu of that mnemonic and Ctrl+letter
    // goes to the accelerator; dialogs keep their own keys.
    s.previousPreprocessor = platform::SetMessagePreprocessor([this](MSG& msg) {
        State& st = *state_;
        // The earlier preprocessor goes first, and a message it consumes is not looked at here.
        if (st.previousPreprocessor && st.previousPreprocessor(msg))
            return true;
        const bool down = msg.message == WM_SYSKEYDOWN || msg.message == WM_KEYDOWN;
        const bool up = msg.message == WM_SYSKEYUP || msg.message == WM_KEYUP;
        if ((!down && !up) || !InProgramWindow(st.main, msg.hwnd))
            return false;
        // F10, or Alt pressed and released alone, selects the menu bar; its keys then move and open it.
        if (down && msg.wParam == VK_MENU) {
            // Bit 30 of lParam is set on auto-repeat. A first press arms the flag and a repeat
            // keeps it as it is, so holding Alt after Alt+X does not arm it again.
            st.altAlone = (msg.lParam & (1 << 30)) == 0 || st.altAlone;
            return false;
        }
        if (down)
            st.altAlone = false;
        // exchange disarms the flag whether or not the bar has items.
        if (up && msg.wParam == VK_MENU && std::exchange(st.altAlone, false) && !st.items.empty()) {
            // A second lone Alt takes the selection away again.
            st.SelectBar(st.barHot >= 0 ? -1 : 0);
            return true;
        }
        // With the bar already selected, F10 goes on to BarKey, which deselects it.
        if (down && msg.wParam == VK_F10 && st.barHot < 0 && !st.items.empty()) {
            st.SelectBar(0);
            return true;
        }
        if (down && st.barHot >= 0 && st.BarKey(static_cast<UINT>(msg.wParam)))
            return true;
        // Virtual key codes of letters equal their capitals, so the key can be used as a
        // character.
        const bool letter = msg.wParam >= 'A' && msg.wParam <= 'Z';
        if (!letter || !down)
            return false;
        // While the bar is selected a letter opens its menu without Alt.
        if (msg.message == WM_SYSKEYDOWN || st.barHot >= 0)
            return OpenMenuByMnemonic(static_cast<wchar_t>(msg.wParam));
        // A negative GetKeyState means the key is down; a plain letter gives false here and goes
        // on to the focused window.
        return GetKeyState(VK_CONTROL) < 0 && st.accelerator && st.accelerator(static_cast<UINT>(msg.wParam), msg.hwnd);
    });
    s.Layout();
    // The host makes its main window hidden; the desktop is what shows it.
    ShowWindow(main, SW_SHOW);
}

// Undoes the constructor. The preprocessor captures this and has to go before State is freed.
DesktopMainWindow::~DesktopMainWindow()
{
    State& s = *state_;
    Dressed().erase(s.main);
    platform::SetMessagePreprocessor(s.previousPreprocessor);
    for (const auto& [id, image] : s.images)
        DeleteObject(image);
    // If the main window is already destroyed, its child windows went with it and there is nothing
    // to restore.
    if (!IsWindow(s.main))
        return;
    SetWindowLongPtrW(s.main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.previous));
    // Takes the item windows along, as they are its children.
    DestroyWindow(s.bar);
    DestroyWindow(s.status);
    if (s.button != nullptr)
        DestroyWindow(s.button);
    // The next dress of the window (the next document) names its document before the same title.
    SetWindowTextW(s.main, s.appTitle.c_str());
}

void DesktopMainWindow::SetStatus(const std::wstring& text)
{
    SetWindowTextW(state_->status, text.c_str());
    // StatusProc paints from the window text, so new text needs a repaint to show.
    InvalidateRect(state_->status, nullptr, TRUE);
}

void DesktopMainWindow::SetDocument(const std::wstring& name, const std::wstring& file)
{
    state_->file = file;
    // Built from the saved title, so a second document replaces the first name instead of adding
    // to it.
    const std::wstring title = name.empty() ? state_->appTitle : name + L" - " + state_->appTitle;
    SetWindowTextW(state_->main, title.c_str());
}

void DesktopMainWindow::ShowReady() { SetStatus(state_->file.empty() ? L"Ready" : L"Ready - " + state_->file); }

bool DesktopMainWindow::CloseAsked() const noexcept { return state_->closeAsked; }

void DesktopMainWindow::ResetClose() noexcept { state_->closeAsked = false; }

RECT DesktopMainWindow::WorkArea() const
{
    RECT r{};
    GetClientRect(state_->main, &r);
    r.top = kMenuBarHeight;
    // Uses Layout's limits: a client 30 rows high gives top and bottom both 22, an empty area
    // rather than a negative one.
    r.bottom = std::max(r.top, r.bottom - kStatusBarHeight);
    return r;
}

HWND DesktopMainWindow::MenuBar() const noexcept { return state_->bar; }

void DesktopMainWindow::SetWorkWindow(HWND window)
{
    state_->work = window;
    state_->Layout();
    // If the main window already has the focus, no new WM_SETFOCUS will come to pass it on, so
    // that is done here. Focus held elsewhere is left alone.
    if (GetFocus() == state_->main)
        SetFocus(window);
}

HWND DesktopMainWindow::SetStatusButton(const std::wstring& text, std::function<void()> clicked)
{
    State& s = *state_;
    // The button window is created once; later calls change its text and handler and return the
    // same handle.
    if (s.button == nullptr)
        s.button = CreateWindowExW(0, L"Button", text.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10,
                                   kStatusBarHeight, s.main, nullptr, nullptr, nullptr);
    else
        SetWindowTextW(s.button, text.c_str());
    s.buttonClicked = std::move(clicked);
    // A new button narrows the status bar by its width.
    s.Layout();
    return s.button;
}

void DesktopMainWindow::SetImages(HINSTANCE module)
{
    State& s = *state_;
    // Walks nested pop-ups as well. Items sharing an id share one bitmap, which State owns and the
    // destructor deletes; an id already loaded is kept on a later call.
    std::function<void(const std::vector<DesktopMenu>&)> load = [&](const std::vector<DesktopMenu>& items) {
        for (const DesktopMenu& item : items) {
            if (item.image != 0 && s.images.count(item.image) == 0)
                if (const HBITMAP image = LoadPngImage(module, item.image))
                    s.images[item.image] = image;
            load(item.items);
        }
    };
    load(s.menus);
}

bool DesktopMainWindow::OpenMenuByMnemonic(wchar_t letter)
{
    State& s = *state_;
    const wchar_t wanted = static_cast<wchar_t>(std::towlower(letter));
    // The first match wins when two menus share a mnemonic. Track returns after the pop-up has
    // closed, and the answer is true even if nothing was chosen.
    for (std::size_t i = 0; i < s.menus.size(); ++i)
        if (platform::MenuMnemonic(s.menus[i].text) == wanted) {
            s.Track(i);
            return true;
        }
    return false;
}
