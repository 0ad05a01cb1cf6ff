/*
 * Drives the standard combo box in its list-only and editable forms and checks selection, field
 * text, geometry and the order of the notices sent to the parent. Combo builds a filled box in the
 * fixture's parent, input reaches it as messages, clicks or keys, and Notices reads the CBN_ codes
 * back from the shared log. User actions notify while selection messages do not, so tests set up a
 * state by message and then act by mouse or keyboard. Log handlers stand in for the parent where a
 * test needs its answer, as for owner drawing.
 */
#include "tests/platform/ctl/ControlFixture.h"

using testing_support::ControlFixture;

namespace {

// Every combo box here has this id, so Notices(kId) mixes the notices of all boxes made in a test
// unless the log is cleared between them.
constexpr int kId = 1008;

class ComboBoxTest : public ControlFixture {
protected:
    // Makes a box of 150 by 120 and adds the items in the given order, so an item's index is its
    // place in the list. The 120 pixels cover the box and its open list together, not the closed
    // box.
    HWND Combo(DWORD style, std::initializer_list<const wchar_t*> items = {L"Dog (large)", L"Dog (small)",
                                                                           L"Guinea pig", L"Human", L"Mouse"})
    {
        const HWND combo = Control(L"ComboBox", style | WS_VSCROLL, RECT{10, 10, 160, 130}, kId);
        for (const wchar_t* item : items)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        return combo;
    }
    // The screen point of item index in the open list.
    static POINT ItemPoint(HWND combo, int index)
    {
        RECT box{};
        GetWindowRect(combo, &box);
        const int height = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
        const int top = static_cast<int>(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
        // The list opens right below the box with a one pixel frame. With items 20 high and the
        // list at its top, index 2 lies at bottom + 1 + 40 + 10, the middle of its row. The point
        // is useful only for an item scrolled into view.
        return POINT{box.left + 10, box.bottom + 1 + (index - top) * height + height / 2};
    }
    static LRESULT Selection(HWND combo) { return SendMessageW(combo, CB_GETCURSEL, 0, 0); }
    static bool Dropped(HWND combo) { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
};

TEST_F(ComboBoxTest, ChoosingAnItemByClickNotifiesInOrder)
{
    const HWND combo = Combo(CBS_DROPDOWNLIST);
    platform::Click(Centre(combo));
    ASSERT_TRUE(Dropped(combo)) << "the release of the opening click leaves the list open";
    EXPECT_EQ(Notices(kId), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN})) << "the press focused the box";
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_NE(SendMessageW(combo, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0) << "Enter and Escape work the open list";
    // Drops the focus and opening notices, so the comparison below starts with the choice itself.
    log.Clear();

    platform::Click(ItemPoint(combo, 2));

    EXPECT_FALSE(Dropped(combo));
    EXPECT_EQ(Selection(combo), 2);
    EXPECT_EQ(Text(combo), L"Guinea pig");
    // The new selection is announced first, then the acceptance, and the closing last. The open
    // list holds the mouse capture, which has to be free again afterwards.
    EXPECT_EQ(Notices(kId), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, ClickOutsideTheOpenListCancels)
{
    const HWND combo = Combo(CBS_DROPDOWNLIST);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    platform::Click(Centre(combo));
    log.Clear();
    // (350, 250) is inside the 400 by 300 parent but right of the box and below its list, so the
    // click hits neither. Cancelling sends CBN_SELENDCANCEL in place of the change and acceptance
    // notices.
    platform::Click(ScreenPoint(parent_, 350, 250));
    EXPECT_FALSE(Dropped(combo));
    EXPECT_EQ(Selection(combo), 1);
    EXPECT_EQ(Notices(kId), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, KeysMoveAClosedSelectionAndWorkTheOpenList)
{
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        LRESULT selection;
        std::vector<WORD> notices;
        bool dropped;
    };
    // On a closed list each key that moves the selection notifies at once: 0, 1, 2 and back to 1
    // gives three CBN_SELCHANGE. In an open list the arrows move just the highlight, so two Downs
    // and Enter give a single one, and Escape gives none.
    const Case cases[] = {
        {"arrows on a closed list", {VK_DOWN, VK_DOWN, VK_UP}, 1, {CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE}, false},
        {"End, then Down past the last does nothing", {VK_END, VK_DOWN}, 4, {CBN_SELCHANGE}, false},
        {"F4 opens", {VK_F4}, 0, {CBN_DROPDOWN}, true},
        {"arrows in the open list, Enter takes",
         {VK_F4, VK_DOWN, VK_DOWN, VK_RETURN},
         2,
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP},
         false},
        {"Escape leaves the selection",
         {VK_F4, VK_DOWN, VK_ESCAPE},
         0,
         {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP},
         false},
    };
    for (const Case& c : cases) {
        const HWND combo = Combo(CBS_DROPDOWNLIST);
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        SetFocus(combo);
        // SetFocus sends CBN_SETFOCUS, so the log is cleared after it and before the keys.
        log.Clear();
        for (UINT key : c.keys)
            platform::PressKey(key);
        EXPECT_EQ(Selection(combo), c.selection) << c.what;
        EXPECT_EQ(Notices(kId), c.notices) << c.what;
        EXPECT_EQ(Dropped(combo), c.dropped) << c.what;
        DestroyWindow(combo);
    }
}

TEST_F(ComboBoxTest, DropDownFieldTakesTheItemTextAfterTheSelectionNotice)
{
    const HWND combo = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    // This text matches no item and nothing is selected, so the Down key below moves to index 0.
    SetWindowTextW(combo, L"Custom");
    std::wstring seenInHandler;
    // The handler runs inside the key press, while the box waits for the notice to return. It
    // therefore sees the old text, and whatever it writes is replaced by the item's text
    // afterwards.
    log.On(WM_COMMAND, [&](HWND, UINT, WPARAM wp, LPARAM lp) {
        if (HIWORD(wp) == CBN_SELCHANGE) {
            seenInHandler = Text(reinterpret_cast<HWND>(lp));
            SetWindowTextW(reinterpret_cast<HWND>(lp), L"Put back"); // what a handler may try
        }
        return 0;
    });
    SetFocus(combo);
    platform::PressKey(VK_DOWN);
    EXPECT_EQ(seenInHandler, L"Custom") << "the handler sees the old text";
    EXPECT_EQ(Text(combo), L"Dog (large)") << "the field follows once the notice has returned";
    EXPECT_EQ(Selection(combo), 0);
}

TEST_F(ComboBoxTest, DropDownFieldPassesTheListKeysToTheBox)
{
    const HWND combo = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    SetFocus(combo);
    // In this style the focus goes to a child edit, which therefore receives the keys. F4, the
    // arrows and Enter have to get from there to the box, or the list would not open or close.
    EXPECT_NE(GetFocus(), combo) << "the field's edit has the focus";
    EXPECT_TRUE(IsChild(combo, GetFocus()));
    log.Clear();
    platform::PressKey(VK_F4);
    ASSERT_TRUE(Dropped(combo));
    platform::PressKey(VK_DOWN);
    platform::PressKey(VK_DOWN);
    platform::PressKey(VK_RETURN);
    EXPECT_FALSE(Dropped(combo));
    // Nothing was selected at the start, so the first Down reaches index 0 and the second index 1.
    EXPECT_EQ(Selection(combo), 1);
    EXPECT_EQ(Text(combo), L"Dog (small)");
    EXPECT_EQ(Notices(kId), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, DropDownTypingNotifiesEditChangeAndHonoursTheLimit)
{
    const HWND combo = Combo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    // With a limit of 4, "Rabbit" stops at "Rabb". The two refused characters change nothing and
    // so send no CBN_EDITCHANGE.
    EXPECT_EQ(SendMessageW(combo, CB_LIMITTEXT, 4, 0), TRUE);
    SetWindowTextW(combo, L"");
    log.Clear();
    SetFocus(combo);
    platform::TypeText(L"Rabbit");
    EXPECT_EQ(Text(combo), L"Rabb");
    // Counts over the whole log on each call, so an unchanged total shows that nothing was added
    // since the last count.
    const auto edits = [this] {
        const std::vector<WORD> notices = Notices(kId);
        return std::count(notices.begin(), notices.end(), CBN_EDITCHANGE);
    };
    EXPECT_EQ(edits(), 4);
    SetWindowTextW(combo, L"Rat");
    EXPECT_EQ(edits(), 4) << "setting the text is no edit";
    SetFocus(parent_);
    EXPECT_EQ(Notices(kId).back(), CBN_KILLFOCUS);
    EXPECT_EQ(SendMessageW(Combo(CBS_DROPDOWNLIST), CB_LIMITTEXT, 4, 0), CB_ERR) << "no field to limit";
}

TEST_F(ComboBoxTest, ItemMessages)
{
    const HWND combo = Combo(CBS_DROPDOWNLIST, {L"Bazett", L"Framingham", L"Fridericia"});
    wchar_t buffer[64] = {};
    struct Case {
        const char* what;
        UINT message;
        WPARAM wp;
        LPARAM lp;
        LRESULT answer;
    };
    // The rows run in order on one box and build on each other: item data is set before it is
    // read, a selection is made before a miss must leave it alone, and the reset comes last.
    // Searches begin after the index in wParam, and -1 starts at the top. After index 2 the search
    // for "fr" wraps, passes Bazett at 0 and finds Framingham at 1.
    const Case cases[] = {
        {"count", CB_GETCOUNT, 0, 0, 3},
        {"text length", CB_GETLBTEXTLEN, 1, 0, 10},
        {"text length of a bad index", CB_GETLBTEXTLEN, 3, 0, CB_ERR},
        {"text", CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer), 10},
        {"set item data", CB_SETITEMDATA, 1, 6, TRUE},
        {"item data", CB_GETITEMDATA, 1, 0, 6},
        {"item data of a bad index", CB_GETITEMDATA, 7, 0, CB_ERR},
        {"exact, ignoring case", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"fridericia"),
         2},
        {"exact needs the whole text", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Fri"),
         CB_ERR},
        {"prefix", CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"fr"), 1},
        {"prefix after an index wraps", CB_FINDSTRING, 2, reinterpret_cast<LPARAM>(L"fr"), 1},
        {"no selection yet", CB_GETCURSEL, 0, 0, CB_ERR},
        {"select a bad index", CB_SETCURSEL, 5, 0, CB_ERR},
        {"select", CB_SETCURSEL, 1, 0, 1},
        {"select by a prefix that misses", CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Hodge"),
         CB_ERR},
        {"a miss leaves the selection", CB_GETCURSEL, 0, 0, 1},
        {"select by prefix", CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"baz"), 0},
        {"reset", CB_RESETCONTENT, 0, 0, CB_OKAY},
        {"empty after reset", CB_GETCOUNT, 0, 0, 0},
        {"no selection after reset", CB_GETCURSEL, 0, 0, CB_ERR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(combo, c.message, c.wp, c.lp), c.answer) << c.what;
    // CB_GETLBTEXT copied the text during the loop, so it is still here after the reset has
    // emptied the box.
    EXPECT_STREQ(buffer, L"Fridericia");
    EXPECT_TRUE(Notices(kId).empty()) << "messages change the selection without notices";
}

TEST_F(ComboBoxTest, BoxKeepsTheFieldHeightAndTheListTakesTheRest)
{
    const HWND combo = Combo(CBS_DROPDOWNLIST);
    RECT r{};
    GetWindowRect(combo, &r);
    // An index of -1 means the field, while 0 and up mean list items. The closed box is the field
    // plus 6 pixels of frame, so a field of 30 makes it 36.
    const LRESULT field = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(r.bottom - r.top, field + 6) << "the field and its frame, not the 120 pixels asked for";
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 30), CB_OKAY);
    GetWindowRect(combo, &r);
    EXPECT_EQ(r.bottom - r.top, 36);
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, 0, 300), CB_ERR) << "items are at most 255 high";
    SendMessageW(combo, CB_SETITEMHEIGHT, 0, 20);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 20);
    RECT dropped{};
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // Of the 120 pixels, 36 go to the box and 2 to the list's frame. The 82 left hold four whole
    // rows of 20, so the rectangle ends at 118 rather than 120.
    EXPECT_EQ(dropped.bottom - dropped.top, 36 + 4 * 20 + 2) << "120 asked: four items of 20 fit below a 36 box";
}

TEST_F(ComboBoxTest, OwnerDrawMeasuresOncePerHeightAndDrawsTheField)
{
    std::vector<MEASUREITEMSTRUCT> measures;
    std::vector<DRAWITEMSTRUCT> draws;
    // Set before the box is made, because it asks for its heights during creation. The field is
    // asked about with itemID -1 and gets 24, the items get 18.
    log.On(WM_MEASUREITEM, [&](HWND, UINT, WPARAM, LPARAM lp) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        m->itemHeight = m->itemID == static_cast<UINT>(-1) ? 24 : 18;
        measures.push_back(*m);
        return TRUE;
    });
    log.On(WM_DRAWITEM, [&](HWND, UINT, WPARAM, LPARAM lp) {
        draws.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    });
    const HWND combo = Combo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    // A recognisable value on item 3, to show that the item's own data reaches the draw request.
    SendMessageW(combo, CB_SETITEMDATA, 3, 42);
    SendMessageW(combo, CB_SETCURSEL, 3, 0);
    platform::PumpMessages();

    ASSERT_EQ(measures.size(), 2u) << "once for the items, once for the field; adding items measures nothing";
    EXPECT_EQ(measures[0].itemID, 0u);
    EXPECT_EQ(measures[1].itemID, static_cast<UINT>(-1));
    EXPECT_EQ(measures[0].CtlType, ODT_COMBOBOX);
    EXPECT_EQ(measures[0].CtlID, static_cast<UINT>(kId));
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 18);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 24);
    ASSERT_FALSE(draws.empty());
    // The last request reflects the selection made above. This refers into draws, so it must not
    // be used once draws is cleared below.
    const DRAWITEMSTRUCT& field = draws.back();
    EXPECT_EQ(field.itemID, 3u);
    EXPECT_EQ(field.itemData, 42u);
    EXPECT_EQ(field.itemAction, ODA_DRAWENTIRE);
    EXPECT_NE(field.itemState & ODS_COMBOBOXEDIT, 0u);
    EXPECT_EQ(field.itemState & ODS_FOCUS, 0u) << "not focused";
    EXPECT_EQ(field.hwndItem, combo);
    EXPECT_EQ(field.rcItem.bottom - field.rcItem.top, 24);

    draws.clear();
    platform::Click(Centre(combo));
    ASSERT_TRUE(Dropped(combo));
    platform::PumpMessages();
    std::vector<UINT> listed;
    // The field may be drawn again when the list opens. ODS_COMBOBOXEDIT marks those requests, and
    // leaving them out keeps the list's rows.
    for (const DRAWITEMSTRUCT& d : draws)
        if ((d.itemState & ODS_COMBOBOXEDIT) == 0)
            listed.push_back(d.itemID);
    // The box takes 24 + 6 = 30, so 88 pixels remain for rows of 18. Four fit whole, and the fifth
    // item, index 4, is not asked for.
    EXPECT_EQ(listed, (std::vector<UINT>{0, 1, 2, 3})) << "the items that fit 120 - 30 - 2 pixels, drawn by the parent";
    platform::PressKey(VK_ESCAPE);
}

} // namespace
