/*
 * Forwards each command call to the handler set by Bind and returns its result unchanged. With no
 * handler the answer is S_FALSE, which is a success code, so callers must compare against it and
 * not test with FAILED.
 */
#include "host/framework/CommandOwner.h"

void* CommandOwner::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IHFWCommandHandler)
        return static_cast<IHFWCommandHandler*>(this);
    return nullptr;
}

STDMETHODIMP CommandOwner::Execute(HostId commandId)
{
    return handler_ != nullptr ? handler_->Execute(commandId) : S_FALSE;
}

STDMETHODIMP CommandOwner::Update(HostId commandId, ICommandUI* state)
{
    return handler_ != nullptr ? handler_->Update(commandId, state) : S_FALSE;
}

STDMETHODIMP CommandOwner::Dispatch(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2)
{
    return handler_ != nullptr ? handler_->Dispatch(commandId, kind, value1, value2) : S_FALSE;
}
