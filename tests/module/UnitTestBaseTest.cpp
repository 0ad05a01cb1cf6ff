// The self-test object the module registers, and the base it is built on.
#include "module/Cardivue_Document.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Drives self-test objects through the IUnitTest methods the host uses: RegisterTests fills the
// list, Run executes one entry by index, and GetResult reports the outcome of the last run. The
// first group checks the module's own object, with its single test, its refusals and its
// interfaces. The second uses ScriptedTest, whose entries pass, fail and break on purpose, to pin
// down how UnitTestBase orders set-up, body and tear-down and which exceptions it turns into
// results. Held keeps the objects alive, and ResultOf reads an outcome.
std::wstring Text(KVT::IKVTString* text)
{
    KVT::String s;
    s.Adopt(text);
    return s.c_str();
}

// Holds one reference to a new self-test object for the test's life.
template <class T>
class Held {
public:
    Held() : object_(new T) { object_->AddRef(); }
    ~Held() { object_->Release(); }
    // A copy would release the same single reference a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return object_; }
    T* get() const { return object_; }

private:
    T* object_;
};

struct Result {
    bool passed;
    std::wstring message;
};

Result ResultOf(IUnitTest* test)
{
    // 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so the check below catches a GetResult
    // that leaves the value alone or writes a plain C++ true.
    VARIANT_BOOL passed = 1;
    KVT::IKVTString* message = nullptr;
    EXPECT_EQ(test->GetResult(&passed, &message), S_OK);
    EXPECT_TRUE(passed == VARIANT_TRUE || passed == VARIANT_FALSE) << passed;
    return {passed == VARIANT_TRUE, Text(message)};
}

TEST(CardivueDocumentTest, HasNoTestsUntilTheHostAsksForThem)
{
    Held<Cardivue::Cardivue_Document> test;
    LONG count = -1;
    ASSERT_EQ(test->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    // Before registration the list is empty, so even index 0 is out of range.
    EXPECT_EQ(test->Run(0), E_INVALIDARG);

    ASSERT_EQ(test->RegisterTests(), S_OK);
    ASSERT_EQ(test->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

TEST(CardivueDocumentTest, AnswersItsOneTestThroughEverySlot)
{
    Held<Cardivue::Cardivue_Document> test;
    ASSERT_EQ(test->RegisterTests(), S_OK);

    KVT::IKVTString* name = nullptr;
    ASSERT_EQ(test->GetName(0, &name), S_OK);
    EXPECT_EQ(Text(name), L"Cardivue_Document::TestCalculations");
    double number = 0;
    ASSERT_EQ(test->GetNumber(0, &number), S_OK);
    EXPECT_EQ(number, 60.0);
    KVT::IKVTString* owner = nullptr;
    ASSERT_EQ(test->GetOwner(&owner), S_OK);
    EXPECT_EQ(Text(owner), L"ecg-module@cardivue.invalid");

    // An object that has not run yet already reports a pass with an empty message. A passing
    // result alone is therefore no proof that a test ran.
    Result before = ResultOf(test.get());
    EXPECT_TRUE(before.passed);
    EXPECT_EQ(before.message, L"");
    ASSERT_EQ(test->Run(0), S_OK);
    Result after = ResultOf(test.get());
    EXPECT_TRUE(after.passed);
    EXPECT_EQ(after.message, L"");
}

TEST(CardivueDocumentTest, RefusesIndexesOutsideItsTestsAndNullOuts)
{
    Held<Cardivue::Cardivue_Document> test;
    ASSERT_EQ(test->RegisterTests(), S_OK);
    // One below the range, the first index past the single test, and the largest LONG.
    for (LONG index : {-1, 1, 0x7FFFFFFF}) {
        SCOPED_TRACE(index);
        KVT::IKVTString* name = nullptr;
        // A refused call must leave the number as it was, and -5 is a value the test does not
        // otherwise have.
        double number = -5;
        EXPECT_EQ(test->Run(index), E_INVALIDARG);
        EXPECT_EQ(test->GetName(index, &name), E_INVALIDARG);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(test->GetNumber(index, &number), E_INVALIDARG);
        EXPECT_EQ(number, -5);
    }
    // GetCount answers a null out pointer with E_FAIL, the other three with E_POINTER.
    EXPECT_EQ(test->GetCount(nullptr), E_FAIL);
    EXPECT_EQ(test->GetName(0, nullptr), E_POINTER);
    EXPECT_EQ(test->GetNumber(0, nullptr), E_POINTER);
    EXPECT_EQ(test->GetOwner(nullptr), E_POINTER);
}

TEST(CardivueDocumentTest, AnswersOnlyItsOwnInterfaces)
{
    Held<Cardivue::Cardivue_Document> test;
    const IID other = "{00000000-1111-2222-3333-444444444444}"_guid;
    struct Case {
        const IID* iid;
        HRESULT result;
    };
    for (Case c : {Case{&IID_IUnknown, S_OK}, Case{&IID_IUnitTest, S_OK}, Case{&IID_IUnitTestRegistry, E_NOINTERFACE},
                   Case{&other, E_NOINTERFACE}}) {
        // Starts non-null, so a refused query must have cleared it.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(test->QueryInterface(*c.iid, &out), c.result);
        if (c.result == S_OK) {
            // IUnknown and IUnitTest must both give this one address. The Release then returns the
            // reference the query added.
            EXPECT_EQ(out, static_cast<IUnitTest*>(test.get()));
            test->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
}

// A self-test object with tests that pass, fail and break, recording the order of its calls.
class ScriptedTest final : public UnitTestBase {
public:
    std::vector<std::string> calls;
    // Set by a test to make SetUp throw after it has recorded its call.
    bool failSetUp = false;

protected:
    void RegisterUnitTests() override
    {
        // The order of registration gives the indexes the tests below use: 0 passes, 1 fails, 2
        // breaks.
        AddTest(L"passes", [this] { calls.push_back("passes"); }, 1.0);
        AddTest(L"fails", [this] {
            calls.push_back("fails");
            throw UnitTestException(L"value out of range");
        }, 2.5);
        AddTest(L"breaks", [] { throw std::runtime_error("not a test failure"); }, 3.0);
    }
    void SetOwner() override { SetOwnerText(L"someone@example.invalid"); }
    void SetUp() override
    {
        calls.push_back("set up");
        if (failSetUp)
            throw UnitTestException(L"no fixture");
    }
    void TearDown() override { calls.push_back("tear down"); }
};

class UnitTestBaseTest : public ::testing::Test {
protected:
    // Registers the three scripted tests before each case. This is the fixture's own SetUp, not
    // the one ScriptedTest records.
    void SetUp() override { ASSERT_EQ(test->RegisterTests(), S_OK); }
    Held<ScriptedTest> test;
};

TEST_F(UnitTestBaseTest, RunsTheBodyBetweenSetUpAndTearDown)
{
    ASSERT_EQ(test->Run(0), S_OK);
    EXPECT_EQ(test->calls, (std::vector<std::string>{"set up", "passes", "tear down"}));
    double number = 0;
    ASSERT_EQ(test->GetNumber(1, &number), S_OK);
    EXPECT_EQ(number, 2.5);
}

TEST_F(UnitTestBaseTest, AFailureIsReportedByTheResultAndResetByTheNextRun)
{
    // Run answers S_OK although the test fails: the status says that the test was run, and
    // GetResult says how it ended.
    ASSERT_EQ(test->Run(1), S_OK);
    Result failed = ResultOf(test.get());
    EXPECT_FALSE(failed.passed);
    EXPECT_EQ(failed.message, L"value out of range");
    // The tear-down is skipped when the body throws.
    EXPECT_EQ(test->calls, (std::vector<std::string>{"set up", "fails"}));

    // An index outside the tests runs nothing and leaves the last outcome.
    EXPECT_EQ(test->Run(3), E_INVALIDARG);
    EXPECT_FALSE(ResultOf(test.get()).passed);

    ASSERT_EQ(test->Run(0), S_OK);
    Result passed = ResultOf(test.get());
    EXPECT_TRUE(passed.passed);
    EXPECT_EQ(passed.message, L"");
}

TEST_F(UnitTestBaseTest, AFailingSetUpFailsTheTestWithoutRunningIt)
{
    test->failSetUp = true;
    ASSERT_EQ(test->Run(0), S_OK);
    // A throwing set-up skips both the body and the tear-down, yet Run still answers S_OK.
    EXPECT_EQ(test->calls, (std::vector<std::string>{"set up"}));
    Result failed = ResultOf(test.get());
    EXPECT_FALSE(failed.passed);
    EXPECT_EQ(failed.message, L"no fixture");
}

TEST_F(UnitTestBaseTest, OtherExceptionsReachTheCaller)
{
    // Only a UnitTestException becomes a failed result here. The runtime_error of the third test
    // leaves Run and has to be handled by its caller.
    EXPECT_THROW(test->Run(2), std::runtime_error);
}

} // namespace
