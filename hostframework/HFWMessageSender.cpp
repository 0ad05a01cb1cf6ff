/*
 * Hands messages to the host's dispatcher and tracks the handler at which they enter the tree. A
 * MessageRequest has the host create a message, SendHfwMessage holds it, and Send marks it with
 * this sender for the length of the delivery. The target sits in two pointers: target_ is the one
 * sends use, heldTarget_ is set only while a reference is owned, so only heldTarget_ is ever
 * released.
 */
#include "hostframework/HFWMessageSender.h"

#include "core/COMPtr.h"
#include "hostframework/HostServices.h"

#include <utility>

namespace {

// Clears the originator that a send set, however the send ends.
class OriginatorScope {
public:
    OriginatorScope(IMessage* message, void* originator) : message_(message) { message_->SetOriginator(originator); }
    OriginatorScope(const OriginatorScope&) = delete;
    OriginatorScope& operator=(const OriginatorScope&) = delete;
    ~OriginatorScope() { message_->SetOriginator(nullptr); }

private:
    IMessage* message_;
};

} // namespace

HFWMessageSender::~HFWMessageSender()
{
    if (heldTarget_ != nullptr)
        std::exchange(heldTarget_, nullptr)->Release();
}

HRESULT HFWMessageSender::Send(IMessageHandler* target, IMessage* message)
{
    if (!connected_)
        return E_FAIL;
    if (message == nullptr)
        return E_POINTER;
    // Declared before the originator scope and therefore destroyed after it: clearing the
    // originator still finds a live message, even if the dispatcher dropped its own references.
    const KVT::COMPtr<IMessage> held(message);
    IMessageDispatcher* dispatcher = GetMessageDispatcher();
    if (dispatcher == nullptr)
        return E_FAIL;
    const OriginatorScope originator(message, this);
    return dispatcher->Deliver(message, target);
}

void HFWMessageSender::Detach()
{
    connected_ = false;
    target_ = nullptr;
    if (heldTarget_ != nullptr)
        std::exchange(heldTarget_, nullptr)->Release();
}

void HFWMessageSender::SetTarget(IMessageHandler* target, bool hold)
{
    // The new reference is taken before AdoptTarget releases the old one, so setting the same
    // target again cannot destroy it in between.
    if (hold && target != nullptr)
        target->AddRef();
    AdoptTarget(hold ? target : nullptr);
    // For an unheld target AdoptTarget was given null and cleared target_, so it is set here.
    target_ = target;
}

void HFWMessageSender::AdoptTarget(IMessageHandler* target)
{
    // Both pointers are replaced before the old target is released, because that release may
    // destroy the handler and run code that reads this sender.
    IMessageHandler* old = std::exchange(heldTarget_, target);
    target_ = target;
    if (old != nullptr)
        old->Release();
}

HRESULT SendHfwMessage(HFWMessageSender& sender, IMessage* message, IMessageHandler* target)
{
    const KVT::COMPtr<IMessage> held(message);
    return sender.Send(target, message);
}

HRESULT MessageRequest::Send(HFWMessageSender& sender, IMessageHandler* target, ULONG extraFlags) const
{
    return SendWith(GetMessageCreator(), sender, target, extraFlags);
}

HRESULT MessageRequest::SendWith(IMessageCreator* creator, HFWMessageSender& sender, IMessageHandler* target,
                                 ULONG extraFlags) const
{
    if (creator == nullptr)
        return E_FAIL;
    KVT::COMPtr<IMessage> message;
    if (const HRESULT hr = creator->CreateMessage(id, flags | extraFlags, 0, 0, 0, &params,
                                                  message.ReleaseAndGetAddressOf());
        FAILED(hr))
        return hr;
    if (message == nullptr)
        return E_FAIL;
    return SendHfwMessage(sender, message.Get(), target);
}
