// The view service (HostServiceId::View): the command owners of document and view classes.
//
// Each class GUID has one command owner for the library's life; a later request for the same class binds
// the owner to the new handler and class object and hands out the same owner.
#pragma once

#include "host/framework/CommandOwner.h"
#include "platform/hostsdk/Services.h"

#include <unordered_map>
#include <vector>

struct ViewServiceCall {
    GUID classGuid;
    const void* handler;
    const void* classObject;
    const void* owner;
};

class ViewService final : public HostObject<IViewService> {
public:
    ViewService() = default;

    // *owner is the class's command owner (IHFWCommandHandler) with one reference for the caller.
    STDMETHODIMP GetCommandOwner(REFGUID classGuid, IHFWCommandHandler* handler, IUnknown* classObject,
                                 IUnknown** owner) override;

    // The owner of classGuid (no reference), or null when none was asked for.
    CommandOwner* OwnerOf(const GUID& classGuid) const;
    const std::vector<ViewServiceCall>& Calls() const noexcept { return calls_; }
    void ClearCalls() noexcept { calls_.clear(); }

private:
    ~ViewService() override;
    void* Find(REFIID iid) override;

    std::unordered_map<GUID, CommandOwner*> owners_;
    std::vector<ViewServiceCall> calls_;
};
