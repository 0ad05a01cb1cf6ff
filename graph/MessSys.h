// The graph library's synchronous observer mechanism: a sender hands a message, built on its own stack,
// to every receiver in turn. Receivers tell messages apart by their dynamic type.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace MessSys {

// Base of every message. Receivers never copy, keep or free a message; pointer members are valid only
// during the delivery.
class Message {
public:
    explicit Message(int sourceId) : sourceId(sourceId) {}
    virtual ~Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    int sourceId; // window, queen or menu item the message concerns; 0 for none
};

class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    // True when the receiver handled the message; the sender goes on either way.
    virtual bool Receive(const Message* message) = 0;
};

// An ordered list of receivers (not owned; duplicates allowed) and a lock the owning thread may enter
// again, so that a receiver may send further messages, also through this sender, from inside Receive.
class MessageSender {
public:
    MessageSender() = default;
    virtual ~MessageSender() = default;
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;

    // Appends receiver; null is ignored. A receiver added during a delivery is called from the next one.
    void AddReceiver(MessageReceiver* receiver);
    // Removes the first entry equal to receiver; an absent one is ignored. During a delivery the entry is
    // blanked, so the delivery does not call it, and the list is compacted when the outermost delivery ends.
    void RemoveReceiver(const MessageReceiver* receiver);
    // Calls Receive on the receivers present when the delivery starts that are still present at their
    // turn, in list order. Exceptions of receivers pass through.
    void Send(const Message* message);

    std::size_t ReceiverCount() const;

private:
    void EndDelivery();

    mutable std::recursive_mutex lock_;
    std::vector<MessageReceiver*> receivers_; // null: removed during a delivery
    int deliveries_ = 0;                      // nesting depth of Send
};

} // namespace MessSys
