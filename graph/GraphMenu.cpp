/*
 * Builds a popup menu from a list of items, shows it and reports the choice to the chosen item's
 * target. Targets are asked for the state of their items at each popup, before the menu is shown.
 * An item with id 0 is a separator, so real items need another id.
 */
#include "graph/GraphMenu.h"

#include "platform/win32/Menu.h"

namespace MGraph1 {

void GraphMenu::AddItem(int32_t id, const std::wstring& text, MessSys::MessageReceiver* target)
{
    items.push_back({id, target, MenuItemState{}, text});
}

void GraphMenu::AddSeparator() { items.push_back({}); }

bool GraphMenu::Popup(HWND owner, int x, int y)
{
    HMENU menu = CreatePopupMenu();
    for (std::size_t i = 0; i < items.size(); ++i) {
        GraphMenuItem& item = items[i];
        if (item.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        if (item.target != nullptr) {
            const PreDisplayMenuMessage ask(item.id, &item.state);
            item.target->Receive(&ask);
        } else {
            item.state.enabled = true;
            item.state.checked = false;
        }
        if (!item.state.visible)
            continue;
        UINT flags = MF_STRING;
        if (item.state.checked)
            flags |= MF_CHECKED;
        if (!item.state.enabled)
            flags |= MF_GRAYED;
        // The number comes from the list index, so hidden items and separators do not shift it:
        // the third item is always FirstCommand + 2.
        AppendMenuW(menu, flags, FirstCommand + i, item.text.c_str());
    }
    // The choice comes back as the return value, with 0 for a dismissed menu.
    const BOOL chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, owner, nullptr);
    DestroyMenu(menu);
    if (chosen < 1)
        return false;
    // Only a command number of an item counts; anything else is no choice.
    const auto index = static_cast<std::size_t>(chosen) - FirstCommand;
    if (static_cast<UINT>(chosen) < FirstCommand || index >= items.size() || items[index].id == 0)
        return false;
    const GraphMenuItem& item = items[index];
    if (item.target != nullptr) {
        const OnMenuItemMessage picked(item.id);
        item.target->Receive(&picked);
    }
    return true;
}

} // namespace MGraph1
