/*
 * Makes HostMessage objects for callers of the message-creator service. CreateMessage joins the
 * optional parameter id and the caller's words into one payload block and hands the message out
 * with a reference for the caller.
 */
#include "host/framework/MessageCreator.h"

#include "host/framework/HostMessage.h"

#include <algorithm>

void* MessageCreator::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IMessageCreator)
        return static_cast<IMessageCreator*>(this);
    return nullptr;
}

STDMETHODIMP MessageCreator::CreateMessage(HostId id, ULONG flags, HostId parameterId, LONG hasParameter,
                                           LONG /*reserved*/, const HFWParameterBlock* params, IMessage** message)
{
    if (message == nullptr)
        return E_POINTER;
    *message = nullptr;
    HFWParameterBlock payload;
    if (hasParameter != 0)
        payload.words[payload.count++] = static_cast<LONG_PTR>(parameterId);
    if (params != nullptr) {
        // The count is tested alone before it enters the sum, so an oversized one is refused
        // before it is added or copied.
        if (params->count > HFWParameterBlock::MaxWords ||
            payload.count + params->count > HFWParameterBlock::MaxWords)
            return E_INVALIDARG;
        // Appends behind the parameter id: with an id and two words the payload holds three, the
        // id first.
        std::copy_n(params->words, params->count, payload.words + payload.count);
        payload.count += params->count;
    }
    auto* made = new HostMessage(id, flags, payload);
    made->AddRef();
    *message = made;
    return S_OK;
}
