/*
 * Checks conversion between GUIDs and text, at compile time and at run time, GUID comparison and
 * hashing, and the Interlocked functions. One table of known ids drives formatting and both
 * parsers, so each row must survive the trip in both directions. The tests of malformed text and
 * short buffers fill their outputs with other values first, so that a wrong write or a missing one
 * shows up. The Interlocked tests check the returned values on one thread, then the absence of
 * lost updates across several.
 */
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

std::wstring Text(REFGUID g)
{
    // The text has 38 characters, which are 32 digits, 4 dashes and 2 braces, plus the NUL; the
    // returned count includes the NUL.
    wchar_t buf[39];
    EXPECT_EQ(StringFromGUID2(g, buf, 39), 39);
    return buf;
}

// The literal parser works at compile time, with and without braces.
constexpr GUID kSample = "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}"_guid;
static_assert(kSample.Data1 == 0x0C733A30 && kSample.Data2 == 0x2A1C && kSample.Data3 == 0x11CE);
// Data4 keeps the order of the text, so its bytes 0 and 1 are the fourth group, AD E5, and byte 7
// is the last pair, 3D.
static_assert(kSample.Data4[0] == 0xAD && kSample.Data4[1] == 0xE5 && kSample.Data4[7] == 0x3D);
static_assert(GuidFromText("0c733a30-2a1c-11ce-ade5-00aa0044773d") == kSample);
static_assert(kSample != IID_IUnknown);

struct KnownId {
    const char* name;
    GUID id;
    const wchar_t* text;
};

// The last row would expose a wrong byte order: Data1 to Data3 print as numbers, Data4 byte by
// byte, with a dash after its second byte.
const KnownId kKnownIds[] = {
    {"IUnknown", IID_IUnknown, L"{00000000-0000-0000-C000-000000000046}"},
    {"IClassFactory", IID_IClassFactory, L"{00000001-0000-0000-C000-000000000046}"},
    {"IStream", IID_IStream, L"{0000000C-0000-0000-C000-000000000046}"},
    {"ISequentialStream", IID_ISequentialStream, L"{0C733A30-2A1C-11CE-ADE5-00AA0044773D}"},
    {"IPersist", IID_IPersist, L"{0000010C-0000-0000-C000-000000000046}"},
    {"IPersistStream", IID_IPersistStream, L"{00000109-0000-0000-C000-000000000046}"},
    {"IPersistStreamInit", IID_IPersistStreamInit, L"{7FD52380-4E07-101B-AE2D-08002B2EC713}"},
    {"IDispatch", IID_IDispatch, L"{00020400-0000-0000-C000-000000000046}"},
    {"all ones", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"_guid, L"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
    {"null", GUID_NULL, L"{00000000-0000-0000-0000-000000000000}"},
    {"mixed", GUID{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
     L"{12345678-9ABC-DEF0-0123-456789ABCDEF}"},
};

TEST(ComGuidTest, TextRoundTripsForKnownIds)
{
    for (const KnownId& k : kKnownIds) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Text(k.id), k.text);
        CLSID parsed{};
        EXPECT_EQ(CLSIDFromString(k.text, &parsed), S_OK);
        EXPECT_EQ(parsed, k.id);
        IID iid{};
        EXPECT_EQ(IIDFromString(k.text, &iid), S_OK);
        EXPECT_EQ(iid, k.id);
    }
}

TEST(ComGuidTest, ParsingAcceptsLowerCaseHex)
{
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(L"{7fd52380-4e07-101b-ae2d-08002b2ec713}", &parsed), S_OK);
    EXPECT_EQ(parsed, IID_IPersistStreamInit);
}

TEST(ComGuidTest, StringFromGuid2NeedsRoomForTheNul)
{
    wchar_t buf[40];
    std::fill(std::begin(buf), std::end(buf), L'#');
    // One short of the 39 units needed: the text alone would fit, but not its NUL.
    EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0);
    EXPECT_EQ(buf[0], L'#') << "nothing is written into too small a buffer";
    EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);
    // The result is the 39 units written, not the 40 offered, so the last element keeps its mark.
    EXPECT_EQ(StringFromGUID2(kSample, buf, 40), 39);
    EXPECT_EQ(buf[38], L'\0');
    EXPECT_EQ(buf[39], L'#');
}

TEST(ComGuidTest, MalformedTextIsRefused)
{
    const wchar_t* bad[] = {
        L"",
        L"0C733A30-2A1C-11CE-ADE5-00AA0044773D",    // no braces
        L"{0C733A30-2A1C-11CE-ADE5-00AA0044773}",   // one digit short
        L"{0C733A30-2A1C-11CE-ADE5-00AA0044773DD}", // one digit more
        L"{0C733A30-2A1C-11CE-ADE5-00AA0044773D}x", // trailing text
        L"{0C733A30-2A1C-11CE-ADE500-AA0044773D}",  // dash misplaced
        L"{0C733A30+2A1C-11CE-ADE5-00AA0044773D}",  // wrong separator
        L"{0C733A3G-2A1C-11CE-ADE5-00AA0044773D}",  // not a hex digit
        L"(0C733A30-2A1C-11CE-ADE5-00AA0044773D)",  // wrong brackets
        L"{0C733A30-2A1C-11CE-ADE5-00AA0044773\u0144}", // low byte is 'D' but the unit is not
        L"{0C733A30-2A1C-11CE-ADE5-00AA0044773\uFF24}", // full-width letter D
    };
    for (const wchar_t* text : bad) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        // Both parsers refuse the same text and clear the output, but with their own codes:
        // CO_E_CLASSSTRING for a CLSID, E_INVALIDARG for an IID.
        CLSID clsid = kSample;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, GUID_NULL);
        IID iid = kSample;
        EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG);
        EXPECT_EQ(iid, GUID_NULL);
    }
}

TEST(ComGuidTest, NullArgumentsAreInvalid)
{
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_INVALIDARG);
    EXPECT_EQ(CLSIDFromString(L"{0C733A30-2A1C-11CE-ADE5-00AA0044773D}", nullptr), E_INVALIDARG);
    EXPECT_EQ(IIDFromString(nullptr, &clsid), E_INVALIDARG);
}

TEST(ComGuidTest, EqualityAndHashSeeEveryField)
{
    std::vector<GUID> ids;
    // Eleven fields: Data1, Data2, Data3 and the eight bytes of Data4, which are fields 3 to 10.
    // Each copy differs from kSample in a single bit, so a comparison that skips a field fails for
    // that field.
    for (int field = 0; field < 11; ++field) {
        GUID g = kSample;
        if (field == 0)
            g.Data1 ^= 1;
        else if (field == 1)
            g.Data2 ^= 1;
        else if (field == 2)
            g.Data3 ^= 1;
        else
            g.Data4[field - 3] ^= 1;
        ids.push_back(g);
    }
    std::unordered_map<GUID, int> map;
    map[kSample] = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_NE(ids[i], kSample) << "field " << i;
        EXPECT_FALSE(IsEqualGUID(ids[i], kSample)) << "field " << i;
        map[ids[i]] = static_cast<int>(i);
    }
    // Twelve entries. Hash collisions alone would not fail this, as the map falls back on
    // equality.
    ASSERT_EQ(map.size(), ids.size() + 1);
    EXPECT_EQ(map.at(kSample), -1);
    EXPECT_EQ(map.at(ids[5]), 5);
    EXPECT_TRUE(IsEqualIID(IID_IStream, "{0000000C-0000-0000-C000-000000000046}"_guid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_NULL, GUID{}));
}

TEST(ComInterlockedTest, OperationsReturnWhatWin32Returns)
{
    // Increment and decrement return the new value, while the exchange functions return the value
    // from before the call.
    LONG volatile v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 5);
    EXPECT_EQ(v, 15);
    EXPECT_EQ(InterlockedExchange(&v, -3), 15);
    EXPECT_EQ(v, -3);
    EXPECT_EQ(InterlockedCompareExchange(&v, 7, 99), -3) << "no swap when the comparand differs";
    EXPECT_EQ(v, -3);
    EXPECT_EQ(InterlockedCompareExchange(&v, 7, -3), -3);
    EXPECT_EQ(v, 7);
    LONG volatile m = std::numeric_limits<LONG>::min();
    EXPECT_EQ(InterlockedDecrement(&m), std::numeric_limits<LONG>::max()) << "wraps like the 32-bit value it is";

    int a = 1, b = 2;
    void* volatile p = &a;
    // The comparand is &b but p holds &a, so nothing is stored and the current pointer comes back.
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &b), &a);
    EXPECT_EQ(p, &a);
    EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
    EXPECT_EQ(p, &b);
}

TEST(ComInterlockedTest, IncrementsFromManyThreadsAreNotLost)
{
    LONG volatile count = 0;
    constexpr int kThreads = 4, kEach = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                // Each round adds 2 and takes 1 away, so a thread adds 20000 and the four add
                // 80000. A single lost update would move the total.
                InterlockedIncrement(&count);
                InterlockedIncrement(&count);
                InterlockedDecrement(&count);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(count, kThreads * kEach);
}

} // namespace
