// KVT::OStringStream and the string stream buffer beneath it.
#include "core/OStringStream.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <istream>
#include <string>

using KVT::OStringStream;
using KVT::String;

namespace {

std::wstring Text(const String& s) { return std::wstring(s.c_str(), static_cast<size_t>(s.Length())); }
// Reads the representation directly, because the tests below check how the block grows and not
// only the text in it.
ULONG Capacity(const String& s) { return s.GetRep()->m_nCapacity; }

TEST(OStringStream, NeverWrittenGivesTheSharedEmptyString)
{
    OStringStream out;
    const String s = out.str();
    // Comparing representations instead of text shows that no block of its own was made for a
    // stream that was never written to.
    EXPECT_EQ(s.GetRep(), String().GetRep());
    EXPECT_EQ(out.str().GetRep(), String().GetRep());
}

TEST(OStringStream, FormatsWithTheStreamsFlags)
{
    OStringStream out;
    // The width applies to 42 only, whereas fixed, the precision and hex stay set for what
    // follows. Inserting a String must work in the middle of such a chain.
    out << std::setw(5) << 42 << L' ' << std::fixed << std::setprecision(2) << 0.5 << L' ' << String(L"s") << L' '
        << std::hex << 255;
    EXPECT_EQ(Text(out.str()), L"   42 0.50 s ff");
}

struct GrowthCase {
    size_t characters;
    ULONG capacity;
};

class OStringStreamGrowth : public testing::TestWithParam<GrowthCase> {};

// The block starts as a copy of the empty representation (17 units) and doubles when full; the NUL that
// str() adds may need the next doubling.
TEST_P(OStringStreamGrowth, DoublesTheBlockFrom17)
{
    OStringStream out;
    const std::wstring text(GetParam().characters, L'g');
    out << text;
    const String s = out.str();
    EXPECT_EQ(Text(s), text);
    // The stored length includes the NUL, so it is one more than the number of characters.
    EXPECT_EQ(s.GetRep()->m_nLength, GetParam().characters + 1);
    EXPECT_EQ(Capacity(s), GetParam().capacity);
}

// 16 characters and the NUL fill the 17 units exactly. With 17 characters the NUL is the 18th unit
// and forces 34. The same step comes again between 33 and 34 characters, where 34 + 1 units need
// 68.
INSTANTIATE_TEST_SUITE_P(Sizes, OStringStreamGrowth,
                         testing::Values(GrowthCase{1, 17}, GrowthCase{16, 17}, GrowthCase{17, 34},
                                         GrowthCase{20, 34}, GrowthCase{33, 34}, GrowthCase{34, 68},
                                         GrowthCase{40, 68}));

TEST(OStringStream, StrSharesTheBlock)
{
    OStringStream out;
    out << L"shared";
    const String a = out.str();
    const String b = out.str();
    EXPECT_EQ(a.GetRep(), b.GetRep());
    EXPECT_EQ(a.GetRep()->m_nRefs, 3); // a, b and the stream
    EXPECT_EQ(a.GetRep()->m_nLength, 7u); // one NUL however often str() is called
}

TEST(OStringStream, WritingAfterStrContinuesTheTextAndLeavesEarlierResultsAlone)
{
    OStringStream out;
    out << L"abc";
    const String first = out.str();
    // The block is now shared with the first result, so this write has to continue in another one.
    // It also replaces the NUL that str() added: the second length is 6 + 1 = 7 and not 8.
    out << L"def";
    const String second = out.str();
    EXPECT_EQ(Text(first), L"abc");
    EXPECT_EQ(Text(second), L"abcdef");
    EXPECT_EQ(second.GetRep()->m_nLength, 7u);
    EXPECT_NE(first.GetRep(), second.GetRep());
}

// Reopening after str() keeps the capacity while at least 8 units are free behind the text, else doubles it.
TEST(OStringStream, ReopeningDoublesTheBlockWhenLittleRoomIsLeft)
{
    // The NUL counts as part of the text here. 8 characters and the NUL leave 17 - 9 = 8 units
    // free, so 17 is kept. 9 characters leave only 7, and the block doubles to 34.
    for (const auto& [characters, capacity] : {std::pair<size_t, ULONG>{5, 17}, {8, 17}, {9, 34}, {10, 34}}) {
        SCOPED_TRACE(characters);
        OStringStream out;
        out << std::wstring(characters, L'r');
        // The result is dropped on purpose. The call ends the text, so that the next write has to
        // reopen it.
        out.str();
        out << L'+';
        const String s = out.str();
        EXPECT_EQ(Capacity(s), capacity);
        EXPECT_EQ(Text(s), std::wstring(characters, L'r') + L"+");
    }
}

TEST(OStringStream, AWrittenNulIsNotDoubled)
{
    OStringStream out;
    out << L"ab" << L'\0';
    const String s = out.str();
    // The text already ends in a NUL when str() is called, so it adds none: 'a', 'b' and the
    // written NUL make 3 units, and Length() leaves the NUL out.
    EXPECT_EQ(s.GetRep()->m_nLength, 3u);
    EXPECT_EQ(Text(s), L"ab");
}

TEST(OStringStream, PositioningMovesThePutPositionWithinTheBlock)
{
    OStringStream out;
    out << L"hello";
    EXPECT_EQ(out.tellp(), std::streampos(5));
    out.seekp(0);
    out << L'J';
    EXPECT_EQ(out.tellp(), std::streampos(1));
    EXPECT_EQ(Text(out.str()), L"Jello"); // the text still ends at the furthest unit written

    out.seekp(-1, std::ios_base::cur);
    EXPECT_FALSE(out.fail()) << "reopened at the end of the text";
    // Each clear() matters: a stream that has already failed ignores seekp(), and the checks below
    // would then pass because of the old failure.
    out.clear();
    out.seekp(100);
    EXPECT_TRUE(out.fail());
    out.clear();
    out.seekp(-1);
    EXPECT_TRUE(out.fail());
}

TEST(StringStreamBuf, ReadsBackWhatWasWritten)
{
    KVT::StringStreamBuf buffer;
    std::wostream out(&buffer);
    std::wistream in(&buffer);
    // Both streams work on the same buffer, so the reader sees what was written after it was made.
    // Reading 34 runs up to the end of the text, which sets eof without failing.
    out << 12 << L' ' << 34;
    int a = 0;
    int b = 0;
    in >> a >> b;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    EXPECT_TRUE(in.eof());
}

TEST(StringStreamBuf, FinishEndsTheTextAndReportsIt)
{
    KVT::StringStreamBuf buffer;
    EXPECT_FALSE(buffer.IsFinished());
    buffer.sputn(L"xyz", 3);
    buffer.Finish();
    EXPECT_TRUE(buffer.IsFinished());
    EXPECT_EQ(Text(buffer.str()), L"xyz");
    // Writing after Finish() takes the finished state back. The new character replaces the end of
    // the text, so "!" directly follows "xyz".
    buffer.sputc(L'!');
    EXPECT_FALSE(buffer.IsFinished());
    EXPECT_EQ(Text(buffer.str()), L"xyz!");
}

} // namespace
