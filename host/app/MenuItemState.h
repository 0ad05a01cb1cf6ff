// What a menu item shows before the user chooses it: what the command's update left.
#pragma once

#include <string>

struct MenuItemState {
    bool enabled = true;
    bool checked = false;
    std::wstring text; // empty: the item's own text
};
