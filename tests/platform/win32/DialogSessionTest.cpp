// Modal dialogs driven by a responder: actions through the input path, refusals, timers, message
// boxes, nested dialogs, the end of a session, and dialog scripts.
#include "tests/platform/win32/DialogTestControls.h"

#include <functional>
#include <variant>

using namespace dialog_test;

namespace {

// What the dialog procedures saw during a test. Nested dialogs and repeated runs within one test
// all write into the same recorder, in the order their messages arrive.
struct Recorder {
    std::vector<std::pair<int, WORD>> commands; // id, notification
    int timerTicks = 0;
    std::function<void(HWND, int)> onCommand;
};
// A dialog procedure is a plain function without access to the fixture, so SetUp points this at
// the fixture's recorder. It is null outside a test, which is why each use checks it.
Recorder* gRecorder = nullptr;

// Records commands and timer ticks; IDOK and IDCANCEL end the dialog; the test adds more through onCommand.
INT_PTR CALLBACK SessionDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    // The timer that WaitFiresTheDialogTimerOncePerPeriod counts: id 7 with a period of 100 ms,
    // started in each dialog that uses this procedure.
    case WM_INITDIALOG: SetTimer(dialog, 7, 100, nullptr); return TRUE;
    case WM_TIMER:
        if (gRecorder != nullptr && wp == 7)
            ++gRecorder->timerTicks;
        return TRUE;
    case WM_COMMAND:
        if (gRecorder != nullptr) {
            // The low word is the control id and the high word its notification, 0 for a button
            // click. The entry is added before onCommand runs, so commands of a nested dialog
            // opened there come after the one that opened it.
            gRecorder->commands.emplace_back(LOWORD(wp), HIWORD(wp));
            if (gRecorder->onCommand)
                gRecorder->onCommand(dialog, LOWORD(wp));
        }
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
            EndDialog(dialog, LOWORD(wp));
        return TRUE;
    default: return FALSE;
    }
}

// Adds the items in the order given, so Keyboard is 0, Mouse 1 and Pen 2, the indexes the tests
// compare with. Every message, WM_INITDIALOG included, still goes on to SessionDialogProc, which
// sets the timer and ends the dialog.
INT_PTR CALLBACK FillComboProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG)
        for (const wchar_t* item : {L"Keyboard", L"Mouse", L"Pen"})
            SendDlgItemMessageW(dialog, 1008, kCbAddString, 0, reinterpret_cast<LPARAM>(item));
    return SessionDialogProc(dialog, msg, wp, lp);
}

class DialogSessionTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        gRecorder = &recorder_;
    }
    void TearDown() override
    {
        // Cleared before the base class cleans up, so that messages sent to a dialog procedure
        // from then on are not recorded.
        gRecorder = nullptr;
        DialogFixture::TearDown();
    }

    // An ES_NUMBER edit, a plain edit, a check box, a disabled button 5, a hidden button 6, a combo, OK, Cancel.
    static rc::DialogTemplate Form(const wchar_t* caption = L"Settings")
    {
        auto t = Template({
            Item(rc::kEditClass, 1001, ES_NUMBER | WS_TABSTOP, 7, 7, 50, 14),
            Item(rc::kEditClass, 1002, WS_TABSTOP, 7, 25, 50, 14),
            Item(rc::kButtonClass, 1010, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 45, 50, 10, L"Filter"),
            Item(rc::kButtonClass, 5, BS_PUSHBUTTON | WS_DISABLED, 7, 60, 50, 14, L"Disabled"),
            Item(rc::kButtonClass, 4, BS_PUSHBUTTON, 70, 60, 50, 14, L"More"),
            Item(rc::kComboBoxClass, 1008, CBS_DROPDOWNLIST | WS_TABSTOP, 70, 7, 60, 14),
            Push(IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 200, 7),
            Push(IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 200, 25),
        });
        // This button is added last so that back() reaches it. Its visible style is taken away
        // afterwards, which makes it the control the "hidden" refusal needs.
        t.items.push_back(Item(rc::kButtonClass, 6, BS_PUSHBUTTON, 70, 80, 50, 14, L"Hidden"));
        t.items.back().style &= ~WS_VISIBLE;
        t.caption = caption;
        return t;
    }

    // Returns when the dialog has ended, with the value given to EndDialog. The responder must
    // therefore be installed before this call, as the tests do.
    INT_PTR Run(const std::vector<uint8_t>& bytes, DLGPROC proc = &SessionDialogProc)
    {
        return DialogBoxIndirectParamW(kTestInstance, As(bytes), nullptr, proc, 0);
    }

    Recorder recorder_;
};

TEST_F(DialogSessionTest, WithoutAResponderTheDialogCancelsAtOnce)
{
    const auto bytes = Bytes(Form());
    // The cancel is not just a return value: it arrives as an IDCANCEL command at the dialog
    // procedure, which then ends the dialog itself.
    EXPECT_EQ(Run(bytes), IDCANCEL);
    EXPECT_EQ(recorder_.commands, (std::vector<std::pair<int, WORD>>{{IDCANCEL, 0}}));
}

TEST_F(DialogSessionTest, ActionsGoThroughTheInputPath)
{
    const auto bytes = Bytes(Form());
    platform::ScopedDialogResponder responder([](platform::DialogSession& s) {
        EXPECT_EQ(s.Caption(), L"Settings");
        // Type still reports success although one character is lost: the refusal of the letter is
        // the edit control's own behaviour and not a refusal by the session.
        EXPECT_TRUE(s.Type(1001, L"12a3"));
        EXPECT_EQ(s.Text(1001), L"123") << "the number edit refuses the letter";
        EXPECT_TRUE(s.Type(1002, L"old"));
        EXPECT_TRUE(s.Type(1002, L"12.5"));
        EXPECT_EQ(s.Text(1002), L"12.5") << "typing replaces the selected text";
        EXPECT_EQ(s.Focus(), 1002);
        EXPECT_TRUE(s.Check(1010, true));
        EXPECT_TRUE(s.IsChecked(1010));
        // Check clicks only when the state differs from the one asked for. A second click would
        // clear the box again and add another 1010 entry to the commands.
        EXPECT_TRUE(s.Check(1010, true)) << "already checked: nothing to click";
        EXPECT_TRUE(s.IsChecked(1010));
        // Checking the box moved the focus to 1010, so one step back in tab order lands on 1002.
        // Had the focus stayed on 1002, this would give 1001.
        EXPECT_TRUE(s.Key(VK_TAB, platform::kShift));
        EXPECT_EQ(s.Focus(), 1002);
        EXPECT_TRUE(s.Click(IDOK));
        // The click has already ended the dialog while the responder is still running, so later
        // actions would be refused.
        EXPECT_FALSE(s.Running());
        EXPECT_TRUE(s.Refusals().empty());
    });
    EXPECT_EQ(Run(bytes), IDOK);
    EXPECT_EQ(recorder_.commands, (std::vector<std::pair<int, WORD>>{{1010, 0}, {IDOK, 0}}));
}

TEST_F(DialogSessionTest, UnusableControlsAreRefusedWithAReason)
{
    struct Case {
        const char* what;
        std::function<bool(platform::DialogSession&)> act;
        std::wstring reason;
    };
    const Case cases[] = {
        {"disabled", [](platform::DialogSession& s) { return s.Click(5); }, L"click 5: control 5 is disabled"},
        {"hidden", [](platform::DialogSession& s) { return s.Click(6); }, L"click 6: control 6 is hidden"},
        {"absent", [](platform::DialogSession& s) { return s.Type(999, L"x"); },
         L"type 999: the dialog has no control 999"},
        {"after the end",
         [](platform::DialogSession& s) {
             // Ends the dialog first, so the check that follows finds a finished session, even
             // though 1010 itself is usable.
             s.Click(IDOK);
             return s.Check(1010, true);
         },
         L"check 1010: the dialog has ended"},
    };
    const auto bytes = Bytes(Form());
    for (const Case& c : cases) {
        // The recorder is shared by all rows, so commands of the previous run must go before the
        // next one starts.
        recorder_.commands.clear();
        std::vector<std::wstring> refusals;
        platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
            EXPECT_FALSE(c.act(s)) << c.what;
            refusals = s.Refusals();
        });
        Run(bytes);
        EXPECT_EQ(refusals, std::vector<std::wstring>{c.reason}) << c.what;
        // A refusal must also have no effect: the click on the disabled button may not reach the
        // dialog as a command. The commands that end the dialog are expected and pass.
        for (const auto& command : recorder_.commands)
            EXPECT_NE(command.first, 5) << c.what;
    }
}

TEST_F(DialogSessionTest, WaitFiresTheDialogTimerOncePerPeriod)
{
    const auto bytes = Bytes(Form());
    std::vector<int> ticks;
    platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
        // The waits add up against the 100 ms timer: 99 ms gives no tick, 1 ms more completes the
        // first period, and another 100 ms the second, hence 0, 1, 2.
        s.Wait(99);
        ticks.push_back(recorder_.timerTicks);
        s.Wait(1);
        ticks.push_back(recorder_.timerTicks);
        s.Wait(100);
        ticks.push_back(recorder_.timerTicks);
        s.Click(IDOK);
    });
    EXPECT_EQ(Run(bytes), IDOK);
    EXPECT_EQ(ticks, (std::vector<int>{0, 1, 2}));
}

TEST_F(DialogSessionTest, AResponderThatReturnsEarlyLeavesItOpenAndItCancels)
{
    const auto bytes = Bytes(Form());
    std::vector<platform::DialogSessionReport> reports;
    // The first callback acts on the dialog, the second receives the report of the session.
    // Returning from the first without a click on OK or Cancel is what sets leftOpen and brings
    // the IDCANCEL result.
    platform::ScopedDialogResponder responder(platform::DialogResponder(
        [](platform::DialogSession& s) { s.Type(1002, L"5"); },
        [&](const platform::DialogSessionReport& r) { reports.push_back(r); }));
    EXPECT_EQ(Run(bytes), IDCANCEL);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].leftOpen);
    EXPECT_EQ(reports[0].result, IDCANCEL);
    EXPECT_EQ(reports[0].caption, L"Settings");
    EXPECT_EQ(recorder_.commands.back(), (std::pair<int, WORD>{IDCANCEL, 0}));
}

TEST_F(DialogSessionTest, MessageBoxesAndNestedDialogsBelongToTheirSession)
{
    const auto outer = Bytes(Form(L"Outer"));
    const auto inner = Bytes(Form(L"Inner"));
    INT_PTR innerResult = 0;
    int boxAnswer = 0;
    // Both dialogs use SessionDialogProc and so share this callback. Button 4 exists in both,
    // which is why the caption is compared before the box and the inner dialog are opened.
    recorder_.onCommand = [&](HWND dialog, int id) {
        if (id == 4 && std::wstring(L"Outer") == [&] {
                wchar_t caption[32] = {};
                GetWindowTextW(dialog, caption, 32);
                return std::wstring(caption);
            }()) {
            boxAnswer = MessageBoxW(dialog, L"Open the details?", L"Question", MB_YESNO);
            // Runs a second modal dialog inside the command handler of the first, so the outer
            // responder's Click(4) returns only after the inner dialog has ended.
            innerResult = DialogBoxIndirectParamW(kTestInstance, As(inner), dialog, &SessionDialogProc, 0);
        }
        // Reached from the inner dialog only, since the responder checks 1010 there and nowhere
        // else.
        if (id == 1010)
            MessageBoxW(dialog, L"Filter on", L"Inner note", MB_OK);
    };
    platform::ScopedMessageBoxResponder boxes([](const platform::MessageBoxRequest& r) {
        return (r.flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    std::vector<platform::DialogSessionReport> reports;
    platform::ScopedDialogResponder responder(platform::DialogResponder(
        [](platform::DialogSession& s) {
            // The same responder is called for each dialog, the inner call nested within the outer
            // one, and tells them apart by caption.
            if (s.Caption() == L"Inner") {
                EXPECT_FALSE(IsWindowEnabled(GetParent(s.Dialog()))) << "the outer dialog is the disabled owner";
                s.Check(1010, true);
                s.Click(IDOK);
                return;
            }
            s.Click(4);
            s.Click(IDOK);
        },
        [&](const platform::DialogSessionReport& r) { reports.push_back(r); }));
    EXPECT_EQ(Run(outer), IDOK);
    EXPECT_EQ(boxAnswer, IDYES);
    EXPECT_EQ(innerResult, IDOK);
    ASSERT_EQ(reports.size(), 2u);
    // Reports come in the order the dialogs end, so the inner one is first. Each lists only the
    // boxes its own dialog raised: the note belongs to Inner, the question to Outer.
    EXPECT_EQ(reports[0].caption, L"Inner");
    ASSERT_EQ(reports[0].messageBoxes.size(), 1u);
    EXPECT_EQ(reports[0].messageBoxes[0].caption, L"Inner note");
    EXPECT_EQ(reports[1].caption, L"Outer");
    ASSERT_EQ(reports[1].messageBoxes.size(), 1u);
    EXPECT_EQ(reports[1].messageBoxes[0].text, L"Open the details?");
    EXPECT_FALSE(reports[1].leftOpen);
}

TEST_F(DialogSessionTest, ChooseOpensTheListAndClicksTheItem)
{
    const auto bytes = Bytes(Form());
    std::vector<std::wstring> refusals;
    std::vector<int> selections;
    platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
        EXPECT_TRUE(s.Choose(1008, L"Mouse"));
        selections.push_back(s.Selection(1008));
        EXPECT_TRUE(s.Choose(1008, L"pen")) << "matched ignoring case";
        selections.push_back(s.Selection(1008));
        // No item matches, so the selection has to stay at 2 from the choice before, and the
        // refusal lists the items there were.
        EXPECT_FALSE(s.Choose(1008, L"Tablet"));
        selections.push_back(s.Selection(1008));
        refusals = s.Refusals();
        s.Click(IDOK);
    });
    EXPECT_EQ(Run(bytes, &FillComboProc), IDOK);
    EXPECT_EQ(selections, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(refusals,
              std::vector<std::wstring>{L"choose 1008: no item \"Tablet\" (items: \"Keyboard\", \"Mouse\", \"Pen\")"});
    // Only the first four notifications of 1008 are kept, enough for the sequence of the first
    // Choose; the later choices would add more.
    std::vector<WORD> notices;
    for (const auto& [id, code] : recorder_.commands)
        if (id == 1008 && notices.size() < 4)
            notices.push_back(code);
    EXPECT_EQ(notices, (std::vector<WORD>{kCbnDropDown, kCbnSelChange, kCbnSelEndOk, kCbnCloseUp}));
}

// A dialog of the null instance takes the standard controls the platform registers (the stand-ins
// where it has none): the session works through their own input handling.
TEST_F(DialogSessionTest, TheSessionDrivesTheRegisteredControls)
{
    const auto bytes = Bytes(Template({
        Item(rc::kEditClass, 1001, ES_NUMBER | WS_TABSTOP | WS_BORDER, 7, 7, 50, 14),
        Item(rc::kComboBoxClass, 1008, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 70, 7, 60, 60),
        Item(rc::kButtonClass, 1010, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 45, 50, 10, L"Filter"),
        Push(IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 200, 7),
        Push(IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 200, 25),
    }));
    std::vector<std::wstring> refusals;
    platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
        EXPECT_TRUE(s.Type(1001, L"12a3"));
        EXPECT_EQ(s.Text(1001), L"123");
        EXPECT_TRUE(s.Choose(1008, L"mouse"));
        EXPECT_EQ(s.Selection(1008), 1);
        // Chooses by index instead of by text: item 2 is Pen.
        EXPECT_TRUE(s.Choose(1008, 2));
        EXPECT_EQ(s.Selection(1008), 2);
        EXPECT_TRUE(s.Check(1010, true));
        // Return presses the default button. It ends the dialog with IDOK without a Click, so the
        // refusals are read after it.
        EXPECT_TRUE(s.Key(VK_RETURN));
        refusals = s.Refusals();
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, As(bytes), nullptr, &FillComboProc, 0), IDOK);
    EXPECT_TRUE(refusals.empty());
    std::vector<WORD> choose;
    // Other notifications from the combo box are left out, so the comparison sees just the four
    // codes of each choice, twice over for the two calls to Choose.
    for (const auto& [id, code] : recorder_.commands)
        if (id == 1008 && (code == kCbnDropDown || code == kCbnSelChange || code == kCbnSelEndOk || code == kCbnCloseUp))
            choose.push_back(code);
    EXPECT_EQ(choose, (std::vector<WORD>{kCbnDropDown, kCbnSelChange, kCbnSelEndOk, kCbnCloseUp, kCbnDropDown,
                                         kCbnSelChange, kCbnSelEndOk, kCbnCloseUp}));
}

// An editable combo box opens by its arrow: a click in its field only places the caret there.
TEST_F(DialogSessionTest, ChooseOpensAnEditableComboByItsArrow)
{
    const auto bytes = Bytes(Template({
        Item(rc::kComboBoxClass, 1008, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_TABSTOP, 7, 7, 80, 60),
        Push(IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 200, 7),
    }));
    std::vector<std::wstring> refusals;
    std::wstring text;
    platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
        // The list is the same as for the drop-down list style, so Pen is index 2. The choice must
        // also reach the edit field, which the text read below shows.
        EXPECT_TRUE(s.Choose(1008, L"Pen"));
        EXPECT_EQ(s.Selection(1008), 2);
        text = s.Text(1008);
        refusals = s.Refusals();
        s.Click(IDOK);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, As(bytes), nullptr, &FillComboProc, 0), IDOK);
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(text, L"Pen");
}

// Fifteen channels in the list of 1008, more than its open list shows at once.
INT_PTR CALLBACK LongComboProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    // The loop counts from 1, so an item's index is one less than its channel number: Channel 15
    // is at 14.
    if (msg == WM_INITDIALOG)
        for (int i = 1; i <= 15; ++i) {
            const std::wstring item = L"Channel " + std::to_wstring(i);
            SendDlgItemMessageW(dialog, 1008, kCbAddString, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
    return SessionDialogProc(dialog, msg, wp, lp);
}

TEST_F(DialogSessionTest, ChooseScrollsTheOpenListToAnItemOutOfView)
{
    const auto bytes = Bytes(Template({
        Item(rc::kComboBoxClass, 1008, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 7, 7, 60, 60),
        Push(IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 200, 7),
    }));
    std::vector<int> selections;
    std::vector<std::wstring> refusals;
    platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
        // The order makes the list move both ways: to the last item, back to the first, then to
        // one between. "Channel 1" is also the beginning of "Channel 10" to "Channel 15", so index
        // 0 shows that the full text was matched.
        for (const wchar_t* item : {L"Channel 15", L"Channel 1", L"Channel 9"}) {
            EXPECT_TRUE(s.Choose(1008, item)) << item;
            selections.push_back(s.Selection(1008));
        }
        refusals = s.Refusals();
        s.Click(IDOK);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, As(bytes), nullptr, &LongComboProc, 0), IDOK);
    EXPECT_EQ(selections, (std::vector<int>{14, 0, 8}));
    // GoogleTest evaluates the streamed message only when the expectation fails, so front() is not
    // called on an empty vector.
    EXPECT_TRUE(refusals.empty()) << refusals.front();
}

TEST_F(DialogSessionTest, ScriptsParseLineByLine)
{
    const auto parsed = platform::ParseDialogScript(L"click 1\r\ncheck 1010 on\n\n# note\ntype 1002 12.5 mV\n"
                                                    L"choose 1008 Mouse pad\nkey SHIFT+TAB\nkey RETURN\nwait 200\n"
                                                    L"expect-text 1002 12.5");
    ASSERT_TRUE(std::holds_alternative<platform::DialogScript>(parsed));
    const auto& steps = std::get<platform::DialogScript>(parsed).steps;
    using Kind = platform::DialogScriptStep::Kind;
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[0].kind, Kind::Click);
    EXPECT_EQ(steps[0].id, 1);
    EXPECT_TRUE(steps[1].on);
    // The text is the whole rest of the line after the id, inner spaces included.
    EXPECT_EQ(steps[2].text, L"12.5 mV");
    EXPECT_EQ(steps[2].line, 5);
    EXPECT_EQ(steps[3].text, L"Mouse pad");
    EXPECT_EQ(steps[4].key, VK_TAB);
    EXPECT_EQ(steps[4].modifiers, platform::kShift);
    EXPECT_EQ(steps[5].key, VK_RETURN);
    EXPECT_EQ(steps[6].ms, 200u);
    EXPECT_EQ(steps[7].kind, Kind::ExpectText);

    struct Bad {
        const wchar_t* script;
        std::wstring error;
    };
    // A script with any bad line yields only the message and no steps, as the first row shows,
    // where a valid line comes before the bad one. The message gives the line number, counted from
    // 1, and quotes the line.
    const Bad bad[] = {
        {L"click 1\nklick 2", L"line 2: unknown action in \"klick 2\""},
        {L"check 1010 maybe", L"line 1: check needs on or off in \"check 1010 maybe\""},
        {L"type abc 1", L"line 1: a control id is missing in \"type abc 1\""},
        {L"key HYPER", L"line 1: unknown key in \"key HYPER\""},
        {L"wait soon", L"line 1: the wait needs milliseconds in \"wait soon\""},
    };
    for (const Bad& b : bad) {
        const auto result = platform::ParseDialogScript(b.script);
        ASSERT_TRUE(std::holds_alternative<std::wstring>(result)) << b.error;
        EXPECT_EQ(std::get<std::wstring>(result), b.error);
    }
}

TEST_F(DialogSessionTest, AScriptDrivesTheDialogAndStopsAtARefusal)
{
    const auto bytes = Bytes(Form());
    struct Case {
        const wchar_t* script;
        INT_PTR result;
        std::vector<std::wstring> refusals;
    };
    // In the second row the number edit drops the x and holds 42, so expect-text refuses. The
    // script stops there, its click on OK never runs, and the dialog left open cancels. The third
    // row stops in the same way at the disabled button.
    const Case cases[] = {
        {L"type 1002 12.5\nexpect-text 1002 12.5\nchoose 1008 Mouse\ncheck 1010 on\nclick 1", IDOK, {}},
        {L"type 1001 4x2\nexpect-text 1001 4x2\nclick 1",
         IDCANCEL,
         {L"expect-text 1001: the text is \"42\", not \"4x2\""}},
        {L"click 5\nclick 1", IDCANCEL, {L"click 5: control 5 is disabled"}},
    };
    for (const Case& c : cases) {
        // std::get throws if the parser returned an error message, so a mistake in a script of the
        // table fails the test before a dialog opens.
        const auto script = std::get<platform::DialogScript>(platform::ParseDialogScript(c.script));
        std::vector<std::wstring> refusals;
        platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
            platform::RunDialogScript(s, script);
            refusals = s.Refusals();
        });
        EXPECT_EQ(Run(bytes, &FillComboProc), c.result);
        EXPECT_EQ(refusals, c.refusals);
    }
}

} // namespace
