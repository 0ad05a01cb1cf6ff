#include "platform/x11/PopupMenuWindow.h"

#include "platform/gdi/Dc.h"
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
#include <string>

namespace platform {

namespace {

constexpr const wchar_t* kMenuClass = L"PopupMenu";
constexpr const wchar_t* kItemClass = L"PopupMenuItem";
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
constexpr int kTextIndent = 22;

// What one open menu is waiting for.
struct OpenMenu {
    const std::vector<PopupMenuItem>* items = nullptr;
    std::vector<HWND> itemWindows; // one per item, separators included
    const std::function<void(const std::function<bool()>&)>* run = nullptr;
    bool done = false;
    UINT chosen = 0;
};

LRESULT CALLBACK ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    const auto* item = reinterpret_cast<const PopupMenuItem*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT r{};
    GetClientRect(window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (item != nullptr && item->kind == MF_SEPARATOR) {
        RECT line{r.left + 2, r.top + (r.bottom - r.top) / 2, r.right - 2, r.top + (r.bottom - r.top) / 2 + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    } else if (item != nullptr) {
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(item->grayed ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        RECT text{r.left + kTextIndent, r.top, r.right - 16, r.bottom};
        DrawTextW(dc, item->text.c_str(), static_cast<int>(item->text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (item->checked) {
            RECT mark{r.left + 6, r.top + 6, r.left + 14, r.bottom - 6};
            FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNTEXT));
        }
        if (item->kind == MF_POPUP) {
            RECT arrow{r.right - 12, r.top + 7, r.right - 8, r.bottom - 7};
            FillRect(dc, &arrow, GetSysColorBrush(COLOR_BTNTEXT));
        }
        SelectObject(dc, oldFont);
    }
    EndPaint(window, &paint);
    return 0;
}

UINT Show(const std::vector<PopupMenuItem>& items, POINT at, HWND owner,
          const std::function<void(const std::function<bool()>&)>& run);

void Press(HWND window, OpenMenu& menu, POINT client)
{
    RECT r{};
    GetClientRect(window, &r);
    if (client.x < r.left || client.y < r.top || client.x >= r.right || client.y >= r.bottom) {
        menu.done = true; // a click outside closes the menu
        return;
    }
    for (std::size_t i = 0; i < menu.itemWindows.size(); ++i) {
        RECT item{};
        GetWindowRect(menu.itemWindows[i], &item);
        POINT screen = client;
        ClientToScreen(window, &screen);
        if (screen.x < item.left || screen.x >= item.right || screen.y < item.top || screen.y >= item.bottom)
            continue;
        const PopupMenuItem& chosen = (*menu.items)[i];
        if (chosen.kind == MF_SEPARATOR || chosen.grayed)
            return;
        if (chosen.kind == MF_POPUP) {
            ReleaseCapture();
            const UINT id = Show(chosen.items, POINT{item.right, item.top}, window, *menu.run);
            SetCapture(window);
            if (id != 0) {
                menu.chosen = id;
                menu.done = true;
            }
            return;
        }
        menu.chosen = chosen.id;
        menu.done = true;
        return;
    }
}

LRESULT CALLBACK MenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* menu = reinterpret_cast<OpenMenu*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (menu != nullptr)
            Press(window, *menu, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_KEYDOWN:
        if (menu != nullptr && wParam == VK_ESCAPE)
            menu->done = true;
        return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterClasses()
{
    static const bool registered = [] {
        WNDCLASSW menu{};
        menu.lpfnWndProc = MenuProc;
        menu.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        menu.lpszClassName = kMenuClass;
        WNDCLASSW item{};
        item.lpfnWndProc = ItemProc;
        item.lpszClassName = kItemClass;
        return RegisterClassW(&menu) != 0 && RegisterClassW(&item) != 0;
    }();
    return registered;
}

UINT Show(const std::vector<PopupMenuItem>& items, POINT at, HWND owner,
          const std::function<void(const std::function<bool()>&)>& run)
{
    if (!RegisterClasses() || items.empty())
        return 0;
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
            width = std::max<int>(width, extent.right - extent.left + kTextIndent + 24);
        }
        SelectObject(dc, oldFont);
        ReleaseDC(window, dc);
    }
    OpenMenu menu;
    menu.items = &items;
    menu.run = &run;
    int y = 0;
    for (const PopupMenuItem& item : items) {
        const int height = item.kind == MF_SEPARATOR ? kSeparatorHeight : kItemHeight;
        HWND child = CreateWindowExW(0, kItemClass, item.text.c_str(), WS_CHILD | WS_VISIBLE, 0, y, width, height,
                                     window, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&item));
        menu.itemWindows.push_back(child);
        y += height;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&menu));
    // WS_BORDER: one pixel on each side.
    SetWindowPos(window, HWND_TOP, at.x, at.y, width + 2, y + 2, SWP_SHOWWINDOW);
    HWND oldFocus = GetFocus();
    SetCapture(window);
    SetFocus(window);
    run([&menu, window] { return menu.done || !IsWindow(window); });
    const UINT chosen = menu.chosen;
    if (IsWindow(window)) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (GetCapture() == window)
            ReleaseCapture();
        DestroyWindow(window);
    }
    if (oldFocus != nullptr && IsWindow(oldFocus))
        SetFocus(oldFocus);
    return chosen;
}

} // namespace

UINT ShowPopupMenu(const PopupMenuRequest& request, const std::function<void(const std::function<bool()>&)>& run)
{
    return Show(request.items, request.point, request.owner, run);
}

} // namespace platform
