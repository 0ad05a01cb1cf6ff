// The framework's message factory: message classes registered through IMessageFactory and found by
// their automation names through IFrameworkHost.
#include "tests/common/StackComObject.h"
#include "HostFixture.h"
#include "host/framework/IFrameworkHost.h"
#include "platform/hostsdk/Messages.h"

#include <deque>
#include <string>

namespace {

// A message class with an id and a name; it lives on the test's side, so only its count is watched.
class FakeMessageClass final : public StackComObject<IMsgIdMessageClassObject> {
public:
    FakeMessageClass(HostId id, std::wstring name, HRESULT nameResult = S_OK)
        : StackComObject(IID_IMsgIdMessageClassObject), id(id), name(std::move(name)), nameResult(nameResult)
    {
    }
    STDMETHODIMP GetId(HostId* out) override
    {
        *out = id;
        return S_OK;
    }
    // Three outcomes: a new string that the caller must free, null with a failure code, or null
    // with S_OK for a class without a name.
    STDMETHODIMP GetName(BSTR* out) override
    {
        *out = FAILED(nameResult) || name.empty() ? nullptr : SysAllocString(name.c_str());
        return nameResult;
    }
    STDMETHODIMP GetGroup(BSTR* out) override
    {
        *out = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetDescription(KVT::IKVTString** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // Automation is not what the factory does.
    STDMETHODIMP GetValue7(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetValue8(VARIANT_BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateMessage(LONG_PTR, DISPPARAMS*, IMessage**) override { return E_NOTIMPL; }
    STDMETHODIMP WriteMessageText(LONG_PTR, IMessage*, IAutomationTextSink*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP WriteDefinition(LONG_PTR, IAutomationTextSink*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Describe(LONG_PTR, IAutomationTextSink*, LONG) override { return E_NOTIMPL; }

    HostId id;
    std::wstring name;
    HRESULT nameResult;
};

// Each test gets a fresh host with the factory, which registers classes, and the framework host,
// which looks them up. The fake classes belong to the fixture, so their counts can be read even
// after the host has let go of them.
class MessageFactoryTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        factory = ClassObject<IMessageFactory>(CLSID_HFWFrameWork, IID_IMessageFactory);
        host = ClassObject<IFrameworkHost>(CLSID_HFWFrameWork, IID_IFrameworkHost);
        ASSERT_NE(factory, nullptr);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override { Stop(); }
    // Works more than once in a test: the pointers are cleared after their release, so a test may
    // stop the host itself, start another run and leave that one to TearDown. The interfaces go
    // first, while the host is still up.
    void Stop()
    {
        if (factory != nullptr)
            factory->Release();
        if (host != nullptr)
            host->Release();
        factory = nullptr;
        host = nullptr;
        HostFixture::TearDown();
    }

    // Adding at the end of a deque does not move its elements, so references returned earlier, and
    // the pointers the factory holds, stay valid as more classes are made.
    FakeMessageClass& Make(HostId id, std::wstring name, HRESULT nameResult = S_OK)
    {
        return classes.emplace_back(id, std::move(name), nameResult);
    }
    // The class found under name, or null; the reference the lookup returns is given back.
    IMsgIdMessageClassObject* Find(const wchar_t* name)
    {
        // Starts as a non-null value that is no message class, so a miss passes only if the lookup
        // itself writes null.
        IMsgIdMessageClassObject* found = reinterpret_cast<IMsgIdMessageClassObject*>(this);
        const HRESULT hr = host->FindMessageClass(name, &found);
        EXPECT_EQ(hr, found != nullptr ? S_OK : S_FALSE);
        if (found != nullptr)
            found->Release();
        // The pointer is still good after the release, because the object lives in classes and is
        // not destroyed by its count.
        return found;
    }

    IMessageFactory* factory = nullptr;
    IFrameworkHost* host = nullptr;
    std::deque<FakeMessageClass> classes; // outlive the host's shutdown, which releases them
};

TEST_F(MessageFactoryTest, RegisteredClassesAreFoundByNameWithoutRegardToCase)
{
    FakeMessageClass& clear = Make(0x00120000, L"ECG_ClearAnalysis");
    FakeMessageClass& analyze = Make(0x00120001, L"ECG_Analyze");
    ASSERT_EQ(factory->RegisterMessageClass(0, &analyze), S_OK);
    ASSERT_EQ(factory->RegisterMessageClass(0, &clear), S_OK);
    // A fake starts at a count of 0, so this one reference is the factory's.
    EXPECT_EQ(analyze.count, 1u);

    EXPECT_EQ(Find(L"ECG_Analyze"), &analyze);
    EXPECT_EQ(Find(L"ecg_clearanalysis"), &clear);
    EXPECT_EQ(analyze.count, 1u) << "a lookup hands out a reference of its own";
    // A missing last letter, a trailing space, an empty name and null all miss: apart from case,
    // the whole name has to match.
    for (const wchar_t* miss : {L"ECG_Analyz", L"ECG_Analyze ", L"", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(Find(miss), nullptr);
    EXPECT_EQ(host->FindMessageClass(L"ECG_Analyze", nullptr), E_POINTER);
}

TEST_F(MessageFactoryTest, ALaterClassOfTheSameNameOrIdReplacesTheEarlierOne)
{
    FakeMessageClass& first = Make(0x00120001, L"Msg");
    // A chain of two clashes: this class shares the first one's name, except for case, under a new
    // id, and the next one shares this id under a new name.
    FakeMessageClass& sameName = Make(0x00120002, L"MSG");
    FakeMessageClass& sameId = Make(0x00120002, L"Other");
    ASSERT_EQ(factory->RegisterMessageClass(0, &first), S_OK);
    // The same object again is no replacement: the answer is S_FALSE and the count stays at 1.
    EXPECT_EQ(factory->RegisterMessageClass(0, &first), S_FALSE);
    EXPECT_EQ(first.count, 1u);

    ASSERT_EQ(factory->RegisterMessageClass(0, &sameName), S_OK);
    // The class pushed out has lost the factory's reference.
    EXPECT_EQ(first.count, 0u);
    EXPECT_EQ(Find(L"msg"), &sameName);

    ASSERT_EQ(factory->RegisterMessageClass(0, &sameId), S_OK);
    EXPECT_EQ(sameName.count, 0u);
    // Replacement by id also takes the old name away, so "msg" does not lead to the new class.
    EXPECT_EQ(Find(L"msg"), nullptr);
    EXPECT_EQ(Find(L"Other"), &sameId);
}

TEST_F(MessageFactoryTest, RefusedRegistrationsKeepNothing)
{
    FakeMessageClass& broken = Make(0x00120003, L"Broken", E_OUTOFMEMORY);
    // The failure from GetName is passed on as the answer, and the count below shows that no
    // reference was kept.
    EXPECT_EQ(factory->RegisterMessageClass(0, &broken), E_OUTOFMEMORY);
    EXPECT_EQ(factory->RegisterMessageClass(0, nullptr), E_POINTER);
    EXPECT_EQ(broken.count, 0u);
    EXPECT_EQ(Find(L"Broken"), nullptr);

    FakeMessageClass& unnamed = Make(0x00120004, L"");
    EXPECT_EQ(factory->RegisterMessageClass(0, &unnamed), S_OK) << "kept, but no name finds it";
    EXPECT_EQ(Find(L""), nullptr);
}

TEST_F(MessageFactoryTest, StoppingTheHostReleasesEveryClass)
{
    FakeMessageClass& a = Make(0x00120001, L"A");
    FakeMessageClass& b = Make(0x00120002, L"B");
    factory->RegisterMessageClass(0, &a);
    factory->RegisterMessageClass(0, &b);
    Stop();
    EXPECT_EQ(a.count, 0u);
    EXPECT_EQ(b.count, 0u);

    ASSERT_EQ(StartHost(), S_OK);
    // Only the lookup interface is fetched again; factory stays null, which Stop allows for.
    host = ClassObject<IFrameworkHost>(CLSID_HFWFrameWork, IID_IFrameworkHost);
    EXPECT_EQ(Find(L"A"), nullptr) << "a new run starts without classes";
}

} // namespace
