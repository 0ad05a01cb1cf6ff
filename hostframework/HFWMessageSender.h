// Sending host messages into a handler tree through the host's message dispatcher.
//
// A sender knows the handler at which its messages enter the tree (its target). While a message is on its
// way the sender is the message's originator, so that a handler can refuse a message it sent itself.
#pragma once

#include "platform/hostsdk/Messages.h"

class HFWMessageSender {
public:
    // Connected, without a target.
    HFWMessageSender() noexcept = default;
    HFWMessageSender(const HFWMessageSender&) = delete;
    HFWMessageSender& operator=(const HFWMessageSender&) = delete;
    virtual ~HFWMessageSender();

    // Hands message to the dispatcher for target with this sender as originator. The originator is cleared
    // again and the sender's own reference to the message dropped on every path, also when the dispatcher
    // throws (the exception goes on to the caller). E_FAIL when detached or when the host has no dispatcher.
    virtual HRESULT Send(IMessageHandler* target, IMessage* message);
    // Disconnects the sender (later sends answer E_FAIL) and drops its reference to the target.
    virtual void Detach();

    // The handler where this sender's messages enter the tree.
    IMessageHandler* Target() const noexcept { return target_; }
    // Sets the target; hold = false for the sender's own handler, which must not be kept alive by itself.
    void SetTarget(IMessageHandler* target, bool hold);
    // As SetTarget with hold = true, taking over a reference the caller owns.
    void AdoptTarget(IMessageHandler* target);
    bool IsConnected() const noexcept { return connected_; }

    // Sends message at the sender's target.
    HRESULT Send(IMessage* message) { return Send(target_, message); }

private:
    IMessageHandler* target_ = nullptr;
    IMessageHandler* heldTarget_ = nullptr;
    bool connected_ = true;
};

// Sends message through sender at target, holding a reference to the message around the send.
HRESULT SendHfwMessage(HFWMessageSender& sender, IMessage* message, IMessageHandler* target);

// A message to be made by the host's message creator and sent.
struct MessageRequest {
    HostId id = 0;
    ULONG flags = 0;
    HFWParameterBlock params;

    // Creates the message (flags | extraFlags) with the host's message creator and sends it through sender
    // at target. The creator's failure, E_FAIL without a creator, or the send's result.
    HRESULT Send(HFWMessageSender& sender, IMessageHandler* target, ULONG extraFlags = 0) const;
    // As Send, with a given creator.
    HRESULT SendWith(IMessageCreator* creator, HFWMessageSender& sender, IMessageHandler* target,
                     ULONG extraFlags = 0) const;
};
