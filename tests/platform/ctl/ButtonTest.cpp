/*
 * Drives the standard button through messages and simulated mouse and keyboard input, then checks
 * its state and what its parent was told. Buttons are made as children of the fixture's parent
 * window, whose log records the WM_COMMAND notices that Notices reads back by control id. Tests
 * that make several buttons depend on the order of making, since it decides which radio buttons
 * share a group. Where a test is about one action, the log is cleared just before it or the button
 * is new, so older notices do not count.
 */
#include "tests/platform/ctl/ControlFixture.h"

using testing_support::ControlFixture;

namespace {

class ButtonTest : public ControlFixture {
protected:
    HWND Button(DWORD style, RECT rect, int id, const wchar_t* text = L"Button")
    {
        // Each new window goes on top, so the order of making is the order of the groups, as in a dialog.
        return Control(L"Button", style, rect, id, text);
    }
    // The result is cast to WPARAM because that is the type in which BM_SETCHECK takes a check, so
    // states compare without a change of type.
    static WPARAM Check(HWND button) { return static_cast<WPARAM>(SendMessageW(button, BM_GETCHECK, 0, 0)); }
};

TEST_F(ButtonTest, ClickNotifiesAndTheAutoKindsChangeTheirCheck)
{
    struct Case {
        const char* what;
        DWORD style;
        WPARAM checkBefore;
        WPARAM checkAfter;
    };
    // Only the auto kinds change their own check. The plain check box and radio button just notify
    // and leave the change to the parent, so their state is the same before and after.
    const Case cases[] = {
        {"push button", BS_PUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED},
        {"default push button", BS_DEFPUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED},
        {"check box keeps its check", BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED},
        {"auto check box checks", BS_AUTOCHECKBOX, BST_UNCHECKED, BST_CHECKED},
        {"auto check box unchecks", BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
        {"radio button keeps its check", BS_RADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED},
        {"auto radio button checks", BS_AUTORADIOBUTTON, BST_UNCHECKED, BST_CHECKED},
        {"auto radio button stays checked", BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
        {"a subclass-painted type", 0x0E, BST_UNCHECKED, BST_UNCHECKED},
    };
    int id = 100;
    for (const Case& c : cases) {
        // WS_GROUP makes each button a group of its own, and a fresh id keeps its notices apart
        // from those of the cases before.
        const HWND button = Button(c.style | WS_GROUP, RECT{10, 10, 110, 34}, ++id);
        SendMessageW(button, BM_SETCHECK, c.checkBefore, 0);
        // Cleared after the check is set, so the list compared below holds the click's notices
        // alone.
        log.Clear();
        SendMessageW(button, BM_CLICK, 0, 0);
        EXPECT_EQ(Notices(id), std::vector<WORD>{BN_CLICKED}) << c.what;
        EXPECT_EQ(Check(button), c.checkAfter) << c.what;
        DestroyWindow(button);
    }
}

TEST_F(ButtonTest, DisabledButtonTakesNoClick)
{
    const HWND check = Button(BS_AUTOCHECKBOX | WS_DISABLED, RECT{10, 10, 110, 34}, 3);
    // Both ways to click are tried, the message and the real mouse, because a disabled button has
    // to refuse each of them.
    SendMessageW(check, BM_CLICK, 0, 0);
    platform::Click(Centre(check));
    EXPECT_TRUE(Notices(3).empty());
    EXPECT_EQ(Check(check), BST_UNCHECKED);
}

TEST_F(ButtonTest, AutoRadioUnchecksTheOthersOfItsGroupOnly)
{
    // WS_GROUP starts a group that runs until the next control with that style. So a, b and plain
    // form one group, and other begins the second.
    const HWND a = Button(BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 10, 110, 30}, 1);
    const HWND b = Button(BS_AUTORADIOBUTTON, RECT{10, 40, 110, 60}, 2);
    const HWND plain = Button(BS_RADIOBUTTON, RECT{10, 70, 110, 90}, 3);
    const HWND other = Button(BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 100, 110, 120}, 4);
    // BM_SETCHECK sets one button without touching its neighbours, so a and plain can both be
    // checked here. The click on b then has two checks to clear.
    SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(plain, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);

    platform::Click(Centre(b));

    EXPECT_EQ(Check(a), BST_UNCHECKED);
    EXPECT_EQ(Check(b), BST_CHECKED);
    EXPECT_EQ(Check(plain), BST_UNCHECKED) << "any radio button of the group";
    EXPECT_EQ(Check(other), BST_CHECKED) << "the next group";
    EXPECT_EQ(Notices(2), std::vector<WORD>{BN_CLICKED});
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(ButtonTest, PressShowsPushedAndOnlyAReleaseOverTheButtonClicks)
{
    const HWND button = Button(BS_PUSHBUTTON, RECT{10, 10, 110, 34}, 7);
    // The press alone gives the button the focus and the pushed look. BN_CLICKED has to wait for
    // the release.
    platform::MouseDown(platform::MouseButton::Left, Centre(button));
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    // The button is 100 by 24, so client point (200, 200) is well outside. Its mouse capture still
    // brings it the move and the release, and the release must give the capture up.
    platform::MouseMoveTo(ScreenPoint(button, 200, 200));
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "pushed only while over it";
    platform::MouseUp(platform::MouseButton::Left, ScreenPoint(button, 200, 200));
    EXPECT_TRUE(Notices(7).empty());
    EXPECT_EQ(GetCapture(), nullptr);

    platform::Click(Centre(button));
    EXPECT_EQ(Notices(7), std::vector<WORD>{BN_CLICKED});
    // The focus is still on the button after the click. The log was not cleared in between, so the
    // space bar's notice is the second in the list.
    platform::PressKey(VK_SPACE);
    EXPECT_EQ(Notices(7), (std::vector<WORD>{BN_CLICKED, BN_CLICKED})) << "the space bar clicks the focused button";
}

TEST_F(ButtonTest, DialogCodesByType)
{
    struct Case {
        const char* what;
        DWORD style;
        LRESULT code;
    };
    // A dialog reads these codes to find which push button can carry the default look. Check
    // boxes, radio buttons and the 0x0E type report neither default code, so it leaves their style
    // alone.
    const Case cases[] = {
        {"push", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"default push", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {"check box", BS_AUTOCHECKBOX, DLGC_BUTTON},
        {"radio", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {"group box", BS_GROUPBOX, DLGC_STATIC},
        {"subclass-painted: never restyled as default", 0x0E, DLGC_BUTTON},
    };
    for (const Case& c : cases) {
        const HWND button = Button(c.style, RECT{10, 10, 110, 34}, 9);
        EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), c.code) << c.what;
        DestroyWindow(button);
    }
}

TEST_F(ButtonTest, SetStyleSwitchesTheDefaultLookAndKeepsTheOtherBits)
{
    const HWND button = Button(BS_DEFPUSHBUTTON | WS_TABSTOP, RECT{10, 10, 110, 34}, 1);
    // wParam carries the new button type and TRUE asks for a repaint. WS_TABSTOP lies outside the
    // type bits and has to survive the change.
    SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    EXPECT_NE(GetWindowLongW(button, GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(ButtonTest, SubclassPaintedTypeDrawsNothingAndOwnerDrawAsksTheParent)
{
    std::vector<DRAWITEMSTRUCT> draws;
    log.On(WM_DRAWITEM, [&](HWND, UINT, WPARAM, LPARAM lp) {
        // The structure is copied because the pointer in lParam is good only while the message is
        // handled.
        draws.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    });
    // Taken before any button exists, as the reference for the bare parent. (60, 22) is the centre
    // of the first button's rectangle.
    const COLORREF before = platform::PixelAt(parent_, 60, 22);
    Button(0x0E, RECT{10, 10, 110, 34}, 5);
    const HWND owner = Button(BS_OWNERDRAW, RECT{10, 50, 110, 74}, 6);
    // The empty text keeps letters away from (60, 102), the centre of this button, where its face
    // colour is sampled.
    Button(BS_PUSHBUTTON, RECT{10, 90, 110, 114}, 8, L"");
    platform::PumpMessages();

    EXPECT_EQ(platform::PixelAt(parent_, 60, 22), before) << "the 0x0E button painted nothing";
    EXPECT_EQ(platform::PixelAt(parent_, 60, 102), GetSysColor(COLOR_BTNFACE)) << "a push button's face";
    ASSERT_EQ(draws.size(), 1u) << "only the owner-drawn button asks";
    EXPECT_EQ(draws[0].CtlType, ODT_BUTTON);
    EXPECT_EQ(draws[0].CtlID, 6u);
    EXPECT_EQ(draws[0].hwndItem, owner);
    EXPECT_EQ(draws[0].itemAction, ODA_DRAWENTIRE);
}

} // namespace
