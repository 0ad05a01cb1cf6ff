// KVT::Bitset, its representation as an IKVTBitset, and the text form.
#include "core/Bitset.h"

#include "core/LocaleInfo.h"
#include "platform/crt/Locale.h"
#include "platform/win32/Locale.h"
#include "tests/common/VtableSlot.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using KVT::Bitset;
using KVT::BitsetRep;
using KVT::IKVTBitset;

namespace {

// Snapshot of a representation taken through the interface alone, so tests compare plain values
// and need no access to its internals.
struct Contents {
    std::vector<uint32_t> words;
    int32_t fill = 0;
};

// Asks for the count first and sizes the buffer to exactly that many words, since GetWords answers
// S_OK only when the buffer takes every stored word. The result is a copy and stays valid after
// the set is gone.
Contents Read(IKVTBitset* rep)
{
    int32_t count = 0;
    EXPECT_EQ(rep->GetWordCount(&count), S_OK);
    Contents c;
    c.words.resize(static_cast<size_t>(count));
    EXPECT_EQ(rep->GetWords(count, c.words.data(), &c.fill), S_OK);
    return c;
}

// The positions of the set bits among the stored words.
std::vector<uint32_t> Bits(const Bitset& set)
{
    const Contents c = Read(set.GetRep());
    std::vector<uint32_t> bits;
    // Bit i lives in word i / 32 at position i % 32, so bit 39 is bit 7 of word 1. Only stored
    // words are walked; the bits that the fill stands for beyond them are not listed.
    for (uint32_t i = 0; i < c.words.size() * 32; ++i)
        if ((c.words[i / 32] >> (i % 32)) & 1u)
            bits.push_back(i);
    return bits;
}

// References held on the representation, seen through AddRef and Release.
ULONG References(IUnknown* object)
{
    // The pair leaves the count as it was, and Release returns it. The object must already hold at
    // least one reference, otherwise this Release would be the last one and delete it.
    object->AddRef();
    return object->Release();
}

TEST(BitsetTest, ANewSetIsEmptyWithTwoWords)
{
    const Bitset set;
    const Contents c = Read(set.GetRep());
    EXPECT_EQ(c.words, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(c.fill, 0);
    EXPECT_EQ(References(set.GetRep()), 1u);
}

TEST(BitsetTest, WordRefGrowsWithTheFillAndKeepsTheWords)
{
    Bitset set;
    *set.WordRef(1) = 0x80000001u;
    // Word 1 is within the two words a new set starts with, so asking for it again must give an
    // address inside this same representation.
    BitsetRep* before = set.GetRep();
    EXPECT_EQ(set.WordRef(1), before->Words() + 1) << "no copy within the stored words";

    // The fill is set before growing because it supplies the words that growth adds. WordRef(4)
    // needs five words: 2 and 3 become ~0u from the fill, and word 4 is then overwritten with 7.
    set.GetRep()->SetFill(~0u);
    *set.WordRef(4) = 7;
    const Contents c = Read(set.GetRep());
    EXPECT_EQ(c.words, (std::vector<uint32_t>{0, 0x80000001u, ~0u, ~0u, 7}));
    // GetWords hands the fill out as a signed value, so ~0u reads as -1.
    EXPECT_EQ(c.fill, -1);
    EXPECT_EQ(References(set.GetRep()), 1u);
}

TEST(BitsetTest, ASharedRepresentationLargeEnoughIsWrittenInPlace)
{
    Bitset set;
    // Copy construction shares the representation and does not duplicate it. A write through
    // WordRef that needs no growth is therefore visible in both sets; AssignCopy is the way to get
    // a separate copy.
    const Bitset shared(set);
    *set.WordRef(0) = 5;
    EXPECT_EQ(shared.GetRep(), set.GetRep());
    EXPECT_EQ(References(set.GetRep()), 2u);
    EXPECT_EQ(Read(shared.GetRep()).words[0], 5u);
}

TEST(BitsetTest, AssignCopyGivesTheTargetItsOwnCopy)
{
    Bitset source;
    *source.WordRef(2) = 9;
    // Setting the fill after the growth leaves the stored words at 0, 0, 9, so the words and the
    // fill can be checked as two separate things that the copy must carry over.
    source.GetRep()->SetFill(~0u);
    Bitset target;
    const Bitset holder(target); // keeps the target's previous representation alive to watch it
    BitsetRep* previous = target.GetRep();

    // The source comes first and the target second, the reverse of an assignment.
    Bitset::AssignCopy(source, target);
    EXPECT_NE(target.GetRep(), source.GetRep());
    const Contents c = Read(target.GetRep());
    EXPECT_EQ(c.words, (std::vector<uint32_t>{0, 0, 9}));
    EXPECT_EQ(c.fill, -1);
    EXPECT_EQ(References(target.GetRep()), 1u);
    // The count was 2, for target and holder; only the holder's reference remains once target has
    // moved to its new representation.
    EXPECT_EQ(References(previous), 1u) << "the previous representation was released";

    // With source and target the same, the words must still be readable while the target's
    // representation is being replaced.
    Bitset::AssignCopy(target, target);
    EXPECT_EQ(Read(target.GetRep()).words, (std::vector<uint32_t>{0, 0, 9}));
}

TEST(BitsetRepTest, GetWordsCopiesAtMostNWordsAndTheFill)
{
    Bitset set;
    *set.WordRef(0) = 0x11u;
    *set.WordRef(1) = 0x22u;
    set.GetRep()->SetFill(~0u);

    // The expected buffer always has three elements; 0xEE marks those that GetWords must leave
    // untouched.
    struct Case { const char* what; int32_t n; HRESULT hr; std::vector<uint32_t> copied; };
    const Case cases[] = {
        {"one of two", 1, S_FALSE, {0x11u, 0xEEu, 0xEEu}},
        {"all", 2, S_OK, {0x11u, 0x22u, 0xEEu}},
        {"more than stored", 3, S_OK, {0x11u, 0x22u, 0xEEu}},
        {"none", 0, S_FALSE, {0xEEu, 0xEEu, 0xEEu}},
        {"negative", -1, S_FALSE, {0xEEu, 0xEEu, 0xEEu}},
        {"most negative", INT32_MIN, S_FALSE, {0xEEu, 0xEEu, 0xEEu}},
    };
    for (const Case& c : cases) {
        // One element more than the set stores, so that a copy running past the two stored words
        // would overwrite the last marker.
        std::vector<uint32_t> words(3, 0xEEu);
        int32_t fill = 0;
        // The result tells whether all words fitted: n below 2 gives S_FALSE, n of 2 or more gives
        // S_OK. A negative n counts as room for nothing, and the fill is delivered in every case,
        // even when no word is copied.
        EXPECT_EQ(set.GetRep()->GetWords(c.n, words.data(), &fill), c.hr) << c.what;
        EXPECT_EQ(words, c.copied) << c.what;
        EXPECT_EQ(fill, -1) << c.what;
    }
}

TEST(BitsetRepTest, OperationsStandInTheirSlots)
{
    // Slots 0 to 2 belong to QueryInterface, AddRef and Release, so the interface's own methods
    // start at 3. Callers reach them by position: reordering the declarations or inserting one in
    // between breaks binary compatibility.
    EXPECT_EQ(SlotOf(&IKVTBitset::Reserved3), 3u);
    EXPECT_EQ(SlotOf(&IKVTBitset::DestroyIfUnreferenced), 4u);
    EXPECT_EQ(SlotOf(&IKVTBitset::GetWordCount), 5u);
    EXPECT_EQ(SlotOf(&IKVTBitset::GetWords), 6u);
    EXPECT_EQ(SlotOf(&IKVTBitset::Clone), 7u);
}

TEST(BitsetRepTest, AnswersItsInterfacesOnly)
{
    const Bitset set;
    void* out = nullptr;
    EXPECT_EQ(set.GetRep()->QueryInterface(KVT::IID_IKVTBitset, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKVTBitset*>(set.GetRep()));
    // Gives back the reference that the successful query added. The count of 1 at the end of the
    // test proves that each query was balanced.
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(set.GetRep()->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
    // out still holds the pointer from the previous query, so finding null afterwards shows that a
    // refused query clears it.
    EXPECT_EQ(set.GetRep()->QueryInterface(KVT::IID_IKVTString, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(set.GetRep()->Reserved3(), 1);
    EXPECT_EQ(References(set.GetRep()), 1u);
}

TEST(BitsetRepTest, CloneCopiesWithOneReference)
{
    // Word 3 lies beyond the initial two, so the set grows to four words and the clone has to
    // follow the actual size, not the default one.
    Bitset set;
    *set.WordRef(3) = 0xABu;
    IKVTBitset* clone = nullptr;
    ASSERT_EQ(set.GetRep()->Clone(&clone), S_OK);
    ASSERT_NE(clone, set.GetRep());
    const Contents c = Read(clone);
    EXPECT_EQ(c.words, (std::vector<uint32_t>{0, 0, 0, 0xABu}));
    // The clone comes with a single reference that belongs to the caller, who must release it.
    EXPECT_EQ(References(clone), 1u);
    clone->Release(); // LeakSanitizer checks that this frees it
}

TEST(BitsetRepTest, DestroyIfUnreferencedOnlyAtCountZero)
{
    // Create returns an object with count 0, so a reference must be taken before it is used like
    // any other COM object.
    BitsetRep* rep = BitsetRep::Create(2, 0);
    rep->AddRef();
    // A held object refuses and stays alive, which is why it can still be used on the next lines.
    EXPECT_EQ(rep->DestroyIfUnreferenced(), E_FAIL);
    EXPECT_EQ(References(rep), 1u);
    EXPECT_EQ(rep->Release(), 0u); // deletes it

    // No reference is taken here, so the call below deletes the object and the pointer must not be
    // used after it.
    BitsetRep* unreferenced = BitsetRep::Create(2, 0);
    EXPECT_EQ(unreferenced->DestroyIfUnreferenced(), S_OK); // AddressSanitizer and LeakSanitizer watch it
}

// The text form, with the user's list separator.
class BitsetParseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The separator is put in place before LocaleInfo is initialized, so that whenever
        // LocaleInfo reads it, it finds this value and not the machine's own setting.
        ASSERT_TRUE(platform::SetLocaleInfoValue(LOCALE_SLIST, L";"));
        LocaleInfo::Initialize();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so that the separator chosen here does not leak into tests that
        // run later in the same process.
        LocaleInfo::Shutdown();
        platform::ResetRuntimeLocale();
        platform::ResetLocaleInfo();
    }
};

// The text counts from 1 while bits counts from 0, so the number 3 in text appears as bit 2.
struct ParseCase {
    const char* name;
    const wchar_t* text;
    std::vector<uint32_t> bits;
    // Two words is the size of a new set; only cases that reach beyond bit 63 need to state
    // another one.
    int32_t words = 2;
};

// GoogleTest finds this overload by argument type and prints the case's name in failures in place
// of its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class BitsetParseTable : public BitsetParseTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(BitsetParseTable, SetsTheItemsBeforeTheFirstCharacterThatDoesNotFit)
{
    const ParseCase& c = GetParam();
    // No text in the table contains the keyword, so every case goes through the number parser and
    // not through the full-set shortcut.
    const Bitset set = KVT::ParseBitset(c.text, L"all");
    EXPECT_EQ(Bits(set), c.bits);
    const Contents contents = Read(set.GetRep());
    EXPECT_EQ(static_cast<int32_t>(contents.words.size()), c.words);
    EXPECT_EQ(contents.fill, 0);
}

// Items before the stopping point are kept, so "1;65537" still sets bit 0. A range whose end is
// missing or too large keeps its first number: "7-" sets bit 6. The size follows the highest bit:
// 65 is bit 64, in word 2, hence three words, and 65536 is bit 65535, in word 2047, hence 2048
// words.
INSTANTIATE_TEST_SUITE_P(
    Table, BitsetParseTable,
    ::testing::Values(
        ParseCase{"numbers_and_a_range", L"1;3-5", {0, 2, 3, 4}},
        ParseCase{"range_of_one", L"2-2", {1}},
        ParseCase{"reversed_range_sets_its_ends", L"5-2", {1, 4}},
        ParseCase{"blank_after_separator_stops", L"1; 3", {0}},
        ParseCase{"blank_first_stops", L" 1", {}},
        ParseCase{"other_separator_stops", L"1,3", {0}},
        ParseCase{"forty_in_the_second_word", L"40", {39}},
        ParseCase{"grows_for_sixty_five", L"65", {64}, 3},
        ParseCase{"zero_selects_bit_one", L"0", {1}},
        ParseCase{"open_range_keeps_its_number", L"7-", {6}},
        ParseCase{"trailing_separator", L"2;", {1}},
        ParseCase{"empty", L"", {}},
        ParseCase{"letters", L"x1", {}},
        ParseCase{"leading_zeros", L"0003", {2}},
        // Numbers are bounded: a larger one ends the parse like a character that does not fit.
        ParseCase{"largest_number", L"65536", {65535}, 2048},
        ParseCase{"number_above_the_largest", L"1;65537", {0}},
        ParseCase{"four_thousand_million", L"4000000000", {}},
        ParseCase{"range_to_two_thousand_million", L"1-2000000000", {0}},
        ParseCase{"overflowing_number", L"3;99999999999999999999;5", {2}},
        ParseCase{"range_to_the_largest", L"65535-65536", {65534, 65535}, 2048}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The keyword is looked for as a substring without regard to case, before any numbers count. An
// empty keyword is found in every text, even an empty one, so it always selects the full set.
TEST_F(BitsetParseTest, TheKeywordAnywhereInAnyCaseGivesTheFullSet)
{
    struct Case { const wchar_t* text; const wchar_t* keyword; };
    const Case cases[] = {
        {L"All", L"all"},
        {L"1;3 and ALL of them", L"All"},
        {L"1;3", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        // The parsed set is a temporary that dies at the end of this statement, so Read has to
        // copy the words out and may not keep pointers to them.
        const Contents contents = Read(KVT::ParseBitset(c.text, c.keyword).GetRep());
        EXPECT_EQ(contents.words, (std::vector<uint32_t>{~0u, ~0u})) << testing::PrintToString(std::wstring(c.text));
        // A fill of -1 makes the bits beyond the two stored words count as set too.
        EXPECT_EQ(contents.fill, -1);
    }
}

// Bit 9 is set beforehand and must survive: the list only adds bits 1 and 2, for the numbers 2 and
// 3.
TEST_F(BitsetParseTest, ParseBitsetListAddsToTheGivenSet)
{
    Bitset set;
    *set.WordRef(0) = 1u << 9;
    KVT::ParseBitsetList(L"2-3", set);
    EXPECT_EQ(Bits(set), (std::vector<uint32_t>{1, 2, 9}));
}

// The number 100 is bit 99, in word 3, past the two stored words. The fill of ones already covers
// it, so storing it would only cost memory.
TEST_F(BitsetParseTest, ABitBeyondTheWordsOfAFullSetIsAlreadySet)
{
    Bitset set;
    set.GetRep()->SetFill(~0u);
    KVT::ParseBitsetList(L"100", set);
    EXPECT_EQ(Read(set.GetRep()).words.size(), 2u) << "no growth";
}

// Uses the plain TEST form because it needs a separator of its own, and so must do the fixture's
// setup and cleanup itself.
TEST(BitsetSeparatorTest, TheSeparatorIsTheUsersListSeparator)
{
    ASSERT_TRUE(platform::SetLocaleInfoValue(LOCALE_SLIST, L" / "));
    LocaleInfo::Initialize();
    // The separator is matched as a whole, blanks included. " / " after 1 fits, but " /8" lacks
    // the final blank, so the parse stops there and 8 is not set.
    const Bitset set = KVT::ParseBitset(L"1 / 4-6 /8", L"all");
    EXPECT_EQ(Bits(set), (std::vector<uint32_t>{0, 3, 4, 5}));
    LocaleInfo::Shutdown();
    platform::ResetRuntimeLocale();
    platform::ResetLocaleInfo();
}

} // namespace
