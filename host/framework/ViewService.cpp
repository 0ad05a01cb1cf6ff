/*
 * Hands out command owners from a map keyed by class GUID, making an owner on the first request
 * and binding it again on later ones. Each request also makes the class the current owner in the
 * command item factory, if there is one, and is logged.
 */
#include "host/framework/ViewService.h"

#include "host/framework/CommandItemFactory.h"
#include "host/framework/FrameworkServices.h"

ViewService::~ViewService()
{
    for (auto& [guid, owner] : owners_)
        owner->Release();
}

void* ViewService::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IViewService)
        return static_cast<IViewService*>(this);
    return nullptr;
}

STDMETHODIMP ViewService::GetCommandOwner(REFGUID classGuid, IHFWCommandHandler* handler, IUnknown* classObject,
                                          IUnknown** owner)
{
    if (owner == nullptr)
        return E_POINTER;
    // A new GUID gets a null slot, which marks its owner as still to be made.
    CommandOwner*& slot = owners_[classGuid];
    if (slot == nullptr) {
        slot = new CommandOwner(classGuid);
        slot->AddRef(); // the service's own
    }
    slot->Bind(handler, classObject);
    // The class registers its commands next: their items belong to this owner.
    if (CommandItemFactory* items = FrameworkServices().commandItems)
        items->SetOwner(classGuid);
    // The caller's reference, separate from the one the destructor releases.
    slot->AddRef();
    *owner = static_cast<IHFWCommandHandler*>(slot);
    calls_.push_back({classGuid, handler, classObject, *owner});
    return S_OK;
}

CommandOwner* ViewService::OwnerOf(const GUID& classGuid) const
{
    const auto it = owners_.find(classGuid);
    return it == owners_.end() ? nullptr : it->second;
}
