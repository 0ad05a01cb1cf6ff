// Menus, headless: a menu is an in-memory list of items (string items, separators and pop-ups) behind an
// HMENU handle. Nothing is drawn; the host builds, reads and hands menus to the module through these
// functions, as it would with the system's menus.
//
// Handles are process-wide and stay invalid once destroyed: a call with an unknown handle fails with
// ERROR_INVALID_MENU_HANDLE.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_MENU_ITEM_NOT_FOUND = 1456;

// Item kinds (AppendMenuW).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

// How an item is named (DeleteMenu, RemoveMenu, GetMenuStringW): by its command id (searched in
// sub-menus too) or by its position in the menu.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;

// A new empty pop-up menu.
HMENU WINAPI CreatePopupMenu();
// Destroys menu and the pop-ups it holds.
BOOL WINAPI DestroyMenu(HMENU menu);

// Appends an item: MF_STRING with text and command id, MF_SEPARATOR (id and text ignored), or MF_POPUP
// with the sub-menu's HMENU as id, which the menu then owns. ERROR_INVALID_PARAMETER for other flags, a
// null text of a string item, or a pop-up that is not a live menu or is the menu itself.
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
#define AppendMenu AppendMenuW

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

namespace platform {

// The menus alive now (created and not destroyed), for tests that check for leaks.
std::size_t LiveMenuCount();

} // namespace platform
