#include "host/app/HostPrintService.h"

void* HostPrintService::Find(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_IHostPrintService ? static_cast<IHostPrintService*>(this) : nullptr;
}

STDMETHODIMP HostPrintService::Print(IHFWPrintout* /*printout*/, LONG /*flags*/) { return E_NOTIMPL; }

STDMETHODIMP HostPrintService::PrintPreview(IHFWPrintout* /*printout*/) { return E_NOTIMPL; }

STDMETHODIMP HostPrintService::CanPrint(VARIANT_BOOL* canPrint)
{
    if (canPrint == nullptr)
        return E_POINTER;
    *canPrint = VARIANT_FALSE;
    return S_OK;
}
