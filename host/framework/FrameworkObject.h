// The framework class object (CLSID_HFWFrameWork): one object for the process that answers the id
// registry, the class registry, the subject registry, the message dispatcher, the object tracker and the
// message factory.
//
// It lives as long as the library. When its last reference goes (the host or the module revoked its
// registration), the class objects registered with it are released; the registry ids stay for the run.
#pragma once

#include "host/framework/ClassRegistry.h"
#include "host/framework/HostObject.h"
#include "host/framework/IdRegistry.h"
#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Messages.h"

#include <unordered_map>

// Counts and failure injection for the id registry's GUID lookups, for tests of its clients.
struct IdLookupProbe {
    enum class Fault { None, Fail, Throw };

    ULONG total = 0;
    std::unordered_map<GUID, ULONG> perGuid;
    Fault nextFault = Fault::None;
    HRESULT failure = E_FAIL;
};

class FrameworkObject final
    : public HostObject<IIdRegistry, IClassRegistry, ISubjectRegistry, IMessageDispatcher, IObjectTracker,
                        IMessageFactory> {
public:
    static FrameworkObject& Instance();

    // IIdRegistry
    STDMETHODIMP GetGuidId(REFGUID guid, USHORT* id) override;
    STDMETHODIMP GetIdGuid(USHORT id, const GUID** guid) override;
    STDMETHODIMP GetIdText(LONG reserved, HostId id, BSTR* text) override;
    STDMETHODIMP GetTextId(LONG reserved, LPCOLESTR text, HostId* id) override;

    // IClassRegistry
    STDMETHODIMP CreateInstance(HostId classId, IUnknown* outer, REFIID iid, void** out) override;
    STDMETHODIMP GetObject(HostId classId, REFIID iid, void** out) override;
    STDMETHODIMP RegisterClassObject(IHFWClassObject* classObject) override;

    // ISubjectRegistry (not yet offered)
    STDMETHODIMP SetValue1(ISubject*, LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP SetValue2(ISubject*, LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP Raise(ISubject*, HostId, const HFWParameterBlock*) override { return E_NOTIMPL; }
    STDMETHODIMP Attach(ISubject*, IObserver*, HostId, LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveSubject(ISubject*) override { return E_NOTIMPL; }
    STDMETHODIMP DetachObserver(IObserver*) override { return E_NOTIMPL; }

    // IMessageDispatcher (not yet offered)
    STDMETHODIMP Deliver(IMessage*, IMessageHandler*) override { return E_NOTIMPL; }

    // IObjectTracker (not yet offered)
    STDMETHODIMP TrackObject(HostId, IObjInfo*) override { return E_NOTIMPL; }

    // IMessageFactory (not yet offered)
    STDMETHODIMP RegisterMessageClass(LONG, IMsgIdMessageClassObject*) override { return E_NOTIMPL; }

    IdRegistry& Ids() noexcept { return ids_; }
    ClassRegistry& Classes() noexcept { return classes_; }
    IdLookupProbe& Probe() noexcept { return probe_; }

private:
    FrameworkObject();
    ~FrameworkObject() override = default;

    void* Find(REFIID iid) override;
    void OnFinalRelease() override;

    IdRegistry ids_;
    ClassRegistry classes_;
    IdLookupProbe probe_;
};
