// The framework's message creator service and message dispatcher through the running host.
#include "FakeComObject.h"
#include "HostFixture.h"
#include "host/framework/IFrameworkHost.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Messages.h"
#include "platform/hostsdk/Services.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs message creation and delivery inside a started host, with every service reached through a
// COM interface pointer. SetUp fetches the dispatcher, the root handler interface and, by way of
// the class registry, the message creator; the tests build messages, pass them to Deliver with or
// without a target, and compare its answer with what the fake handlers logged. The handlers share
// the fixture's log, so the order of names in it is the order in which they were asked. References
// are counted by hand: whoever gives one back early must also clear the fixture's pointer.
constexpr HostId kMessageId = 0x00090001;

// A handler that logs the messages offered to it and gives a fixed answer (S_FALSE: taken).
class FakeHandler final : public FakeComObject<IMessageHandler> {
public:
    // The log is kept by reference, so the vector must outlive the handler.
    FakeHandler(std::string name, HRESULT answer, std::vector<std::string>& log)
        : FakeComObject(IID_IMessageHandler), name(std::move(name)), answer(answer), log(log)
    {
    }
    STDMETHODIMP HandleMessage(IMessage* message) override
    {
        HostId id = 0;
        message->GetId(&id);
        log.push_back(name);
        seenId = id;
        // The action may release this very handler, as one test does; answer can still be read
        // afterwards only because the dispatcher holds a reference during the call.
        if (action)
            action();
        return answer;
    }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParent(IMessageHandler**) override { return E_NOTIMPL; }
    // Accepts everything, so whether a message counts as taken depends on what HandleMessage
    // answers.
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_TRUE; }

    std::string name;
    HRESULT answer;
    std::vector<std::string>& log;
    HostId seenId = 0;
    std::function<void()> action;
};

class MessagingTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        dispatcher = ClassObject<IMessageDispatcher>(CLSID_HFWFrameWork, IID_IMessageDispatcher);
        host = ClassObject<IFrameworkHost>(CLSID_HFWFrameWork, IID_IFrameworkHost);
        auto* classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        // A fatal assertion only leaves SetUp; pointers not filled by then stay null, which
        // TearDown allows for.
        ASSERT_NE(classes, nullptr);
        void* out = nullptr;
        EXPECT_EQ(classes->GetObject(HostServiceId::MessageCreator, IID_IMessageCreator, &out), S_OK);
        creator = static_cast<IMessageCreator*>(out);
        classes->Release();
        ASSERT_NE(dispatcher, nullptr);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(creator, nullptr);
    }
    void TearDown() override
    {
        // One reference to each of these belongs to the fixture. A test that has released one
        // itself must set the pointer to null, or it would be released twice here.
        for (IUnknown* held : std::initializer_list<IUnknown*>{message, creator, host, dispatcher})
            if (held != nullptr)
                held->Release();
        HostFixture::TearDown();
        // Gives back the reference each handler was created with. Handlers still registered as
        // roots at the end of a test are therefore alive while the host stops.
        for (auto* h : handlers)
            h->Release();
    }

    // The new handler belongs to the fixture until TearDown, so tests must not release it. Those
    // that need to drop the last reference themselves use new directly.
    FakeHandler* Handler(const std::string& name, HRESULT answer)
    {
        return handlers.emplace_back(new FakeHandler(name, answer, log));
    }
    // The result is also kept in message, with a single reference for both. The slot holds one
    // message: release and clear it before the next call, as the loops below do, or the earlier
    // message leaks.
    IMessage* Make(HostId id = kMessageId, ULONG flags = 0, const HFWParameterBlock* params = nullptr)
    {
        EXPECT_EQ(creator->CreateMessage(id, flags, 0, 0, 0, params, &message), S_OK);
        return message;
    }

    IMessageDispatcher* dispatcher = nullptr;
    IFrameworkHost* host = nullptr;
    IMessageCreator* creator = nullptr;
    IMessage* message = nullptr;
    std::vector<FakeHandler*> handlers;
    std::vector<std::string> log;
};

TEST_F(MessagingTest, CreatedMessageCarriesItsIdFlagsAndWords)
{
    HFWParameterBlock params;
    params.count = 2;
    params.words[0] = -1;                                              // a whole pointer-sized word
    params.words[1] = static_cast<LONG_PTR>(0x123456789ABCDEF0ull); // survives untruncated
    IMessage* m = Make(kMessageId, 0x48, &params);
    params.words[0] = 0; // the message keeps its own copy

    HostId id = 0, typeId = 0;
    ULONG flags = 0;
    const HFWParameterBlock* payload = nullptr;
    EXPECT_EQ(m->GetId(&id), S_OK);
    EXPECT_EQ(m->GetTypeId(&typeId), S_OK);
    EXPECT_EQ(m->GetFlags(&flags), S_OK);
    ASSERT_EQ(m->GetPayload(&payload), S_OK);
    EXPECT_EQ(id, kMessageId);
    EXPECT_EQ(typeId, kMessageId);
    EXPECT_EQ(flags, 0x48u);
    ASSERT_EQ(payload->count, 2u);
    EXPECT_EQ(payload->words[0], -1);
    EXPECT_EQ(payload->words[1], static_cast<LONG_PTR>(0x123456789ABCDEF0ull));
}

TEST_F(MessagingTest, ParameterIdLeadsThePayload)
{
    HFWParameterBlock params;
    params.count = 1;
    params.words[0] = 9;
    // With the fourth argument 1 the parameter id becomes word 0 and the block's own word moves
    // up: a count of 1 turns into 2, and the 9 is found at index 1.
    ASSERT_EQ(creator->CreateMessage(kMessageId, 0, 0x00030007, 1, 0, &params, &message), S_OK);
    const HFWParameterBlock* payload = nullptr;
    message->GetPayload(&payload);
    ASSERT_EQ(payload->count, 2u);
    EXPECT_EQ(payload->words[0], 0x00030007);
    EXPECT_EQ(payload->words[1], 9);

    // The fixture's slot still holds the first message, so this one gets its own pointer and is
    // released here.
    IMessage* plain = nullptr;
    ASSERT_EQ(creator->CreateMessage(kMessageId, 0, 0x00030007, 0, 0, nullptr, &plain), S_OK);
    plain->GetPayload(&payload);
    EXPECT_EQ(payload->count, 0u) << "the parameter id counts only when one is given";
    plain->Release();
}

TEST_F(MessagingTest, OverfullBlocksAreRefused)
{
    HFWParameterBlock full;
    full.count = HFWParameterBlock::MaxWords;
    HFWParameterBlock bogus;
    bogus.count = HFWParameterBlock::MaxWords + 1;
    struct Case {
        LONG hasParameter;
        const HFWParameterBlock* params;
        HRESULT expected;
    };
    // A parameter id uses up one word of the room. MaxWords words fit by themselves, the same
    // block with an id would need MaxWords + 1 and is refused, and a block claiming MaxWords + 1
    // is refused even without an id.
    for (const Case& c : {Case{0, &full, S_OK}, Case{1, &full, E_INVALIDARG}, Case{0, &bogus, E_INVALIDARG}}) {
        IMessage* m = reinterpret_cast<IMessage*>(&full); // must be overwritten
        EXPECT_EQ(creator->CreateMessage(kMessageId, 0, 1, c.hasParameter, 0, c.params, &m), c.expected);
        if (c.expected == S_OK)
            m->Release();
        else
            EXPECT_EQ(m, nullptr);
    }
    EXPECT_EQ(creator->CreateMessage(kMessageId, 0, 0, 0, 0, nullptr, nullptr), E_POINTER);
}

TEST_F(MessagingTest, OriginatorAndClone)
{
    IMessage* m = Make(kMessageId, HFW_MSG_NOT_TO_ORIGINATOR);
    // Only the addresses of these two matter; they stand for two different senders.
    int sender = 0, stranger = 0;
    // Starts as true, so a call that left it untouched would fail the check.
    VARIANT_BOOL is = VARIANT_TRUE;
    EXPECT_EQ(m->IsOriginator(&sender, &is), S_OK);
    EXPECT_EQ(is, VARIANT_FALSE) << "no originator yet";
    m->SetOriginator(&sender);

    IMessage* copy = nullptr;
    ASSERT_EQ(m->Clone(&copy), S_OK);
    ASSERT_NE(copy, m);
    // Clearing the source after cloning tells the two apart: the copy must still know the sender,
    // while the source must not.
    m->SetOriginator(nullptr);
    for (auto [candidate, expected] : {std::pair{&sender, VARIANT_TRUE}, std::pair{&stranger, VARIANT_FALSE}}) {
        copy->IsOriginator(candidate, &is);
        EXPECT_EQ(is, expected);
    }
    m->IsOriginator(&sender, &is);
    EXPECT_EQ(is, VARIANT_FALSE) << "the clone is a message of its own";
    HostId id = 0;
    ULONG flags = 0;
    copy->GetId(&id);
    copy->GetFlags(&flags);
    EXPECT_EQ(id, kMessageId);
    EXPECT_EQ(flags, HFW_MSG_NOT_TO_ORIGINATOR);
    copy->Release();
}

TEST_F(MessagingTest, CreatorIsOneServiceForTheWholeRun)
{
    auto* classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
    void* again = nullptr;
    ASSERT_EQ(classes->GetObject(HostServiceId::MessageCreator, IID_IMessageCreator, &again), S_OK);
    EXPECT_EQ(again, creator);
    static_cast<IUnknown*>(again)->Release();
    classes->Release();
    // This was the test's last reference. The pointer is cleared so that TearDown does not release
    // it again, and the calls below use an address the test no longer holds a reference to, which
    // works only while the framework keeps its own.
    creator->Release();
    creator = nullptr;
    static_cast<IUnknown*>(again)->AddRef(); // still alive with every client gone
    static_cast<IUnknown*>(again)->Release();
}

TEST_F(MessagingTest, DeliveryAtATargetAnswersWhetherItTookTheMessage)
{
    struct Case {
        HRESULT answer;
        HRESULT expected;
    };
    // Deliver turns the handler's answer round: S_FALSE (taken) comes back as S_OK, S_OK (not
    // taken) as S_FALSE, and a failure comes back unchanged.
    for (const Case& c : {Case{S_FALSE, S_OK}, Case{S_OK, S_FALSE}, Case{E_FAIL, E_FAIL}}) {
        FakeHandler* target = Handler("t", c.answer);
        EXPECT_EQ(dispatcher->Deliver(Make(), target), c.expected) << std::hex << c.answer;
        EXPECT_EQ(target->seenId, kMessageId);
        message->Release();
        message = nullptr;
    }
    EXPECT_EQ(dispatcher->Deliver(nullptr, Handler("t", S_FALSE)), E_POINTER);
    // Three entries from the loop; the delivery without a message never reached its handler.
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(MessagingTest, WithoutATargetRootsAreAskedInOrderUntilOneTakesIt)
{
    struct Case {
        std::vector<HRESULT> answers;
        std::vector<std::string> asked;
        HRESULT expected;
    };
    // In the first case root "0" passes, root "1" takes the message and root "2" is not asked. If
    // all pass, the answer is S_FALSE, the same as with no roots. A failure ends the round at
    // once, even though the next root would have taken the message.
    const std::vector<Case> cases{
        {{S_OK, S_FALSE, S_FALSE}, {"0", "1"}, S_OK},
        {{S_OK, S_OK}, {"0", "1"}, S_FALSE},
        {{E_FAIL, S_FALSE}, {"0"}, E_FAIL},
        {{}, {}, S_FALSE},
    };
    for (const Case& c : cases) {
        std::vector<FakeHandler*> roots;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            roots.push_back(Handler(std::to_string(i), c.answers[i]));
            ASSERT_EQ(host->AddRootHandler(roots.back()), S_OK);
        }
        log.clear();
        EXPECT_EQ(dispatcher->Deliver(Make(), nullptr), c.expected);
        EXPECT_EQ(log, c.asked);
        // All cases run against one host, so roots left registered would be asked in the next case
        // too.
        for (FakeHandler* root : roots)
            EXPECT_EQ(host->RemoveRootHandler(root), S_OK);
        message->Release();
        message = nullptr;
    }
}

TEST_F(MessagingTest, RootsHoldReferencesAndMayLeaveDuringADelivery)
{
    FakeHandler* first = Handler("first", S_OK);
    auto* second = new FakeHandler("second", S_FALSE, log); // held by the framework alone
    // Copied out while the handler exists, so that it can still be read once the object is gone.
    const auto secondAlive = second->alive;
    ASSERT_EQ(host->AddRootHandler(first), S_OK);
    // Adding the same root again takes no second reference: the count checked below is 2, one for
    // the fixture and one for the framework.
    EXPECT_EQ(host->AddRootHandler(first), S_FALSE);
    ASSERT_EQ(host->AddRootHandler(second), S_OK);
    second->Release();
    EXPECT_EQ(first->count, 2u);

    // Runs in the middle of the delivery. The second root would have taken the message, so the
    // S_FALSE below also shows that it was skipped.
    first->action = [&] { host->RemoveRootHandler(second); };
    EXPECT_EQ(dispatcher->Deliver(Make(), nullptr), S_FALSE);
    EXPECT_EQ(log, std::vector<std::string>{"first"}) << "a root removed meanwhile is not asked";
    EXPECT_FALSE(*secondAlive);
    EXPECT_EQ(host->RemoveRootHandler(second), S_FALSE);
}

TEST_F(MessagingTest, DeliveryHoldsTheMessageAndTargetWhileHandlersRun)
{
    // Not made with Handler, because the action gives away the only reference and TearDown would
    // release it again.
    auto* target = new FakeHandler("t", S_FALSE, log);
    IMessage* m = Make();
    message = nullptr; // the handler drops the only references
    const auto alive = target->alive;
    target->action = [&] {
        m->Release();
        target->Release();
        HostId id = 0;
        EXPECT_EQ(m->GetId(&id), S_OK); // ASan reports a use after free if the dispatcher held nothing
        EXPECT_TRUE(*alive);
    };
    EXPECT_EQ(dispatcher->Deliver(m, target), S_OK);
    EXPECT_FALSE(*alive);
}

TEST_F(MessagingTest, AHandlersExceptionReachesTheSenderAndLeavesNothingHeld)
{
    FakeHandler* target = Handler("t", S_FALSE);
    target->action = [] { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(dispatcher->Deliver(Make(), target), std::runtime_error);
    // Back to the fixture's own reference: whatever Deliver held during the call was given back as
    // the exception passed through.
    EXPECT_EQ(target->count, 1u);
}

} // namespace
