// KVT::BinIStream and KVT::BinOStream: the byte form of every value, the string record reader in both
// forms, damaged records and the sticky status.
#include "core/BinIStream.h"
#include "core/BinOStream.h"
#include "core/HResultMessage.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Both conversions copy by iterator range, so zero bytes inside a record survive.
std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Takes 64 bits so that signed and unsigned values both fit, then wraps to 32: -1 becomes FF FF FF
// FF. Shifting makes the result independent of the byte order of the host.
Bytes Le32(int64_t value)
{
    const auto v = static_cast<uint32_t>(value);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A read-only buffer that cannot position (so it cannot tell the bytes left) and records its reads.
class ForwardOnlyBuf : public std::streambuf {
public:
    // The seek functions are not overridden, and the std::streambuf defaults return -1; that is
    // what hides the size from the reader.
    explicit ForwardOnlyBuf(Bytes data) : data_(std::move(data)) {}
    // Counts what was asked for, not what was delivered, so an oversized request shows even when
    // little data is left.
    size_t largestRequest = 0;
    size_t reads = 0;
    size_t consumed = 0;

protected:
    // Delivers at most what is left and returns 0 at the end, the short count by which a reader
    // notices the end of the data.
    std::streamsize xsgetn(char* out, std::streamsize n) override
    {
        ++reads;
        largestRequest = std::max(largestRequest, static_cast<size_t>(n));
        const size_t count = std::min(static_cast<size_t>(n), data_.size() - consumed);
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(consumed), count, out);
        consumed += count;
        return static_cast<std::streamsize>(count);
    }
    // No get area is ever set up, so reading by single characters sees the end at once and the
    // data is reachable through xsgetn alone.
    int_type underflow() override { return traits_type::eof(); }

private:
    Bytes data_;
};

// The four bytes of Blue all differ, so a wrong byte order or width would show in the encoding.
enum class Colour { Red = 1, Blue = 0x01020304 };

struct EncodingCase {
    const char* name;
    std::function<void(KVT::BinOStream&)> write;
    Bytes expected;
};

class BinStreamEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(BinStreamEncoding, WritesExactBytes)
{
    std::stringbuf buffer;
    KVT::BinOStream out(&buffer);
    GetParam().write(out);
    EXPECT_EQ(out.Status(), KVT::BinStream::StatusGood);
    EXPECT_EQ(ToBytes(buffer.str()), GetParam().expected);
}

// A string is written as the marker 0x80000001, the count of UTF-16 units with the terminator, the
// negated count, then the units. "ab" has the count 3 and the check word -3 (FD FF FF FF), 12 + 6
// = 18 bytes in all. An empty string and a null pointer both give a count of 1 and a lone
// terminator.
const EncodingCase kEncodings[] = {
    {"Int32", [](KVT::BinOStream& o) { o << int32_t{-2}; }, {0xFE, 0xFF, 0xFF, 0xFF}},
    {"LongSlot", [](KVT::BinOStream& o) { o.WriteLong(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
    {"BoolTrue", [](KVT::BinOStream& o) { o << true; }, {1, 0, 0, 0}},
    {"BoolFalse", [](KVT::BinOStream& o) { o << false; }, {0, 0, 0, 0}},
    {"Enum", [](KVT::BinOStream& o) { o << Colour::Blue; }, {4, 3, 2, 1}},
    {"Float", [](KVT::BinOStream& o) { o << 1.0f; }, {0x00, 0x00, 0x80, 0x3F}},
    {"FloatSlot", [](KVT::BinOStream& o) { o.WriteFloat(-2.5f); }, {0x00, 0x00, 0x20, 0xC0}},
    {"Double", [](KVT::BinOStream& o) { o << 1.0; }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    {"DoubleSlot", [](KVT::BinOStream& o) { o.WriteDouble(-0.5); }, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}},
    {"Int64", [](KVT::BinOStream& o) { o << int64_t{0x0000000100000002}; }, {2, 0, 0, 0, 1, 0, 0, 0}},
    {"Int64Slot", [](KVT::BinOStream& o) { o.WriteInt64(0xAABBCCDDu, -1); },
     {0xDD, 0xCC, 0xBB, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"Short", [](KVT::BinOStream& o) { o << int16_t{0x1234}; }, {0x34, 0x12}},
    {"ShortSlot", [](KVT::BinOStream& o) { o.WriteShort(-2); }, {0xFE, 0xFF}},
    {"Byte", [](KVT::BinOStream& o) { o.WriteByte(0x9A); }, {0x9A}},
    {"Bytes", [](KVT::BinOStream& o) { o.WriteBytes("xyz", 3); }, {'x', 'y', 'z'}},
    {"EmptyString", [](KVT::BinOStream& o) { o << KVT::String(); },
     {0x01, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    {"NullStringSlot", [](KVT::BinOStream& o) { o.WriteString(static_cast<KVT::IKVTString*>(nullptr)); },
     {0x01, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
    {"TwoLetters", [](KVT::BinOStream& o) { o << KVT::String(L"ab"); },
     {0x01, 0x00, 0x00, 0x80, 0x03, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0, 0, 0}},
    {"StringSlot", [](KVT::BinOStream& o) { o.WriteString(KVT::String(L"\u00e9").GetInterface()); },
     {0x01, 0x00, 0x00, 0x80, 0x02, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xE9, 0, 0, 0}},
    // A character beyond U+FFFF takes two UTF-16 units on the wire.
    {"SurrogatePair", [](KVT::BinOStream& o) { o << KVT::String(L"\U0001F600"); },
     {0x01, 0x00, 0x00, 0x80, 0x03, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(AllValues, BinStreamEncoding, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BinStream, ValuesRoundTripThroughOperatorsAndSlots)
{
    std::stringbuf buffer;
    KVT::BinOStream out(&buffer);
    // No type tags are stored, so the reads below have to follow exactly this order and these
    // widths.
    out << int32_t{-7} << true << 3.25f << 2.5e-300 << int64_t{-5} << uint16_t{0xBEEF} << uint8_t{0x7F}
        << Colour::Red << KVT::String(L"Caf\u00e9 \U0001F600");
    ASSERT_EQ(out.Status(), 0);

    // The buffer keeps separate read and write positions, so reading starts at the first byte
    // without a seek.
    KVT::BinIStream in(&buffer);
    LONG l = 0;
    BOOL b = 0;
    float f = 0;
    double d = 0;
    int64_t i64 = 0;
    uint16_t u16 = 0;
    BYTE u8 = 0;
    Colour c{};
    KVT::IKVTString* text = nullptr;
    EXPECT_EQ(in.ReadLong(&l), S_OK);
    EXPECT_EQ(in.Read4Alt(&b), S_OK);
    in >> f;
    EXPECT_EQ(in.ReadDouble(&d), S_OK);
    EXPECT_EQ(in.Read8Alt(&i64), S_OK);
    EXPECT_EQ(in.Read2Alt(&u16), S_OK);
    EXPECT_EQ(in.ReadByte(&u8), S_OK);
    in >> c;
    EXPECT_EQ(in.ReadString(&text), S_OK);
    EXPECT_EQ(l, -7);
    EXPECT_EQ(b, 1);
    // Exact comparison is right for the floating point values, because their bits are stored and
    // not converted.
    EXPECT_EQ(f, 3.25f);
    EXPECT_EQ(d, 2.5e-300);
    EXPECT_EQ(i64, -5);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(u8, 0x7F);
    EXPECT_EQ(c, Colour::Red);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetWide(), L"Caf\u00e9 \U0001F600");
    EXPECT_EQ(text->Release(), 0u); // handed out with exactly one reference
    EXPECT_EQ(in.GetStatus(), S_OK);
}

TEST(BinStream, BooleanIsTrueForAnyNonZeroWord)
{
    std::stringbuf buffer(ToString(Concat({Le32(2), Le32(0), Le32(-1)})));
    KVT::BinIStream in(&buffer);
    // Each variable starts with the opposite of its expected value, so a read that stores nothing
    // fails the test.
    bool a = false, b = true, c = false;
    in >> a >> b >> c;
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(c);
}

// The string reader: the stream version and the record's bytes, and what they give.
struct StringCase {
    const char* name;
    int32_t version;
    Bytes record;
    const wchar_t* text; // null: the record is damaged
    // Includes the terminator that the reader adds when the record has none, and counts wchar_t,
    // not stored units: the surrogate pair takes 3 units in the record but has the length 2 here.
    ULONG lengthWithNul = 0;
};

class BinStreamStringReader : public ::testing::TestWithParam<StringCase> {};

TEST_P(BinStreamStringReader, ReadsOrRejects)
{
    const StringCase& c = GetParam();
    std::stringbuf buffer(ToString(c.record));
    // The version selects the record form: the cases use the old form for 1 and 9 and the marked
    // form for 10 and 20.
    KVT::BinIStream in(&buffer, false, c.version);
    // A non-empty start value reveals a reader that leaves its target untouched.
    KVT::String text(L"previous");
    if (!c.text) {
        // Written out instead of using EXPECT_THROW, because the error code in the exception is
        // checked as well.
        try {
            in >> text;
            FAIL() << "a damaged record was accepted";
        } catch (const XKVT& e) {
            EXPECT_EQ(static_cast<uint32_t>(e.Code()), 0xA0048203u);
        }
        return;
    }
    in >> text;
    EXPECT_EQ(in.Status(), 0);
    EXPECT_STREQ(text.c_str(), c.text);
    EXPECT_EQ(text.GetRep()->m_nLength, c.lengthWithNul);
}

// The count n and the check word m are separate arguments so that a case can break the rule m =
// -n.
Bytes Marked(int32_t marker, int32_t n, int32_t m, Bytes payload)
{
    return Concat({Le32(marker), Le32(n), Le32(m), std::move(payload)});
}
// Written as a sum because the literal 0x80000001 does not fit an int32_t.
const int32_t kWide = INT32_MIN + 1; // 0x80000001
Bytes Ansi(size_t n, char c) { return Bytes(n, static_cast<uint8_t>(c)); }

// INT32_MIN has no positive counterpart and negates to itself when it wraps, so a plain m == -n
// test could let it pass. NegativeLength has a matching check word and has to be refused for its
// sign. In AnsiMarkerCodePage the bytes E9 and 80 are read as Windows-1252, giving é and the euro
// sign.
const StringCase kStringCases[] = {
    {"WideWithNul", 20, Marked(kWide, 3, -3, {'a', 0, 'b', 0, 0, 0}), L"ab", 3},
    {"WideWithoutNul", 20, Marked(kWide, 2, -2, {'a', 0, 'b', 0}), L"ab", 3},
    {"WideEmptyNoUnits", 20, Marked(kWide, 0, 0, {}), L"", 1},
    {"WideJustNul", 20, Marked(kWide, 1, -1, {0, 0}), L"", 1},
    {"WideSurrogatePair", 20, Marked(kWide, 3, -3, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}), L"\U0001F600", 2},
    {"WideAtVersion10", 10, Marked(kWide, 2, -2, {'o', 0, 'k', 0}), L"ok", 3},
    {"AnsiMarker", 20, Marked(0, 3, -3, {'a', 'b', 0}), L"ab", 3},
    {"AnsiMarkerCodePage", 20, Marked(1, 2, -2, {0xE9, 0x80}), L"\u00e9\u20ac", 3},
    {"CheckWordMismatch", 20, Marked(kWide, 3, -2, {'a', 0, 'b', 0, 0, 0}), nullptr},
    {"CheckWordOverflow", 20, Marked(kWide, INT32_MIN, INT32_MIN, {}), nullptr},
    {"NegativeLength", 20, Marked(kWide, -1, 1, {0, 0}), nullptr},
    {"OldFormWithoutNul", 1, Concat({Le32(5), {'h', 'e', 'l', 'l', 'o'}}), L"hello", 6},
    {"OldFormWithNul", 1, Concat({Le32(6), {'h', 'e', 'l', 'l', 'o', 0}}), L"hello", 6},
    {"OldFormEmpty", 1, Le32(0), L"", 1},
    {"OldFormAtVersion9", 9, Concat({Le32(2), {0xE9, 'x'}}), L"\u00e9x", 3},
    {"OldFormNegative", 1, Concat({Le32(-1), {'a'}}), nullptr},
    {"OldFormAboveLimit", 1, Concat({Le32(64001), Ansi(64001, 'q')}), nullptr},
};

INSTANTIATE_TEST_SUITE_P(Records, BinStreamStringReader, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Together with OldFormAboveLimit this fixes the edge: a length of 64000 is read, 64001 is refused
// as damaged.
TEST(BinStream, OldFormAcceptsTheLimitLength)
{
    std::stringbuf buffer(ToString(Concat({Le32(64000), Ansi(64000, 'q')})));
    KVT::BinIStream in(&buffer, false, 1);
    KVT::String text;
    in >> text;
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(text.Length(), 64000);
    EXPECT_EQ(text[63999], L'q');
}

// A sound head whose payload runs past the end of the data: the stream fails, the string is emptied,
// nothing is thrown, and the payload is not read (the check is against the bytes left).
struct CutCase {
    const char* name;
    int32_t version;
    Bytes record;
    size_t headBytes;
};

// A marked head is three 32-bit words, 12 bytes; the old form has a single length word, 4 bytes.
// WideOneUnitShort claims 4 units, 8 bytes, but holds 7. HugeWideLength comes to 4294967294 bytes,
// more than a signed 32-bit size can hold, so the comparison with the bytes left needs a wider
// type.
const CutCase kCutCases[] = {
    {"WideOneUnitShort", 20, Marked(kWide, 4, -4, {'a', 0, 'b', 0, 'c', 0, 0}), 12},
    {"WideOneByteShort", 20, Marked(kWide, 2, -2, {'o', 0, 'k'}), 12},
    {"WideNoPayload", 20, Marked(kWide, 1, -1, {}), 12},
    {"HugeWideLength", 20, Marked(kWide, INT32_MAX, -INT32_MAX, {'a', 0}), 12},
    {"DamagedWideLength", 20, Marked(kWide, 0x7FFFFFF0, -0x7FFFFFF0, Ansi(64, 'z')), 12},
    {"HugeAnsiLength", 20, Marked(0, 0x40000000, -0x40000000, {'a'}), 12},
    {"OldFormOneByteShort", 1, Concat({Le32(5), {'h', 'e', 'l', 'l'}}), 4},
    {"OldFormLongerThanData", 1, Concat({Le32(100), Ansi(10, 'q')}), 4},
};

class BinStreamCutString : public ::testing::TestWithParam<CutCase> {};

TEST_P(BinStreamCutString, FailsTheStreamAndEmptiesTheString)
{
    const CutCase& c = GetParam();
    std::stringbuf buffer(ToString(c.record));
    KVT::BinIStream in(&buffer, false, c.version);
    KVT::String text(L"previous");
    // Cut data differs from a damaged head: it is reported through the status and not by XKVT.
    EXPECT_NO_THROW(in >> text);
    EXPECT_EQ(in.Status(), KVT::BinStream::StatusFailed);
    EXPECT_TRUE(text.IsEmpty());
    // The read position still stands right after the head, which shows that no payload byte was
    // taken before the length was refused.
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(c.headBytes));
    // Once the stream has failed, later reads have to report it too.
    LONG later = 7;
    EXPECT_EQ(in.ReadLong(&later), E_FAIL);
}

INSTANTIATE_TEST_SUITE_P(Records, BinStreamCutString, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a size to check against, a damaged length runs into the end of the data in bounded pieces.
TEST(BinStream, UnknownSizeReadsInBoundedPieces)
{
    for (int32_t version : {20, 1}) {
        SCOPED_TRACE(version);
        // The old form gets 60000 because a length above 64000 would be refused as damaged before
        // any payload is read. The marked form claims 0x40000000 units, 2 GiB, with 100 bytes
        // behind them.
        const int32_t n = version == 20 ? 0x40000000 : 60000;
        ForwardOnlyBuf buffer(version == 20 ? Marked(kWide, n, -n, Ansi(100, 'a'))
                                            : Concat({Le32(n), Ansi(100, 'a')}));
        KVT::BinIStream in(&buffer, false, version);
        KVT::String text(L"previous");
        in >> text;
        EXPECT_EQ(in.Status(), KVT::BinStream::StatusFailed);
        // The bound keeps a false length from causing one huge request, and with it a buffer of
        // that size, before the end of the data is found.
        EXPECT_LE(buffer.largestRequest, 64u * 1024u);
        EXPECT_TRUE(text.IsEmpty());
    }
}

TEST(BinStream, IncompleteHeadEmptiesTheStringWithoutThrowing)
{
    // The marker is whole but just two of the four length bytes follow. This counts as cut data,
    // so the stream fails without an exception.
    std::stringbuf buffer(ToString(Concat({Le32(kWide), {3, 0}})));
    KVT::BinIStream in(&buffer);
    KVT::String text(L"previous");
    EXPECT_NO_THROW(in >> text);
    EXPECT_EQ(in.Status(), KVT::BinStream::StatusFailed);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(BinStream, StatusIsStickyAfterAShortRead)
{
    ForwardOnlyBuf buffer({1, 2, 3}); // one byte short of a 32-bit value
    KVT::BinIStream in(&buffer);
    LONG value = 99;
    EXPECT_EQ(in.ReadLong(&value), E_FAIL);
    // The target is set to zero on failure instead of keeping 99 or the three bytes that were
    // read.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(in.Status(), KVT::BinStream::StatusFailed);
    // Taken after the first failure; the equal count at the end proves that none of the later
    // calls reached the buffer.
    const size_t readsAfterFailure = buffer.reads;

    BYTE byte = 1;
    double d = 1;
    bool flag = true;
    KVT::String text(L"kept?");
    char raw[4];
    EXPECT_EQ(in.ReadByte(&byte), E_FAIL);
    EXPECT_EQ(in.ReadDouble(&d), E_FAIL);
    EXPECT_EQ(in.ReadBytes(raw, 4), E_FAIL);
    EXPECT_EQ(in.GetStatus(), E_FAIL);
    in >> flag >> text;
    EXPECT_EQ(byte, 0);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(buffer.reads, readsAfterFailure);
}

TEST(BinStream, WriterStatusIsSticky)
{
    // Room for one and a half 32-bit values, so the second write is cut in the middle.
    char storage[6];
    // The inherited overflow() refuses more characters once the put area is full, which limits the
    // buffer to its storage.
    struct FixedBuf : std::streambuf {
        explicit FixedBuf(char* p, size_t n) { setp(p, p + n); }
    } buffer(storage, sizeof storage);
    KVT::BinOStream out(&buffer);
    EXPECT_EQ(out.WriteLong(1), S_OK);
    EXPECT_EQ(out.WriteLong(2), E_FAIL); // only 2 of 4 bytes fit
    EXPECT_EQ(out.Status(), KVT::BinStream::StatusFailed);
    EXPECT_EQ(out.WriteByte(3), E_FAIL);
    // This buffer does not override seeking either, so the default answer of -1 is expected.
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::out), std::streampos(-1));
}

TEST(BinStream, MissingBufferGivesStatusFour)
{
    KVT::BinIStream in(nullptr);
    KVT::BinOStream out(nullptr);
    LONG v = 0;
    // The status is already set when the constructor returns, and the calls below have to fail
    // without using the null buffer.
    EXPECT_EQ(in.Status(), KVT::BinStream::StatusNoBuffer);
    EXPECT_EQ(out.Status(), KVT::BinStream::StatusNoBuffer);
    EXPECT_EQ(in.ReadLong(&v), E_FAIL);
    EXPECT_EQ(out.WriteLong(1), E_FAIL);
}

TEST(BinStream, SeekPositionAndRestartOverwriteInPlace)
{
    std::stringbuf buffer;
    KVT::BinOStream out(&buffer);
    out << int32_t{1} << int32_t{2};
    LONG pos = 0;
    EXPECT_EQ(out.GetPosition(&pos), S_OK);
    // Two 32-bit values have been written, so the position is 8.
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(out.Seek(4), S_OK);
    // Replaces the low half of the second value; its two upper bytes stay, so seeking back neither
    // inserts nor truncates.
    out.WriteShort(0x0909);
    EXPECT_EQ(ToBytes(buffer.str()), (Bytes{1, 0, 0, 0, 9, 9, 0, 0}));
    EXPECT_EQ(out.Restart(), S_OK);
    out.WriteByte(7);
    EXPECT_EQ(buffer.str()[0], 7);
    // A position before the start is refused with an error.
    EXPECT_EQ(out.Seek(-1), E_FAIL);
}

TEST(BinStream, NotReferenceCountedAndReservedSlotsRefuse)
{
    std::stringbuf buffer;
    KVT::BinIStream in(&buffer);
    KVT::BinOStream out(&buffer);
    // The calls go through the interface pointers, as a COM client would make them.
    IBinInStream* i = &in;
    IBinOutStream* o = &out;
    void* unused = nullptr;
    EXPECT_EQ(i->QueryInterface(IID_IUnknown, &unused), E_NOTIMPL);
    EXPECT_EQ(o->QueryInterface(IID_IUnknown, &unused), E_NOTIMPL);
    // The streams live on the stack, so the counting calls return a constant 1 and Release must
    // not delete the object.
    EXPECT_EQ(i->AddRef(), 1u);
    EXPECT_EQ(i->Release(), 1u);
    EXPECT_EQ(o->Release(), 1u);
    for (HRESULT hr : {i->Reserved5(), i->Reserved12(), i->Reserved17(), o->Reserved6(), o->Reserved13(),
                       o->Reserved18()})
        EXPECT_EQ(hr, E_NOTIMPL);
    LONG version = 0;
    EXPECT_EQ(i->GetVersion(&version), S_OK);
    EXPECT_EQ(version, 20); // a stream outside a storage frame reads strings in the marked form
}

} // namespace
