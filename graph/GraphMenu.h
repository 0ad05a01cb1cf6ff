// The short context menu of a graph window. Each item names a receiver that is asked, just before the
// menu shows, whether the item is shown, enabled and checked, and that is told when the user picks it.
#pragma once

#include "graph/GraphMessages.h"

#include <string>
#include <vector>

namespace MGraph1 {

struct GraphMenuItem {
    int32_t id = 0;                             // 0: a separator
    MessSys::MessageReceiver* target = nullptr; // not owned
    MenuItemState state;
    std::wstring text;
};

class GraphMenu {
public:
    // The item at index i has the command number i + 100, shown or not.
    static constexpr UINT FirstCommand = 100;

    virtual ~GraphMenu() = default;
    void AddItem(int32_t id, const std::wstring& text, MessSys::MessageReceiver* target);
    void AddSeparator();
    // Shows the menu at the screen point and tells the chosen item's target; true when an item was
    // chosen. An item without a target shows enabled and unchecked and is told nothing.
    bool Popup(HWND owner, int x, int y);

    std::vector<GraphMenuItem> items;
};

} // namespace MGraph1
