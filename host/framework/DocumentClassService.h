// The document-class service (HostServiceId::DocumentClass): makes the host's inner class object of each
// module document class and remembers every request.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Services.h"

#include <vector>

// One CreateInnerClass request: the arguments as given and the inner object answered.
struct DocumentClassServiceCall {
    const void* outer;
    LONG innerFlag;
    const void* inner;
};

class DocumentClassService final : public HostObject<IDocumentClassService> {
public:
    DocumentClassService() = default;

    // *inner is the new inner class object's own IUnknown, aggregated by outer (one reference for the
    // caller). E_POINTER for a null out.
    STDMETHODIMP CreateInnerClass(IUnknown** inner, ICustomDocClass* outer, LONG innerFlag) override;

    const std::vector<DocumentClassServiceCall>& Calls() const noexcept { return calls_; }
    void ClearCalls() noexcept { calls_.clear(); }

private:
    ~DocumentClassService() override = default;
    void* Find(REFIID iid) override;

    std::vector<DocumentClassServiceCall> calls_;
};
