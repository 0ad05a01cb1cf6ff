// The recording's comments behind the data document's IEventCommentContainer and IEventCommentReader:
// order, finding and removing by kind, batched redraws, reading from a point on with place and flags,
// user comments, and kinds that keep their meaning when registry ids change.
#include "host/recording/DataDocument.h"

#include "core/COMPtr.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace hostrec;

namespace {

// Tests name kinds by these GUIDs and get the numeric ids from FakeIds, so the same GUID can have
// different ids in two simulated runs.
constexpr GUID MarkerGuid = "{11111111-2222-3333-4444-555555555555}"_guid;
constexpr GUID OtherGuid = "{66666666-7777-8888-9999-AAAAAAAAAAAA}"_guid;

// An id registry of its own for each run: GUIDs get ids in the order given.
struct FakeIds {
    explicit FakeIds(std::vector<GUID> order)
    {
        for (const GUID& guid : order)
            ids.emplace_back(guid);
    }
    // Both functions look into ids through this, so the FakeIds object must still exist whenever
    // one of them is called.
    KindRegistry Registry()
    {
        KindRegistry registry;
        registry.guidOf = [this](USHORT id) -> std::optional<GUID> {
            // Ids count from 1, so 0 is refused here before the subtraction below could wrap
            // around.
            if (id == 0 || id > ids.size())
                return std::nullopt;
            return ids[id - 1u];
        };
        registry.idOf = [this](const GUID& guid) -> std::optional<USHORT> {
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (ids[i] == guid)
                    return static_cast<USHORT>(i + 1);
            return std::nullopt;
        };
        return registry;
    }
    // Packs a kind as the comment interfaces take it: the registry id in the high 16 bits, n in
    // the low ones. With the order {OtherGuid, MarkerGuid}, Kind(MarkerGuid, 1) is 2 << 16 | 1, or
    // 0x20001. The GUID must be one of ids, since the lookup's result is used unchecked.
    LONG Kind(const GUID& guid, USHORT n) { return static_cast<LONG>((*Registry().idOf(guid) << 16) | n); }

    std::vector<GUID> ids;
};

// Two blocks of two channels with 1000 samples each. The tests of refused points rely on these
// sizes: block 2, channel 2 and position 1001 lie just outside.
std::shared_ptr<Recording> TwoBlocks()
{
    auto recording = std::make_shared<Recording>();
    for (int b = 0; b < 2; ++b) {
        Block& block = recording->blocks.emplace_back();
        block.sampleInterval = 0.001;
        for (int c = 0; c < 2; ++c)
            block.channels.emplace_back().samples.resize(1000);
    }
    return recording;
}

// Reads the enumerator to its end and releases each comment in the loop's step. The enumerator
// itself still belongs to the caller, and a second call would find it used up.
std::vector<std::wstring> Texts(IEventCommentEnum* found)
{
    std::vector<std::wstring> texts;
    for (IEventComment* comment = nullptr; found->Next(&comment) == S_OK; comment->Release()) {
        BSTR text = nullptr;
        EXPECT_EQ(comment->GetText(&text), S_OK);
        // The length comes from the BSTR itself, not from a search for a terminating NUL.
        texts.emplace_back(text, SysStringLen(text));
        SysFreeString(text);
    }
    return texts;
}

// Gives each test a fresh document over TwoBlocks and talks to it through the container interface,
// as a module would, while results are checked either through that interface or directly in the
// document's store.
class CommentContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = DataDocument::Create(TwoBlocks(), ids.Registry());
        void* out = nullptr;
        ASSERT_EQ(document->QueryInterface(IID_IEventCommentContainer, &out), S_OK);
        // QueryInterface has handed out a reference of its own, so the pointer is attached rather
        // than assigned.
        container.Attach(static_cast<IEventCommentContainer*>(out));
        // OtherGuid has id 1 and MarkerGuid id 2 here, so marker is 0x20001 and other is 0x10002:
        // they differ in both the id and the number.
        marker = ids.Kind(MarkerGuid, 1);
        other = ids.Kind(OtherGuid, 2);
    }

    // Channel -1 stands for every channel and kind 0 for every kind; first and last are both
    // included. If Find hands out no enumerator, the failure is recorded and the list is empty, so
    // the calling test goes on.
    std::vector<std::wstring> FindTexts(LONG channel, LONG first, LONG last, LONG kind)
    {
        IEventCommentEnum* found = nullptr;
        EXPECT_EQ(container->Find(0, channel, first, last, kind, &found), S_OK);
        if (found == nullptr)
            return {};
        auto texts = Texts(found);
        found->Release();
        return texts;
    }

    // Declared before document and therefore destroyed after it, because the registry given to the
    // document points back into this object.
    FakeIds ids{{OtherGuid, MarkerGuid}};
    KVT::COMPtr<DataDocument> document;
    KVT::COMPtr<IEventCommentContainer> container;
    LONG marker = 0;
    LONG other = 0;
};

// The comments are added out of order on purpose. Channel plays no part in the sorting: in block 1
// the comment on channel 1 at 100 comes before the one on channel 0 at 500. The two at position
// 700 show that a tie keeps the order of adding.
TEST_F(CommentContainerTest, CommentsAreKeptByBlockThenPositionThenOrderOfAdding)
{
    ASSERT_EQ(container->Add(0, 0, 500, 1, marker, 0, 0x00BF00, L"b1 p500"), S_OK);
    ASSERT_EQ(container->Add(0, 0, 700, 0, marker, 0, 0, L"b0 p700"), S_OK);
    ASSERT_EQ(container->Add(0, 1, 100, 1, other, 0, 0, L"b1 p100"), S_OK);
    ASSERT_EQ(container->Add(0, 0, 700, 0, other, 0, 0, L"b0 p700 second"), S_OK);
    ASSERT_EQ(container->Add(0, -1, 0, 0, 0, 0, 0, L"b0 p0 all channels"), S_OK);

    std::vector<std::wstring> order;
    for (const CommentRecord& r : document->Comments().List())
        order.push_back(r.text);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"b0 p0 all channels", L"b0 p700", L"b0 p700 second", L"b1 p100",
                                                L"b1 p500"}));
    // Entry 4 is the comment that was added first and sorted last. Its kind is kept as GUID and
    // number, not as the id it was added with.
    const CommentRecord first = document->Comments().List()[4];
    EXPECT_EQ(first.channel, 0);
    EXPECT_EQ(first.colour, 0x00BF00u);
    EXPECT_EQ(first.kind, (CommentKind{MarkerGuid, 1}));
}

TEST_F(CommentContainerTest, AddRefusesPointsTheRecordingLacksAndUnknownKinds)
{
    struct Case {
        const char* what;
        LONG channel, position, block, kind;
    };
    // Each case has one bad value and is otherwise valid, so a refusal can only come from the
    // value named. The registry knows ids 1 and 2, which makes 9 unknown.
    for (const Case& c : {Case{"block past the end", 0, 0, 2, 0}, Case{"negative position", 0, -1, 0, 0},
                          Case{"position past the block", 0, 1001, 0, 0}, Case{"channel past the end", 2, 0, 0, 0},
                          Case{"kind of an unknown registry id", 0, 0, 0, static_cast<LONG>(9u << 16 | 1)}}) {
        EXPECT_EQ(container->Add(0, c.channel, c.position, c.block, c.kind, 0, 0, L"x"), E_INVALIDARG) << c.what;
    }
    // A refused Add must also leave nothing behind in the store.
    EXPECT_EQ(document->Comments().Count(), 0u);
}

TEST_F(CommentContainerTest, FindSelectsChannelRangeAndKind)
{
    container->Add(0, 0, 10, 0, marker, 0, 0, L"m c0 10");
    container->Add(0, 1, 20, 0, marker, 0, 0, L"m c1 20");
    container->Add(0, 0, 30, 1, other, 0, 0, L"o c0 30");
    container->Add(0, 0, 40, 1, marker, 0, 0, L"m c0 40");

    EXPECT_EQ(FindTexts(-1, 0, 0x7FFFFFFF, 0),
              (std::vector<std::wstring>{L"m c0 10", L"m c1 20", L"o c0 30", L"m c0 40"}));
    EXPECT_EQ(FindTexts(0, 0, 0x7FFFFFFF, marker), (std::vector<std::wstring>{L"m c0 10", L"m c0 40"}));
    // The range applies to positions within whichever block they are in: 20 is found in block 0
    // and 30 in block 1.
    EXPECT_EQ(FindTexts(-1, 20, 30, 0), (std::vector<std::wstring>{L"m c1 20", L"o c0 30"})) << "both ends included";
    EXPECT_EQ(FindTexts(1, 0, 0x7FFFFFFF, other), std::vector<std::wstring>{});

    IEventCommentEnum* found = nullptr;
    ASSERT_EQ(container->Find(0, -1, 0, 0x7FFFFFFF, other, &found), S_OK);
    IEventComment* comment = nullptr;
    ASSERT_EQ(found->Next(&comment), S_OK);
    LONG kind = 0;
    EXPECT_EQ(comment->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, other);
    comment->Release();
    // At the end Next answers S_FALSE and clears the pointer; the loops in Texts and ReadFrom stop
    // on that answer.
    EXPECT_EQ(found->Next(&comment), S_FALSE);
    EXPECT_EQ(comment, nullptr);
    found->Release();
}

TEST_F(CommentContainerTest, RemoveAllTakesOnlyItsKindOrEverythingForZero)
{
    container->Add(0, 0, 10, 0, marker, 0, 0, L"m1");
    container->Add(0, 0, 20, 0, other, 0, 0, L"o");
    container->Add(0, 0, 30, 0, marker, 0, 0, L"m2");
    // The same GUID with another number is another kind.
    container->Add(0, 0, 40, 0, ids.Kind(MarkerGuid, 2), 0, 0, L"m other number");

    ASSERT_EQ(container->RemoveAll(marker), S_OK);
    EXPECT_EQ(FindTexts(-1, 0, 0x7FFFFFFF, 0), (std::vector<std::wstring>{L"o", L"m other number"}));
    // Zero is no kind of its own but means every kind, as it does for Find.
    ASSERT_EQ(container->RemoveAll(0), S_OK);
    EXPECT_EQ(document->Comments().Count(), 0u);
}

// The comment object is fetched before the removal and used after it. Its text stays readable, but
// its kind is gone with the stored record, so GetKind fails.
TEST_F(CommentContainerTest, ACommentHeldByTheModuleOutlivesItsRemoval)
{
    container->Add(0, 0, 10, 0, marker, 0, 0, L"kept");
    KVT::COMPtr<IEventComment> held = document->Comments().At(0);
    container->RemoveAll(0);
    BSTR text = nullptr;
    ASSERT_EQ(held->GetText(&text), S_OK);
    EXPECT_EQ(std::wstring(text), L"kept");
    SysFreeString(text);
    // Starts at 1 so that the 0 expected below must have been written by the failing call.
    LONG kind = 1;
    EXPECT_TRUE(FAILED(held->GetKind(&kind)));
    EXPECT_EQ(kind, 0);
}

// The store keeps texts in its own compact form: every wide text must come back exactly, before and after
// a removal compacts the rest, and a comment read before a removal that spared it keeps its kind. The walk
// in UTF-8 gives each text as the platform converts it (its stored bytes where they are that).
TEST_F(CommentContainerTest, TextsComeBackExactlyAndSurviveTheRemovalOfOthers)
{
    // Some of these strings cannot be valid UTF-8, so a store that converted every text would
    // change them. The values 0x7FFFFFFF and -1 need a wchar_t of 32 bits.
    const std::wstring texts[] = {
        L"",
        L"ECG: Beat 1; RR = 0.857143 s",
        L"\u00B5V \u2264 5 \U0001F600",                          // two, three and four UTF-8 bytes
        L"\u07FF\u0800|\uFFFF\U00010000|\U0010FFFF",              // each side of the lengths' edges
        std::wstring{static_cast<wchar_t>(0xD800), L'x'},           // a lone surrogate
        std::wstring{static_cast<wchar_t>(0x7FFFFFFF), static_cast<wchar_t>(-1)}, // no code points at all
        std::wstring(3'000'000, L'\u00E9'),                        // more than a chunk of the arena
    };
    // Texts go to positions 0, 10, 20 and so on, with a marker 5 after each. Removing the markers
    // therefore takes one comment from behind every text that stays.
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        ASSERT_EQ(container->Add(0, 0, static_cast<LONG>(10 * i), 0, other, 0, 0, texts[i].c_str()), S_OK);
        container->Add(0, 0, static_cast<LONG>(10 * i + 5), 0, marker, 0, 0, L"goes");
    }
    // The order is now 0, 5, 10, 15, so index 2 is texts[1] at position 10 and index 3 is the
    // marker at 15.
    KVT::COMPtr<IEventComment> spared = document->Comments().At(2);
    KVT::COMPtr<IEventComment> removed = document->Comments().At(3);
    ASSERT_EQ(container->RemoveAll(marker), S_OK);
    const std::vector<CommentRecord> list = document->Comments().List();
    ASSERT_EQ(list.size(), std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // BSTRs end at a NUL, so the empty and the odd texts are compared through the listing.
        EXPECT_EQ(list[i].text, texts[i]) << i;
        EXPECT_EQ(list[i].position, static_cast<LONG>(10 * i));
    }
    std::size_t walked = 0;
    document->Comments().ForEachUtf8([&](const CommentRecord& record, std::string_view text) {
        // Guards the lookups by walked below. Inside a lambda ASSERT_LT leaves only this one call,
        // so the walk itself continues.
        ASSERT_LT(walked, std::size(texts));
        EXPECT_EQ(text, platform::WideToUtf8(texts[walked])) << walked;
        EXPECT_EQ(record.position, list[walked].position);
        EXPECT_EQ(record.kind, list[walked].kind);
        // The walk passes the text separately and leaves the record's own text empty.
        EXPECT_TRUE(record.text.empty());
        ++walked;
    });
    // Without this a walk that stopped early would pass, as the checks above only run for the
    // comments visited.
    EXPECT_EQ(walked, std::size(texts));
    LONG kind = 0;
    // The spared comment's place in the list has moved from 2 to 1 by now, yet the object must
    // still find its own record.
    EXPECT_EQ(spared->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, other);
    EXPECT_TRUE(FAILED(removed->GetKind(&kind))) << "a removed marker";
    BSTR text = nullptr;
    ASSERT_EQ(spared->GetText(&text), S_OK);
    EXPECT_EQ(std::wstring(text), texts[1]);
    SysFreeString(text);
}

TEST_F(CommentContainerTest, NestedBatchesRedrawOnceAtTheOutermostEnd)
{
    // Later counts are compared with this one, so the test does not depend on redraws made during
    // set-up.
    const ULONG before = document->Comments().RedrawCount();
    container->Add(0, 0, 1, 0, marker, 0, 0, L"alone");
    EXPECT_EQ(document->Comments().RedrawCount(), before + 1) << "a change outside a batch redraws at once";

    container->BeginBatch(0);
    container->BeginBatch(0);
    // These 48 additions and the RemoveAll after the inner end together cost a single redraw, made
    // when the outer batch ends.
    for (LONG p = 2; p < 50; ++p)
        container->Add(0, 0, p, 0, marker, 0, 0, L"batched");
    container->EndBatch(0);
    EXPECT_EQ(document->Comments().RedrawCount(), before + 1) << "the inner end does not redraw";
    container->RemoveAll(marker);
    container->EndBatch(0);
    EXPECT_EQ(document->Comments().RedrawCount(), before + 2);

    container->BeginBatch(0);
    container->EndBatch(0);
    EXPECT_EQ(document->Comments().RedrawCount(), before + 2) << "an empty batch changes nothing";
    // An EndBatch without its BeginBatch is answered with S_FALSE rather than an error.
    EXPECT_EQ(container->EndBatch(0), S_FALSE) << "no batch open";
}

// What the comment reader lists from a point on: text, place, channel and flags of each comment.
struct ReadComment {
    std::wstring text;
    LONG position, block, channel;
    ULONG flags;
    // Lets whole lists be compared in one EXPECT_EQ.
    friend bool operator==(const ReadComment&, const ReadComment&) = default;
};

// Collects what the reader lists from the given point to the end. Text comes from the comment
// itself; place, channel and flags come from its IEventCommentInfo, asked for on each comment.
// Comments, info pointers and the enumerator are all released here.
std::vector<ReadComment> ReadFrom(IEventCommentReader& reader, LONG channel, LONG position, LONG block)
{
    IEventCommentEnum* found = nullptr;
    EXPECT_EQ(reader.EnumFrom(channel, position, block, &found), S_OK);
    std::vector<ReadComment> read;
    if (found == nullptr)
        return read;
    for (IEventComment* comment = nullptr; found->Next(&comment) == S_OK; comment->Release()) {
        // Zeroed first, so a field that a failing call leaves alone has a defined value when the
        // lists are compared.
        ReadComment r{};
        BSTR text = nullptr;
        EXPECT_EQ(comment->GetText(&text), S_OK);
        r.text.assign(text, SysStringLen(text));
        SysFreeString(text);
        void* out = nullptr;
        EXPECT_EQ(comment->QueryInterface(IID_IEventCommentInfo, &out), S_OK);
        // A failed query has already been reported above; the null check lets the remaining
        // comments still be read.
        if (auto* info = static_cast<IEventCommentInfo*>(out)) {
            EXPECT_EQ(info->GetPlace(&r.position, &r.block), S_OK);
            EXPECT_EQ(info->GetChannel(&r.channel), S_OK);
            EXPECT_EQ(info->GetFlags(&r.flags), S_OK);
            info->Release();
        }
        read.push_back(std::move(r));
    }
    found->Release();
    return read;
}

class CommentReaderTest : public CommentContainerTest {
protected:
    void SetUp() override
    {
        // Must come first: it makes the document, container and marker used below.
        CommentContainerTest::SetUp();
        void* out = nullptr;
        ASSERT_EQ(document->QueryInterface(IID_IEventCommentReader, &out), S_OK);
        reader.Attach(static_cast<IEventCommentReader*>(out));
        // Two user comments and a marker in block 0, one user comment per channel in block 1.
        document->AddUserComment(L"u c0 b0 100", 0, 100, 0);
        container->Add(0, 0, 200, 0, marker, 0, 0x00BF00, L"m c0 b0 200");
        document->AddUserComment(L"u c0 b0 300", 0, 300, 0);
        document->AddUserComment(L"u c1 b1 50", 1, 50, 1);
        document->AddUserComment(L"u c0 b1 900", 0, 900, 1);
    }
    KVT::COMPtr<IEventCommentReader> reader;
};

constexpr ULONG User = EventComment::UserComment;

TEST_F(CommentReaderTest, ListsTheChannelFromAPointOnInOrderWithPlaceAndFlags)
{
    // The comment at 100 lies before the start and the one in block 1 at 50 is on channel 1, so
    // neither is listed. Position 900 follows 300 because the block counts before the position.
    EXPECT_EQ(ReadFrom(*reader, 0, 200, 0), (std::vector<ReadComment>{{L"m c0 b0 200", 200, 0, 0, 0},
                                                                      {L"u c0 b0 300", 300, 0, 0, User},
                                                                      {L"u c0 b1 900", 900, 1, 0, User}}))
        << "from the point itself on, into the next block; a module's marker has no flags";
    EXPECT_EQ(ReadFrom(*reader, 1, 0, 0), (std::vector<ReadComment>{{L"u c1 b1 50", 50, 1, 1, User}}));
    EXPECT_EQ(ReadFrom(*reader, 0, 901, 1), std::vector<ReadComment>{});
    // Of the five comments only the one at 100 in block 0 lies before the start. The one at 50 in
    // block 1 is listed although 50 is below 101, since its block is later.
    EXPECT_EQ(ReadFrom(*reader, -1, 101, 0).size(), 4u) << "-1 reads every channel";
    void* container = nullptr;
    ASSERT_EQ(reader->QueryInterface(IID_IEventCommentContainer, &container), S_OK)
        << "the reader is the data document";
    // Gives back the reference from the query. The local pointer hides the fixture's container,
    // which keeps its own reference.
    static_cast<IEventCommentContainer*>(container)->Release();
}

// Unlike the container's Add, which returns E_INVALIDARG, AddUserComment throws, and its message
// must name the value that was wrong.
TEST_F(CommentReaderTest, UserCommentsRefusePointsTheRecordingLacks)
{
    struct Case {
        LONG channel, position, block;
        const char* named;
    };
    for (const Case& c : {Case{0, 0, 2, "block 2"}, Case{2, 0, 0, "channel 2"}, Case{0, -1, 0, "position -1"},
                          Case{0, 1001, 1, "position 1001"}}) {
        try {
            document->AddUserComment(L"x", c.channel, c.position, c.block);
            ADD_FAILURE() << "accepted " << c.named;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
    // Only the five comments from SetUp are there; no refused one was kept.
    EXPECT_EQ(document->Comments().Count(), 5u);
}

// Copies the records into a second document, as a reload from storage would. Comparing both
// readings covers text, place, channel and flags, but not colour or kind.
TEST_F(CommentReaderTest, StoredCommentsKeepTheirFlags)
{
    const std::vector<CommentRecord> saved = document->Comments().List();
    auto reloaded = DataDocument::Create(TwoBlocks(), ids.Registry());
    for (const CommentRecord& record : saved)
        reloaded->Comments().AddStored(record);
    void* out = nullptr;
    ASSERT_EQ(reloaded->QueryInterface(IID_IEventCommentReader, &out), S_OK);
    KVT::COMPtr<IEventCommentReader> again;
    again.Attach(static_cast<IEventCommentReader*>(out));
    EXPECT_EQ(ReadFrom(*again, -1, 0, 0), ReadFrom(*reader, -1, 0, 0));
}

// MarkerGuid has id 2 in the first run and id 1 in the second, so its kind goes from 0x20001 to
// 0x10001. The saved record holds the GUID, from which the second document works out its own id.
TEST(CommentKindTest, KindsSurviveARunWithOtherRegistryIds)
{
    FakeIds first{{OtherGuid, MarkerGuid}};
    FakeIds second{{MarkerGuid, OtherGuid}}; // the next run registers the GUIDs the other way round
    std::vector<CommentRecord> saved;
    {
        // The first document lives only in this scope, so nothing but the saved records reaches
        // the second run.
        auto document = DataDocument::Create(TwoBlocks(), first.Registry());
        ASSERT_EQ(document->Add(0, 0, 5, 0, first.Kind(MarkerGuid, 1), 0, 0, L"marker"), S_OK);
        saved = document->Comments().List();
    }
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].kind, (CommentKind{MarkerGuid, 1}));

    auto reloaded = DataDocument::Create(TwoBlocks(), second.Registry());
    reloaded->Comments().AddStored(saved[0]);
    LONG kind = 0;
    ASSERT_EQ(reloaded->Comments().At(0)->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, second.Kind(MarkerGuid, 1));
    // Makes sure the two runs really differ; with equal ids the check above would prove nothing.
    EXPECT_NE(kind, first.Kind(MarkerGuid, 1));
    ASSERT_EQ(reloaded->RemoveAll(second.Kind(MarkerGuid, 1)), S_OK);
    EXPECT_EQ(reloaded->Comments().Count(), 0u) << "the marker is recognised by this run's id";
}

TEST(OnlineDataServiceTest, SinksAreHeldUntilUnregistered)
{
    // Counts references without ever deleting itself, since a and b live on the stack. The count
    // starts at 1 for the test's own hold, so anything above that is held by the document.
    struct Sink : IOnlineDataSink {
        ULONG count = 1;
        // The comma expression clears the out pointer and then returns the error.
        STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
        STDMETHODIMP_(ULONG) Release() override { return --count; }
        STDMETHODIMP QueryStartSampling(KVT::IKVTString**, VARIANT_BOOL*) override { return S_OK; }
        STDMETHODIMP SamplingStarted(LONG) override { return S_OK; }
        STDMETHODIMP BlockStarted(LONG, LONG, double, LONG, LONG, LONG, LONG, LONG, LONG, LONG, SHORT) override
        {
            return S_OK;
        }
        STDMETHODIMP DataAdded(LONG) override { return S_OK; }
        STDMETHODIMP BlockEnded(LONG, LONG) override { return S_OK; }
        STDMETHODIMP SamplingStopped(LONG) override { return S_OK; }
        STDMETHODIMP SamplingStatus(HRESULT) override { return S_OK; }
        STDMETHODIMP ResetAddedCount(LONG) override { return S_OK; }
        STDMETHODIMP GetUpdateInterval(LONG*) override { return S_OK; }
        STDMETHODIMP GetSinkChannelMask(LONG, LONG, LONG, LONG*) override { return S_OK; }
    } a, b;
    {
        auto document = DataDocument::Create(TwoBlocks(), FakeIds({}).Registry());
        void* out = nullptr;
        ASSERT_EQ(document->QueryInterface(IID_IOnlineDataService, &out), S_OK);
        // Declared after document, so its reference goes first at the end of this scope and the
        // document can then be destroyed before the last check.
        KVT::COMPtr<IOnlineDataService> service;
        service.Attach(static_cast<IOnlineDataService*>(out));

        EXPECT_EQ(service->RegisterSink(&a), S_OK);
        EXPECT_EQ(service->RegisterSink(&b), S_OK);
        EXPECT_EQ(service->RegisterSink(&a), S_FALSE) << "registered once";
        // One for the test and one for the document: the repeated registration added none.
        EXPECT_EQ(a.count, 2u);
        EXPECT_EQ(document->OnlineSinks(), (std::vector<IOnlineDataSink*>{&a, &b}));

        EXPECT_EQ(service->UnregisterSink(&a), S_OK);
        EXPECT_EQ(a.count, 1u);
        // A sink that is no longer registered, like a null one below, is answered with S_FALSE,
        // and no reference is released a second time.
        EXPECT_EQ(service->UnregisterSink(&a), S_FALSE);
        EXPECT_EQ(service->UnregisterSink(nullptr), S_FALSE);
        EXPECT_EQ(document->OnlineSinks(), std::vector<IOnlineDataSink*>{&b});
    }
    // b was never unregistered, so its count was still 2 when the scope ended.
    EXPECT_EQ(b.count, 1u) << "the document releases the sinks left when it goes";
}

} // namespace
