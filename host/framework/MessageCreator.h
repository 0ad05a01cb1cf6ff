// The message-creator service (HostServiceId::MessageCreator): makes HostMessage objects.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Messages.h"

class MessageCreator final : public HostObject<IMessageCreator> {
public:
    MessageCreator() = default;

    // The payload is the parameter id (when hasParameter is non-zero) followed by the words of params.
    // E_INVALIDARG (and null) when a block claims more than HFWParameterBlock::MaxWords words or the
    // parameter id leaves no room for them; E_POINTER for a null out.
    STDMETHODIMP CreateMessage(HostId id, ULONG flags, HostId parameterId, LONG hasParameter, LONG reserved,
                               const HFWParameterBlock* params, IMessage** message) override;

private:
    ~MessageCreator() override = default;
    void* Find(REFIID iid) override;
};
