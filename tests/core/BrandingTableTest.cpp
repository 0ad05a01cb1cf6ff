// Branding substitution: the module's pairs and the replacement rules.
#include "core/BrandingTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using KVT::BrandingTable;
using KVT::String;

namespace {

// Takes the length from the string and does not stop at a terminator, so an embedded null or a
// wrong length would show up in the comparison.
std::wstring Text(const String& s) { return std::wstring(s.c_str(), static_cast<size_t>(s.Length())); }

TEST(BrandingTable, TheModuleTableHoldsItsPairsInOrder)
{
    // The order is part of the behaviour, because pairs are applied one after another.
    // PLEXAFORWINDOWS has to come before PLEXA, which would otherwise consume its first five
    // letters and leave "FORWINDOWS" behind.
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"PLEXAFORWINDOWS", L"Wavemill"}, {L"PLEXA", L"Wavemill"}, {L"VOLTRIX", L"Voltrix"},
        {L"KVT", L"Korvath"},              {L"OEM", L"Korvath"},    {L"KORVATH", L"Korvath"},
    };
    const auto& pairs = BrandingTable::Module().Pairs();
    // Must be an assertion that ends the test, since the loop uses the same index for both lists.
    ASSERT_EQ(pairs.size(), expected.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(Text(pairs[i].pattern), expected[i].first) << i;
        EXPECT_EQ(Text(pairs[i].value), expected[i].second) << i;
    }
    // Each call returns the same table object, so references into it may be kept across calls.
    EXPECT_EQ(&BrandingTable::Module(), &BrandingTable::Module());
}

struct BrandCase {
    const wchar_t* text;
    const wchar_t* expected;
};

class BrandingTableModule : public testing::TestWithParam<BrandCase> {};

TEST_P(BrandingTableModule, Substitutes)
{
    String s(GetParam().text);
    BrandingTable::Module().Apply(s);
    EXPECT_EQ(Text(s), GetParam().expected);
}

// Values such as "Korvath" survive the later pairs because matching is case-sensitive and the
// patterns are all upper case. In "KVKVTT" the hit starts at index 2, which leaves "KV" before it
// and "T" after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrandingTableModule,
    testing::Values(BrandCase{L"PLEXAFORWINDOWS Setup", L"Wavemill Setup"}, // pair 1 wins over its prefix
                    BrandCase{L"About PLEXA", L"About Wavemill"},
                    BrandCase{L"PLEXAPLEXA", L"WavemillWavemill"},
                    BrandCase{L"KVT and KVT", L"Korvath and Korvath"},
                    BrandCase{L"OEM VOLTRIX KORVATH", L"Korvath Voltrix Korvath"},
                    BrandCase{L"kvt Plexa oem", L"kvt Plexa oem"}, // case-sensitive
                    BrandCase{L"KVKVTT", L"KVKorvathT"},
                    BrandCase{L"", L""},
                    BrandCase{L"Cardivue", L"Cardivue"}));

TEST(BrandingTable, AValueHoldingItsPatternIsNotSearchedAgain)
{
    // The search goes on behind the inserted value. Restarting inside it would find the AB of
    // "xABy" again and never finish.
    const BrandingTable table{{L"AB", L"xABy"}};
    String s(L"ABAB");
    table.Apply(s);
    EXPECT_EQ(Text(s), L"xAByxABy");

    const BrandingTable doubling{{L"A", L"AA"}};
    String t(L"AA");
    doubling.Apply(t);
    EXPECT_EQ(Text(t), L"AAAA");
}

TEST(BrandingTable, EachPairWorksOnTheResultOfThePairsBeforeIt)
{
    // The first pair turns "AB" into "BB", and the second then sees two B where the text had one,
    // giving "CC".
    const BrandingTable chain{{L"A", L"B"}, {L"B", L"C"}};
    String s(L"AB");
    chain.Apply(s);
    EXPECT_EQ(Text(s), L"CC");

    const BrandingTable prefixFirst{{L"AB", L"2"}, {L"ABC", L"1"}};
    String t(L"ABCAB");
    prefixFirst.Apply(t); // the shorter pattern, applied first, leaves nothing for the longer one
    EXPECT_EQ(Text(t), L"2C2");
}

// After a hit the search continues behind it: hits at 0 and 2 use up four letters, and the fifth A
// has no partner.
TEST(BrandingTable, HitsDoNotOverlap)
{
    const BrandingTable table{{L"AA", L"b"}};
    String s(L"AAAAA");
    table.Apply(s);
    EXPECT_EQ(Text(s), L"bbA");
}

// Copying a String may share its characters, so Apply has to give the changed string its own
// before it writes.
TEST(BrandingTable, ApplyingToASharedStringLeavesTheOtherHandleAlone)
{
    const String original(L"KVT");
    String branded = original;
    BrandingTable::Module().Apply(branded);
    EXPECT_EQ(Text(branded), L"Korvath");
    EXPECT_EQ(Text(original), L"KVT");
}

} // namespace
