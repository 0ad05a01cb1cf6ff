/*
 * Counts the notifications it receives, ignores the value passed and answers each with S_OK.
 */
#include "host/framework/CopyHostService.h"

STDMETHODIMP CopyHostService::BeforeCopy(LONG /*value*/)
{
    ++calls_;
    return S_OK;
}

void* CopyHostService::Find(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_ICopyHostService ? static_cast<ICopyHostService*>(this) : nullptr;
}
