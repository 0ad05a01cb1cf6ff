// The wide strstream classes: read-only text, a caller's fixed buffer and the growing buffer.
#include "core/StrStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Buf = KVT::basic_strstreambuf<wchar_t>;
using IStr = KVT::basic_istrstream<wchar_t>;
using OStr = KVT::basic_ostrstream<wchar_t>;

TEST(BasicIStrStream, ExtractsFromTheWholeText)
{
    IStr in(L"12 3.5 abc");
    int i = 0;
    double d = 0;
    std::wstring word;
    in >> i >> d >> word;
    EXPECT_EQ(i, 12);
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(word, L"abc");
    // The last word runs up to the end of the text, so eof is set although the extraction
    // succeeded. After clear() the next one finds nothing and fails.
    EXPECT_TRUE(in.eof());
    in.clear();
    in >> word;
    EXPECT_TRUE(in.fail());
}

TEST(BasicIStrStream, ReadsOnlyTheGivenCount)
{
    IStr in(L"12345", 3);
    int i = 0;
    in >> i;
    // The text goes on after the third character, so only the count stops the number at 123.
    EXPECT_EQ(i, 123);
}

TEST(BasicIStrStream, NullTextIsEmpty)
{
    IStr in(static_cast<const wchar_t*>(nullptr));
    int i = 0;
    in >> i;
    EXPECT_TRUE(in.fail());
}

TEST(BasicIStrStream, ReadOnlyTextTakesBackOnlyTheSameCharacter)
{
    const wchar_t text[] = L"ab";
    IStr in(text);
    EXPECT_EQ(in.get(), L'a');
    // Putting back the same character only moves the get position. A different one would have to
    // be stored in the text, which is read-only, so 'z' is refused.
    EXPECT_TRUE(in.putback(L'a').good());
    EXPECT_EQ(in.get(), L'a');
    EXPECT_TRUE(in.putback(L'z').fail());
    EXPECT_EQ(text[0], L'a');
}

TEST(BasicIStrStream, SeeksWithinTheText)
{
    IStr in(L"abcdef");
    in.seekg(3);
    EXPECT_EQ(in.get(), L'd');
    // The end is at 6, so this goes to offset 4, the 'e'. Offset 7 lies past the end and fails.
    in.seekg(-2, std::ios_base::end);
    EXPECT_EQ(in.get(), L'e');
    in.seekg(7);
    EXPECT_TRUE(in.fail());
}

TEST(BasicOStrStream, FixedBufferFailsWhenFullAndNeverWritesPastIt)
{
    wchar_t buffer[9];
    std::wmemset(buffer, L'#', 9);
    // The stream is told about 8 of the 9 units. The last '#' is a guard that shows any write past
    // the end.
    OStr out(buffer, 8);
    out << L"1234567890";
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(out.pcount(), 8);
    EXPECT_EQ(std::wstring(buffer, 9), L"12345678#");
    // str() returns the caller's own buffer and not a copy.
    EXPECT_EQ(out.str(), buffer);
}

TEST(BasicOStrStream, FixedBufferInAppendModeWritesAfterTheText)
{
    wchar_t buffer[16] = L"ab";
    // Writing starts at the NUL behind "ab", at index 2, and not at the start of the buffer.
    OStr out(buffer, 16, std::ios_base::out | std::ios_base::app);
    out << L"cd" << L'\0';
    EXPECT_EQ(std::wstring(buffer), L"abcd");
}

TEST(BasicOStrStream, GrowingBufferKeepsEverythingWritten)
{
    OStr out;
    std::wstring expected;
    for (int i = 0; i < 100; ++i) {
        out << i << L',';
        expected += std::to_wstring(i) + L",";
    }
    ASSERT_FALSE(out.bad());
    EXPECT_EQ(out.pcount(), static_cast<int>(expected.size()));
    // No NUL was written, so the length has to come from pcount().
    EXPECT_EQ(std::wstring(out.str(), static_cast<size_t>(out.pcount())), expected);
    out.freeze(false); // let the destructor free the buffer
}

TEST(BasicOStrStream, AFrozenGrowingBufferNoLongerGrows)
{
    OStr out;
    out << L"x";
    out.str(); // freezes
    // The first buffer has 32 units. 100 more characters would need a larger one, but the caller
    // of str() holds a pointer to this one, so it may not be replaced and the write fails.
    out << std::wstring(100, L'y');
    EXPECT_TRUE(out.bad());
    out.freeze(false);
}

TEST(BasicOStrStream, PositioningOverwritesAndWhatWasWrittenCanBeRead)
{
    Buf buffer;
    std::wostream out(&buffer);
    std::wistream in(&buffer);
    out << L"42 abc";
    // The 'X' replaces the 'a', which leaves the put position at 4. Reading still reaches the
    // furthest unit written, so the word is "Xbc" and not just "X".
    out.seekp(3);
    out << L'X';
    EXPECT_EQ(out.tellp(), std::streampos(4));
    int n = 0;
    std::wstring word;
    in >> n >> word;
    EXPECT_EQ(n, 42);
    EXPECT_EQ(word, L"Xbc");
}

// Exposes the size of the growing buffer.
struct ProbeBuf : Buf {
    using Buf::Buf;
    // The buffer pointers are protected in the base, so a derived class is needed to measure the
    // whole put area.
    std::ptrdiff_t Size() const { return epptr() - pbase(); }
};

struct GrowthCase {
    std::streamsize minimum;
    int writes;
    std::ptrdiff_t size;
};

class BasicStrStreamBufGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(BasicStrStreamBufGrowth, AllocatesAtLeast32AndGrowsByHalfAtLeastTheMinimum)
{
    ProbeBuf buffer(GetParam().minimum);
    for (int i = 0; i < GetParam().writes; ++i)
        ASSERT_EQ(buffer.sputc(static_cast<wchar_t>(L'a' + i % 26)), static_cast<wint_t>(L'a' + i % 26));
    EXPECT_EQ(buffer.Size(), GetParam().size);
    EXPECT_EQ(buffer.pcount(), GetParam().writes);
}

// The first size is the larger of 32 and the minimum. Each later step adds half the size, but at
// least the minimum, or 32 if that is larger. With minimum 0 the sizes are 32, 32 + 32 = 64, 64 +
// 32 = 96 and 96 + 48 = 144. With 100 each step adds 100, because half of 100 or 200 is not more.
// The write counts lie just past a full buffer, where the next step must happen.
INSTANTIATE_TEST_SUITE_P(Sizes, BasicStrStreamBufGrowth,
                         testing::Values(GrowthCase{0, 1, 32}, GrowthCase{0, 32, 32}, GrowthCase{0, 33, 64},
                                         GrowthCase{0, 65, 96}, GrowthCase{0, 97, 144},
                                         GrowthCase{10, 1, 32}, GrowthCase{100, 1, 100},
                                         GrowthCase{100, 101, 200}, GrowthCase{100, 201, 300}));

} // namespace
