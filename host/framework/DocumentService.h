// The document service (HostServiceId::Document): makes the host's inner document of each module document
// and remembers every request.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Services.h"

#include <vector>

// One CreateInnerDocument request: the arguments as given and the inner object answered.
struct DocumentServiceCall {
    const void* documentClass;
    const void* hostObject;
    const void* document;
    ULONG flags;
    const void* inner;
};

class DocumentService final : public HostObject<IDocumentService> {
public:
    DocumentService() = default;

    // *inner is the new inner document's own IUnknown, aggregated by document (one reference for the
    // caller; the inner document's interfaces count on document). E_POINTER for a null out.
    STDMETHODIMP CreateInnerDocument(ICustomDocClass* documentClass, IUnknown* hostObject,
                                     ICustomDocument2* document, ULONG flags, IUnknown** inner) override;

    const std::vector<DocumentServiceCall>& Calls() const noexcept { return calls_; }
    void ClearCalls() noexcept { calls_.clear(); }

private:
    ~DocumentService() override = default;
    void* Find(REFIID iid) override;

    std::vector<DocumentServiceCall> calls_;
};
