/*
 * Holds the tests in three parallel vectors addressed by one index and runs them singly for the
 * host. RegisterTests fills the vectors through the derived class's hook, so it has to come before
 * counting, naming or running. Run leaves its outcome in passed_ and message_, where GetResult
 * reads it until the next run with a valid index.
 */
#include "module/UnitTestBase.h"

STDMETHODIMP UnitTestBase::GetCount(LONG* count)
{
    if (count == nullptr)
        return E_FAIL;
    *count = static_cast<LONG>(tests_.size());
    return S_OK;
}

STDMETHODIMP UnitTestBase::Run(LONG index)
{
    if (!IsTestIndex(index))
        return E_INVALIDARG;
    // Reset first, so that an earlier failure does not show in this run's result.
    passed_ = true;
    message_ = KVT::String();
    try {
        SetUp();
        tests_[static_cast<size_t>(index)]();
        TearDown();
    } catch (const UnitTestException& failure) {
        passed_ = false;
        message_ = failure.Message();
    }
    return S_OK;
}

STDMETHODIMP UnitTestBase::GetName(LONG index, KVT::IKVTString** name)
{
    if (name == nullptr)
        return E_POINTER;
    if (!IsTestIndex(index))
        return E_INVALIDARG;
    *name = names_[static_cast<size_t>(index)].NewReference();
    return S_OK;
}

STDMETHODIMP UnitTestBase::GetResult(VARIANT_BOOL* passed, KVT::IKVTString** message)
{
    if (passed == nullptr || message == nullptr)
        return E_POINTER;
    *passed = passed_ ? VARIANT_TRUE : VARIANT_FALSE;
    *message = message_.NewReference();
    return S_OK;
}

STDMETHODIMP UnitTestBase::RegisterTests()
{
    // AddTest appends, so a second call would list the derived class's tests twice.
    RegisterUnitTests();
    return S_OK;
}

STDMETHODIMP UnitTestBase::GetOwner(KVT::IKVTString** owner)
{
    if (owner == nullptr)
        return E_POINTER;
    // owner_ is empty until this hook has filled it.
    SetOwner();
    *owner = owner_.NewReference();
    return S_OK;
}

STDMETHODIMP UnitTestBase::GetNumber(LONG index, double* number)
{
    if (number == nullptr)
        return E_POINTER;
    if (!IsTestIndex(index))
        return E_INVALIDARG;
    *number = numbers_[static_cast<size_t>(index)];
    return S_OK;
}

void UnitTestBase::AddTest(const KVT::String& name, TestBody body, double number)
{
    // The three vectors must grow together: IsTestIndex checks only tests_, and the same index
    // then reads names_ and numbers_.
    tests_.push_back(std::move(body));
    names_.push_back(name);
    numbers_.push_back(number);
}

bool UnitTestBase::IsTestIndex(LONG index) const noexcept
{
    return index >= 0 && static_cast<size_t>(index) < tests_.size();
}
