// The record of module objects made and destroyed (HFW_OBJECT_CREATED, HFW_OBJECT_DESTROYED).
//
// An object is known by the address of its IObjInfo. Its name is read once, when it is made: at its
// destruction the object may be half taken apart, so it is not called then. No references are held.
#pragma once

#include "platform/hostsdk/Framework.h"

#include <string>
#include <unordered_map>
#include <vector>

struct TrackedEvent {
    HostId eventId;
    const void* object;
    std::wstring name;
};

class ObjectTracker {
public:
    // Records the event. E_INVALIDARG for another event id, E_POINTER for a null object. S_FALSE for a
    // creation of an object that is alive already or a destruction of one that is not (recorded all the
    // same, with the name known or empty).
    HRESULT Track(HostId eventId, IObjInfo* object);

    const std::vector<TrackedEvent>& Events() const noexcept { return events_; }
    // Objects made and not yet destroyed.
    size_t LiveCount() const noexcept { return live_.size(); }
    void Clear();

private:
    std::vector<TrackedEvent> events_;
    std::unordered_map<const void*, std::wstring> live_;
};
