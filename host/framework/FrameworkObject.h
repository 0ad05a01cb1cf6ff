// The framework class object (CLSID_HFWFrameWork): one object for the process that answers the id
// registry, the class registry, the subject registry, the message dispatcher, the object tracker, the
// message factory and the host's own operations (IFrameworkHost).
//
// It lives as long as the library. When its last reference goes (the host or the module revoked its
// registration), the class objects registered with it are released; the registry ids stay for the run.
#pragma once

#include "host/framework/ClassRegistry.h"
#include "host/framework/HostObject.h"
#include "host/framework/IFrameworkHost.h"
#include "host/framework/IdRegistry.h"
#include "host/framework/MessageDispatcher.h"
#include "host/framework/MessageFactory.h"
#include "host/framework/ObjectTracker.h"
#include "host/framework/SubjectRegistry.h"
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
                        IMessageFactory, IFrameworkHost> {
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

    // ISubjectRegistry
    STDMETHODIMP SetValue1(ISubject* subject, LONG_PTR value) override;
    STDMETHODIMP SetValue2(ISubject* subject, LONG_PTR value) override;
    STDMETHODIMP Raise(ISubject* subject, HostId eventId, const HFWParameterBlock* params) override;
    STDMETHODIMP Attach(ISubject* subject, IObserver* observer, HostId eventId, LONG_PTR value) override;
    STDMETHODIMP RemoveSubject(ISubject* subject) override;
    STDMETHODIMP DetachObserver(IObserver* observer) override;

    // IMessageDispatcher
    STDMETHODIMP Deliver(IMessage* message, IMessageHandler* target) override;

    // IObjectTracker
    STDMETHODIMP TrackObject(HostId eventId, IObjInfo* object) override;

    // IMessageFactory
    STDMETHODIMP RegisterMessageClass(LONG reserved, IMsgIdMessageClassObject* classObject) override;

    // IFrameworkHost
    STDMETHODIMP AddRootHandler(IMessageHandler* handler) override;
    STDMETHODIMP RemoveRootHandler(IMessageHandler* handler) override;
    STDMETHODIMP FindMessageClass(LPCOLESTR name, IMsgIdMessageClassObject** classObject) override;

    IdRegistry& Ids() noexcept { return ids_; }
    ClassRegistry& Classes() noexcept { return classes_; }
    IdLookupProbe& Probe() noexcept { return probe_; }
    SubjectRegistry& Subjects() noexcept { return subjects_; }
    MessageDispatcher& Dispatcher() noexcept { return dispatcher_; }
    MessageFactory& MessageClasses() noexcept { return messageClasses_; }
    ObjectTracker& Tracker() noexcept { return tracker_; }

private:
    FrameworkObject();
    ~FrameworkObject() override = default;

    void* Find(REFIID iid) override;
    void OnFinalRelease() override;

    IdRegistry ids_;
    ClassRegistry classes_;
    IdLookupProbe probe_;
    SubjectRegistry subjects_;
    MessageDispatcher dispatcher_;
    MessageFactory messageClasses_;
    ObjectTracker tracker_;
};
