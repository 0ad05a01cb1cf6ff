// The framework's message object: an id, flags, a payload of pointer-sized words and the originator
// (an address, compared only). Its type id is its id. A message whose flags have HFW_MSG_HAS_VIEW_TYPE
// carries the view type in its first payload word (the parameter id that the creator puts there) and
// answers IViewTypeMessage.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Messages.h"

class HostMessage final : public HostObject<IMessage, IViewTypeMessage> {
public:
    HostMessage(HostId id, ULONG flags, const HFWParameterBlock& payload, void* originator = nullptr);

    STDMETHODIMP GetTypeId(HostId* typeId) override;
    STDMETHODIMP GetId(HostId* id) override;
    STDMETHODIMP GetFlags(ULONG* flags) override;
    // A new message with the same id, flags, payload and originator.
    STDMETHODIMP Clone(IMessage** copy) override;
    // The message's own block: valid while the message lives.
    STDMETHODIMP GetPayload(const HFWParameterBlock** params) override;
    STDMETHODIMP SetOriginator(void* originator) override;
    STDMETHODIMP IsOriginator(void* candidate, VARIANT_BOOL* result) override;
    // The first payload word; 0 for an empty payload.
    STDMETHODIMP GetViewType(HostId* viewType) override;

private:
    ~HostMessage() override = default;
    void* Find(REFIID iid) override;

    HostId id_;
    ULONG flags_;
    HFWParameterBlock payload_;
    void* originator_;
};
