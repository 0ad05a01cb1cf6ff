// Numeric edits and the floating-point range validator: parsing, rounding, formatting in the user's
// notation, range errors by message box or through an error provider.
#include "ControlsHost.h"

#include "../common/MessageLog.h"
#include "controls/FltRangeValidator.h"
#include "controls/NumericEdits.h"
#include "core/LocaleInfo.h"
#include "platform/owl/Application.h"
#include "platform/owl/Dialog.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using testing_support::WindowFixture;

// The user's decimal character is set before LocaleInfo reads it; message boxes are recorded.
class NumberFixture : public WindowFixture {
protected:
    void UseDecimal(const wchar_t* decimal)
    {
        // LocaleInfo keeps what it read, so it is shut down first and initialized again only after
        // the new values are in place. A test calls this before it parses or formats numbers.
        LocaleInfo::Shutdown();
        platform::ResetRuntimeLocale();
        ASSERT_TRUE(platform::SetLocaleInfoValue(LOCALE_SDECIMAL, decimal));
        // Separators that differ from a comma decimal, so that reading the settings warns about nothing.
        ASSERT_TRUE(platform::SetLocaleInfoValue(LOCALE_STHOUSAND, L" "));
        ASSERT_TRUE(platform::SetLocaleInfoValue(LOCALE_SLIST, L";"));
        LocaleInfo::Initialize();
        // Boxes raised while the settings were read must not count in the test's own expectations.
        boxes.clear();
    }
    void TearDown() override
    {
        // LocaleInfo goes before the values it was read from are put back, so the next test starts
        // from the defaults.
        LocaleInfo::Shutdown();
        platform::ResetRuntimeLocale();
        platform::ResetLocaleInfo();
        WindowFixture::TearDown();
    }

    std::vector<platform::MessageBoxRequest> boxes;
    // Declared after boxes and therefore destroyed before it: the callback pushes into boxes
    // through this, so the list must outlive the responder. IDOK answers the box at once, and no
    // test waits for a user.
    platform::ScopedMessageBoxResponder responder{[this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDOK;
    }};
};

// A provider that records what it was asked to show.
struct RecordingProvider : KVTControls::ErrorProvider {
    struct Call {
        std::wstring title;
        bool show;
        std::wstring text;
    };
    // The unnamed int is the icon choice, which the tests do not look at. The strings are copied,
    // so a recorded call stays readable after the caller's strings are gone.
    void SetMessage(const KVT::String& title, int, bool show, const KVT::String& text) override
    {
        calls.push_back({title.c_str(), show, text.c_str()});
    }
    std::vector<Call> calls;
};

// In the rows' notes e is the base-10 logarithm rounded to the nearest whole number, s is
// 10^(digits - e), and the result is floor(value * s + 0.5) / s. Because e is rounded and not cut,
// the figures kept vary: 3.14159 with 4 digits keeps five (3.1416), while 98765 with 2 keeps two
// (99000). Zero has no logarithm and must still come back as zero.
TEST(DoubleEditRoundingTest, RoundsToSignificantDigits)
{
    struct Case {
        double value;
        int digits;
        double expected;
    };
    const Case cases[] = {
        {3.14159265358979, 4, 3.1416},      // e = 0, s = 10^4
        {12345.678, 4, 12346},              // e = 4 (4.09 rounds down), s = 1
        {0.000123456789, 9, 0.000123456789}, // e = -4, s = 10^13
        {-2.71828, 3, -2.718},              // e = 0, s = 10^3: floor(-2718.28 + 0.5) = -2718
        {98765, 2, 99000},                  // e = 5 (4.99 rounds up), s = 10^-3: floor(98.765 + 0.5) = 99
        {0.0, 9, 0.0},
        {1e-300, 9, 1e-300},                // s = 10^309 overflows: the value comes back as it is
        {4.9e-324, 0, 4.9e-324},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.digits);
        EXPECT_DOUBLE_EQ(DoubleEdit::RoundToDigits(c.value, c.digits), c.expected);
    }
}

// Without the fixed flag the digits are significant ones, in the manner of printf's %g, which is
// why 1e-7 takes exponent form. With the flag they are places after the decimal point, trailing
// zeros included.
TEST_F(NumberFixture, FormatPrecisionAndFixedNotation)
{
    UseDecimal(L".");
    EXPECT_EQ(DoubleEdit::FormatValue(1.0 / 3.0, 4, false), L"0.3333");
    EXPECT_EQ(DoubleEdit::FormatValue(2.5, 3, true), L"2.500");
    EXPECT_EQ(DoubleEdit::FormatValue(1.0 / 3.0, 0, false), L"0.333333333"); // 0 digits means 9
    EXPECT_EQ(DoubleEdit::FormatValue(1e-7, 4, false), L"1e-07");
}

TEST_F(NumberFixture, RangeValidatorWantsTheWholeTextOneNumberInRange)
{
    UseDecimal(L".");
    FltRangeValidator validator(10, 0); // maximum first
    EXPECT_EQ(validator.GetMaximum(), 10);
    EXPECT_EQ(validator.GetMinimum(), 0);
    struct Case {
        const wchar_t* text;
        bool valid;
    };
    // Both limits belong to the range, and 1e1 reaches the upper one in exponent form. Entries
    // such as "5-3" and "1e" are made of permitted characters only, so it is the demand for a
    // complete parse that turns them down.
    const Case cases[] = {
        {L"0", true}, {L"10", true}, {L"2.5", true}, {L"+3", true}, {L"1e1", true}, {L"5e-1", true},
        {L"11", false}, {L"-0.5", false},
        // A number's prefix is no number.
        {L"5-3", false}, {L"1e", false}, {L"--1", false}, {L"", false}, {L"-", false}, {L"1.2.3", false},
        // Characters outside the filter.
        {L"1,5", false}, {L" 1", false}, {L"nan", false}, {L"0x1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << std::string(c.text, c.text + wcslen(c.text)) << "\"");
        EXPECT_EQ(validator.IsValid(c.text), c.valid);
    }
    // DBL_MAX is about 1.8e308: 1e308 still fits below it, while 1e999 must be refused even with
    // the widest maximum a double can state.
    EXPECT_FALSE(FltRangeValidator(DBL_MAX, 0).IsValid(L"1e999")) << "overflow is out of every range";
    EXPECT_TRUE(FltRangeValidator(DBL_MAX, 0).IsValid(L"1e308"));
}

TEST_F(NumberFixture, CommaUsersTypeCommas)
{
    UseDecimal(L",");
    FltRangeValidator validator(10, 0);
    EXPECT_TRUE(validator.IsValid(L"1,5"));
    EXPECT_FALSE(validator.IsValid(L"1.5"));
    wchar_t typed[] = L"1,";
    // The check made during typing has to accept the same decimal character as the final one, or a
    // comma user could not get past the "1,".
    EXPECT_TRUE(validator.IsValidInput(typed, false));
    EXPECT_EQ(DoubleEdit::FormatValue(2.5, 3, true), L"2,500");

    validator.SetOption(owl::voTransfer);
    double value = 0;
    wchar_t text[32] = L"2,25";
    // Transfer returns the size of the data, 8 bytes for a double, and 0 once voTransfer is off.
    // Get reads the text into the value, Set writes the value into the text, and both use the
    // comma.
    EXPECT_EQ(validator.Transfer(text, &value, owl::TTransferDirection::Get), 8u);
    EXPECT_EQ(value, 2.25);
    value = 0.125;
    EXPECT_EQ(validator.Transfer(text, &value, owl::TTransferDirection::Set), 8u);
    EXPECT_STREQ(text, L"0,125");
    validator.UnsetOption(owl::voTransfer);
    EXPECT_EQ(validator.Transfer(text, &value, owl::TTransferDirection::Get), 0u);
}

TEST_F(NumberFixture, RangeErrorBoxTakesTheApplicationsWindowOrIsTaskModal)
{
    UseDecimal(L".");
    owl::TApplication application(L"Cardivue Test");
    FltRangeValidator validator(10, 0);

    // Without a main window there is nothing to own the box, so it is made task modal to block the
    // program's windows.
    validator.Error(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The value must be from 0 to 10.");
    EXPECT_EQ(boxes[0].caption, L"Cardivue Test");
    EXPECT_EQ(boxes[0].flags, MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);

    owl::TWindow main(nullptr, L"Main");
    ASSERT_TRUE(main.Create());
    application.SetMainWindowHandle(main.GetHandle());
    // The constructor takes the maximum first, whereas the message names the minimum first.
    FltRangeValidator(0.5, -1.25).Error(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, L"The value must be from -1.25 to 0.5.");
    EXPECT_EQ(boxes[1].owner, main.GetHandle());
    EXPECT_EQ(boxes[1].caption, L"Cardivue Test");
    // An owned box blocks its owner by itself, so the task modal flag is absent here.
    EXPECT_EQ(boxes[1].flags, MB_OK | MB_ICONEXCLAMATION);

    // A main window that is no toolkit window: the system box.
    const HWND plain = Popup({0, 0, 20, 20});
    application.SetMainWindowHandle(plain);
    validator.Error(nullptr);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].flags, MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
    main.Destroy();
}

// The edits in the fixture's dialog 62001: 1002 whole numbers up to 50, 1003 floating point from 0 to 10.
class EditFixture : public NumberFixture {
protected:
    // The edits are constructed on the dialog before Create, so they attach to the template's
    // controls by id. The dialog owns them, which is why the fixture keeps plain pointers and
    // deletes neither.
    void SetUp() override
    {
        NumberFixture::SetUp();
        dialog = std::make_unique<owl::TDialog>(nullptr, 62001, &module);
        intEdit = new IntEdit(dialog.get(), 1002, 50);
        // DoubleEdit takes the minimum first, the reverse of FltRangeValidator's order. Swapping 0
        // and 10 here would leave a range that no number meets.
        doubleEdit = new DoubleEdit(dialog.get(), 1003, 0, 10);
        ASSERT_TRUE(dialog->Create());
    }
    void TearDown() override
    {
        // Deletes the edits with the dialog, while the locale settings their validators use are
        // still loaded; the base's TearDown drops those.
        dialog.reset();
        NumberFixture::TearDown();
    }
    // Sends the characters one by one as WM_CHAR, the way a keyboard would, so the checks made
    // during typing run. SetText replaces the text without them.
    void Type(owl::TEdit& edit, const wchar_t* text)
    {
        for (; *text != L'\0'; ++text)
            SendMessageW(edit.GetHandle(), WM_CHAR, *text, 1);
    }

    // Declared before dialog, which holds its address for loading the template, so the module is
    // destroyed after it.
    owl::TModule module{L"Fixture", platform::ThisModuleHandle()};
    std::unique_ptr<owl::TDialog> dialog;
    IntEdit* intEdit = nullptr;
    DoubleEdit* doubleEdit = nullptr;
};

TEST_F(EditFixture, GetValueReadsTheWholeText)
{
    UseDecimal(L".");
    struct Case {
        const wchar_t* text;
        int digits;
        double expected;
    };
    const Case cases[] = {
        {L"3.14159265358979", 4, 3.1416},
        {L"", 9, 0},
        {L"1e-300", 9, 1e-300},
        // 31 digits: the validator sees them all, so the value must too.
        {L"1000000000000000000000000000000", 9, 1e30},
        // e = 30 (30.09 rounds down), s = 10^-27: floor(1234.57 + 0.5) = 1235.
        {L"1234567890123456789012345678901", 3, 1.235e30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        doubleEdit->SetText(c.text);
        doubleEdit->SetDigits(c.digits);
        // The tolerance is relative, about the last digits a double holds, since scaling and
        // dividing back may cost a bit. For the empty text it becomes zero, so the value must be
        // exactly 0.
        EXPECT_NEAR(doubleEdit->GetValue(), c.expected, std::fabs(c.expected) * 1e-15);
    }
    doubleEdit->SetText(L"1000000000000000000000000000000");
    EXPECT_TRUE(doubleEdit->IsNumber());
}

TEST_F(EditFixture, IsNumberNeedsACompleteParse)
{
    UseDecimal(L",");
    struct Case {
        const wchar_t* text;
        bool isInt, isDouble;
    };
    // The user's decimal character is the comma here, so "2.5" is no number for either edit, and
    // "2,5" is one only for the floating-point edit. Empty text counts as no number, although
    // GetValue reads it as 0.
    const Case cases[] = {
        {L"12", true, true}, {L"12a", false, false}, {L"", false, false},
        {L"2,5", false, true}, {L"2.5", false, false}, {L"5-3", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        intEdit->SetText(c.text);
        doubleEdit->SetText(c.text);
        EXPECT_EQ(intEdit->IsNumber(), c.isInt);
        EXPECT_EQ(doubleEdit->IsNumber(), c.isDouble);
    }
    // ES_NUMBER holds back typed characters only. SetText gets past it, so IsNumber still has to
    // judge the text itself.
    EXPECT_NE(GetWindowLongW(intEdit->GetHandle(), GWL_STYLE) & ES_NUMBER, 0);
}

TEST_F(EditFixture, SetValueWritesTheUsersNotation)
{
    UseDecimal(L",");
    doubleEdit->SetDigits(3);
    doubleEdit->SetFixed(true);
    doubleEdit->SetValue(2.5);
    EXPECT_EQ(doubleEdit->GetText(), L"2,500");
    // Reading back must understand the comma that SetValue wrote, or 2,500 would not return as
    // 2.5.
    EXPECT_DOUBLE_EQ(doubleEdit->GetValue(), 2.5);
}

TEST_F(EditFixture, OutOfRangeReportsByBoxWithoutProvider)
{
    UseDecimal(L".");
    // A valid entry in the other edit, so the single box counted below can only come from the
    // floating-point one.
    intEdit->SetText(L"5");
    doubleEdit->SetText(L"11");
    EXPECT_FALSE(dialog->CanClose());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The value must be from 0 to 10.");

    // Typing reports nothing without a provider; the dialog's closing check does.
    doubleEdit->SetText(L"");
    Type(*doubleEdit, L"12");
    // 12 is above the maximum of 10, yet both characters stay: the range does not block typing,
    // since a number may pass through invalid stages on its way.
    EXPECT_EQ(doubleEdit->GetText(), L"12");
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(EditFixture, ProviderShowsAndHidesWhileTyping)
{
    UseDecimal(L".");
    RecordingProvider provider;
    // Setting a provider replaces the edit's validator with a reporting one, so a validator
    // pointer fetched earlier must not be kept. The range has to carry over, as the two limits
    // below confirm.
    doubleEdit->SetErrorProvider(&provider);
    auto* reporting = dynamic_cast<KVTControls::FltRangeValidatorErrProv*>(doubleEdit->GetValidator());
    ASSERT_NE(reporting, nullptr);
    EXPECT_EQ(reporting->GetMaximum(), 10);
    EXPECT_EQ(reporting->GetMinimum(), 0);

    doubleEdit->SetText(L"");
    Type(*doubleEdit, L"1");
    Type(*doubleEdit, L"1");
    // One call per typed character: clearing the text with SetText reported nothing.
    ASSERT_EQ(provider.calls.size(), 2u);
    EXPECT_FALSE(provider.calls[0].show) << "1 is valid: the message is hidden";
    EXPECT_TRUE(provider.calls[1].show) << "11 is out of range";
    // The module's table has no texts for the provider's title and message.
    EXPECT_EQ(provider.calls[1].title, L"");
    EXPECT_EQ(provider.calls[1].text, L"");

    // The child-invalid notice of the dialog's check shows no box: the provider already shows it.
    SendMessageW(doubleEdit->GetHandle(), owl::WM_CHILDINVALID, reinterpret_cast<WPARAM>(doubleEdit->GetHandle()), 0);
    EXPECT_TRUE(boxes.empty());

    // Going back puts a plain validator with the same range in place. It also detaches the
    // provider, a local of this test, before it is destroyed, while the edit lives on until
    // TearDown.
    doubleEdit->SetErrorProvider(nullptr);
    EXPECT_EQ(dynamic_cast<KVTControls::FltRangeValidatorErrProv*>(doubleEdit->GetValidator()), nullptr);
    ASSERT_NE(dynamic_cast<FltRangeValidator*>(doubleEdit->GetValidator()), nullptr);
    EXPECT_EQ(dynamic_cast<FltRangeValidator*>(doubleEdit->GetValidator())->GetMaximum(), 10);
}

} // namespace
