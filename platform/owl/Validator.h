// Validators of an edit's text: the characters typing may give (IsValidInput) and the whole text when
// the edit is to be left or its dialog closed (IsValid, reported by Error).
#pragma once

#include "platform/win32/WinTypes.h"

#include <bitset>
#include <string>

namespace owl {

class TWindow;

// Options of a validator.
enum TValidatorOptions : UINT {
    voFill = 0x0001,
    voTransfer = 0x0002, // Transfer moves data between the text and a transfer buffer
    voOnAppend = 0x0004,
};

enum class TTransferDirection { Get, Set, Size };

class TValidator {
public:
    TValidator() = default;
    virtual ~TValidator() = default;
    TValidator(const TValidator&) = delete;
    TValidator& operator=(const TValidator&) = delete;

    // Reports an invalid text to the user; the base class reports nothing.
    virtual void Error(TWindow* owner);
    // Whether the text typed so far can still become valid; the base accepts everything.
    virtual bool IsValidInput(LPWSTR text, bool suppressFill);
    // Whether the whole text is valid; the base accepts everything.
    virtual bool IsValid(LPCWSTR text);
    // Moves the value between text and buffer when voTransfer is set; answers the bytes moved (0 without).
    virtual UINT Transfer(LPWSTR text, void* buffer, TTransferDirection direction);
    // IsValid, with Error on a refusal.
    bool Valid(LPCWSTR text, TWindow* owner = nullptr);

    bool HasOption(UINT option) const { return (options_ & option) != 0; }
    void SetOption(UINT option) { options_ |= option; }
    void UnsetOption(UINT option) { options_ &= ~option; }

private:
    UINT options_ = 0;
};

// A set of characters written as in "0-9A-Fa-f": single characters and ranges a-b.
class TCharSet {
public:
    TCharSet() = default;
    explicit TCharSet(std::wstring_view chars);
    bool Has(wchar_t c) const;
    void Add(wchar_t c) { chars_ += c; }

private:
    std::wstring chars_;  // single characters
    std::wstring ranges_; // pairs of first and last
};

// Accepts text made only of the set's characters.
class TFilterValidator : public TValidator {
public:
    explicit TFilterValidator(const TCharSet& validChars) : validChars_(validChars) {}
    void Error(TWindow* owner) override;
    bool IsValidInput(LPWSTR text, bool suppressFill) override;
    bool IsValid(LPCWSTR text) override;

protected:
    bool HasOnlyValidChars(LPCWSTR text) const;

    TCharSet validChars_;
};

// Accepts whole numbers from min to max; signs only where the range has negative numbers.
class TRangeValidator : public TFilterValidator {
public:
    TRangeValidator(long min, long max);
    // "Value is not in the range MIN to MAX." with the application's name as caption.
    void Error(TWindow* owner) override;
    bool IsValid(LPCWSTR text) override;
    // Text to and from a long.
    UINT Transfer(LPWSTR text, void* buffer, TTransferDirection direction) override;

    long GetMin() const { return min_; }
    long GetMax() const { return max_; }

private:
    long min_;
    long max_;
};

} // namespace owl
