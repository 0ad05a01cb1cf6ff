/*
 * Checks the conversions between wide strings and UTF-16, as units and as little-endian bytes, and
 * the UTF-8 helpers that replace bad input instead of failing. Well-formed text must survive both
 * directions, while a value that has no valid form becomes U+FFFD and the text around it is kept.
 * Wide strings hold one code point per element, so a surrogate pair shrinks to one element and
 * grows back to two units.
 */
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr wchar_t kFFFD = 0xFFFD;

// Builds values that a literal may not spell, such as 0xD800 or 0x110000; the latter needs a
// wchar_t of more than 16 bits.
wchar_t W(char32_t c) { return static_cast<wchar_t>(c); }

struct Utf16Case {
    const char* name;
    std::u16string units;
    std::wstring wide;
};

void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

// Well-formed text converts both ways unchanged.
const Utf16Case kRoundTrips[] = {
    {"Empty", u"", L""},
    {"Bmp", u"A\u00E9\u20AC\uFFFF", L"A\u00E9\u20AC\uFFFF"},
    {"SurrogatePair", u"x\U0001F600y", std::wstring{L'x', W(0x1F600), L'y'}},
    {"Extremes", u"\U00010000\U0010FFFF", std::wstring{W(0x10000), W(0x10FFFF)}},
    {"EmbeddedNul", std::u16string(u"a\0b", 3), std::wstring(L"a\0b", 3)},
};

class Utf16RoundTripTest : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16RoundTripTest, ConvertsBothWays)
{
    EXPECT_EQ(GetParam().wide, platform::Utf16ToWide(GetParam().units));
    EXPECT_EQ(GetParam().units, platform::WideToUtf16(GetParam().wide));
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf16RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16Test, LoneSurrogateUnitsBecomeReplacementCharacters)
{
    // In the last row the first D83D has no partner and is replaced alone; the second must still
    // pair with DE00 to give U+1F600.
    const struct {
        std::u16string units;
        std::wstring wide;
    } cases[] = {
        {std::u16string{u'a', char16_t(0xD800), u'b'}, std::wstring{L'a', kFFFD, L'b'}},
        {std::u16string{u'a', char16_t(0xDC00)}, std::wstring{L'a', kFFFD}},
        {std::u16string{char16_t(0xD83D)}, std::wstring{kFFFD}},                              // high at the end
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, std::wstring{kFFFD, kFFFD}},     // reversed pair
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, std::wstring{kFFFD, W(0x1F600)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.wide, platform::Utf16ToWide(c.units.data(), c.units.size()));
}

TEST(Utf16Test, WideValuesWithoutUtf16FormBecomeReplacementCharacters)
{
    const std::wstring wide{W(0xD800), L'a', W(0xDFFF), W(0x110000), W(0x7FFFFFFF)};
    EXPECT_EQ((std::u16string{u'\uFFFD', u'a', u'\uFFFD', u'\uFFFD', u'\uFFFD'}),
              platform::WideToUtf16(wide.data(), wide.size()));
}

TEST(Utf16Test, LittleEndianBytesAreWrittenLowByteFirst)
{
    // The units 0041, 20AC, D83D and DE00 make eight bytes. The expected string needs its explicit
    // length because it contains zeros.
    const std::wstring text{L'A', W(0x20AC), W(0x1F600)};
    EXPECT_EQ(std::string("A\0\xAC\x20\x3D\xD8\x00\xDE", 8), platform::WideToUtf16LE(text));
}

TEST(Utf16Test, LittleEndianBytesAreReadFromUnalignedMemory)
{
    // One byte of padding puts the units at an odd address.
    const unsigned char bytes[] = {0xEE, 'H', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8};
    // The length counts 16-bit units, not bytes: five units are ten bytes. The last one, D800, has
    // no partner and is replaced.
    EXPECT_EQ((std::wstring{L'H', W(0x20AC), W(0x1F600), kFFFD}), platform::Utf16LEToWide(bytes + 1, 5));
    EXPECT_EQ(L"H", platform::Utf16LEToWide(bytes + 1, 1));
    EXPECT_EQ(L"", platform::Utf16LEToWide(bytes + 1, 0));
}

TEST(Utf16Test, Utf8HelpersReplaceInsteadOfFailing)
{
    EXPECT_EQ("\xC3\xA9\xEF\xBF\xBD", platform::WideToUtf8(std::wstring{W(0xE9), W(0xD800)}));
    // The second C3 lacks its continuation byte and becomes one U+FFFD; the x after it must not be
    // swallowed.
    EXPECT_EQ((std::wstring{W(0xE9), kFFFD, L'x'}), platform::Utf8ToWide("\xC3\xA9\xC3x"));
}

} // namespace
