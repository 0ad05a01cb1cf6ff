/*
 * Builds, searches and prints the host's menu tree. AddItem cuts a path into levels, checks them,
 * walks down from root_ while making the pop-ups it misses, and then files a command or separator
 * or describes a pop-up. FindCommand walks down the same tree without making anything. Both go
 * through SplitPath and SplitLevel, so they read a path alike.
 */
#include "host/framework/MenuModel.h"

#include <sstream>

namespace {

struct Level {
    std::wstring text;
    std::wstring placement;
};

// Cuts a level at its first caret: "Cardivue^EXTENSION" gives the text "Cardivue" and the
// placement "EXTENSION". Without a caret the placement stays empty.
Level SplitLevel(const std::wstring& level)
{
    const size_t caret = level.find(L'^');
    if (caret == std::wstring::npos)
        return {level, {}};
    return {level.substr(0, caret), level.substr(caret + 1)};
}

// Finds the pop-up among the direct children of parent, or appends a new one. The returned
// reference stays valid when siblings are added later, because the vector holds pointers to the
// nodes and not the nodes themselves.
MenuNode& Popup(MenuNode& parent, const Level& level)
{
    for (auto& child : parent.children)
        if (child->kind == MenuNode::Kind::Popup && child->text == level.text) {
            // The first non-empty placement stays; a different one named by a later path is
            // ignored.
            if (child->placement.empty())
                child->placement = level.placement;
            return *child;
        }
    auto made = std::make_unique<MenuNode>();
    made->kind = MenuNode::Kind::Popup;
    made->text = level.text;
    made->placement = level.placement;
    parent.children.push_back(std::move(made));
    return *parent.children.back();
}

// Overwrites what an earlier item told, so the last description of a pop-up counts.
void Describe(MenuNode& node, const MenuItemInfo& info)
{
    node.described = true;
    node.number = info.number;
    node.stringBase = info.stringBase;
    node.bitmapId = info.bitmapId;
    node.flags = info.flags;
    node.owner = info.owner;
}

// Prints depth first, so a pop-up's children follow it directly. A separator ends early, and an
// image id of 0 is left out.
void Print(std::wostringstream& out, const MenuNode& node, int depth)
{
    out << std::wstring(static_cast<size_t>(depth) * 2, L' ');
    if (node.kind == MenuNode::Kind::Separator) {
        out << L"-\n";
        return;
    }
    out << node.text;
    if (!node.placement.empty())
        out << L" ^" << node.placement;
    if (node.described) {
        out << L" [" << node.number << L", strings " << node.stringBase;
        if (node.bitmapId != 0)
            out << L", image " << node.bitmapId;
        out << L", flags " << node.flags << L"]";
    }
    out << L"\n";
    for (const auto& child : node.children)
        Print(out, *child, depth + 1);
}

// "A|B|" gives "A", "B" and an empty last level, which AddItem takes as the mark of a pop-up. An
// empty path still gives one empty level, so the result has a last element in any case.
std::vector<std::wstring> SplitPath(const std::wstring& path)
{
    std::vector<std::wstring> levels;
    for (size_t start = 0;;) {
        const size_t bar = path.find(L'|', start);
        levels.push_back(path.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos)
            break;
        start = bar + 1;
    }
    return levels;
}

} // namespace

// A path that ends in "|" finds nothing here: its empty last level matches no filed text, since
// AddItem refuses empty texts and separators are skipped.
const MenuNode* MenuModel::FindCommand(const std::wstring& path, std::wstring& problem) const
{
    const MenuNode* node = &root_;
    for (const std::wstring& level : SplitPath(path)) {
        const std::wstring text = SplitLevel(level).text;
        const MenuNode* next = nullptr;
        for (const auto& child : node->children)
            if (child->kind != MenuNode::Kind::Separator && child->text == text) {
                // A command and a pop-up of one text: the pop-up leads on, the command ends a path.
                if (next == nullptr || child->kind == MenuNode::Kind::Popup)
                    next = child.get();
            }
        if (next == nullptr) {
            problem = L"no menu item \"" + path + L"\"";
            return nullptr;
        }
        node = next;
    }
    if (node->kind != MenuNode::Kind::Command) {
        problem = L"menu item \"" + path + L"\" is not a command";
        return nullptr;
    }
    return node;
}

std::optional<std::wstring> MenuModel::AddItem(const std::wstring& path, const MenuItemInfo& info)
{
    if (path.empty())
        return L"empty menu path";
    std::vector<std::wstring> levels = SplitPath(path);
    // A trailing "|" leaves an empty last level: the item is the pop-up named before it.
    const bool describesPopup = levels.back().empty();
    if (describesPopup)
        levels.pop_back();
    // The levels are checked before the first pop-up is made, so a refused path leaves the tree
    // unchanged. A lone "|" is refused here too, as one empty level remains of it.
    for (const auto& level : levels)
        if (SplitLevel(level).text.empty())
            return L"empty menu level in \"" + path + L"\"";

    MenuNode* parent = &root_;
    // Stops before the last level: "A|B|C" leads to pop-up B inside A, and C is filed below.
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        parent = &Popup(*parent, SplitLevel(levels[i]));
    const Level last = SplitLevel(levels.back());
    if (describesPopup) {
        Describe(Popup(*parent, last), info);
        return std::nullopt;
    }
    auto node = std::make_unique<MenuNode>();
    // A separator keeps neither text nor description, so info is dropped for it.
    if (last.text == L"-") {
        node->kind = MenuNode::Kind::Separator;
    } else {
        node->text = last.text;
        node->placement = last.placement;
        Describe(*node, info);
    }
    // Commands are not matched against existing ones: filing the same path twice gives two nodes.
    parent->children.push_back(std::move(node));
    return std::nullopt;
}

void MenuModel::Clear()
{
    groups_.clear();
    root_.children.clear();
}

std::wstring MenuModel::Text() const
{
    std::wostringstream out;
    for (const auto& group : groups_)
        out << L"group \"" << group.name << L"\" id \"" << group.id << L"\" order " << group.order << L"\n";
    for (const auto& child : root_.children)
        Print(out, *child, 0);
    return out.str();
}
