// The document's side of the host's analysis manager: registration of the module and its persistence
// object, the range report, the manager's clear and analyse requests, and the notice that results changed.
//
// Document provides: InnerDocument(), GetPersistObject(kind, format, value, object), settingsLoaded,
// attachedToHost, analysedRange, currentAverage, ClearAnalysis() and ReanalyseOrClear().
#pragma once

#include "core/COMPtr.h"
#include "core/String.h"
#include "hostframework/HostId.h"
#include "platform/hostsdk/AnalysisManager.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/win32/Library.h"

#include <cstdint>

namespace AnalysisManager {

// The manager of the document whose inner document is inner, with a reference for the caller. E_POINTER
// without an inner document; E_FAIL when it has no service container or the container no manager.
HRESULT FindAnalysisManager(IUnknown* inner, IAnalysisManager** manager);

template <class Document>
class AnalysisClientBase {
public:
    // Finds the manager and registers with it: the client with its name and caption, then the
    // persistence objects of kinds 0 and 1 the document hands out. True when a registration succeeded.
    virtual bool Register()
    {
        KVT::COMPtr<IAnalysisManager> found;
        if (FAILED(FindAnalysisManager(Self().InnerDocument(), found.ReleaseAndGetAddressOf())) || !found)
            return false;
        manager_ = found;
        static const KVT::String caption(platform::ThisModuleHandle(), 119, false);
        const KVT::String name(L"Cardivue");
        LONG id = -1;
        if (FAILED(manager_->RegisterClient(name.GetInterface(), caption.GetInterface(), &id)))
            return false;
        clientId_ = id;
        for (LONG kind : {0, 1}) {
            KVT::COMPtr<IUnknown> object;
            LONG value = 0;
            if (Self().GetPersistObject(kind, 2, &value, object.ReleaseAndGetAddressOf()) != S_OK || !object)
                continue;
            void* persist = nullptr;
            if (FAILED(object->QueryInterface(IID_IPersistStreamInit, &persist)) || persist == nullptr)
                continue;
            KVT::COMPtr<IPersistStreamInit> held;
            held.Attach(static_cast<IPersistStreamInit*>(persist));
            const bool loaded = kind == 0 && Self().settingsLoaded;
            manager_->RegisterPersistObject(clientId_, kind, held.Get(), loaded ? VARIANT_TRUE : VARIANT_FALSE);
        }
        return true;
    }

    // Reports the analysed range once the document has something the host keeps.
    virtual void ReportAnalysedRange(LONG value)
    {
        if (!manager_ || !(Self().attachedToHost || Self().settingsLoaded))
            return;
        const auto& range = Self().analysedRange;
        manager_->ReportRange(clientId_, value, range.firstPosition, range.firstBlock, range.lastPosition,
                              range.lastBlock);
    }

    // The manager asks for the results to be cleared.
    virtual void OnClearRequest()
    {
        if (!ObeysRequests())
            return;
        Self().currentAverage = 0;
        Self().ClearAnalysis();
    }

    // The manager asks for the analysis to be redone.
    virtual void OnAnalyseRequest()
    {
        if (ObeysRequests())
            Self().ReanalyseOrClear();
    }

    // Tells the manager that the results changed, when it has this client in use.
    void NotifyAnalysisManager()
    {
        if (manager_ && IsClientInUse())
            manager_->ResultsChanged(clientId_);
    }

    IAnalysisManager* Manager() const noexcept { return manager_.Get(); }
    int32_t ClientId() const noexcept { return clientId_; }

protected:
    AnalysisClientBase() = default;
    AnalysisClientBase(const AnalysisClientBase&) = delete;
    AnalysisClientBase& operator=(const AnalysisClientBase&) = delete;
    virtual ~AnalysisClientBase() = default;

    // Drops the manager (the document leaves the host).
    void ReleaseManager() noexcept { manager_.Reset(); }

private:
    Document& Self() noexcept { return static_cast<Document&>(*this); }

    bool IsClientInUse()
    {
        VARIANT_BOOL inUse = VARIANT_FALSE;
        return SUCCEEDED(manager_->IsClientInUse(clientId_, &inUse)) && inUse != VARIANT_FALSE;
    }
    bool ObeysRequests() { return manager_ && (Self().attachedToHost || Self().settingsLoaded) && IsClientInUse(); }

    KVT::COMPtr<IAnalysisManager> manager_;
    int32_t clientId_ = -1;
};

} // namespace AnalysisManager
