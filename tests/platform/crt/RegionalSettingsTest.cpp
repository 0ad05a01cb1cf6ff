// GetLocaleInfoA/W over the table of the user's default locale.
#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The locale table is shared by the whole process, so TearDown puts back the start values even
// after a test that failed half way.
class RegionalSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetLocaleInfo(); }

    static std::wstring Value(LCTYPE type)
    {
        // Room for 31 characters and the NUL. On failure the zeroed buffer gives an empty string,
        // so the caller's comparison fails as well instead of reading garbage.
        wchar_t buffer[32] = {};
        const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 32);
        EXPECT_GT(n, 0) << "type " << type;
        return buffer;
    }
};

TEST_F(RegionalSettingsTest, StartsWithUsEnglish)
{
    struct Case { LCTYPE type; const wchar_t* value; };
    // Numeric settings are text too: the measurement system and the time format are answered as
    // the digits 1 and 0, not as integers.
    const Case cases[] = {
        {LOCALE_SDECIMAL, L"."}, {LOCALE_STHOUSAND, L","}, {LOCALE_STIME, L":"},
        {LOCALE_SDATE, L"/"},    {LOCALE_SLIST, L","},     {LOCALE_S1159, L"AM"},
        {LOCALE_S2359, L"PM"},   {LOCALE_IMEASURE, L"1"},  {LOCALE_ITIME, L"0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.type), c.value) << "type " << c.type;
}

TEST_F(RegionalSettingsTest, AnswersTheCharactersCopiedOrNeeded)
{
    ASSERT_TRUE(platform::SetLocaleInfoValue(LOCALE_S1159, L"vorm."));
    // A size of 0 asks for the length needed, and the null buffer is not written. The five
    // characters of vorm. and the NUL make 6.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_S1159, nullptr, 0), 6);

    wchar_t exact[6] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_S1159, exact, 6), 6);
    EXPECT_STREQ(exact, L"vorm.");

    // Five places would hold the text but not its NUL, which counts as too small.
    wchar_t small[5] = {};
    // Clears the error first, so that a code left by an earlier call cannot satisfy the check
    // below.
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_S1159, small, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(RegionalSettingsTest, RefusesOtherLocalesAndTypes)
{
    struct Case { const char* what; LCID locale; LCTYPE type; DWORD error; };
    // Locale ids other than LOCALE_USER_DEFAULT are refused, even the one for US English, whose
    // values the table starts with. A type outside the table gives a different error from a wrong
    // locale.
    const Case cases[] = {
        {"English (US) by id", 0x0409, LOCALE_SDECIMAL, ERROR_INVALID_PARAMETER},
        {"system default", LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL, ERROR_INVALID_PARAMETER},
        {"grouping is not kept", LOCALE_USER_DEFAULT, 0x10, ERROR_INVALID_FLAGS},
    };
    for (const Case& c : cases) {
        wchar_t wide[8] = {};
        char narrow[8] = {};
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoW(c.locale, c.type, wide, 8), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoA(c.locale, c.type, narrow, 8), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // Setting has the same limits as reading: a type that is not in the table can be given neither
    // a value nor a failure.
    EXPECT_FALSE(platform::SetLocaleInfoValue(0x10, L"3;0"));
    EXPECT_FALSE(platform::SetLocaleInfoFailure(0x10, ERROR_INVALID_FLAGS));
}

TEST_F(RegionalSettingsTest, AFailingValueFailsInBothFormsUntilCleared)
{
    // An injected failure hides the stored value rather than replacing it. Once ERROR_SUCCESS
    // clears it, the comma is back without being set again.
    ASSERT_TRUE(platform::SetLocaleInfoFailure(LOCALE_SLIST, ERROR_OUTOFMEMORY));
    wchar_t wide[8] = {};
    char narrow[8] = {};
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_OUTOFMEMORY);
    // Reset between the two calls, because the wide form has just left the same error code that is
    // expected from the narrow one.
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, narrow, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_OUTOFMEMORY);
    // Only that value fails.
    EXPECT_EQ(Value(LOCALE_SDECIMAL), L".");

    ASSERT_TRUE(platform::SetLocaleInfoFailure(LOCALE_SLIST, ERROR_SUCCESS));
    EXPECT_EQ(Value(LOCALE_SLIST), L",");
}

TEST_F(RegionalSettingsTest, TheAnsiFormConvertsToTheThreadsCodePage)
{
    // A no-break space (French thousands) and a euro sign, both single bytes in Windows-1252.
    ASSERT_TRUE(platform::SetLocaleInfoValue(LOCALE_STHOUSAND, L"\u00A0\u20AC"));
    char narrow[8] = {};
    // Counts bytes in the narrow form: A0 for the no-break space, 80 for the euro sign, and the
    // NUL. UTF-8 would need five bytes for the two characters.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, narrow, 8), 3);
    EXPECT_EQ(std::string(narrow), "\xA0\x80");
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, nullptr, 0), 3);
    SetLastError(0);
    // Two bytes are enough for the converted text but not for its NUL, so the same rule holds as
    // in the wide form.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, narrow, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(RegionalSettingsTest, ResetPutsBackTheStartValues)
{
    // Changes both kinds of state, a value and an injected failure. The reset has to undo the two,
    // or one of the reads below gives a comma or fails.
    platform::SetLocaleInfoValue(LOCALE_SDECIMAL, L",");
    platform::SetLocaleInfoFailure(LOCALE_SDATE, ERROR_OUTOFMEMORY);
    platform::ResetLocaleInfo();
    EXPECT_EQ(Value(LOCALE_SDECIMAL), L".");
    EXPECT_EQ(Value(LOCALE_SDATE), L"/");
}

} // namespace
