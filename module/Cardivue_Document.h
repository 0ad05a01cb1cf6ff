// The module's self-test object, registered with the host's unit-test registry.
#pragma once

#include "module/UnitTestBase.h"

namespace Cardivue {

class Cardivue_Document final : public UnitTestBase {
public:
    Cardivue_Document() = default;

protected:
    void RegisterUnitTests() override;
    void SetOwner() override;

private:
    ~Cardivue_Document() override = default;

    // The calculation checks run inside the host's own test run; nothing to check from the module yet.
    void TestCalculations() {}
};

} // namespace Cardivue
