// The framework's class registry through IClassRegistry of the running host.
#include "HostFixture.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Services.h"
#include "tests/common/FakeClassObject.h"

#include <deque>

namespace {

// A counted object that creates nothing of its own; it stands for the instances a class object makes.
class Instance final : public IUnknown {
public:
    // Keeps outer as a bare pointer without a reference; the test compares its address. The count
    // starts at 0, so whoever creates an instance must call AddRef before anything can call
    // Release.
    explicit Instance(IUnknown* outer) : outer(outer) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown ? this : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is copied first because delete this destroys the member that would
        // otherwise be returned.
        const ULONG n = --count;
        if (n == 0)
            delete this;
        return n;
    }
    IUnknown* outer;
    ULONG count = 0;
};

// A class object with a type id; with a factory it also answers IClassFactory.
class FakeClass final : public FakeClassObject, public IClassFactory {
public:
    // typeIdResult is handed to the base so that a test can have the class object fail when asked
    // for its type id, as the refused registration below does with E_UNEXPECTED.
    FakeClass(HostId typeId, bool factory, HRESULT typeIdResult = S_OK)
        : FakeClassObject(typeId, &GUID_NULL, typeIdResult), factory(factory)
    {
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // IUnknown is answered through the IHFWClassObject base. The class has two interface
        // bases, each with its own address, so the tests compare against this same cast.
        if (iid == IID_IUnknown || iid == IID_IHFWClassObject)
            *out = static_cast<IHFWClassObject*>(this);
        else if (factory && iid == IID_IClassFactory)
            *out = static_cast<IClassFactory*>(this);
        else
            *out = nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
    STDMETHODIMP_(ULONG) Release() override { return --count; } // lives on the test's stack

    // Holds a temporary reference while it asks for the interface. On success the count goes 1, 2,
    // 1 and the caller owns the last one; when iid is refused it goes 1, 0 and the instance
    // deletes itself.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        auto* made = new Instance(outer);
        made->AddRef();
        const HRESULT hr = made->QueryInterface(iid, out);
        made->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    bool factory;
    ULONG count = 0;
};

// Tests also use kTypeId + 1, either as a neighbouring id with nothing registered or as a second
// class.
constexpr HostId kTypeId = 0x00050001;

class ClassRegistryTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        ASSERT_NE(classes, nullptr);
    }
    void TearDown() override
    {
        // The pointer is null when a test has already given it back before stopping the host, or
        // when SetUp could not get it.
        if (classes != nullptr)
            classes->Release();
        HostFixture::TearDown();
    }

    // Class objects outlive the host's shutdown in TearDown, which releases what the registry holds.
    FakeClass& Make(HostId typeId, bool factory, HRESULT typeIdResult = S_OK)
    {
        // A deque leaves its elements in place when more are added at the end. Both the returned
        // reference and the address held by the registry stay valid, which a growing vector would
        // not ensure.
        return fakes.emplace_back(typeId, factory, typeIdResult);
    }

    IClassRegistry* classes = nullptr;
    std::deque<FakeClass> fakes;
};

TEST_F(ClassRegistryTest, RegisteredClassObjectIsFoundByItsTypeId)
{
    FakeClass& fake = Make(kTypeId, false);
    ASSERT_EQ(classes->RegisterClassObject(&fake), S_OK);
    // Counts start at 0 and the test takes no reference of its own, so the number read here is
    // exactly what the registry holds.
    EXPECT_EQ(fake.count, 1u) << "the registry keeps one reference";

    void* out = nullptr;
    ASSERT_EQ(classes->GetObject(kTypeId, IID_IHFWClassObject, &out), S_OK);
    EXPECT_EQ(out, static_cast<IHFWClassObject*>(&fake));
    static_cast<IUnknown*>(out)->Release();

    // A non-null start value makes the null check below meaningful: the failed call has to clear
    // the output.
    out = &fake;
    EXPECT_EQ(classes->GetObject(kTypeId, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ClassRegistryTest, NothingIsFiledUnderOtherIds)
{
    FakeClass& fake = Make(kTypeId, false);
    ASSERT_EQ(classes->RegisterClassObject(&fake), S_OK);
    // Ids of services the framework does not offer (yet).
    const HostId ids[] = {kTypeId + 1, 0, 0x8000000b};
    for (HostId id : ids) {
        void* out = &fake;
        EXPECT_EQ(classes->GetObject(id, IID_IUnknown, &out), REGDB_E_CLASSNOTREG) << std::hex << id;
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(ClassRegistryTest, LaterRegistrationReplacesTheEarlierOne)
{
    FakeClass& first = Make(kTypeId, false);
    FakeClass& second = Make(kTypeId, false);
    ASSERT_EQ(classes->RegisterClassObject(&first), S_OK);
    ASSERT_EQ(classes->RegisterClassObject(&second), S_OK);
    // Registering second under the same id drops the registry's reference to first, taking its
    // count from 1 back to 0.
    EXPECT_EQ(first.count, 0u);
    EXPECT_EQ(second.count, 1u);

    void* out = nullptr;
    ASSERT_EQ(classes->GetObject(kTypeId, IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IHFWClassObject*>(&second));
    static_cast<IUnknown*>(out)->Release();
}

TEST_F(ClassRegistryTest, RefusedRegistrationsKeepNothing)
{
    EXPECT_EQ(classes->RegisterClassObject(nullptr), E_POINTER);

    // The registry cannot file a class whose type id it fails to learn; it passes on that error,
    // and the count of 0 shows that no reference is left behind.
    FakeClass& broken = Make(kTypeId, false, E_UNEXPECTED);
    EXPECT_EQ(classes->RegisterClassObject(&broken), E_UNEXPECTED);
    EXPECT_EQ(broken.count, 0u);
    void* out = nullptr;
    EXPECT_EQ(classes->GetObject(kTypeId, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassRegistryTest, CreateInstanceGoesThroughTheClassFactory)
{
    FakeClass& maker = Make(kTypeId, true);
    ASSERT_EQ(classes->RegisterClassObject(&maker), S_OK);
    // Stays unregistered; it supplies an address that must arrive unchanged in the factory's
    // CreateInstance.
    FakeClass& outer = Make(0, false);

    void* out = nullptr;
    ASSERT_EQ(classes->CreateInstance(kTypeId, static_cast<IHFWClassObject*>(&outer), IID_IUnknown, &out), S_OK);
    // The void pointer holds an IUnknown address, so it is cast back to that type first and then
    // down to Instance.
    auto* made = static_cast<Instance*>(static_cast<IUnknown*>(out));
    EXPECT_EQ(made->outer, static_cast<IHFWClassObject*>(&outer));
    EXPECT_EQ(made->count, 1u) << "one reference for the caller";
    made->Release();
}

TEST_F(ClassRegistryTest, CreateInstanceWithoutAFactoryOrAClass)
{
    FakeClass& plain = Make(kTypeId, false);
    ASSERT_EQ(classes->RegisterClassObject(&plain), S_OK);
    void* out = &plain;
    // The class is found here but does not answer IClassFactory, hence E_NOINTERFACE. With kTypeId
    // + 1 the lookup itself fails and the result is REGDB_E_CLASSNOTREG.
    EXPECT_EQ(classes->CreateInstance(kTypeId, nullptr, IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    out = &plain;
    EXPECT_EQ(classes->CreateInstance(kTypeId + 1, nullptr, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(classes->CreateInstance(kTypeId, nullptr, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ClassRegistryTest, StoppingTheHostReleasesEveryRegistration)
{
    FakeClass& a = Make(kTypeId, false);
    FakeClass& b = Make(kTypeId + 1, true);
    ASSERT_EQ(classes->RegisterClassObject(&a), S_OK);
    ASSERT_EQ(classes->RegisterClassObject(&b), S_OK);
    // The test gives up its own registry reference before the host stops. Setting the pointer to
    // null keeps TearDown from releasing it again if a later assertion ends the test early.
    classes->Release();
    classes = nullptr;

    StopHost();
    EXPECT_EQ(a.count, 0u);
    EXPECT_EQ(b.count, 0u);

    // The next run of the host starts with an empty registry.
    ASSERT_EQ(StartHost(), S_OK);
    classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
    ASSERT_NE(classes, nullptr);
    void* out = nullptr;
    EXPECT_EQ(classes->GetObject(kTypeId, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
}

} // namespace
