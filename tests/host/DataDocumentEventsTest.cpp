// The data document as the subject of the documents in it: notifications raised through the framework's
// subject registry reach an observer with their ids and payloads; a comment click carries the comment.
#include "HostFixture.h"
#include "RecordingObserver.h"
#include "host/recording/DataDocument.h"
#include "platform/hostsdk/HostSdk.h"

#include <memory>
#include <stdexcept>
#include <string>

using hostrec::DataDocument;

namespace {

// Gives the number the framework's registry holds for an event set's GUID, or 0 when the registry
// can't be had. The registry comes as a raw interface pointer, so the reference is released here
// by hand.
USHORT RegistryId(const GUID& guid)
{
    auto* ids = ClassObject<IIdRegistry>(CLSID_HFWFrameWork, IID_IIdRegistry);
    USHORT id = 0;
    if (ids != nullptr) {
        ids->GetGuidId(guid, &id);
        ids->Release();
    }
    return id;
}

class DataDocumentEventsTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        auto recording = std::make_shared<hostrec::Recording>();
        hostrec::Block& block = recording->blocks.emplace_back();
        block.sampleInterval = 0.001;
        block.channels.emplace_back().samples.resize(500);
        document = DataDocument::Create(recording);
        // An event id has its set's number in the high 16 bits and the event's number in the low
        // 16. With a set number of 3, for example, event 16 would be 0x00030010. The cast comes
        // first so that the shift is done in HostId.
        dataSet = static_cast<HostId>(RegistryId(HostDataEventSetGUID)) << 16;
        hostSet = static_cast<HostId>(RegistryId(HostEventSetGUID)) << 16;
    }
    void TearDown() override
    {
        document = nullptr;
        HostFixture::TearDown();
    }

    KVT::COMPtr<DataDocument> document;
    HostId dataSet = 0;
    HostId hostSet = 0;
};

TEST_F(DataDocumentEventsTest, NotificationsReachTheObserverWithTheirPayload)
{
    // Event 14 is left out on purpose: raising it below must return S_FALSE and leave no entry,
    // which is why six raises give five notifications.
    RecordingObserver observer({dataSet | 16, dataSet | 20, DataDocument::DocumentReadyId, hostSet | 5, hostSet | 7});
    ASSERT_EQ(observer.Subscribe(document.Get()), S_OK);

    EXPECT_EQ(document->RaiseDataEvent(16, {120, 0}).hr, S_OK);
    EXPECT_EQ(document->RaiseDataEvent(14, {1, 0}).hr, S_FALSE) << "nobody attached for n 14";
    EXPECT_EQ(document->RaiseDataEvent(20, {0}).hr, S_OK);
    EXPECT_EQ(document->RaiseDocumentReady(3).hr, S_OK);
    EXPECT_EQ(document->RaiseManagerRequest(AnalysisManagerEvent::ClearRequest).hr, S_OK);
    EXPECT_EQ(document->RaiseManagerRequest(AnalysisManagerEvent::RangeRequest, {9}).hr, S_OK);

    const auto& heard = observer.HeardEvents();
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0].id, dataSet | 16);
    EXPECT_EQ(heard[0].words, (std::vector<LONG_PTR>{120, 0}));
    EXPECT_EQ(heard[1].id, dataSet | 20);
    EXPECT_EQ(heard[2].id, 0x80000000u);
    EXPECT_EQ(heard[2].words, (std::vector<LONG_PTR>{3, 3})) << "document ready passes two equal values";
    // The clear request arrives as event 5 of the host's set, not of the data set.
    EXPECT_EQ(heard[3].id, hostSet | 5);
    EXPECT_EQ(heard[4].words, std::vector<LONG_PTR>{9});
    EXPECT_EQ(DataDocument::DataEventId(16), dataSet | 16);
}

TEST_F(DataDocumentEventsTest, AnObserversRefusalComesBackWithItsText)
{
    RecordingObserver observer({dataSet | 13});
    ASSERT_EQ(observer.Subscribe(document.Get()), S_OK);
    observer.onNotify = [](const RecordingObserver::Heard&) { throw std::runtime_error("Plexa data not modified."); };
    const hostrec::RaiseResult result = document->RaiseDataEvent(13, {5, 0});
    // The exception thrown in the observer does not reach the caller. It becomes E_ABORT, with its
    // text widened into refusal. The nine-word payload below is different: the raise itself
    // throws.
    EXPECT_EQ(result.hr, E_ABORT);
    EXPECT_EQ(result.refusal, L"Plexa data not modified.");
    EXPECT_THROW(document->RaiseEvent(dataSet | 13, std::vector<LONG_PTR>(9)), std::invalid_argument);
}

TEST_F(DataDocumentEventsTest, ClickCommentPassesTheCommentInTheSixthWord)
{
    RecordingObserver observer({dataSet | DataDocument::CommentClicked});
    ASSERT_EQ(observer.Subscribe(document.Get()), S_OK);
    // The kind is built like an event id, set number above and 1 below. The shift is done
    // unsigned, so a set number of 0x8000 or more does not shift into a sign bit.
    const LONG kind = static_cast<LONG>((static_cast<ULONG>(RegistryId(HostEventSetGUID)) << 16) | 1);
    ASSERT_EQ(document->Add(0, 0, 10, 0, kind, 0, 0, L"first"), S_OK);
    // A second comment with another text shows that the index given to ClickComment selects the
    // comment. With two comments, 0 and 1 are valid and 2 throws.
    ASSERT_EQ(document->Add(0, 0, 20, 0, kind, 0, 0, L"ECG: Beat 2; RR = 0.8 s"), S_OK);

    std::wstring clickedText;
    LONG clickedKind = 0;
    observer.onNotify = [&](const RecordingObserver::Heard& heard) {
        ASSERT_EQ(heard.words.size(), 6u);
        // The word holds an interface pointer as an integer. The handler uses it only during the
        // call and does not release it. The text is the handler's to free, so it is copied into
        // clickedText first.
        auto* comment = reinterpret_cast<IEventComment*>(heard.words[5]);
        BSTR text = nullptr;
        ASSERT_EQ(comment->GetText(&text), S_OK);
        clickedText = text;
        SysFreeString(text);
        comment->GetKind(&clickedKind);
    };
    EXPECT_EQ(document->ClickComment(1).hr, S_OK);
    EXPECT_EQ(clickedText, L"ECG: Beat 2; RR = 0.8 s");
    EXPECT_EQ(clickedKind, kind);
    EXPECT_THROW(document->ClickComment(2), std::out_of_range);
}

TEST_F(DataDocumentEventsTest, TheGoingDocumentReleasesItsObservers)
{
    RecordingObserver observer({dataSet | 16});
    ASSERT_EQ(observer.Subscribe(document.Get()), S_OK);
    // One reference is the test's own, the other is held through the subscription.
    EXPECT_EQ(observer.count, 2u);
    auto observers = FrameworkExport<HfwTestObserverCountProc>(HfwTestObserverCountName);
    ASSERT_NE(observers, nullptr);
    // A raw pointer, because a counted one would keep the document alive and the assignment below
    // would not end it. It remains as the key for asking the observer count afterwards.
    ISubject* subject = document.Get();
    EXPECT_EQ(observers(subject), 1u);
    document = nullptr;
    EXPECT_EQ(observer.count, 1u);
    EXPECT_EQ(observers(subject), 0u);
}

} // namespace
