// The host's print service. There is no printing yet: it cannot print, and print requests answer
// E_NOTIMPL.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/HostApplication.h"

class HostPrintService final : public HostObject<IHostPrintService> {
public:
    STDMETHODIMP Print(IHFWPrintout* printout, LONG flags) override;
    STDMETHODIMP PrintPreview(IHFWPrintout* printout) override;
    STDMETHODIMP CanPrint(VARIANT_BOOL* canPrint) override;
    STDMETHODIMP PrintRequested() override { return E_NOTIMPL; }

private:
    void* Find(REFIID iid) override;
};
