// Dialog objects over templates of the test resource script: binding of the template's controls,
// modal runs driven by the dialog responder, validators of edits, control notifications in the
// dialog's response table, and the language of the template.
#include "platform/ctl/Button.h"
#include "platform/ctl/ComboBox.h"
#include "platform/owl/Control.h"
#include "platform/owl/Dialog.h"
#include "platform/owl/Module.h"
#include "platform/owl/Validator.h"
#include "platform/win32/DialogSession.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::WindowFixture;

// Drives dialogs built from resource templates and checks how control objects attach to their
// windows, validate text and pass notifications on. Most tests run a FormDialog modally: a lambda
// plays the user while the dialog is up, so checks on live controls sit inside the lambda, and
// checks on the result and the session report follow once Execute has returned. Modeless tests
// pair Create with Destroy themselves. The validators are also tested alone, without a window, and
// a plain window with positioned controls closes the set.
constexpr int kForm = 61000;
constexpr int kLanguages = 61001;

// The form with an object for each control; records notifications and what set-up saw.
class FormDialog : public owl::TDialog {
public:
    // Each control object is given only its parent and the id of a control in the template, so
    // none has a window until the dialog is made. The parent owns the objects, which is why
    // nothing here deletes them.
    explicit FormDialog(owl::TModule* module)
        : TDialog(nullptr, kForm, module),
          label(new owl::TStatic(this, 1001)),
          digits(new owl::TEdit(this, 1002)),
          number(new owl::TEdit(this, 1003)),
          flag(new owl::TCheckBox(this, 1010)),
          one(new owl::TRadioButton(this, 1040)),
          two(new owl::TRadioButton(this, 1041)),
          list(new owl::TComboBox(this, 1008))
    {
        // This validator judges single characters as they are typed, while the range validator
        // below judges the finished number, so 11 can be typed there and is refused only later.
        digits->SetValidator(new owl::TFilterValidator(owl::TCharSet(L"0-9")));
        number->SetValidator(new owl::TRangeValidator(1, 10));
    }

    // The base set-up must come first, because the calls after it need live controls to talk to.
    void SetupWindow() override
    {
        TDialog::SetupWindow();
        for (const wchar_t* item : {L"Keyboard", L"Mouse", L"Pen"})
            list->AddString(item);
        // The three names are already in alphabetical order, so index 1 is Mouse whether or not
        // the list sorts its items.
        list->SetItemData(1, 42);
        // A start value within 1..10 lets tests that never touch this edit still close the dialog
        // with OK.
        number->SetText(L"5");
    }
    bool EvInitDialog(HWND focus) override
    {
        // Read before the base handler is called, so a filled text proves that binding happened
        // earlier and not in that call.
        labelAtInit = label->GetText();
        return TDialog::EvInitDialog(focus);
    }

    // The handlers store the control's state at the moment of the notification, so a test can
    // check both the order of events and what the dialog could see at each one.
    void OnFlag() { events.push_back(L"flag " + std::to_wstring(flag->GetCheck())); }
    void OnDropDown() { events.push_back(L"dropdown"); }
    void OnTwo() { events.push_back(L"two, one " + std::to_wstring(one->GetCheck())); }
    void OnSelChange() { events.push_back(L"selchange " + std::to_wstring(list->GetSelIndex())); }

    owl::TStatic* label;
    owl::TEdit* digits;
    owl::TEdit* number;
    owl::TCheckBox* flag;
    owl::TRadioButton* one;
    owl::TRadioButton* two;
    owl::TComboBox* list;
    std::wstring labelAtInit;
    // Compared as a whole at the end of a test, so an extra, missing or reordered notification
    // fails it.
    std::vector<std::wstring> events;

    DECLARE_RESPONSE_TABLE(FormDialog);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(FormDialog, owl::TDialog)
    EV_BN_CLICKED(1010, OnFlag),
    EV_BN_CLICKED(1041, OnTwo),
    EV_CBN_DROPDOWN(1008, OnDropDown),
    EV_CBN_SELCHANGE(1008, OnSelChange),
END_RESPONSE_TABLE;
// clang-format on

class OwlDialogTest : public WindowFixture {
protected:
    // Runs the form modally with act as the user; answers Execute's result.
    int Run(FormDialog& dialog, std::function<void(platform::DialogSession&)> act)
    {
        // The responder must stay in scope until Execute returns. Its first callback acts while
        // the dialog runs, and the second keeps the session's report for checks made afterwards.
        platform::ScopedDialogResponder responder(
            platform::DialogResponder([act](platform::DialogSession& s) { act(s); },
                                      [this](const platform::DialogSessionReport& report) { report_ = report; }));
        return dialog.Execute();
    }

    owl::TModule module_{L"test", GetModuleHandleW(nullptr)};
    // Overwritten by each Run, so it has to be read before the next one.
    platform::DialogSessionReport report_;
};

TEST_F(OwlDialogTest, SetupBindsTheTemplateControlsToTheirObjects)
{
    FormDialog dialog(&module_);
    const int result = Run(dialog, [&](platform::DialogSession& s) {
        // The binding is checked in both directions: the object holds the handle of the template's
        // control, and that handle leads back to the same object.
        for (owl::TControl* control : std::initializer_list<owl::TControl*>{dialog.label, dialog.digits, dialog.number,
                                                                            dialog.flag, dialog.list}) {
            EXPECT_EQ(control->GetHandle(), GetDlgItem(s.Dialog(), control->GetId())) << control->GetId();
            EXPECT_EQ(owl::GetWindowPtr(control->GetHandle()), control) << control->GetId();
        }
        EXPECT_EQ(dialog.GetItemHandle(1002), dialog.digits->GetHandle());
        EXPECT_EQ(s.Caption(), L"Form");
        EXPECT_EQ(dialog.list->GetCount(), 3) << "the derived set-up fills the bound combo box";
        EXPECT_EQ(dialog.list->GetItemData(1), 42);
        EXPECT_EQ(dialog.list->GetString(2), L"Pen");
        EXPECT_EQ(dialog.list->GetStringLen(0), 8);
        // Written through the object and read back through the session by id, which shows that
        // both reach the same window.
        dialog.label->SetText(L"Changed");
        EXPECT_EQ(s.Text(1001), L"Changed");
        EXPECT_TRUE(s.Click(IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.labelAtInit, L"Label") << "the controls are bound before EvInitDialog";
    // The dialog object lives on the stack and outlasts its window, so its handles can still be
    // asked for here.
    EXPECT_EQ(dialog.GetHandle(), nullptr);
    EXPECT_EQ(dialog.digits->GetHandle(), nullptr) << "the objects let go of the destroyed controls";
}

TEST_F(OwlDialogTest, ExecuteAnswersTheButtonThatEndedIt)
{
    struct Case {
        const char* what;
        std::function<void(platform::DialogSession&)> act;
        int result;
        // True when the script returns without ending the dialog. The session then closes it, and
        // Execute still answers IDCANCEL.
        bool leftOpen;
    };
    const Case cases[] = {
        {"OK", [](platform::DialogSession& s) { s.Click(IDOK); }, IDOK, false},
        {"Cancel", [](platform::DialogSession& s) { s.Click(IDCANCEL); }, IDCANCEL, false},
        {"Escape", [](platform::DialogSession& s) { s.Key(VK_ESCAPE); }, IDCANCEL, false},
        {"nothing", [](platform::DialogSession&) {}, IDCANCEL, true},
    };
    for (const Case& c : cases) {
        // A new dialog for every case, so no state carries over from the run before.
        FormDialog dialog(&module_);
        EXPECT_EQ(Run(dialog, c.act), c.result) << c.what;
        EXPECT_EQ(report_.leftOpen, c.leftOpen) << c.what;
        EXPECT_TRUE(report_.refusals.empty()) << c.what;
    }
}

TEST_F(OwlDialogTest, AFilterValidatorRefusesCharactersOutsideItsSet)
{
    FormDialog dialog(&module_);
    Run(dialog, [](platform::DialogSession& s) {
        EXPECT_TRUE(s.Type(1002, L"12a3"));
        // 1 and 2 pass, a is dropped, and 3 still passes after it: a refused character does not
        // end the typing.
        EXPECT_EQ(s.Text(1002), L"123");
        EXPECT_TRUE(s.Click(IDOK));
    });
    EXPECT_EQ(report_.result, IDOK);
    EXPECT_TRUE(report_.messageBoxes.empty());
}

TEST_F(OwlDialogTest, ARangeValidatorKeepsTheDialogOpenWithItsMessage)
{
    FormDialog dialog(&module_);
    Run(dialog, [](platform::DialogSession& s) {
        // Typing replaces what the edit held: the 5 from set-up is gone and the text is 11, not
        // 511 or 115.
        EXPECT_TRUE(s.Type(1003, L"11"));
        EXPECT_EQ(s.Text(1003), L"11");
        EXPECT_TRUE(s.Click(IDOK));
        EXPECT_TRUE(s.Running()) << "11 is outside 1..10";
        // A failed ASSERT leaves only this lambda, not the test. The dialog would then be left
        // open, and the check after Run would still execute.
        ASSERT_EQ(s.MessageBoxes().size(), 1u);
        EXPECT_EQ(s.MessageBoxes()[0].text, L"Value is not in the range 1 to 10.");
        EXPECT_EQ(s.Focus(), 1003) << "the invalid edit takes the focus";
        EXPECT_TRUE(s.Type(1003, L"10"));
        EXPECT_TRUE(s.Click(IDOK));
        EXPECT_FALSE(s.Running());
        // The list of boxes grows over the whole session, so a count still at 1 means the valid 10
        // raised no second message.
        EXPECT_EQ(s.MessageBoxes().size(), 1u);
    });
    EXPECT_EQ(report_.result, IDOK);
}

// Each case types a text, leaves the edit in one way, and states how many boxes appear and where
// the focus ends. Where the dialog survives, a valid 3 and OK must then close it without another
// box.
TEST_F(OwlDialogTest, LeavingAnInvalidEditShowsItsErrorOnceAndTakesTheFocusBack)
{
    struct Case {
        const char* what;
        const wchar_t* text;
        std::function<void(platform::DialogSession&)> leave;
        std::size_t boxes;
        // Looked at only while the dialog is still running.
        bool focusBack;
        bool running;
    };
    const auto tab = [](platform::DialogSession& s) { EXPECT_TRUE(s.Key(VK_TAB)); };
    // Builds a step for a given id. The id is captured by value because the inner lambda outlives
    // the call that made it.
    const auto click = [](int id) { return [id](platform::DialogSession& s) { EXPECT_TRUE(s.Click(id)); }; };
    const Case cases[] = {
        {"Tab with 11", L"11", tab, 1, true, true},
        {"Tab with 7", L"7", tab, 0, false, true},
        {"a click on the check box with 11", L"11", click(1010), 1, true, true},
        {"Cancel with 11: the dialog ends without a word", L"11", click(IDCANCEL), 0, false, false},
        {"OK with 11: the closing check alone reports it", L"11", click(IDOK), 1, true, true},
    };
    for (const Case& c : cases) {
        FormDialog dialog(&module_);
        Run(dialog, [&](platform::DialogSession& s) {
            ASSERT_TRUE(s.Type(1003, c.text));
            c.leave(s);
            EXPECT_EQ(s.Running(), c.running) << c.what;
            EXPECT_EQ(s.MessageBoxes().size(), c.boxes) << c.what;
            if (c.boxes != 0) {
                EXPECT_EQ(s.MessageBoxes()[0].text, L"Value is not in the range 1 to 10.") << c.what;
            }
            // After Cancel the dialog has ended and there is no edit left to type into, so the
            // closing steps are skipped.
            if (c.running) {
                EXPECT_EQ(s.Focus() == 1003, c.focusBack) << c.what;
                EXPECT_TRUE(s.Type(1003, L"3"));
                EXPECT_TRUE(s.Click(IDOK));
            }
        });
        EXPECT_EQ(report_.result, c.running ? IDOK : IDCANCEL) << c.what;
        EXPECT_EQ(report_.messageBoxes.size(), c.boxes) << c.what << ": nothing more after a valid text";
    }
}

TEST(OwlValidatorTest, RangeValidatorAcceptsWholeNumbersWithinItsBounds)
{
    struct Case {
        long min;
        long max;
        const wchar_t* text;
        bool valid;
    };
    // The last two rows use the largest 32-bit long as the upper bound. A conversion that clamped
    // the twenty-digit text to that value would land exactly on the bound and pass, so the row
    // demands that overflow itself be refused.
    const Case cases[] = {
        {1, 10, L"1", true},
        {1, 10, L"10", true},
        {1, 10, L"0", false},
        {1, 10, L"11", false},
        {1, 10, L"", false},
        {1, 10, L"5x", false},
        {1, 10, L"-5", false},
        {-5, 5, L"-5", true},
        {-5, 5, L"-6", false},
        {1, 2147483647, L"2147483647", true},
        {1, 2147483647, L"99999999999999999999", false},
    };
    for (const Case& c : cases) {
        owl::TRangeValidator validator(c.min, c.max);
        EXPECT_EQ(validator.IsValid(c.text), c.valid) << c.min << ".." << c.max << " '" << c.text << "'";
    }
    wchar_t typed[] = L"-3";
    // The same partial text is judged by the range: 1..10 can never need a minus sign, while
    // -10..10 can.
    EXPECT_FALSE(owl::TRangeValidator(1, 10).IsValidInput(typed, false)) << "no sign without negative numbers";
    EXPECT_TRUE(owl::TRangeValidator(-10, 10).IsValidInput(typed, false));
}

TEST(OwlValidatorTest, TransferMovesTheValueOnlyWithTheOption)
{
    owl::TRangeValidator validator(1, 100);
    wchar_t text[32] = L"42";
    long value = 0;
    // Without the option the call reports 0 bytes and leaves value untouched. With it, the call
    // reports the size of a long and 42 arrives.
    EXPECT_EQ(validator.Transfer(text, &value, owl::TTransferDirection::Get), 0u);
    EXPECT_EQ(value, 0);
    validator.SetOption(owl::voTransfer);
    EXPECT_EQ(validator.Transfer(text, &value, owl::TTransferDirection::Get), sizeof(long));
    EXPECT_EQ(value, 42);
    // Set goes the other way, from the number to the text, so the 42 in the buffer becomes 7.
    value = 7;
    validator.Transfer(text, &value, owl::TTransferDirection::Set);
    EXPECT_STREQ(text, L"7");
}

// Clicks and choices made as the user must reach the handlers in the response table, while changes
// made through the control objects must show on screen but record no event.
TEST_F(OwlDialogTest, ButtonsAndComboNotificationsReachTheDialogTable)
{
    FormDialog dialog(&module_);
    Run(dialog, [&](platform::DialogSession& s) {
        EXPECT_TRUE(s.Click(1010));
        dialog.one->Check();
        // The group lets go of the other radio before the dialog hears the click.
        EXPECT_TRUE(s.Click(1041));
        // One choice yields two notifications, first the list dropping down and then the selection
        // changing to index 1.
        EXPECT_TRUE(s.Choose(1008, L"Mouse"));
        EXPECT_EQ(dialog.list->GetSelIndex(), 1);
        // The earlier click left the box checked, so toggling clears it. From here on the calls
        // change controls that have table entries, yet the expected events end with the choice of
        // Mouse.
        dialog.flag->Toggle();
        EXPECT_EQ(dialog.flag->GetCheck(), owl::TCheckBox::BF_UNCHECKED);
        dialog.flag->Check();
        EXPECT_TRUE(s.IsChecked(1010));
        dialog.flag->Uncheck();
        EXPECT_FALSE(s.IsChecked(1010));
        dialog.two->SetCheck(owl::TCheckBox::BF_CHECKED);
        EXPECT_TRUE(s.IsChecked(1041));
        EXPECT_EQ(dialog.list->SetSelIndex(2), 2);
        EXPECT_EQ(s.Selection(1008), 2);
        s.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.events, (std::vector<std::wstring>{L"flag 1", L"two, one 0", L"dropdown", L"selchange 1"}));
}

TEST_F(OwlDialogTest, EditOperationsAndValidity)
{
    FormDialog dialog(&module_);
    ASSERT_TRUE(dialog.Create());
    owl::TEdit& edit = *dialog.number;
    edit.SetText(L"15");
    EXPECT_EQ(edit.GetTextLen(), 2);
    EXPECT_FALSE(edit.IsValid());
    // The selection covers the 1 of 15, and inserting an empty text replaces it with nothing,
    // which leaves a valid 5.
    edit.SetSelection(0, 1);
    edit.Insert(L"");
    EXPECT_EQ(edit.GetText(), L"5");
    EXPECT_TRUE(edit.IsValid());
    EXPECT_TRUE(dialog.CanClose());
    edit.SetText(L"");
    // Declared before the responder, whose lambda holds a reference to it and must not outlive it.
    std::vector<std::wstring> boxes;
    platform::ScopedMessageBoxResponder answer([&](const platform::MessageBoxRequest& box) {
        boxes.push_back(box.text);
        return IDOK;
    });
    EXPECT_FALSE(dialog.CanClose()) << "an empty text is no number";
    EXPECT_EQ(GetFocus(), edit.GetHandle());
    // Sent directly, this message makes the edit report its error again. Together with the refused
    // CanClose above, that gives the two equal texts expected below.
    SendMessageW(edit.GetHandle(), owl::WM_CHILDINVALID, reinterpret_cast<WPARAM>(edit.GetHandle()), 0);
    EXPECT_EQ(boxes, (std::vector<std::wstring>(2, L"Value is not in the range 1 to 10.")));
    dialog.Destroy();
    EXPECT_EQ(dialog.GetHandle(), nullptr);
}

// A dialog that counts its own destruction.
class CountedDialog : public owl::TDialog {
public:
    // The counter is held by reference and written in the destructor, so it must outlive the
    // dialog.
    CountedDialog(const DLGTEMPLATE& dlgTemplate, owl::TAutoDelete del, int& deleted)
        : TDialog(nullptr, dlgTemplate, del), deleted_(deleted)
    {}
    ~CountedDialog() override { ++deleted_; }

private:
    int& deleted_;
};

// The dialog is built first and the caller's template changed afterwards, so the caption tells
// which bytes it reads: Form from a private copy, Mend from the caller's memory. Without
// auto-delete the caller must therefore keep the bytes alive for as long as the dialog may be run
// or created.
TEST_F(OwlDialogTest, ATemplateInMemoryIsCopiedOrReadInPlaceAndTheCreatorAloneDeletesTheDialog)
{
    struct Case {
        const char* what;
        owl::TAutoDelete del;
        const wchar_t* caption; // after the caller changed "Form" to "Mend" in its template
    };
    const Case cases[] = {
        {"auto-delete: a copy made at construction", owl::AutoDelete, L"Form"},
        {"no auto-delete: the caller's template", owl::NoAutoDelete, L"Mend"},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = owl::TDialogRes(GetModuleHandleW(nullptr), kForm).GetBytes();
        ASSERT_FALSE(bytes.empty());
        int deleted = 0;
        auto dialog =
            std::make_unique<CountedDialog>(*reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), c.del, deleted);
        // Template texts are stored as UTF-16, so the caption is searched for as raw bytes. The
        // replacement has the same length, which keeps everything behind it in place.
        const std::u16string form = u"Form";
        const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const BYTE*>(form.data()),
                                    reinterpret_cast<const BYTE*>(form.data() + form.size()));
        ASSERT_NE(at, bytes.end());
        const std::u16string mend = u"Mend";
        std::copy_n(reinterpret_cast<const BYTE*>(mend.data()), mend.size() * 2, at);
        // Swapping with an empty vector gives the memory back, where clear would keep it
        // allocated.
        if (c.del == owl::AutoDelete)
            std::vector<BYTE>().swap(bytes); // the caller's template is gone before the dialog runs

        // The second run shows that neither the object nor its template is used up by the first.
        for (int run = 0; run < 2; ++run) {
            std::wstring caption;
            platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
                caption = s.Caption();
                EXPECT_TRUE(s.Click(IDOK));
            });
            EXPECT_EQ(dialog->Execute(), IDOK) << c.what << ", run " << run;
            EXPECT_EQ(caption, c.caption) << c.what << ", run " << run;
            EXPECT_EQ(deleted, 0) << c.what << ": ending the dialog leaves the object to its creator";
        }
        ASSERT_TRUE(dialog->Create()) << c.what;
        dialog->Destroy();
        EXPECT_EQ(dialog->GetHandle(), nullptr) << c.what;
        EXPECT_EQ(deleted, 0) << c.what << ": destroying a modeless one neither";
        dialog.reset();
        EXPECT_EQ(deleted, 1) << c.what;
    }
}

TEST_F(OwlDialogTest, TheTemplateComesInTheLanguageAskedForElseTheFallback)
{
    const HINSTANCE exe = GetModuleHandleW(nullptr);
    struct Case {
        LANGID language;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), L"English"},
        {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), L"Neutral"},
    };
    for (const Case& c : cases) {
        // Declared before the dialog made from it, so the resource is also destroyed after the
        // dialog.
        owl::TDialogRes resource(exe, kLanguages, c.language);
        ASSERT_TRUE(resource.IsOK());
        owl::TDialog dialog(nullptr, resource, &module_);
        platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
            EXPECT_EQ(s.Caption(), c.caption);
            s.Click(IDOK);
        });
        EXPECT_EQ(dialog.Execute(), IDOK) << c.language;
    }
    EXPECT_TRUE(owl::TDialogRes(exe, kForm, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)).IsOK())
        << "a template in no other language serves every language";
    EXPECT_FALSE(owl::TDialogRes(exe, 61999).IsOK());
    // Constructing a dialog over an absent template does not fail by itself; the failure shows
    // only when it is run or created.
    owl::TDialog missing(nullptr, 61999, &module_);
    EXPECT_EQ(missing.Execute(), -1);
    EXPECT_FALSE(missing.Create());
}

// An owner-drawn combo box that records what its parent asks of it.
class DrawnCombo : public owl::TComboBox {
public:
    using TComboBox::TComboBox;
    void MeasureItem(MEASUREITEMSTRUCT& measure) override
    {
        measured.push_back(static_cast<int>(measure.itemID));
        // An arbitrary height that the test later reads back from the control, proving that this
        // answer was used.
        measure.itemHeight = 15;
    }
    void DrawItem(const DRAWITEMSTRUCT& draw) override
    {
        // Only requests for the selection field are recorded; those for rows of the open list are
        // ignored.
        if ((draw.itemState & ODS_COMBOBOXEDIT) != 0)
            fieldDrawnWith = static_cast<int>(draw.itemID);
    }
    std::vector<int> measured;
    // Windows passes an item id of -1 for an empty combo box, so -2 can only mean that the field
    // was never drawn.
    int fieldDrawnWith = -2;
};

TEST_F(OwlDialogTest, OwnerDrawnItemsGoToTheComboObject)
{
    owl::TDialog dialog(nullptr, 61002, &module_);
    // Made before Execute, because the size of the items is asked for while the controls are being
    // created. The dialog owns the object, so it can still be read after the run.
    auto* combo = new DrawnCombo(&dialog, 1046);
    platform::ScopedDialogResponder responder([&](platform::DialogSession& s) {
        combo->AddString(L"Bazett");
        combo->SetSelIndex(0);
        // Invalidating and then updating forces the paint at once, so the field has been drawn
        // before the click ends the dialog.
        InvalidateRect(combo->GetHandle(), nullptr, TRUE);
        UpdateWindow(combo->GetHandle());
        EXPECT_EQ(SendMessageW(combo->GetHandle(), CB_GETITEMHEIGHT, 0, 0), 15) << "the object measured the items";
        s.Click(IDOK);
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    ASSERT_FALSE(combo->measured.empty()) << "measured while the template's controls are made";
    EXPECT_EQ(combo->fieldDrawnWith, 0) << "the selection field draws the selected item";
}

// A window with controls made at positions, as a view makes its buttons.
class ButtonPanel : public owl::TWindow {
public:
    ButtonPanel() : TWindow(nullptr, L"Panel")
    {
        reset = new owl::TButton(this, 1000, L"Reset", 10, 10, 80, 24);
        // Set before the window exists, so it becomes part of the style the button is created
        // with. The bits already there are kept.
        reset->GetWindowAttr().Style |= BS_CENTER;
        label = new owl::TStatic(this, 1001, L"No Data Analyzed", 10, 40, 150, 16);
        edit = new owl::TEdit(this, 1002, L"", 10, 60, 80, 20, 4);
    }
    void OnReset() { ++resets; }

    owl::TButton* reset;
    owl::TStatic* label;
    owl::TEdit* edit;
    int resets = 0;

    DECLARE_RESPONSE_TABLE(ButtonPanel);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(ButtonPanel, owl::TWindow)
    EV_BN_CLICKED(1000, OnReset),
END_RESPONSE_TABLE;
// clang-format on

TEST_F(OwlDialogTest, ControlsAtAPositionAreMadeByTheParentsSetup)
{
    ButtonPanel panel;
    ASSERT_TRUE(panel.Create());
    wchar_t className[32] = {};
    GetClassNameW(panel.reset->GetHandle(), className, 32);
    EXPECT_STREQ(className, L"Button");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(panel.reset->GetHandle(), GWL_STYLE));
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER);
    EXPECT_EQ(panel.label->GetText(), L"No Data Analyzed");
    EXPECT_EQ(GetDlgCtrlID(panel.edit->GetHandle()), 1002);
    // The message is handled before SendMessage returns, so the parent has already counted the
    // click on the next line.
    SendMessageW(panel.reset->GetHandle(), BM_CLICK, 0, 0);
    EXPECT_EQ(panel.resets, 1);
    // From 0 to -1 selects the whole text, so the insertion replaces it. Of the six characters
    // only four fit the limit.
    panel.edit->SetSelection(0, -1);
    panel.edit->Insert(L"123456");
    EXPECT_EQ(panel.edit->GetText(), L"1234") << "the text limit given at construction";
    panel.Destroy();
}

} // namespace
