/*
 * Offers a message to one target or to the root handlers in turn, and keeps the list of roots.
 * Handlers may add or remove roots while a message is under way, so Deliver works on a held copy
 * of the list and checks it against roots_ as it goes.
 */
#include "host/framework/MessageDispatcher.h"

#include <algorithm>
#include <utility>

namespace {

// References held for the length of a delivery, so that handlers may take the tree apart meanwhile.
class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Runs on each way out of Deliver, also when a handler throws.
    ~Held()
    {
        for (IUnknown* object : objects)
            object->Release();
    }
    void Add(IUnknown* object)
    {
        object->AddRef();
        objects.push_back(object);
    }
    std::vector<IUnknown*> objects;
};

// S_OK taken, S_FALSE not taken, or the handler's failure.
HRESULT Offer(IMessageHandler* handler, IMessage* message)
{
    const HRESULT hr = handler->HandleMessage(message);
    if (FAILED(hr))
        return hr;
    // Turns the answer round: a handler's S_FALSE means taken and becomes S_OK, as does a success
    // code other than S_OK.
    return hr == S_OK ? S_FALSE : S_OK;
}

} // namespace

HRESULT MessageDispatcher::Deliver(IMessage* message, IMessageHandler* target)
{
    if (message == nullptr)
        return E_POINTER;
    Held held;
    held.Add(message);
    if (target != nullptr) {
        held.Add(target);
        return Offer(target, message);
    }
    // The roots are copied and held before the first handler runs. A root added during the
    // delivery does not get this message.
    std::vector<IMessageHandler*> roots = roots_;
    for (IMessageHandler* root : roots)
        held.Add(root);
    for (IMessageHandler* root : roots) {
        if (!IsRoot(root)) // removed by an earlier handler
            continue;
        if (const HRESULT hr = Offer(root, message); hr != S_FALSE)
            return hr;
    }
    return S_FALSE;
}

bool MessageDispatcher::IsRoot(IMessageHandler* handler) const
{
    return std::ranges::find(roots_, handler) != roots_.end();
}

HRESULT MessageDispatcher::AddRoot(IMessageHandler* handler)
{
    if (handler == nullptr)
        return E_POINTER;
    if (IsRoot(handler))
        return S_FALSE;
    handler->AddRef();
    roots_.push_back(handler);
    return S_OK;
}

HRESULT MessageDispatcher::RemoveRoot(IMessageHandler* handler)
{
    const auto it = std::ranges::find(roots_, handler);
    if (handler == nullptr || it == roots_.end())
        return S_FALSE;
    // Leaves the list before the release, which may destroy the handler and run its code.
    roots_.erase(it);
    handler->Release();
    return S_OK;
}

void MessageDispatcher::Clear()
{
    // The list is emptied first, so code run by a release already sees no roots.
    for (IMessageHandler* root : std::exchange(roots_, {}))
        root->Release();
}
