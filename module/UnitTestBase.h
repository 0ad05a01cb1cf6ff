// Self-test objects that the module registers with the host's unit-test registry.
//
// UnitTestBase keeps a list of named tests, each with a number the host reads, and runs one of them on
// request between SetUp and TearDown. A test fails by throwing UnitTestException; the host reads the outcome
// of the last run with GetResult.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "core/String.h"
#include "platform/hostsdk/UnitTest.h"

#include <exception>
#include <functional>
#include <vector>

KVT_INTERFACE_ID(IUnitTest, IID_IUnitTest);

// Thrown by a test body, SetUp or TearDown to fail the test with a message.
class UnitTestException : public std::exception {
public:
    explicit UnitTestException(const KVT::String& message) : message_(message) {}
    const char* what() const noexcept override { return "unit test failed"; }
    const KVT::String& Message() const noexcept { return message_; }

private:
    KVT::String message_;
};

// Interlocked count from 0; deletes itself when the last reference goes.
class UnitTestBase : public SimpleUnknownImp1<IUnitTest> {
public:
    using TestBody = std::function<void()>;

    // IUnitTest. An index outside the tests answers E_INVALIDARG and nothing is run or written; a null out
    // answers E_FAIL for GetCount, E_POINTER elsewhere.
    STDMETHODIMP GetCount(LONG* count) override;
    // Answers S_OK whether the test passed or not; exceptions other than UnitTestException pass through.
    STDMETHODIMP Run(LONG index) override;
    STDMETHODIMP GetName(LONG index, KVT::IKVTString** name) override;
    STDMETHODIMP GetResult(VARIANT_BOOL* passed, KVT::IKVTString** message) override;
    STDMETHODIMP RegisterTests() final;
    STDMETHODIMP GetOwner(KVT::IKVTString** owner) final;
    STDMETHODIMP GetNumber(LONG index, double* number) override;

protected:
    UnitTestBase() = default;
    ~UnitTestBase() override = default;

    // Adds the derived class's tests (AddTest); called by the interface's RegisterTests.
    virtual void RegisterUnitTests() = 0;
    // Sets the owner's contact address (SetOwnerText); called by GetOwner before it answers.
    virtual void SetOwner() = 0;
    virtual void SetUp() {}
    virtual void TearDown() {}

    void AddTest(const KVT::String& name, TestBody body, double number);
    void SetOwnerText(const KVT::String& owner) { owner_ = owner; }

private:
    bool IsTestIndex(LONG index) const noexcept;

    std::vector<TestBody> tests_;
    std::vector<KVT::String> names_;
    std::vector<double> numbers_;
    bool passed_ = true;
    KVT::String message_;
    KVT::String owner_;
};
