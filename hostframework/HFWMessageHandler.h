// A node of a host message-handler tree: its sub-handlers, its parent and the sender through which it sends.
//
// The node's IUnknown belongs to the object that builds on it. A new node is its own target; once it has a
// parent its sender targets the parent's target, so every node of a tree sends at the tree's root.
#pragma once

#include "core/IUnknownArray.h"
#include "hostframework/HFWMessageSender.h"

// IMessageHandler with every operation answering E_NOTIMPL (Accepts: false).
class UnimplementedIMessageHandler : public IMessageHandler {
public:
    STDMETHODIMP HandleMessage(IMessage*) override { return E_NOTIMPL; }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParent(IMessageHandler**) override { return E_NOTIMPL; }
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_FALSE; }
};

class HFWMessageHandler : public UnimplementedIMessageHandler {
public:
    HFWMessageHandler();
    HFWMessageHandler(const HFWMessageHandler&) = delete;
    HFWMessageHandler& operator=(const HFWMessageHandler&) = delete;
    // Leaves the parent, unlinks and releases the sub-handlers and releases the target.
    virtual ~HFWMessageHandler();

    // S_FALSE when a sub-handler (in the order added) took the message, S_OK when none did.
    STDMETHODIMP HandleMessage(IMessage* message) override;
    // Holds a reference to handler, appends it and makes this node its parent. E_POINTER for null.
    STDMETHODIMP AddHandler(IMessageHandler* handler) override;
    // Unlinks and releases handler: S_OK. S_FALSE for null; E_FAIL, changing nothing, when handler is not
    // a sub-handler of this node.
    STDMETHODIMP RemoveHandler(IMessageHandler* handler) override;
    // Keeps parent (no reference) and sends at the parent's target from now on; null: sends at this node.
    STDMETHODIMP SetParent(IMessageHandler* parent) override;
    // The node's target, with a reference for the caller.
    STDMETHODIMP GetParent(IMessageHandler** parent) override;
    // False exactly for a message that does not go back to its originator (flag 0x08) sent by this node.
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage* message) override;

    HFWMessageSender& MessageSender() noexcept { return sender_; }
    IMessageHandler* Parent() const noexcept { return parent_; }
    const InterfaceArray<IMessageHandler>& SubHandlers() const noexcept { return handlers_; }
    // Sends message at this node's target.
    HRESULT SendMessageToTree(IMessage* message) { return SendHfwMessage(sender_, message, sender_.Target()); }

protected:
    // The walk over the sub-handlers in order: S_FALSE at the first that takes the message, else S_OK.
    HRESULT OfferToSubHandlers(IMessage* message);

private:
    IMessageHandler* Self() noexcept { return this; }

    HFWMessageSender sender_;
    InterfaceArray<IMessageHandler> handlers_;
    IMessageHandler* parent_ = nullptr;
};
