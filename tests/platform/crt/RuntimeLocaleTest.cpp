// The run-time's numeric locale: setlocale for LC_NUMERIC, failures, and the C++ locales by name.
#include "platform/crt/Locale.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// The classic locale with a facet of the layer (facets are destroyed through their locale only).
template <class Ch>
std::locale WithPunctuation(const char* name)
{
    // Just the numpunct facet is replaced; the rest stays classic. The new locale takes ownership
    // of the facet and deletes it with its last copy.
    return std::locale(std::locale::classic(), new crt::numpunct_byname<Ch>(name));
}

template <class Ch>
const std::numpunct<Ch>& Punctuation(const std::locale& l)
{
    // The reference is valid only while a locale holding the facet exists. That is why the tests
    // store the locale in a variable before calling this.
    return std::use_facet<std::numpunct<Ch>>(l);
}

// value in fixed notation with one decimal, by a stream with locale l.
template <class Ch>
std::basic_string<Ch> Written(const std::locale& l, double value)
{
    std::basic_ostringstream<Ch> out;
    out.imbue(l);
    // Without fixed notation the default six digits would turn 1234567.5 into 1.23457e+06, and
    // neither grouping nor the decimal character could be checked properly.
    out << std::fixed;
    out.precision(1);
    out << value;
    return out.str();
}

class RuntimeLocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Swaps the two separators compared with C and English, so a result shows whether the
        // user's settings or a built-in locale was used.
        platform::SetLocaleInfoValue(LOCALE_SDECIMAL, L",");
        platform::SetLocaleInfoValue(LOCALE_STHOUSAND, L".");
    }
    void TearDown() override
    {
        // Two separate states need resetting: the run-time's current locale with its injected
        // failures, and the table of locale values.
        platform::ResetRuntimeLocale();
        platform::ResetLocaleInfo();
    }

    static std::string Current()
    {
        const char* name = setlocale(LC_NUMERIC, nullptr);
        // A std::string may not be built from a null pointer, so a failed query becomes a visible
        // text that matches no expected name.
        return name != nullptr ? name : "(null)";
    }
    // glibc's own locale, reached past the layer's macro.
    static std::string GlibcLocale() { return (std::setlocale)(LC_ALL, nullptr); }
};

TEST_F(RuntimeLocaleTest, SetsAndQueriesTheNumericLocale)
{
    EXPECT_EQ(Current(), "C");
    struct Case { const char* name; const char* answer; };
    // Each expected name differs from the one before it, starting from C, so a call that answers
    // correctly without changing the state is caught by the query that follows.
    const Case cases[] = {
        {"", "User_Default"},
        {"English", "English_United States.1252"},
        {"C", "C"},
        // The names it answers are accepted back.
        {"User_Default", "User_Default"},
        {"English_United States.1252", "English_United States.1252"},
    };
    for (const Case& c : cases) {
        const char* answer = setlocale(LC_NUMERIC, c.name);
        ASSERT_NE(answer, nullptr) << c.name;
        EXPECT_STREQ(answer, c.answer);
        EXPECT_EQ(Current(), c.answer);
        EXPECT_EQ(GlibcLocale(), "C") << "glibc's locale is never changed";
    }
}

TEST_F(RuntimeLocaleTest, RefusesWhatItDoesNotKeep)
{
    struct Case { const char* what; int category; const char* name; };
    // The name C is valid for LC_NUMERIC, so the third case fails on its category alone. The last
    // case shows that even a query is refused for another category.
    const Case cases[] = {
        {"unknown name", LC_NUMERIC, "German"},
        {"glibc's name", LC_NUMERIC, "de_DE.UTF-8"},
        {"another category", LC_ALL, "C"},
        {"another category queried", LC_TIME, nullptr},
    };
    // Moves away from the start value first. A refused call that fell back to C would otherwise go
    // unnoticed.
    setlocale(LC_NUMERIC, "English");
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(setlocale(c.category, c.name), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
        EXPECT_EQ(Current(), "English_United States.1252") << c.what;
    }
}

TEST_F(RuntimeLocaleTest, AnInjectedFailureFailsEverySettingCall)
{
    // The code passed in is the one GetLastError must report, unchanged. It applies to names that
    // would otherwise be accepted, and ERROR_SUCCESS switches it off again.
    platform::SetSetlocaleFailure(0x20000103);
    for (const char* name : {"", "C", "English"}) {
        SetLastError(0);
        EXPECT_EQ(setlocale(LC_NUMERIC, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), 0x20000103u) << name;
    }
    EXPECT_EQ(Current(), "C") << "queries still answer";

    platform::SetSetlocaleFailure(ERROR_SUCCESS);
    EXPECT_NE(setlocale(LC_NUMERIC, ""), nullptr);
}

TEST_F(RuntimeLocaleTest, TheUserLocaleTakesTheFirstCharactersOfTheSeparators)
{
    platform::SetLocaleInfoValue(LOCALE_SDECIMAL, L",.");
    platform::SetLocaleInfoValue(LOCALE_STHOUSAND, L"\u00A0");
    // The values are set before this line because the facet is built from the table. Of the two
    // characters in the decimal setting just the comma is used, as numpunct has room for one.
    const std::locale withWide = WithPunctuation<wchar_t>("");
    const std::numpunct<wchar_t>& wide = Punctuation<wchar_t>(withWide);
    EXPECT_EQ(wide.decimal_point(), L',');
    EXPECT_EQ(wide.thousands_sep(), L'\u00A0');
    // An empty grouping means that digits are not grouped, so the thousands separator is known to
    // the facet but does not appear in written numbers.
    EXPECT_EQ(wide.grouping(), "");
    const std::locale withNarrow = WithPunctuation<char>("");
    const std::numpunct<char>& narrow = Punctuation<char>(withNarrow);
    EXPECT_EQ(narrow.decimal_point(), ',');
    EXPECT_EQ(narrow.thousands_sep(), '\xA0'); // Windows-1252
}

TEST_F(RuntimeLocaleTest, NamedPunctuation)
{
    // The grouping string holds group sizes as character values, not digits: "\3" is one character
    // of value 3, meaning groups of three.
    struct Case { const char* name; wchar_t decimal; wchar_t thousands; const char* grouping; };
    const Case cases[] = {
        {"C", L'.', L',', ""},
        {"English", L'.', L',', "\3"},
        {"", L',', L'.', ""},
    };
    for (const Case& c : cases) {
        const std::locale withWide = WithPunctuation<wchar_t>(c.name);
        const std::numpunct<wchar_t>& wide = Punctuation<wchar_t>(withWide);
        EXPECT_EQ(wide.decimal_point(), c.decimal) << c.name;
        EXPECT_EQ(wide.thousands_sep(), c.thousands) << c.name;
        EXPECT_EQ(wide.grouping(), c.grouping) << c.name;
        const std::locale withNarrow = WithPunctuation<char>(c.name);
        const std::numpunct<char>& narrow = Punctuation<char>(withNarrow);
        // The cast loses nothing, since the separators in this table are plain ASCII.
        EXPECT_EQ(narrow.decimal_point(), static_cast<char>(c.decimal)) << c.name;
        EXPECT_EQ(narrow.grouping(), c.grouping) << c.name;
    }
}

TEST_F(RuntimeLocaleTest, ALocaleByNameFormatsNumbersWithItsPunctuation)
{
    struct Case { const char* name; const wchar_t* wide; const char* narrow; };
    // For the user locale the result is 1234567,5 with no dots, although its separator is a dot,
    // because its grouping is empty. C has a comma as separator and omits it for the same reason;
    // English groups by three.
    const Case cases[] = {
        {"", L"1234567,5", "1234567,5"},
        {"English", L"1,234,567.5", "1,234,567.5"},
        {"C", L"1234567.5", "1234567.5"},
    };
    for (const Case& c : cases) {
        const crt::locale named(c.name);
        EXPECT_EQ(Written<wchar_t>(named, 1234567.5), c.wide) << c.name;
        EXPECT_EQ(Written<char>(named, 1234567.5), c.narrow) << c.name;
    }
}

TEST_F(RuntimeLocaleTest, WithoutTheUserLocaleOnlyItsNamesFail)
{
    // Makes the empty name unavailable. The C++ side reports it with an exception, setlocale with
    // a null result and the error it also gives for unknown names; English does not depend on the
    // user locale and still works.
    platform::SetUserLocaleAvailable(false);
    EXPECT_THROW(crt::locale(""), std::runtime_error);
    EXPECT_THROW(WithPunctuation<wchar_t>(""), std::runtime_error);
    EXPECT_THROW(WithPunctuation<char>(""), std::runtime_error);
    SetLastError(0);
    EXPECT_EQ(setlocale(LC_NUMERIC, ""), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_NO_THROW(crt::locale("English"));
    EXPECT_NE(setlocale(LC_NUMERIC, "English"), nullptr);

    EXPECT_THROW(crt::locale("German"), std::runtime_error);
}

TEST_F(RuntimeLocaleTest, ResetGoesBackToTheStart)
{
    // Changes three things that the reset must undo: the current locale, the injected failure and
    // the missing user locale. The last check would get null if either of the latter two remained.
    setlocale(LC_NUMERIC, "");
    platform::SetSetlocaleFailure(0x20000101);
    platform::SetUserLocaleAvailable(false);
    platform::ResetRuntimeLocale();
    EXPECT_EQ(Current(), "C");
    EXPECT_NE(setlocale(LC_NUMERIC, ""), nullptr);
}

} // namespace
