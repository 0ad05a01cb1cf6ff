// LoadStringW over the fixture's string tables: copying, truncation, the read-only pointer mode and
// missing entries.
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives LoadStringW against string tables linked into the test program, reached through the
// program's own module handle. Each row of this type sets a UI language, an id and a buffer size,
// and states the returned length and the text left in the buffer. The parameterized test applies
// the language before loading, and its fixture puts the old one back, because that setting
// outlives a test. Separate tests cover size 0, where the call hands out a pointer instead of
// copying, and the error codes for bad arguments and missing entries.
struct LoadCase
{
    const char* title;
    LANGID userLanguage;
    UINT id;
    int bufferMax;
    int expectedResult;
    std::wstring expectedText;  // what the buffer holds up to its NUL

    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.title; }
};

class LoadStringCopy : public testing::TestWithParam<LoadCase>
{
protected:
    void TearDown() override { platform::SetUserDefaultUILanguage(savedLanguage_); }

private:
    // Initialized when the fixture is constructed, before the test body changes the language, so
    // TearDown has the original value to restore.
    LANGID savedLanguage_ = GetUserDefaultUILanguage();
};

TEST_P(LoadStringCopy, CopiesAndTerminates)
{
    const LoadCase& c = GetParam();
    platform::SetUserDefaultUILanguage(c.userLanguage);
    // Four extra characters lie behind the size passed to the call. The filler at index bufferMax
    // must survive, which catches a terminator written one place too far.
    std::vector<wchar_t> buffer(static_cast<size_t>(c.bufferMax) + 4, L'#');
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), c.id, buffer.data(), c.bufferMax), c.expectedResult) << c.title;
    EXPECT_EQ(std::wstring(buffer.data()), c.expectedText) << c.title;
    // Nothing is written past the buffer's size.
    EXPECT_EQ(buffer[static_cast<size_t>(c.bufferMax)], L'#') << c.title;
}

// "Neutral 60000" has 13 characters, so size 14 holds it with its NUL and size 8 leaves 7. Blocks
// hold 16 ids: 60000 to 60015 share one, 59999 falls in the block before and 60016 in the one
// after. Lengths count wchar_t units, and the emoji counts as one here, giving 13 for id 60003.
// User language 0x0C07 has the primary language 0x07, which leads to the neutral German text.
INSTANTIATE_TEST_SUITE_P(
    Fixture, LoadStringCopy,
    testing::Values(
        LoadCase{"whole text", 0x0409, 60000, 64, 13, L"Neutral 60000"},
        LoadCase{"exactly fits with its NUL", 0x0409, 60000, 14, 13, L"Neutral 60000"},
        LoadCase{"truncated to size - 1", 0x0409, 60000, 8, 7, L"Neutral"},
        LoadCase{"size 1 leaves only the NUL", 0x0409, 60000, 1, 0, L""},
        LoadCase{"last entry of a block", 0x0409, 60015, 64, 13, L"Neutral 60015"},
        LoadCase{"entry of count 0", 0x0409, 60004, 64, 0, L""},
        LoadCase{"entry missing in its block", 0x0409, 60006, 64, 0, L""},
        LoadCase{"no block for the id", 0x0409, 59999, 64, 0, L""},
        LoadCase{"escapes", 0x0409, 60002, 64, 54, L"tab\tnewline\nquote\" doubled\" backslash\\ hexA octalA end"},
        LoadCase{"non-ASCII; a surrogate pair is one character", 0x0409, 60003, 64, 13, L"Grüße, 日本語, 😀"},
        LoadCase{"truncation counts characters", 0x0409, 60003, 4, 3, L"Grü"},
        LoadCase{"neutral comes before the user's language", 0x0407, 60000, 64, 13, L"Neutral 60000"},
        LoadCase{"entry absent from the German block is found in neutral", 0x0407, 60001, 64, 18,
                 L"Neutral only 60001"},
        LoadCase{"block in one language only", 0x0409, 60016, 64, 17, L"Nur Deutsch 60016"},
        LoadCase{"user's primary language", 0x0C07, 60032, 64, 23, L"Deutsch (neutral) 60032"}));

TEST(LoadStringPointer, SizeZeroGivesReadOnlyTextAndLength)
{
    const HINSTANCE exe = GetModuleHandleW(nullptr);
    const wchar_t* text = nullptr;
    // With size 0 the buffer argument is taken as the address of a pointer to fill in, hence the
    // cast of `&text`. The result is the length of the text.
    EXPECT_EQ(LoadStringW(exe, 60003, reinterpret_cast<LPWSTR>(&text), 0), 13);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), L"Grüße, 日本語, 😀");

    // The same text is handed out again, not a new copy.
    const wchar_t* again = nullptr;
    EXPECT_EQ(LoadStringW(exe, 60003, reinterpret_cast<LPWSTR>(&again), 0), 13);
    EXPECT_EQ(again, text);

    // A non-null starting text shows that the call replaces the pointer with one to an empty
    // string even when it returns 0.
    const wchar_t* missing = L"unchanged";
    EXPECT_EQ(LoadStringW(exe, 60004, reinterpret_cast<LPWSTR>(&missing), 0), 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(std::wstring(missing), L"");
}

TEST(LoadStringErrors, NullBufferOrNegativeSize)
{
    const HINSTANCE exe = GetModuleHandleW(nullptr);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadStringW(exe, 60000, nullptr, 10), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The known content shows that a negative size writes nothing, not even a terminator.
    wchar_t buffer[4] = L"abc";
    EXPECT_EQ(LoadStringW(exe, 60000, buffer, -1), 0);
    EXPECT_EQ(std::wstring(buffer), L"abc");
}

TEST(LoadStringErrors, MissingEntryReportsNameNotFound)
{
    wchar_t buffer[8];
    // The code is reset before each call, so the value read afterwards cannot be left over from an
    // earlier failure. An absent entry in an existing block and an absent block report the same
    // code.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 60006, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 59999, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

} // namespace
