// Objects shared by the message tests: a recording message, a plain tree node and a call log.
#pragma once

#include "hostframework/HFWMessageHandler.h"

#include <string>
#include <vector>

struct MessageLog {
    std::vector<std::string> calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

// A message with an id and flags that keeps its originator and counts its references.
class TestMessage final : public IMessage {
public:
    TestMessage(HostId id, ULONG flags) : id_(id), flags_(flags) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IMessage ? this : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; } // lives on the test's stack
    STDMETHODIMP GetTypeId(HostId* id) override { return *id = id_, S_OK; }
    STDMETHODIMP GetId(HostId* id) override { return *id = id_, S_OK; }
    STDMETHODIMP GetFlags(ULONG* flags) override { return *flags = flags_, S_OK; }
    STDMETHODIMP Clone(IMessage**) override { return E_NOTIMPL; }
    STDMETHODIMP GetPayload(const HFWParameterBlock** params) override { return *params = &payload, S_OK; }
    STDMETHODIMP SetOriginator(void* originator) override
    {
        originators.push_back(originator);
        originator_ = originator;
        return S_OK;
    }
    STDMETHODIMP IsOriginator(void* candidate, VARIANT_BOOL* result) override
    {
        *result = candidate == originator_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    ULONG references = 0;
    std::vector<void*> originators; // every SetOriginator, in order
    HFWParameterBlock payload;

private:
    HostId id_;
    ULONG flags_;
    void* originator_ = nullptr;
};

// A plain tree node with a plain count; with `takes` it takes every message it is offered.
class TestNode final : public HFWMessageHandler {
public:
    explicit TestNode(std::string name = {}, MessageLog* log = nullptr, bool takes = false)
        : name_(std::move(name)), log_(log), takes_(takes)
    {
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IMessageHandler ? static_cast<IMessageHandler*>(this) : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; } // the test owns the node
    STDMETHODIMP HandleMessage(IMessage* message) override
    {
        if (log_ != nullptr)
            log_->Add(name_);
        return takes_ ? S_FALSE : HFWMessageHandler::HandleMessage(message);
    }

    ULONG references = 0;

private:
    std::string name_;
    MessageLog* log_;
    bool takes_;
};

// The target a node sends at, as GetParent hands it out.
inline IMessageHandler* TargetOf(IMessageHandler* node)
{
    IMessageHandler* target = nullptr;
    if (FAILED(node->GetParent(&target)) || target == nullptr)
        return nullptr;
    target->Release();
    return target;
}
