// KVT::String: representation layout, capacity rules, copy-on-write and the editing operations.
#include "core/String.h"

#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using KVT::String;
using KVT::StringRep;

namespace {

ULONG Capacity(const String& s) { return s.GetRep()->m_nCapacity; }
// Includes the terminating NUL, so it is one more than Length(), and 1 for an empty string.
ULONG Units(const String& s) { return s.GetRep()->m_nLength; }
LONG Refs(const String& s) { return s.GetRep()->m_nRefs; }
std::wstring Text(const String& s) { return std::wstring(s.c_str(), static_cast<size_t>(s.Length())); }

// Turns pointers into integers so that distances between fields can be checked in bytes.
uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Strings in static storage are destroyed after main returns; they must still be able to release the shared
// empty representation then.
const String g_staticEmpty;
// Within one source file such objects are constructed in order and destroyed in reverse, so the
// copy finds its source ready and lets go first.
const String g_staticEmptyCopy = g_staticEmpty;

TEST(StringRepLayout, HeaderFieldsStandInOrderRightBeforeTheText)
{
    String s(L"abc");
    StringRep* rep = s.GetRep();
    EXPECT_EQ(Address(static_cast<KVT::IKVTString*>(rep)), Address(rep)); // the interface table comes first
    EXPECT_LT(Address(rep), Address(&rep->m_pNarrow));
    EXPECT_LT(Address(&rep->m_pNarrow), Address(&rep->m_bNarrowValid));
    // The four 32-bit fields follow each other without gaps, and the text follows the length.
    EXPECT_EQ(Address(&rep->m_bNarrowValid) + 4, Address(&rep->m_nRefs));
    EXPECT_EQ(Address(&rep->m_nRefs) + 4, Address(&rep->m_nCapacity));
    EXPECT_EQ(Address(&rep->m_nCapacity) + 4, Address(&rep->m_nLength));
    // Nothing may stand between the length and the text. A field or padding added there would
    // break FromText, which has to get from the text pointer back to the header.
    EXPECT_EQ(Address(&rep->m_nLength) + 4, Address(s.c_str()));
    EXPECT_EQ(rep, StringRep::FromText(const_cast<wchar_t*>(s.c_str())));
    EXPECT_EQ(rep->GetTypeId(), 9);
}

TEST(StringEmpty, EveryEmptyStringSharesOneRepresentationOfCapacity17)
{
    // Functions instead of finished strings, so that the strings are made one at a time and the
    // reference count checked below is not raised by the other rows.
    const std::vector<std::pair<const char*, std::function<String()>>> makers = {
        {"default", [] { return String(); }},
        {"empty wide text", [] { return String(L""); }},
        {"null wide text", [] { return String(static_cast<const wchar_t*>(nullptr)); }},
        {"null ANSI text", [] { return String(static_cast<const char*>(nullptr)); }},
        {"empty ANSI text", [] { return String(""); }},
        {"count 0 of three characters", [] { return String(L"abc", 0); }},
        {"counted text starting with NUL", [] { return String(L"\0abc", 4); }},
        {"null counted text", [] { return String(nullptr, 5); }},
        {"substring past the end", [] { return String(L"abc").Substring(2, 3); }},
    };
    const String reference;
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        const String s = make();
        EXPECT_EQ(s.GetRep(), reference.GetRep());
        EXPECT_EQ(Capacity(s), 17u);
        EXPECT_EQ(Units(s), 1u);
        EXPECT_TRUE(s.IsEmpty());
        // Its own reference plus at least these two handles: every writer must copy it.
        EXPECT_GE(Refs(s), 3);
    }
    // Covers the full capacity and not only the first unit, so a stray write anywhere in the
    // shared block shows.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(reference.c_str()[i], L'\0') << i;
}

TEST(StringEmpty, WritingIntoAnEmptyStringLeavesTheSharedRepresentationEmpty)
{
    String s;
    // Three characters would fit into the 17 units, but the representation is shared, so it has to
    // be copied before the write.
    s.Append(L"abc");
    EXPECT_EQ(Text(s), L"abc");
    EXPECT_EQ(Capacity(s), 17u); // an unshared copy of the empty representation
    EXPECT_TRUE(String().IsEmpty());
    EXPECT_EQ(String().c_str()[0], L'\0');
}

struct CapacityCase {
    // Characters without the NUL, whereas the capacity beside it counts units with it.
    size_t length;
    ULONG capacity;
};

class StringConstructionCapacity : public testing::TestWithParam<CapacityCase> {};

TEST_P(StringConstructionCapacity, IsTheNeededUnitsAtLeast16)
{
    const std::wstring text(GetParam().length, L'x');
    const String s(text.c_str());
    EXPECT_EQ(Capacity(s), GetParam().capacity);
    EXPECT_EQ(Units(s), GetParam().length + 1);
    EXPECT_EQ(Text(s), text);
    EXPECT_EQ(Refs(s), 1);
}

// The minimum of 16 units holds up to 15 characters. From 16 characters on the block is exactly
// the text plus its NUL (17, 41), with no spare room as after an append.
INSTANTIATE_TEST_SUITE_P(Lengths, StringConstructionCapacity,
                         testing::Values(CapacityCase{1, 16}, CapacityCase{3, 16}, CapacityCase{15, 16},
                                         CapacityCase{16, 17}, CapacityCase{40, 41}));

TEST(StringConstruction, CountedTextStopsAtNCharactersOrAtANul)
{
    EXPECT_EQ(Text(String(L"abcdef", 3)), L"abc");
    EXPECT_EQ(Text(String(L"ab\0cd", 5)), L"ab");
    // The count is an upper limit. The NUL after "ab" ends the text long before 10 characters.
    EXPECT_EQ(Text(String(L"ab", 10)), L"ab");
}

TEST(StringConstruction, NegativeCountThrowsBadAllocWithText)
{
    try {
        String s(L"abc", -1);
        // Without this line a constructor that accepted the count would let the test pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "KVT::String size too big");
    }
}

TEST(StringConstruction, AnsiTextUsesTheThreadCodePage)
{
    // Relies on the thread's code page mapping the byte 80 to the euro sign, as Windows-1252 does.
    // The next check sets UTF-8, where two bytes form the one accented letter.
    EXPECT_EQ(Text(String("caf\xE9 \x80")), L"caf\u00E9 \u20AC");
    platform::ScopedThreadAnsiCodePage utf8(CP_UTF8);
    EXPECT_EQ(Text(String("caf\xC3\xA9")), L"caf\u00E9");
}

TEST(StringConstruction, AssigningWideTextBuildsANewRepresentation)
{
    String a(L"one");
    String b = a;
    b = L"two";
    EXPECT_NE(a.GetRep(), b.GetRep());
    EXPECT_EQ(Text(a), L"one");
    EXPECT_EQ(Text(b), L"two");
    // The cast selects the overload for wide text. A null pointer must lead back to the shared
    // empty representation.
    b = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(b.GetRep(), String().GetRep());
}

TEST(StringSharing, CopiesShareAndCountTheirReferences)
{
    String a(L"text");
    EXPECT_EQ(Refs(a), 1);
    {
        String b = a;
        String c;
        c = b;
        EXPECT_EQ(a.GetRep(), b.GetRep());
        EXPECT_EQ(a.GetRep(), c.GetRep());
        EXPECT_EQ(Refs(a), 3);
        c = c; // self-assignment keeps the reference
        EXPECT_EQ(Refs(a), 3);
    }
    // The inner scope has ended, so b and c must have given back their two references.
    EXPECT_EQ(Refs(a), 1);
    // Only the destination is checked; what a moved-from string holds is left open here.
    String moved = std::move(a);
    EXPECT_EQ(Refs(moved), 1);
    EXPECT_EQ(Text(moved), L"text");
}

// Every writer must detach a shared representation before it writes.
TEST(StringSharing, WritersDetachAndLeaveTheOtherHandleUnchanged)
{
    // "ABCD" already has capacity 16, so Reserve(16) has nothing to enlarge and must still detach.
    // MakeUnique and GetBuffer belong here too, because the caller may write into the text after
    // them. A new writing method should get a row of its own.
    const std::vector<std::pair<const char*, std::function<void(String&)>>> writers = {
        {"MakeUnique", [](String& s) { s.MakeUnique(); }},
        {"Append text", [](String& s) { s.Append(L"!"); }},
        {"Append char", [](String& s) { s.Append(L'!'); }},
        {"Append String", [](String& s) { s.Append(String(L"!")); }},
        {"Replace", [](String& s) { s.Replace(1, 0, String(L"X")); }},
        {"Erase", [](String& s) { s.Erase(1, 0); }},
        {"MakeLower", [](String& s) { s.MakeLower(); }},
        {"Clear", [](String& s) { s.Clear(); }},
        {"Reserve same capacity", [](String& s) { s.Reserve(16); }},
        {"GetBuffer", [](String& s) { s.GetBuffer(4)[0] = L'Z'; s.ReleaseBuffer(); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const String original(L"ABCD");
        String writer = original;
        // Confirms the premise: if copying did not share, the checks below would pass without any
        // detaching.
        ASSERT_EQ(Refs(original), 2);
        write(writer);
        EXPECT_NE(writer.GetRep(), original.GetRep());
        EXPECT_EQ(Text(original), L"ABCD");
        // The writer has to give back its reference to the old representation, or that would never
        // be freed.
        EXPECT_EQ(Refs(original), 1);
        EXPECT_EQ(Refs(writer), 1);
    }
}

TEST(StringSharing, MakeUniqueOnAnUnsharedStringKeepsItsRepresentationAndStalesTheNarrowCopy)
{
    String s(L"abc");
    StringRep* rep = s.GetRep();
    EXPECT_STREQ(s.GetNarrow(), "abc");
    EXPECT_TRUE(rep->m_bNarrowValid);
    // MakeUnique comes before a write, so the narrow copy must count as stale even though the text
    // has not changed yet.
    s.MakeUnique();
    EXPECT_EQ(s.GetRep(), rep);
    EXPECT_FALSE(rep->m_bNarrowValid);
}

struct AppendCase {
    size_t initial;
    size_t appended;
    ULONG capacity;
};

class StringAppendGrowth : public testing::TestWithParam<AppendCase> {};

// Appends grow to 1.5 times the needed units (NUL included), truncated.
TEST_P(StringAppendGrowth, ReservesHalfAgainTheNeededUnits)
{
    const AppendCase& c = GetParam();
    const std::wstring start(c.initial, L'a');
    const std::wstring tail(c.appended, L'b');
    String s(start.c_str());
    s.Append(tail.c_str());
    EXPECT_EQ(Capacity(s), c.capacity);
    EXPECT_EQ(Text(s), start + tail);
    EXPECT_EQ(Units(s), c.initial + c.appended + 1);
}

// Needed units are initial + appended + 1. 3 + 12 + 1 = 16 still fits, so nothing grows. 17 gives
// 25.5, cut to 25; 24 gives 36; 18 gives 27. The factor applies to the need and not to the old
// capacity.
INSTANTIATE_TEST_SUITE_P(Sizes, StringAppendGrowth,
                         testing::Values(AppendCase{3, 12, 16},  // exactly fills the block
                                         AppendCase{3, 13, 25},  // 17 needed
                                         AppendCase{3, 20, 36},  // 24 needed
                                         AppendCase{3, 14, 27})); // 18 needed

TEST(StringAppend, AppendsWithinCapacityKeepTheRepresentation)
{
    String s(L"abc");
    StringRep* rep = s.GetRep();
    // Twelve letters after "abc" make 15 characters, which with the NUL fill the 16 units exactly.
    // One more would force a new block.
    for (wchar_t c = L'd'; c <= L'o'; ++c)
        s.Append(c);
    EXPECT_EQ(s.GetRep(), rep);
    EXPECT_EQ(Text(s), L"abcdefghijklmno");
}

TEST(StringAppend, AppendingItselfOrPartOfItselfWhileGrowing)
{
    String s(L"abcdefghijklmno"); // full block: growing frees the source text
    // Source and target are the same block, and the need of 31 units forces a new one. The old
    // text has to stay readable until it has been copied.
    s.Append(s);
    EXPECT_EQ(Text(s), L"abcdefghijklmnoabcdefghijklmno");

    String t(L"abcdefghijklmno");
    // A plain pointer into the string's own block, here to "klmno", holds no reference that could
    // keep the block alive.
    t.Append(t.c_str() + 10);
    EXPECT_EQ(Text(t), L"abcdefghijklmnoklmno");
}

struct ReserveCase {
    size_t length;
    // Units wanted, NUL included, as in m_nCapacity.
    int n;
    ULONG capacity;
};

class StringReserve : public testing::TestWithParam<ReserveCase> {};

TEST_P(StringReserve, NeverGoesBelowTheMinimumOrTheContents)
{
    const std::wstring text(GetParam().length, L'r');
    String s(text.c_str());
    s.Reserve(GetParam().n);
    EXPECT_EQ(Capacity(s), GetParam().capacity);
    EXPECT_EQ(Text(s), text);
}

// The capacity is the largest of the request, the minimum of 16 and the text with its NUL. 20
// characters therefore keep 21 units whether 5 or -1 is asked for. The last row starts from the
// shared empty representation, which must be replaced and not enlarged.
INSTANTIATE_TEST_SUITE_P(Requests, StringReserve,
                         testing::Values(ReserveCase{3, 5, 16}, ReserveCase{3, 40, 40}, ReserveCase{20, 5, 21},
                                         ReserveCase{20, -1, 21}, ReserveCase{0, 100, 100}));

TEST(StringReserve, KeepsAnUnsharedRepresentationOfThatCapacityAndCopiesASharedOne)
{
    String s(L"abc");
    s.Reserve(40);
    StringRep* rep = s.GetRep();
    s.Reserve(40);
    EXPECT_EQ(s.GetRep(), rep);

    String other = s;
    // The capacity already matches, so only the sharing can cause the copy.
    s.Reserve(40);
    EXPECT_NE(s.GetRep(), other.GetRep());
    EXPECT_EQ(Capacity(s), 40u);
    EXPECT_EQ(Refs(other), 1);
}

TEST(StringClear, ReusesAnUnsharedRepresentationAndFreesTheNarrowCopy)
{
    String s(L"some text");
    s.Reserve(50);
    StringRep* rep = s.GetRep();
    // Creates the narrow copy, so that the null pointer checked at the end means it was freed.
    s.GetNarrow();
    s.Clear();
    EXPECT_EQ(s.GetRep(), rep);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(Capacity(s), 50u);
    EXPECT_EQ(rep->m_pNarrow, nullptr);
}

TEST(StringClear, ReplacesASharedRepresentationByAnEmptyOneOfTheOldCapacity)
{
    String s(L"some text");
    s.Reserve(50);
    const String other = s;
    s.Clear();
    EXPECT_NE(s.GetRep(), other.GetRep());
    // Clear does not fall back to the shared empty representation, as that would lose the 50 units
    // the string had reserved.
    EXPECT_NE(s.GetRep(), String().GetRep());
    EXPECT_EQ(Capacity(s), 50u);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(Text(other), L"some text");
}

struct ReplaceCase {
    int count;
    int pos;
    const wchar_t* replacement;
    const wchar_t* expected;
};

class StringReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplace, RemovesThenInserts)
{
    String s(L"abcdef");
    s.Replace(GetParam().count, GetParam().pos, String(GetParam().replacement));
    EXPECT_EQ(Text(s), GetParam().expected);
    EXPECT_EQ(Units(s), std::wcslen(GetParam().expected) + 1);
}

// The first row removes "bc" and puts "XY" in its place. A count of -1 reaches to the end of the
// text, as does one that is too large. At position 6, the end, nothing can be removed and the call
// only appends. In the last row 5 + 9 characters and the NUL still fit into 16 units.
INSTANTIATE_TEST_SUITE_P(Cases, StringReplace,
                         testing::Values(ReplaceCase{2, 1, L"XY", L"aXYdef"},
                                         ReplaceCase{0, 3, L"-", L"abc-def"},
                                         ReplaceCase{0, 6, L"gh", L"abcdefgh"},   // at the end: appends
                                         ReplaceCase{3, 6, L"gh", L"abcdefgh"},   // count ignored at the end
                                         ReplaceCase{100, 4, L"Z", L"abcdZ"},     // removes only to the end
                                         ReplaceCase{-1, 2, L"", L"ab"},          // empty replacement only removes
                                         ReplaceCase{2, 0, L"", L"cdef"},
                                         ReplaceCase{6, 0, L"", L""},
                                         ReplaceCase{1, 5, L"long tail", L"abcdelong tail"}));

TEST(StringReplace, GrowsToExactlyTheNeededLength)
{
    String s(L"abcdefghijklmno"); // 16 units, capacity 16
    // Needed are 15 - 1 + 3 characters and the NUL, 18 units. Unlike an append, a replacement
    // inside the text adds no reserve.
    s.Replace(1, 0, String(L"XYZ"));
    EXPECT_EQ(Text(s), L"XYZbcdefghijklmno");
    EXPECT_EQ(Capacity(s), 18u);
}

TEST(StringReplace, AtTheEndGrowsLikeAnAppend)
{
    String s(L"abcdefghijklmno");
    // Position 15 is the end of the text, so the growth rule of Append applies: 19 units times 1.5
    // is 28.5, cut to 28.
    s.Replace(0, 15, String(L"XYZ"));
    EXPECT_EQ(Capacity(s), 28u); // 1.5 x 19
}

TEST(StringReplace, ReplacementMayBeTheStringItself)
{
    String s(L"abcdef");
    // The replacement is the very text being changed, so it must be read as it was before the
    // call: "a", then the whole "abcdef", then the remaining "cdef".
    s.Replace(1, 1, s);
    EXPECT_EQ(Text(s), L"aabcdefcdef");
}

TEST(StringErase, IsReplaceWithTheEmptyString)
{
    String s(L"abcdef");
    s.Erase(2, 1);
    EXPECT_EQ(Text(s), L"adef");
    // The text is now "adef", so a count of 10 from position 2 removes just the two characters
    // left.
    s.Erase(10, 2);
    EXPECT_EQ(Text(s), L"ad");
    s.Erase(1, 2); // at the end: nothing to remove
    EXPECT_EQ(Text(s), L"ad");
}

struct SubstringCase {
    int count;
    int pos;
    const wchar_t* expected;
};

class StringSubstring : public testing::TestWithParam<SubstringCase> {};

TEST_P(StringSubstring, OfTheSixLettersAToF)
{
    const String s(L"abcdef");
    EXPECT_EQ(Text(s.Substring(GetParam().count, GetParam().pos)), GetParam().expected);
    EXPECT_EQ(Text(s), L"abcdef");
}

// A count of -1 takes the rest, and a larger count than is left is cut, so 10 from position 4
// gives "ef". A position at the end, beyond it or below zero gives an empty string and no error.
INSTANTIATE_TEST_SUITE_P(Cases, StringSubstring,
                         testing::Values(SubstringCase{-1, 2, L"cdef"}, SubstringCase{3, 6, L""},
                                         SubstringCase{3, 1, L"bcd"}, SubstringCase{10, 4, L"ef"},
                                         SubstringCase{0, 0, L""}, SubstringCase{-1, 0, L"abcdef"},
                                         SubstringCase{2, 7, L""}, SubstringCase{2, -1, L""}));

struct FindCase {
    const wchar_t* text;
    int pos;
    // A set of single characters, not a substring to be matched as a whole.
    const wchar_t* set;
    int expected;
};

// Two suites because the rows differ: the same position is where one search starts forwards and
// the other backwards.
class StringFindFirstOf : public testing::TestWithParam<FindCase> {};
class StringFindLastOf : public testing::TestWithParam<FindCase> {};

TEST_P(StringFindFirstOf, Finds)
{
    EXPECT_EQ(String(GetParam().text).FindFirstOf(GetParam().pos, GetParam().set), GetParam().expected);
}

TEST_P(StringFindLastOf, Finds)
{
    EXPECT_EQ(String(GetParam().text).FindLastOf(GetParam().pos, GetParam().set), GetParam().expected);
}

// The position itself is included, so a dot at 1 is found from 1. With the set "cb" the answer is
// 2, since the order of the text decides and not that of the set.
INSTANTIATE_TEST_SUITE_P(Cases, StringFindFirstOf,
                         testing::Values(FindCase{L"a.b.c", 0, L".", 1}, FindCase{L"a.b.c", 2, L".", 3},
                                         FindCase{L"a.b.c", 1, L".", 1}, FindCase{L"a.b.c", 4, L".", -1},
                                         FindCase{L"a.b.c", 5, L".", -1}, // pos at the end
                                         FindCase{L"a.b.c", 9, L".", -1}, FindCase{L"a.b.c", 0, L"cb", 2},
                                         FindCase{L"a.b.c", 0, L"xyz", -1}, FindCase{L"a.b.c", 0, L"", -1},
                                         FindCase{L"", 0, L".", -1}));

// The search runs backwards and includes the position: from 3 it finds the dot there, from 2 the
// one at 1. -1 or a position past the end starts at the last character.
INSTANTIATE_TEST_SUITE_P(Cases, StringFindLastOf,
                         testing::Values(FindCase{L"a.b.c", -1, L".", 3}, FindCase{L"a.b.c", 100, L".", 3},
                                         FindCase{L"a.b.c", 3, L".", 3}, FindCase{L"a.b.c", 2, L".", 1},
                                         FindCase{L"a.b.c", 0, L".", -1}, FindCase{L"a.b.c", -1, L"a", 0},
                                         FindCase{L"a.b.c", 4, L"c", 4}, FindCase{L"a.b.c", -1, L"xyz", -1},
                                         FindCase{L"", -1, L".", -1}));

TEST(StringMakeLower, LowerCasesInPlace)
{
    String s(L"AbC 1Z_");
    StringRep* rep = s.GetRep();
    s.MakeLower();
    EXPECT_EQ(Text(s), L"abc 1z_");
    EXPECT_EQ(s.GetRep(), rep);
}

TEST(StringGetBuffer, ReusesAnUnsharedRepresentationWithRoom)
{
    String s(L"hello world");
    StringRep* rep = s.GetRep();
    s.GetNarrow();
    // Ten characters and the NUL need 11 units, which fit into the 16 there are.
    wchar_t* buffer = s.GetBuffer(10);
    EXPECT_EQ(s.GetRep(), rep);
    EXPECT_EQ(buffer, s.c_str());
    // The old text is not kept for the caller: the buffer starts out empty, with a NUL also at the
    // requested length.
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(buffer[10], L'\0');
    EXPECT_EQ(rep->m_pNarrow, nullptr);
    // A write through the raw pointer does not update the stored length. Until ReleaseBuffer
    // counts up to the NUL, the string must not be relied on.
    std::wcscpy(buffer, L"hi");
    s.ReleaseBuffer();
    EXPECT_EQ(Text(s), L"hi");
    EXPECT_EQ(Units(s), 3u);
    EXPECT_STREQ(s.GetNarrow(), "hi");
}

TEST(StringGetBuffer, MakesANewRepresentationWhenSharedOrTooSmall)
{
    String small(L"abc");
    // The argument leaves out the NUL, so 20 gives a block of 21 units.
    small.GetBuffer(20);
    EXPECT_EQ(Capacity(small), 21u);

    const String original(L"abc");
    String shared = original;
    // Four characters would fit, so only the sharing can cause the new representation.
    shared.GetBuffer(4);
    EXPECT_EQ(Capacity(shared), 16u);
    EXPECT_NE(shared.GetRep(), original.GetRep());
    EXPECT_EQ(Text(original), L"abc");

    String empty;
    empty.GetBuffer(3);
    EXPECT_NE(empty.GetRep(), String().GetRep());
}

TEST(StringGetBuffer, ReleaseBufferStopsAtTheCapacityWhenNoNulWasWritten)
{
    String s;
    wchar_t* buffer = s.GetBuffer(15); // capacity 16
    // Fills even the last unit, which is meant for the NUL, so no terminator is left within the
    // capacity. ReleaseBuffer must then put one there at the cost of the sixteenth letter.
    std::wmemset(buffer, L'q', 16);
    s.ReleaseBuffer();
    EXPECT_EQ(Units(s), 16u);
    EXPECT_EQ(Text(s), std::wstring(15, L'q'));
    EXPECT_EQ(s.c_str()[15], L'\0');
}

TEST(StringNarrow, IsMadeOnDemandAndRemadeAfterAWrite)
{
    String s(L"caf\u00E9");
    const char* narrow = s.GetNarrow();
    EXPECT_STREQ(narrow, "caf\xE9");
    // The same pointer shows that the second call did not convert again.
    EXPECT_EQ(s.GetNarrow(), narrow); // cached
    // The write makes the narrow copy stale, so the earlier pointer is not used from here on.
    s.Append(L'!');
    EXPECT_FALSE(s.GetRep()->m_bNarrowValid);
    EXPECT_STREQ(s.GetNarrow(), "caf\xE9!");
    EXPECT_STREQ(String().GetNarrow(), "");
}

TEST(StringCompare, IsOrdinalUnitByUnit)
{
    const String a(L"abc");
    EXPECT_TRUE(a == a);
    EXPECT_TRUE(a == String(L"abc"));
    EXPECT_FALSE(a == String(L"abd"));
    EXPECT_FALSE(a == String(L"ab"));
    EXPECT_FALSE(a == String(L"ABC"));
    EXPECT_TRUE(a != String(L"abcd"));
    String cleared(L"xyz");
    // A cleared string keeps a representation of its own, so this equality has to come from the
    // text and not from comparing representations.
    cleared.Clear();
    EXPECT_TRUE(cleared == String());
}

TEST(StringOutput, AnsiAndStringTextsGoIntoWideStreams)
{
    std::wostringstream out;
    // Called by its full name because argument-dependent lookup would find only the standard
    // operator for these types, which widens the characters one by one. The null text on the next
    // line must write nothing.
    KVT::operator<<(out, "caf\xE9");
    KVT::operator<<(out, static_cast<const char*>(nullptr));
    out << L'|' << String(L"kvt") << L'|';
    // The width applies to the next output only, which must honour it: "ab" gets three blanks in
    // front.
    out.width(5);
    out << String(L"ab");
    EXPECT_EQ(out.str(), L"caf\u00E9|kvt|   ab");
}

TEST(StringApostrophe, HoldsOneApostrophe) { EXPECT_EQ(Text(KVT::ApostropheString()), L"'"); }

} // namespace
