// The framework's document, document-class, view-class and view services: the inner objects they make
// for module objects (aggregated by them), the command owners, and the calls they record.
#include "FakeComObject.h"
#include "HostFixture.h"
#include "platform/hostsdk/Services.h"
#include "platform/hostsdk/HostSdk.h"

#include <vector>

namespace {

// Checks that the framework's services hand out inner COM objects, command owners and call records
// with the reference counts and identities that callers depend on. A test gets a service by id
// through the registry held in the fixture, passes it fake outer objects, then queries the result
// and compares counts on both sides. What the service noted about the call is read back through
// test functions exported by the framework. Service pointers are borrowed, while pointers from
// queries and create calls are owned and released by the test. The registry must be released
// before the host stops.
template <class I>
I* Query(IUnknown* object, REFIID iid)
{
    void* out = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, &out)) ? static_cast<I*>(out) : nullptr;
}

// A command handler that takes the commands it is told to and records what reached it.
class RecordingHandler final : public FakeComObject<IHFWCommandHandler> {
public:
    RecordingHandler() : FakeComObject(IID_IHFWCommandHandler) {}
    STDMETHODIMP Execute(HostId id) override { return Record(id); }
    STDMETHODIMP Update(HostId id, ICommandUI*) override { return Record(id); }
    STDMETHODIMP Dispatch(HostId id, LONG, LONG_PTR, LONG_PTR) override { return Record(id); }

    // Ids in order of arrival, whichever of the three methods brought them.
    std::vector<HostId> seen;

private:
    // Answers S_OK so that a routed command can be told from the S_FALSE that tests expect when
    // nobody handles it.
    HRESULT Record(HostId id)
    {
        seen.push_back(id);
        return S_OK;
    }
};

class DocumentServicesTest : public HostFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the registry is obtained from the framework it
        // prepares.
        HostFixture::SetUp();
        registry = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        ASSERT_NE(registry, nullptr);
    }
    void TearDown() override
    {
        // May be null: googletest runs TearDown even after a fatal failure in SetUp, and the
        // restart test clears the pointer for a while.
        if (registry != nullptr)
            registry->Release();
        HostFixture::TearDown();
    }

    // Returns a borrowed pointer that callers must not release. A failed lookup is reported with
    // EXPECT, since ASSERT cannot be used in a function that returns a value, so the result may
    // then be null.
    template <class I>
    I* Service(HostId id, REFIID iid)
    {
        void* out = nullptr;
        EXPECT_EQ(registry->GetObject(id, iid, &out), S_OK);
        // The host keeps its services for the process: the reference is not needed.
        if (out != nullptr)
            static_cast<IUnknown*>(out)->Release();
        return static_cast<I*>(out);
    }

    // Asks the framework for its own tally of recorded calls, so a test can also prove that a
    // refused call left no trace.
    static ULONG CallCount(HostId serviceId)
    {
        return FrameworkExport<HfwTestServiceCallCountProc>(HfwTestServiceCallCountName)(serviceId);
    }

    IClassRegistry* registry = nullptr;
};

TEST_F(DocumentServicesTest, ServicesStayTheSameObjectsAcrossHostRuns)
{
    // Each service is paired with the interface asked for, because the pointers compared before
    // and after the restart must come from the same IID.
    const std::vector<std::pair<HostId, IID>> services = {
        {HostServiceId::ViewClass, IID_IViewClassService},
        {HostServiceId::Document, IID_IDocumentService},
        {HostServiceId::DocumentClass, IID_IDocumentClassService},
        {HostServiceId::CommandItemFactory, IID_ICommandItemFactory},
        {HostServiceId::View, IID_IViewService},
    };
    // Holds bare addresses without references. They are only compared after the restart, never
    // called through.
    std::vector<IUnknown*> first;
    for (const auto& [id, iid] : services) {
        first.push_back(Service<IUnknown>(id, iid));
        ASSERT_NE(first.back(), nullptr) << std::hex << id;
    }
    // The registry reference has to go before the host stops. Clearing the pointer keeps TearDown
    // from releasing it again if the restart fails and the test ends early.
    registry->Release();
    registry = nullptr;
    StopHost();
    ASSERT_EQ(StartHost(), S_OK);
    registry = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
    for (size_t i = 0; i < services.size(); ++i)
        EXPECT_EQ(Service<IUnknown>(services[i].first, services[i].second), first[i]) << std::hex << services[i].first;
}

TEST_F(DocumentServicesTest, InnerDocumentIsAggregatedByTheDocument)
{
    auto* service = Service<IDocumentService>(HostServiceId::Document, IID_IDocumentService);
    // The fake starts with a count of 1, owned by the test, so any reference taken by the inner
    // document shows up as a higher number.
    auto* document = new FakeComObject<IUnknown>(IID_IUnknown);
    auto* hostObject = new FakeComObject<IUnknown>(IID_IUnknown);
    auto* documentClass = reinterpret_cast<ICustomDocClass*>(hostObject); // only compared
    IUnknown* inner = nullptr;
    // The fake is passed off as an ICustomDocument2, which holds only as long as nothing beyond
    // the IUnknown methods at the head of the vtable is called on it.
    ASSERT_EQ(service->CreateInnerDocument(documentClass, hostObject, reinterpret_cast<ICustomDocument2*>(document),
                                           0x40000000u, &inner),
              S_OK);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(document->count, 1u) << "the inner document holds no reference to its outer";
    EXPECT_EQ(hostObject->count, 1u) << "nor to the host object";

    // The inner object's own IUnknown answers its interfaces; each counts on the outer document.
    for (const IID& iid : {IID_IMessageHandler, IID_IObserver, IID_IHostDocument, IID_IHostDocumentContent}) {
        IUnknown* found = Query<IUnknown>(inner, iid);
        ASSERT_NE(found, nullptr);
        // One reference is the test's own and one came from the query, which shows that the
        // interface delegates its counting to the outer.
        EXPECT_EQ(document->count, 2u);
        // QueryInterface through an inner interface is the outer's: the fake outer has only IUnknown.
        void* back = nullptr;
        EXPECT_EQ(found->QueryInterface(iid, &back), E_NOINTERFACE);
        found->Release();
        EXPECT_EQ(document->count, 1u);
    }
    // Asking the inner object for IUnknown must give back the same pointer, and this reference
    // counts on the inner object itself. Without the release below, the final count of 0 could not
    // be reached.
    IUnknown* own = Query<IUnknown>(inner, IID_IUnknown);
    EXPECT_EQ(own, inner);
    own->Release();

    auto* handler = Query<IMessageHandler>(inner, IID_IMessageHandler);
    EXPECT_EQ(handler->HandleMessage(nullptr), S_OK) << "nothing is handled by the inner document";
    handler->Release();

    ASSERT_EQ(CallCount(HostServiceId::Document), 1u);
    // The record hands back plain addresses for comparison, so there is nothing to release.
    const void *cls = nullptr, *host = nullptr, *doc = nullptr, *made = nullptr;
    ULONG flags = 0;
    ASSERT_EQ(FrameworkExport<HfwTestDocumentServiceCallProc>(HfwTestDocumentServiceCallName)(0, &cls, &host, &doc,
                                                                                             &flags, &made),
              S_OK);
    EXPECT_EQ(cls, documentClass);
    EXPECT_EQ(host, hostObject);
    EXPECT_EQ(doc, document);
    EXPECT_EQ(flags, 0x40000000u);
    EXPECT_EQ(made, inner);
    // One call was recorded, so index 0 is the last valid one and index 1 must be refused, here
    // even with null outs.
    EXPECT_EQ(FrameworkExport<HfwTestDocumentServiceCallProc>(HfwTestDocumentServiceCallName)(1, nullptr, nullptr,
                                                                                             nullptr, nullptr, nullptr),
              E_INVALIDARG);

    // The inner object's own count falls from 1 to 0, and the document's count must stay at 1
    // afterwards: going away, the inner object releases nothing on its outer.
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(document->count, 1u);
    document->Release();
    hostObject->Release();
}

TEST_F(DocumentServicesTest, InnerDocumentLeadsToTheHostApplication)
{
    auto* service = Service<IDocumentService>(HostServiceId::Document, IID_IDocumentService);
    IUnknown* inner = nullptr;
    // With no outer document the inner object stands alone, so the interface queried below counts
    // on it and must be released before the final release can return 0.
    ASSERT_EQ(service->CreateInnerDocument(nullptr, nullptr, nullptr, 0, &inner), S_OK);
    auto* hostDocument = Query<IHostDocument>(inner, IID_IHostDocument);
    ASSERT_NE(hostDocument, nullptr);
    IHostApplication* application = nullptr;
    ASSERT_EQ(hostDocument->GetHostApplication(&application), S_OK);
    auto* expected = ClassObject<IHostApplication>(CLSID_HostApplication, IID_IHostApplication);
    EXPECT_EQ(application, expected);
    // A non-null marker, never dereferenced, so the null check below proves that the failing call
    // cleared the out pointer.
    IUnknown* child = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(hostDocument->GetChildDocument(1, 0, &child), E_NOTIMPL) << "no host object to ask";
    EXPECT_EQ(child, nullptr);
    // The comparisons above do not stop the test on failure, so either pointer could still be null
    // here.
    if (expected != nullptr)
        expected->Release();
    if (application != nullptr)
        application->Release();
    hostDocument->Release();
    EXPECT_EQ(inner->Release(), 0u);
}

TEST_F(DocumentServicesTest, NullOutsAreRefused)
{
    EXPECT_EQ(Service<IDocumentService>(HostServiceId::Document, IID_IDocumentService)
                  ->CreateInnerDocument(nullptr, nullptr, nullptr, 0, nullptr),
              E_POINTER);
    EXPECT_EQ(Service<IDocumentClassService>(HostServiceId::DocumentClass, IID_IDocumentClassService)
                  ->CreateInnerClass(nullptr, nullptr, 0),
              E_POINTER);
    EXPECT_EQ(Service<IViewClassService>(HostServiceId::ViewClass, IID_IViewClassService)
                  ->CreateInstance(nullptr, IID_IUnknown, nullptr),
              E_POINTER);
    EXPECT_EQ(Service<IViewService>(HostServiceId::View, IID_IViewService)
                  ->GetCommandOwner(GUID{}, nullptr, nullptr, nullptr),
              E_POINTER);
    // A refused call must not be recorded either, so the four counts stay at 0.
    for (HostId id : {HostServiceId::Document, HostServiceId::DocumentClass, HostServiceId::ViewClass,
                      HostServiceId::View})
        EXPECT_EQ(CallCount(id), 0u) << std::hex << id;
}

TEST_F(DocumentServicesTest, InnerClassObjectLeavesEveryCommandToTheClass)
{
    auto* service = Service<IDocumentClassService>(HostServiceId::DocumentClass, IID_IDocumentClassService);
    auto* outer = new FakeComObject<IUnknown>(IID_IUnknown);
    IUnknown* inner = nullptr;
    ASSERT_EQ(service->CreateInnerClass(&inner, reinterpret_cast<ICustomDocClass*>(outer), 7), S_OK);

    // The class takes its link without a reference: the outer's count is back where it was.
    auto* link = Query<IUnknown>(inner, IID_IHostDocumentClass);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(outer->count, 2u);
    link->Release();
    EXPECT_EQ(outer->count, 1u);

    auto* commands = Query<IHFWCommandHandler>(inner, IID_IHFWCommandHandler);
    ASSERT_NE(commands, nullptr);
    // S_FALSE is a success code, so SUCCEEDED would not distinguish it from a handled command; the
    // exact value matters.
    EXPECT_EQ(commands->Execute(5), S_FALSE);
    EXPECT_EQ(commands->Update(5, nullptr), S_FALSE);
    EXPECT_EQ(commands->Dispatch(5, 1, 0, 0), S_FALSE);
    commands->Release();

    const void *recordedOuter = nullptr, *made = nullptr;
    LONG flag = 0;
    ASSERT_EQ(FrameworkExport<HfwTestDocumentClassServiceCallProc>(HfwTestDocumentClassServiceCallName)(
                  0, &recordedOuter, &flag, &made),
              S_OK);
    EXPECT_EQ(recordedOuter, outer);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(made, inner);

    EXPECT_EQ(inner->Release(), 0u);
    outer->Release();
}

TEST_F(DocumentServicesTest, ViewClassInnerObjectAggregatesOnlyThroughIUnknown)
{
    auto* service = Service<IViewClassService>(HostServiceId::ViewClass, IID_IViewClassService);
    auto* outer = new FakeComObject<IUnknown>(IID_IUnknown);
    void* inner = reinterpret_cast<void*>(1);
    // COM lets an outer ask only for IUnknown at creation, because it needs the inner object's
    // own, non-delegating IUnknown to control its lifetime.
    EXPECT_EQ(service->CreateInstance(outer, IID_IHFWCommandHandler, &inner), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(CallCount(HostServiceId::ViewClass), 0u);

    ASSERT_EQ(service->CreateInstance(outer, IID_IUnknown, &inner), S_OK);
    auto* own = static_cast<IUnknown*>(inner);
    auto* commands = Query<IHFWCommandHandler>(own, IID_IHFWCommandHandler);
    // The command interface counts on the outer (1 + 1 = 2), while the pointer in own keeps a
    // separate count that its single release takes to 0.
    EXPECT_EQ(outer->count, 2u);
    commands->Release();
    EXPECT_EQ(own->Release(), 0u);

    // Without an outer the object stands alone and its interfaces count on it.
    ASSERT_EQ(service->CreateInstance(nullptr, IID_IHFWCommandHandler, &inner), S_OK);
    commands = static_cast<IHFWCommandHandler*>(inner);
    // Creation gave one reference, so AddRef makes 2 and the two releases give 1 and then 0.
    EXPECT_EQ(commands->AddRef(), 2u);
    EXPECT_EQ(commands->Release(), 1u);
    EXPECT_EQ(commands->Release(), 0u);
    // Only the two successful creations count; the refused one does not.
    EXPECT_EQ(CallCount(HostServiceId::ViewClass), 2u);
    EXPECT_EQ(outer->count, 1u);
    outer->Release();
}

TEST_F(DocumentServicesTest, ViewServiceKeepsOneCommandOwnerPerClass)
{
    auto* service = Service<IViewService>(HostServiceId::View, IID_IViewService);
    constexpr GUID docGuid = "{A211E67D-81FD-44F7-8E7D-D0FBBFF972E2}"_guid;
    constexpr GUID viewGuid = "{60126516-C833-4B16-996D-37B4A2C842A5}"_guid;
    // Both handlers live on the stack, so the owner kept by the service must stop pointing at them
    // before this test returns.
    RecordingHandler first, second;
    auto* classObject = new FakeComObject<IUnknown>(IID_IUnknown);

    IUnknown* owner1 = nullptr;
    ASSERT_EQ(service->GetCommandOwner(docGuid, &first, classObject, &owner1), S_OK);
    ASSERT_NE(owner1, nullptr);
    EXPECT_EQ(first.count, 1u) << "the owner keeps no reference to the handler";
    EXPECT_EQ(classObject->count, 1u) << "nor to the class object";

    auto* commands = Query<IHFWCommandHandler>(owner1, IID_IHFWCommandHandler);
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands->Execute(0x10002), S_OK);
    EXPECT_EQ(first.seen, std::vector<HostId>{0x10002});

    // Asked again for the same class: the same owner, now routing to the new handler.
    IUnknown* owner2 = nullptr;
    ASSERT_EQ(service->GetCommandOwner(docGuid, &second, classObject, &owner2), S_OK);
    EXPECT_EQ(owner2, owner1);
    // This uses the interface obtained before the second request, so the existing owner was
    // redirected in place and older pointers to it follow the new handler.
    EXPECT_EQ(commands->Update(0x10003, nullptr), S_OK);
    EXPECT_EQ(second.seen, std::vector<HostId>{0x10003});
    EXPECT_EQ(first.seen.size(), 1u);

    // Another class has its own owner; without a handler its commands come back unhandled.
    IUnknown* owner3 = nullptr;
    ASSERT_EQ(service->GetCommandOwner(viewGuid, nullptr, nullptr, &owner3), S_OK);
    EXPECT_NE(owner3, owner1);
    auto* other = Query<IHFWCommandHandler>(owner3, IID_IHFWCommandHandler);
    EXPECT_EQ(other->Execute(1), S_FALSE);
    other->Release();

    ASSERT_EQ(CallCount(HostServiceId::View), 3u);
    GUID guid{};
    const void *handler = nullptr, *object = nullptr, *owner = nullptr;
    auto call = FrameworkExport<HfwTestViewServiceCallProc>(HfwTestViewServiceCallName);
    // Index 1 is the second request, the one that brought in the second handler.
    ASSERT_EQ(call(1, &guid, &handler, &object, &owner), S_OK);
    EXPECT_EQ(guid, docGuid);
    // The cast yields the address of the interface part of the handler, which is what the service
    // was given; the address of the whole object need not be the same.
    EXPECT_EQ(handler, static_cast<IHFWCommandHandler*>(&second));
    EXPECT_EQ(object, classObject);
    EXPECT_EQ(owner, owner1);

    // Each answer carried one reference for the caller; the service keeps its own.
    commands->Release();
    // The first owner had four references: the service's, one for each of the two requests, and
    // the command interface. With the last one gone, the releases leave 2 and then 1.
    EXPECT_EQ(owner1->Release(), 2u);
    EXPECT_EQ(owner2->Release(), 1u);
    EXPECT_EQ(owner3->Release(), 1u);
    // The owner outlives this test, so it must not call the handlers that go with it.
    ASSERT_EQ(service->GetCommandOwner(docGuid, nullptr, nullptr, &owner1), S_OK);
    owner1->Release();
    classObject->Release();
}

} // namespace

namespace {

TEST_F(DocumentServicesTest, TheCopyServiceCountsTheNoticesBeforeCopies)
{
    ICopyHostService* copy = Service<ICopyHostService>(HostServiceId::CopyHost, IID_ICopyHostService);
    ASSERT_NE(copy, nullptr);
    // Measured as a difference from this starting value, so notices recorded earlier do not
    // matter.
    const ULONG before = CallCount(HostServiceId::CopyHost);
    EXPECT_EQ(copy->BeforeCopy(0), S_OK);
    // A repeat with the same argument counts again: from 0, the two notices give 2.
    EXPECT_EQ(copy->BeforeCopy(0), S_OK);
    EXPECT_EQ(CallCount(HostServiceId::CopyHost), before + 2);
}

} // namespace
