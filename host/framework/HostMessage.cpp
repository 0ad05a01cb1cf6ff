/*
 * Implements a message that holds its own copy of the payload and answers from its stored fields.
 * After construction only the originator can change, through SetOriginator; whether the view type
 * interface is offered depends on the flags in Find.
 */
#include "host/framework/HostMessage.h"

HostMessage::HostMessage(HostId id, ULONG flags, const HFWParameterBlock& payload, void* originator)
    : id_(id), flags_(flags), payload_(payload), originator_(originator)
{
}

void* HostMessage::Find(REFIID iid)
{
    // IUnknown is answered through IMessage whatever the flags, which keeps the object's COM
    // identity pointer the same.
    if (iid == IID_IUnknown || iid == IID_IMessage)
        return static_cast<IMessage*>(this);
    if (iid == IID_IViewTypeMessage && (flags_ & HFW_MSG_HAS_VIEW_TYPE) != 0)
        return static_cast<IViewTypeMessage*>(this);
    return nullptr;
}

STDMETHODIMP HostMessage::GetTypeId(HostId* typeId)
{
    if (typeId == nullptr)
        return E_POINTER;
    *typeId = id_;
    return S_OK;
}

STDMETHODIMP HostMessage::GetId(HostId* id)
{
    if (id == nullptr)
        return E_POINTER;
    *id = id_;
    return S_OK;
}

STDMETHODIMP HostMessage::GetFlags(ULONG* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = flags_;
    return S_OK;
}

STDMETHODIMP HostMessage::Clone(IMessage** copy)
{
    if (copy == nullptr)
        return E_POINTER;
    // The count starts at 0, so the AddRef below gives the caller its one reference.
    auto* made = new HostMessage(id_, flags_, payload_, originator_);
    made->AddRef();
    *copy = made;
    return S_OK;
}

STDMETHODIMP HostMessage::GetPayload(const HFWParameterBlock** params)
{
    if (params == nullptr)
        return E_POINTER;
    *params = &payload_;
    return S_OK;
}

STDMETHODIMP HostMessage::SetOriginator(void* originator)
{
    originator_ = originator;
    return S_OK;
}

STDMETHODIMP HostMessage::IsOriginator(void* candidate, VARIANT_BOOL* result)
{
    if (result == nullptr)
        return E_POINTER;
    *result = candidate == originator_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP HostMessage::GetViewType(HostId* viewType)
{
    // Flags are not checked here: words {7, 2} with count 2 give 7.
    if (viewType == nullptr)
        return E_POINTER;
    *viewType = payload_.count != 0 ? static_cast<HostId>(payload_.words[0]) : 0;
    return S_OK;
}
