/*
 * Checks an edit's text against a character set and, for numbers, a range. Valid calls the virtual
 * IsValid and, on a refusal, Error, which the filter and range validators show through
 * ReportError. TRangeValidator builds on the character filter and then parses the whole text.
 */
#include "platform/owl/Validator.h"

#include "platform/owl/Application.h"
#include "platform/owl/Window.h"
#include "platform/win32/Focus.h"
#include "platform/win32/MessageBox.h"

#include <cerrno>
#include <cwchar>
#include <string>

namespace owl {

namespace {

// The validator's message box: owned by the edit's window when there is one, else task-modal.
void ReportError(TWindow* owner, const std::wstring& text)
{
    if (owner != nullptr && owner->GetHandle() != nullptr) {
        owner->MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const TApplication* application = GetApplicationObject();
    MessageBoxW(GetActiveWindow(), text.c_str(), application != nullptr ? application->GetName() : L"",
                MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
}

} // namespace

void TValidator::Error(TWindow*) {}
bool TValidator::IsValidInput(LPWSTR, bool) { return true; }
bool TValidator::IsValid(LPCWSTR) { return true; }
UINT TValidator::Transfer(LPWSTR, void*, TTransferDirection) { return 0; }

bool TValidator::Valid(LPCWSTR text, TWindow* owner)
{
    if (IsValid(text != nullptr ? text : L""))
        return true;
    Error(owner);
    return false;
}

TCharSet::TCharSet(std::wstring_view chars)
{
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // A dash makes a range only between two characters: in "-+0-9" the first dash and the plus
        // are single characters and 0-9 is a range.
        if (i + 2 < chars.size() && chars[i + 1] == L'-') {
            ranges_ += chars[i];
            ranges_ += chars[i + 2];
            i += 2;
        } else {
            chars_ += chars[i];
        }
    }
}

bool TCharSet::Has(wchar_t c) const
{
    if (chars_.find(c) != std::wstring::npos)
        return true;
    for (std::size_t i = 0; i + 1 < ranges_.size(); i += 2)
        if (ranges_[i] <= c && c <= ranges_[i + 1])
            return true;
    return false;
}

void TFilterValidator::Error(TWindow* owner) { ReportError(owner, L"Invalid character in input"); }

bool TFilterValidator::IsValidInput(LPWSTR text, bool) { return HasOnlyValidChars(text); }

bool TFilterValidator::IsValid(LPCWSTR text) { return HasOnlyValidChars(text); }

bool TFilterValidator::HasOnlyValidChars(LPCWSTR text) const
{
    // Null and empty text pass, as they hold no wrong character.
    for (; text != nullptr && *text != L'\0'; ++text)
        if (!validChars_.Has(*text))
            return false;
    return true;
}

TRangeValidator::TRangeValidator(long min, long max)
    : TFilterValidator(TCharSet(min < 0 ? L"-+0-9" : L"+0-9")), min_(min), max_(max)
{}

void TRangeValidator::Error(TWindow* owner)
{
    ReportError(owner, L"Value is not in the range " + std::to_wstring(min_) + L" to " + std::to_wstring(max_) + L".");
}

bool TRangeValidator::IsValid(LPCWSTR text)
{
    // Unlike the filter, a range needs a number, so empty text is refused.
    if (!HasOnlyValidChars(text) || text == nullptr || *text == L'\0')
        return false;
    wchar_t* end = nullptr;
    // wcstol reports overflow only through errno, which it never resets. The end checks refuse
    // "+", where nothing is parsed, and "1-2", where parsing stops at the dash.
    errno = 0;
    const long value = std::wcstol(text, &end, 10);
    return errno == 0 && end != text && *end == L'\0' && min_ <= value && value <= max_;
}

UINT TRangeValidator::Transfer(LPWSTR text, void* buffer, TTransferDirection direction)
{
    if (!HasOption(voTransfer))
        return 0;
    auto* value = static_cast<long*>(buffer);
    // Size matches neither branch and just answers the byte count. For Set, text must have room
    // for 32 characters, the limit given to swprintf.
    if (direction == TTransferDirection::Get)
        *value = std::wcstol(text, nullptr, 10);
    else if (direction == TTransferDirection::Set)
        std::swprintf(text, 32, L"%ld", *value);
    return sizeof(long);
}

} // namespace owl
