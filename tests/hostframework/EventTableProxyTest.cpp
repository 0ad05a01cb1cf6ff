// The COM side of event handling: the proxy the host holds for a module handler, the document bundle and
// the stateless subject.
#include "hostframework/HFWCppEventHandler.h"
#include "hostframework/HFWEventHandlerT.h"
#include "hostframework/HFWSubject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A subject (or subject registry) that records the calls it receives.
struct CallLog {
    // One list is shared by the handler and the subject of a test, so a single comparison checks
    // their calls and the order between them.
    std::vector<std::string> calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

// Lives on the test's stack, so AddRef and Release only answer a fixed 1 and nothing is ever
// deleted through them. Attach both logs the call and keeps the observer pointer, because the text
// in the log can't tell which observer was passed.
class RecordingSubject final : public ISubject {
public:
    explicit RecordingSubject(CallLog& log) : log_(log) {}
    // The comma expression clears the out pointer first and then yields E_NOINTERFACE as the
    // result.
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Raise(HostId, const HFWParameterBlock*) override { return S_OK; }
    STDMETHODIMP SetValue1(LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetValue2(LONG_PTR) override { return S_OK; }
    STDMETHODIMP Attach(IObserver* observer, HostId eventId, LONG_PTR value) override
    {
        attached.push_back(observer);
        log_.Add("attach " + std::to_string(eventId) + " " + std::to_string(value));
        return S_OK;
    }
    std::vector<IObserver*> attached;

private:
    CallLog& log_;
};

// Keeps only a reference to the log, so the log has to be declared before the view and outlive it.
class View : public HFWCppEventHandler {
    HFW_DECLARE_EVENT_TABLE(View)
public:
    explicit View(CallLog& log) : log_(log) {}
    void OnRun() { log_.Add("run"); }
    void OnEvent(LONG a) { log_.Add("event " + std::to_string(a)); }

private:
    CallLog& log_;
};

// The event rows stand between command rows, so a subscription has to pick them out by kind. Both
// events share one handler but remain two rows, and therefore two attachments.
HFW_BEGIN_EVENT_TABLE(View, HFWCppEventHandler)
    HFW_ON_COMMAND(1, OnRun)
    HFW_ON_EVENT(200, OnEvent)
    HFW_ON_COMMAND(2, OnRun)
    HFW_ON_EVENT(201, OnEvent)
HFW_END_EVENT_TABLE()

TEST(EventTableProxy, HostCallsReachTheViewThroughItsProxy)
{
    CallLog log;
    View view(log);
    IHFWCommandHandler* commands = view.CommandHandler();
    IObserver* observer = nullptr;
    ASSERT_EQ(commands->QueryInterface(IID_IObserver, reinterpret_cast<void**>(&observer)), S_OK);
    EXPECT_EQ(observer, view.Observer());
    // Gives back the reference QueryInterface took. The pointer is still used below, which works
    // because the view holds its own reference to the proxy for as long as it lives.
    observer->Release();

    EXPECT_EQ(commands->Execute(1), S_OK);
    // No row has command 3, so the answer is S_FALSE and the log stays as it was.
    EXPECT_EQ(commands->Execute(3), S_FALSE);
    // Event 201 leads to a handler with one LONG, which takes word 0 and so logs "event 42".
    HFWParameterBlock block;
    block.count = 1;
    block.words[0] = 42;
    EXPECT_EQ(observer->Notify(nullptr, 201, 0, &block), S_OK);
    // Unlike an unknown command, an event without a row still answers S_OK. Only the missing log
    // entry shows that no handler ran.
    EXPECT_EQ(observer->Notify(nullptr, 202, 0, &block), S_OK);

    RecordingSubject subject(log);
    EXPECT_EQ(observer->Subscribe(&subject), S_OK);
    // Subscribe attaches the same observer once for each event row, in table order and with value
    // 0. The two command rows cause no attachment.
    EXPECT_EQ(subject.attached, (std::vector<IObserver*>{observer, observer}));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"run", "event 42", "attach 200 0", "attach 201 0"}));
}

// The view and the test each hold one reference to the proxy. When the view dies its reference
// goes and the proxy loses its handler, but the object stays valid until the test releases the
// second one.
TEST(EventTableProxy, ProxyOutlivingItsViewAnswersZeroAndTouchesNothing)
{
    CallLog log;
    HFWProxyEventHandler* proxy = nullptr;
    {
        View view(log);
        proxy = view.Proxy();
        // Must happen before the inner scope ends, as the proxy would otherwise go away with the
        // view and every call below would use a dead object.
        proxy->AddRef(); // the host still holds it
    }
    EXPECT_EQ(proxy->Handler(), nullptr);
    // Writes to the same log as the view did, so an empty log at the end rules out attachments as
    // well as handler calls.
    RecordingSubject subject(log);
    HFWParameterBlock block;
    // Command 1 has a row in the view's table. The S_OK here therefore comes from the proxy alone,
    // which no longer has a table to search.
    EXPECT_EQ(proxy->Execute(1), S_OK);
    EXPECT_EQ(proxy->Update(1, nullptr), S_OK);
    EXPECT_EQ(proxy->Dispatch(1, 6, 0, 0), S_OK);
    EXPECT_EQ(proxy->Notify(&subject, 200, 0, &block), S_OK);
    // Subscribe is the exception among these calls: with no handler there are no event rows to
    // attach, and it reports that with S_FALSE.
    EXPECT_EQ(proxy->Subscribe(&subject), S_FALSE);
    EXPECT_TRUE(log.calls.empty());
    // A count of 0 shows that the view had already given up its reference and that this was the
    // last one.
    EXPECT_EQ(proxy->Release(), 0u);
}

// A document built on the bundle.
class Document final : public HFWEventHandlerT<1> {
    HFW_DECLARE_EVENT_TABLE(Document)
public:
    explicit Document(CallLog& log) : log_(log) {}
    ~Document() override = default;
    // IUnknown is answered through the command handler base, so each query for it gives the same
    // pointer, as COM identity requires. Other ids go to the bundle, whose null answer becomes
    // E_NOINTERFACE. No reference is added because this object's count is fixed.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown ? static_cast<IHFWCommandHandler*>(this) : QueryEventInterface(iid);
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    void OnAnalyze() { log_.Add("analyze"); }
    void OnChanged(LONG a, LONG b) { log_.Add("changed " + std::to_string(a) + " " + std::to_string(b)); }

private:
    CallLog& log_;
};

HFW_BEGIN_EVENT_TABLE(Document, HFWEventHandlerT<1>)
    HFW_ON_COMMAND(7, OnAnalyze)
    HFW_ON_EVENT(300, OnChanged)
HFW_END_EVENT_TABLE()

TEST(EventTableProxy, DocumentBundleAnswersBothInterfacesFromOneTable)
{
    CallLog log;
    Document doc(log);
    IHFWCommandHandler* commands = nullptr;
    IObserver* observer = nullptr;
    ASSERT_EQ(doc.QueryInterface(IID_IHFWCommandHandler, reinterpret_cast<void**>(&commands)), S_OK);
    ASSERT_EQ(doc.QueryInterface(IID_IObserver, reinterpret_cast<void**>(&observer)), S_OK);
    EXPECT_EQ(commands->Execute(7), S_OK);
    // Id 8 has neither an enable row nor an execute row, so the update is left to the host with
    // S_FALSE.
    EXPECT_EQ(commands->Update(8, nullptr), S_FALSE);
    HFWParameterBlock block;
    block.count = 2;
    block.words[0] = 5;
    // A negative word checks that the sign survives the conversion to LONG: the handler logs
    // "changed 5 -6".
    block.words[1] = -6;
    EXPECT_EQ(observer->Notify(nullptr, 300, 0, &block), S_OK);
    RecordingSubject subject(log);
    EXPECT_EQ(observer->Subscribe(&subject), S_OK);
    // Only the row for event 300 is attached; the row for command 7 in the same table is passed
    // over.
    EXPECT_EQ(subject.attached, std::vector<IObserver*>{observer});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"analyze", "changed 5 -6", "attach 300 0"}));
}

// A subject registry that records the calls and the subject they name.
class RecordingRegistry final : public ISubjectRegistry {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetValue1(ISubject* s, LONG_PTR v) override { return Log(s, "value1 " + std::to_string(v)); }
    STDMETHODIMP SetValue2(ISubject* s, LONG_PTR v) override { return Log(s, "value2 " + std::to_string(v)); }
    // Reads word 0 without a null check, so a test that raises through this registry must pass a
    // block.
    STDMETHODIMP Raise(ISubject* s, HostId id, const HFWParameterBlock* p) override
    {
        return Log(s, "raise " + std::to_string(id) + " " + std::to_string(p->words[0]));
    }
    STDMETHODIMP Attach(ISubject* s, IObserver* o, HostId id, LONG_PTR v) override
    {
        // The comparison is logged as 1 or 0, so "attach 1 401 0" means that the expected observer
        // was passed on.
        return Log(s, "attach " + std::to_string(o == observer) + " " + std::to_string(id) + " " + std::to_string(v));
    }
    STDMETHODIMP RemoveSubject(ISubject* s) override { return Log(s, "remove"); }
    STDMETHODIMP DetachObserver(IObserver*) override { return Log(nullptr, "detach"); }

    IObserver* observer = nullptr;
    // The test sets this once the subject exists. From then on, a call naming another subject is
    // marked in the log.
    ISubject* expected = nullptr;
    std::vector<std::string> calls;

private:
    // A wrong subject changes the logged text instead of the result, so it shows up in the final
    // comparison of the calls.
    HRESULT Log(ISubject* s, std::string call)
    {
        if (s != expected)
            call += " (other subject)";
        calls.push_back(std::move(call));
        return S_OK;
    }
};

TEST(EventTableProxy, SubjectForwardsEveryOperationToTheRegistryWithItself)
{
    RecordingRegistry registry;
    CallLog log;
    View view(log);
    registry.observer = view.Observer();
    {
        // The inner scope ends the subject's life before the calls are compared, because its
        // destructor is what produces the closing "remove".
        HFWSubject subject(&registry);
        registry.expected = &subject;
        HFWParameterBlock block;
        block.words[0] = 9;
        EXPECT_EQ(subject.Raise(400, &block), S_OK);
        EXPECT_EQ(subject.SetValue1(3), S_OK);
        EXPECT_EQ(subject.SetValue2(4), S_OK);
        EXPECT_EQ(subject.Attach(view.Observer(), 401, 0), S_OK);
    }
    EXPECT_EQ(registry.calls,
              (std::vector<std::string>{"raise 400 9", "value1 3", "value2 4", "attach 1 401 0", "remove"}));

    // With no registry to forward to, Raise fails with E_FAIL. The destructor at the end of the
    // test has to cope with the null registry too.
    HFWSubject orphan(nullptr);
    EXPECT_EQ(orphan.Raise(400, nullptr), E_FAIL);
}

} // namespace
