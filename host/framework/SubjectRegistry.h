// The observers of every subject of the process, filed by subject and event id.
//
// Observers are held with one reference per attachment; subjects are held by address only (a subject
// removes itself when it goes). Raising an event notifies the observers attached for it in the order they
// were attached. An observer detached while an event is being raised (by an earlier observer of the same
// event, or by itself) is not notified afterwards; one attached meanwhile hears the next event only.
#pragma once

#include "platform/hostsdk/Events.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class SubjectRegistry {
public:
    SubjectRegistry() = default;
    SubjectRegistry(const SubjectRegistry&) = delete;
    SubjectRegistry& operator=(const SubjectRegistry&) = delete;
    // Attachments left at unload belong to modules that may be gone already: nothing is released.
    ~SubjectRegistry() = default;

    // Attaches observer to subject for eventId; value is passed to its Notify. S_FALSE (nothing added)
    // when the observer is attached to the subject for that event already. E_POINTER for null arguments.
    HRESULT Attach(ISubject* subject, IObserver* observer, HostId eventId, LONG_PTR value);
    // Notifies the observers of subject attached for eventId. S_FALSE when there were none; E_POINTER for
    // a null subject. An observer's exception ends the raise and reaches the caller.
    HRESULT Raise(ISubject* subject, HostId eventId, const HFWParameterBlock* params);
    // Keeps the subject's two values (index 0 or 1). E_POINTER for a null subject.
    HRESULT SetValue(ISubject* subject, int index, LONG_PTR value);
    // Forgets subject and releases its observers. S_FALSE when it was not known.
    HRESULT RemoveSubject(ISubject* subject);
    // Detaches observer from every subject. S_FALSE when it was attached nowhere.
    HRESULT DetachObserver(IObserver* observer);
    // Forgets every subject and releases every observer.
    void Clear();

    // Attachments of subject (all events).
    size_t ObserverCount(ISubject* subject) const;
    // A value kept by SetValue (0 when none was).
    LONG_PTR Value(ISubject* subject, int index) const;

private:
    struct Attachment {
        uint64_t serial;
        IObserver* observer;
        HostId eventId;
        LONG_PTR value;
    };
    struct Subject {
        std::vector<Attachment> attachments;
        LONG_PTR values[2] = {};
    };

    bool IsAttached(ISubject* subject, uint64_t serial) const;
    static void ReleaseAll(const std::vector<Attachment>& attachments);

    std::unordered_map<ISubject*, Subject> subjects_;
    uint64_t nextSerial_ = 1;
};
