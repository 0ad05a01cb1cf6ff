/*
 * Checks that a text is one number within a range and reports a failure with the range spelled
 * out. The character filter runs first, then the full parse, then the comparison with the limits.
 * Error builds its text through FormatRange and shows a message box, while the derived class sends
 * it to an error provider if it has one.
 */
#include "controls/FltRangeValidator.h"

#include "core/LocaleInfo.h"
#include "core/OFormatStream.h"
#include "platform/crt/Numbers.h"
#include "platform/owl/Application.h"
#include "platform/owl/Window.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <string>

namespace {

constexpr UINT kRangeText = 20001;   // host's table
constexpr UINT kProviderTitle = 22034;
constexpr UINT kProviderText = 22035;

// The characters of a number: signs, exponent letters, digits and the user's decimal character.
owl::TCharSet NumberChars()
{
    // The first "-" is the minus sign itself; the one in "0-9" makes a range.
    std::wstring chars = L"-+eE0-9";
    const wchar_t decimal = LocaleInfo::Get().m_szDecimal[0];
    if (decimal != L'\0')
        chars += decimal;
    return owl::TCharSet(chars);
}

} // namespace

FltRangeValidator::FltRangeValidator(double maximum, double minimum)
    : owl::TFilterValidator(NumberChars()), maximum_(maximum), minimum_(minimum)
{}

// EndArg closes one argument and moves on to the next, so the minimum must be written first: "%1
// to %2" with 0 and 10 gives "0 to 10".
KVT::String FltRangeValidator::FormatRange(const KVT::String& format, double minimum, double maximum)
{
    KVT::OFormatStringStream stream(format);
    stream.ArgStream << minimum;
    stream.EndArg();
    stream.ArgStream << maximum;
    stream.EndArg();
    return stream.str();
}

void FltRangeValidator::Error(owl::TWindow*)
{
    const KVT::String text = FormatRange(KVT::String(nullptr, kRangeText, true), minimum_, maximum_);
    const owl::TApplication* application = owl::GetApplicationObject();
    const HWND main = application != nullptr ? application->GetMainWindowHandle() : nullptr;
    if (main != nullptr) {
        // The box belongs to the application's last active popup if that is an OWL window.
        // Otherwise, or without a main window, the task-modal box below is used.
        if (owl::TWindow* popup = owl::GetWindowPtr(GetLastActivePopup(main))) {
            popup->MessageBox(text.c_str(), application->GetName(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    MessageBoxW(GetActiveWindow(), text.c_str(), application != nullptr ? application->GetName() : L"",
                MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
}

bool FltRangeValidator::IsValid(LPCWSTR text)
{
    if (text == nullptr || *text == L'\0' || !HasOnlyValidChars(text))
        return false;
    // The whole text must be one number: a prefix such as the 5 of "5-3" is no value.
    wchar_t* end = nullptr;
    const double value = wcstod(text, &end);
    // end equals text when nothing could be parsed, as with a lone "-" that passes the filter.
    if (end == text || *end != L'\0')
        return false;
    // Both limits are valid values. A number too large for a double parses as infinity and fails
    // against a finite maximum.
    return minimum_ <= value && value <= maximum_;
}

UINT FltRangeValidator::Transfer(LPWSTR text, void* buffer, owl::TTransferDirection direction)
{
    if (!HasOption(owl::voTransfer))
        return 0;
    if (direction == owl::TTransferDirection::Get)
        *static_cast<double*>(buffer) = _wtof(text);
    else if (direction == owl::TTransferDirection::Set)
        swprintf(text, 32, L"%lg", *static_cast<const double*>(buffer)); // "%lg" never needs more than 14
    // Any other direction moves no data and just reports the size.
    return sizeof(double);
}

namespace KVTControls {

FltRangeValidatorErrProv::FltRangeValidatorErrProv(double maximum, double minimum, ErrorProvider* provider)
    : FltRangeValidator(maximum, minimum), provider_(provider)
{}

void FltRangeValidatorErrProv::Error(owl::TWindow* owner)
{
    // The provider is optional and is not deleted here; without one the base class shows its
    // message box.
    if (provider_ == nullptr) {
        FltRangeValidator::Error(owner);
        return;
    }
    const HINSTANCE module = platform::ThisModuleHandle();
    provider_->SetMessage(KVT::String(module, kProviderTitle, true), ErrorProvider::WarningIcon, true,
                          FormatRange(KVT::String(module, kProviderText, true), GetMinimum(), GetMaximum()));
}

} // namespace KVTControls
