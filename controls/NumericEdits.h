// Edits that take numbers: ValidatingEdit (the common base, which can report through an error provider),
// IntEdit (whole numbers from 1 to a maximum) and DoubleEdit (floating-point values in a range, shown and read
// to a number of significant digits).
#pragma once

#include "controls/ErrorProvider.h"
#include "platform/owl/Control.h"

#include <string>

class ValidatingEdit : public owl::TEdit {
public:
    static constexpr UINT TextLimit = 255;

    // The edit of the dialog control resourceId.
    ValidatingEdit(owl::TWindow* parent, int resourceId);

    // The provider that shows errors while typing (null: none); the edit does not own it.
    virtual void SetErrorProvider(KVTControls::ErrorProvider* provider) { provider_ = provider; }
    KVTControls::ErrorProvider* GetErrorProvider() const { return provider_; }

    // The typed character first; then, with a provider, the text is validated: an invalid one reports the
    // validator's error, a valid one hides the provider's message.
    void EvChar(UINT key, UINT repeatCount, UINT flags);
    // Without a provider the validator's error; with one nothing, as the provider shows it already.
    void EvChildInvalid(HWND child);

private:
    KVTControls::ErrorProvider* provider_ = nullptr;

    DECLARE_RESPONSE_TABLE(ValidatingEdit);
};

class IntEdit : public ValidatingEdit {
public:
    // Whole numbers from 1 to maximum; only digits can be typed.
    IntEdit(owl::TWindow* parent, int resourceId, long maximum);
    void SetupWindow() override;

    // The whole text is one base-10 integer.
    bool IsNumber() const;
};

class DoubleEdit : public ValidatingEdit {
public:
    // Values from minimum to maximum.
    DoubleEdit(owl::TWindow* parent, int resourceId, double minimum, double maximum);

    // The significant digits of FormatValue and GetValue; 0 or less means 9.
    void SetDigits(int digits) { digits_ = digits; }
    int GetDigits() const { return digits_; }
    // Fixed notation with the decimal point always shown, else the stream's default notation.
    void SetFixed(bool fixed) { fixed_ = fixed; }
    bool IsFixed() const { return fixed_; }

    // The text becomes FormatValue(x).
    void SetValue(double x);
    // The text's value rounded to the significant digits (0 for a text that is no number).
    double GetValue() const;
    // The whole text is one floating-point number.
    bool IsNumber() const;

    // x with precision digits (9 when digits <= 0), in the user's decimal notation.
    static std::wstring FormatValue(double x, int digits, bool fixed);
    std::wstring FormatValue(double x) const { return FormatValue(x, digits_, fixed_); }
    // v rounded to digits significant digits (9 when digits <= 0); where the decimal exponent rounds up, one
    // more digit remains. Values too small for the scale factor come back as they are.
    static double RoundToDigits(double v, int digits);

    // Stores the provider and replaces the validator by one with the same range that reports through the
    // provider (a plain range validator for null).
    void SetErrorProvider(KVTControls::ErrorProvider* provider) override;

private:
    int digits_ = 0;
    bool fixed_ = false;
};
