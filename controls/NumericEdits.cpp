/*
 * Validates numbers as they are typed and converts between text and value. A keystroke goes to the
 * base edit first and then, if an error provider is set, through the validator; without a
 * provider, errors surface through EvChildInvalid. The derived edits differ in the validator they
 * install and in how they parse. DoubleEdit uses digits_ both ways, as stream precision when
 * writing and in RoundToDigits when reading.
 */
#include "controls/NumericEdits.h"

#include "controls/FltRangeValidator.h"
#include "platform/crt/Numbers.h"
#include "platform/win32/ControlStyles.h"
#include "platform/win32/Window.h"

#include <cmath>
#include <sstream>

// clang-format off
DEFINE_RESPONSE_TABLE1(ValidatingEdit, owl::TEdit)
    EV_WM_CHAR,
    EV_WM_CHILDINVALID,
END_RESPONSE_TABLE;
// clang-format on

namespace {

int SignificantDigits(int digits) { return digits > 0 ? digits : 9; }

} // namespace

ValidatingEdit::ValidatingEdit(owl::TWindow* parent, int resourceId) : owl::TEdit(parent, resourceId, TextLimit) {}

void ValidatingEdit::EvChar(UINT key, UINT repeatCount, UINT flags)
{
    // The base call must come first so that the text validated below already contains the new
    // character.
    owl::TEdit::EvChar(key, repeatCount, flags);
    if (provider_ == nullptr)
        return;
    // With true, IsValid reports an invalid text itself, so only the valid case needs handling
    // here.
    if (IsValid(true))
        provider_->SetMessage(KVT::String(), KVTControls::ErrorProvider::WarningIcon, false, KVT::String());
}

void ValidatingEdit::EvChildInvalid(HWND child)
{
    if (provider_ == nullptr)
        owl::TEdit::EvChildInvalid(child);
}

IntEdit::IntEdit(owl::TWindow* parent, int resourceId, long maximum) : ValidatingEdit(parent, resourceId)
{
    SetValidator(new owl::TRangeValidator(1, maximum));
    // This serves a control created from Attr; SetupWindow sets the same bit on one that a dialog
    // template made.
    Attr.Style |= ES_NUMBER;
}

void IntEdit::SetupWindow()
{
    ValidatingEdit::SetupWindow();
    // A dialog's control keeps the template's style: digits only from here on.
    ::SetWindowLongW(Handle, GWL_STYLE, ::GetWindowLongW(Handle, GWL_STYLE) | ES_NUMBER);
}

// The numbers are read from the whole text, as the validator tests it: a shorter read would validate one
// text and store another.
bool IntEdit::IsNumber() const
{
    const std::wstring text = GetText();
    wchar_t* end = nullptr;
    wcstol(text.c_str(), &end, 10);
    // An empty text leaves end at the start and "12a" stops it at the a, so both are refused.
    return end != text.c_str() && *end == L'\0';
}

DoubleEdit::DoubleEdit(owl::TWindow* parent, int resourceId, double minimum, double maximum)
    : ValidatingEdit(parent, resourceId)
{
    // The validator takes the maximum before the minimum, the reverse of this constructor.
    SetValidator(new FltRangeValidator(maximum, minimum));
}

void DoubleEdit::SetValue(double x) { SetText(FormatValue(x).c_str()); }

std::wstring DoubleEdit::FormatValue(double x, int digits, bool fixed)
{
    std::wostringstream out;
    // In fixed notation the precision counts decimals, otherwise significant digits: with 3, the
    // value 1.5 becomes 1.500 or 1.5.
    out.precision(SignificantDigits(digits));
    if (fixed)
        out << std::fixed << std::showpoint;
    out << x;
    return out.str();
}

double DoubleEdit::RoundToDigits(double v, int digits)
{
    if (v == 0 || !std::isfinite(v))
        return v;
    // e is the decimal logarithm rounded to the nearest integer, not down. With 4 digits, 567.891
    // gives e = 3, scale 10 and 567.9, while 123.456 gives e = 2, scale 100 and 123.46, one digit
    // more. Zero and non-finite values returned earlier because their logarithm is of no use here.
    const double e = std::floor(std::log(std::fabs(v)) / std::log(10.0) + 0.5);
    const double s = std::pow(10.0, SignificantDigits(digits) - e);
    // Below about 1e-299 the scale overflows; rounding through it would give NaN.
    if (!std::isfinite(s))
        return v;
    return std::floor(s * v + 0.5) / s;
}

double DoubleEdit::GetValue() const
{
    // wcstod stops at the first character it cannot use, so "12abc" reads as 12; IsNumber tells
    // the two cases apart.
    const double v = wcstod(GetText().c_str(), nullptr);
    return RoundToDigits(v, digits_);
}

bool DoubleEdit::IsNumber() const
{
    const std::wstring text = GetText();
    wchar_t* end = nullptr;
    wcstod(text.c_str(), &end);
    return end != text.c_str() && *end == L'\0';
}

void DoubleEdit::SetErrorProvider(KVTControls::ErrorProvider* provider)
{
    ValidatingEdit::SetErrorProvider(provider);
    // The range is copied out before SetValidator replaces the validator it comes from. A
    // validator of another type would leave the range 0 to 0.
    const auto* current = dynamic_cast<const FltRangeValidator*>(GetValidator());
    const double maximum = current != nullptr ? current->GetMaximum() : 0.0;
    const double minimum = current != nullptr ? current->GetMinimum() : 0.0;
    if (provider != nullptr)
        SetValidator(new KVTControls::FltRangeValidatorErrProv(maximum, minimum, provider));
    else
        SetValidator(new FltRangeValidator(maximum, minimum));
}
