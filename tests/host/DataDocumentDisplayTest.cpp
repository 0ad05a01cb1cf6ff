// The data document's display side: each channel's display property object (the host's defaults, set by
// the user's display settings) read through the channel objects the document hands out, the notifications
// of changed display settings and of a renamed channel, the channel set-up that names channels before the
// first block, and the comments its data view is asked to show.
#include "FakeComObject.h"
#include "HostFixture.h"
#include "RecordingObserver.h"
#include "core/COMPtr.h"
#include "core/String.h"
#include "host/recording/DataDocument.h"
#include "host/recording/SamplingSession.h"
#include "platform/com/Bstr.h"
#include "platform/hostsdk/HostSdk.h"

#include <memory>
#include <stdexcept>
#include <string>

using hostrec::DataDocument;

namespace {

// A recording of one block with channels titled "I", "II", ...
std::shared_ptr<hostrec::Recording> Channels(int count)
{
    auto recording = std::make_shared<hostrec::Recording>();
    hostrec::Block& block = recording->blocks.emplace_back();
    block.sampleInterval = 0.001;
    // Three titles are available, so count must not exceed 3. Each channel gets 500 zero samples,
    // which leaves room for the comment positions 100 and 300 used further down.
    const wchar_t* titles[] = {L"I", L"II", L"III"};
    for (int c = 0; c < count; ++c)
        block.channels.push_back({titles[c], L"mV", {}, std::vector<float>(500, 0.0f)});
    return recording;
}

class DataDocumentDisplayTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        auto* classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        ASSERT_NE(classes, nullptr);
        void* found = nullptr;
        ASSERT_EQ(classes->GetObject(HostServiceId::PropertyKeyFactory, IID_IPropertyKeyFactory, &found), S_OK);
        classes->Release();
        // GetObject returned a reference that belongs to the caller; Attach takes it over without
        // adding another.
        keys.Attach(static_cast<IPropertyKeyFactory*>(found));
    }
    void TearDown() override
    {
        // Cleared by hand because the member would otherwise be destroyed only after the base
        // TearDown, and would release the factory too late.
        keys = nullptr;
        HostFixture::TearDown();
    }

    // The value of property id as the module reads it from a channel object; -1 when it cannot.
    LONG Read(IUnknown* channelObject, HostId id)
    {
        auto properties = KVT::QueryAs<IHostPropertyObject>(channelObject, IID_IHostPropertyObject);
        KVT::COMPtr<IUnknown> key;
        LONG value = -1;
        // The checks run from left to right, so no key is made for an object without the property
        // interface, and no value is read without a key. No expected property value is -1, so a
        // failure cannot pass for a real reading.
        if (!properties || FAILED(keys->CreateKey(id, 0, key.ReleaseAndGetAddressOf())) ||
            FAILED(properties->GetLong(key.Get(), &value)))
            return -1;
        return value;
    }
    KVT::COMPtr<IPlexaChannelData> ChannelData(DataDocument& document, LONG channel, LONG block = 0)
    {
        KVT::COMPtr<IPlexaChannelData> data;
        // A failure is reported here but does not end the test, and the returned pointer may then
        // be null.
        EXPECT_EQ(document.GetChannelData(channel, block, data.ReleaseAndGetAddressOf()), S_OK);
        return data;
    }
    std::wstring Title(DataDocument& document, LONG channel, ULONG record)
    {
        KVT::COMPtr<IPlexaChannelSettings> settings;
        EXPECT_EQ(document.GetChannelSettings(settings.ReleaseAndGetAddressOf()), S_OK);
        BSTR title = nullptr;
        const HRESULT hr = settings->GetChannelTitle(0xC0001000u, channel, record, &title);
        // A failed call gives its result code in angle brackets, and S_OK with a null title gives
        // "<0>". Neither can equal a real title, so the checks for a missing title can simply
        // compare against the name.
        std::wstring text = SUCCEEDED(hr) && title != nullptr ? title : L"<" + std::to_wstring(hr) + L">";
        SysFreeString(title);
        return text;
    }

    KVT::COMPtr<IPropertyKeyFactory> keys;
};

TEST_F(DataDocumentDisplayTest, EveryChannelObjectReadsItsChannelsOneSetOfProperties)
{
    KVT::COMPtr<DataDocument> document = DataDocument::Create(Channels(2));
    // The host's defaults: colour number = channel, a light grey grid shown, comments and their lines shown.
    const struct {
        LONG channel;
        HostId id;
        LONG value;
    } defaults[] = {
        {0, 0x800c000d, 0}, {0, 0x800c000a, 15}, {1, 0x800c000d, 1}, {1, 0x800c000a, 15}, {1, 0x800c0006, 1},
        {1, 0x800c0007, 1}, {1, 0x800c004b, 0}, {1, 0x800c0009, 1}, {1, 0x800c000e, 0}, {1, 0x800c000c, 1},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(Read(ChannelData(*document, d.channel).Get(), d.id), d.value) << d.channel << " " << std::hex << d.id;

    document->SetChannelDisplayProperty(1, 0x800c0009, 0);
    document->SetChannelDisplayProperty(1, 0x800c0007, 0);
    EXPECT_EQ(Read(ChannelData(*document, 1).Get(), 0x800c0009), 0);
    EXPECT_EQ(Read(ChannelData(*document, 1).Get(), 0x800c0007), 0);
    EXPECT_EQ(Read(ChannelData(*document, 0).Get(), 0x800c0009), 1) << "the other channel keeps its own";
    // The channel container's object of the channel reads the same values, as does a later object.
    KVT::COMPtr<IUnknown> channel;
    ASSERT_EQ(document->GetChannel(0, 1, channel.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(Read(channel.Get(), 0x800c0009), 0);
    // Compares addresses: two requests for the same channel must give one and the same property
    // object.
    EXPECT_EQ(document->ChannelDisplayProperties(1), document->ChannelDisplayProperties(1));

    EXPECT_EQ(document->ChannelDisplayProperties(2), nullptr) << "no such channel";
    // The recording has channels 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(document->SetChannelDisplayProperty(2, 0x800c0009, 1), std::invalid_argument);
    // This id lacks the high bit that the accepted property ids above carry.
    EXPECT_THROW(document->SetChannelDisplayProperty(0, 0x0000009, 1), std::invalid_argument) << "no property id";
}

TEST_F(DataDocumentDisplayTest, DisplayChangesAndRenamesReachTheObserversWithTheNewTitle)
{
    KVT::COMPtr<DataDocument> document = DataDocument::Create(Channels(2));
    RecordingObserver observer({DataDocument::DataEventId(5), DataDocument::DataEventId(8)});
    ASSERT_EQ(observer.Subscribe(document.Get()), S_OK);
    std::wstring heardTitle;
    observer.onNotify = [&](const RecordingObserver::Heard& heard) {
        // Both events arrive here. The size is checked before words[1] is read, and the title is
        // copied into a string because the pointer does not outlive the event.
        if (heard.id == DataDocument::DataEventId(5) && heard.words.size() == 2)
            heardTitle = reinterpret_cast<LPCOLESTR>(heard.words[1]); // valid while the event is raised
    };

    EXPECT_EQ(document->DisplaySettingsChanged().hr, S_OK);
    EXPECT_EQ(document->RenameChannel(1, L"Lead II").hr, S_OK);
    ASSERT_EQ(observer.HeardEvents().size(), 2u);
    // The events are expected in the order they were raised: 8 from DisplaySettingsChanged, then 5
    // from RenameChannel with the channel index as its first word.
    EXPECT_EQ(observer.HeardEvents()[0].id, DataDocument::DataEventId(8));
    EXPECT_EQ(observer.HeardEvents()[1].id, DataDocument::DataEventId(5));
    EXPECT_EQ(observer.HeardEvents()[1].words[0], 1);
    EXPECT_EQ(heardTitle, L"Lead II");
    EXPECT_EQ(Title(*document, 1, 0), L"Lead II");
    EXPECT_EQ(Title(*document, 0, 0), L"I");
    // An unknown channel is reported by an exception, not through the hr of the returned result.
    EXPECT_THROW(document->RenameChannel(4, L"x"), std::invalid_argument);
}

TEST_F(DataDocumentDisplayTest, SamplingNamesTheChannelsBeforeTheFirstBlock)
{
    auto empty = std::make_shared<hostrec::Recording>();
    // The test keeps its own pointer to the same recording, so it can look at the blocks while the
    // document and the session are at work.
    KVT::COMPtr<DataDocument> document = DataDocument::Create(empty);
    EXPECT_NE(Title(*document, 0, 0), L"I") << "no block and no set-up: no title";
    hostrec::SamplingSession session(*document, Channels(2), hostrec::SamplingOptions{});
    ASSERT_TRUE(session.Start());
    // Start must not add a block yet; otherwise the titles checked below could come from a block
    // and not from the set-up.
    ASSERT_TRUE(empty->blocks.empty());
    EXPECT_EQ(Title(*document, 1, 0), L"II") << "the set-up names the block to come";
    // The set-up has two channels, so index 2 has no title even though Channels knows a third
    // name.
    EXPECT_NE(Title(*document, 2, 0), L"III");
    EXPECT_NE(Title(*document, 0, 1), L"I") << "only the block that comes next";
    // Its units and display properties are there too.
    KVT::COMPtr<IPlexaUnits> units;
    ASSERT_EQ(document->GetUnits(0x40000000u, 1, 0x7FFFFFFE, units.ReleaseAndGetAddressOf()), S_OK);
    KVT::String unit;
    ASSERT_EQ(units->GetUnitText(KVT::BSTROutParam(unit)), S_OK);
    EXPECT_EQ(std::wstring(unit.c_str()), L"mV");
    // The colour number follows the channel index here too, before any block exists.
    EXPECT_EQ(Read(ChannelData(*document, 1).Get(), 0x800c000d), 1);
    KVT::COMPtr<IPlexaChannelData> later;
    // Block 0 can already be asked for while it is still to come, but block 1 is refused.
    EXPECT_EQ(document->GetChannelData(0, 1, later.ReleaseAndGetAddressOf()), E_INVALIDARG);
    // From here on a real block exists, and the title must read the same as it did from the
    // set-up.
    ASSERT_TRUE(session.BeginBlock());
    EXPECT_EQ(Title(*document, 0, 0), L"I");
    session.Stop();
}

// The show-comment message as the module sends it: a host object and a value.
class ShowCommentMessage final : public FakeComObject<IMessage>, public IShowComment2Message {
public:
    // The object is stored without a reference, so the creator has to keep it alive for as long as
    // the message is in use.
    ShowCommentMessage(IUnknown* object, LONG value) : FakeComObject(IID_IMessage), object_(object), value_(value) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // The base was constructed for IID_IMessage; the second interface is answered here because
        // it has an address of its own. Other ids go to the base.
        if (iid == IID_IShowComment2Message) {
            *out = static_cast<IShowComment2Message*>(this);
            AddRef();
            return S_OK;
        }
        return FakeComObject::QueryInterface(iid, out);
    }
    // Both interface bases declare the counting methods. Forwarding them to FakeComObject gives
    // the message one shared count, whichever interface a caller holds.
    STDMETHODIMP_(ULONG) AddRef() override { return FakeComObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return FakeComObject::Release(); }
    STDMETHODIMP GetTypeId(HostId* id) override { return GetId(id); }
    STDMETHODIMP GetId(HostId* id) override
    {
        *id = HFW_MSG_SHOW_COMMENT;
        return S_OK;
    }
    STDMETHODIMP GetFlags(ULONG* flags) override
    {
        *flags = 1;
        return S_OK;
    }
    STDMETHODIMP Clone(IMessage**) override { return E_NOTIMPL; }
    STDMETHODIMP GetPayload(const HFWParameterBlock**) override { return E_NOTIMPL; }
    STDMETHODIMP SetOriginator(void*) override { return S_OK; }
    STDMETHODIMP IsOriginator(void*, VARIANT_BOOL* result) override
    {
        *result = VARIANT_FALSE;
        return S_OK;
    }
    // The receiver gets its own reference and must release it. A null object is passed on as null,
    // still with S_OK.
    STDMETHODIMP GetHostObject(IUnknown** object) override
    {
        *object = object_;
        if (object_ != nullptr)
            object_->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetValue(LONG* value) override
    {
        *value = value_;
        return S_OK;
    }

private:
    IUnknown* object_;
    LONG value_;
};

TEST_F(DataDocumentDisplayTest, TheInnerDocumentHasTheDataViewShowTheCommentOfTheMessage)
{
    KVT::COMPtr<DataDocument> document = DataDocument::Create(Channels(2));
    // Channel 1 and position 100 come back unchanged in the list of shown comments. The second
    // comment has -1 in the channel's place, so both forms are covered.
    document->AddUserComment(L"first", 1, 100, 0);
    document->AddUserComment(L"second", -1, 300, 0);

    auto* classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
    ASSERT_NE(classes, nullptr);
    void* found = nullptr;
    ASSERT_EQ(classes->GetObject(HostServiceId::Document, IID_IDocumentService, &found), S_OK);
    classes->Release();
    KVT::COMPtr<IDocumentService> service;
    service.Attach(static_cast<IDocumentService*>(found));
    KVT::COMPtr<IUnknown> inner;
    // The data document is handed to the inner document, which is how a message given to the inner
    // one ends up in the data document's list of shown comments.
    ASSERT_EQ(service->CreateInnerDocument(nullptr, static_cast<IPlexaDataDocument*>(document.Get()), nullptr, 0,
                                           inner.ReleaseAndGetAddressOf()),
              S_OK);
    auto handler = KVT::QueryAs<IMessageHandler>(inner.Get(), IID_IMessageHandler);
    ASSERT_TRUE(handler);

    // Goes through the comments backwards, so the list must follow the order of the messages and
    // not the order in which the comments were added.
    for (std::size_t index : {1u, 0u}) {
        KVT::COMPtr<IEventComment> comment = document->Comments().At(index);
        auto* message = new ShowCommentMessage(comment.Get(), 0x60000000);
        // The result codes are easy to misread: S_FALSE means that a comment was shown, while S_OK
        // below means that there was nothing to show.
        EXPECT_EQ(handler->HandleMessage(message), S_FALSE) << "shown";
        message->Release();
    }
    // Uses the inner document as the host object, a valid object that is not a comment.
    auto* notAComment = new ShowCommentMessage(inner.Get(), 0);
    EXPECT_EQ(handler->HandleMessage(notAComment), S_OK) << "nothing to show";
    notAComment->Release();
    // The last field is the value carried by the message. Three messages were handled but two
    // entries are expected, because the one without a comment must leave no trace.
    const std::vector<hostrec::ShownComment> expected = {{L"second", -1, 300, 0, 0x60000000},
                                                         {L"first", 1, 100, 0, 0x60000000}};
    EXPECT_EQ(document->ShownComments(), expected);
}

} // namespace
