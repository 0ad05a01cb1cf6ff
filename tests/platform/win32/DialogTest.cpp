// Dialogs from templates: dialog units, fonts, keyboard navigation, modality and broken templates.
#include "tests/platform/win32/DialogTestControls.h"

#include <functional>

using namespace dialog_test;

namespace {

// The dialog procedure of these tests: WM_INITDIALOG and WM_COMMAND go to the test's handlers;
// commands are recorded.
struct Handlers {
    // Called for WM_INITDIALOG; its result becomes the dialog procedure's answer, which decides
    // who sets the first focus. Left empty, the answer is TRUE.
    std::function<INT_PTR(HWND)> init;
    std::vector<int> commands;
    // While true, an IDCANCEL command also ends the dialog with IDCANCEL. Tests that send keys and
    // then read the dialog switch it off, so that Esc is recorded and the dialog stays.
    bool endOnCancel = true;
};
// A dialog procedure is a plain function, so it reaches the running test's handlers through this
// pointer. SetUp sets it and TearDown clears it; while it is null, messages go unhandled.
Handlers* gHandlers = nullptr;

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    if (gHandlers == nullptr)
        return FALSE;
    if (msg == WM_INITDIALOG)
        return gHandlers->init ? gHandlers->init(dialog) : TRUE;
    if (msg == WM_COMMAND) {
        // The low word is the control id. The notification code in the high word is dropped, so a
        // radio button's BN_CLICKED and the IDOK sent for Enter are recorded alike.
        gHandlers->commands.push_back(LOWORD(wp));
        if (LOWORD(wp) == IDCANCEL && gHandlers->endOnCancel)
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

class DialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        gHandlers = &handlers_;
    }
    void TearDown() override
    {
        // Cleared first, so that a message sent while the base fixture cleans up can't reach
        // handlers_, and the pointer doesn't outlive the member it points to.
        gHandlers = nullptr;
        DialogFixture::TearDown();
    }

    // A label, an edit, a group of three auto radio buttons, push button 9, OK (the default) and Cancel.
    static rc::DialogTemplate NavigationTemplate()
    {
        // Template order is the keyboard order. WS_GROUP on 1010 and on 9 bounds the radio group
        // to 1010 to 1012, and 1010 is its one tab stop, so Tab goes from there to 9. The label
        // stands right before the edit, which is how its mnemonic N leads to 1002.
        return Template({
            Item(rc::kStaticClass, 200, SS_LEFT, 60, 7, 30, 8, L"&Name"),
            Item(rc::kEditClass, 1002, WS_TABSTOP | WS_GROUP, 7, 7, 50, 14),
            Item(rc::kButtonClass, 1010, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 7, 30, 50, 10, L"&One"),
            Item(rc::kButtonClass, 1011, BS_AUTORADIOBUTTON, 7, 42, 50, 10, L"&Two"),
            Item(rc::kButtonClass, 1012, BS_AUTORADIOBUTTON, 7, 54, 50, 10, L"T&hree"),
            Push(9, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 100, 7),
            Push(IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 30),
            Push(IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 100, 50),
        });
    }

    Handlers handlers_;
};

TEST_F(DialogTest, DialogUnitsComeFromTheTemplateFont)
{
    // "Test Fixed" 8 pt at 96 dpi: cell 11, width 6; x units by 6/4, y units by 11/8, halves rounded up.
    for (const bool extended : {true, false}) {
        // The template is 447 x 249 units: 447 * 6 / 4 = 670.5 gives 671, and 249 * 11 / 8 =
        // 342.375 gives 342. The button at 7, 7 sized 50 x 14 starts at 10.5, rounded to 11, and
        // 9.625, rounded to 10. It is 75 wide and 19.25, rounded to 19, high, hence 11, 10, 86,
        // 29.
        auto t = Template({Push(100)});
        t.extended = extended;
        const auto bytes = Bytes(t);
        HWND dialog = CreateDialogIndirectParamW(kTestInstance, As(bytes), nullptr, &TestDialogProc, 0);
        ASSERT_NE(dialog, nullptr) << "extended " << extended;
        RECT client{};
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, 671) << "extended " << extended;
        EXPECT_EQ(client.bottom, 342) << "extended " << extended;
        RECT control{};
        GetWindowRect(GetDlgItem(dialog, 100), &control);
        // Maps both corners from screen to client coordinates, since the template places controls
        // relative to the client area.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&control), 2);
        EXPECT_EQ(control, (RECT{11, 10, 86, 29})) << "extended " << extended;
        // The button's edges in dialog units. 57 * 6 / 4 = 85.5 and 21 * 11 / 8 = 28.875, so
        // rounding the edges gives the same rectangle here as rounding position and size.
        RECT units{7, 7, 57, 21};
        ASSERT_TRUE(MapDialogRect(dialog, &units));
        EXPECT_EQ(units, (RECT{11, 10, 86, 29}));
        DestroyWindow(dialog);
    }
}

TEST_F(DialogTest, EveryControlGetsTheTemplateFont)
{
    auto t = Template({Item(rc::kStaticClass, 200, SS_LEFT, 7, 7, 50, 8, L"Label"),
                       Item(rc::kStaticClass, 201, SS_LEFT, 7, 20, 50, 8, L"Other")});
    const auto bytes = Bytes(t);
    HWND dialog = CreateDialogIndirectParamW(kTestInstance, As(bytes), nullptr, &TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    const LRESULT font = SendMessageW(dialog, WM_GETFONT, 0, 0);
    // Without this check a missing font would pass below, since a control that got no font holds 0
    // as well.
    EXPECT_NE(font, 0);
    // StaticProc keeps the handle from WM_SETFONT in GWLP_USERDATA, so reading it back shows which
    // font the control was sent.
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dialog, 200), GWLP_USERDATA), font);
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dialog, 201), GWLP_USERDATA), font);
    DestroyWindow(dialog);

    // Without DS_SETFONT the dialog measures with the system font and sends no WM_SETFONT.
    t.style &= ~DS_SETFONT;
    t.font.reset();
    const auto plain = Bytes(t);
    dialog = CreateDialogIndirectParamW(kTestInstance, As(plain), nullptr, &TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dialog, 200), GWLP_USERDATA), 0);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, KeysMoveAndPressAsTheDialogInterfaceSays)
{
    struct Case {
        const char* what;
        int focus;
        UINT key;
        unsigned modifiers;
        int defId; // 0: leave the template's default
        int expectFocus;
        int expectCommand; // 0: none; a radio button's BN_CLICKED counts
        int expectChecked; // 0: none of the radio buttons
    };
    // For Down from 1010 the next control of the group is 1011. Its click runs ButtonClicked,
    // which unchecks 1010 and 1012, checks 1011 and sends BN_CLICKED, so focus, command and
    // checked button are all 1011.
    const Case cases[] = {
        {"Tab from the last tab stop wraps to the first", IDCANCEL, VK_TAB, platform::kNoModifiers, 0, 1002, 0, 0},
        {"Shift+Tab from the first goes to the last", 1002, VK_TAB, platform::kShift, 0, IDCANCEL, 0, 0},
        {"Tab skips the radio buttons after the group's tab stop", 1010, VK_TAB, platform::kNoModifiers, 0, 9, 0, 0},
        {"Down moves within the group and checks the auto radio", 1010, VK_DOWN, platform::kNoModifiers, 0, 1011, 1011,
         1011},
        {"Up from the first radio wraps to the group's last", 1010, VK_UP, platform::kNoModifiers, 0, 1012, 1012, 1012},
        {"Enter sends the default button set by DM_SETDEFID", 1002, VK_RETURN, platform::kNoModifiers, 9, 1002, 9, 0},
        {"Enter without DM_SETDEFID sends the default push button", 1002, VK_RETURN, platform::kNoModifiers, 0, 1002,
         IDOK, 0},
        {"Enter on a focused push button sends that button", 9, VK_RETURN, platform::kNoModifiers, IDOK, 9, 9, 0},
        {"Esc sends IDCANCEL", 1002, VK_ESCAPE, platform::kNoModifiers, 0, 1002, IDCANCEL, 0},
        {"Alt+mnemonic clicks the radio button", 1002, 'H', platform::kAlt, 0, 1012, 1012, 1012},
        {"Alt+mnemonic of a label focuses the control after it", IDCANCEL, 'N', platform::kAlt, 0, 1002, 0, 0},
        {"a mnemonic without Alt works where the focus takes no characters", 9, 'T', platform::kNoModifiers, 0, 1011,
         1011, 1011},
    };
    const auto bytes = Bytes(NavigationTemplate());
    // Otherwise the Esc case would end the dialog with IDCANCEL, and the modal call below would
    // not return the IDOK it is checked for.
    handlers_.endOnCancel = false;
    for (const Case& c : cases) {
        handlers_.commands.clear();
        int focus = -1;
        int checked = 0;
        // Runs while the modal call below is in progress. Focus and checks have to be read here,
        // before EndDialog, because the dialog is gone once that call returns.
        platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
            HWND dialog = s.Dialog();
            if (c.defId != 0)
                SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(c.defId), 0);
            // With TRUE in lParam, wParam is the handle of the control to focus. Unlike a bare
            // SetFocus, this message lets the dialog update its default push button too.
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, c.focus)), TRUE);
            s.Key(c.key, c.modifiers);
            focus = s.Focus();
            for (int id : {1010, 1011, 1012})
                if (s.IsChecked(id))
                    checked = id;
            handlers_.endOnCancel = true;
            EndDialog(dialog, IDOK);
        });
        EXPECT_EQ(DialogBoxIndirectParamW(kTestInstance, As(bytes), nullptr, &TestDialogProc, 0), IDOK) << c.what;
        handlers_.endOnCancel = false;
        EXPECT_EQ(focus, c.expectFocus) << c.what;
        // The whole list is compared, so a command sent twice fails just as a missing one does.
        EXPECT_EQ(handlers_.commands, c.expectCommand != 0 ? std::vector<int>{c.expectCommand} : std::vector<int>{})
            << c.what;
        EXPECT_EQ(checked, c.expectChecked) << c.what;
    }
}

TEST_F(DialogTest, EnterOnADisabledDefaultButtonSendsNothing)
{
    struct Case {
        const char* what;
        int defId; // 0: the template's default (OK)
        int disabled;
    };
    const Case cases[] = {
        {"the template's default push button disabled", 0, IDOK},
        {"the button set by DM_SETDEFID disabled", 9, 9},
    };
    const auto bytes = Bytes(NavigationTemplate());
    handlers_.endOnCancel = false;
    for (const Case& c : cases) {
        handlers_.commands.clear();
        platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
            HWND dialog = s.Dialog();
            if (c.defId != 0)
                SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(c.defId), 0);
            // Disabled after the default has been chosen, so the dialog still names this button as
            // its default when Enter arrives.
            EnableWindow(GetDlgItem(dialog, c.disabled), FALSE);
            // The focus goes to the edit, since Enter on a focused push button would send that
            // button instead of looking for the default.
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 1002)), TRUE);
            s.Key(VK_RETURN, platform::kNoModifiers);
            EndDialog(dialog, IDOK);
        });
        EXPECT_EQ(DialogBoxIndirectParamW(kTestInstance, As(bytes), nullptr, &TestDialogProc, 0), IDOK) << c.what;
        // In the second case OK is still enabled, yet Enter must not fall back to it.
        EXPECT_EQ(handlers_.commands, std::vector<int>{}) << c.what;
    }
}

TEST_F(DialogTest, InitDialogAnswerDecidesTheFirstFocus)
{
    const auto bytes = Bytes(NavigationTemplate());
    for (const bool answer : {true, false}) {
        // Moves the focus to button 9 before answering. TRUE lets the dialog focus its first tab
        // stop, which passes over the label and gives 1002; FALSE leaves the focus on 9.
        handlers_.init = [answer](HWND dialog) -> INT_PTR {
            SetFocus(GetDlgItem(dialog, 9));
            return answer ? TRUE : FALSE;
        };
        int focus = 0;
        // This responder reads the focus and doesn't call EndDialog. endOnCancel keeps its default
        // here, so an IDCANCEL command can end the dialog.
        platform::ScopedDialogResponder responder([&](platform::DialogSession& s) { focus = s.Focus(); });
        DialogBoxIndirectParamW(kTestInstance, As(bytes), nullptr, &TestDialogProc, 0);
        EXPECT_EQ(focus, answer ? 1002 : 9) << "WM_INITDIALOG answered " << answer;
    }
}

TEST_F(DialogTest, AModelessDialogNavigatesThroughTheApplicationsPreprocessor)
{
    auto t = NavigationTemplate();
    // CreateDialogIndirectParamW shows the window only if the template has this style.
    t.style |= WS_VISIBLE;
    const auto bytes = Bytes(t);
    HWND dialog = CreateDialogIndirectParamW(kTestInstance, As(bytes), nullptr, &TestDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1002));
    // A modeless dialog has no modal loop that turns keys into navigation, so the application's
    // loop has to offer its messages to IsDialogMessageW; true means the message is used up. The
    // previous preprocessor is put back before the dialog is destroyed, because this one holds its
    // handle.
    const platform::MessagePreprocessor previous =
        platform::SetMessagePreprocessor([dialog](MSG& msg) { return IsDialogMessageW(dialog, &msg) != FALSE; });
    platform::PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1010));
    platform::PressKey(VK_ESCAPE);
    EXPECT_EQ(handlers_.commands, std::vector<int>{IDCANCEL});
    // endOnCancel is still true, so Esc has led to EndDialog as well, which must not destroy a
    // modeless dialog.
    EXPECT_TRUE(IsWindow(dialog)) << "a modeless dialog stays until its owner destroys it";
    platform::SetMessagePreprocessor(previous);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, ModalDialogDisablesItsOwnerAndCloseCancels)
{
    HWND owner = Popup({0, 0, 800, 600});
    const auto bytes = Bytes(NavigationTemplate());
    // Starts as true so that the check after the call fails if the responder never ran.
    bool ownerEnabled = true;
    platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
        ownerEnabled = IsWindowEnabled(owner) != FALSE;
        EXPECT_EQ(GetParent(s.Dialog()), owner);
        SendMessageW(s.Dialog(), WM_CLOSE, 0, 0);
        // Lets an IDCANCEL command that WM_CLOSE has posted reach the dialog procedure before the
        // responder returns.
        platform::PumpMessages();
    });
    EXPECT_EQ(DialogBoxIndirectParamW(kTestInstance, As(bytes), owner, &TestDialogProc, 0), IDCANCEL);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(handlers_.commands, std::vector<int>{IDCANCEL});
}

INT_PTR CALLBACK DefIdByMessageResult(HWND dialog, UINT msg, WPARAM, LPARAM)
{
    if (msg != DM_GETDEFID)
        return msg == WM_INITDIALOG ? TRUE : FALSE;
    // TRUE from a dialog procedure only says that the message was handled; the value for the
    // sender is taken from DWLP_MSGRESULT. The low word holds the id and the high word the flag
    // that there is a default. WM_INITDIALOG differs: its return value is the answer itself.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, MAKELONG(9, DC_HASDEFID));
    return TRUE;
}

TEST_F(DialogTest, HandledMessagesAnswerWithTheMessageResult)
{
    const auto bytes = Bytes(NavigationTemplate());
    HWND dialog = CreateDialogIndirectParamW(kTestInstance, As(bytes), nullptr, &DefIdByMessageResult, 0);
    ASSERT_NE(dialog, nullptr);
    // The template's default button is OK, so an answer of 9 shows that the procedure's result was
    // used.
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELONG(9, DC_HASDEFID));
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&DefIdByMessageResult));
    SetWindowLongPtrW(dialog, DWLP_USER, 42);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 42);
    DestroyWindow(dialog);

    HWND plain = Popup({0, 0, 10, 10});
    // 0 is also a valid stored value, so the last error has to tell the refusal from an empty
    // slot.
    EXPECT_EQ(GetWindowLongPtrW(plain, DWLP_USER), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX) << "only dialogs have these values";
}

TEST_F(DialogTest, TemplatesAreReadWithinTheirResourceSize)
{
    const auto bytes = Bytes(Template({Push(IDOK), Item(rc::kStaticClass, 200, SS_LEFT, 7, 30, 50, 8, L"Label")}));
    const std::size_t cuts[] = {
        10,               // inside the header
        bytes.size() / 2, // inside the first item
        bytes.size() - 3, // inside the last item's text
    };
    for (const std::size_t cut : cuts) {
        // The data pointer still leads to the complete template and only the size is cut. A reader
        // that ignored the size would find valid bytes and create the dialog, so a failure shows
        // that the limit is kept.
        const platform::ResourceEntry entry{{nullptr, 5}, {nullptr, 4711}, 0x0409, bytes.data(),
                                            static_cast<DWORD>(cut)};
        const platform::ResourceTable table{"truncated dialog", &entry, 1, true};
        platform::RegisterResourceTable(table);
        // -1 reports that no dialog could be made, which keeps it apart from results passed to
        // EndDialog; the modeless call reports the same with a null handle.
        EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4711), nullptr, &TestDialogProc, 0), -1) << cut;
        EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(4711), nullptr, &TestDialogProc, 0), nullptr) << cut;
        // The next round registers id 4711 again with another size, so this table has to go first.
        platform::UnregisterResourceTable(table);
    }
    const platform::ResourceEntry whole{{nullptr, 5}, {nullptr, 4711}, 0x0409, bytes.data(),
                                        static_cast<DWORD>(bytes.size())};
    const platform::ResourceTable table{"whole dialog", &whole, 1, true};
    platform::RegisterResourceTable(table);
    // The counterpart of the cuts: the same bytes at full size make a dialog, so the failures
    // above come from the size alone. No responder is set, and the expected result is that of a
    // cancelled dialog.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4711), nullptr, &TestDialogProc, 0), IDCANCEL);
    platform::UnregisterResourceTable(table);
}

} // namespace
