// The host's unit-test registry (CLSID_UnitTestRegistry): keeps the self-test objects that modules
// register, in order of registration, for the host to run.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/UnitTest.h"

#include <vector>

class UnitTestRegistry final : public HostObject<IUnitTestRegistry> {
public:
    STDMETHODIMP RegisterTest(IUnitTest* test) override;

    // The registered tests; the registry holds one reference to each.
    const std::vector<IUnitTest*>& Tests() const noexcept { return tests_; }
    // Releases every registered test, newest first.
    void Clear();

private:
    ~UnitTestRegistry() override { Clear(); }
    void* Find(REFIID iid) override;

    std::vector<IUnitTest*> tests_;
};
