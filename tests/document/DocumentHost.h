// The stand-in host for the document's tests: started once for the program with the channel-calculation
// service, a progress service whose indicators log and cancel on request, and a document service whose
// inner documents offer the host-object container and an analysis manager. Recordings sit in a data
// document that adds a comment container and an online-data service to the host's own.
#pragma once

#include "document/ECGDoc.h"
#include "document/ECGDocClass.h"
#include "host/app/HostStartup.h"
#include "host/calc/HostCalcClass.h"
#include "host/recording/DataDocument.h"
#include "host/recording/EcgGenerator.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "platform/hostsdk/HostSdk.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/MessageBox.h"

#include "../hostframework/FakeServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

// Surrounds the document under test with fakes that record its calls and give answers a test can
// set beforehand. An environment starts the host and registers the services once; the fixture
// resets the shared logs for each test, makes the document class and, in Open, creates a data
// document and an ECGDoc over it. The document gets to the analysis manager through the inner
// document and its service container. Managers and progress indicators come and go, so what they
// record is kept in the logs behind Manager() and Progress(). Open must come before Notify, and
// TearDown releases what the fixture holds.
#define DOC_NOT_USED(slot) \
    STDMETHODIMP slot() override { return E_NOTIMPL; }

namespace doctest {

// A null string becomes <null>, so the logs tell it apart from an empty one.
inline std::wstring Wide(KVT::IKVTString* text) { return text != nullptr ? text->GetWide() : L"<null>"; }

// --- Progress ---

struct ProgressLog {
    // Holds open, text, cancel and close entries in the order they happen, over all indicators of
    // a test.
    std::vector<std::wstring> lines;
    int cancelAtPercentCall = 0; // the n-th SetPercent answers S_FALSE; 0 never
    // What the chosen SetPercent call returns; a test can put a failure code here to try an error
    // instead of a cancel.
    HRESULT cancelAnswer = S_FALSE;
    bool makeIndicators = true;
    // Counts over all indicators since the last reset, not per indicator. With cancelAtPercentCall
    // 3 and two calls on a first indicator, the first call on a second one cancels.
    int percentCalls = 0;
    std::vector<LONG> percents;
};

// A static local of an inline function is one object for the whole program, so the fakes and all
// test sources that include this header share the same log.
inline ProgressLog& Progress()
{
    static ProgressLog log;
    return log;
}

class LoggingIndicator final : public FakeHostObject<IProgressIndicator> {
public:
    LoggingIndicator() : FakeHostObject(IID_IProgressIndicator) {}
    STDMETHODIMP SetPercent(LONG percent) override
    {
        ProgressLog& log = Progress();
        log.percents.push_back(percent);
        // The count goes up before the comparison, so the first call is number 1 and a setting of
        // 0 never matches. The match holds for one call; later calls answer S_OK again.
        if (++log.percentCalls == log.cancelAtPercentCall) {
            log.lines.push_back(L"cancel");
            return log.cancelAnswer;
        }
        return S_OK;
    }
    STDMETHODIMP SetText(KVT::IKVTString* text) override
    {
        Progress().lines.push_back(L"text " + Wide(text));
        return S_OK;
    }

protected:
    // Logged when the last reference goes, which lets a test see that the document lets go of its
    // indicator and at what point among the other entries.
    ~LoggingIndicator() override { Progress().lines.push_back(L"close"); }
};

class LoggingProgressService final : public FakeService<IProgressService> {
public:
    explicit LoggingProgressService(HostId id) : FakeService(id, IID_IProgressService) {}
    // A call to one of these slots fails with E_NOTIMPL and leaves no trace in the log.
    DOC_NOT_USED(Reserved3) DOC_NOT_USED(Reserved4) DOC_NOT_USED(Reserved5) DOC_NOT_USED(Reserved6)
    STDMETHODIMP CreateIndicator(LONG, KVT::IKVTString* title, KVT::IKVTString* text, LONG,
                                 IProgressIndicator** indicator) override
    {
        // With makeIndicators off the caller gets null and a failure, and no open entry is
        // written, so a test can check that work goes on without an indicator.
        if (!Progress().makeIndicators) {
            *indicator = nullptr;
            return E_FAIL;
        }
        Progress().lines.push_back(L"open " + Wide(title) + L" \"" + Wide(text) + L"\"");
        *indicator = new LoggingIndicator;
        return S_OK;
    }
};

// --- Analysis manager and the inner document ---

struct ManagerLog {
    std::vector<std::wstring> calls;
    // The answer IsClientInUse gives; the question is logged either way.
    bool inUse = true;
    // When false, GetService fails as if the host had no analysis manager.
    bool offerManager = true;
    // Plain pointers without a reference of their own, good for comparing and counting but not for
    // calls once the document may have gone.
    std::vector<IUnknown*> hostObjects; // registered through the host-object container
};

// Each successful GetService makes a new manager, so calls and settings live here and not in the
// manager object.
inline ManagerLog& Manager()
{
    static ManagerLog log;
    return log;
}

class FakeAnalysisManager final : public FakeHostObject<IAnalysisManager> {
public:
    FakeAnalysisManager() : FakeHostObject(IID_IAnalysisManager) {}
    // The client id is always 7. Later entries repeat the id they were given, so "changed 7" shows
    // that the document kept it and passed it back.
    STDMETHODIMP RegisterClient(KVT::IKVTString* name, KVT::IKVTString* caption, LONG* clientId) override
    {
        Manager().calls.push_back(L"client " + Wide(name) + L" " + Wide(caption));
        *clientId = 7;
        return S_OK;
    }
    STDMETHODIMP ResultsChanged(LONG clientId) override
    {
        Manager().calls.push_back(L"changed " + std::to_wstring(clientId));
        return S_OK;
    }
    STDMETHODIMP RegisterPersistObject(LONG clientId, LONG kind, IPersistStreamInit* object,
                                       VARIANT_BOOL loaded) override
    {
        // The object is logged as present or null because its address would differ between runs. A
        // new object of kind 2 gives "persist 7 2 object new" for client 7.
        Manager().calls.push_back(L"persist " + std::to_wstring(clientId) + L" " + std::to_wstring(kind) + L" " +
                                  (object != nullptr ? L"object" : L"null") + L" " +
                                  (loaded != VARIANT_FALSE ? L"loaded" : L"new"));
        return S_OK;
    }
    STDMETHODIMP IsClientInUse(LONG clientId, VARIANT_BOOL* inUse) override
    {
        Manager().calls.push_back(L"in use? " + std::to_wstring(clientId));
        *inUse = Manager().inUse ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP ReportRange(LONG clientId, LONG value, LONG firstPosition, LONG firstBlock, LONG lastPosition,
                             LONG lastBlock) override
    {
        Manager().calls.push_back(L"range " + std::to_wstring(clientId) + L" " + std::to_wstring(value) + L" " +
                                  std::to_wstring(firstPosition) + L" " + std::to_wstring(firstBlock) + L" " +
                                  std::to_wstring(lastPosition) + L" " + std::to_wstring(lastBlock));
        return S_OK;
    }
};

class FakeServiceContainer final : public FakeHostObject<IHostServiceContainer> {
public:
    FakeServiceContainer() : FakeHostObject(IID_IHostServiceContainer) {}
    STDMETHODIMP GetService(HostId id, ULONG flags, IUnknown** service) override
    {
        *service = nullptr;
        // The service id is the event set id in the upper 16 bits with zeros below: a set id of
        // 0x12 would make 0x120000. Another id, or flags other than 0, gets null and E_FAIL.
        if (!Manager().offerManager || id != (GetHostEventSetId() << 16) || flags != 0)
            return E_FAIL;
        *service = new FakeAnalysisManager;
        return S_OK;
    }
};

// The host's half of a document: observer and message ends of the chains, the way to the host
// application and the document's services, and the container of host objects.
class FakeInnerDocument final : public IObserver, public IMessageHandler, public IHostDocument,
                                public IHostObjectContainer {
public:
    // Four interface bases mean four IUnknown parts at different addresses. IUnknown is answered
    // through IObserver each time, because COM compares that pointer to tell whether two
    // interfaces belong to one object.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IObserver)
            *out = static_cast<IObserver*>(this);
        else if (iid == IID_IMessageHandler)
            *out = static_cast<IMessageHandler*>(this);
        else if (iid == IID_IHostDocument)
            *out = static_cast<IHostDocument*>(this);
        else if (iid == IID_IHostObjectContainer)
            *out = static_cast<IHostObjectContainer*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is copied first, since references_ no longer exists after the delete. The
        // counter is a plain integer, so the object has to stay on one thread.
        const ULONG n = --references_;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHODIMP Subscribe(ISubject*) override { return S_OK; }
    STDMETHODIMP Notify(ISubject*, HostId, LONG_PTR, const HFWParameterBlock*) override { return S_OK; }
    // A show-comment message goes to the host object's data view, as the host's own inner document does.
    STDMETHODIMP HandleMessage(IMessage* message) override
    {
        HostId id = 0;
        // S_FALSE is returned solely when the view has shown the comment. Messages of another
        // kind, a missing interface, a missing comment and a failing view all end in S_OK.
        if (hostObject_ == nullptr || message == nullptr || FAILED(message->GetId(&id)) || id != HFW_MSG_SHOW_COMMENT)
            return S_OK;
        auto show = KVT::QueryAs<IShowComment2Message>(message, IID_IShowComment2Message);
        auto view = KVT::QueryAs<IHostCommentView>(hostObject_, IID_IHostCommentView);
        KVT::COMPtr<IUnknown> comment;
        LONG value = 0;
        if (!show || !view || FAILED(show->GetHostObject(comment.ReleaseAndGetAddressOf())) || !comment)
            return S_OK;
        // The result is not checked; the starting value 0 is passed on if GetValue writes nothing.
        show->GetValue(&value);
        return SUCCEEDED(view->ShowComment(comment.Get(), value)) ? S_FALSE : S_OK;
    }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParent(IMessageHandler**) override { return E_NOTIMPL; }
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_TRUE; }
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide. That function's pointer is given a reference here because the caller releases what it
    // receives. Without an application the result is null, still with S_OK.
    STDMETHODIMP GetHostApplication(IHostApplication** application) override
    {
        *application = ::GetHostApplication();
        if (*application != nullptr)
            (*application)->AddRef();
        return S_OK;
    }
    // A new container for each call is enough, as it holds no state and takes its answers from
    // Manager().
    STDMETHODIMP GetServiceContainer(IHostServiceContainer** container) override
    {
        *container = new FakeServiceContainer;
        return S_OK;
    }
    // As the host's own: the host object's child documents, when it is a host document.
    STDMETHODIMP GetChildDocument(HostId classId, LONG reserved, IUnknown** document) override
    {
        *document = nullptr;
        void* host = nullptr;
        // A host object without IHostDocument, as TestDataDocument is, leads to E_NOTIMPL with a
        // null result.
        if (hostObject_ == nullptr || FAILED(hostObject_->QueryInterface(IID_IHostDocument, &host)) || host == nullptr)
            return E_NOTIMPL;
        const HRESULT hr = static_cast<IHostDocument*>(host)->GetChildDocument(classId, reserved, document);
        // Gives back the reference QueryInterface added; the child document has its own.
        static_cast<IHostDocument*>(host)->Release();
        return hr;
    }
    // Notes the object without taking a reference and gives each one the same name. The name is a
    // new BSTR that the caller has to free.
    STDMETHODIMP RegisterHostObject(IUnknown* object, BSTR* name) override
    {
        Manager().hostObjects.push_back(object);
        *name = SysAllocString(L"Cardivue 1");
        return S_OK;
    }

    explicit FakeInnerDocument(IUnknown* hostObject) : hostObject_(hostObject) {}

private:
    // Private, so the object can be neither deleted directly nor put on the stack; Release is the
    // one way to end it.
    ~FakeInnerDocument() = default;
    IUnknown* hostObject_; // the document's host object, held by the host for the document's life
    // Starts at 1 for the reference that CreateInnerDocument hands to its caller.
    ULONG references_ = 1;
};

// CreateInnerDocument converts the new object through IObserver, since a direct conversion to
// IUnknown would be ambiguous among its four interface bases. This is also the pointer its
// QueryInterface gives for IUnknown.
class FakeDocumentService final : public FakeService<IDocumentService> {
public:
    FakeDocumentService() : FakeService(HostServiceId::Document, IID_IDocumentService) {}
    DOC_NOT_USED(Reserved3) DOC_NOT_USED(Reserved4) DOC_NOT_USED(Reserved5) DOC_NOT_USED(Reserved6)
    STDMETHODIMP CreateInnerDocument(ICustomDocClass*, IUnknown* hostObject, ICustomDocument2*, ULONG,
                                     IUnknown** inner) override
    {
        *inner = static_cast<IObserver*>(new FakeInnerDocument(hostObject));
        return S_OK;
    }
};

class DocumentHostEnvironment : public ::testing::Environment {
public:
    // The host has to run before its registry is asked for, and the registry must exist before
    // anything is registered. The channel calculation is the host's own; progress and document
    // services are the fakes.
    void SetUp() override
    {
        ASSERT_EQ(StartHost(), S_OK);
        IClassRegistry* registry = GetClassRegistry();
        ASSERT_NE(registry, nullptr);
        ASSERT_EQ(hostcalc::RegisterChannelCalcService(registry, GetChannelCalcInterfaceKey()), S_OK);
        Register(registry, new LoggingProgressService(GetProgressServiceId()));
        Register(registry, new FakeDocumentService);
    }
    void TearDown() override { StopHost(); }

private:
    // The ASSERT inside leaves this helper alone, so after a failed registration SetUp still goes
    // on to the next one.
    static void Register(IClassRegistry* registry, IHFWClassObject* object)
    {
        // The registry's reference is the service's only one.
        ASSERT_EQ(registry->RegisterClassObject(object), S_OK);
    }
};

// As an inline variable it is initialised once even when several test sources include this header,
// so the host is started once. Its initialiser registers the environment, and googletest then owns
// and deletes the object.
inline ::testing::Environment* const documentHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new DocumentHostEnvironment);

// --- Data document ---

struct AddedComment {
    // Add fills this struct by position, so the order of the fields must match the list it writes
    // there.
    LONG channel = 0;
    LONG position = 0;
    LONG block = 0;
    LONG kind = 0;
    COLORREF colour = 0;
    std::wstring text;
};

class FakeCommentContainer final : public FakeHostObject<IEventCommentContainer> {
public:
    FakeCommentContainer() : FakeHostObject(IID_IEventCommentContainer) {}
    // Removes the comments of the given kind and keeps the rest: of kinds 1, 2, 1, RemoveAll(1)
    // leaves the 2. The call is logged even when nothing matches.
    STDMETHODIMP RemoveAll(LONG kind) override
    {
        log.push_back(L"remove " + std::to_wstring(kind));
        std::erase_if(comments, [kind](const AddedComment& c) { return c.kind == kind; });
        return S_OK;
    }
    STDMETHODIMP Find(LONG, LONG, LONG, LONG, LONG, IEventCommentEnum** comments) override
    {
        *comments = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP BeginBatch(LONG) override
    {
        // The cursor is read during the call because the document may have changed it back by the
        // time a test looks.
        cursorAtBegin = platform::SystemCursorId(GetCursor());
        log.push_back(L"begin");
        return S_OK;
    }
    STDMETHODIMP EndBatch(LONG) override
    {
        log.push_back(L"end");
        return S_OK;
    }
    STDMETHODIMP Add(LONG, LONG channel, LONG position, LONG block, LONG kind, LONG, COLORREF colour,
                     LPCOLESTR text) override
    {
        // Repeated adds are folded so that a test can compare the order of steps whatever the
        // number of comments. A begin, three adds and an end give begin, add, end, while comments
        // grows by three.
        if (log.empty() || log.back() != L"add")
            log.push_back(L"add");
        // The text is copied into a wstring, so the caller's buffer may go afterwards; it must not
        // be null.
        comments.push_back({channel, position, block, kind, colour, text});
        return S_OK;
    }

    std::vector<std::wstring> log; // runs of adds are one entry
    WORD cursorAtBegin = 0;        // the cursor shown when the last batch began
    std::vector<AddedComment> comments;
};

class FakeOnlineDataService final : public FakeHostObject<IOnlineDataService> {
public:
    FakeOnlineDataService() : FakeHostObject(IID_IOnlineDataService) {}
    // Sinks are kept without a reference, in the order they register. One registered twice is
    // listed twice, and a single UnregisterSink takes out both entries; removing an unknown sink
    // still answers S_OK.
    STDMETHODIMP RegisterSink(IOnlineDataSink* sink) override
    {
        sinks.push_back(sink);
        return S_OK;
    }
    STDMETHODIMP UnregisterSink(IOnlineDataSink* sink) override
    {
        std::erase(sinks, sink);
        return S_OK;
    }
    std::vector<IOnlineDataSink*> sinks;
};

// The host's data document with a comment container and an online-data service of the test's; every
// other operation is the host's own. A read can be made to run out of memory.
class TestDataDocument final : public IPlexaDataDocument, public IPlexaChannelContainer {
public:
    explicit TestDataDocument(std::shared_ptr<hostrec::Recording> recording)
        : host(hostrec::DataDocument::Create(std::move(recording)))
    {
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // Holds the IUnknown part of the requested interface, which shares that interface's
        // address. The cast through the named interface matters because this class has two
        // interface bases at different addresses.
        IUnknown* found = nullptr;
        if (iid == IID_IUnknown || iid == IID_IPlexaDataDocument)
            found = static_cast<IPlexaDataDocument*>(this);
        else if (iid == IID_IPlexaChannelContainer)
            found = static_cast<IPlexaChannelContainer*>(this);
        else if (iid == IID_IEventCommentContainer && offerComments)
            found = comments;
        else if (iid == IID_IOnlineDataService)
            found = online;
        *out = found;
        if (found == nullptr)
            return E_NOINTERFACE;
        // The reference goes to the object that was found, so comments and online count theirs
        // apart from this document.
        found->AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG n = --references_;
        if (n == 0)
            delete this;
        return n;
    }

// The parameter list and the argument list come in parentheses of their own, so their commas do
// not split them into more macro arguments.
#define TDD_FORWARD(name, params, args)                                                                       \
    STDMETHODIMP name params override { return Host()->name args; }
// The same for the channel container, whose methods Host() does not offer. GetChannelCount is in
// both interfaces, with two parameters in one and a single one here, so each call goes through its
// own interface.
#define TDD_FORWARD_C(name, params, args)                                                                     \
    STDMETHODIMP name params override { return static_cast<IPlexaChannelContainer*>(host.Get())->name args; }
    // Plain pass-through to the host's data document. OpenReader and GetBlockCount, which a test
    // can alter, are written out further down instead.
    TDD_FORWARD(GetViewSelection, (IPlexaViewSelection * *s), (s))
    TDD_FORWARD(GetChannelCount, (LONG r, LONG* c), (r, c))
    TDD_FORWARD(GetChannelSettings, (IPlexaChannelSettings * *s), (s))
    TDD_FORWARD(GetPropertyObject, (IUnknown * *p), (p))
    TDD_FORWARD(GetSelectionService, (IPlexaSelectionService * *s), (s))
    TDD_FORWARD(FormatAddress, (ULONGLONG a, ULONG f, BSTR* t), (a, f, t))
    TDD_FORWARD(GetHostObject50, (IUnknown * *o), (o))
    TDD_FORWARD(GetHostObject51, (IUnknown * *o), (o))
    TDD_FORWARD(GetHostObject52, (IUnknown * *o), (o))
    TDD_FORWARD(ResolvePosition, (LONG p, LONG b, ULONGLONG* a), (p, b, a))
    TDD_FORWARD(GetHostObject65, (LONG r, IUnknown** o), (r, o))
    TDD_FORWARD(GetRecordCount, (LONG * c), (c))
    TDD_FORWARD(GetRecordOfBlock, (LONG b, LONG* r), (b, r))
    TDD_FORWARD(GetSampleCount, (LONG r, LONG c, LONG* n), (r, c, n))
    TDD_FORWARD(GetSampleInterval, (LONG r, double* s), (r, s))
    TDD_FORWARD(GetRecordStartTime, (LONG r, double* s), (r, s))
    TDD_FORWARD(PositionToTime, (LONG p, LONG b, double* s), (p, b, s))
    TDD_FORWARD(GetUnits, (ULONG f, LONG c, LONG b, IPlexaUnits** u), (f, c, b, u))
    TDD_FORWARD(GetChannelData, (LONG c, LONG b, IPlexaChannelData** d), (c, b, d))
    TDD_FORWARD_C(GetChannelCount, (LONG * c), (c))
    TDD_FORWARD_C(CreateUnits, (const PlexaCalibrationRecord* c, LPCOLESTR t, LONG_PTR a, LONG_PTR b, IPlexaUnits** u),
                (c, t, a, b, u))
    TDD_FORWARD_C(GetChannel, (ULONG f, LONG c, IUnknown** o), (f, c, o))
    TDD_FORWARD_C(AddChildData, (LONG s, IPlexaDataChildData* d), (s, d))
    TDD_FORWARD_C(RemoveChildData, (LONG s, IPlexaDataChildData* d), (s, d))
    TDD_FORWARD_C(Recompute, (LONG c, LONG v, ULONG f, IUnknown* o), (c, v, f, o))
    TDD_FORWARD_C(GetSource, (IPlexaChannelSettings * *s), (s))
    TDD_FORWARD_C(FindChildData, (LONG s, HostId t, IPlexaDataChildData** d), (s, t, d))
#undef TDD_FORWARD_C
#undef TDD_FORWARD

    // Reads of beat windows (unlimited readers) run out of memory from the n-th on; 0 never.
    STDMETHODIMP OpenReader(ULONG format, ULONG low, ULONG high, LONG length, ULONG options, LONG channel,
                            LONG reserved, ISampleStream** reader) override
    {
        // The tests run from left to right, so reads counts just unlimited reads made while
        // badAllocAtRead is above 0. With 3, two reads pass and the third and later ones throw.
        // Set reads back to 0 to start a new count.
        if (length == PlexaData::NoLengthLimit && badAllocAtRead > 0 && ++reads >= badAllocAtRead)
            throw std::bad_alloc();
        return Host()->OpenReader(format, low, high, length, options, channel, reserved, reader);
    }

    // The block count, or no blocks at all while noBlocks is set (a recording whose data is not there yet).
    STDMETHODIMP GetBlockCount(LONG* count) override
    {
        if (noBlocks) {
            *count = 0;
            return S_OK;
        }
        return Host()->GetBlockCount(count);
    }

    // The returned pointer is borrowed and carries no reference for the caller.
    IPlexaDataDocument* Host() const { return host.Get(); }

    // Open to the tests, which use it to read or clear the selection and the shown channel
    // directly.
    KVT::COMPtr<hostrec::DataDocument> host;
    // Created together with the document, which keeps the first reference until its destructor.
    // Tests may use the pointer as long as the data document lives.
    FakeCommentContainer* comments = new FakeCommentContainer;
    FakeOnlineDataService* online = new FakeOnlineDataService;
    // Affects later queries alone; a container the document has already obtained keeps working.
    bool offerComments = true;
    bool noBlocks = false;
    int badAllocAtRead = 0;
    int reads = 0;

private:
    ~TestDataDocument()
    {
        // Released and not deleted, because others may still hold references to these objects.
        comments->Release();
        online->Release();
    }
    ULONG references_ = 1;
};

// --- Views ---

class FakeView final : public ECGViewLink {
public:
    // Kind and answer are fixed for the life of the view. A view under test has to outlive its
    // time in the document, so detach it before it is destroyed.
    explicit FakeView(ViewKind kind, LONG answer = 5) : kind_(kind), answer_(answer) {}
    ViewKind GetViewKind() const override { return kind_; }
    LONG UpdateFromDocument() override
    {
        ++updates;
        return answer_;
    }
    void Invalidate(bool erase) override
    {
        ++invalidations;
        lastErase = erase;
    }
    // The counters only grow, so a test compares with an earlier reading to see what one step
    // caused.
    int updates = 0;
    int invalidations = 0;
    bool lastErase = false;

private:
    ViewKind kind_;
    LONG answer_;
};

// --- Recordings ---

// A generated human ECG: blocks of the given seconds at 500 Hz.
inline std::shared_ptr<hostrec::Recording> GeneratedRecording(std::vector<double> blockSeconds = {8.0})
{
    // The default of 8.0 seconds gives one block of 4000 samples; {6.0, 6.0} gives two blocks of
    // 3000. A little noise and some variation of the RR interval keep the beats from being all
    // alike.
    hostrec::EcgGeneratorOptions options = hostrec::EcgGeneratorOptions::Human();
    options.blockDurations = std::move(blockSeconds);
    options.noiseAmplitude = 0.01;
    options.rrVariation = 0.05;
    return std::make_shared<hostrec::Recording>(hostrec::EcgGenerator(options).Generate().recording);
}

// --- Document fixture ---

class DocumentTest : public ::testing::Test {
protected:
    // The logs and the dialog hooks are static and would otherwise carry settings and captured
    // references over from the previous test.
    void SetUp() override
    {
        Progress() = {};
        Manager() = {};
        ECGDoc::settingsDialog = nullptr;
        ECGDoc::tableViewOptionsDialog = nullptr;
        documentClass = MakeECGDocClass();
    }
    void TearDown() override
    {
        // Null when the test never called Open. The document goes before the data document, since
        // the inner document keeps a pointer to its host object without a reference. The cast
        // chooses one of several interface bases to call Release on.
        if (document != nullptr)
            static_cast<ICustomDocument2*>(document)->Release();
        if (data != nullptr)
            data->Release();
        static_cast<ICustomDocClass*>(documentClass)->Release();
    }

    // A new document over recording (the generated one by default), whole channel analysed.
    ECGDoc& Open(std::shared_ptr<hostrec::Recording> recording = GeneratedRecording())
    {
        // Call Open once per test: a second call would overwrite data and document, and TearDown
        // could then release just the later pair.
        data = new TestDataDocument(std::move(recording));
        ICustomDocument2* created = nullptr;
        // EXPECT and not ASSERT, because a fatal check needs a function that returns void.
        EXPECT_EQ(documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(data), 0, &created, 0), S_OK);
        document = static_cast<ECGDoc*>(created);
        // With the whole channel chosen, an analysis does not depend on a selection in the data
        // document.
        document->settings.wholeChannel = true;
        return *document;
    }

    // Observer event id of the host's data event n.
    static HostId DataEvent(HostId n) { return (GetHostDataEventSetId() << 16) | n; }
    // The set id fills the upper 16 bits and n the lower ones, so n has to stay below 0x10000.
    // ManagerEvent(0) equals the service id FakeServiceContainer accepts.
    static HostId ManagerEvent(HostId n) { return (GetHostEventSetId() << 16) + n; }

    // Calls the document as its subject would, with a null subject. Open must have run, and words
    // must fit into the block's array, as the loop does not check. Without words the count is 0.
    void Notify(HostId eventId, std::vector<LONG_PTR> words = {})
    {
        HFWParameterBlock params;
        params.count = static_cast<ULONG>(words.size());
        for (size_t i = 0; i < words.size(); ++i)
            params.words[i] = words[i];
        EXPECT_EQ(document->Notify(nullptr, eventId, 0, &params), S_OK);
    }

    // Each of these pointers holds one reference that TearDown gives back, so a test must not
    // release them. data and document stay null until Open.
    HFWDocumentClass<ECGDoc>* documentClass = nullptr;
    TestDataDocument* data = nullptr;
    ECGDoc* document = nullptr;
};

} // namespace doctest
