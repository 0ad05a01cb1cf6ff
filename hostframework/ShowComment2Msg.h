// The module's own message that asks the host to show a comment: a host object and a value to show it by.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "platform/hostsdk/Messages.h"

KVT_INTERFACE_ID(IMessage, IID_IMessage);
KVT_INTERFACE_ID(IShowComment2Message, IID_IShowComment2Message);

class ShowComment2Msg final : public SimpleUnknownImp2<IMessage, IShowComment2Message> {
public:
    // The id and type id of every comment message.
    static constexpr HostId MessageId = HFW_MSG_SHOW_COMMENT;
    static constexpr ULONG MessageFlags = 1;

    // Holds a reference to hostObject (may be null) for the message's life, so that a clone the host keeps
    // stays valid after the sender has let the object go. Count 0: the creator takes the first reference.
    ShowComment2Msg(IUnknown* hostObject, LONG value, void* originator = nullptr);

    // IMessage
    STDMETHODIMP GetTypeId(HostId* typeId) override;
    STDMETHODIMP GetId(HostId* id) override;
    STDMETHODIMP GetFlags(ULONG* flags) override;
    // A new message with the same host object, value and originator (one reference for the caller).
    STDMETHODIMP Clone(IMessage** copy) override;
    STDMETHODIMP GetPayload(const HFWParameterBlock** params) override;
    STDMETHODIMP SetOriginator(void* originator) override;
    STDMETHODIMP IsOriginator(void* candidate, VARIANT_BOOL* result) override;

    // IShowComment2Message
    STDMETHODIMP GetHostObject(IUnknown** object) override;
    STDMETHODIMP GetValue(LONG* value) override;

    void* Originator() const noexcept { return originator_; }

private:
    ~ShowComment2Msg() override;

    IUnknown* hostObject_;
    LONG value_;
    void* originator_;
};
