// Pop-up menus tracked headless: the responder's choice, what it sees, and what tracking does to the
// owner and the capture.
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testing_support::WindowFixture;

// Runs TrackPopupMenu and TrackPopupMenuEx without a screen: a scoped responder callback stands in
// for the user and returns the id of the chosen item. A fixture builds one menu tree and an owner
// window for each test, then empties the message log and the list of recorded calls. Tests install
// a responder, track the menu, and compare the returned id with the recorded call, the request the
// responder was handed, or the messages in the log. The responder must be installed before
// tracking starts, because it is asked during the call.
constexpr UINT kFlags = TPM_RETURNCMD | TPM_NONOTIFY;

// "Zoom &In" (100), checked "Zoom &Out" (101), grayed "&Reset" (102), separator, pop-up "&More" with
// "&Deep" (103).
class PopupMenuTest : public WindowFixture {
protected:
    // The live menu count is taken before either menu is created, so that TearDown can compare
    // against it. The log is cleared last, so messages caused by creating the owner do not count
    // in a test.
    void SetUp() override
    {
        WindowFixture::SetUp();
        liveMenus_ = platform::LiveMenuCount();
        platform::ClearPopupMenuCalls();
        owner = Popup({0, 0, 200, 200});
        menu = CreatePopupMenu();
        // Once appended with MF_POPUP the sub-menu belongs to `menu`. Destroying `menu` destroys
        // it too, so no handle to it is kept.
        const HMENU more = CreatePopupMenu();
        ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 100, L"Zoom &In"));
        ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_CHECKED, 101, L"Zoom &Out"));
        ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, L"&Reset"));
        ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
        ASSERT_TRUE(AppendMenuW(more, MF_STRING, 103, L"&Deep"));
        ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), L"&More"));
        log.Clear();
    }
    // The menu is destroyed before the count is compared, otherwise the fixture's own two menus
    // would be reported as leaks.
    void TearDown() override
    {
        DestroyMenu(menu);
        EXPECT_EQ(platform::LiveMenuCount(), liveMenus_) << "a menu leaked";
        WindowFixture::TearDown();
    }

    HWND owner = nullptr;
    HMENU menu = nullptr;

private:
    std::size_t liveMenus_ = 0;
};

TEST_F(PopupMenuTest, TheResponderChoosesAnEnabledItem)
{
    struct Case {
        const char* what;
        std::optional<platform::PopupMenuResponder> responder; // none: no responder installed
        UINT expected;
        // Tells a refused grayed item from the other cases that yield 0, which the return value
        // alone cannot do.
        bool grayedChosen;
    };
    // Texts are matched with the mnemonic mark removed: "Zoom In" finds item 100, while "Zoom &In"
    // finds nothing. Ids 101 and 103 show that a check mark or a deeper level is no obstacle. An
    // id that no item has, such as 999, ends as 0, the same as a dismissal.
    const Case cases[] = {
        {"by its text without the mark", platform::ChooseMenuItem(L"Zoom In"), 100, false},
        {"a checked item", platform::ChooseMenuItem(L"Zoom Out"), 101, false},
        {"in a sub-menu", platform::ChooseMenuItem(L"Deep"), 103, false},
        {"a grayed item", platform::ChooseMenuItem(L"Reset"), 0, true},
        {"no such text", platform::ChooseMenuItem(L"Zoom &In"), 0, false},
        {"an id of no item", [](const platform::PopupMenuRequest&) { return 999u; }, 0, false},
        {"dismissed", [](const platform::PopupMenuRequest&) { return 0u; }, 0, false},
        {"no responder", std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        // Without this the list would grow from case to case, and the size check below would fail
        // on the second one.
        platform::ClearPopupMenuCalls();
        // An empty responder stands for none installed. The scope ends with each pass of the loop,
        // so one case's choice cannot answer for the next.
        platform::ScopedPopupMenuResponder scoped(c.responder.value_or(platform::PopupMenuResponder{}));
        EXPECT_EQ(TrackPopupMenuEx(menu, kFlags, 30, 40, owner, nullptr), static_cast<BOOL>(c.expected)) << c.what;
        const auto calls = platform::PopupMenuCalls();
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].result, c.expected) << c.what;
        EXPECT_EQ(calls[0].grayedChosen, c.grayedChosen) << c.what;
    }
    EXPECT_TRUE(log.Entries().empty()) << "the owner hears nothing, no WM_COMMAND either";
}

TEST_F(PopupMenuTest, TheResponderSeesOwnerPointFlagsAndItems)
{
    std::optional<platform::PopupMenuRequest> seen;
    platform::ScopedPopupMenuResponder scoped([&](const platform::PopupMenuRequest& request) {
        // The request is copied out so it can be checked after tracking has returned; returning 0
        // dismisses the menu.
        seen = request;
        return 0u;
    });
    ASSERT_EQ(TrackPopupMenu(menu, kFlags | TPM_RIGHTBUTTON, 30, 40, 0, owner, nullptr), FALSE);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->owner, owner);
    EXPECT_EQ(seen->point.x, 30);
    EXPECT_EQ(seen->point.y, 40);
    // TPM_RETURNCMD 0x100, TPM_NONOTIFY 0x80 and TPM_RIGHTBUTTON 0x02 add up to 0x182, so the
    // flags arrive unmodified.
    EXPECT_EQ(seen->flags, 0x182u);
    // The separator counts as an item, and "&Deep" is nested under the fifth one rather than
    // listed here. The checks by index below depend on this size.
    ASSERT_EQ(seen->items.size(), 5u);
    EXPECT_EQ(seen->items[0].text, L"Zoom &In");
    EXPECT_EQ(seen->items[0].id, 100u);
    EXPECT_TRUE(seen->items[1].checked);
    EXPECT_FALSE(seen->items[1].grayed);
    EXPECT_TRUE(seen->items[2].grayed);
    EXPECT_EQ(seen->items[3].kind, MF_SEPARATOR);
    EXPECT_EQ(seen->items[4].kind, MF_POPUP);
    ASSERT_EQ(seen->items[4].items.size(), 1u);
    EXPECT_EQ(seen->items[4].items[0].id, 103u);
}

TEST_F(PopupMenuTest, ItemImagesReachTheResponderAndBadCallsFail)
{
    const HBITMAP in = CreateBitmap(16, 16, 1, 32, nullptr);
    const HBITMAP deep = CreateBitmap(16, 16, 1, 32, nullptr);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // The mask limits the call to hbmpItem, so the text, id and state given in SetUp stay as they
    // were.
    info.fMask = MIIM_BITMAP;
    info.hbmpItem = in;
    ASSERT_TRUE(SetMenuItemInfoW(menu, 0, TRUE, &info));
    info.hbmpItem = deep;
    ASSERT_TRUE(SetMenuItemInfoW(menu, 103, FALSE, &info)) << "by command, inside the sub-menu";
    struct Bad {
        const char* what;
        HMENU menu;
        UINT item;
        BOOL byPosition;
        UINT size, mask;
        DWORD error;
    };
    const Bad bad[] = {
        {"no such position", menu, 9, TRUE, sizeof info, MIIM_BITMAP, ERROR_MENU_ITEM_NOT_FOUND},
        {"no such command", menu, 999, FALSE, sizeof info, MIIM_BITMAP, ERROR_MENU_ITEM_NOT_FOUND},
        {"a size of another structure", menu, 0, TRUE, 12, MIIM_BITMAP, ERROR_INVALID_PARAMETER},
        {"another part of the item", menu, 0, TRUE, sizeof info, 0x0040, ERROR_INVALID_PARAMETER},
        {"a dead menu", reinterpret_cast<HMENU>(0x7777), 0, TRUE, sizeof info, MIIM_BITMAP, ERROR_INVALID_MENU_HANDLE},
    };
    for (const Bad& b : bad) {
        // The copy still carries the `deep` bitmap. If a rejected call on item 0 took effect after
        // all, the later check that item 0 shows `in` would fail. Positions run from 0 to 4, so 9
        // is past the end.
        MENUITEMINFOW wrong = info;
        wrong.cbSize = b.size;
        wrong.fMask = b.mask;
        SetLastError(0);
        EXPECT_FALSE(SetMenuItemInfoW(b.menu, b.item, b.byPosition, &wrong)) << b.what;
        EXPECT_EQ(GetLastError(), b.error) << b.what;
    }
    std::optional<platform::PopupMenuRequest> seen;
    platform::ScopedPopupMenuResponder scoped([&](const platform::PopupMenuRequest& request) {
        seen = request;
        return 0u;
    });
    TrackPopupMenu(menu, kFlags, 0, 0, 0, owner, nullptr);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->items[0].image, in);
    EXPECT_EQ(seen->items[1].image, nullptr);
    EXPECT_EQ(seen->items[4].items[0].image, deep);
    // The test created the bitmaps and deletes them itself, after the last comparison of their
    // handles.
    DeleteObject(in);
    DeleteObject(deep);
}

TEST_F(PopupMenuTest, TheCaptureWindowIsToldToCancelBeforeTheMenuOpens)
{
    const HWND child = Child(owner, {10, 10, 50, 50});
    SetCapture(child);
    // Drops what creating the child and taking the capture have logged, leaving only the messages
    // of tracking.
    log.Clear();
    // Starts as the child, so a null afterwards proves both that the responder ran and that the
    // capture was gone by then.
    HWND captureSeen = child;
    platform::ScopedPopupMenuResponder scoped([&](const platform::PopupMenuRequest&) {
        captureSeen = GetCapture();
        return 0u;
    });
    TrackPopupMenuEx(menu, kFlags, 0, 0, owner, nullptr);
    EXPECT_EQ(log.Sequence({WM_CANCELMODE, WM_CAPTURECHANGED}),
              (std::vector<std::pair<HWND, UINT>>{{child, WM_CANCELMODE}, {child, WM_CAPTURECHANGED}}));
    EXPECT_EQ(captureSeen, nullptr);
}

TEST_F(PopupMenuTest, OtherFlagsAndBadHandlesFail)
{
    // This responder would choose an enabled item, so a zero result below comes from the refused
    // call and not from a dismissal.
    platform::ScopedPopupMenuResponder scoped(platform::ChooseMenuItem(L"Zoom In"));
    // Both flags are required together, so either one alone fails, and an extra bit such as 0x0004
    // is refused even when both are present.
    for (UINT flags : {0u, static_cast<UINT>(TPM_RETURNCMD), static_cast<UINT>(TPM_NONOTIFY), kFlags | 0x0004u}) {
        SetLastError(0);
        EXPECT_FALSE(TrackPopupMenuEx(menu, flags, 0, 0, owner, nullptr)) << flags;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS) << flags;
    }
    const HMENU gone = CreatePopupMenu();
    DestroyMenu(gone);
    // This call and the next each have a single bad handle, so the error code shows which argument
    // was rejected.
    EXPECT_FALSE(TrackPopupMenuEx(gone, kFlags, 0, 0, owner, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(TrackPopupMenuEx(menu, kFlags, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_TRUE(platform::PopupMenuCalls().empty()) << "failed calls ask no responder";
}

} // namespace
