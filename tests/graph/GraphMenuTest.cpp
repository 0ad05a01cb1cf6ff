// The graph popup menu: items asked before it shows, command numbers by index, the choice told to its
// item's target only.
#include "graph/GraphMenu.h"
#include "platform/win32/Menu.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MGraph1;

// Sets the flags it is told to before the popup and logs what it receives.
struct ItemTarget : MessSys::MessageReceiver {
    // The answer to a question goes back through the message's state pointer, which replaces the
    // item's whole state with set.
    bool Receive(const MessSys::Message* m) override
    {
        if (auto* ask = dynamic_cast<const PreDisplayMenuMessage*>(m)) {
            log += "ask " + std::to_string(m->sourceId) + ";";
            *ask->state = set;
        } else if (dynamic_cast<const OnMenuItemMessage*>(m)) {
            log += "picked " + std::to_string(m->sourceId) + ";";
        }
        return false;
    }
    MenuItemState set;
    std::string log;
};

class GraphMenuTest : public testing_support::WindowFixture {};

TEST_F(GraphMenuTest, ItemsShowAsTheirTargetsSayAndKeepTheirNumbers)
{
    const HWND owner = Popup({0, 0, 200, 100});
    const std::size_t menusBefore = platform::LiveMenuCount();
    ItemTarget a, b, c, d;
    b.set.visible = false;
    c.set.checked = true;
    d.set.enabled = false;
    GraphMenu menu;
    menu.AddItem(11, L"A", &a);
    menu.AddSeparator();
    menu.AddItem(12, L"B", &b);
    menu.AddItem(13, L"C", &c);
    menu.AddItem(14, L"D", &d);
    std::vector<platform::PopupMenuRequest> requests;
    // A command number is 100 plus the item's index in the menu's own list: A 0, separator 1, B 2,
    // C 3, D 4. So 103 picks C, although hiding B moves it up in the popup.
    UINT answer = 103;
    // Answers each popup in place of a user. The capture by reference lets the later change of
    // answer reach it.
    platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest& r) {
        requests.push_back(r);
        return answer;
    });
    EXPECT_TRUE(menu.Popup(owner, 300, 150));
    ASSERT_EQ(requests.size(), 1u);
    const platform::PopupMenuRequest& shown = requests[0];
    EXPECT_EQ(shown.owner, owner);
    EXPECT_EQ(shown.point.x, 300);
    EXPECT_EQ(shown.point.y, 150);
    // TPM_RETURNCMD hands the chosen number back as the call's result, which leaves 0 to mean that
    // nothing was chosen.
    EXPECT_EQ(shown.flags, TPM_RETURNCMD | TPM_NONOTIFY);
    ASSERT_EQ(shown.items.size(), 4u) << "B hidden";
    EXPECT_EQ(shown.items[0].text, L"A");
    EXPECT_EQ(shown.items[0].id, 100u);
    EXPECT_EQ(shown.items[1].kind, MF_SEPARATOR);
    EXPECT_EQ(shown.items[2].id, 103u) << "C keeps its index";
    EXPECT_TRUE(shown.items[2].checked);
    EXPECT_FALSE(shown.items[2].grayed);
    EXPECT_EQ(shown.items[3].id, 104u);
    EXPECT_TRUE(shown.items[3].grayed);
    EXPECT_EQ(a.log, "ask 11;");
    EXPECT_EQ(c.log, "ask 13;picked 13;") << "the chosen item's target only";
    EXPECT_EQ(d.log, "ask 14;");
    // Closed without a choice: nothing told, false.
    answer = 0;
    // C is asked again on the second popup, so a target can change its flags between two showings.
    c.log.clear();
    EXPECT_FALSE(menu.Popup(owner, 300, 150));
    EXPECT_EQ(c.log, "ask 13;");
    // Back at the earlier count: the popup with a choice and the one without both destroy the menu
    // they made.
    EXPECT_EQ(platform::LiveMenuCount(), menusBefore);
}

TEST_F(GraphMenuTest, AnItemWithoutATargetShowsEnabledAndIsToldNothing)
{
    const HWND owner = Popup({0, 0, 200, 100});
    GraphMenu menu;
    menu.AddItem(21, L"Loose", nullptr);
    // Flags set by hand on an item without a target do not show: it appears enabled and unchecked
    // all the same.
    menu.items[0].state.enabled = false;
    menu.items[0].state.checked = true;
    platform::ScopedPopupMenuResponder responder([&](const platform::PopupMenuRequest& r) {
        EXPECT_EQ(r.items.size(), 1u);
        EXPECT_FALSE(r.items[0].grayed);
        EXPECT_FALSE(r.items[0].checked);
        // Index 0 is number 100, so a choice is made and Popup returns true even with no target to
        // tell.
        return 100u;
    });
    EXPECT_TRUE(menu.Popup(owner, 0, 0));
}

} // namespace
