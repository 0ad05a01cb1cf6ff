/*
 * Checks MemoryStream, an in-memory IStream, both for its ordinary stream behaviour and for the
 * faults it can be told to produce. The fixture's Make creates streams and owns them, while Read
 * and Write wrap one call each, check its result and hand back what was actually transferred.
 * Clones share the bytes and the fault settings with their original but keep their own position.
 * That position carries over from call to call, so the order of calls within a test matters. The
 * last test covers streams made by CreateStreamOnHGlobal.
 */
#include "platform/com/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::MemoryStream;
using platform::StreamCall;
using Bytes = std::vector<BYTE>;

// Gives a reference back instead of deleting, since a stream may still be held elsewhere.
// unique_ptr never calls it with null.
struct ReleaseUnknown {
    void operator()(IUnknown* p) const { p->Release(); }
};
template <class T>
using Ref = std::unique_ptr<T, ReleaseUnknown>;

// Seek takes its offset, and SetSize and CopyTo their sizes, in unions; these two helpers let the
// tests pass plain numbers.
LARGE_INTEGER Li(LONGLONG v)
{
    LARGE_INTEGER li;
    li.QuadPart = v;
    return li;
}
ULARGE_INTEGER Uli(ULONGLONG v)
{
    ULARGE_INTEGER li;
    li.QuadPart = v;
    return li;
}

class ComMemoryStreamTest : public testing::Test {
protected:
    // A stream that the fixture releases.
    MemoryStream* Make(DWORD mode = STGM_READWRITE, Bytes bytes = {})
    {
        // A new stream starts with one reference, which the Ref takes over. The pointer returned
        // is borrowed and must not be released by the test.
        streams_.emplace_back(new MemoryStream(mode, std::move(bytes)));
        return streams_.back().get();
    }
    static Bytes Read(IStream* s, ULONG n, HRESULT expected = S_OK)
    {
        Bytes out(n);
        // Not a count the reads here could give, so a stream that fails to store one is noticed.
        // Resizing to it below leaves just the bytes delivered, also when the call failed partway.
        ULONG got = 12345;
        EXPECT_EQ(s->Read(out.data(), n, &got), expected);
        out.resize(got);
        return out;
    }
    static ULONG Write(IStream* s, const Bytes& b, HRESULT expected = S_OK)
    {
        ULONG written = 12345;
        EXPECT_EQ(s->Write(b.data(), static_cast<ULONG>(b.size()), &written), expected);
        return written;
    }

    std::vector<Ref<MemoryStream>> streams_;
};

TEST_F(ComMemoryStreamTest, WriteSeekReadRoundTrip)
{
    MemoryStream* s = Make();
    EXPECT_EQ(Write(s, {1, 2, 3, 4, 5}), 5u);
    EXPECT_EQ(s->Position(), 5u);
    ULARGE_INTEGER pos = Uli(99);
    ASSERT_EQ(s->Seek(Li(1), STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 1u);
    EXPECT_EQ(Read(s, 3), (Bytes{2, 3, 4}));
    EXPECT_EQ(Read(s, 10), (Bytes{5})) << "a read at the end gives what is left";
    EXPECT_EQ(Read(s, 10), Bytes{}) << "and then nothing, still S_OK";
    EXPECT_EQ(s->Bytes(), (Bytes{1, 2, 3, 4, 5}));

    ASSERT_EQ(s->Seek(Li(2), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(Write(s, {9}), 1u);
    EXPECT_EQ(s->Bytes(), (Bytes{1, 2, 9, 4, 5})) << "writes inside overwrite";
    EXPECT_EQ(s->Read(nullptr, 0, nullptr), S_OK) << "the out count may be null";
}

TEST_F(ComMemoryStreamTest, AccessModes)
{
    struct Case {
        const char* name;
        DWORD mode;
        HRESULT read, write, setSize, copyTo;
    };
    // Write-only modes refuse to read, and CopyTo counts as reading the source. Sharing flags
    // change nothing about access but must come back from Stat in grfMode.
    const Case cases[] = {
        {"read", STGM_READ, S_OK, STG_E_ACCESSDENIED, STG_E_ACCESSDENIED, S_OK},
        {"write", STGM_WRITE, STG_E_ACCESSDENIED, S_OK, S_OK, STG_E_ACCESSDENIED},
        {"read-write", STGM_READWRITE, S_OK, S_OK, S_OK, S_OK},
        {"read, shared", STGM_READ | STGM_SHARE_DENY_NONE, S_OK, STG_E_ACCESSDENIED, STG_E_ACCESSDENIED, S_OK},
        {"write, exclusive", STGM_WRITE | STGM_SHARE_EXCLUSIVE, STG_E_ACCESSDENIED, S_OK, S_OK, STG_E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream* s = Make(c.mode, {7, 8});
        MemoryStream* sink = Make();
        BYTE buf[2] = {};
        ULONG n = 99;
        EXPECT_EQ(s->Read(buf, 2, &n), c.read);
        EXPECT_EQ(n, c.read == S_OK ? 2u : 0u);
        // Back to 0 so that the one-byte write stays within the two bytes and leaves the size
        // alone.
        s->Seek(Li(0), STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(s->Write(buf, 1, &n), c.write);
        EXPECT_EQ(s->SetSize(Uli(4)), c.setSize);
        s->Seek(Li(0), STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(s->CopyTo(sink, Uli(1), nullptr, nullptr), c.copyTo);

        STATSTG st;
        ASSERT_EQ(s->Stat(&st, STATFLAG_DEFAULT), S_OK);
        EXPECT_EQ(st.grfMode, c.mode);
        EXPECT_EQ(st.type, DWORD(STGTY_STREAM));
        EXPECT_EQ(st.pwcsName, nullptr);
        EXPECT_EQ(st.cbSize.QuadPart, c.setSize == S_OK ? 4u : 2u);
    }
}

TEST_F(ComMemoryStreamTest, Seek)
{
    struct Case {
        const char* name;
        DWORD origin;
        LONGLONG move;
        HRESULT hr;
        ULONGLONG position; // from 4 in a 10-byte stream
    };
    // Each case starts at 4 of 10: "current back" gives 4 - 2 = 2, "past the end" 10 + 5 = 15. A
    // target below 0 is refused and the position stays at 4; so is 4 plus the largest LONGLONG,
    // which would overflow a signed sum.
    const Case cases[] = {
        {"set", STREAM_SEEK_SET, 3, S_OK, 3},
        {"current back", STREAM_SEEK_CUR, -2, S_OK, 2},
        {"current forward", STREAM_SEEK_CUR, 2, S_OK, 6},
        {"end", STREAM_SEEK_END, 0, S_OK, 10},
        {"past the end", STREAM_SEEK_END, 5, S_OK, 15},
        {"to the start", STREAM_SEEK_CUR, -4, S_OK, 0},
        {"before the start", STREAM_SEEK_SET, -1, STG_E_INVALIDFUNCTION, 4},
        {"current before the start", STREAM_SEEK_CUR, -5, STG_E_INVALIDFUNCTION, 4},
        {"end before the start", STREAM_SEEK_END, -11, STG_E_INVALIDFUNCTION, 4},
        {"overflowing", STREAM_SEEK_CUR, std::numeric_limits<LONGLONG>::max(), STG_E_INVALIDFUNCTION, 4},
        {"bad origin", 3, 0, STG_E_INVALIDFUNCTION, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream* s = Make(STGM_READWRITE, Bytes(10, 1));
        ASSERT_EQ(s->Seek(Li(4), STREAM_SEEK_SET, nullptr), S_OK);
        ULARGE_INTEGER pos = Uli(777);
        EXPECT_EQ(s->Seek(Li(c.move), c.origin, &pos), c.hr);
        EXPECT_EQ(s->Position(), c.position);
        if (c.hr == S_OK) {
            EXPECT_EQ(pos.QuadPart, c.position);
        }
        EXPECT_EQ(s->Bytes().size(), 10u) << "seeking never changes the size";
    }
}

TEST_F(ComMemoryStreamTest, WritePastTheEndZeroFills)
{
    MemoryStream* s = Make(STGM_READWRITE, {1});
    ASSERT_EQ(s->Seek(Li(4), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(Read(s, 2), Bytes{});
    // The write starts at 4 in a one-byte stream, so bytes 1 to 3 are filled with zeros and the
    // size becomes 6.
    EXPECT_EQ(Write(s, {8, 9}), 2u);
    EXPECT_EQ(s->Bytes(), (Bytes{1, 0, 0, 0, 8, 9}));
    EXPECT_EQ(s->Position(), 6u);

    // The seek itself is allowed, but one byte written at 0xFFFFFFFF would make the size
    // 0x100000000, which no longer fits 32 bits.
    ASSERT_EQ(s->Seek(Li(0xFFFFFFFFll), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(Write(s, {1}, STG_E_MEDIUMFULL), 0u) << "a stream stays within 32-bit sizes";
    EXPECT_EQ(s->Bytes().size(), 6u);
}

TEST_F(ComMemoryStreamTest, SetSizeTruncatesAndExtendsWithZeros)
{
    MemoryStream* s = Make(STGM_READWRITE, {1, 2, 3, 4});
    ASSERT_EQ(s->Seek(Li(3), STREAM_SEEK_SET, nullptr), S_OK);
    // Cuts the stream to below the position, which may then lie past the end. Growing again gives
    // zeros, not the old 3 and 4.
    ASSERT_EQ(s->SetSize(Uli(2)), S_OK);
    EXPECT_EQ(s->Bytes(), (Bytes{1, 2}));
    EXPECT_EQ(s->Position(), 3u) << "the position stays";
    ASSERT_EQ(s->SetSize(Uli(5)), S_OK);
    EXPECT_EQ(s->Bytes(), (Bytes{1, 2, 0, 0, 0}));
    EXPECT_EQ(s->SetSize(Uli(0x100000000ull)), STG_E_MEDIUMFULL);
    EXPECT_EQ(s->Bytes().size(), 5u);
}

TEST_F(ComMemoryStreamTest, CopyToMovesFromThePosition)
{
    MemoryStream* s = Make(STGM_READWRITE, {1, 2, 3, 4, 5});
    MemoryStream* target = Make(STGM_READWRITE, {9});
    ASSERT_EQ(target->Seek(Li(0), STREAM_SEEK_END, nullptr), S_OK);
    ASSERT_EQ(s->Seek(Li(1), STREAM_SEEK_SET, nullptr), S_OK);
    ULARGE_INTEGER read = Uli(0), written = Uli(0);
    ASSERT_EQ(s->CopyTo(target, Uli(3), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 3u);
    EXPECT_EQ(written.QuadPart, 3u);
    EXPECT_EQ(target->Bytes(), (Bytes{9, 2, 3, 4})) << "written at the target's position";
    EXPECT_EQ(s->Position(), 4u);

    // The source stands at 4 of 5, so one byte is left, and asking for 100 still succeeds.
    ASSERT_EQ(s->CopyTo(target, Uli(100), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 1u) << "no more than is there";
    EXPECT_EQ(target->Bytes(), (Bytes{9, 2, 3, 4, 5}));

    target->FailCalls(StreamCall::Write, STG_E_WRITEFAULT);
    ASSERT_EQ(s->Seek(Li(0), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->CopyTo(target, Uli(2), &read, &written), STG_E_WRITEFAULT) << "the target's failure is passed on";
    EXPECT_EQ(written.QuadPart, 0u);
    EXPECT_EQ(s->CopyTo(nullptr, Uli(2), nullptr, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(ComMemoryStreamTest, CopyToOwnCloneSeesTheSourceBytesBeforeTheWrite)
{
    MemoryStream* s = Make(STGM_READWRITE, {1, 2, 3, 4});
    IStream* clone = nullptr;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    Ref<IStream> cloneRef(clone);
    // The source copies from 0 while the clone writes from 1 into the same bytes. Copying byte by
    // byte would read back its own output and give 1, 1, 1, 1, 1; the expected result needs the
    // source bytes taken before the write.
    ASSERT_EQ(clone->Seek(Li(1), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->CopyTo(clone, Uli(4), nullptr, nullptr), S_OK);
    EXPECT_EQ(s->Bytes(), (Bytes{1, 1, 2, 3, 4}));
}

TEST_F(ComMemoryStreamTest, ClonesShareBytesNotPosition)
{
    MemoryStream* s = Make(STGM_READ, {1, 2, 3});
    ASSERT_EQ(s->Seek(Li(2), STREAM_SEEK_SET, nullptr), S_OK);
    IStream* clone = nullptr;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    Ref<IStream> cloneRef(clone);
    ULARGE_INTEGER pos;
    ASSERT_EQ(clone->Seek(Li(0), STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 2u) << "a clone starts where the original is";
    EXPECT_EQ(Write(clone, {5}, STG_E_ACCESSDENIED), 0u) << "and has its mode";

    ASSERT_EQ(clone->Seek(Li(0), STREAM_SEEK_SET, nullptr), S_OK);
    // Bytes() gives access to the shared storage itself, so the change shows through the clone. It
    // works despite the read mode, which applies to the stream calls.
    s->Bytes()[0] = 42;
    EXPECT_EQ(Read(clone, 1), (Bytes{42}));
    EXPECT_EQ(s->Position(), 2u);

    // Takes a second reference so that the test can see the original reach 0: 2 here, 1 after the
    // clear, 0 after Release. The clone stands at 1 after its one-byte read, hence the 2 and 3
    // below.
    s->AddRef();
    streams_.clear(); // the original goes; the clone keeps the bytes alive
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(Read(clone, 5), (Bytes{2, 3}));
}

TEST_F(ComMemoryStreamTest, InterfacesAndReferenceCount)
{
    auto* s = new MemoryStream;
    EXPECT_EQ(s->RefCount(), 1);
    struct Case {
        IID iid;
        void* expected;
    };
    // The three ids lie along one inheritance chain, and the stream must answer them with the same
    // pointer. COM also requires a stable IUnknown pointer, as it stands for the object's
    // identity.
    IStream* const asStream = s;
    for (const Case& c : {Case{IID_IUnknown, asStream}, Case{IID_ISequentialStream, asStream},
                          Case{IID_IStream, asStream}}) {
        void* p = nullptr;
        ASSERT_EQ(s->QueryInterface(c.iid, &p), S_OK);
        EXPECT_EQ(p, c.expected);
        EXPECT_EQ(s->RefCount(), 2);
        static_cast<IUnknown*>(p)->Release();
    }
    void* p = s;
    EXPECT_EQ(s->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(s->QueryInterface(IID_IStream, nullptr), E_POINTER);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u); // deletes it: the leak checker and ASan watch this
}

TEST_F(ComMemoryStreamTest, ArgumentErrors)
{
    MemoryStream* s = Make(STGM_READWRITE, {1});
    ULONG n = 5;
    EXPECT_EQ(s->Read(nullptr, 1, &n), STG_E_INVALIDPOINTER);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->Write(nullptr, 1, &n), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
    STATSTG st;
    EXPECT_EQ(s->Stat(&st, 0x100), STG_E_INVALIDFLAG);
    EXPECT_EQ(s->Clone(nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->LockRegion(Uli(0), Uli(1), LOCK_WRITE), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->UnlockRegion(Uli(0), Uli(1), LOCK_WRITE), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(s->Revert(), S_OK);
}

TEST_F(ComMemoryStreamTest, EveryCallKindCanBeMadeToFail)
{
    struct Case {
        StreamCall call;
        std::function<HRESULT(IStream*)> invoke;
    };
    BYTE buf[4] = {};
    STATSTG st;
    // A non-null value that is never dereferenced: a failed Clone must replace it with null.
    IStream* clone = reinterpret_cast<IStream*>(&st);
    MemoryStream* sink = Make();
    const Case cases[] = {
        {StreamCall::Read, [&](IStream* s) { return s->Read(buf, 4, nullptr); }},
        {StreamCall::Write, [&](IStream* s) { return s->Write(buf, 4, nullptr); }},
        {StreamCall::Seek, [](IStream* s) { return s->Seek(Li(0), STREAM_SEEK_SET, nullptr); }},
        {StreamCall::SetSize, [](IStream* s) { return s->SetSize(Uli(1)); }},
        {StreamCall::CopyTo, [&](IStream* s) { return s->CopyTo(sink, Uli(1), nullptr, nullptr); }},
        {StreamCall::Commit, [](IStream* s) { return s->Commit(STGC_DEFAULT); }},
        {StreamCall::Revert, [](IStream* s) { return s->Revert(); }},
        {StreamCall::LockRegion, [](IStream* s) { return s->LockRegion(Uli(0), Uli(1), LOCK_WRITE); }},
        {StreamCall::UnlockRegion, [](IStream* s) { return s->UnlockRegion(Uli(0), Uli(1), LOCK_WRITE); }},
        {StreamCall::Stat, [&](IStream* s) { return s->Stat(&st, STATFLAG_NONAME); }},
        {StreamCall::Clone, [&](IStream* s) { return s->Clone(&clone); }},
    };
    // A failure code that the calls below are not expected to give by themselves, so its presence
    // or absence shows whether the fault was at work.
    constexpr HRESULT kFault = HResultValue(0x80030123u);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        MemoryStream* s = Make(STGM_READWRITE, {1, 2, 3, 4, 5, 6});
        // Position 1 rather than 0 makes an unwanted move to the start visible. This Seek also
        // counts, hence 3 calls rather than 2 for the Seek case below.
        ASSERT_EQ(s->Seek(Li(1), STREAM_SEEK_SET, nullptr), S_OK);
        s->FailCalls(c.call, kFault);
        EXPECT_EQ(c.invoke(s), kFault);
        EXPECT_EQ(c.invoke(s), kFault) << "every call, not just the first";
        EXPECT_EQ(s->Calls(c.call), c.call == StreamCall::Seek ? 3u : 2u);
        EXPECT_EQ(s->Bytes(), (Bytes{1, 2, 3, 4, 5, 6})) << "a failed call changes nothing";
        EXPECT_EQ(s->Position(), 1u);
        if (c.call == StreamCall::Clone) {
            EXPECT_EQ(clone, nullptr);
        }
        // Other kinds keep working.
        for (const Case& other : cases) {
            // The locking calls fail even without a fault, and a working Clone would hand out a
            // reference to release, so these are left out. CopyTo is expected to work while Read
            // is at fault, so a fault belongs to the call made from outside.
            const bool refusedAnyway = other.call == StreamCall::LockRegion || other.call == StreamCall::UnlockRegion;
            if (other.call != c.call && !refusedAnyway && other.call != StreamCall::Clone) {
                EXPECT_TRUE(SUCCEEDED(other.invoke(s))) << static_cast<int>(other.call);
            }
        }
        s->FailCalls(c.call, S_OK);
        EXPECT_NE(c.invoke(s), kFault) << "S_OK removes the fault";
        // With the fault gone, Clone returned a new reference, which belongs to the test.
        if (c.call == StreamCall::Clone && clone != nullptr)
            clone->Release();
    }
}

TEST_F(ComMemoryStreamTest, ReadFailsAfterItsBudget)
{
    MemoryStream* s = Make(STGM_READ, Bytes(10, 7));
    // The budget is a total over calls: 3 + 2 uses it up, and the next byte fails without moving
    // the position.
    s->FailReadAfter(5);
    EXPECT_EQ(Read(s, 3).size(), 3u);
    EXPECT_EQ(Read(s, 2).size(), 2u) << "exactly the budget still succeeds";
    EXPECT_EQ(Read(s, 1, STG_E_READFAULT).size(), 0u);
    EXPECT_EQ(s->Position(), 5u);
    s->ClearFaults();
    EXPECT_EQ(Read(s, 10).size(), 5u);

    MemoryStream* t = Make(STGM_READ, Bytes(10, 7));
    t->FailReadAfter(4, E_FAIL);
    // Here 4 bytes arrive although the call fails, so a caller has to look at the count as well as
    // the result.
    EXPECT_EQ(Read(t, 6, E_FAIL).size(), 4u) << "the crossing call delivers what was left";
    EXPECT_EQ(t->Position(), 4u);
}

TEST_F(ComMemoryStreamTest, WriteFailsAfterItsBudget)
{
    MemoryStream* s = Make();
    s->FailWriteAfter(3);
    EXPECT_EQ(Write(s, {1, 2}), 2u);
    // One of the three bytes still fits, 2 + 1 = 3, and it is kept with the position moved past
    // it.
    EXPECT_EQ(Write(s, {3, 4, 5}, STG_E_MEDIUMFULL), 1u);
    EXPECT_EQ(s->Bytes(), (Bytes{1, 2, 3})) << "the part within the budget is written";
    EXPECT_EQ(Write(s, {6}, STG_E_MEDIUMFULL), 0u);
    EXPECT_EQ(s->Position(), 3u);
}

TEST_F(ComMemoryStreamTest, ShortTransfersStillSucceed)
{
    MemoryStream* s = Make(STGM_READWRITE, {1, 2, 3, 4, 5});
    // Caps each call at 2 bytes and still returns S_OK; after 1 and 2 the next read goes on at 3.
    s->ShortReads(2);
    EXPECT_EQ(Read(s, 5), (Bytes{1, 2}));
    EXPECT_EQ(Read(s, 1), (Bytes{3})) << "smaller requests are not affected";
    s->ShortWrites(1);
    ASSERT_EQ(s->Seek(Li(0), STREAM_SEEK_END, nullptr), S_OK);
    EXPECT_EQ(Write(s, {6, 7, 8}), 1u);
    EXPECT_EQ(s->Bytes(), (Bytes{1, 2, 3, 4, 5, 6}));
    s->ShortReads(0);
    ASSERT_EQ(s->Seek(Li(0), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(Read(s, 3), Bytes{}) << "a cap of 0 reads like the end of the data";

    IStream* clone = nullptr;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    Ref<IStream> cloneRef(clone);
    EXPECT_EQ(Read(clone, 3), Bytes{}) << "clones share the faults";
    // Cleared through the original, yet the clone reads normally again. It still stands at 0,
    // because the capped reads moved nothing.
    s->ClearFaults();
    EXPECT_EQ(Read(clone, 3), (Bytes{1, 2, 3}));
}

TEST(ComCreateStreamOnHGlobalTest, MakesAnEmptyReadWriteStream)
{
    IStream* s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ASSERT_NE(s, nullptr);
    Ref<IStream> ref(s);
    STATSTG st;
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 0u);
    // The low two bits hold the access mode; sharing and other flags are ignored.
    EXPECT_EQ(st.grfMode & 3, STGM_READWRITE);
    const BYTE data[] = {1, 2};
    ULONG n = 0;
    EXPECT_EQ(s->Write(data, 2, &n), S_OK);
    EXPECT_EQ(n, 2u);

    // Only lends a non-null address to pass as the memory handle, which is refused here.
    int memory = 0;
    IStream* other = reinterpret_cast<IStream*>(&memory);
    EXPECT_EQ(CreateStreamOnHGlobal(&memory, TRUE, &other), E_INVALIDARG);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

} // namespace
