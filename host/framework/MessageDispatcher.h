// Delivers messages, at once and on the caller's thread, into handler trees.
//
// A message sent at a target enters the tree there: the target's HandleMessage walks its own
// sub-handlers. A message sent without a target goes to the host's root handlers in the order they were
// added, until one takes it. Handlers answer S_FALSE when they took a message and S_OK when not;
// a failure ends the delivery and is answered. Handlers' exceptions are not caught: they end the
// delivery and reach the sender.
#pragma once

#include "platform/hostsdk/Messages.h"

#include <vector>

class MessageDispatcher {
public:
    MessageDispatcher() = default;
    MessageDispatcher(const MessageDispatcher&) = delete;
    MessageDispatcher& operator=(const MessageDispatcher&) = delete;
    // Roots left at unload may belong to modules that are gone already: nothing is released.
    ~MessageDispatcher() = default;

    // S_OK when a handler took the message, S_FALSE when none did. E_POINTER for a null message.
    HRESULT Deliver(IMessage* message, IMessageHandler* target);

    // Adds a root handler (one reference kept). S_FALSE when it is one already.
    HRESULT AddRoot(IMessageHandler* handler);
    // S_FALSE when it was not a root.
    HRESULT RemoveRoot(IMessageHandler* handler);
    // Releases every root.
    void Clear();
    size_t RootCount() const noexcept { return roots_.size(); }

private:
    bool IsRoot(IMessageHandler* handler) const;

    std::vector<IMessageHandler*> roots_;
};
