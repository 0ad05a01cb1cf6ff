// Subjects, observers, command handlers and the subject registry.
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

struct IObserver;

// Something that raises events to its observers.
struct ISubject : public IUnknown {
    STDMETHOD(Raise)(HostId eventId, const HFWParameterBlock* params) PURE;
    STDMETHOD(SetValue1)(LONG_PTR value) PURE;
    STDMETHOD(SetValue2)(LONG_PTR value) PURE;
    STDMETHOD(Attach)(IObserver* observer, HostId eventId, LONG_PTR value) PURE;
};

// Hears events of the subjects it is attached to.
struct IObserver : public IUnknown {
    // Attaches itself to subject for the events it handles. S_OK; S_FALSE when it no longer can.
    STDMETHOD(Subscribe)(ISubject* subject) PURE;
    STDMETHOD(Notify)(ISubject* source, HostId eventId, LONG_PTR value, const HFWParameterBlock* params) PURE;
};

// The host's command-state object handed to a command's enabler.
struct ICommandUI : public IUnknown {
    STDMETHOD(SetText)(KVT::IKVTString* text) PURE;
    STDMETHOD(Enable)(VARIANT_BOOL enable) PURE;
    STDMETHOD(SetCheck)(LONG state, LONG mask) PURE;
};

// Runs and states menu and toolbar commands. Each answers S_OK when handled, S_FALSE when not.
struct IHFWCommandHandler : public IUnknown {
    STDMETHOD(Execute)(HostId commandId) PURE;
    STDMETHOD(Update)(HostId commandId, ICommandUI* state) PURE;
    STDMETHOD(Dispatch)(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2) PURE;
};

// Keeps the observers of every subject of the process.
struct ISubjectRegistry : public IUnknown {
    STDMETHOD(SetValue1)(ISubject* subject, LONG_PTR value) PURE;
    STDMETHOD(SetValue2)(ISubject* subject, LONG_PTR value) PURE;
    // Raises eventId to the observers attached to subject for it.
    STDMETHOD(Raise)(ISubject* subject, HostId eventId, const HFWParameterBlock* params) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    STDMETHOD(Attach)(ISubject* subject, IObserver* observer, HostId eventId, LONG_PTR value) PURE;
    // Forgets subject and its observers.
    STDMETHOD(RemoveSubject)(ISubject* subject) PURE;
    // Detaches observer from every subject.
    STDMETHOD(DetachObserver)(IObserver* observer) PURE;
};
