// The framework's subject registry through ISubjectRegistry of the running host.
#include "FakeComObject.h"
#include "HostFixture.h"
#include "platform/hostsdk/Events.h"

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Drives the registry that links observers to a subject and event, and checks who hears a raise,
// how many references attachments hold, and what happens when the list changes or an observer
// throws mid-raise. The fixture obtains the registry from the running host, and its observers
// append to one shared log that the tests compare with the expected names or entries. Reference
// counts are part of what is tested, so who holds an observer, the fixture or the registry alone,
// matters in each test.
constexpr HostId kEventA = 0x00070004;
constexpr HostId kEventB = 0x00070005;

// A subject that the registry only knows by address.
class FakeSubject final : public FakeComObject<ISubject> {
public:
    FakeSubject() : FakeComObject(IID_ISubject) {}
    STDMETHODIMP Raise(HostId, const HFWParameterBlock*) override { return E_NOTIMPL; }
    STDMETHODIMP SetValue1(LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP SetValue2(LONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP Attach(IObserver*, HostId, LONG_PTR) override { return E_NOTIMPL; }
};

struct Heard {
    std::string observer;
    ISubject* source;
    HostId eventId;
    LONG_PTR value;
    const HFWParameterBlock* params;
    // Compares source and params as pointers, so an expected entry must name the very block passed
    // to Raise, not an equal copy.
    bool operator==(const Heard&) const = default;
};

// Writes what it hears to a shared log, then runs its action.
class LoggingObserver final : public FakeComObject<IObserver> {
public:
    LoggingObserver(std::string name, std::vector<Heard>& log)
        : FakeComObject(IID_IObserver), name(std::move(name)), log(log)
    {
    }
    STDMETHODIMP Subscribe(ISubject*) override { return S_OK; }
    STDMETHODIMP Notify(ISubject* source, HostId eventId, LONG_PTR value, const HFWParameterBlock* params) override
    {
        // Logged before the action runs, so an observer that throws or detaches itself still
        // leaves its entry.
        log.push_back({name, source, eventId, value, params});
        // The action may drop the last reference the registry's attachment holds. The raise must
        // keep this observer alive until Notify returns, because the running action is itself a
        // member of it.
        if (action)
            action();
        return S_OK;
    }

    std::string name;
    std::vector<Heard>& log;
    std::function<void()> action;
};

class SubjectRegistryTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        registry = ClassObject<ISubjectRegistry>(CLSID_HFWFrameWork, IID_ISubjectRegistry);
        ASSERT_NE(registry, nullptr);
        observerCount = FrameworkExport<HfwTestObserverCountProc>(HfwTestObserverCountName);
        ASSERT_NE(observerCount, nullptr);
    }
    // The order matters: the registry pointer goes back while the host still runs, and observers
    // and subjects are released only after the base class has torn down, since attachments may
    // refer to them until then. The registry is null when SetUp failed or a test has already
    // released it.
    void TearDown() override
    {
        if (registry != nullptr)
            registry->Release();
        HostFixture::TearDown();
        for (auto* o : observers)
            o->Release();
        subject->Release();
        other->Release();
    }

public:
    // Public, like Names, because the DuringNotify actions are lambdas outside the fixture and
    // create observers through it. The list keeps the new observer's initial reference, so callers
    // must not release the pointer they get.
    LoggingObserver* Observer(const std::string& name)
    {
        return observers.emplace_back(new LoggingObserver(name, log));
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Heard& h : log)
            names.push_back(h.observer);
        return names;
    }

protected:
    ISubjectRegistry* registry = nullptr;
    HfwTestObserverCountProc observerCount = nullptr;
    FakeSubject* subject = new FakeSubject;
    FakeSubject* other = new FakeSubject;
    std::vector<LoggingObserver*> observers; // one reference each, released after the host stops
    std::vector<Heard> log;
};

TEST_F(SubjectRegistryTest, RaiseReachesTheObserversOfThatSubjectAndEventInAttachOrder)
{
    auto* a = Observer("a");
    auto* b = Observer("b");
    auto* c = Observer("c");
    auto* d = Observer("d");
    // Attached as b then a, against the order of creation and of names, so only attach order
    // explains the expected log. The other two each differ in one part of the key: c in the event,
    // d in the subject.
    ASSERT_EQ(registry->Attach(subject, b, kEventA, 11), S_OK);
    ASSERT_EQ(registry->Attach(subject, a, kEventA, 22), S_OK);
    ASSERT_EQ(registry->Attach(subject, c, kEventB, 33), S_OK);
    ASSERT_EQ(registry->Attach(other, d, kEventA, 44), S_OK);

    HFWParameterBlock params;
    params.count = 1;
    params.words[0] = 7;
    EXPECT_EQ(registry->Raise(subject, kEventA, &params), S_OK);
    // Each observer gets back the value from its own attachment, 11 for b and 22 for a, with the
    // same source and block.
    const std::vector<Heard> expected{{"b", subject, kEventA, 11, &params}, {"a", subject, kEventA, 22, &params}};
    EXPECT_EQ(log, expected);

    log.clear();
    EXPECT_EQ(registry->Raise(subject, 0x00070099, nullptr), S_FALSE) << "no observer for that event";
    FakeSubject* unknown = new FakeSubject;
    EXPECT_EQ(registry->Raise(unknown, kEventA, nullptr), S_FALSE) << "an unknown subject";
    unknown->Release();
    EXPECT_TRUE(log.empty());
}

TEST_F(SubjectRegistryTest, EachAttachmentHoldsOneReferenceAndRepeatsAreIgnored)
{
    auto* a = Observer("a");
    ASSERT_EQ(registry->Attach(subject, a, kEventA, 0), S_OK);
    EXPECT_EQ(registry->Attach(subject, a, kEventA, 5), S_FALSE);
    ASSERT_EQ(registry->Attach(subject, a, kEventB, 0), S_OK);
    // One reference from the fixture plus one for each of the two events makes 3; the repeated
    // attach added none.
    EXPECT_EQ(a->count, 3u);
    // Counts attachments, not distinct observers: the same observer under two events gives 2.
    EXPECT_EQ(observerCount(static_cast<ISubject*>(subject)), 2u);

    registry->Raise(subject, kEventA, nullptr);
    ASSERT_EQ(log.size(), 1u) << "a repeated attachment does not notify twice";
    EXPECT_EQ(log[0].value, 0) << "the first attachment's value is kept";
}

TEST_F(SubjectRegistryTest, NullArgumentsAreRefused)
{
    auto* a = Observer("a");
    EXPECT_EQ(registry->Attach(nullptr, a, kEventA, 0), E_POINTER);
    EXPECT_EQ(registry->Attach(subject, nullptr, kEventA, 0), E_POINTER);
    EXPECT_EQ(registry->Raise(nullptr, kEventA, nullptr), E_POINTER);
    EXPECT_EQ(registry->DetachObserver(nullptr), E_POINTER);
    EXPECT_EQ(registry->SetValue1(nullptr, 1), E_POINTER);
    // The attach refused for its null subject must not have kept a reference to the observer.
    EXPECT_EQ(a->count, 1u);
}

TEST_F(SubjectRegistryTest, DetachObserverLeavesEverySubject)
{
    auto* a = Observer("a");
    auto* b = Observer("b");
    registry->Attach(subject, a, kEventA, 0);
    registry->Attach(subject, b, kEventA, 0);
    registry->Attach(other, a, kEventB, 0);

    EXPECT_EQ(registry->DetachObserver(a), S_OK);
    // Both attachments, on different subjects and events, gave up their references, leaving the
    // fixture's own.
    EXPECT_EQ(a->count, 1u);
    EXPECT_EQ(registry->DetachObserver(a), S_FALSE);
    registry->Raise(subject, kEventA, nullptr);
    EXPECT_EQ(registry->Raise(other, kEventB, nullptr), S_FALSE);
    EXPECT_EQ(Names(), std::vector<std::string>{"b"});
}

TEST_F(SubjectRegistryTest, RemoveSubjectReleasesItsObserversOnly)
{
    auto* kept = Observer("kept");
    auto* owned = new LoggingObserver("owned", log); // held by the registry alone once attached
    // Copied out of the observer so that the flag can still be read after the observer is
    // destroyed.
    const auto ownedAlive = owned->alive;
    registry->Attach(subject, kept, kEventA, 0);
    registry->Attach(subject, owned, kEventA, 0);
    registry->Attach(other, kept, kEventA, 0);
    owned->Release();
    ASSERT_TRUE(*ownedAlive);

    EXPECT_EQ(registry->RemoveSubject(subject), S_OK);
    EXPECT_FALSE(*ownedAlive);
    // The fixture's reference plus the attachment to the other subject, which the removal leaves
    // alone.
    EXPECT_EQ(kept->count, 2u);
    EXPECT_EQ(registry->RemoveSubject(subject), S_FALSE);
    EXPECT_EQ(registry->Raise(subject, kEventA, nullptr), S_FALSE);
    registry->Raise(other, kEventA, nullptr);
    EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
}

// What the first of three observers of one event does while it is being notified, and who hears the
// event then (this time and the next).
struct DuringNotify {
    const char* name;
    std::function<void(SubjectRegistryTest&, ISubjectRegistry*, ISubject*, std::vector<LoggingObserver*>&)> act;
    // Names logged by the raise during which the action runs; second holds those of the raise
    // after it.
    std::vector<std::string> first;
    std::vector<std::string> second;
};

void PrintTo(const DuringNotify& c, std::ostream* os) { *os << c.name; }

class SubjectRegistryDuringNotifyTest : public SubjectRegistryTest,
                                        public ::testing::WithParamInterface<DuringNotify> {};

TEST_P(SubjectRegistryDuringNotifyTest, ChangesTakeEffectAtOnce)
{
    // These pointers carry no reference, so each is valid only while its observer is attached or
    // being notified.
    std::vector<LoggingObserver*> three;
    for (const char* name : {"x", "y", "z"}) {
        auto* o = new LoggingObserver(name, log); // held by the registry alone
        registry->Attach(subject, o, kEventA, 0);
        o->Release();
        three.push_back(o);
    }
    // Limits the action to the first raise, so the second shows only its lasting effect. Otherwise
    // AttachesANewOne would attach another observer each time.
    bool once = false;
    three[0]->action = [&] {
        if (!std::exchange(once, true))
            GetParam().act(*this, registry, subject, three);
    };

    registry->Raise(subject, kEventA, nullptr);
    EXPECT_EQ(Names(), GetParam().first);
    log.clear();
    registry->Raise(subject, kEventA, nullptr);
    EXPECT_EQ(Names(), GetParam().second);
}

// Removals count within the running raise: with y detached by x, the log reads x, z, and with the
// subject removed it stops at x. An addition waits: the new observer is silent in the first raise
// and comes last in the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubjectRegistryDuringNotifyTest,
    ::testing::Values(
        DuringNotify{"DetachesALaterOne",
                     [](auto&, ISubjectRegistry* r, ISubject*, auto& o) { r->DetachObserver(o[1]); },
                     {"x", "z"},
                     {"x", "z"}},
        DuringNotify{"DetachesItself", // its last reference goes, yet its call must finish safely
                     [](auto&, ISubjectRegistry* r, ISubject*, auto& o) { r->DetachObserver(o[0]); },
                     {"x", "y", "z"},
                     {"y", "z"}},
        DuringNotify{"RemovesTheSubject",
                     [](auto&, ISubjectRegistry* r, ISubject* s, auto&) { r->RemoveSubject(s); },
                     {"x"},
                     {}},
        DuringNotify{"AttachesANewOne",
                     [](SubjectRegistryTest& t, ISubjectRegistry* r, ISubject* s, auto&) {
                         r->Attach(s, t.Observer("new"), kEventA, 0);
                     },
                     {"x", "y", "z"},
                     {"x", "y", "z", "new"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubjectRegistryTest, AnObserversExceptionEndsTheRaiseAndReachesTheCaller)
{
    auto* a = Observer("a");
    auto* b = Observer("b");
    // Thrown after the entry is logged, so a appears in the log while b, next in order, is never
    // reached.
    a->action = [] { throw std::runtime_error("observer failed"); };
    registry->Attach(subject, a, kEventA, 0);
    registry->Attach(subject, b, kEventA, 0);

    EXPECT_THROW(registry->Raise(subject, kEventA, nullptr), std::runtime_error);
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    // The fixture's reference plus the attachment's; a reference taken for the raise and lost to
    // the exception would make it 3.
    EXPECT_EQ(a->count, 2u) << "the raise let go of what it held";
    EXPECT_EQ(b->count, 2u);
}

TEST_F(SubjectRegistryTest, StoppingTheHostReleasesEveryObserver)
{
    auto* owned = new LoggingObserver("owned", log);
    const auto alive = owned->alive;
    registry->Attach(subject, owned, kEventA, 0);
    // A second attachment under another subject and event: the observer dies only if stopping the
    // host releases both.
    registry->Attach(other, owned, kEventB, 0);
    owned->Release();

    registry->Release();
    // Cleared so that TearDown does not release the registry a second time.
    registry = nullptr;
    StopHost();
    EXPECT_FALSE(*alive);
}

} // namespace
