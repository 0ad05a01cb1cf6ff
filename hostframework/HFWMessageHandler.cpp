#include "hostframework/HFWMessageHandler.h"

#include "core/COMPtr.h"

#include <utility>
#include <vector>

HFWMessageHandler::HFWMessageHandler() { sender_.SetTarget(Self(), false); }

HFWMessageHandler::~HFWMessageHandler()
{
    // A parent that still held this node would have kept it alive, so the parent normally answers E_FAIL
    // here and changes nothing.
    if (IMessageHandler* parent = std::exchange(parent_, nullptr))
        parent->RemoveHandler(Self());
    for (int32_t i = 0; i < handlers_.GetCount(); ++i)
        if (IMessageHandler* handler = handlers_[i])
            handler->SetParent(nullptr);
    handlers_.RemoveAll();
    sender_.SetTarget(nullptr, false);
}

HRESULT HFWMessageHandler::OfferToSubHandlers(IMessage* message)
{
    // A handler may take the tree apart while it handles the message: walk a held copy of the list.
    std::vector<KVT::COMPtr<IMessageHandler>> handlers;
    handlers.reserve(static_cast<size_t>(handlers_.GetCount()));
    for (int32_t i = 0; i < handlers_.GetCount(); ++i)
        handlers.emplace_back(handlers_[i]);
    for (const auto& handler : handlers)
        if (handler && handler->HandleMessage(message) != S_OK)
            return S_FALSE;
    return S_OK;
}

STDMETHODIMP HFWMessageHandler::HandleMessage(IMessage* message) { return OfferToSubHandlers(message); }

STDMETHODIMP HFWMessageHandler::AddHandler(IMessageHandler* handler)
{
    if (handler == nullptr)
        return E_POINTER;
    handlers_.Add(handler);
    handler->SetParent(Self());
    return S_OK;
}

STDMETHODIMP HFWMessageHandler::RemoveHandler(IMessageHandler* handler)
{
    if (handler == nullptr)
        return S_FALSE;
    const int32_t index = handlers_.IndexOf(handler);
    if (index < 0)
        return E_FAIL;
    handler->SetParent(nullptr);
    // SetParent may have changed the list: look again before dropping the reference.
    const int32_t now = handlers_.IndexOf(handler);
    if (now >= 0)
        handlers_.RemoveAt(now);
    return S_OK;
}

STDMETHODIMP HFWMessageHandler::SetParent(IMessageHandler* parent)
{
    parent_ = parent;
    if (parent == nullptr) {
        sender_.SetTarget(Self(), false);
        return S_OK;
    }
    // A parent that cannot name its target is the target itself.
    IMessageHandler* root = nullptr;
    if (FAILED(parent->GetParent(&root)) || root == nullptr) {
        sender_.SetTarget(parent, true);
        return S_OK;
    }
    if (root == Self()) {
        root->Release();
        sender_.SetTarget(Self(), false);
    } else {
        sender_.AdoptTarget(root);
    }
    return S_OK;
}

STDMETHODIMP HFWMessageHandler::GetParent(IMessageHandler** parent)
{
    if (parent == nullptr)
        return E_POINTER;
    *parent = sender_.Target();
    if (*parent != nullptr)
        (*parent)->AddRef();
    return S_OK;
}

STDMETHODIMP_(VARIANT_BOOL) HFWMessageHandler::Accepts(IMessage* message)
{
    if (message == nullptr)
        return VARIANT_FALSE;
    ULONG flags = 0;
    if (FAILED(message->GetFlags(&flags)) || (flags & HFW_MSG_NOT_TO_ORIGINATOR) == 0)
        return VARIANT_TRUE;
    VARIANT_BOOL mine = VARIANT_FALSE;
    if (FAILED(message->IsOriginator(&sender_, &mine)))
        return VARIANT_TRUE;
    return mine != VARIANT_FALSE ? VARIANT_FALSE : VARIANT_TRUE;
}
