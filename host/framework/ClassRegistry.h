// The class objects and services of the process, filed by host id.
//
// Registrations come from modules (and the host) while the framework is in use and are released together
// when the framework's last reference goes; services are the framework's own objects and stay for the
// library's life.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/hostsdk/Framework.h"

#include <string>
#include <unordered_map>
#include <vector>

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

    // Releases every registration (not the services) and forgets the registration log.
    void ReleaseRegistrations();
    size_t RegistrationCount() const noexcept { return registrations_.size(); }
    // The type ids of the class objects registered now, in ascending order (for HfwClassRegistryIds).
    std::vector<HostId> RegisteredIds() const;

    // The registrations made with the framework in order of the calls, one entry each: "class 0x<type
    // id>" for a class object (IClassRegistry::RegisterClassObject), "message <name>" for a message class
    // (the message factory), "test <name>" for a self-test (the host's unit-test registry, through
    // HfwNoteRegistration). Kept for the test hook HfwTestRegistrationLog.
    static void NoteRegistration(std::wstring entry);
    static const std::vector<std::wstring>& RegistrationLog() noexcept;

private:
    IUnknown* Find(HostId id) const;

    std::unordered_map<HostId, IUnknown*> registrations_;
    std::unordered_map<HostId, IUnknown*> services_;
};

// HRESULT HfwTestRegistrationLog(BSTR* text): ClassRegistry::RegistrationLog, one entry per line ending in
// "\n"; null when empty. A new BSTR that the caller frees. The log is forgotten with the framework's last
// reference.
inline constexpr char HfwTestRegistrationLogName[] = "HfwTestRegistrationLog";
using HfwTestRegistrationLogProc = HRESULT (*)(BSTR* text);

// HRESULT HfwNoteRegistration(LPCOLESTR entry): appends entry to the registration log, for the host's own
// registries outside the framework ("test <name>" from the unit-test registry). E_POINTER for null.
inline constexpr char HfwNoteRegistrationName[] = "HfwNoteRegistration";
using HfwNoteRegistrationProc = HRESULT (*)(LPCOLESTR entry);

// HRESULT HfwClassRegistryIds(HostId* ids, ULONG capacity, ULONG* count): the host's listing of the class
// registry (IClassRegistry cannot be listed): count = the number of class objects registered now; the
// first min(count, capacity) of their type ids, ascending, go to ids (may be null with capacity 0).
// S_FALSE when ids had no room for all of them.
inline constexpr char HfwClassRegistryIdsName[] = "HfwClassRegistryIds";
using HfwClassRegistryIdsProc = HRESULT (*)(HostId* ids, ULONG capacity, ULONG* count);
