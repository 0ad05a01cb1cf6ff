/*
 * Checks the BSTR functions against the memory layout callers depend on: a four-byte length in
 * bytes, the text, then a NUL. Allocation is tested from counted, NUL-ended and raw byte sources,
 * and reallocation with sources inside the old string or absent. A null BSTR counts as empty text
 * throughout. Strings that are never reallocated are held by an owning pointer, while the
 * reallocation tests use a plain BSTR, because the call replaces the pointer itself.
 */
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A BSTR points past its length prefix, not at the start of its allocation, so it must be released
// by SysFreeString and not by delete.
struct BstrFree {
    void operator()(OLECHAR* b) const { SysFreeString(b); }
};
using Bstr = std::unique_ptr<OLECHAR, BstrFree>;

uint32_t Prefix(BSTR b)
{
    // Copied bytewise, which avoids reading the prefix through a pointer of another type.
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(b) - sizeof(uint32_t), sizeof v);
    return v;
}

struct AllocCase {
    const char* name;
    const OLECHAR* source;
    UINT len;
    std::wstring expected; // empty with a null source: the text is uninitialised
};

// The length decides what is copied, not a NUL: "abcdef" with 2 gives "ab", and a NUL inside the
// text is kept. The emoji counts as one unit here, so with the x the length is 2.
const AllocCase kAllocCases[] = {
    {"text", L"abc", 3, L"abc"},
    {"empty", L"", 0, L""},
    {"prefix of a longer text", L"abcdef", 2, L"ab"},
    {"embedded NUL", L"a\0b", 3, std::wstring(L"a\0b", 3)},
    {"beyond the BMP", L"\U0001F600x", 2, L"\U0001F600x"},
    {"null source", nullptr, 5, L""},
};

TEST(ComBstrTest, AllocStringLenLaysOutPrefixTextAndNul)
{
    for (const AllocCase& c : kAllocCases) {
        SCOPED_TRACE(c.name);
        Bstr b(SysAllocStringLen(c.source, c.len));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Prefix(b.get()), c.len * sizeof(OLECHAR)) << "byte length before the text";
        EXPECT_EQ(SysStringLen(b.get()), c.len);
        EXPECT_EQ(SysStringByteLen(b.get()), c.len * sizeof(OLECHAR));
        EXPECT_EQ(b.get()[c.len], L'\0');
        if (c.source != nullptr)
            EXPECT_EQ(std::wstring(b.get(), c.len), c.expected);
        else
            std::fill(b.get(), b.get() + c.len, L'x'); // the units are there to be written
    }
}

TEST(ComBstrTest, AllocStringCopiesUpToTheNul)
{
    Bstr b(SysAllocString(L"hello"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b.get()), 5u);
    EXPECT_STREQ(b.get(), L"hello");
    Bstr empty(SysAllocString(L""));
    ASSERT_NE(empty, nullptr) << "the empty text is a real BSTR";
    EXPECT_EQ(SysStringLen(empty.get()), 0u);
}

TEST(ComBstrTest, NullIsTheEmptyText)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(ComBstrTest, ByteLenKeepsOddLengthsAndEndsInNul)
{
    const char bytes[] = {'\x01', '\x02', '\x03'};
    Bstr b(SysAllocStringByteLen(bytes, 3));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringByteLen(b.get()), 3u);
    // Three bytes do not fill one OLECHAR, so the length in units rounds down to 0 while the byte
    // length stays 3.
    EXPECT_EQ(SysStringLen(b.get()), 0u) << "whole units only";
    EXPECT_EQ(std::memcmp(b.get(), bytes, 3), 0);
    EXPECT_EQ(b.get()[1], L'\0') << "the unit after the partial one is a NUL";
}

TEST(ComBstrTest, ReAllocMayReadFromTheOldString)
{
    BSTR b = SysAllocString(L"hello world");
    // The source lies inside the string being replaced, so its text must be copied before the old
    // memory is released. Offset 6 of "hello world" gives "world"; three units from offset 1 of
    // that give "orl".
    ASSERT_EQ(SysReAllocString(&b, b + 6), TRUE);
    EXPECT_STREQ(b, L"world");
    ASSERT_EQ(SysReAllocStringLen(&b, b + 1, 3), TRUE);
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), L"orl");
    SysFreeString(b);
}

TEST(ComBstrTest, ReAllocLenWithoutSourceKeepsTheUnitsThatFit)
{
    BSTR b = SysAllocString(L"abcdef");
    ASSERT_EQ(SysReAllocStringLen(&b, nullptr, 3), TRUE);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(std::wstring(b, 3), L"abc");
    EXPECT_EQ(b[3], L'\0');
    ASSERT_EQ(SysReAllocStringLen(&b, nullptr, 5), TRUE);
    // After growing from 3 to 5 only the three kept units are compared; the two new ones have no
    // promised content.
    EXPECT_EQ(std::wstring(b, 3), L"abc");
    EXPECT_EQ(b[5], L'\0');
    SysFreeString(b);
}

TEST(ComBstrTest, ReAllocEdgeCases)
{
    EXPECT_EQ(SysReAllocString(nullptr, L"x"), FALSE);
    BSTR b = nullptr;
    ASSERT_EQ(SysReAllocString(&b, L"new"), TRUE) << "a null BSTR can be reallocated";
    EXPECT_STREQ(b, L"new");
    // A null source succeeds and leaves a null BSTR, so nothing remains to be freed.
    ASSERT_EQ(SysReAllocString(&b, nullptr), TRUE);
    EXPECT_EQ(b, nullptr);
}

} // namespace
