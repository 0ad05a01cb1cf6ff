// The debug name of a module object as the host's object tracker sees it (IObjInfo).
//
// It is a part of its owner: QueryInterface, AddRef and Release go to the owner, and ReportTo tells the
// host's tracker that the owner was made or destroyed.
#pragma once

#include "core/String.h"
#include "platform/hostsdk/Framework.h"

class COMDebugClass : public IObjInfo {
public:
    explicit COMDebugClass(IUnknown* owner) noexcept : owner_(owner) {}
    virtual ~COMDebugClass() = default;
    COMDebugClass(const COMDebugClass&) = delete;
    COMDebugClass& operator=(const COMDebugClass&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }

    // The text of ObjectName as a new BSTR.
    STDMETHODIMP GetName(BSTR* name) override;

    // The name the tracker shows.
    virtual KVT::String ObjectName() const { return KVT::String(L"Unamed object"); }

    // Tells the host's object tracker (HFW_OBJECT_CREATED or HFW_OBJECT_DESTROYED), when there is one.
    void ReportTo(HostId eventId);

private:
    IUnknown* owner_;
};
