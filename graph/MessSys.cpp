/*
 * Delivers messages synchronously with the list's lock held, so other threads that add, remove or
 * send wait until the delivery ends. Receivers may still change the list from inside Receive.
 * Removal then only blanks an entry, and the outermost Send compacts the list.
 */
#include "graph/MessSys.h"

#include <algorithm>

namespace MessSys {

void MessageSender::AddReceiver(MessageReceiver* receiver)
{
    if (receiver == nullptr)
        return;
    std::lock_guard hold(lock_);
    receivers_.push_back(receiver);
}

void MessageSender::RemoveReceiver(const MessageReceiver* receiver)
{
    if (receiver == nullptr)
        return;
    std::lock_guard hold(lock_);
    auto entry = std::find(receivers_.begin(), receivers_.end(), receiver);
    if (entry == receivers_.end())
        return;
    // Erasing here would shift later entries down under Send's index and make it skip one.
    if (deliveries_ > 0)
        *entry = nullptr;
    else
        receivers_.erase(entry);
}

void MessageSender::Send(const Message* message)
{
    std::lock_guard hold(lock_);
    // Destroyed before hold, also when a receiver throws, so the depth drops and the list is
    // compacted under the lock.
    struct Delivery {
        MessageSender& sender;
        ~Delivery() { sender.EndDelivery(); }
    } delivery{*this};
    ++deliveries_;
    // Entries added meanwhile lie past count; removed ones turn null. Index, not iterator: the list may grow.
    const std::size_t count = receivers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (MessageReceiver* receiver = receivers_[i])
            receiver->Receive(message);
    }
}

void MessageSender::EndDelivery()
{
    if (--deliveries_ == 0)
        std::erase(receivers_, nullptr);
}

std::size_t MessageSender::ReceiverCount() const
{
    std::lock_guard hold(lock_);
    return static_cast<std::size_t>(std::count_if(receivers_.begin(), receivers_.end(),
                                                  [](const MessageReceiver* r) { return r != nullptr; }));
}

} // namespace MessSys
