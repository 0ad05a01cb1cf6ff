// String-table texts: language lookup with fallback, entry parsing and branding of loaded texts.
#include "core/String.h"

#include "platform/owl/Application.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

using KVT::String;

namespace {

std::wstring Text(const String& s) { return std::wstring(s.c_str(), static_cast<size_t>(s.Length())); }

// The test program itself holds the module's script and the fixture.
HINSTANCE Self() { return GetModuleHandleW(nullptr); }

constexpr LANGID German = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
constexpr LANGID EnglishUS = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID French = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
constexpr LANGID Italian = MAKELANGID(0x10, 1);

struct LoadCase {
    const char* name;
    // Three situations differ here: no application object, one whose language has the text, and
    // one whose language does not.
    std::optional<LANGID> application; // none: the process has no application object
    UINT id;
    const wchar_t* expected; // null: no text
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class StringResourceLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(StringResourceLoad, FindsTheTextInTheApplicationsLanguageThenWithoutOne)
{
    const LoadCase& c = GetParam();
    // Destroyed at the end of the test, so a later row without an application does not inherit
    // this one.
    std::unique_ptr<owl::TApplication> app;
    if (c.application) {
        app = std::make_unique<owl::TApplication>(L"test");
        app->SetLangId(*c.application);
    }
    // Checks the premise of the row. Without an application app.get() is null, so an object left
    // over from another test would stop the row here.
    ASSERT_EQ(owl::GetApplicationObject(), app.get());

    // The last argument switches substitution off, so the table text is compared as stored.
    const String s(Self(), c.id, false);
    EXPECT_EQ(Text(s), c.expected != nullptr ? c.expected : L"");
    // A missing text must give the shared empty representation itself, not merely a string of
    // length 0.
    if (c.expected == nullptr) {
        EXPECT_EQ(s.GetRep(), String().GetRep());
    }

    // Starts with other text, so that a failed load is seen to empty the string and not to leave
    // it alone.
    String loaded(L"previous");
    EXPECT_EQ(loaded.LoadStringResource(c.id, Self()), c.expected != nullptr);
    EXPECT_TRUE(loaded == s);
}

// Win32 stores strings in blocks of 16 consecutive ids, one block per language. Ids 60000 to 60015
// share a block because 60000 is a multiple of 16, and 60016, 60032 and 60048 begin the next ones.
// The rows therefore separate a language with no block from one whose block has an empty entry, as
// German has for 60001, where the search must go on to the neutral table.
INSTANTIATE_TEST_SUITE_P(
    Fixture, StringResourceLoad,
    testing::Values(
        LoadCase{"no_application_takes_neutral", std::nullopt, 60000, L"Neutral 60000"},
        LoadCase{"german", German, 60000, L"Deutsch 60000"},
        LoadCase{"english_us", EnglishUS, 60000, L"English (US) 60000"},
        LoadCase{"english_us_own_entry", EnglishUS, 60001, L"English (US) 60001"},
        // The German block exists but lacks the entry: the neutral table still has it.
        LoadCase{"german_block_without_entry", German, 60001, L"Neutral only 60001"},
        LoadCase{"language_without_block", French, 60000, L"Neutral 60000"},
        LoadCase{"only_block_is_german", std::nullopt, 60016, L"Nur Deutsch 60016"},
        LoadCase{"german_only_for_german", German, 60016, L"Nur Deutsch 60016"},
        LoadCase{"french_own_block", French, 60032, L"Fran\u00E7ais 60032"},
        LoadCase{"italian_own_block", Italian, 60048, L"Italiano 60048"},
        LoadCase{"no_neutral_block_falls_back_to_english_us", std::nullopt, 60032, L"English (US) 60032"},
        LoadCase{"last_entry_of_a_block", German, 60015, L"Neutral 60015"},
        LoadCase{"empty_entry", std::nullopt, 60004, nullptr},
        LoadCase{"entry_absent_everywhere", German, 60006, nullptr},
        LoadCase{"block_absent", std::nullopt, 61000, nullptr},
        LoadCase{"id_zero", std::nullopt, 0, nullptr},
        LoadCase{"module_script", std::nullopt, 158, L"Cardivue"},
        LoadCase{"module_script_in_german", German, 158, L"Cardivue"}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(StringResource, ATextOfCountCHasCapacityAtLeastCPlusOne)
{
    // 13 units and the NUL make 14, so the minimum of 16 decides the capacity; for the 18 units
    // below, the need of 19 does.
    const String shortText(Self(), 60000, false); // 13 units
    EXPECT_EQ(shortText.GetRep()->m_nCapacity, 16u);
    EXPECT_EQ(shortText.GetRep()->m_nLength, 14u);
    const String longer(Self(), 60001, false); // 18 units
    EXPECT_EQ(longer.GetRep()->m_nCapacity, 19u);
    EXPECT_EQ(longer.GetRep()->m_nLength, 19u);
}

TEST(StringResource, SurrogatePairsBecomeOneCharacter)
{
    const String s(Self(), 60003, false);
    // The last character takes two units in the table. Units left as separate halves would make
    // the text one character longer than this literal.
    EXPECT_EQ(Text(s), L"Gr\u00FC\u00DFe, \u65E5\u672C\u8A9E, \U0001F600");
    EXPECT_EQ(s.GetRep()->m_nCapacity, 16u); // 14 UTF-16 units
}

TEST(StringResource, InstanceZeroIsTheHostsTableAndSubstitutionBrandsIt)
{
    EXPECT_EQ(Text(String(nullptr, 57345, false)), L"An unexpected error occurred in a KVT component.");
    // Same id as above with only the last argument changed, so the different word must come from
    // the substitution and not from the table.
    EXPECT_EQ(Text(String(nullptr, 57345, true)), L"An unexpected error occurred in a Korvath component.");
    EXPECT_EQ(Text(String(nullptr, 57349, true)),
              L"The stored data was written by a newer version of Wavemill and cannot be read.");
}

TEST(StringResource, FindStringEntrySkipsTheEntriesBeforeItWithinTheBlock)
{
    // Entries 0 "ab", 1 empty, 2 "c"; the block ends there.
    const BYTE block[] = {2, 0, 'a', 0, 'b', 0, 0, 0, 1, 0, 'c', 0};
    // An entry is a 16-bit count followed by that many 16-bit units. Entry 0 takes 2 + 2 * 2 = 6
    // bytes and the empty entry 1 takes 2, so entry 2 starts at offset 8. The pointer returned is
    // that of the count, not of the text.
    EXPECT_EQ(KVT::FindStringEntry(block, sizeof block, 0), block);
    EXPECT_EQ(KVT::FindStringEntry(block, sizeof block, 1), block + 6);
    EXPECT_EQ(KVT::FindStringEntry(block, sizeof block, 2), block + 8);
    // Skipping entry 2 ends exactly at the block's 12 bytes, so no count is left to read for entry
    // 3.
    EXPECT_EQ(KVT::FindStringEntry(block, sizeof block, 3), nullptr);
    // A count that runs past the block's end.
    EXPECT_EQ(KVT::FindStringEntry(block, sizeof block - 1, 2), nullptr);
    // A block has the indexes 0 to 15, so 16 is refused outright.
    EXPECT_EQ(KVT::FindStringEntry(block, sizeof block, 16), nullptr);
    EXPECT_EQ(KVT::FindStringEntry(nullptr, 0, 0), nullptr);
}

} // namespace
