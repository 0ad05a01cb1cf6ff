// The accessors of class objects and services, against the running host and its bin/Hfw.dll.
#include "HostedFramework.h"
#include "hostframework/HostFramework.h"
#include "hostframework/HostServices.h"

namespace {

// The reference count that the framework library reports through its test export, or ~0u when the
// export is missing. Tests compare a value taken before the calls with one taken after them.
ULONG FrameworkReferences()
{
    auto references = FrameworkExport<HfwTestReferenceCountProc>(HfwTestReferenceCountName);
    return references != nullptr ? references() : ~0u;
}

// Fetches the pointer from COM without the module's accessors, as an independent value to compare
// with. The reference is given back before returning, so the pointer is good only while something
// else keeps the object alive, and the caller must not release it.
void* FromCOM(REFCLSID clsid, REFIID iid)
{
    void* out = nullptr;
    if (FAILED(CoGetClassObject(clsid, CLSCTX_ALL, nullptr, iid, &out)))
        return nullptr;
    static_cast<IUnknown*>(out)->Release();
    return out;
}

// The pointers are compared as plain addresses. The get function must therefore return exactly the
// interface that iid names, since another interface of the same object may lie at a different
// address.
struct ClassObjectCase {
    const char* name;
    void* (*get)();
    CLSID clsid;
    IID iid;
};

const ClassObjectCase kClassObjects[] = {
    {"GetIdRegistry", []() -> void* { return GetIdRegistry(); }, CLSID_HFWFrameWork, IID_IIdRegistry},
    {"GetClassRegistry", []() -> void* { return GetClassRegistry(); }, CLSID_HFWFrameWork, IID_IClassRegistry},
    {"GetSubjectRegistry", []() -> void* { return GetSubjectRegistry(); }, CLSID_HFWFrameWork, IID_ISubjectRegistry},
    {"GetMessageDispatcher", []() -> void* { return GetMessageDispatcher(); }, CLSID_HFWFrameWork,
     IID_IMessageDispatcher},
    {"GetObjectTracker", []() -> void* { return GetObjectTracker(); }, CLSID_HFWFrameWork, IID_IObjectTracker},
    {"message factory", []() -> void* { return COMClassObjectAccessor<IMessageFactory, CLSID_HFWFrameWork>::Get(); },
     CLSID_HFWFrameWork, IID_IMessageFactory},
    {"GetHostApplication", []() -> void* { return GetHostApplication(); }, CLSID_HostApplication,
     IID_IHostApplication},
    {"GetUnitTestRegistry", []() -> void* { return GetUnitTestRegistry(); }, CLSID_UnitTestRegistry,
     IID_IUnitTestRegistry},
};

TEST(ClassObjectAccessors, AnswerTheHostsObjectsAndKeepNoReference)
{
    // Taken before the first call. FromCOM returns the reference it gets, so a difference at the
    // end of the test would come from an accessor that kept one.
    const ULONG references = FrameworkReferences();
    for (const ClassObjectCase& c : kClassObjects) {
        SCOPED_TRACE(c.name);
        void* expected = FromCOM(c.clsid, c.iid);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(c.get(), expected);
        // The second call covers the path on which the accessor already has its pointer.
        EXPECT_EQ(c.get(), expected);
    }
    EXPECT_EQ(FrameworkReferences(), references);
}

// A class object of the test's own with two interfaces; it counts the requests for each.
struct ITestAlpha : public IUnknown {
    STDMETHOD(Alpha)() PURE;
};
struct ITestBeta : public IUnknown {
    STDMETHOD(Beta)() PURE;
};
constexpr IID IID_ITestAlpha = "{0B7E4C21-9D3A-4F58-A1C2-3D4E5F607181}"_guid;
constexpr IID IID_ITestBeta = "{0B7E4C21-9D3A-4F58-A1C2-3D4E5F607182}"_guid;

// The two bases give one object two distinct interface pointers, so a test can tell which
// interface an accessor received as well as how often it asked.
class CountingClassObject final : public ITestAlpha, public ITestBeta {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_ITestAlpha) {
            // Only a request for the interface by its own IID is counted. A request for IUnknown
            // raises neither counter.
            ++alphaRequests;
            *out = static_cast<ITestAlpha*>(this);
        } else if (iid == IID_ITestBeta) {
            ++betaRequests;
            *out = static_cast<ITestBeta*>(this);
        } else if (iid == IID_IUnknown) {
            *out = static_cast<ITestAlpha*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // COM's rule: a successful QueryInterface hands the caller a reference of its own, so this
        // must follow every branch that set the pointer.
        AddRef();
        return S_OK;
    }
    // Registered for the whole process: never deleted.
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    STDMETHODIMP Alpha() override { return S_OK; }
    STDMETHODIMP Beta() override { return S_OK; }

    ULONG alphaRequests = 0;
    ULONG betaRequests = 0;
    ULONG references = 0;
};

// Registers a new object for the rest of the process. The cookie is dropped, so the registration
// cannot be revoked. Callers keep the result in a static variable, which makes the registration
// happen once even if the test body runs again.
CountingClassObject* RegisterForProcess(REFCLSID clsid)
{
    auto* object = new CountingClassObject;
    DWORD cookie = 0;
    // The cast picks one of the two IUnknown bases, as a plain conversion would be ambiguous.
    // REGCLS_MULTIPLEUSE lets the one registration answer repeated requests.
    EXPECT_EQ(CoRegisterClassObject(clsid, static_cast<ITestAlpha*>(object), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    return object;
}

constexpr CLSID kCountingClass = "{0B7E4C21-9D3A-4F58-A1C2-3D4E5F607190}"_guid;
using AlphaAccessor = COMClassObjectAccessor<ITestAlpha, kCountingClass, IID_ITestAlpha>;
using BetaAccessor = COMClassObjectAccessor<ITestBeta, kCountingClass, IID_ITestBeta>;

TEST(ClassObjectAccessors, TwoAccessorsOfOneClassAskCOMOnceEach)
{
    static CountingClassObject* const object = RegisterForProcess(kCountingClass);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AlphaAccessor::Get(), static_cast<ITestAlpha*>(object));
        EXPECT_EQ(BetaAccessor::Get(), static_cast<ITestBeta*>(object));
    }
    // Three rounds make three Get calls per accessor but one request per interface. The two
    // accessors differ only in interface, so a pointer shared per class would fail the comparisons
    // above.
    EXPECT_EQ(object->alphaRequests, 1u);
    EXPECT_EQ(object->betaRequests, 1u);
    EXPECT_EQ(object->references, 1u) << "only the registration holds a reference";
}

constexpr CLSID kLateClass = "{0B7E4C21-9D3A-4F58-A1C2-3D4E5F607191}"_guid;
using LateAccessor = COMClassObjectAccessor<ITestAlpha, kLateClass, IID_ITestAlpha>;

TEST(ClassObjectAccessors, MissingClassAnswersNullAndIsAskedForAgain)
{
    // Both values are read before the first miss, to show that a missing class alone does not make
    // the accessor start OLE or load a framework again.
    const ULONG ole = OleInitializeCount();
    const HMODULE framework = HostFrameworkModule();
    EXPECT_EQ(LateAccessor::Get(), nullptr);
    EXPECT_EQ(LateAccessor::Get(), nullptr);
    EXPECT_EQ(OleInitializeCount(), ole) << "the host's framework was there: nothing to start";
    EXPECT_EQ(HostFrameworkModule(), framework);

    // The class is registered only after two misses. Had the accessor remembered the null, the
    // next Get would still return it.
    static CountingClassObject* const object = RegisterForProcess(kLateClass);
    EXPECT_EQ(LateAccessor::Get(), static_cast<ITestAlpha*>(object));
    EXPECT_EQ(LateAccessor::Get(), static_cast<ITestAlpha*>(object));
    // The misses came before the object was registered, so the only request it sees is from the
    // first successful Get; the second Get is answered from the cache.
    EXPECT_EQ(object->alphaRequests, 1u);
}

template <class I, class Fake>
void ExpectFetchedOnce(const char* name, I* (*get)(), Fake* fake)
{
    SCOPED_TRACE(name);
    // The pointer is null if the environment did not get as far as filing this service. The
    // assertion ends only this helper, so the remaining services are still checked.
    ASSERT_NE(fake, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(get(), fake->Interface());
    EXPECT_EQ(fake->Requests(), 1u);
    EXPECT_EQ(fake->References(), 1u) << "only the class registry holds a reference";
}

TEST(ServiceAccessors, AnswerTheServiceFetchedOnceFromTheClassRegistry)
{
    const HostedServices& s = Hosted();
    ExpectFetchedOnce("GetMessageCreator", GetMessageCreator, s.messageCreator);
    ExpectFetchedOnce("GetPropertyKeyFactory", GetPropertyKeyFactory, s.propertyKeyFactory);
    ExpectFetchedOnce("GetCommandItemFactory", GetCommandItemFactory, s.commandItemFactory);
    ExpectFetchedOnce("GetViewService", GetViewService, s.viewService);
    ExpectFetchedOnce("GetCopyHostService", GetCopyHostService, s.copyHostService);
}

TEST(ServiceAccessors, GetPropertyKeyHandsTheCallerANewKey)
{
    FakePropertyKeyFactory* factory = Hosted().propertyKeyFactory;
    ASSERT_NE(factory, nullptr);
    // Cleared first, so that the true seen below can only come from the release in this test.
    factory->keyReleased = false;
    IUnknown* key = GetPropertyKey(0x800c0006);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(factory->lastPropertyId, 0x800c0006u);
    EXPECT_EQ(factory->lastReserved, 0);
    EXPECT_EQ(key->Release(), 0u) << "the caller holds the only reference";
    EXPECT_TRUE(factory->keyReleased);

    // A refused key reaches the caller as null. The id recorded by the factory shows that it was
    // asked and that the null is its answer.
    EXPECT_EQ(GetPropertyKey(0x1234), nullptr) << "the factory makes no key for it";
    EXPECT_EQ(factory->lastPropertyId, 0x1234u);
}

TEST(ServiceAccessors, CreateProgressIndicatorAsksTheServiceEachTime)
{
    FakeProgressService* service = Hosted().progressService;
    ASSERT_NE(service, nullptr);
    // The service is fetched anew for each indicator, so the test measures the increase from here
    // and does not expect a fixed total.
    const ULONG requests = service->Requests();
    service->indicatorReleased = false;

    IProgressIndicator* indicator = CreateProgressIndicator(L"Copying", L"");
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(service->lastValue1, 1);
    EXPECT_EQ(service->lastValue2, 1);
    EXPECT_EQ(service->lastTitle, L"Copying");
    EXPECT_EQ(service->lastText, L"");
    EXPECT_EQ(indicator->Release(), 0u) << "the caller holds the only reference";
    EXPECT_TRUE(service->indicatorReleased);

    EXPECT_EQ(CreateProgressIndicator(L"", L"rows"), nullptr) << "the service gives none";
    EXPECT_EQ(service->lastText, L"rows");
    // One request for each of the two calls, including the one that gave no indicator.
    EXPECT_EQ(service->Requests(), requests + 2) << "not cached";
    // Checked after both outcomes, so the reference to the service must be returned when no
    // indicator is made as well.
    EXPECT_EQ(service->References(), 1u) << "the service's reference is given back";
}

TEST(RegisteredFramework, EnsureHostFrameworkNeedsNothingMore)
{
    // The framework is already registered here, so the call must find it and leave both the OLE
    // count and the framework's references as they are.
    const ULONG ole = OleInitializeCount();
    const ULONG references = FrameworkReferences();
    EnsureHostFramework();
    EXPECT_EQ(OleInitializeCount(), ole);
    EXPECT_EQ(FrameworkReferences(), references) << "no second registration";
}

} // namespace
