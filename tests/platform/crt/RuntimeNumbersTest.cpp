// wcstod, _wtof, wcstol and swprintf follow the run-time's numeric locale and keep Windows' sizes.
#include "platform/crt/Numbers.h"
#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The separator and the run-time's locale outlive a test, so the fixture puts both back after each
// one. Without that, a comma chosen here would change how later tests read and write numbers.
class RuntimeNumbersTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::ResetRuntimeLocale();
        platform::ResetLocaleInfo();
    }

    // The numeric locale of the user's default locale, with this decimal separator.
    static void UseDecimal(const wchar_t* decimal)
    {
        // The separator is stored before setlocale selects the user's default locale with the
        // empty name, so the run-time finds the new value when it takes up that locale.
        platform::SetLocaleInfoValue(LOCALE_SDECIMAL, decimal);
        ASSERT_NE(setlocale(LC_NUMERIC, ""), nullptr);
    }
};

TEST_F(RuntimeNumbersTest, WcstodReadsOnlyTheLocalesDecimalCharacter)
{
    struct Case { const wchar_t* decimal; const wchar_t* text; double value; int used; };
    // used counts the characters consumed, leading blanks and sign included. In "  -1,5e2x" these
    // are two blanks, the minus and "1,5e2", so 8, and the value is -1.5 * 100. With the wrong
    // separator the reading stops after the 3. Text without a number gives 0 and leaves end at the
    // start.
    const Case cases[] = {
        {L".", L"3.25", 3.25, 4},
        {L".", L"3,25", 3.0, 1},
        {L",", L"3,25", 3.25, 4},
        {L",", L"3.25", 3.0, 1},
        {L",", L"  -1,5e2x", -150.0, 8},
        {L",", L",5", 0.5, 2},
        {L",", L"abc", 0.0, 0},
        {L"\u066B", L"2\u066B5", 2.5, 3}, // Arabic decimal separator
    };
    for (const Case& c : cases) {
        UseDecimal(c.decimal);
        wchar_t* end = nullptr;
        EXPECT_DOUBLE_EQ(wcstod(c.text, &end), c.value) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(end - c.text, c.used) << testing::PrintToString(std::wstring(c.text));
        EXPECT_DOUBLE_EQ(_wtof(c.text), c.value);
    }
}

TEST_F(RuntimeNumbersTest, WcstodReportsOverflowAsTheStandardDoes)
{
    UseDecimal(L",");
    // A successful call does not clear errno, so it is zeroed first to tie ERANGE to this
    // conversion.
    errno = 0;
    EXPECT_EQ(wcstod(L"1e999", nullptr), HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
}

TEST_F(RuntimeNumbersTest, WcstolHasThirtyTwoBits)
{
    struct Case { const wchar_t* text; int base; LONG value; int used; bool overflow; };
    // LONG has 32 bits here even where the compiler's own long has 64. An overflowing number is
    // clamped to the nearer limit, yet its digits are still consumed: the twenty nines give
    // INT32_MAX and used 20. The limits themselves are no overflow.
    const Case cases[] = {
        {L"2147483647", 10, INT32_MAX, 10, false},
        {L"2147483648", 10, INT32_MAX, 10, true},
        {L"-2147483648", 10, INT32_MIN, 11, false},
        {L"-2147483649", 10, INT32_MIN, 11, true},
        {L"99999999999999999999", 10, INT32_MAX, 20, true},
        {L" 12abc", 10, 12, 3, false},
        {L"ff", 16, 255, 2, false},
        {L"x", 10, 0, 0, false},
    };
    for (const Case& c : cases) {
        wchar_t* end = nullptr;
        errno = 0;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(end - c.text, c.used) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(errno == ERANGE, c.overflow) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(RuntimeNumbersTest, SwprintfWritesTheLocalesDecimalCharacterInFloatingPointOnly)
{
    UseDecimal(L",");
    wchar_t text[64] = {};

    EXPECT_EQ(swprintf(text, 64, L"%lg", 0.5), 3);
    EXPECT_STREQ(text, L"0,5");
    EXPECT_EQ(swprintf(text, 64, L"%lg", 1e20), 5);
    EXPECT_STREQ(text, L"1e+20");
    // The dot after v is literal text and stays a dot. The e field needs 8 characters, more than
    // its width of 6, so it gets no padding: 2 + 5 + 1 + 8 + 1 + 4 = 21.
    EXPECT_EQ(swprintf(text, 64, L"v.%5.1f|%-6.2e|%Lg", 2.5, 1234.5, 0.25), 21);
    EXPECT_STREQ(text, L"v.  2,5|1,23e+03|0,25");
    EXPECT_EQ(swprintf(text, 64, L"%.3G%%", 0.000012345), 9);
    EXPECT_STREQ(text, L"1,23E-05%");
}

TEST_F(RuntimeNumbersTest, SwprintfIntegersHaveWindowsSizes)
{
    wchar_t text[64] = {};
    const LONG minusSeven = -7;
    const int64_t big = INT64_C(-5000000000);
    // The short sizes keep the low bits: 70000 - 65536 = 4464 for %hd, and 257 - 256 = 1 for %hhu.
    // %lu reads 32 bits, so -1 prints as 4294967295.
    EXPECT_GT(swprintf(text, 64, L"%d %ld %lu %lld %I64d %hd %hhu", -5, minusSeven, static_cast<LONG>(-1), big, big,
                       70000, 257),
              0);
    EXPECT_STREQ(text, L"-5 -7 4294967295 -5000000000 -5000000000 4464 1");
    EXPECT_EQ(swprintf(text, 64, L"[%*d|%-*d|%.*d|%08X|%#o]", 4, 7, -3, 8, 3, 5, 0xBEEFu, 8u), 27);
    EXPECT_STREQ(text, L"[   7|8  |005|0000BEEF|010]");
}

TEST_F(RuntimeNumbersTest, SwprintfFailsWhenTheTextDoesNotFitOrTheFormatIsUnsupported)
{
    wchar_t text[8] = L"xxxxxxx";
    // The size counts the terminator, so 4 leaves room for three digits. The call fails but the
    // cut text stays in the buffer, unlike the refused format below, which empties it.
    EXPECT_EQ(swprintf(text, 4, L"%d", 12345), -1);
    EXPECT_STREQ(text, L"123");

    errno = 0;
    EXPECT_EQ(swprintf(text, 8, L"%s", L"abc"), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_STREQ(text, L"");
    EXPECT_EQ(swprintf(text, 8, L"50%"), -1);
    EXPECT_EQ(swprintf(text, 0, L"a"), -1);
}

} // namespace
