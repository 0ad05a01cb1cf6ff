// The analysis manager of one document (IAnalysisManager), reached through the inner document's service
// container. It records what its clients tell it and raises its requests (clear, analyse, report the
// range) to the document through the host object's subject.
//
// Its record, one line per fact, in order of arrival (clients are listed first):
//   client 1 "Cardivue" "Cardivue"
//   persist 1 kind 0 loaded 1
//   results 1
//   range 1 value 0 from 0/0 to 650000/0          (position/block)
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/AnalysisManager.h"

#include <map>
#include <string>
#include <vector>

class HostAnalysisManager final : public HostObject<IAnalysisManager> {
public:
    struct Client {
        LONG id = 0;
        std::wstring name;
        std::wstring caption;
        bool inUse = true;
    };
    struct PersistObject {
        LONG client = 0;
        LONG kind = 0;
        // Not counted: a persistence object is a part of its client's document, which is destroyed
        // before the manager (the manager belongs to the document's inner half). Counting it would
        // release a dead object when the manager goes.
        IPersistStreamInit* object = nullptr;
        bool loaded = false;
    };
    struct Range {
        LONG client = 0;
        LONG value = 0;
        LONG firstPosition = 0;
        LONG firstBlock = 0;
        LONG lastPosition = 0;
        LONG lastBlock = 0;
    };

    // hostObject: the object whose subject hears the requests (no reference: it outlives the manager's
    // use through its inner document, which calls Detach when it goes).
    explicit HostAnalysisManager(IUnknown* hostObject);

    STDMETHODIMP RegisterClient(KVT::IKVTString* name, KVT::IKVTString* caption, LONG* clientId) override;
    // E_INVALIDARG for a client id never handed out.
    STDMETHODIMP ResultsChanged(LONG clientId) override;
    STDMETHODIMP RegisterPersistObject(LONG clientId, LONG kind, IPersistStreamInit* object,
                                       VARIANT_BOOL loaded) override;
    STDMETHODIMP IsClientInUse(LONG clientId, VARIANT_BOOL* inUse) override;
    STDMETHODIMP ReportRange(LONG clientId, LONG value, LONG firstPosition, LONG firstBlock, LONG lastPosition,
                             LONG lastBlock) override;

    // --- host side ---
    // What IsClientInUse answers for the client (true until set). E_INVALIDARG for an unknown client.
    HRESULT SetClientInUse(LONG clientId, bool inUse);
    // Raises request n (AnalysisManagerEvent: 5 clear, 6 analyse, 7 range) with the payload words to the
    // document. E_FAIL when the host object has no subject or is gone, E_INVALIDARG for another n; an
    // observer's exception reaches the caller.
    HRESULT Request(HostId n, const std::vector<LONG_PTR>& words);
    void Detach() noexcept { hostObject_ = nullptr; }

    const std::vector<Client>& Clients() const noexcept { return clients_; }
    const std::vector<PersistObject>& PersistObjects() const noexcept { return persistObjects_; }
    const std::vector<LONG>& ResultsChangedCalls() const noexcept { return resultsChanged_; }
    const std::vector<Range>& Ranges() const noexcept { return ranges_; }
    // The record (see above).
    std::wstring Text() const;

    // Whether manager is a live HostAnalysisManager (for test hooks handed an interface pointer).
    static HostAnalysisManager* FromInterface(IUnknown* manager);

private:
    ~HostAnalysisManager() override;
    void* Find(REFIID iid) override;
    Client* FindClient(LONG clientId);

    IUnknown* hostObject_;
    std::vector<Client> clients_;
    std::vector<PersistObject> persistObjects_;
    std::vector<LONG> resultsChanged_;
    std::vector<Range> ranges_;
    std::vector<std::wstring> events_; // the record after the client lines
};
