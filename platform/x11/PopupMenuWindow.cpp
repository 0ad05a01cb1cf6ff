/*
 * Shows a popup menu as a bordered window with one child window per item, and blocks until the
 * user picks a command or dismisses it. The menu window takes the mouse capture and the focus, so
 * clicks, moves and keys reach its own procedure, while the item windows only paint. Both
 * procedures work from one state record on the stack of the call that opened the menu, reached
 * through the window's user data. A sub-menu is a nested call of the same function, whose result
 * passes outwards level by level. The last menu exit, kept outside these functions, tells how a
 * menu was left with the arrow keys.
 */
#include "platform/x11/PopupMenuWindow.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Frame.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/win32/Focus.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Paint.h"
#include "platform/win32/System.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr const wchar_t* kMenuClass = L"PopupMenu";
constexpr const wchar_t* kItemClass = L"PopupMenuItem";
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
// The strip left of the text, shared by the image or the check mark.
constexpr int kTextIndent = 22;
constexpr int kImageLeft = 3; // an item's 16 x 16 image
constexpr int kImageSize = 16;

// What one open menu is waiting for.
struct OpenMenu {
    // Borrowed from the caller, as run is: both must outlive the open menu.
    const std::vector<PopupMenuItem>* items = nullptr;
    // Entry i belongs to (*items)[i], so a highlight or hit-test index serves for both vectors.
    std::vector<HWND> itemWindows; // one per item, separators included
    // Kept so that a sub-menu can wait with the same loop.
    const std::function<void(const std::function<bool()>&)>* run = nullptr;
    // Polled by the wait in Show; setting it is how a handler closes the menu.
    bool done = false;
    // The id of the chosen command; 0 stands for no choice.
    UINT chosen = 0;
    int highlight = -1; // the item under the pointer or picked with the keys; -1 for none
    bool topLevel = false; // the menu tracked, not one of its sub-menus
};

// Grayed items count as selectable: they take the highlight, and Activate refuses them.
bool Selectable(const PopupMenuItem& item) { return item.kind != MF_SEPARATOR; }

// Draws an item's image with its top left at (x, y): a 32-bit DIB section's premultiplied ARGB pixels
// blended over background, any other bitmap copied as it stands.
void DrawImage(HDC dc, HBITMAP image, int x, int y, COLORREF background)
{
    DIBSECTION ds{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so the size it returns tells the
    // two kinds of bitmap apart.
    if (GetObjectW(image, sizeof ds, &ds) == static_cast<int>(sizeof ds) && ds.dsBm.bmBitsPixel == 32 &&
        ds.dsBm.bmBits != nullptr) {
        const int width = ds.dsBm.bmWidth;
        const int height = std::abs(ds.dsBm.bmHeight);
        // A positive biHeight means the last row is stored first: with 16 rows, screen row 0 is
        // read from stored row 15.
        const bool bottomUp = ds.dsBmih.biHeight > 0;
        const auto* bits = static_cast<const unsigned char*>(ds.dsBm.bmBits);
        // In blue, green, red order, to match the bytes of a pixel in memory.
        const unsigned under[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
        for (int row = 0; row < height; ++row) {
            const auto* pixel =
                bits + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - row : row) * ds.dsBm.bmWidthBytes;
            for (int col = 0; col < width; ++col, pixel += 4) {
                const unsigned alpha = pixel[3];
                if (alpha == 0)
                    continue;
                unsigned out[3];
                // The pixel's colour is already multiplied by its alpha, so only the background is
                // scaled; adding 127 rounds to nearest. With alpha 128, pixel 100 and background
                // 200: (200 * 127 + 127) / 255 = 100, giving 200. The cap keeps a colour larger
                // than its alpha allows from running past 255.
                for (int c = 0; c < 3; ++c)
                    out[c] = std::min(255u, pixel[c] + (under[c] * (255 - alpha) + 127) / 255);
                SetPixel(dc, x + col, y + row, RGB(out[2], out[1], out[0]));
            }
        }
        return;
    }
    BITMAP bm{};
    if (GetObjectW(image, sizeof bm, &bm) == 0)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, image);
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the DC before the DC is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
}

LRESULT CALLBACK ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    const auto* item = reinterpret_cast<const PopupMenuItem*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Null until Show has stored the state in the menu window; the item then paints without a
    // highlight.
    const auto* menu = reinterpret_cast<const OpenMenu*>(GetWindowLongPtrW(GetParent(window), GWLP_USERDATA));
    const bool highlighted = menu != nullptr && menu->highlight >= 0 &&
                             static_cast<std::size_t>(menu->highlight) < menu->itemWindows.size() &&
                             menu->itemWindows[static_cast<std::size_t>(menu->highlight)] == window;
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT r{};
    GetClientRect(window, &r);
    const int face = highlighted ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
    FillRect(dc, &r, GetSysColorBrush(face));
    if (item != nullptr && item->kind == MF_SEPARATOR) {
        // One pixel high at half the height: in an 8 pixel separator it covers row 4.
        RECT line{r.left + 2, r.top + (r.bottom - r.top) / 2, r.right - 2, r.top + (r.bottom - r.top) / 2 + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    } else if (item != nullptr) {
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        // A grayed item keeps gray text even on the highlight colour; ink then serves only for the
        // frame of a checked image.
        const int ink = highlighted && !item->grayed ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT;
        SetTextColor(dc, GetSysColor(item->grayed ? COLOR_GRAYTEXT : ink));
        RECT text{r.left + kTextIndent, r.top, r.right - 16, r.bottom};
        DrawTextW(dc, item->text.c_str(), static_cast<int>(item->text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (item->image != nullptr) {
            // In the indent before the text, centred on the item's height; checked, it is framed.
            const int left = r.left + kImageLeft;
            const int top = r.top + (r.bottom - r.top - kImageSize) / 2;
            DrawImage(dc, item->image, left, top, GetSysColor(face));
            if (item->checked) {
                const HBRUSH brush = GetSysColorBrush(ink);
                // The frame lies just outside the image: with the image at 3 to 19 across, it runs
                // from 2 to 20, still within the 22 pixel indent.
                const RECT sides[] = {{left - 1, top - 1, left + kImageSize + 1, top},
                                      {left - 1, top + kImageSize, left + kImageSize + 1, top + kImageSize + 1},
                                      {left - 1, top, left, top + kImageSize},
                                      {left + kImageSize, top, left + kImageSize + 1, top + kImageSize}};
                for (const RECT& side : sides)
                    FillRect(dc, &side, brush);
            }
        }
        // The standard glyphs at the menu font's height: the check mark centred in the indent, the sub-menu
        // arrow at the right.
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        // For a font 13 pixels high in a 20 pixel item the glyph square starts 3 down, and the
        // check mark (22 - 13) / 2 = 4 across.
        const int side = std::max<int>(8, metrics.tmHeight);
        const int top = r.top + (r.bottom - r.top - side) / 2;
        if (item->image == nullptr && item->checked) {
            RECT mark{r.left + (kTextIndent - side) / 2, top, r.left + (kTextIndent - side) / 2 + side, top + side};
            DrawFrameControl(dc, &mark, DFC_MENU, DFCS_MENUCHECK);
        }
        if (item->kind == MF_POPUP) {
            RECT arrow{r.right - side - 2, top, r.right - 2, top + side};
            DrawFrameControl(dc, &arrow, DFC_MENU, DFCS_MENUARROW);
        }
        SelectObject(dc, oldFont);
    }
    EndPaint(window, &paint);
    return 0;
}

// Declared ahead because Activate and Show call each other; sub-menus rely on the default for
// topLevel.
UINT Show(const std::vector<PopupMenuItem>& items, POINT at, HWND owner,
          const std::function<void(const std::function<bool()>&)>& run, bool topLevel = false);

// The item under client (the menu window's client coordinates): its index, -1 on none (a border), -2
// outside the menu.
int ItemAt(HWND window, const OpenMenu& menu, POINT client)
{
    RECT r{};
    GetClientRect(window, &r);
    if (client.x < r.left || client.y < r.top || client.x >= r.right || client.y >= r.bottom)
        return -2;
    // GetWindowRect answers in screen coordinates, so the point is converted to match.
    POINT screen = client;
    ClientToScreen(window, &screen);
    for (std::size_t i = 0; i < menu.itemWindows.size(); ++i) {
        RECT item{};
        GetWindowRect(menu.itemWindows[i], &item);
        if (screen.x >= item.left && screen.x < item.right && screen.y >= item.top && screen.y < item.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void SetHighlight(OpenMenu& menu, int index)
{
    if (index == menu.highlight)
        return;
    // Both the item losing the highlight and the one gaining it need repainting. InvalidateRect
    // only marks them, so by the time they paint menu.highlight has its new value.
    for (int changed : {menu.highlight, index})
        if (changed >= 0 && static_cast<std::size_t>(changed) < menu.itemWindows.size())
            InvalidateRect(menu.itemWindows[static_cast<std::size_t>(changed)], nullptr, TRUE);
    menu.highlight = index;
}

// Chooses item index: a command ends the menu with its id, a sub-menu opens beside the item; separators
// and grayed items do nothing.
void Activate(HWND window, OpenMenu& menu, std::size_t index)
{
    const PopupMenuItem& chosen = (*menu.items)[index];
    if (chosen.kind == MF_SEPARATOR || chosen.grayed)
        return;
    if (chosen.kind == MF_POPUP) {
        RECT item{};
        GetWindowRect(menu.itemWindows[index], &item);
        // The sub-menu takes the capture for itself while it is open.
        ReleaseCapture();
        // Blocks until the sub-menu closes; Show puts the focus back on this window, but the
        // capture has to be taken again here.
        const UINT id = Show(chosen.items, POINT{item.right, item.top}, window, *menu.run);
        SetCapture(window);
        // The nested menu may have closed on the Right key. Each level makes this check as its own
        // nested call returns, so the whole chain closes, with nothing chosen.
        if (LastMenuExit() == MenuExit::Right)
            menu.done = true; // on to the menu bar's next menu
        // With 0 the sub-menu was merely dismissed, and this menu stays open.
        if (id != 0) {
            menu.chosen = id;
            menu.done = true;
        }
        return;
    }
    menu.chosen = chosen.id;
    menu.done = true;
}

// Moves the highlight step items on (1 down, -1 up), over separators, wrapping round.
void Step(OpenMenu& menu, int step)
{
    const int count = static_cast<int>(menu.items->size());
    int at = menu.highlight;
    // At most one full round, so a menu of separators alone ends the loop with the highlight
    // unchanged.
    for (int tried = 0; tried < count; ++tried) {
        // With no highlight, down starts at the first item and up at the last. Adding count keeps
        // the remainder from going negative: up from item 0 of 5 gives (0 - 1 + 5) % 5 = 4.
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        if (Selectable((*menu.items)[static_cast<std::size_t>(at)])) {
            SetHighlight(menu, at);
            return;
        }
    }
}

void KeyDown(HWND window, OpenMenu& menu, WPARAM key)
{
    const bool onItem = menu.highlight >= 0 && static_cast<std::size_t>(menu.highlight) < menu.items->size();
    switch (key) {
    case VK_ESCAPE: menu.done = true; return;
    case VK_LEFT: // closes a sub-menu, as Esc does; in the top level it asks for the menu bar's previous menu
        // In a sub-menu no exit is recorded, so the parent menu stays open after it closes.
        if (menu.topLevel)
            SetLastMenuExit(MenuExit::Left);
        menu.done = true;
        return;
    case VK_DOWN: Step(menu, 1); return;
    case VK_UP: Step(menu, -1); return;
    case VK_RIGHT:
        if (onItem && (*menu.items)[static_cast<std::size_t>(menu.highlight)].kind == MF_POPUP) {
            Activate(window, menu, static_cast<std::size_t>(menu.highlight));
        } else {
            // Taken at any level, for an item without a sub-menu or for no highlight at all.
            SetLastMenuExit(MenuExit::Right); // the menu bar's next menu
            menu.done = true;
        }
        return;
    case VK_RETURN:
        if (onItem)
            Activate(window, menu, static_cast<std::size_t>(menu.highlight));
        return;
    default: break;
    }
    // A letter or digit picks the item it is the mnemonic of.
    const wchar_t letter = key >= 'A' && key <= 'Z' ? static_cast<wchar_t>(key - 'A' + 'a')
                           : key >= '0' && key <= '9' ? static_cast<wchar_t>(key)
                                                      : 0;
    // Virtual key codes of letters are the capitals; they are folded to lower case above for the
    // comparison with MenuMnemonic.
    if (letter == 0)
        return;
    std::vector<std::size_t> having;
    for (std::size_t i = 0; i < menu.items->size(); ++i)
        if (Selectable((*menu.items)[i]) && MenuMnemonic((*menu.items)[i].text) == letter)
            having.push_back(i);
    // A letter that belongs to one item chooses it at once, without Enter.
    if (having.size() == 1) {
        SetHighlight(menu, static_cast<int>(having.front()));
        Activate(window, menu, having.front());
    } else if (!having.empty()) {
        // Items sharing the letter are selected in turn, after the one selected now; Enter chooses.
        const auto next = std::find_if(having.begin(), having.end(),
                                       [&](std::size_t i) { return static_cast<int>(i) > menu.highlight; });
        // With the letter on items 1, 4 and 6, a highlight on 4 moves to 6, and one on 6 goes back
        // to 1.
        SetHighlight(menu, static_cast<int>(next != having.end() ? *next : having.front()));
    }
}

LRESULT CALLBACK MenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null before Show has stored the state and after it has cleared it, so the handlers below
    // check it first.
    auto* menu = reinterpret_cast<OpenMenu*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The cast to short keeps the sign: under capture the pointer may be left of or above the
    // window, and 0xFFFB has to read as -5, not 65531. Only the mouse messages use this point.
    const POINT client{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (menu != nullptr) {
            const int index = ItemAt(window, *menu, client);
            // A click on -1, inside the window but on no item, does nothing.
            if (index == -2)
                menu->done = true; // a click outside closes the menu
            else if (index >= 0)
                Activate(window, *menu, static_cast<std::size_t>(index));
        }
        return 0;
    case WM_MOUSEMOVE:
        if (menu != nullptr) {
            const int index = ItemAt(window, *menu, client);
            // Separators take no highlight; off the menu the last one stays, as the keys left it.
            if (index >= 0 && Selectable((*menu->items)[static_cast<std::size_t>(index)]))
                SetHighlight(*menu, index);
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: // a mnemonic typed while Alt is still held
        if (menu != nullptr)
            KeyDown(window, *menu, wParam);
        return 0;
    // Losing the capture does not close the menu: Activate gives it up itself to open a sub-menu.
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterClasses()
{
    // Runs once; a failed registration is remembered too, and Show then answers 0 each time.
    static const bool registered = [] {
        WNDCLASSW menu{};
        menu.lpfnWndProc = MenuProc;
        menu.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        menu.lpszClassName = kMenuClass;
        WNDCLASSW item{};
        item.lpfnWndProc = ItemProc;
        // No background brush is set, as ItemProc fills its whole client area.
        item.lpszClassName = kItemClass;
        return RegisterClassW(&menu) != 0 && RegisterClassW(&item) != 0;
    }();
    return registered;
}

UINT Show(const std::vector<PopupMenuItem>& items, POINT at, HWND owner,
          const std::function<void(const std::function<bool()>&)>& run, bool topLevel)
{
    if (!RegisterClasses() || items.empty())
        return 0;
    // Created hidden at a provisional size, since measuring the text needs a window's DC.
    HWND window = CreateWindowExW(0, kMenuClass, L"", WS_POPUP | WS_BORDER, at.x, at.y, 10, 10, owner, nullptr,
                                  nullptr, nullptr);
    if (window == nullptr)
        return 0;
    int width = 120;
    {
        HDC dc = GetDC(window);
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        for (const PopupMenuItem& item : items) {
            RECT extent{};
            DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
            // Room for the indent on the left and 24 pixels on the right, where the arrow goes:
            // text 100 wide makes the menu 100 + 22 + 24 = 146. Shorter texts get the minimum of
            // 120.
            width = std::max<int>(width, extent.right - extent.left + kTextIndent + 24);
        }
        SelectObject(dc, oldFont);
        ReleaseDC(window, dc);
    }
    // Lives on this stack frame while the windows point to it, which holds because the function
    // does not return before the wait is over.
    OpenMenu menu;
    menu.items = &items;
    menu.run = &run;
    menu.topLevel = topLevel;
    int y = 0;
    for (const PopupMenuItem& item : items) {
        const int height = item.kind == MF_SEPARATOR ? kSeparatorHeight : kItemHeight;
        HWND child = CreateWindowExW(0, kItemClass, item.text.c_str(), WS_CHILD | WS_VISIBLE, 0, y, width, height,
                                     window, nullptr, nullptr, nullptr);
        // Points into the caller's vector, which must not change while the menu is open.
        SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&item));
        menu.itemWindows.push_back(child);
        y += height;
    }
    // Stored only once the item windows are all listed; messages before this find null.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&menu));
    // WS_BORDER: one pixel on each side.
    SetWindowPos(window, HWND_TOP, at.x, at.y, width + 2, y + 2, SWP_SHOWWINDOW);
    // Read before the menu takes the focus, so it can be handed back at the end.
    HWND oldFocus = GetFocus();
    SetCapture(window);
    SetFocus(window);
    // Also ends when the window is destroyed from elsewhere, for instance along with its owner.
    run([&menu, window] { return menu.done || !IsWindow(window); });
    const UINT chosen = menu.chosen;
    if (IsWindow(window)) {
        // Cleared first, so messages sent during the destruction no longer reach the state.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // Released only if still held here, to leave another window's capture alone.
        if (GetCapture() == window)
            ReleaseCapture();
        // Takes the item windows with it, being their parent.
        DestroyWindow(window);
    }
    // For a sub-menu this is the parent menu's window, which so gets the keys again.
    if (oldFocus != nullptr && IsWindow(oldFocus))
        SetFocus(oldFocus);
    return chosen;
}

} // namespace

UINT ShowPopupMenu(const PopupMenuRequest& request, const std::function<void(const std::function<bool()>&)>& run)
{
    // Only this call marks a menu as top level, which decides what the Left key does.
    return Show(request.items, request.point, request.owner, run, true);
}

} // namespace platform
