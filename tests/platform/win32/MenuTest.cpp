/*
 * Builds a small menu tree before each test and checks how the menu calls read, change and refuse
 * to change it. SetUp notes the number of live menus and then creates the tree; the tests work on
 * it through the handles of the root and its sub-menu; TearDown destroys the root and expects the
 * count to be back where it was. The sub-menu is attached to the root, so destroying the root has
 * to free both. A test that detaches a menu or creates another must destroy that one itself, or
 * TearDown reports a leak.
 */
#include "platform/win32/Errors.h"
#include "platform/win32/Menu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A missing item and a separator both come back as an empty string, so this helper cannot tell
// them apart. The 64 characters include the terminator, so text longer than 63 would be cut.
std::wstring ItemText(HMENU menu, UINT item, UINT flags)
{
    wchar_t buffer[64] = {};
    const int n = GetMenuStringW(menu, item, buffer, 64, flags);
    return std::wstring(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

// A menu "a"(10), separator, "b"(11), pop-up "sub" holding "c"(12); destroyed with the fixture.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counted before the two creates, so TearDown compares with a state that holds neither of
        // this fixture's menus.
        live_ = platform::LiveMenuCount();
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 10, L"a"));
        ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
        ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 11, L"b"));
        ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 12, L"c"));
        // Attaching hands the sub-menu to the root: from here on it must not be destroyed
        // separately unless it is removed first.
        ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"sub"));
    }
    void TearDown() override
    {
        DestroyMenu(menu);
        EXPECT_EQ(platform::LiveMenuCount(), live_) << "a menu leaked";
    }

    HMENU menu = nullptr;
    HMENU sub = nullptr;

private:
    std::size_t live_ = 0;
};

TEST_F(MenuTest, ItemsReadBackInOrder)
{
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 10u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 0u) << "a separator has id 0";
    EXPECT_EQ(GetMenuItemID(menu, 2), 11u);
    EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1)) << "a pop-up has no command id";
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(menu, -1), static_cast<UINT>(-1));
    EXPECT_EQ(ItemText(menu, 2, MF_BYPOSITION), L"b");
    EXPECT_EQ(ItemText(menu, 3, MF_BYPOSITION), L"sub");
    EXPECT_EQ(ItemText(menu, 11, MF_BYCOMMAND), L"b");
    EXPECT_EQ(ItemText(menu, 12, MF_BYCOMMAND), L"c") << "by command searches the sub-menus";
}

TEST_F(MenuTest, GetMenuStringTruncatesAndMeasures)
{
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 20, L"&Waterfall Plot"));
    // Without a buffer the call returns the full length: 1 for the ampersand, 9, 1 for the space
    // and 4 make 15, with no terminator counted.
    EXPECT_EQ(GetMenuStringW(menu, 20, nullptr, 0, MF_BYCOMMAND), 15);
    wchar_t small[5] = {L'x', L'x', L'x', L'x', L'x'};
    // Five elements hold four characters and the terminator. The array is prefilled with x, so the
    // string built from it below ends properly only because the call wrote that terminator.
    EXPECT_EQ(GetMenuStringW(menu, 20, small, 5, MF_BYCOMMAND), 4);
    EXPECT_EQ(std::wstring(small), L"&Wat");
    SetLastError(0);
    EXPECT_EQ(GetMenuStringW(menu, 99, small, 5, MF_BYCOMMAND), 0);
    EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
}

TEST_F(MenuTest, DeleteByPositionLastFirstEmptiesTheMenu)
{
    // Counting down from 3 to 0 keeps the remaining positions valid, as deleting an item shifts
    // those after it. The pop-up sits at 3 and so goes first.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i)
        ASSERT_TRUE(DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION)) << i;
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    EXPECT_EQ(GetMenuItemCount(sub), -1) << "deleting a pop-up item destroys its menu";
    EXPECT_FALSE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
}

TEST_F(MenuTest, DeleteByCommandReachesSubMenus)
{
    // Id 12 exists only in the sub-menu. The sub-menu ends up empty but stays attached, so the
    // root still has four items until id 10 goes.
    ASSERT_TRUE(DeleteMenu(menu, 12, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(sub), 0);
    ASSERT_TRUE(DeleteMenu(menu, 10, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    // With the first item gone the separator moves to position 0 and reads as empty text, and id
    // 11 moves from 2 to 1.
    EXPECT_EQ(ItemText(menu, 0, MF_BYPOSITION), L"");
    EXPECT_EQ(GetMenuItemID(menu, 1), 11u);
}

TEST_F(MenuTest, RemoveLeavesTheSubMenuToTheCaller)
{
    ASSERT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    ASSERT_EQ(GetMenuItemCount(sub), 1) << "a removed pop-up stays alive";
    // Once removed, the sub-menu is out of TearDown's reach; without this call the live count
    // would be one too high.
    EXPECT_TRUE(DestroyMenu(sub));
}

TEST_F(MenuTest, BadHandlesAndArgumentsFail)
{
    const HMENU gone = CreatePopupMenu();
    ASSERT_TRUE(DestroyMenu(gone));
    SetLastError(0);
    EXPECT_FALSE(DestroyMenu(gone));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(AppendMenuW(gone, MF_STRING, 1, L"x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_EQ(GetMenuItemCount(gone), -1);
    EXPECT_EQ(GetMenuItemCount(nullptr), -1);
    EXPECT_FALSE(DeleteMenu(gone, 0, MF_BYPOSITION));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);

    // For MF_POPUP rows the id field carries a menu handle instead of a command id.
    struct Case {
        const char* what;
        UINT flags;
        UINT_PTR id;
        LPCWSTR text;
        bool intoSubMenu = false;
    };
    // The last row appends the root to its own sub-menu, which would close a cycle because the
    // root already holds that sub-menu.
    const Case cases[] = {
        {"string item without text", MF_STRING, 1, nullptr},
        {"unknown flags", 0x0008, 1, L"x"},
        {"pop-up of a destroyed menu", MF_POPUP, reinterpret_cast<UINT_PTR>(gone), L"x"},
        {"pop-up of the menu itself", MF_POPUP, reinterpret_cast<UINT_PTR>(menu), L"x"},
        {"pop-up of a menu holding it", MF_POPUP, reinterpret_cast<UINT_PTR>(menu), L"x", true},
    };
    for (const Case& c : cases) {
        // Reset for each row, so the error left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(AppendMenuW(c.intoSubMenu ? sub : menu, c.flags, c.id, c.text)) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
    }
    EXPECT_EQ(GetMenuItemCount(menu), 4) << "refused appends add nothing";
}

} // namespace
