// The user's comments of the analysed range for the interval plots, read through the host's comment
// reader, and showing one of them in the host's data view.
#include "DocumentHost.h"

#include "hostframework/ShowComment2Msg.h"

#include <string>
#include <vector>

namespace doctest {
namespace {

// A sub-handler of the document that keeps the show-comment messages reaching it.
class ShowCommentRecorder final : public FakeHostObject<IMessageHandler> {
public:
    ShowCommentRecorder() : FakeHostObject(IID_IMessageHandler) {}
    STDMETHODIMP HandleMessage(IMessage* message) override
    {
        HostId id = 0;
        message->GetId(&id);
        void* out = nullptr;
        // Messages of other kinds are answered with S_OK and leave no entry, so the size of the
        // list counts show-comment messages only.
        if (id != ShowComment2Msg::MessageId || FAILED(message->QueryInterface(IID_IShowComment2Message, &out)))
            return S_OK;
        auto* shown = static_cast<IShowComment2Message*>(out);
        Shown entry;
        shown->GetValue(&entry.value);
        IUnknown* object = nullptr;
        // GetHostObject and the QueryInterface below each hand out a reference, and both are
        // released before the message itself is let go.
        if (SUCCEEDED(shown->GetHostObject(&object)) && object != nullptr) {
            void* comment = nullptr;
            if (SUCCEEDED(object->QueryInterface(IID_IEventComment, &comment)) && comment != nullptr) {
                BSTR text = nullptr;
                static_cast<IEventComment*>(comment)->GetText(&text);
                // A missing text is kept apart from an empty one. SysFreeString accepts null, so
                // the line below needs no check.
                entry.text.assign(text != nullptr ? text : L"<null>");
                SysFreeString(text);
                static_cast<IEventComment*>(comment)->Release();
            }
            object->Release();
        }
        shown->Release();
        // The entry is stored even when the message carried no comment. Its text is then empty and
        // the comparison in the test fails.
        messages.push_back(entry);
        return S_OK;
    }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return S_OK; }
    STDMETHODIMP GetParent(IMessageHandler**) override { return E_NOTIMPL; }
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_TRUE; }

    struct Shown {
        LONG value = 0;
        std::wstring text; // the comment the message carries
    };
    std::vector<Shown> messages;
};

// A document over the host's own data document (its comment store and reader), subscribed to its
// notifications, analysed on channel 0 of two over three blocks of 2000 samples.
class RangeCommentsTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        std::shared_ptr<hostrec::Recording> recording = GeneratedRecording({4.0, 4.0, 4.0});
        // The second channel repeats the samples of the first. Without it the "other channel" case
        // would name a channel the recording does not have.
        for (hostrec::Block& block : recording->blocks) // a second channel for comments off the analysed one
            block.channels.push_back(block.channels.front());
        host = hostrec::DataDocument::Create(std::move(recording));
        ICustomDocument2* created = nullptr;
        // The data document is handed over as its interface, and the class factory answers with an
        // interface pointer. The cast below it reaches the members of ECGDoc that the tests set
        // directly.
        ASSERT_EQ(documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(host.Get()), 0, &created, 0),
                  S_OK);
        doc = static_cast<ECGDoc*>(created);
        // Without this subscription the data event raised in the list test would not reach the
        // document.
        ASSERT_EQ(doc->Subscribe(static_cast<ISubject*>(host.Get())), S_OK);
        doc->settings.wholeChannel = true;
        doc->RunAnalysis(true);
        // Without beats GetRangeComments returns false, so the tests of the list need a run that
        // found some.
        ASSERT_FALSE(doc->Beats().IsEmpty());
        ASSERT_GT(host->Comments().Count(), 0u) << "the run writes its beat markers";
        // From the middle of the first block to the quarter of the last.
        doc->analysedRange = {1000, 0, 500, 2};
        // The range was just changed by hand, which does not touch the flag. Resetting it keeps a
        // list built for the range of the run from being used again.
        doc->rangeCommentsValid = false;
    }
    void TearDown() override
    {
        // The document is null when SetUp stopped at an assertion before creating it, and TearDown
        // runs even then.
        if (doc != nullptr) {
            static_cast<ICustomDocument2*>(doc)->Detach();
            static_cast<ICustomDocument2*>(doc)->Release();
        }
        // The host goes after the document that was created over it, and before the teardown of
        // the base class.
        host = nullptr;
        DocumentTest::TearDown();
    }

    std::vector<std::wstring> Texts()
    {
        // The start values differ from a good answer: a colour left at 0 fails the check for
        // white, 0xFFFFFF.
        int32_t count = -1;
        const PlotComment* first = nullptr;
        COLORREF colour = 0;
        EXPECT_TRUE(doc->GetRangeComments(count, first, colour));
        EXPECT_EQ(colour, 0xFFFFFFu);
        std::vector<std::wstring> texts;
        for (int32_t i = 0; i < count; ++i)
            texts.push_back(first[i].text);
        // The texts are copies, so the result stays usable after the document has rebuilt its
        // list.
        return texts;
    }

    double HostTime(LONG position, LONG block)
    {
        // The -1 marks a time that was never written. The host's own conversion gives the expected
        // times, so the tests repeat no sample rate.
        double seconds = -1.0;
        EXPECT_EQ(host->PositionToTime(position, block, &seconds), S_OK);
        return seconds;
    }

    KVT::COMPtr<hostrec::DataDocument> host;
    ECGDoc* doc = nullptr;
};

TEST_F(RangeCommentsTest, KeepsTheUsersCommentsOfTheSettingsChannelInsideTheRange)
{
    // The range runs from position 1000 of block 0 to position 500 of block 2, both ends included:
    // 999 is out and 1000 in, 500 is in and 501 out. Block 1 lies wholly between, so position 2000
    // there is kept although it is larger than 500. A comment on channel -1 is left out even
    // inside the range, because only the analysed channel 0 counts.
    const struct {
        const wchar_t* text;
        LONG channel, position, block;
        bool kept;
    } cases[] = {
        {L"before the first point", 0, 999, 0, false},
        {L"at the first point", 0, 1000, 0, true},
        {L"other channel", 1, 1500, 0, false},
        {L"whole block between, start", 0, 0, 1, true},
        {L"whole block between, end", 0, 2000, 1, true},
        {L"every channel", -1, 100, 1, false},
        {L"at the last point", 0, 500, 2, true},
        {L"after the last point", 0, 501, 2, false},
    };
    for (const auto& c : cases)
        host->AddUserComment(c.text, c.channel, c.position, c.block);
    // A module's own comment inside the range has no user flag, like the beat markers already there.
    ASSERT_EQ(host->Add(0, 0, 1200, 0, 0, 0, 0, L"module comment"), S_OK);

    int32_t count = -1;
    const PlotComment* first = nullptr;
    COLORREF colour = 0;
    ASSERT_TRUE(doc->GetRangeComments(count, first, colour));
    EXPECT_EQ(colour, 0xFFFFFFu);
    std::vector<std::wstring> texts;
    for (int32_t i = 0; i < count; ++i)
        texts.push_back(first[i].text);
    // Four of the eight user comments remain, and neither the module's comment nor a beat marker
    // is among them.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"at the first point", L"whole block between, start",
                                                L"whole block between, end", L"at the last point"}));
    // Stops the test before the entries 0 to 3 are read from a shorter list.
    ASSERT_EQ(count, 4);
    EXPECT_DOUBLE_EQ(first[0].time, HostTime(1000, 0));
    EXPECT_DOUBLE_EQ(first[1].time, HostTime(0, 1));
    EXPECT_DOUBLE_EQ(first[2].time, HostTime(2000, 1));
    EXPECT_DOUBLE_EQ(first[3].time, HostTime(500, 2));
    EXPECT_GT(first[1].time, first[0].time) << "times run on across blocks";
}

TEST_F(RangeCommentsTest, WithoutBeatsThereAreNone)
{
    host->AddUserComment(L"inside", 0, 1500, 0);
    // The comment at 1500 stays in the host, so the false answer comes from the missing beats and
    // not from a lack of comments.
    doc->ClearAnalysis();
    int32_t count = -1;
    // Any address that is not null will do: the null expected below then proves that the call
    // wrote the pointer. It is not dereferenced.
    const PlotComment* first = reinterpret_cast<const PlotComment*>(this);
    COLORREF colour = 0;
    EXPECT_FALSE(doc->GetRangeComments(count, first, colour));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(first, nullptr);
}

TEST_F(RangeCommentsTest, TheListIsKeptUntilTheCommentsChangeOrTheAnalysisIsCleared)
{
    host->AddUserComment(L"first", 0, 1500, 0);
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"first"});

    // Adding to the host's store does not by itself make the document read the comments again; the
    // second text appears only after event 11.
    host->AddUserComment(L"second", 0, 1600, 0);
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"first"}) << "kept while valid";
    EXPECT_EQ(host->RaiseDataEvent(11).hr, S_OK); // the host's comments changed
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"first", L"second"}));

    host->AddUserComment(L"third", 0, 1700, 0);
    // The test raises no event for the third comment, so the clear has to drop the old list. The
    // new run is needed because without beats there is no list at all.
    doc->ClearAnalysis();
    doc->RunAnalysis(true);
    // The run has set the range to the whole channel, so the narrower one is put back before the
    // list is read.
    doc->analysedRange = {1000, 0, 500, 2};
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"first", L"second", L"third"})) << "rebuilt after a clear";
}

TEST_F(RangeCommentsTest, ShowCommentSendsTheHostCommentAtItsPosition)
{
    // Without the beat markers, so that no marker shares a comment's position.
    ASSERT_EQ(host->RemoveAll(0), S_OK);
    host->AddUserComment(L"first", 0, 1500, 0);
    host->AddUserComment(L"second", 0, 300, 1);
    // Settles the indexes used below: 0 is "first" and 1 is "second".
    ASSERT_EQ(Texts(), (std::vector<std::wstring>{L"first", L"second"}));
    auto* recorder = new ShowCommentRecorder;
    ASSERT_EQ(doc->AddHandler(recorder), S_OK);

    doc->ShowComment(1);
    ASSERT_EQ(recorder->messages.size(), 1u);
    EXPECT_EQ(recorder->messages[0].value, 0x60000000);
    // The text is read from the comment object inside the message, which shows that the right
    // comment was sent and not only its position.
    EXPECT_EQ(recorder->messages[0].text, L"second");

    // An index the list does not have sends nothing.
    for (int32_t index : {-1, 2})
        doc->ShowComment(index);
    // With two comments the valid indexes are 0 and 1, so -1 and 2 lie just outside on either
    // side. The count stays at the one message sent before.
    EXPECT_EQ(recorder->messages.size(), 1u);

    EXPECT_EQ(doc->RemoveHandler(recorder), S_OK);
    recorder->Release();
}

} // namespace
} // namespace doctest
