// The menu that modules build through the command-item factory: command groups and a tree of pop-ups,
// commands and separators, filed by menu path.
//
// A path names the menu levels from the top, separated by "|". A last level "-" is a separator; a path
// that ends in "|" names the pop-up itself (the item describes the pop-up); otherwise the last level is a
// command in the pop-up the levels before it name. A level may carry a placement after "^" (for example
// "Cardivue^EXTENSION": the pop-up "Cardivue" placed at the host's "EXTENSION" menu). Pop-ups are matched
// by their text without the placement and made when first named.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct MenuGroup {
    std::wstring name;
    std::wstring id;
    LONG order = 0;
};

struct MenuNode {
    enum class Kind { Popup, Command, Separator };

    Kind kind = Kind::Command;
    std::wstring text;
    std::wstring placement;
    // Set by the item that describes the node (a pop-up named only as a level has none).
    bool described = false;
    LONG number = 0;
    UINT stringBase = 0;
    UINT bitmapId = 0;
    ULONG flags = 0;
    // The GUID of the document or view class whose command owner was registering when the item was made.
    std::optional<GUID> owner;
    std::vector<std::unique_ptr<MenuNode>> children;
};

// What an item tells about its menu node.
struct MenuItemInfo {
    LONG number = 0;
    UINT stringBase = 0;
    UINT bitmapId = 0;
    ULONG flags = 0;
    std::optional<GUID> owner;
};

class MenuModel {
public:
    void AddGroup(MenuGroup group) { groups_.push_back(std::move(group)); }
    // Files an item at path. Returns the problem ("empty menu path", "empty menu level in ...") and files
    // nothing when the path is malformed.
    std::optional<std::wstring> AddItem(const std::wstring& path, const MenuItemInfo& info);

    const std::vector<MenuGroup>& Groups() const noexcept { return groups_; }
    const MenuNode& Root() const noexcept { return root_; }
    // The command at path (levels matched by their text; a placement after "^" in the path is ignored),
    // or the problem: "no menu item ..." or "... is not a command".
    const MenuNode* FindCommand(const std::wstring& path, std::wstring& problem) const;
    void Clear();

    // One line per group, then the tree, two blanks of indent per level:
    //   group "Cardivue" id "CARDIVUE" order 10000
    //   Cardivue ^EXTENSION [23, strings 2000, flags 2]
    //     &Settings... [2, strings 2016, image 125, flags 10]
    //     -
    // A pop-up that no item described shows no brackets.
    std::wstring Text() const;

private:
    std::vector<MenuGroup> groups_;
    MenuNode root_; // the menu bar: only its children count
};
