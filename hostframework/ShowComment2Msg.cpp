/*
 * Carries a host object and a number through the host's message interface, with the same constant
 * serving as id and type id. The getters check their out pointer first and leave it unwritten on
 * E_POINTER. The host object is counted, while the originator is a bare pointer used just for
 * comparison.
 */
#include "hostframework/ShowComment2Msg.h"

ShowComment2Msg::ShowComment2Msg(IUnknown* hostObject, LONG value, void* originator)
    : hostObject_(hostObject), value_(value), originator_(originator)
{
    if (hostObject_ != nullptr)
        hostObject_->AddRef();
}

ShowComment2Msg::~ShowComment2Msg()
{
    if (hostObject_ != nullptr)
        hostObject_->Release();
}

STDMETHODIMP ShowComment2Msg::GetTypeId(HostId* typeId)
{
    if (typeId == nullptr)
        return E_POINTER;
    *typeId = MessageId;
    return S_OK;
}

STDMETHODIMP ShowComment2Msg::GetId(HostId* id)
{
    if (id == nullptr)
        return E_POINTER;
    *id = MessageId;
    return S_OK;
}

STDMETHODIMP ShowComment2Msg::GetFlags(ULONG* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = MessageFlags;
    return S_OK;
}

STDMETHODIMP ShowComment2Msg::Clone(IMessage** copy)
{
    if (copy == nullptr)
        return E_POINTER;
    // The constructor takes its own reference to the host object, so the copy outlives this
    // message; AddRef then lifts the copy's count from 0 to 1.
    auto* made = new ShowComment2Msg(hostObject_, value_, originator_);
    made->AddRef();
    *copy = made;
    return S_OK;
}

// The data travels through GetHostObject and GetValue instead, and the out pointer is not touched.
STDMETHODIMP ShowComment2Msg::GetPayload(const HFWParameterBlock**) { return E_NOTIMPL; }

STDMETHODIMP ShowComment2Msg::SetOriginator(void* originator)
{
    originator_ = originator;
    return S_OK;
}

// A null candidate matches when no originator was set.
STDMETHODIMP ShowComment2Msg::IsOriginator(void* candidate, VARIANT_BOOL* result)
{
    if (result == nullptr)
        return E_POINTER;
    *result = candidate == originator_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP ShowComment2Msg::GetHostObject(IUnknown** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = hostObject_;
    // The caller must release this reference; without a host object it gets null and still S_OK.
    if (hostObject_ != nullptr)
        hostObject_->AddRef();
    return S_OK;
}

STDMETHODIMP ShowComment2Msg::GetValue(LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = value_;
    return S_OK;
}
