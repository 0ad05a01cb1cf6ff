// The module's regional settings: what is read, which locale is installed and which warning is shown.
//
// Each case starts from the U.S. English settings, the run-time's numeric locale "C" and the classic global
// locale, and puts all three back afterwards (the module's clean-up), so that cases do not see each other's
// set-up in one program run either.
#include "core/LocaleInfo.h"

#include "platform/crt/Locale.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Locale.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Puts chosen regional settings and failures into the platform layer, runs LocaleInfo::Initialize
// and checks what it leaves behind: the fields of the instance, the global C++ locale, the
// run-time's numeric locale and the message shown. Settings must be in place before Initialize,
// because the set-up reads them once. Message boxes reach a responder in the fixture that records
// them and answers OK, so a case compares the exact text. The last two tests use the number facets
// on their own, without the set-up.
const std::wstring Caption = L"Wavemill Regional Settings";
const std::wstring ListIsDecimal = L"The list separator of the regional settings is the same as the decimal separator. "
                                   L"Numbers in exported lists may be split in the wrong places.";
const std::wstring DateIsDecimal = L"The date separator of the regional settings is the same as the decimal separator. "
                                   L"Dates and numbers may be confused.";
const std::wstring Unreadable =
    L"The regional settings could not be read. Numbers may be shown or read in an unexpected format.";

// codes brings a blank before each code: L" 2c 2e" gives "(character codes 2c 2e)", and an empty
// text gives "(character codes)".
std::wstring UnusualDecimal(const std::wstring& separator, const std::wstring& codes)
{
    return L"The decimal separator of the regional settings is '" + separator + L"' (character codes" + codes +
           L"). Wavemill expects a full stop or a comma; numbers may be read incorrectly.";
}

// rest carries its own punctuation, since the message goes on either with an error number in
// brackets or with a colon and a system text.
std::wstring NotApplied(const std::wstring& rest)
{
    return L"The number format of the regional settings could not be applied" + rest;
}

// 1234567.5 (one decimal) and 1234567 written by a new stream with locale l, a blank between.
template <class Ch>
std::basic_string<Ch> Written(const std::locale& l)
{
    std::basic_ostringstream<Ch> out;
    out.imbue(l);
    // Without fixed, a precision of 1 would give 1e+06 and hide both the decimal separator and the
    // grouping.
    out << std::fixed;
    out.precision(1);
    out << 1234567.5 << Ch(' ') << 1234567;
    return out.str();
}

std::string NumericLocale()
{
    // A null name asks without setting. The run-time meant here is separate from glibc, whose own
    // locale a later case expects to stay "C".
    const char* name = setlocale(LC_NUMERIC, nullptr);
    return name != nullptr ? name : "(null)";
}

class LocaleInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LocaleInfo::pInstance, nullptr); }

    void TearDown() override
    {
        LocaleInfo::Shutdown();
        platform::ResetRuntimeLocale();
        platform::ResetLocaleInfo();
        EXPECT_EQ(std::locale().name(), "C");
    }

    static void Set(LCTYPE type, const wchar_t* value) { ASSERT_TRUE(platform::SetLocaleInfoValue(type, value)); }

    const LocaleInfo& Initialize()
    {
        LocaleInfo::Initialize();
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // returns a reference.
        EXPECT_NE(LocaleInfo::pInstance, nullptr);
        return *LocaleInfo::pInstance;
    }

    // The one message shown, empty when none; more than one fails the case.
    std::wstring ShownText() const
    {
        EXPECT_LE(shown_.size(), 1u);
        if (shown_.empty())
            return {};
        EXPECT_EQ(shown_[0].caption, Caption);
        EXPECT_EQ(shown_[0].flags, MB_TASKMODAL);
        EXPECT_EQ(shown_[0].owner, nullptr);
        return shown_[0].text;
    }

    // Declared before responder_, whose function writes here: members go in reverse order, so the
    // responder is gone before the vector.
    std::vector<platform::MessageBoxRequest> shown_;
    platform::ScopedMessageBoxResponder responder_{[this](const platform::MessageBoxRequest& request) {
        shown_.push_back(request);
        return IDOK;
    }};
};

struct SeparatorCase {
    const char* name;
    const wchar_t* decimal;
    const wchar_t* list;
    const wchar_t* date;
    std::wstring shown; // empty: no message
};

void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.name; }

class LocaleInfoSeparators : public LocaleInfoTest, public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(LocaleInfoSeparators, InstallsTheUserLocaleAndWarnsAboutAmbiguousSeparators)
{
    const SeparatorCase& c = GetParam();
    Set(LOCALE_SDECIMAL, c.decimal);
    Set(LOCALE_SLIST, c.list);
    Set(LOCALE_SDATE, c.date);

    const LocaleInfo& info = Initialize();
    EXPECT_EQ(ShownText(), c.shown);
    // Holds in every row: a doubtful separator brings a warning but does not stop the
    // installation.
    EXPECT_TRUE(info.m_bGlobalLocaleInstalled);
    EXPECT_EQ(NumericLocale(), "User_Default");
    EXPECT_STREQ(info.m_szDecimal, c.decimal);
}

// When several warnings apply, the one about an unusual decimal separator wins over the list
// separator, and that one over the date separator. The codes are UTF-16 units in hexadecimal
// without leading zeros: U+1D7D8 less 0x10000 is 0xD7D8, whose upper ten bits 0x35 give d835 and
// lower ten 0x3d8 give dfd8.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleInfoSeparators,
    ::testing::Values(
        SeparatorCase{"us_english", L".", L",", L"/", L""},
        SeparatorCase{"comma_and_semicolon", L",", L";", L".", L""},
        SeparatorCase{"comma_and_comma", L",", L",", L".", ListIsDecimal},
        SeparatorCase{"date_is_decimal", L".", L",", L".", DateIsDecimal},
        // Only the last applicable warning is shown.
        SeparatorCase{"date_and_list_are_decimal", L",", L",", L",", ListIsDecimal},
        SeparatorCase{"two_characters", L",.", L";", L"/", UnusualDecimal(L",.", L" 2c 2e")},
        SeparatorCase{"unusual_and_list_is_decimal", L";", L";", L"/", UnusualDecimal(L";", L" 3b")},
        SeparatorCase{"arabic_decimal", L"\u066B", L";", L"/", UnusualDecimal(L"\u066B", L" 66b")},
        SeparatorCase{"beyond_the_bmp_two_units", L"\U0001D7D8", L";", L"/",
                      UnusualDecimal(L"\U0001D7D8", L" d835 dfd8")},
        SeparatorCase{"empty", L"", L";", L"/", UnusualDecimal(L"", L"")}),
    [](const ::testing::TestParamInfo<SeparatorCase>& info) { return std::string(info.param.name); });

TEST_F(LocaleInfoTest, ReadsEveryFieldOfTheUserLocale)
{
    // Each value differs from its U.S. counterpart, so a field that was not read shows up. The
    // decimal separator differs from the list and date separators, so no warning is due.
    Set(LOCALE_SDECIMAL, L",");
    Set(LOCALE_STHOUSAND, L"\u00A0");
    Set(LOCALE_STIME, L".");
    Set(LOCALE_SDATE, L"-");
    Set(LOCALE_SLIST, L";");
    Set(LOCALE_S1159, L"vorm.");
    Set(LOCALE_S2359, L"nachm.");
    Set(LOCALE_IMEASURE, L"0");
    Set(LOCALE_ITIME, L"1");

    const LocaleInfo& info = Initialize();
    EXPECT_STREQ(info.m_szDecimalA, ",");
    EXPECT_STREQ(info.m_szDecimal, L",");
    EXPECT_STREQ(info.m_szThousand, L"\u00A0");
    EXPECT_STREQ(info.m_szTime, L".");
    EXPECT_STREQ(info.m_szDate, L"-");
    EXPECT_STREQ(info.m_szList, L";");
    EXPECT_STREQ(info.m_szAM, L"vorm.");
    EXPECT_STREQ(info.m_szPM, L"nachm.");
    EXPECT_EQ(info.m_measure, 0);
    EXPECT_TRUE(info.m_b24Hour);
    EXPECT_EQ(ShownText(), L"");
}

TEST_F(LocaleInfoTest, UsSettingsMeanUsMeasuresAndTwelveHours)
{
    const LocaleInfo& info = Initialize();
    EXPECT_EQ(info.m_measure, 1);
    EXPECT_FALSE(info.m_b24Hour);
    EXPECT_STREQ(info.m_szAM, L"AM");
}

class LocaleInfoUnreadable : public LocaleInfoTest, public ::testing::WithParamInterface<LCTYPE> {};

// The parameter is the one value whose read fails. LOCALE_SDECIMAL failing still leaves list, PM
// and measure filled, so a failed read does not end the reading.
TEST_P(LocaleInfoUnreadable, AnyUnreadableValueIsShownAndLeavesTheLocalesAlone)
{
    Set(LOCALE_SDECIMAL, L",");
    Set(LOCALE_SLIST, L","); // would warn, but nothing more happens
    ASSERT_TRUE(platform::SetLocaleInfoFailure(GetParam(), ERROR_OUTOFMEMORY));

    const LocaleInfo& info = Initialize();
    EXPECT_EQ(ShownText(), Unreadable);
    EXPECT_FALSE(info.m_bGlobalLocaleInstalled);
    EXPECT_EQ(std::locale().name(), "C");
    EXPECT_EQ(NumericLocale(), "C");
    // What could be read is kept.
    EXPECT_STREQ(info.m_szList, GetParam() == LOCALE_SLIST ? L"" : L",");
    EXPECT_STREQ(info.m_szPM, GetParam() == LOCALE_S2359 ? L"" : L"PM");
    // An unread measure is 0, the same as a metric setting, so the field alone does not tell the
    // two apart.
    EXPECT_EQ(info.m_measure, GetParam() == LOCALE_IMEASURE ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(EachValue, LocaleInfoUnreadable,
                         ::testing::Values(LOCALE_SDECIMAL, LOCALE_STHOUSAND, LOCALE_STIME, LOCALE_SDATE,
                                           LOCALE_SLIST, LOCALE_S1159, LOCALE_S2359, LOCALE_IMEASURE,
                                           LOCALE_ITIME));

TEST_F(LocaleInfoTest, ASeparatorTooLongForItsFieldIsUnreadable)
{
    // Eight characters and the terminator do not fit m_szTime; the read then counts as failed,
    // with the same message as an injected failure.
    Set(LOCALE_STIME, L"12345678");
    Initialize();
    EXPECT_EQ(ShownText(), Unreadable);
}

TEST_F(LocaleInfoTest, ANumericLocaleSetByTheHostIsLeftAloneSilently)
{
    // Set before Initialize, as the set-up leaves both locales alone when the numeric one is no
    // longer "C". The equal decimal and list separators would warn otherwise; here the fields are
    // filled and no message comes.
    ASSERT_NE(setlocale(LC_NUMERIC, "English"), nullptr);
    Set(LOCALE_SDECIMAL, L",");
    Set(LOCALE_SLIST, L",");

    const LocaleInfo& info = Initialize();
    EXPECT_EQ(ShownText(), L"");
    EXPECT_FALSE(info.m_bGlobalLocaleInstalled);
    EXPECT_EQ(std::locale().name(), "C");
    EXPECT_EQ(NumericLocale(), "English_United States.1252");
    EXPECT_STREQ(info.m_szDecimal, L",");
    EXPECT_STREQ(info.m_szList, L",");
}

struct RuntimeFailureCase {
    const char* name;
    DWORD error;
    std::wstring shown;
};

void PrintTo(const RuntimeFailureCase& c, std::ostream* os) { *os << c.name; }

class LocaleInfoRuntimeFailure : public LocaleInfoTest, public ::testing::WithParamInterface<RuntimeFailureCase> {};

TEST_P(LocaleInfoRuntimeFailure, ANumericLocaleThatCannotBeSetReplacesTheSeparatorWarning)
{
    Set(LOCALE_SDECIMAL, L",");
    Set(LOCALE_SLIST, L",");
    // Makes setting the numeric locale fail with this error. The global C++ locale is installed
    // all the same, so the two can differ afterwards.
    platform::SetSetlocaleFailure(GetParam().error);

    const LocaleInfo& info = Initialize();
    EXPECT_EQ(ShownText(), GetParam().shown);
    EXPECT_TRUE(info.m_bGlobalLocaleInstalled);
    EXPECT_EQ(NumericLocale(), "C");
}

// The codes 0x20000101 to 0x20000106 are shown as numbers, the others through their system text.
// That text keeps its CR LF, and the codes next to the range have none, so their message ends
// after the colon and the blank.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleInfoRuntimeFailure,
    ::testing::Values(RuntimeFailureCase{"first", 0x20000101, NotApplied(L" (error 0x20000101).")},
                      RuntimeFailureCase{"second", 0x20000102, NotApplied(L" (error 0x20000102).")},
                      RuntimeFailureCase{"third", 0x20000103, NotApplied(L" (error 0x20000103).")},
                      RuntimeFailureCase{"fourth", 0x20000104, NotApplied(L" (error 0x20000104).")},
                      RuntimeFailureCase{"fifth", 0x20000105, NotApplied(L" (error 0x20000105).")},
                      RuntimeFailureCase{"sixth", 0x20000106, NotApplied(L" (error 0x20000106).")},
                      RuntimeFailureCase{"system_error", ERROR_INVALID_PARAMETER,
                                         NotApplied(L": The parameter is incorrect.\r\n")},
                      RuntimeFailureCase{"just_past_the_range", 0x20000107, NotApplied(L": ")},
                      RuntimeFailureCase{"just_before_the_range", 0x20000100, NotApplied(L": ")}),
    [](const ::testing::TestParamInfo<RuntimeFailureCase>& info) { return std::string(info.param.name); });

TEST_F(LocaleInfoTest, WithoutTheUserLocaleTheEnglishLocaleAnswersTheUsersCharacters)
{
    Set(LOCALE_SDECIMAL, L",");
    Set(LOCALE_STHOUSAND, L".");
    Set(LOCALE_SLIST, L";");
    platform::SetUserLocaleAvailable(false);

    const LocaleInfo& info = Initialize();
    EXPECT_EQ(ShownText(), L"");
    EXPECT_TRUE(info.m_bGlobalLocaleInstalled);
    EXPECT_EQ(NumericLocale(), "English_United States.1252");
    const auto& punctuation = std::use_facet<std::numpunct<wchar_t>>(std::locale());
    EXPECT_EQ(punctuation.decimal_point(), L',');
    EXPECT_EQ(punctuation.thousands_sep(), L'.');
    // The full stop is known as the thousands separator but not written, since grouping is off.
    EXPECT_EQ(Written<wchar_t>(std::locale()), L"1234567,5 1234567");
}

TEST_F(LocaleInfoTest, StreamsMadeAfterTheSetUpWriteNoThousandsSeparators)
{
    Set(LOCALE_SDECIMAL, L",");
    Set(LOCALE_STHOUSAND, L".");
    Set(LOCALE_SLIST, L";");
    Initialize();

    EXPECT_EQ(Written<wchar_t>(std::locale()), L"1234567,5 1234567");
    EXPECT_EQ(Written<char>(std::locale()), "1234567,5 1234567");
    // glibc's own locale is untouched.
    EXPECT_STREQ((std::setlocale)(LC_ALL, nullptr), "C");
}

TEST_F(LocaleInfoTest, TheSetUpRunsOnce)
{
    Set(LOCALE_SDECIMAL, L",");
    Set(LOCALE_SLIST, L",");
    const LocaleInfo& first = Initialize();
    ASSERT_EQ(shown_.size(), 1u);

    Set(LOCALE_SLIST, L";");
    // Clearing the pointer does not undo the set-up: the next Initialize points it at the same
    // object again without reading the settings or showing the message a second time.
    LocaleInfo::pInstance = nullptr;
    const LocaleInfo& second = Initialize();
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_STREQ(second.m_szList, L",") << "later changes are not seen";
}

TEST_F(LocaleInfoTest, TheCleanUpPutsTheClassicLocaleBack)
{
    Set(LOCALE_SDECIMAL, L",");
    Initialize();
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
    // TearDown calls Shutdown again, so a second call must do no harm.
    LocaleInfo::Shutdown();
    EXPECT_EQ(LocaleInfo::pInstance, nullptr);
    EXPECT_EQ(std::locale().name(), "C");
}

TEST(NoThousandsSepTest, KeepsTheNamedPunctuationWithoutGrouping)
{
    // "English" groups by three; the facet drops only the grouping.
    const crt::locale english("English");
    // Shows that the named locale does group, without which the next two checks would prove
    // nothing.
    EXPECT_EQ(Written<wchar_t>(english), L"1,234,567.5 1,234,567");
    // This constructor replaces a single facet, so wide and narrow streams each need their own.
    EXPECT_EQ(Written<wchar_t>(std::locale(english, new NoThousandsSep<wchar_t>("English"))), L"1234567.5 1234567");
    EXPECT_EQ(Written<char>(std::locale(english, new NoThousandsSep<char>("English"))), "1234567.5 1234567");
}

TEST(NoThousandsSepTest, TheEnglishFacetAnswersTheGivenCharacters)
{
    const std::locale l(crt::locale("English"), new CRTBug_UserRadix_NoThousandsSep(L',', L'\u00A0'));
    const auto& punctuation = std::use_facet<std::numpunct<wchar_t>>(l);
    EXPECT_EQ(punctuation.decimal_point(), L',');
    EXPECT_EQ(punctuation.thousands_sep(), L'\u00A0');
    // An empty grouping keeps the thousands separator from being written although the facet
    // answers it.
    EXPECT_EQ(punctuation.grouping(), "");
}

} // namespace
