/*
 * Reaches the analysis manager from a host object through its document and that document's service
 * container, giving up at the first step that fails.
 */
#include "document/AnalysisClientBase.h"

namespace AnalysisManager {

HRESULT FindAnalysisManager(IUnknown* inner, IAnalysisManager** manager)
{
    if (manager == nullptr)
        return E_POINTER;
    *manager = nullptr;
    if (inner == nullptr)
        return E_POINTER;
    void* found = nullptr;
    if (FAILED(inner->QueryInterface(IID_IHostDocument, &found)) || found == nullptr)
        return E_FAIL;
    KVT::COMPtr<IHostDocument> document;
    // Attach takes over QueryInterface's reference without adding one, so each later return
    // releases it once.
    document.Attach(static_cast<IHostDocument*>(found));
    KVT::COMPtr<IHostServiceContainer> container;
    if (FAILED(document->GetServiceContainer(container.ReleaseAndGetAddressOf())) || !container)
        return E_FAIL;
    KVT::COMPtr<IUnknown> service;
    if (FAILED(container->GetService(GetHostEventSetId() << 16, 0, service.ReleaseAndGetAddressOf())) || !service)
        return E_FAIL;
    found = nullptr;
    if (FAILED(service->QueryInterface(IID_IAnalysisManager, &found)) || found == nullptr)
        return E_FAIL;
    *manager = static_cast<IAnalysisManager*>(found);
    // The last QueryInterface's reference passes to the caller, who must release it.
    return S_OK;
}

} // namespace AnalysisManager
