// Sending messages through the host's dispatcher into a tree of a document bundle and two views, and the
// module's comment message.
#include "HostedFramework.h"
#include "MessageTestObjects.h"
#include "hostframework/HFWCppEventHandler.h"
#include "hostframework/HFWEventHandlerT.h"
#include "hostframework/ShowComment2Msg.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Sends messages from the senders of two views to the document at the root of their tree, and
// checks who is reached, in what order and with what result. Document and View map message ids to
// methods through event tables and write to one shared MessageLog, so its entries are the delivery
// order. A send sets the originator, delivers from the root down and clears the originator again,
// which TestMessage records. Further tests make the message through a creator first, or clone a
// comment message without a tree.
constexpr HostId TreeMessageId = 0x00340002u;

class Document final : public HFWEventHandlerT<1> {
    HFW_DECLARE_EVENT_TABLE(Document)
public:
    explicit Document(MessageLog& log) : log_(log) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown ? static_cast<IHFWCommandHandler*>(this) : QueryEventInterface(iid);
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; } // the test owns it
    // The comma logs first and then returns 1; a nonzero result lets the message go on to the
    // views.
    LONG OnTreeMessage() { return log_.Add("document"), 1; }
    // Logs the flags of the message being handled and returns 0, which takes the message, so
    // neither the views nor HandleUnclaimedMessage see it.
    LONG OnComment()
    {
        log_.Add("comment " + std::to_string(MessageFlags()));
        return 0;
    }
    // Gives the document as the interface type that senders use for targets, so the tests can
    // compare pointers directly.
    IMessageHandler* Node() { return this; }
    ULONG references = 0;

protected:
    // Runs last, after the document and the views have passed the message on; its log entry is
    // missing when one of them takes it.
    HRESULT HandleUnclaimedMessage(IMessage*) override { return log_.Add("unclaimed"), S_OK; }

private:
    MessageLog& log_;
};

HFW_BEGIN_EVENT_TABLE(Document, HFWEventHandlerT<1>)
    HFW_ON_MESSAGE(TreeMessageId, MessageIdExact, OnTreeMessage)
    HFW_ON_MESSAGE(ShowComment2Msg::MessageId, MessageIdExact, OnComment)
HFW_END_EVENT_TABLE()

class View final : public HFWCppEventHandler {
    HFW_DECLARE_EVENT_TABLE(View)
public:
    enum class Answer { PassOn, Take, Throw };
    View(std::string name, MessageLog& log) : name_(std::move(name)), log_(log) {}
    LONG OnTreeMessage()
    {
        log_.Add(name_);
        if (answer == Answer::Throw)
            throw std::runtime_error("view failed");
        // As in Document, 0 takes the message and 1 passes it on.
        return answer == Answer::Take ? 0 : 1;
    }
    Answer answer = Answer::PassOn;

private:
    std::string name_;
    MessageLog& log_;
};

HFW_BEGIN_EVENT_TABLE(View, HFWCppEventHandler)
    HFW_ON_MESSAGE(TreeMessageId, MessageIdExact, OnTreeMessage)
HFW_END_EVENT_TABLE()

// A document with two views, as the host builds it.
class MessageTree : public ::testing::Test {
protected:
    // The order of these two calls is the delivery order the tests expect: first before second.
    void SetUp() override
    {
        ASSERT_EQ(document.AddHandler(first.MessageHandler()), S_OK);
        ASSERT_EQ(document.AddHandler(second.MessageHandler()), S_OK);
    }
    // Unlinks both views while the document is alive, so that the count below shows whether their
    // senders gave up their target.
    void TearDown() override
    {
        EXPECT_EQ(document.RemoveHandler(first.MessageHandler()), S_OK);
        EXPECT_EQ(document.RemoveHandler(second.MessageHandler()), S_OK);
        EXPECT_EQ(document.references, 0u) << "the views' senders let the document go";
    }

    // Declared first because the document and the views keep references to it; members are
    // destroyed in reverse order, so the log outlives them.
    MessageLog log;
    Document document{log};
    View first{"first", log};
    View second{"second", log};
};

TEST_F(MessageTree, ViewsSendAtTheDocumentThroughTheHostDispatcher)
{
    EXPECT_EQ(first.MessageSender().Target(), document.Node());
    EXPECT_EQ(TargetOf(second.MessageHandler()), document.Node());
    ASSERT_NE(GetMessageDispatcher(), nullptr);

    struct Case {
        const char* name;
        ULONG flags;
        View::Answer secondAnswers;
        HRESULT delivered;
        std::vector<std::string> reached;
    };
    // A send reports the opposite way to a node: S_OK means someone took the message, S_FALSE that
    // nobody did. In the last case the document returns 1, first is skipped as the originator, and
    // second returns 0, so "unclaimed" is not logged.
    const Case cases[] = {
        {"to everyone", 0, View::Answer::PassOn, S_FALSE, {"document", "first", "second", "unclaimed"}},
        {"not back to the sender", HFW_MSG_NOT_TO_ORIGINATOR, View::Answer::PassOn, S_FALSE,
         {"document", "second", "unclaimed"}},
        {"taken by the other view", HFW_MSG_NOT_TO_ORIGINATOR, View::Answer::Take, S_OK, {"document", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        second.answer = c.secondAnswers;
        TestMessage message(TreeMessageId, c.flags);
        EXPECT_EQ(first.SendMessageToTree(&message), c.delivered);
        EXPECT_EQ(log.calls, c.reached);
        // The sender's address goes in before delivery and null afterwards, so one send leaves
        // exactly two entries.
        EXPECT_EQ(message.originators, (std::vector<void*>{&first.MessageSender(), nullptr}));
        EXPECT_EQ(message.references, 0u);
    }
}

TEST_F(MessageTree, ThrowingHandlerStillClearsTheOriginatorAndReleasesTheMessage)
{
    // With first skipped as the originator, the exception comes out of second in the middle of the
    // delivery, after the document has run.
    second.answer = View::Answer::Throw;
    TestMessage message(TreeMessageId, HFW_MSG_NOT_TO_ORIGINATOR);
    EXPECT_THROW(SendHfwMessage(first.MessageSender(), &message, first.MessageSender().Target()),
                 std::runtime_error);
    EXPECT_EQ(message.originators, (std::vector<void*>{&first.MessageSender(), nullptr}));
    EXPECT_EQ(message.references, 0u);
}

TEST_F(MessageTree, DetachedSenderSendsNothing)
{
    TestNode loose;
    loose.MessageSender().Detach();
    TestMessage message(TreeMessageId, 0);
    // A detached sender fails before it touches the message: no originator is set, not even the
    // null that ends a normal send.
    EXPECT_EQ(loose.MessageSender().Send(document.Node(), &message), E_FAIL);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(message.originators.empty());
    EXPECT_EQ(message.references, 0u);
}

TEST_F(MessageTree, ProxyOfAViewThatHasGoneTakesNothing)
{
    auto* view = new View("gone", log);
    IMessageHandler* proxy = view->MessageHandler();
    // Keeps the proxy alive beyond its view, which would otherwise leave the pointer dangling for
    // the call below.
    proxy->AddRef();
    delete view;
    TestMessage message(TreeMessageId, 0);
    // S_OK is a node's answer for a message not taken, so a walk over sub-handlers would simply go
    // on to the next one.
    EXPECT_EQ(proxy->HandleMessage(&message), S_OK);
    EXPECT_TRUE(log.calls.empty());
    proxy->Release();
}

TEST_F(MessageTree, CommentMessageReachesTheDocumentTable)
{
    ShowComment2Msg* comment = new ShowComment2Msg(nullptr, 4);
    // The count starts at zero. Without this reference the send's own release would destroy the
    // message before its originator is read below.
    comment->AddRef();
    EXPECT_EQ(SendHfwMessage(second.MessageSender(), comment, second.MessageSender().Target()), S_OK);
    // The document's handler returns 0, so its entry is the only one; the 1 in it is the message's
    // flags.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"comment 1"}));
    EXPECT_EQ(comment->Originator(), nullptr);
    EXPECT_EQ(comment->Release(), 0u);
}

// Records what a request asks of the creator and hands out one message.
class RecordingCreator final : public IMessageCreator {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateMessage(HostId id, ULONG flags, HostId parameterId, LONG hasParameter, LONG reserved,
                               const HFWParameterBlock* params, IMessage** out) override
    {
        // Records the call before the failure branch, so failed requests are listed too. A null
        // block is noted as 99 to tell it from a block with a count of 0.
        calls.push_back({id, flags, parameterId, hasParameter, reserved, params != nullptr ? params->count : 99});
        if (fail)
            return *out = nullptr, E_OUTOFMEMORY;
        // Replaces the message of an earlier call. The caller gets one counted reference, but the
        // creator owns the memory, so the test can still read the count after the request has
        // released it.
        message = std::make_unique<TestMessage>(id, flags);
        message->AddRef();
        *out = message.get();
        return S_OK;
    }
    struct Call {
        HostId id;
        ULONG flags;
        HostId parameterId;
        LONG hasParameter, reserved;
        ULONG words;
        // Lets whole call lists be compared with EXPECT_EQ, field by field.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::unique_ptr<TestMessage> message;
    bool fail = false;
};

TEST_F(MessageTree, RequestMakesItsMessageAndReleasesItAfterSending)
{
    RecordingCreator creator;
    MessageRequest request{TreeMessageId, 0x100, {}};
    request.params.count = 2;
    EXPECT_EQ(request.SendWith(&creator, first.MessageSender(), document.Node(), HFW_MSG_NOT_TO_ORIGINATOR),
              S_FALSE);
    // The request's 0x100 and the flag passed to SendWith are combined into 0x108 before the
    // message is made. That is why first, the sender, is missing from the log below.
    EXPECT_EQ(creator.calls,
              (std::vector<RecordingCreator::Call>{{TreeMessageId, 0x108, 0, 0, 0, 2}}));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"document", "second", "unclaimed"}));
    ASSERT_NE(creator.message, nullptr);
    EXPECT_EQ(creator.message->references, 0u);

    log.calls.clear();
    creator.fail = true;
    // The creator's error comes back unchanged, while a missing creator gives E_FAIL; in both
    // cases nothing reaches the tree.
    EXPECT_EQ(request.SendWith(&creator, first.MessageSender(), document.Node()), E_OUTOFMEMORY);
    EXPECT_EQ(request.SendWith(nullptr, first.MessageSender(), document.Node()), E_FAIL);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(MessageTree, RequestThroughTheHostsCreatorSendsAHostMessageAndReleasesIt)
{
    FakeMessageCreator& creator = *Hosted().messageCreator;
    // The host's creator may have made messages before this test, so the count is compared with
    // its value here.
    const ULONG made = creator.created;
    MessageRequest request{TreeMessageId, 0, {}};
    request.params.count = 1;
    request.params.words[0] = 42;
    EXPECT_EQ(request.Send(first.MessageSender(), document.Node(), HFW_MSG_NOT_TO_ORIGINATOR), S_FALSE);
    EXPECT_EQ(creator.created, made + 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"document", "second", "unclaimed"}));

    // Takes over the creator's reference, which the test gives back with the Release at the end.
    IMessage* sent = creator.TakeLastMessage();
    ASSERT_NE(sent, nullptr);
    ULONG flags = 0;
    const HFWParameterBlock* payload = nullptr;
    EXPECT_EQ(sent->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, HFW_MSG_NOT_TO_ORIGINATOR);
    ASSERT_EQ(sent->GetPayload(&payload), S_OK);
    EXPECT_EQ(payload->count, 1u);
    EXPECT_EQ(payload->words[0], 42);
    // Starts as the opposite of the expected answer, so a call that left it untouched would fail
    // the check.
    VARIANT_BOOL mine = VARIANT_TRUE;
    EXPECT_EQ(sent->IsOriginator(&first.MessageSender(), &mine), S_OK);
    EXPECT_EQ(mine, VARIANT_FALSE) << "the originator is cleared after the send";
    EXPECT_EQ(sent->Release(), 0u) << "only the creator's record held the message";
}

// A host object that counts its references.
class CountedObject final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    ULONG references = 0;
};

TEST(ShowComment2Msg, CloneKeepsTheHostObjectAfterTheOriginalHasGone)
{
    CountedObject host;
    // Only the address matters, as an identity to compare; the value is never read.
    int originator = 0;
    auto* message = new ShowComment2Msg(&host, 12, &originator);
    message->AddRef();
    EXPECT_EQ(host.references, 1u);

    IMessage* clone = nullptr;
    ASSERT_EQ(message->Clone(&clone), S_OK);
    // The clone takes its own reference to the host object, so the original can go first: 2 drops
    // to 1 on its release.
    EXPECT_EQ(host.references, 2u);
    EXPECT_EQ(message->Release(), 0u);
    EXPECT_EQ(host.references, 1u) << "the clone still holds the host object";

    HostId id = 0, typeId = 0;
    ULONG flags = 0;
    VARIANT_BOOL mine = VARIANT_FALSE, stranger = VARIANT_TRUE;
    const HFWParameterBlock* payload = nullptr;
    EXPECT_EQ(clone->GetId(&id), S_OK);
    EXPECT_EQ(clone->GetTypeId(&typeId), S_OK);
    EXPECT_EQ(clone->GetFlags(&flags), S_OK);
    EXPECT_EQ(id, 0x800c005au);
    EXPECT_EQ(typeId, 0x800c005au);
    EXPECT_EQ(flags, 1u);
    // This message has no parameter block; its object and value are read through
    // IShowComment2Message instead.
    EXPECT_EQ(clone->GetPayload(&payload), E_NOTIMPL);
    EXPECT_EQ(clone->IsOriginator(&originator, &mine), S_OK);
    // The address of id serves as some pointer other than the originator.
    EXPECT_EQ(clone->IsOriginator(&id, &stranger), S_OK);
    EXPECT_EQ(mine, VARIANT_TRUE);
    EXPECT_EQ(stranger, VARIANT_FALSE);

    IShowComment2Message* comment = nullptr;
    ASSERT_EQ(clone->QueryInterface(IID_IShowComment2Message, reinterpret_cast<void**>(&comment)), S_OK);
    IUnknown* object = nullptr;
    LONG value = 0;
    EXPECT_EQ(comment->GetHostObject(&object), S_OK);
    EXPECT_EQ(comment->GetValue(&value), S_OK);
    EXPECT_EQ(object, &host);
    EXPECT_EQ(value, 12);
    // GetHostObject and QueryInterface each handed out a reference. Both must be returned first,
    // or the clone's release would not reach 0 and the host object would stay held.
    object->Release();
    comment->Release();
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(host.references, 0u);
}

} // namespace
