// Floating-point text in a range: the characters of a number in the user's notation, the whole text a
// number, the value from minimum to maximum.
#pragma once

#include "controls/ErrorProvider.h"
#include "platform/owl/Validator.h"

class FltRangeValidator : public owl::TFilterValidator {
public:
    // Note the order: maximum first.
    FltRangeValidator(double maximum, double minimum);

    // Host string 20001 with the minimum and the maximum, in a message box of the application.
    void Error(owl::TWindow* owner) override;
    // Only the filter's characters, parsed completely as one number, and minimum <= value <= maximum.
    bool IsValid(LPCWSTR text) override;
    // With voTransfer: the text's value into a double (Get) or a double as "%lg" into the text (Set); answers
    // 8, the size of the data. Without the option 0.
    UINT Transfer(LPWSTR text, void* buffer, owl::TTransferDirection direction) override;

    double GetMaximum() const { return maximum_; }
    double GetMinimum() const { return minimum_; }

    // The range text of Error: format's %1 the minimum, %2 the maximum, in the stream's default notation.
    static KVT::String FormatRange(const KVT::String& format, double minimum, double maximum);

private:
    double maximum_;
    double minimum_;
};

namespace KVTControls {

// A range validator that reports through an error provider (when it has one) instead of a message box.
class FltRangeValidatorErrProv : public FltRangeValidator {
public:
    FltRangeValidatorErrProv(double maximum, double minimum, ErrorProvider* provider);

    // With a provider: its message, titled by the module's string 22034, text the module's string 22035 with
    // the range. Without one as FltRangeValidator.
    void Error(owl::TWindow* owner) override;
    ErrorProvider* GetErrorProvider() const { return provider_; }

private:
    ErrorProvider* provider_;
};

} // namespace KVTControls
