/*
 * Keeps menus as item lists behind handles and answers tracked pop-up menus through a responder. A
 * pop-up item stores its sub-menu's handle in id, so a menu tree is linked by handles, and the
 * recursive helpers look up each level again with Find. Calls that edit or read items take the
 * menu mutex, check the handle and then reach the item. Tracking copies the whole tree under that
 * mutex, releases it, lets the responder pick from the copy and records the outcome.
 */
#include "platform/win32/Menu.h"

#include "platform/win32/Errors.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/WindowInternal.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Splits AppendMenuW's flags: bits in this mask become the item's state, and what remains must be
// exactly one item kind.
constexpr UINT kStateFlags = MF_CHECKED | MF_GRAYED | MF_DISABLED;

struct MenuItem {
    UINT kind = MF_STRING; // MF_STRING, MF_SEPARATOR or MF_POPUP
    UINT_PTR id = 0;       // command id; the sub-menu of a pop-up
    std::wstring text;
    UINT state = 0; // MF_CHECKED, MF_GRAYED, MF_DISABLED
    // Borrowed: erasing the item or destroying the menu does not free the bitmap. AppendMenuW
    // leaves it null.
    HBITMAP image = nullptr;
};

struct MenuData : platform::detail::HandleObject {
    std::vector<MenuItem> items;
};

// Menus live in the window system's handle table; this mutex keeps each menu call whole.
using MenuHandles = platform::detail::HandleTable<MenuData, platform::detail::HandleKind::Menu>;

std::recursive_mutex& MenuMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// The table owns the result, so the pointer must not be used after Destroy has removed that menu.
// Callers hold the menu mutex.
MenuData* Find(HMENU menu) { return MenuHandles::Find(menu); }

// The menu holding the item and its index there: by position in menu, or by command id in menu and its
// sub-menus, depth first.
bool Locate(HMENU menu, UINT item, UINT flags, HMENU& owner, std::size_t& index)
{
    MenuData* data = Find(menu);
    if (data == nullptr)
        return false;
    // A position counts in this menu alone, without descending. MF_BYCOMMAND is 0, so the search
    // by id is what happens whenever this bit is absent.
    if ((flags & MF_BYPOSITION) != 0) {
        if (item >= data->items.size())
            return false;
        owner = menu;
        index = item;
        return true;
    }
    for (std::size_t i = 0; i < data->items.size(); ++i) {
        const MenuItem& entry = data->items[i];
        // A pop-up's id is a handle and a separator's is 0, so neither is compared with the
        // command id. With a pop-up holding command 5 placed before a string item 5, the inner
        // item is found.
        if (entry.kind == MF_POPUP) {
            if (Locate(reinterpret_cast<HMENU>(entry.id), item, flags, owner, index))
                return true;
        } else if (entry.kind == MF_STRING && entry.id == item) {
            owner = menu;
            index = i;
            return true;
        }
    }
    return false;
}

void Destroy(HMENU menu)
{
    // The entry leaves the table before the sub-menus are visited, while data keeps the item list
    // alive for the loop. A handle that is already gone ends the call quietly, as when a sub-menu
    // was destroyed on its own earlier.
    const std::unique_ptr<MenuData> data = MenuHandles::Remove(menu);
    if (data == nullptr)
        return;
    for (const MenuItem& item : data->items)
        if (item.kind == MF_POPUP)
            Destroy(reinterpret_cast<HMENU>(item.id));
}

// Whether candidate is menu or one of its sub-menus.
bool Contains(HMENU menu, HMENU candidate)
{
    if (menu == candidate)
        return true;
    // The recursion ends because AppendMenuW refuses a pop-up that would close a cycle.
    const MenuData* data = Find(menu);
    if (data == nullptr)
        return false;
    return std::any_of(data->items.begin(), data->items.end(), [candidate](const MenuItem& item) {
        return item.kind == MF_POPUP && Contains(reinterpret_cast<HMENU>(item.id), candidate);
    });
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL Take(HMENU menu, UINT item, UINT flags, bool destroySubMenu)
{
    std::lock_guard lock(MenuMutex());
    if (Find(menu) == nullptr)
        return Fail(ERROR_INVALID_MENU_HANDLE);
    HMENU owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, flags, owner, index))
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    // The item may sit in a sub-menu when it was named by command id, so it is erased from owner,
    // not from menu.
    std::vector<MenuItem>& items = Find(owner)->items;
    // Moved out before the erase, because the sub-menu handle in id is still needed afterwards.
    const MenuItem taken = std::move(items[index]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    // Without destroySubMenu the sub-menu stays live under its own handle, and the caller must
    // destroy it or append it again.
    if (destroySubMenu && taken.kind == MF_POPUP)
        Destroy(reinterpret_cast<HMENU>(taken.id));
    return TRUE;
}

} // namespace

HMENU WINAPI CreatePopupMenu()
{
    std::lock_guard lock(MenuMutex());
    return MenuHandles::Add<HMENU>(std::make_unique<MenuData>());
}

BOOL WINAPI DestroyMenu(HMENU menu)
{
    std::lock_guard lock(MenuMutex());
    if (Find(menu) == nullptr)
        return Fail(ERROR_INVALID_MENU_HANDLE);
    Destroy(menu);
    return TRUE;
}

BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info)
{
    std::lock_guard lock(MenuMutex());
    if (Find(menu) == nullptr)
        return Fail(ERROR_INVALID_MENU_HANDLE);
    // The mask is compared as a whole, so MIIM_BITMAP combined with another bit is refused too.
    if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOW) || info->fMask != MIIM_BITMAP)
        return Fail(ERROR_INVALID_PARAMETER);
    HMENU owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, owner, index))
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    Find(owner)->items[index].image = info->hbmpItem;
    return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text)
{
    std::lock_guard lock(MenuMutex());
    MenuData* data = Find(menu);
    if (data == nullptr)
        return Fail(ERROR_INVALID_MENU_HANDLE);
    MenuItem item;
    const UINT state = flags & kStateFlags;
    // MF_POPUP | MF_GRAYED is 0x0011: state becomes 0x0001 and the switch sees 0x0010. A remaining
    // bit that belongs to no kind, such as MF_BYPOSITION, ends in the default case.
    switch (flags & ~kStateFlags) {
    case MF_STRING:
        if (text == nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        item = {MF_STRING, id, text, state};
        break;
    case MF_SEPARATOR:
        // A separator takes no state bits, so MF_SEPARATOR | MF_GRAYED fails.
        if (state != 0)
            return Fail(ERROR_INVALID_PARAMETER);
        item = {MF_SEPARATOR, 0, {}, 0};
        break;
    case MF_POPUP: {
        const HMENU subMenu = reinterpret_cast<HMENU>(id);
        // Asks whether the sub-menu already holds this menu at any depth, which includes being the
        // same menu. Such a link would make Locate, Contains and ItemTree recurse without end.
        if (Find(subMenu) == nullptr || Contains(subMenu, menu))
            return Fail(ERROR_INVALID_PARAMETER);
        // Unlike a string item, a pop-up may have a null text, which is stored as an empty string.
        item = {MF_POPUP, id, text != nullptr ? text : L"", state};
        break;
    }
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    data->items.push_back(std::move(item));
    return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT item, UINT flags) { return Take(menu, item, flags, true); }

BOOL WINAPI RemoveMenu(HMENU menu, UINT item, UINT flags) { return Take(menu, item, flags, false); }

int WINAPI GetMenuItemCount(HMENU menu)
{
    std::lock_guard lock(MenuMutex());
    const MenuData* data = Find(menu);
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(data->items.size());
}

UINT WINAPI GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard lock(MenuMutex());
    const MenuData* data = Find(menu);
    if (data == nullptr || position < 0 || static_cast<std::size_t>(position) >= data->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& item = data->items[static_cast<std::size_t>(position)];
    // The id of a pop-up is its sub-menu's handle, which must not pass for a command id.
    if (item.kind == MF_POPUP)
        return static_cast<UINT>(-1);
    return static_cast<UINT>(item.id);
}

int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    if (Find(menu) == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return 0;
    }
    HMENU owner = nullptr;
    std::size_t index = 0;
    if (!Locate(menu, item, flags, owner, index)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return 0;
    }
    const std::wstring& text = Find(owner)->items[index].text;
    if (buffer == nullptr || maxCount <= 0)
        return static_cast<int>(text.size());
    // maxCount is at least 1 here, so the subtraction cannot go negative. For "Open" a maxCount of
    // 3 copies "Op" and answers 2; a maxCount of 1 writes just the zero and answers 0.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxCount - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

namespace {

// Lasts across tracked menus: the responder stays until it is replaced, and calls grows until it
// is cleared. A Track call that fails one of its checks adds no entry.
struct PopupState {
    platform::PopupMenuResponder responder;
    std::vector<platform::PopupMenuCall> calls;
};

PopupState& Popups()
{
    static PopupState state;
    return state;
}

// Makes a deep copy, so later changes to the menus do not reach it. The caller holds the menu
// mutex; a sub-menu that no longer exists yields an empty list.
std::vector<platform::PopupMenuItem> ItemTree(HMENU menu)
{
    std::vector<platform::PopupMenuItem> tree;
    const MenuData* data = Find(menu);
    if (data == nullptr)
        return tree;
    for (const MenuItem& item : data->items) {
        platform::PopupMenuItem out;
        out.kind = item.kind;
        // Keeps sub-menu handles out of the copy, where a responder could take them for command
        // ids.
        out.id = item.kind == MF_STRING ? static_cast<UINT>(item.id) : 0;
        out.text = item.text;
        out.checked = (item.state & MF_CHECKED) != 0;
        out.grayed = (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
        out.image = item.image;
        if (item.kind == MF_POPUP)
            out.items = ItemTree(reinterpret_cast<HMENU>(item.id));
        tree.push_back(std::move(out));
    }
    return tree;
}

// The first string item (depth first) that matches.
template <class Match>
const platform::PopupMenuItem* FindItem(const std::vector<platform::PopupMenuItem>& items, const Match& match)
{
    for (const platform::PopupMenuItem& item : items) {
        if (item.kind == MF_STRING && match(item))
            return &item;
        // Items that are not pop-ups have an empty list, which ends the recursion. The pointer
        // returned points into the caller's tree and is valid as long as that tree is unchanged.
        if (const platform::PopupMenuItem* inner = FindItem(item.items, match))
            return inner;
    }
    return nullptr;
}

// A menu text as it shows: "&" marks the next character and "&&" stands for "&".
std::wstring Shown(const std::wstring& text)
{
    std::wstring shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skips the mark and falls through to append the character after it, so "Save &As" gives
        // "Save As" and "A && B" gives "A & B". A lone "&" at the end is dropped.
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == L'&')
            continue;
        shown += text[i];
    }
    return shown;
}

BOOL Track(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    constexpr UINT required = TPM_RETURNCMD | TPM_NONOTIFY;
    // Both required flags must be set and nothing but TPM_RIGHTBUTTON may be added: 0x0182 passes,
    // while 0x0100 alone fails.
    if ((flags & ~TPM_RIGHTBUTTON) != required)
        return Fail(ERROR_INVALID_FLAGS);
    platform::PopupMenuRequest request{owner, POINT{x, y}, flags, {}};
    {
        // The lock ends with this block, so it is not held while the responder runs, however long
        // that takes, and other threads can go on using menus.
        std::lock_guard lock(MenuMutex());
        if (Find(menu) == nullptr)
            return Fail(ERROR_INVALID_MENU_HANDLE);
        request.items = ItemTree(menu);
    }
    if (platform::detail::WindowOrFail(owner) == nullptr)
        return FALSE;
    platform::detail::CancelMode();
    // Runs a copy, so a responder that installs another one while it answers does not destroy the
    // function being executed.
    const platform::PopupMenuResponder responder = Popups().responder;
    // Must come before the responder, whose own SetLastMenuExit call would otherwise be
    // overwritten.
    platform::SetLastMenuExit(platform::MenuExit::None);
    platform::PopupMenuCall call{owner, request.point, flags, 0, 0, false};
    call.answer = responder ? responder(request) : 0;
    // An answer of 0 means no choice; looking it up could match a string item whose id is 0.
    if (call.answer != 0) {
        const UINT answer = call.answer;
        const platform::PopupMenuItem* item =
            FindItem(request.items, [answer](const platform::PopupMenuItem& i) { return i.id == answer; });
        call.grayedChosen = item != nullptr && item->grayed;
        // The first item with that id decides: if it is grayed the result is 0, even when a later
        // enabled item has the same id.
        call.result = item != nullptr && !item->grayed ? answer : 0;
    }
    // Recorded after the responder returns, so a menu tracked from inside the responder is listed
    // before this one.
    Popups().calls.push_back(call);
    // The BOOL carries the chosen command id, not just a truth value.
    return static_cast<BOOL>(call.result);
}

} // namespace

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return Track(menu, flags, x, y, owner);
}

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS)
{
    return Track(menu, flags, x, y, owner);
}

namespace platform {

namespace {

MenuExit& LastExit()
{
    static MenuExit exit = MenuExit::None;
    return exit;
}

} // namespace

MenuExit LastMenuExit() { return LastExit(); }

void SetLastMenuExit(MenuExit exit) { LastExit() = exit; }

std::size_t LiveMenuCount()
{
    return MenuHandles::LiveCount();
}

PopupMenuResponder SetPopupMenuResponder(PopupMenuResponder responder)
{
    // Hands the old responder back by value, so the caller can keep it and install it again later.
    return std::exchange(Popups().responder, std::move(responder));
}

ScopedPopupMenuResponder::ScopedPopupMenuResponder(PopupMenuResponder responder)
    : previous_(SetPopupMenuResponder(std::move(responder)))
{}

// Puts back what was installed at construction, so nested objects must end in reverse order of
// their creation.
ScopedPopupMenuResponder::~ScopedPopupMenuResponder() { SetPopupMenuResponder(std::move(previous_)); }

wchar_t MenuMnemonic(std::wstring_view text)
{
    // Stops one short of the end so that text[i + 1] exists; an empty text or a lone trailing "&"
    // therefore gives 0.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&')
            continue;
        // Steps over both characters, so the second "&" is not taken for a mark: "A && &B" gives
        // "b".
        if (text[i + 1] == L'&') {
            ++i;
            continue;
        }
        return static_cast<wchar_t>(std::towlower(text[i + 1]));
    }
    return 0;
}

UINT FindMenuItemByText(const PopupMenuRequest& request, std::wstring_view text)
{
    // The match is exact and case-sensitive against the shown form: "Save As" finds "Save &As".
    // Grayed items match too; Track then turns the answer into 0 and sets grayedChosen.
    const PopupMenuItem* item =
        FindItem(request.items, [text](const PopupMenuItem& i) { return Shown(i.text) == text; });
    return item != nullptr ? item->id : 0;
}

PopupMenuResponder ChooseMenuItem(std::wstring text)
{
    // The lambda owns its text, so the responder may outlive the caller's string. The lookup is
    // done anew for each tracked menu.
    return [text = std::move(text)](const PopupMenuRequest& request) { return FindMenuItemByText(request, text); };
}

// Returns a copy, which a later ClearPopupMenuCalls does not empty.
std::vector<PopupMenuCall> PopupMenuCalls() { return Popups().calls; }

void ClearPopupMenuCalls() { Popups().calls.clear(); }

} // namespace platform
