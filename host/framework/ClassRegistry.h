// The class objects and services of the process, filed by host id.
//
// Registrations come from modules (and the host) while the framework is in use and are released together
// when the framework's last reference goes; services are the framework's own objects and stay for the
// library's life.
#pragma once

#include "platform/hostsdk/Framework.h"

#include <unordered_map>

class ClassRegistry {
public:
    ClassRegistry() = default;
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;
    ~ClassRegistry();

    // Files classObject under its type id (one reference kept), replacing an earlier registration.
    // E_POINTER for null; a failing GetTypeId is answered and nothing is filed.
    HRESULT Register(IHFWClassObject* classObject);
    // Files a framework service under id for the library's life (one reference kept).
    void AddService(HostId id, IUnknown* service);

    // The object filed under id (registrations first, then services) asked for iid.
    // REGDB_E_CLASSNOTREG and null when there is none.
    HRESULT GetObject(HostId id, REFIID iid, void** out) const;
    // IClassFactory::CreateInstance of the object filed under id. REGDB_E_CLASSNOTREG when there is none,
    // E_NOINTERFACE when it has no IClassFactory.
    HRESULT CreateInstance(HostId id, IUnknown* outer, REFIID iid, void** out) const;

    // Releases every registration (not the services).
    void ReleaseRegistrations();
    size_t RegistrationCount() const noexcept { return registrations_.size(); }

private:
    IUnknown* Find(HostId id) const;

    std::unordered_map<HostId, IUnknown*> registrations_;
    std::unordered_map<HostId, IUnknown*> services_;
};
