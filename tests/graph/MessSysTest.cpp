// Delivery order, duplicates, removal and re-entry of the graph library's senders.
#include "graph/GraphMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using MessSys::Message;
using MessSys::MessageReceiver;
using MessSys::MessageSender;

// Appends its name to a shared log for every message; an optional action runs during Receive.
struct NamedReceiver : MessageReceiver {
    // The log is held by reference, so it must outlive the receiver.
    NamedReceiver(std::string name, std::string& log) : name(std::move(name)), log(log) {}
    bool Receive(const Message*) override
    {
        // The name goes in before the action runs, so whatever a nested send logs comes after this
        // receiver's own entry.
        log += name;
        // Calling an empty std::function throws std::bad_function_call, so a receiver without an
        // action must skip the call.
        if (action)
            action();
        return answer;
    }
    std::string name;
    std::string& log;
    bool answer = false;
    std::function<void()> action;
};

// Kept free of gtest so that a table test can build a fresh set for each case. The receivers refer
// to this object's log, so cases take it by reference: a copy's receivers would still write to the
// first object's log.
struct Senders {
    MessageSender sender;
    std::string log;
    NamedReceiver a{"A", log};
    NamedReceiver b{"B", log};
    NamedReceiver c{"C", log};
    MGraph1::MsgGraph2DDrawerOnDomainChanged message{7};

    // Returns the names logged by one delivery. An action that sends again must call sender.Send,
    // since a nested Deliver would wipe the outer delivery's entries.
    std::string Deliver()
    {
        log.clear();
        sender.Send(&message);
        return log;
    }
};

struct MessSysTest : testing::Test, Senders {};

TEST_F(MessSysTest, ListChangesShowInDeliveryOrder)
{
    struct Case {
        const char* what;
        std::function<void(Senders&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"empty list", [](Senders&) {}, ""},
        {"add A, B, A", [](Senders& t) {
             t.sender.AddReceiver(&t.a); t.sender.AddReceiver(&t.b); t.sender.AddReceiver(&t.a); }, "ABA"},
        {"null is not added", [](Senders& t) { t.sender.AddReceiver(nullptr); t.sender.AddReceiver(&t.b); }, "B"},
        {"remove takes the first A only", [](Senders& t) {
             // A, B, A without its first A leaves BA; taking the last one would give AB, taking
             // both would give B.
             t.sender.AddReceiver(&t.a); t.sender.AddReceiver(&t.b); t.sender.AddReceiver(&t.a);
             t.sender.RemoveReceiver(&t.a); }, "BA"},
        {"absent receiver", [](Senders& t) { t.sender.AddReceiver(&t.a); t.sender.RemoveReceiver(&t.b); }, "A"},
        {"a true answer does not stop delivery", [](Senders& t) {
             t.a.answer = true; t.sender.AddReceiver(&t.a); t.sender.AddReceiver(&t.b); }, "AB"},
    };
    for (const Case& c : cases) {
        Senders t;
        c.change(t);
        EXPECT_EQ(t.Deliver(), c.expected) << c.what;
    }
}

TEST_F(MessSysTest, ReceiversSeeTheSameMessage)
{
    const Message* seen[2] = {};
    struct Catch : MessageReceiver {
        const Message** slot;
        bool Receive(const Message* m) override
        {
            *slot = m;
            return dynamic_cast<const MGraph1::MsgGraph2DDrawerOnDomainChanged*>(m) != nullptr;
        }
    } first, second;
    first.slot = &seen[0];
    second.slot = &seen[1];
    sender.AddReceiver(&first);
    sender.AddReceiver(&second);
    sender.Send(&message);
    // Comparing addresses shows that both receivers get the very object passed to Send, not a
    // copy.
    EXPECT_EQ(seen[0], &message);
    EXPECT_EQ(seen[1], &message);
    EXPECT_EQ(seen[0]->sourceId, 7);
}

TEST_F(MessSysTest, NestedSendThroughTheSameSenderCompletes)
{
    sender.AddReceiver(&a);
    sender.AddReceiver(&b);
    // Without this flag A's action would send again on every turn and never end. The outer A logs
    // and sends, the inner delivery logs A and B, then the outer one goes on to B: A + AB + B.
    bool nested = false;
    a.action = [&] {
        if (nested)
            return;
        nested = true;
        sender.Send(&message);
    };
    EXPECT_EQ(Deliver(), "AABB");
}

TEST_F(MessSysTest, ChangesDuringDeliveryAffectOnlyLaterTurns)
{
    struct Case {
        const char* what;
        std::function<void(Senders&)> setup;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"A removes B: B is not called", [](Senders& t) {
             t.sender.AddReceiver(&t.a); t.sender.AddReceiver(&t.b); t.sender.AddReceiver(&t.c);
             t.a.action = [&t] { t.sender.RemoveReceiver(&t.b); }; }, "AC", "AC"},
        {"B removes A after A's turn", [](Senders& t) {
             t.sender.AddReceiver(&t.a); t.sender.AddReceiver(&t.b);
             t.b.action = [&t] { t.b.action = nullptr; t.sender.RemoveReceiver(&t.a); }; }, "AB", "B"},
        {"A removes itself", [](Senders& t) {
             // The entry being served goes away, yet B must still get its turn in the same
             // delivery.
             t.sender.AddReceiver(&t.a); t.sender.AddReceiver(&t.b);
             t.a.action = [&t] { t.sender.RemoveReceiver(&t.a); }; }, "AB", "B"},
        {"A adds C: called from the next delivery", [](Senders& t) {
             t.sender.AddReceiver(&t.a); t.sender.AddReceiver(&t.b);
             t.a.action = [&t] { t.a.action = nullptr; t.sender.AddReceiver(&t.c); }; }, "AB", "ABC"},
        {"A removes the first of two Bs", [](Senders& t) {
             // One B goes and the other stays, so even the first delivery calls B just once.
             t.sender.AddReceiver(&t.a); t.sender.AddReceiver(&t.b); t.sender.AddReceiver(&t.b);
             t.a.action = [&t] { t.a.action = nullptr; t.sender.RemoveReceiver(&t.b); }; }, "AB", "AB"},
    };
    for (const Case& c : cases) {
        Senders t;
        c.setup(t);
        EXPECT_EQ(t.Deliver(), c.first) << c.what;
        EXPECT_EQ(t.Deliver(), c.second) << c.what;
    }
}

TEST_F(MessSysTest, RemovalInsideANestedDeliveryHoldsForTheOuterOne)
{
    sender.AddReceiver(&a);
    sender.AddReceiver(&b);
    sender.AddReceiver(&c);
    bool nested = false;
    // The outer A logs, the inner delivery logs A, B, C, then C is removed. The outer delivery has
    // yet to reach C and must pass it over, so only B follows: A + ABC + B.
    a.action = [&] {
        if (nested)
            return;
        nested = true;
        sender.Send(&message); // inner delivery: A, B, C
        sender.RemoveReceiver(&c);
    };
    EXPECT_EQ(Deliver(), "AABCB");
    // Once the outermost delivery is over, the removed entry no longer counts.
    EXPECT_EQ(sender.ReceiverCount(), 2u);
    a.action = nullptr;
    EXPECT_EQ(Deliver(), "AB");
}

TEST_F(MessSysTest, AReceiverThatThrowsLeavesTheSenderUsable)
{
    sender.AddReceiver(&a);
    sender.AddReceiver(&b);
    // The removal comes before the throw, so the exception leaves Send with the list already
    // changed in mid-delivery. Both the removal and the sender must survive that.
    a.action = [&] {
        sender.RemoveReceiver(&b);
        throw std::runtime_error("receiver failed");
    };
    EXPECT_THROW(sender.Send(&message), std::runtime_error);
    a.action = nullptr;
    EXPECT_EQ(Deliver(), "A");
    EXPECT_EQ(sender.ReceiverCount(), 1u);
}

TEST(GraphMessages, ReceiversTellMessagesApartByType)
{
    MGraph1::GraphRedrawInfo info;
    const MGraph1::MsgGraph2DDrawerNotifyBeginRedraw begin(3, &info);
    const MGraph1::MessageQueenTrackEnd end(12, {1.5, 2.5}, {1.5, 2.5});
    // Held as base pointers, so each cast is decided by the object's run-time type, as it is
    // inside a receiver.
    const MessSys::Message* messages[] = {&begin, &end};
    EXPECT_NE(dynamic_cast<const MGraph1::MsgGraph2DDrawerNotifyBeginRedraw*>(messages[0]), nullptr);
    EXPECT_EQ(dynamic_cast<const MGraph1::MsgGraph2DDrawerNotifyEndRedraw*>(messages[0]), nullptr);
    const auto* track = dynamic_cast<const MGraph1::MessageTrackMessage*>(messages[1]);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->sourceId, 12);
    EXPECT_EQ(track->liveAgain.y, 2.5);
    // A track end passes as a MessageTrackMessage but not as a MessageQueenChanged.
    EXPECT_EQ(dynamic_cast<const MGraph1::MessageQueenChanged*>(messages[1]), nullptr);
}

} // namespace
