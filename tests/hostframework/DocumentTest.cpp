// Stand-ins for the host's half of module documents: the document and document-class services, the inner
// objects they make, host objects with and without a data document, and a test document with its class.
// Every call that matters is written to one shared log, so the tests can check the order of calls.
#include "HostedFramework.h"
#include "hostframework/HFWDocumentClass.h"
#include "hostframework/PlexaChildDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The override keyword ties the stub to a parameterless slot of the interface: a slot that is
// renamed or gains a parameter stops compiling instead of silently becoming a new method.
#define NOT_USED(slot) \
    STDMETHODIMP slot() override { return E_NOTIMPL; }

using CallLog = std::vector<std::string>;

// The log is built on first use and lives for the whole process, so entries outlast the test that
// wrote them. Whoever compares it exactly must clear it first, as SetUp and several tests do.
CallLog& Log()
{
    static CallLog log;
    return log;
}

// The host's inner document: observer, message handler and host document, plus a content object.
class FakeInnerDocument final : public IObserver, public IMessageHandler, public IHostDocument {
public:
    // The content object is handed the address of contentReleased. That flag is declared before
    // content_, so its initial false is already written when the content object is made.
    FakeInnerDocument() : content_(new FakeHostObject<IUnknown>(IID_IHostDocumentContent, &contentReleased)) {}

    // Three bases each bring their own IUnknown, so identity is fixed to the IObserver one. The
    // content is a separate object with its own count: that branch returns early, because the
    // reference belongs to the content and the AddRef below would leave one too many here. The
    // query counter rises for refused ids as well, which lets a test prove that a cached answer
    // causes no further query.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        ++queries;
        if (iid == IID_IUnknown || iid == IID_IObserver)
            *out = static_cast<IObserver*>(this);
        else if (iid == IID_IMessageHandler)
            *out = static_cast<IMessageHandler*>(this);
        else if (iid == IID_IHostDocument)
            *out = static_cast<IHostDocument*>(this);
        else if (iid == IID_IHostDocumentContent)
            return content_->QueryInterface(iid, out);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because references no longer exists once the object has
        // deleted itself.
        const ULONG n = --references;
        if (n == 0) {
            Log().push_back("inner document released");
            // The inner document drops the content while it is still whole itself, since the
            // content was given a pointer to a member of this object.
            content_->Release();
            delete this;
        }
        return n;
    }

    STDMETHODIMP Subscribe(ISubject*) override
    {
        Log().push_back("inner subscribe");
        return S_OK;
    }
    // The event id and the plain value are logged, not the parameter block. A document handler
    // logs the block's word instead, so the two entries for one event can be told apart.
    STDMETHODIMP Notify(ISubject*, HostId eventId, LONG_PTR value, const HFWParameterBlock*) override
    {
        Log().push_back("inner notify " + std::to_string(eventId) + " " + std::to_string(value));
        return S_OK;
    }

    // S_FALSE means not handled. The document under test must give this answer back to its own
    // caller.
    STDMETHODIMP HandleMessage(IMessage*) override
    {
        Log().push_back("inner message");
        return S_FALSE;
    }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParent(IMessageHandler**) override { return E_NOTIMPL; }
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_FALSE; }

    // The caller gets a reference of its own. With no application the answer is null and still
    // S_OK, so callers must look at the pointer and not just at the result.
    STDMETHODIMP GetHostApplication(IHostApplication** application) override
    {
        ++applicationRequests;
        *application = ::GetHostApplication();
        if (*application != nullptr)
            (*application)->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetChildDocument(HostId, LONG, IUnknown** document) override
    {
        *document = nullptr;
        return E_NOTIMPL;
    }

    // Gives a borrowed pointer for comparing; unlike QueryInterface it adds no reference.
    IUnknown* Content() const noexcept { return content_; }

    // Starts at one for the creator. CreateInnerDocument passes that reference on through its out
    // parameter, so the document's last release deletes this object.
    ULONG references = 1;
    int queries = 0;
    int applicationRequests = 0;
    bool contentReleased = false;

private:
    IUnknown* content_;
};

// The arguments of the document service's last call.
struct InnerDocumentRequest {
    // These pointers carry no references. They serve for comparing addresses and must not be
    // called through once the objects may be gone.
    ICustomDocClass* documentClass = nullptr;
    IUnknown* hostObject = nullptr;
    ICustomDocument2* document = nullptr;
    // The start value differs from the two values the tests expect, 0 and 0x40000000, so a service
    // that was never called cannot pass for one that was.
    ULONG flags = 0xFFFFFFFFu;
};

// Like the host, it takes and drops a reference on the document while making its inner document.
class FakeDocumentService final : public FakeService<IDocumentService> {
public:
    FakeDocumentService() : FakeService(HostServiceId::Document, IID_IDocumentService) {}
    NOT_USED(Reserved3) NOT_USED(Reserved4) NOT_USED(Reserved5) NOT_USED(Reserved6)
    STDMETHODIMP CreateInnerDocument(ICustomDocClass* documentClass, IUnknown* hostObject, ICustomDocument2* document,
                                     ULONG flags, IUnknown** inner) override
    {
        last = {documentClass, hostObject, document, flags};
        // This runs while the document is still being constructed. If its count were 0 at this
        // point, it would go from 0 to 1 and back to 0, and the document would delete itself
        // inside its own constructor. The tests expect a count of exactly 1 afterwards.
        document->AddRef();
        document->Release();
        // The service keeps a borrowed pointer to the latest inner document, while the sole
        // reference goes to the caller. After the document is released the pointer dangles, so
        // tests must read counters such as applicationRequests before that.
        innerDocument = new FakeInnerDocument;
        *inner = static_cast<IObserver*>(innerDocument);
        Log().push_back("inner document made");
        return S_OK;
    }

    InnerDocumentRequest last;
    FakeInnerDocument* innerDocument = nullptr;
};

// Among the objects in these tests just the inner class object knows this id. A document class
// that answers it must therefore have passed the query on.
inline constexpr IID IID_FakeInnerOnly = "{6C0B1E2A-3D4F-4A5B-8C7D-9E0F1A2B3C4D}"_guid;
inline constexpr HostId InnerClassCommand = 7;

// The host's inner class object: it handles command 7 and answers the link and one interface of its own.
class FakeInnerClass final : public IHFWCommandHandler {
public:
    // The four ids get the same pointer, so the link a document or class holds can be compared
    // directly with the service's innerClass.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IHFWCommandHandler || iid == IID_IHostDocumentClass ||
            iid == IID_FakeInnerOnly) {
            *out = static_cast<IHFWCommandHandler*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --references;
        if (n == 0) {
            Log().push_back("inner class released");
            delete this;
        }
        return n;
    }

    // The call is logged before it is judged, so refused commands leave a trace too. Command 300,
    // for example, logs "inner class execute 300" and returns S_FALSE, after which the document
    // class is expected to try its own table.
    STDMETHODIMP Execute(HostId commandId) override
    {
        Log().push_back("inner class execute " + std::to_string(commandId));
        return commandId == InnerClassCommand ? S_OK : S_FALSE;
    }
    STDMETHODIMP Update(HostId commandId, ICommandUI*) override
    {
        Log().push_back("inner class update " + std::to_string(commandId));
        return commandId == InnerClassCommand ? S_OK : S_FALSE;
    }
    STDMETHODIMP Dispatch(HostId commandId, LONG, LONG_PTR, LONG_PTR) override
    {
        Log().push_back("inner class dispatch " + std::to_string(commandId));
        return commandId == InnerClassCommand ? S_OK : S_FALSE;
    }

    // The first reference goes to the document class that asked for the inner object; the service
    // keeps a pointer without one.
    ULONG references = 1;
};

// Like the host, it takes and drops a reference on the class object while making its inner object.
class FakeDocumentClassService final : public FakeService<IDocumentClassService> {
public:
    FakeDocumentClassService() : FakeService(HostServiceId::DocumentClass, IID_IDocumentClassService) {}
    NOT_USED(Reserved3) NOT_USED(Reserved4) NOT_USED(Reserved5) NOT_USED(Reserved6)
    STDMETHODIMP CreateInnerClass(IUnknown** inner, ICustomDocClass* outer, LONG innerFlag) override
    {
        lastOuter = outer;
        lastInnerFlag = innerFlag;
        // The same check as for documents: the class object is still in its constructor here, and
        // a count starting at 0 would delete it at the Release.
        outer->AddRef();
        outer->Release();
        *inner = makeInner ? (innerClass = new FakeInnerClass) : nullptr;
        return S_OK;
    }

    ICustomDocClass* lastOuter = nullptr;
    // Starts at -1 because 0 is a flag the tests really pass.
    LONG lastInnerFlag = -1;
    // When false, CreateInnerClass still succeeds but hands out null. The call comes from the
    // class object's constructor, so a test must change this before it makes the class.
    bool makeInner = true;
    FakeInnerClass* innerClass = nullptr;
};

// A host object with a data document: records the order in which the data document's getters are asked.
class FakeDataDocument final : public FakeHostObject<IPlexaDataDocument> {
public:
    FakeDataDocument() : FakeHostObject(IID_IPlexaDataDocument) {}

    // A getter that succeeds with a null object: the document must cope with S_OK and nothing
    // behind it.
    STDMETHODIMP GetViewSelection(IPlexaViewSelection** selection) override { return Null(selection, "8"); }
    STDMETHODIMP GetChannelCount(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetChannelSettings(IPlexaChannelSettings** settings) override { return Null(settings, "16"); }
    STDMETHODIMP GetPropertyObject(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP GetSelectionService(IPlexaSelectionService** selection) override { return Null(selection, "21"); }
    STDMETHODIMP FormatAddress(ULONGLONG, ULONG, BSTR*) override { return E_NOTIMPL; }
    // Slots 50, 51, 52 and 65 hand out the same object, so one reference count shows whether the
    // document kept a reference from any of them.
    STDMETHODIMP GetHostObject50(IUnknown** object) override { return Object(object, "50"); }
    STDMETHODIMP GetHostObject51(IUnknown** object) override { return Object(object, "51"); }
    STDMETHODIMP GetHostObject52(IUnknown** object) override { return Object(object, "52"); }
    STDMETHODIMP ResolvePosition(LONG, LONG, ULONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP OpenReader(ULONG, ULONG, ULONG, LONG, ULONG, LONG, LONG, ISampleStream**) override
    {
        return E_NOTIMPL;
    }
    // The argument becomes part of the entry, so "65(0)" proves both the call and the value
    // passed.
    STDMETHODIMP GetHostObject65(LONG reserved, IUnknown** object) override
    {
        return Object(object, "65(" + std::to_string(reserved) + ")");
    }
    STDMETHODIMP GetBlockCount(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRecordCount(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRecordOfBlock(LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSampleCount(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSampleInterval(LONG, double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetRecordStartTime(LONG, double*) override { return E_NOTIMPL; }
    STDMETHODIMP PositionToTime(LONG, LONG, double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUnits(ULONG, LONG, LONG, IPlexaUnits**) override { return E_NOTIMPL; }
    STDMETHODIMP GetChannelData(LONG, LONG, IPlexaChannelData**) override { return E_NOTIMPL; }

    // The data document keeps the objects it hands out.
    FakeHostObject<IUnknown>* object = new FakeHostObject<IUnknown>(IID_IUnknown);
    // Each getter appends its number and a space, so a complete record also ends with a space, as
    // in "8 65(0) ".
    std::string slots;

protected:
    ~FakeDataDocument() override { object->Release(); }

private:
    // Templated because the getters differ in interface type; the slot is noted before the answer
    // is given, as in Object.
    template <class I>
    HRESULT Null(I** out, const std::string& slot)
    {
        slots += slot + " ";
        *out = nullptr;
        return S_OK;
    }
    // Adds a reference for the caller, as COM asks of an out parameter. A caller that wants to
    // keep the bare pointer must release it again, relying on the data document to keep the object
    // alive.
    HRESULT Object(IUnknown** out, const std::string& slot)
    {
        slots += slot + " ";
        object->AddRef();
        *out = object;
        return S_OK;
    }
};

// The test document: one command and one observer event in its table.
inline constexpr HostId DocumentCommand = 100;
// The next id, 201, is deliberately absent from the table, and a test uses it as an event the
// document does not handle.
inline constexpr HostId DocumentEvent = 200;

class TestDocument : public PlexaChildDocument {
    HFW_DECLARE_EVENT_TABLE(TestDocument)

public:
    TestDocument(IUnknown* hostObject, ICustomDocClass* documentClass, ULONG flags)
        : PlexaChildDocument(hostObject, documentClass, flags)
    {
    }

    // HFWDocumentClass calls this static function of its document type when it registers commands
    // for an object. The arguments are stored in statics, so a test must reset them to tell a new
    // call from an earlier one.
    static void RegisterCommands(IUnknown* owner, HFWDocumentClassBase& documentClass)
    {
        Log().push_back("register commands");
        registeredOwner = owner;
        registeredClass = &documentClass;
    }

    void OnCommand() { Log().push_back("document command"); }
    // The value comes from the first word of the parameter block, not from the value argument of
    // Notify: with value 9 and word 42 the entry reads "document event 42".
    void OnEvent(LONG value) { Log().push_back("document event " + std::to_string(value)); }

    static inline IUnknown* registeredOwner = nullptr;
    static inline HFWDocumentClassBase* registeredClass = nullptr;
    // Static, because it is read after the document that wrote it has been deleted.
    static inline ULONG countInDestructor = 0;

protected:
    // The destructor is protected, so a test cannot put a document on the stack or delete it
    // directly; its life ends through Release.
    ~TestDocument() override
    {
        // During destruction the count is expected to be DestroyingCount and not 0. At 0, a paired
        // AddRef and Release made by the teardown would reach 0 a second time and delete the
        // object again.
        countInDestructor = GetRefCount();
        // A derived destructor runs before those of its bases, so this entry comes ahead of "inner
        // document released", which is written when the base lets go of its inner document.
        Log().push_back("document destroyed");
    }
};

// Execute looks up commands here and Notify looks up events. Subscribe uses the table as well: it
// attaches to the subject for the events listed, which is why a test sees "attach 200".
HFW_BEGIN_EVENT_TABLE(TestDocument, PlexaChildDocument)
    HFW_ON_COMMAND(DocumentCommand, OnCommand)
    HFW_ON_EVENT(DocumentEvent, OnEvent)
HFW_END_EVENT_TABLE()

inline constexpr GUID TestDocumentGUID = "{0E5D7C1B-2A3F-4B6C-9D8E-7F6A5B4C3D2E}"_guid;
// Differs from the inner class object's command 7, so a log entry shows without doubt which of the
// two handled a command.
inline constexpr HostId ClassCommand = 300;

// A document class with a table of its own, for the routing of class commands.
class TestDocumentClass final : public HFWDocumentClassBase {
    HFW_DECLARE_EVENT_TABLE(TestDocumentClass)

public:
    TestDocumentClass()
        : HFWDocumentClassBase(KVT::String(L"Test Document"), &TestDocumentGUID, &HostDocumentCategoryGUID, 0x00420000u,
                               1, 0)
    {
    }
    // This class exists for routing, not for making documents. A test that needs a document of it
    // constructs TestDocument directly.
    STDMETHODIMP CreateInstance(LONG_PTR, IUnknown*, ULONG, ICustomDocument2**, LONG_PTR) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP RegisterCommands(IHFWCommandHandler*, IUnknown*) override { return E_NOTIMPL; }

    void OnClassCommand() { Log().push_back("class command"); }
};

HFW_BEGIN_EVENT_TABLE(TestDocumentClass, HFWDocumentClassBase)
    HFW_ON_COMMAND(ClassCommand, OnClassCommand)
HFW_END_EVENT_TABLE()

// A subject that records the observers attached to it.
class FakeSubject final : public FakeHostObject<ISubject> {
public:
    FakeSubject() : FakeHostObject(IID_ISubject) {}
    STDMETHODIMP Raise(HostId, const HFWParameterBlock*) override { return E_NOTIMPL; }
    STDMETHODIMP SetValue1(LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP SetValue2(LONG_PTR) override { return E_NOTIMPL; }
    // Just the event id is logged. The observer is neither stored nor referenced, so a subject
    // here does not prolong the document's life.
    STDMETHODIMP Attach(IObserver*, HostId eventId, LONG_PTR) override
    {
        Log().push_back("attach " + std::to_string(eventId));
        return S_OK;
    }
};

// Takes ownership of the string, so it must be given one the caller would otherwise free. The text
// is copied before the free. Null becomes "(none)", which keeps it apart from an empty string, and
// SysFreeString accepts null.
std::wstring TextOf(BSTR text)
{
    std::wstring result = text != nullptr ? std::wstring(text) : L"(none)";
    SysFreeString(text);
    return result;
}

// A message that no table of the test document handles.
class FakeMessage final : public FakeHostObject<IMessage> {
public:
    FakeMessage() : FakeHostObject(IID_IMessage) {}
    // The getters succeed with fixed answers, so that routing is not cut short by an error before
    // the message reaches the inner document.
    STDMETHODIMP GetTypeId(HostId* typeId) override
    {
        *typeId = 0;
        return S_OK;
    }
    STDMETHODIMP GetId(HostId* id) override
    {
        *id = 0x00770001u;
        return S_OK;
    }
    STDMETHODIMP GetFlags(ULONG* flags) override
    {
        *flags = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IMessage**) override { return E_NOTIMPL; }
    STDMETHODIMP GetPayload(const HFWParameterBlock** params) override
    {
        *params = nullptr;
        return S_OK;
    }
    STDMETHODIMP SetOriginator(void*) override { return S_OK; }
    STDMETHODIMP IsOriginator(void*, VARIANT_BOOL* result) override
    {
        *result = VARIANT_FALSE;
        return S_OK;
    }
};

// Files a framework service again over a stand-in: answers every interface but its own by the service's.
class ForwardingClassObject final : public FakeClassObject {
public:
    // Takes over the caller's reference to service.
    ForwardingClassObject(HostId serviceId, IUnknown* service) : FakeClassObject(serviceId), service_(service) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // The wrapper answers for its own identity and for the class-object interface the registry
        // takes. Other queries go to the service, and the reference they add is then counted on
        // the service, not on this wrapper.
        if (iid == IID_IUnknown || iid == IID_IHFWClassObject) {
            *out = static_cast<IHFWClassObject*>(this);
            AddRef();
            return S_OK;
        }
        return service_->QueryInterface(iid, out);
    }
    // The wrapper keeps its own count, apart from the service's, so that its last release can give
    // back the one service reference it took over.
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --references_;
        if (n == 0) {
            service_->Release();
            delete this;
        }
        return n;
    }
private:
    IUnknown* service_;
    // The first reference belongs to the fixture, which drops it in TearDown after filing the
    // wrapper.
    ULONG references_ = 1;
};

// Fresh document and document-class services in the framework's registry for every test.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        IClassRegistry* classes = FrameworkInterface<IClassRegistry>(IID_IClassRegistry);
        ASSERT_NE(classes, nullptr);
        // The framework's own services come back after the test.
        for (HostId id : {HostServiceId::Document, HostServiceId::DocumentClass}) {
            void* service = nullptr;
            if (SUCCEEDED(classes->GetObject(id, IID_IUnknown, &service)) && service != nullptr)
                framework.push_back(new ForwardingClassObject(id, static_cast<IUnknown*>(service)));
        }
        documentService = new FakeDocumentService;
        classService = new FakeDocumentClassService;
        // Registration has to precede MakeClass, because class and document objects ask these
        // services for their inner objects while being constructed.
        ASSERT_EQ(classes->RegisterClassObject(documentService), S_OK);
        ASSERT_EQ(classes->RegisterClassObject(classService), S_OK);
    }
    void TearDown() override
    {
        for (IUnknown* object : owned)
            object->Release();
        // TearDown also runs when an assertion in SetUp fails. If the registry was null there, the
        // loop that fills framework was never reached, so the pointer is not used below.
        IClassRegistry* classes = FrameworkInterface<IClassRegistry>(IID_IClassRegistry);
        for (IHFWClassObject* service : framework) {
            // An expectation and not an assertion, so one failed registration does not keep the
            // remaining services from being restored and released.
            EXPECT_EQ(classes->RegisterClassObject(service), S_OK);
            service->Release();
        }
    }

    // A class object of TestDocument; the test owns its first reference.
    HFWDocumentClass<TestDocument>* MakeClass(const wchar_t* name = L"Test Document", LONG innerFlag = 0)
    {
        auto* documentClass = new HFWDocumentClass<TestDocument>(KVT::String(name), &TestDocumentGUID,
                                                                 &HostDocumentCategoryGUID, 0x00420000u, 1, innerFlag);
        // The class object has several bases derived from IUnknown, so a direct conversion would
        // be ambiguous; the cast picks one of them. TearDown drops the reference stored here.
        owned.push_back(static_cast<ICustomDocClass*>(documentClass));
        return documentClass;
    }
    // A document of a new class in hostObject (default: a host object without a data document).
    TestDocument* MakeDocument(IUnknown* hostObject = nullptr, ULONG flags = 0)
    {
        // The default host object joins owned. The document does not: it is returned with one
        // reference, which the calling test must release.
        if (hostObject == nullptr) {
            hostObject = new FakeHostObject<IUnknown>(IID_IUnknown);
            owned.push_back(hostObject);
        }
        ICustomDocument2* document = nullptr;
        // An assertion needs a function returning void, so a failure is only recorded here and the
        // test carries on with whatever pointer came back.
        EXPECT_EQ(MakeClass()->CreateInstance(0, hostObject, flags, &document, 0), S_OK);
        return static_cast<TestDocument*>(document);
    }

    FakeDocumentService* documentService = nullptr;
    FakeDocumentClassService* classService = nullptr;
    // Released after the test, last first is not needed: documents hold their own class references.
    std::vector<IUnknown*> owned;
    std::vector<IHFWClassObject*> framework;
};

TEST_F(DocumentTest, IsCreatedThroughItsClassTogetherWithTheHostsInnerDocument)
{
    HFWDocumentClass<TestDocument>* documentClass = MakeClass();
    // The service took and dropped a reference during construction without deleting the class.
    EXPECT_EQ(documentClass->GetRefCount(), 1u);
    EXPECT_EQ(classService->lastOuter, static_cast<ICustomDocClass*>(documentClass));
    EXPECT_EQ(documentClass->InnerClassObject(), static_cast<IUnknown*>(classService->innerClass));

    auto* hostObject = new FakeHostObject<IUnknown>(IID_IUnknown);
    owned.push_back(hostObject);
    ICustomDocument2* created = nullptr;
    // The flags carry the inner-document bit and two low bits. The service must see 0x40000000
    // alone, while GetFlags must still answer the full 0x40000005.
    ASSERT_EQ(documentClass->CreateInstance(0, hostObject, 0x40000005u, &created, 0), S_OK);
    auto* document = static_cast<TestDocument*>(created);

    EXPECT_EQ(document->GetRefCount(), 1u);
    // Pointers are compared through the same base on both sides, since the bases of one object lie
    // at different addresses.
    EXPECT_EQ(documentService->last.documentClass, static_cast<ICustomDocClass*>(documentClass));
    EXPECT_EQ(documentService->last.hostObject, hostObject);
    EXPECT_EQ(documentService->last.document, created);
    EXPECT_EQ(documentService->last.flags, 0x40000000u);
    EXPECT_EQ(document->InnerDocument(), static_cast<IObserver*>(documentService->innerDocument));
    EXPECT_EQ(document->DocumentClass(), static_cast<ICustomDocClass*>(documentClass));
    EXPECT_EQ(document->InnerClassLink(), static_cast<IUnknown*>(classService->innerClass));
    EXPECT_EQ(document->DataDocument(), nullptr);
    // One reference is the test's and one the document's. The count falling back to 1 at the end
    // proves that the document gave its own back.
    EXPECT_EQ(documentClass->GetRefCount(), 2u);
    ULONG flags = 0;
    EXPECT_EQ(created->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, 0x40000005u);

    EXPECT_EQ(created->Release(), 0u);
    EXPECT_EQ(TestDocument::countInDestructor, KVT::CComObjectRoot::DestroyingCount);
    EXPECT_EQ(Log(), (CallLog{"inner document made", "document destroyed", "inner document released"}));
    EXPECT_EQ(documentClass->GetRefCount(), 1u);
}

TEST_F(DocumentTest, PassesOnlyTheInnerDocumentBitOfItsFlags)
{
    // The rows amount to a mask with 0x40000000: 0xFFFFFFFF yields just that bit, and 5 yields 0.
    const struct {
        ULONG flags;
        ULONG passed;
    } cases[] = {{0x40000005u, 0x40000000u}, {0x00000005u, 0}, {0xFFFFFFFFu, 0x40000000u}, {0, 0}};
    for (const auto& c : cases) {
        TestDocument* document = MakeDocument(nullptr, c.flags);
        EXPECT_EQ(documentService->last.flags, c.passed) << std::hex << c.flags;
        document->Release();
    }
}

TEST_F(DocumentTest, NotificationsReachTheInnerDocumentFirst)
{
    TestDocument* document = MakeDocument();
    // Making the document has already logged "inner document made", which would spoil the exact
    // comparison below.
    Log().clear();
    HFWParameterBlock params;
    params.count = 1;
    params.words[0] = 42;
    EXPECT_EQ(document->Notify(nullptr, DocumentEvent, 9, &params), S_OK);
    // Event 201 has no table entry, yet the inner document must still hear of it and the result
    // stays S_OK.
    EXPECT_EQ(document->Notify(nullptr, DocumentEvent + 1, 3, &params), S_OK);
    EXPECT_EQ(Log(), (CallLog{"inner notify 200 9", "document event 42", "inner notify 201 3"}));

    Log().clear();
    auto* subject = new FakeSubject;
    EXPECT_EQ(document->Subscribe(subject), S_OK);
    EXPECT_EQ(Log(), (CallLog{"inner subscribe", "attach 200"}));
    subject->Release();
    document->Release();
}

TEST_F(DocumentTest, RunsItsOwnCommandsAndReportsOthersAsNotHandled)
{
    TestDocument* document = MakeDocument();
    Log().clear();
    EXPECT_EQ(document->Execute(DocumentCommand), S_OK);
    EXPECT_EQ(Log(), CallLog{"document command"});
    // The result is S_FALSE and not an error, so a caller can offer the command elsewhere. The
    // unchanged log shows that no handler ran.
    EXPECT_EQ(document->Execute(999), S_FALSE);
    EXPECT_EQ(document->Update(999, nullptr), S_FALSE);
    EXPECT_EQ(document->Dispatch(999, 6, 0, 0), S_FALSE);
    EXPECT_EQ(Log(), CallLog{"document command"});
    document->Release();
}

TEST_F(DocumentTest, UnclaimedMessageGoesToTheInnerDocumentAndDetachClearsTheSendersTarget)
{
    TestDocument* document = MakeDocument();
    Log().clear();
    auto* message = new FakeMessage;
    EXPECT_EQ(document->HandleMessage(message), S_FALSE);
    EXPECT_EQ(Log(), CallLog{"inner message"});
    message->Release();

    // Detach is called while the document is still referenced, so the cleared target is the work
    // of Detach and not of the destructor.
    EXPECT_EQ(document->Detach(), S_OK);
    EXPECT_EQ(document->MessageSender().Target(), nullptr);
    document->Release();
}

TEST_F(DocumentTest, AnswersTheHostsQuestions)
{
    TestDocument* document = MakeDocument();
    // An impossible pointer goes in, so the null afterwards proves that GetName writes its out
    // parameter even without a name.
    BSTR name = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(document->GetName(&name), S_OK);
    EXPECT_EQ(name, nullptr);
    document->SetName(KVT::String(L"Record 100"));
    EXPECT_EQ(document->GetName(&name), S_OK);
    EXPECT_EQ(TextOf(name), L"Record 100");

    KVT::String title(L"ECG of record 100");
    EXPECT_EQ(document->SetTitle(0, title.GetInterface()), S_OK);
    KVT::IKVTString* answer = nullptr;
    EXPECT_EQ(document->GetTitle(0, &answer), S_OK);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer->GetWide(), L"ECG of record 100");
    // GetTitle hands out a reference of its own, which the test gives back.
    answer->Release();

    LONG value = -1;
    EXPECT_EQ(document->GetValue(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(document->SetValue(17), S_OK);
    EXPECT_EQ(document->GetValue(&value), S_OK);
    EXPECT_EQ(value, 17);

    VARIANT_BOOL alive = VARIANT_FALSE;
    EXPECT_EQ(document->IsDocumentAlive(&alive), S_OK);
    EXPECT_EQ(alive, VARIANT_TRUE);
    // The start value shows that a refused getter still resets its output: E_NOTIMPL comes with 0,
    // not with -1. The persist object below is checked the same way.
    value = -1;
    EXPECT_EQ(document->GetValue6(&value), E_NOTIMPL);
    EXPECT_EQ(value, 0);
    LONG persistValue = -1;
    IUnknown* persist = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(document->GetPersistObject(0, 2, &persistValue, &persist), E_NOTIMPL);
    EXPECT_EQ(persistValue, 0);
    EXPECT_EQ(persist, nullptr);
    for (HRESULT result : {document->Slot14(), document->Slot15(), document->Slot16(), document->Slot17()})
        EXPECT_EQ(result, S_OK);
    document->Release();
}

TEST_F(DocumentTest, HandsOutTheInnerContentWithAReferenceAndAsksForItOnce)
{
    TestDocument* document = MakeDocument();
    FakeInnerDocument* inner = documentService->innerDocument;
    IUnknown* content = nullptr;
    ASSERT_EQ(document->GetContent(&content), S_OK);
    EXPECT_EQ(content, inner->Content());
    // The count is taken after the first request, so it already includes the query that fetched
    // the content. The second request must be answered from what the document kept.
    const int queries = inner->queries;
    IUnknown* again = nullptr;
    ASSERT_EQ(document->GetContent(&again), S_OK);
    EXPECT_EQ(again, content);
    EXPECT_EQ(inner->queries, queries);
    content->Release();
    again->Release();
    // Both references handed out are gone, so the content lives on the inner document's side
    // alone. This has to be read before the document is released, because the flag is a member of
    // the inner document.
    EXPECT_FALSE(inner->contentReleased);
    document->Release();
}

TEST_F(DocumentTest, FindsTheHostApplicationThroughTheInnerDocumentOnce)
{
    TestDocument* document = MakeDocument();
    // Without this check a null application on both sides would let the comparisons below pass
    // without proving anything.
    ASSERT_NE(::GetHostApplication(), nullptr);
    EXPECT_EQ(document->GetHostApplication(), ::GetHostApplication());
    EXPECT_EQ(document->GetHostApplication(), ::GetHostApplication());
    EXPECT_EQ(documentService->innerDocument->applicationRequests, 1);
    document->Release();
}

TEST_F(DocumentTest, ChildDocumentFetchesTheDataDocumentsObjectsInOrderAndLetsGoOnDetach)
{
    auto* data = new FakeDataDocument;
    owned.push_back(data);
    TestDocument* document = MakeDocument(data);
    EXPECT_EQ(data->slots, "16 21 52 50 51 8 65(0) ");
    EXPECT_EQ(document->DataDocument(), data);
    EXPECT_EQ(document->HostObject52(), data->object);
    EXPECT_EQ(document->HostObject65(), data->object);
    // The objects are kept without references; the data document is kept with one.
    EXPECT_EQ(data->object->AddRef(), 2u);
    data->object->Release();
    // The test, the document and this call make 3. After Detach the same probe gives 2, although
    // the document itself is still alive.
    EXPECT_EQ(data->AddRef(), 3u);
    data->Release();

    EXPECT_EQ(document->Detach(), S_OK);
    EXPECT_EQ(document->DataDocument(), nullptr);
    EXPECT_EQ(data->AddRef(), 2u);
    data->Release();
    document->Release();
}

TEST_F(DocumentTest, ClassRegistersCommandsForAnObjectWithACommandHandlerOnly)
{
    HFWDocumentClass<TestDocument>* documentClass = MakeClass();
    // MakeDocument makes a second class for this document. The class recorded below must
    // nevertheless be the one that was asked, not the document's own.
    TestDocument* document = MakeDocument();
    Log().clear();
    TestDocument::registeredClass = nullptr;
    EXPECT_EQ(documentClass->RegisterObjectCommands(static_cast<ICustomDocument2*>(document), nullptr), S_OK);
    EXPECT_EQ(Log(), CallLog{"register commands"});
    EXPECT_EQ(TestDocument::registeredClass, documentClass);

    Log().clear();
    // This object answers no command-handler interface. That is no error: the result is S_OK and
    // registration is simply skipped.
    auto* plain = new FakeHostObject<IUnknown>(IID_IUnknown);
    EXPECT_EQ(documentClass->RegisterObjectCommands(plain, nullptr), S_OK);
    EXPECT_TRUE(Log().empty());
    plain->Release();
    document->Release();
}

TEST_F(DocumentTest, ClassAnswersItsDescriptionAndAggregatesTheInnerObject)
{
    HFWDocumentClass<TestDocument>* documentClass = MakeClass(L"Test Document", 3);
    EXPECT_EQ(classService->lastInnerFlag, 3);
    // Saved now because MakeClass(L"") further down makes the service create another inner object
    // and overwrite innerClass, while the query table needs the one that belongs to this class.
    FakeInnerClass* inner = classService->innerClass;
    HostId typeId = 0;
    EXPECT_EQ(documentClass->GetTypeId(&typeId), S_OK);
    EXPECT_EQ(typeId, 0x00420000u);
    const GUID* guid = nullptr;
    EXPECT_EQ(documentClass->GetCategory(&guid), S_OK);
    // The address is compared, not the contents: the class answers with the very constant it was
    // given.
    EXPECT_EQ(guid, &HostDocumentCategoryGUID);
    EXPECT_EQ(documentClass->GetDocumentGUID(&guid), S_OK);
    EXPECT_EQ(guid, &TestDocumentGUID);
    ULONG flags = 0;
    EXPECT_EQ(documentClass->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, 1u);
    BSTR name = nullptr;
    EXPECT_EQ(documentClass->GetName(&name), S_OK);
    EXPECT_EQ(TextOf(name), L"Test Document");
    EXPECT_EQ(documentClass->GetDocumentName(&name), S_OK);
    EXPECT_EQ(TextOf(name), L"Test Document");
    // An empty name comes back as a null string, not as an allocated empty one.
    EXPECT_EQ(MakeClass(L"")->GetDocumentName(&name), S_OK);
    EXPECT_EQ(name, nullptr);

    // Equal contents at another address, which shows that IsCategory compares values and not
    // pointers.
    const GUID equalCategory = HostDocumentCategoryGUID;
    const struct {
        const GUID* category;
        HRESULT answer;
    } categories[] = {{&HostDocumentCategoryGUID, S_OK}, {&equalCategory, S_OK}, {&TestDocumentGUID, S_FALSE},
                      {nullptr, S_FALSE}};
    for (const auto& c : categories)
        EXPECT_EQ(documentClass->IsCategory(c.category), c.answer);

    // The first four ids are answered by the class itself, the fifth by its inner object, and the
    // last by neither, which must give null and E_NOINTERFACE.
    const struct {
        const IID* iid;
        IUnknown* answer;
    } interfaces[] = {
        {&IID_ICustomDocClass, static_cast<ICustomDocClass*>(documentClass)},
        {&IID_IHFWClassObject, static_cast<ICustomDocClass*>(documentClass)},
        {&IID_IHFWCommandHandler, static_cast<IHFWCommandHandler*>(documentClass)},
        {&IID_IObserver, static_cast<IObserver*>(documentClass)},
        {&IID_FakeInnerOnly, inner},
        {&IID_IPlexaDataDocument, nullptr},
    };
    for (const auto& c : interfaces) {
        // The impossible start value makes sure that a refused query really writes null.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT result = documentClass->QueryInterface(*c.iid, &out);
        EXPECT_EQ(out, static_cast<void*>(c.answer));
        EXPECT_EQ(result, c.answer != nullptr ? S_OK : E_NOINTERFACE);
        if (out != nullptr)
            static_cast<IUnknown*>(out)->Release();
    }
}

TEST_F(DocumentTest, ClassCommandsGoToTheInnerClassObjectFirst)
{
    auto* documentClass = new TestDocumentClass;
    owned.push_back(static_cast<ICustomDocClass*>(documentClass));
    // Command 7 stops at the inner object. Command 300 is refused there with S_FALSE and then
    // found in the table. Command 999 is found in neither, so S_FALSE is the final answer.
    const struct {
        HostId command;
        HRESULT answer;
        CallLog log;
    } cases[] = {
        {InnerClassCommand, S_OK, {"inner class execute 7"}},
        {ClassCommand, S_OK, {"inner class execute 300", "class command"}},
        {999, S_FALSE, {"inner class execute 999"}},
    };
    for (const auto& c : cases) {
        Log().clear();
        EXPECT_EQ(documentClass->Execute(c.command), c.answer) << c.command;
        EXPECT_EQ(Log(), c.log) << c.command;
    }
    Log().clear();
    EXPECT_EQ(documentClass->Update(InnerClassCommand, nullptr), S_OK);
    EXPECT_EQ(documentClass->Dispatch(InnerClassCommand, 6, 0, 0), S_OK);
    EXPECT_EQ(Log(), (CallLog{"inner class update 7", "inner class dispatch 7"}));
}

TEST_F(DocumentTest, ClassWithoutInnerObjectRoutesCommandsToItsTable)
{
    // Set before the class is made, since its constructor asks for the inner object once.
    classService->makeInner = false;
    auto* documentClass = new TestDocumentClass;
    owned.push_back(static_cast<ICustomDocClass*>(documentClass));
    EXPECT_EQ(documentClass->InnerClassObject(), nullptr);
    EXPECT_EQ(documentClass->Execute(ClassCommand), S_OK);
    // Command 7 is known to the inner object alone; without one it ends at the table, which has no
    // entry for it.
    EXPECT_EQ(documentClass->Execute(InnerClassCommand), S_FALSE);
    EXPECT_EQ(Log(), CallLog{"class command"});
    void* out = nullptr;
    EXPECT_EQ(documentClass->QueryInterface(IID_FakeInnerOnly, &out), E_NOINTERFACE);
}

// The same document against the framework's own document and document-class services.
class DocumentOnFrameworkTest : public ::testing::Test {
protected:
    // Looks up a test function the framework exports by name. A missing one is reported here but
    // returned all the same, as a function with a result cannot use a fatal assertion.
    template <class Proc>
    static Proc Hook(const char* name)
    {
        Proc proc = FrameworkExport<Proc>(name);
        EXPECT_NE(proc, nullptr) << name;
        return proc;
    }
    // The index of the last call the framework's service recorded.
    static ULONG LastCall(HostId serviceId)
    {
        // Records count from 0, so after one call the index is 0. At least one call must have been
        // made, because the subtraction is unsigned.
        return Hook<HfwTestServiceCallCountProc>(HfwTestServiceCallCountName)(serviceId) - 1;
    }
};

TEST_F(DocumentOnFrameworkTest, DocumentAndClassAreJoinedToTheFrameworksInnerObjects)
{
    // This fixture has no SetUp, so entries of earlier tests would still be in the log.
    Log().clear();
    auto* documentClass = new TestDocumentClass;
    const void* outer = nullptr;
    LONG innerFlag = -1;
    const void* innerClass = nullptr;
    // The record is fetched right after construction, so the last call is the one made by this
    // class object's constructor.
    ASSERT_EQ(Hook<HfwTestDocumentClassServiceCallProc>(HfwTestDocumentClassServiceCallName)(
                  LastCall(HostServiceId::DocumentClass), &outer, &innerFlag, &innerClass),
              S_OK);
    EXPECT_EQ(outer, static_cast<ICustomDocClass*>(documentClass));
    EXPECT_EQ(innerFlag, 0);
    EXPECT_EQ(innerClass, documentClass->InnerClassObject());
    EXPECT_NE(documentClass->InnerClassLink(), nullptr);
    EXPECT_EQ(documentClass->GetRefCount(), 1u);

    auto* hostObject = new FakeHostObject<IUnknown>(IID_IUnknown);
    // Built directly because TestDocumentClass does not create instances; the new document starts
    // with the one reference the test owns.
    auto* document = new TestDocument(hostObject, documentClass, 0x40000001u);
    EXPECT_EQ(document->GetRefCount(), 1u);
    const void* documentClassArg = nullptr;
    const void* hostObjectArg = nullptr;
    const void* documentArg = nullptr;
    ULONG flags = 0;
    const void* inner = nullptr;
    ASSERT_EQ(Hook<HfwTestDocumentServiceCallProc>(HfwTestDocumentServiceCallName)(
                  LastCall(HostServiceId::Document), &documentClassArg, &hostObjectArg, &documentArg, &flags, &inner),
              S_OK);
    EXPECT_EQ(documentClassArg, static_cast<ICustomDocClass*>(documentClass));
    EXPECT_EQ(hostObjectArg, hostObject);
    EXPECT_EQ(documentArg, static_cast<ICustomDocument2*>(document));
    EXPECT_EQ(flags, 0x40000000u);
    EXPECT_EQ(inner, document->InnerDocument());
    EXPECT_EQ(document->InnerClassLink(), documentClass->InnerClassLink());
    EXPECT_EQ(document->GetHostApplication(), ::GetHostApplication());

    HFWParameterBlock params;
    params.count = 1;
    params.words[0] = 5;
    EXPECT_EQ(document->Notify(nullptr, DocumentEvent, 0, &params), S_OK);
    EXPECT_EQ(document->Execute(999), S_FALSE);
    EXPECT_EQ(documentClass->Execute(ClassCommand), S_OK);
    EXPECT_EQ(documentClass->Execute(999), S_FALSE);
    // The framework's inner objects do not write to this log, so it holds the handlers' entries
    // alone.
    EXPECT_EQ(Log(), (CallLog{"document event 5", "class command"}));

    EXPECT_EQ(document->Release(), 0u);
    EXPECT_EQ(TestDocument::countInDestructor, KVT::CComObjectRoot::DestroyingCount);
    // A count of 0 here shows that the destroyed document held no further reference on its class.
    EXPECT_EQ(documentClass->Release(), 0u);
    hostObject->Release();
}

} // namespace
