// Menus, headless: a menu is an in-memory list of items (string items, separators and pop-ups) behind an
// HMENU handle. Nothing is drawn; the host builds, reads and hands menus to the module through these
// functions, as it would with the system's menus.
//
// Handles are process-wide and stay invalid once destroyed: a call with an unknown handle fails with
// ERROR_INVALID_MENU_HANDLE.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

// Item kinds (AppendMenuW).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

// Item states, added to a string or pop-up item's kind: a grayed or disabled item cannot be chosen.
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;

// How an item is named (DeleteMenu, RemoveMenu, GetMenuStringW): by its command id (searched in
// sub-menus too) or by its position in the menu.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;

// A new empty pop-up menu.
HMENU WINAPI CreatePopupMenu();
// Destroys menu and the pop-ups it holds.
BOOL WINAPI DestroyMenu(HMENU menu);

// Appends an item: MF_STRING with text and command id, MF_SEPARATOR (id and text ignored), or MF_POPUP
// with the sub-menu's HMENU as id, which the menu then owns; string and pop-up items may add MF_CHECKED,
// MF_GRAYED and MF_DISABLED. ERROR_INVALID_PARAMETER for other flags, a null text of a string item, or a
// pop-up that is not a live menu or is the menu itself.
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
#define AppendMenu AppendMenuW

// What SetMenuItemInfoW sets: only the item's image (MIIM_BITMAP, hbmpItem) here.
constexpr UINT MIIM_BITMAP = 0x0080;
struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
// Sets the image an item shows at its left (null: none). The menu does not own the bitmap: it must live
// as long as the menu shows it. ERROR_INVALID_PARAMETER for a null info, a cbSize other than
// sizeof(MENUITEMINFOW) or a mask other than MIIM_BITMAP; ERROR_MENU_ITEM_NOT_FOUND when there is no such
// item (byPosition: item is a position, else a command id).
BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
#define SetMenuItemInfo SetMenuItemInfoW

// Removes an item; DeleteMenu also destroys the sub-menu of a pop-up item, RemoveMenu leaves it to the
// caller. ERROR_MENU_ITEM_NOT_FOUND when there is no such item.
BOOL WINAPI DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL WINAPI RemoveMenu(HMENU menu, UINT item, UINT flags);

// The number of items; -1 for an invalid handle.
int WINAPI GetMenuItemCount(HMENU menu);
// The command id of the item at position (0 for a separator); (UINT)-1 for a pop-up item, a position
// past the end or an invalid handle.
UINT WINAPI GetMenuItemID(HMENU menu, int position);
// Copies the item's text into buffer (at most maxCount - 1 characters, then a terminating zero) and
// answers the characters copied; with a null buffer or maxCount 0, the text's length. 0 when there is
// no such item (or a separator).
int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags);
#define GetMenuString GetMenuStringW

// Pop-up menus are tracked headless: nothing shows and no loop runs; the process's popup-menu responder
// (platform::SetPopupMenuResponder) chooses an item at once. The only flag sets are TPM_RETURNCMD |
// TPM_NONOTIFY, with TPM_RIGHTBUTTON or not (and the zero alignment flags): the owner sees no menu
// messages and no WM_COMMAND, the chosen command id is the answer, 0 when nothing was chosen (no
// responder, an answer of 0, or an id that is no enabled item of the menu). The capture window gets
// WM_CANCELMODE and the capture ends before the menu opens. FALSE with ERROR_INVALID_FLAGS for other
// flags, ERROR_INVALID_MENU_HANDLE or ERROR_INVALID_WINDOW_HANDLE for a bad menu or owner.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

// x, y: the screen point; reserved and the rectangles are ignored.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);

namespace platform {

// The menus alive now (created and not destroyed), for tests that check for leaks.
std::size_t LiveMenuCount();

// One item of a tracked menu as the responder sees it.
struct PopupMenuItem {
    UINT kind = MF_STRING; // MF_STRING, MF_SEPARATOR or MF_POPUP
    UINT id = 0;           // command id (0 for separators and pop-ups)
    std::wstring text;
    bool checked = false;
    bool grayed = false;              // MF_GRAYED or MF_DISABLED
    HBITMAP image = nullptr;          // shown at the item's left (SetMenuItemInfoW); the menu's owner keeps it
    std::vector<PopupMenuItem> items; // of a pop-up
};

// One tracked menu.
struct PopupMenuRequest {
    HWND owner = nullptr;
    POINT point{};
    UINT flags = 0;
    std::vector<PopupMenuItem> items;
};

// Answers a tracked menu with the command id of the item to choose, 0 for none.
using PopupMenuResponder = std::function<UINT(const PopupMenuRequest&)>;

// How the last tracked menu ended without a choice: Left when Left was pressed in its top level, Right
// when Right was pressed on an item that opens nothing (at any level), as a menu bar then moves on to
// its neighbour; None otherwise. TrackPopupMenu sets None before the responder answers; a responder that
// shows the menu to the user sets the others.
enum class MenuExit { None, Left, Right };
MenuExit LastMenuExit();
void SetLastMenuExit(MenuExit exit);

// Installs the process-wide responder (an empty function removes it) and returns the previous one.
PopupMenuResponder SetPopupMenuResponder(PopupMenuResponder responder);

// Installs a responder for the lifetime of the object and restores the previous one afterwards.
class ScopedPopupMenuResponder {
public:
    explicit ScopedPopupMenuResponder(PopupMenuResponder responder);
    ~ScopedPopupMenuResponder();
    ScopedPopupMenuResponder(const ScopedPopupMenuResponder&) = delete;
    ScopedPopupMenuResponder& operator=(const ScopedPopupMenuResponder&) = delete;

private:
    PopupMenuResponder previous_;
};

// The menu text's mnemonic: the character after its single "&" ("&&" stands for "&"), lower-cased; 0 when
// it has none.
wchar_t MenuMnemonic(std::wstring_view text);

// The id of the first string item (depth first) whose text without its "&" marks is text; 0 when none.
UINT FindMenuItemByText(const PopupMenuRequest& request, std::wstring_view text);
// A responder that chooses the item of that text (FindMenuItemByText).
PopupMenuResponder ChooseMenuItem(std::wstring text);

// One tracked menu as it ended: the responder's answer, the result, and whether the answer named a
// grayed item (the result is 0 then).
struct PopupMenuCall {
    HWND owner = nullptr;
    POINT point{};
    UINT flags = 0;
    UINT answer = 0;
    UINT result = 0;
    bool grayedChosen = false;
};
// The calls since the last clear.
std::vector<PopupMenuCall> PopupMenuCalls();
void ClearPopupMenuCalls();

} // namespace platform
