// The document's analysis manager behind the inner document's service container, and the inner
// document's host-object container.
#include "HostFixture.h"
#include "RecordingObserver.h"
#include "core/String.h"
#include "host/recording/DataDocument.h"
#include "platform/hostsdk/HostSdk.h"

#include <memory>
#include <string>

using hostrec::DataDocument;

namespace {

// A persistence object that is only held and compared.
struct FakePersist : IPersistStreamInit {
    // Starts at 1 for the test that owns the object on its stack. Release only counts down and
    // never deletes, so a test can read count to see whether a callee kept a reference.
    ULONG count = 1;
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
    STDMETHODIMP_(ULONG) Release() override { return --count; }
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override { return S_OK; }
};

// Takes over the string and frees it, so a BSTR variable can be reused for the next call. A null
// BSTR gives an empty string, and SysStringLen keeps characters after an embedded zero.
std::wstring Take(BSTR text)
{
    std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

// Each test gets a new inner document over a small recording. SetUp fills the members and TearDown
// releases whatever is still set, so a test that releases one early must also set it to null.
class AnalysisManagerTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        auto recording = std::make_shared<hostrec::Recording>();
        // One block with one channel of 10 samples, 0.001 apart.
        recording->blocks.emplace_back().channels.emplace_back().samples.resize(10);
        recording->blocks.back().sampleInterval = 0.001;
        data = DataDocument::Create(recording);

        auto* classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        void* out = nullptr;
        ASSERT_EQ(classes->GetObject(HostServiceId::Document, IID_IDocumentService, &out), S_OK);
        classes->Release();
        auto* service = static_cast<IDocumentService*>(out);
        // The conversion goes through a named interface, which fixes the base that supplies the
        // IUnknown pointer.
        IUnknown* hostObject = static_cast<IPlexaDataDocument*>(data.Get());
        ASSERT_EQ(service->CreateInnerDocument(nullptr, hostObject, nullptr, 0, &inner), S_OK);
        service->Release();
        // The query hands over a reference of its own, released in TearDown separately from inner.
        ASSERT_EQ(inner->QueryInterface(IID_IHostDocument, &out), S_OK);
        hostDocument = static_cast<IHostDocument*>(out);

        auto* ids = ClassObject<IIdRegistry>(CLSID_HFWFrameWork, IID_IIdRegistry);
        USHORT set = 0;
        ids->GetGuidId(HostEventSetGUID, &set);
        ids->Release();
        // A host id holds the number of its set in the upper 16 bits and the member in the lower
        // 16: set 3 gives 0x30000, and hostSet | 5 is then 0x30005. The cast comes before the
        // shift because a USHORT would be promoted to a signed int, which a set number from 0x8000
        // up would overflow.
        hostSet = static_cast<HostId>(set) << 16;
        managerText = FrameworkExport<HfwTestAnalysisManagerTextProc>(HfwTestAnalysisManagerTextName);
        ASSERT_NE(managerText, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT ended SetUp early, so each pointer may still be null.
        // The manager goes first, then the document interfaces, then the data document, all before
        // the base fixture is torn down.
        if (manager != nullptr)
            manager->Release();
        if (hostDocument != nullptr)
            hostDocument->Release();
        if (inner != nullptr)
            inner->Release();
        data = nullptr;
        HostFixture::TearDown();
    }

    // The manager as the module finds it.
    IAnalysisManager* Manager()
    {
        // The container and the plain service pointer are released on the way; the caller owns the
        // reference returned. A failed step records a test failure and gives null, so callers
        // assert on the result.
        IHostServiceContainer* container = nullptr;
        EXPECT_EQ(hostDocument->GetServiceContainer(&container), S_OK);
        if (container == nullptr)
            return nullptr;
        IUnknown* service = nullptr;
        EXPECT_EQ(container->GetService(hostSet + 0, 0, &service), S_OK);
        container->Release();
        if (service == nullptr)
            return nullptr;
        void* out = nullptr;
        EXPECT_EQ(service->QueryInterface(IID_IAnalysisManager, &out), S_OK);
        service->Release();
        return static_cast<IAnalysisManager*>(out);
    }
    // Needs manager to be set first, since the text is read from that object.
    std::wstring Record() const
    {
        BSTR text = nullptr;
        managerText(manager, &text);
        return Take(text);
    }

    KVT::COMPtr<DataDocument> data;
    IUnknown* inner = nullptr;
    IHostDocument* hostDocument = nullptr;
    IAnalysisManager* manager = nullptr;
    HostId hostSet = 0;
    HfwTestAnalysisManagerTextProc managerText = nullptr;
};

TEST_F(AnalysisManagerTest, OneManagerPerDocumentOnlyForItsIdAndFlags)
{
    manager = Manager();
    ASSERT_NE(manager, nullptr);
    // Asking twice must give the same pointer. The second reference is dropped at once, while the
    // first stays in the fixture for TearDown.
    IAnalysisManager* again = Manager();
    EXPECT_EQ(again, manager);
    again->Release();

    IHostServiceContainer* container = nullptr;
    ASSERT_EQ(hostDocument->GetServiceContainer(&container), S_OK);
    // Starts as a non-null dummy, so the null check below proves that the failing call cleared it.
    IUnknown* service = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(container->GetService(hostSet + 1, 0, &service), E_FAIL);
    EXPECT_EQ(service, nullptr);
    EXPECT_EQ(container->GetService(hostSet, 1, &service), E_FAIL) << "flags other than 0";
    EXPECT_EQ(container->GetService(0x7F000000u, 0, &service), E_FAIL) << "a registry id never handed out";
    container->Release();
}

TEST_F(AnalysisManagerTest, RecordsClientsPersistenceObjectsResultsAndRanges)
{
    // Kept in the fixture so that Record can read it and TearDown releases it if an assertion ends
    // the test early.
    manager = Manager();
    ASSERT_NE(manager, nullptr);
    LONG first = 0;
    LONG second = 0;
    ASSERT_EQ(manager->RegisterClient(KVT::String(L"Cardivue").GetInterface(), KVT::String(L"Cardivue").GetInterface(),
                                      &first),
              S_OK);
    ASSERT_EQ(manager->RegisterClient(KVT::String(L"Other").GetInterface(), KVT::String(L"Other one").GetInterface(),
                                      &second),
              S_OK);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    FakePersist persist;
    EXPECT_EQ(manager->RegisterPersistObject(first, 0, &persist, VARIANT_TRUE), S_OK);
    EXPECT_EQ(persist.count, 1u) << "a part of its document: not counted";
    EXPECT_EQ(manager->RegisterPersistObject(first, 2, &persist, VARIANT_FALSE), E_INVALIDARG) << "kind 0 or 1";
    EXPECT_EQ(manager->ResultsChanged(first), S_OK);
    // Only ids 1 and 2 were given out above.
    EXPECT_EQ(manager->ResultsChanged(7), E_INVALIDARG) << "an id never handed out";
    // After the client and the value come two pairs, start and end: 0/0 and 650000/1, as the
    // recorded text below shows.
    EXPECT_EQ(manager->ReportRange(first, 0, 0, 0, 650000, 1), S_OK);

    // Starts false, so the true expected below must have been written by the call.
    VARIANT_BOOL inUse = VARIANT_FALSE;
    EXPECT_EQ(manager->IsClientInUse(first, &inUse), S_OK);
    EXPECT_EQ(inUse, VARIANT_TRUE) << "in use until the host says otherwise";
    auto setInUse = FrameworkExport<HfwTestSetClientInUseProc>(HfwTestSetClientInUseName);
    ASSERT_EQ(setInUse(manager, second, FALSE), S_OK);
    EXPECT_EQ(manager->IsClientInUse(second, &inUse), S_OK);
    EXPECT_EQ(inUse, VARIANT_FALSE);

    // The refused calls, kind 2 and client 7, leave no line here. A client's line mentions use
    // only when it is not in use.
    EXPECT_EQ(Record(), L"client 1 \"Cardivue\" \"Cardivue\"\n"
                        L"client 2 \"Other\" \"Other one\" not in use\n"
                        L"persist 1 kind 0 loaded 1\n"
                        L"results 1\n"
                        L"range 1 value 0 from 0/0 to 650000/1\n");
    // Released here rather than in TearDown because persist is a local: it must still exist while
    // the document goes away and its count is read. The nulls keep TearDown from releasing the
    // same pointers again.
    manager->Release();
    manager = nullptr;
    hostDocument->Release();
    hostDocument = nullptr;
    inner->Release();
    inner = nullptr;
    EXPECT_EQ(persist.count, 1u) << "never called once its document is gone";
}

TEST_F(AnalysisManagerTest, RequestsReachTheDocumentThroughItsDataDocument)
{
    manager = Manager();
    ASSERT_NE(manager, nullptr);
    // Listens for members 5, 6 and 7 of the host event set, which the clear, analyse and range
    // requests are expected to raise in that order.
    RecordingObserver observer({hostSet | 5, hostSet | 6, hostSet | 7});
    // The subscription is on the data document, not on the manager, so an event heard here has
    // travelled from one to the other.
    ASSERT_EQ(observer.Subscribe(data.Get()), S_OK);
    auto request = FrameworkExport<HfwTestAnalysisRequestProc>(HfwTestAnalysisRequestName);
    ASSERT_NE(request, nullptr);
    const LONG_PTR value = 4;
    EXPECT_EQ(request(manager, AnalysisManagerEvent::ClearRequest, nullptr, 0), S_OK);
    EXPECT_EQ(request(manager, AnalysisManagerEvent::AnalyseRequest, nullptr, 0), S_OK);
    EXPECT_EQ(request(manager, AnalysisManagerEvent::RangeRequest, &value, 1), S_OK);
    EXPECT_EQ(request(manager, 8, nullptr, 0), E_INVALIDARG) << "not a request of the manager";
    const auto& heard = observer.HeardEvents();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].id, hostSet | 5);
    EXPECT_EQ(heard[1].id, hostSet | 6);
    EXPECT_EQ(heard[2].id, hostSet | 7);
    // The single value passed with the range request arrives unchanged as the event's only word.
    EXPECT_EQ(heard[2].words, std::vector<LONG_PTR>{4});
}

TEST_F(AnalysisManagerTest, HostObjectsAreFiledUnderNumberedNames)
{
    void* out = nullptr;
    // The container is an interface of the inner document itself, not a service fetched through
    // hostDocument.
    ASSERT_EQ(inner->QueryInterface(IID_IHostObjectContainer, &out), S_OK);
    auto* container = static_cast<IHostObjectContainer*>(out);
    FakePersist first;
    FakePersist second;
    BSTR name = nullptr;
    EXPECT_EQ(container->RegisterHostObject(&first, &name), S_OK);
    EXPECT_EQ(Take(name), L"Cardivue 1");
    EXPECT_EQ(container->RegisterHostObject(&second, &name), S_OK);
    EXPECT_EQ(Take(name), L"Cardivue 2");
    // Registering the same object again gives back its first name and uses up no new number.
    EXPECT_EQ(container->RegisterHostObject(&first, &name), S_FALSE) << "filed already";
    EXPECT_EQ(Take(name), L"Cardivue 1");
    EXPECT_EQ(first.count, 1u) << "kept without a reference";

    auto hostObject = FrameworkExport<HfwTestHostObjectProc>(HfwTestHostObjectName);
    const void* object = nullptr;
    // The index counts from 0 while the names count from 1, so index 1 is the second object,
    // "Cardivue 2", and index 2 is already past the end.
    ASSERT_EQ(hostObject(hostDocument, 1, &object, &name), S_OK);
    EXPECT_EQ(object, &second);
    EXPECT_EQ(Take(name), L"Cardivue 2");
    EXPECT_EQ(hostObject(hostDocument, 2, &object, &name), E_INVALIDARG);
    container->Release();
}

} // namespace
