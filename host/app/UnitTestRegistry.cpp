#include "host/app/UnitTestRegistry.h"

#include <utility>

void* UnitTestRegistry::Find(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_IUnitTestRegistry ? static_cast<IUnitTestRegistry*>(this) : nullptr;
}

STDMETHODIMP UnitTestRegistry::RegisterTest(IUnitTest* test)
{
    if (test == nullptr)
        return E_POINTER;
    test->AddRef();
    tests_.push_back(test);
    return S_OK;
}

void UnitTestRegistry::Clear()
{
    // Taken out first: a test's destructor may register or look at the registry.
    auto tests = std::exchange(tests_, {});
    for (auto it = tests.rbegin(); it != tests.rend(); ++it)
        (*it)->Release();
}
