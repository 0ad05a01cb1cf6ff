// KVT::COMPtr ownership and the interface-query helpers.
#include "core/COMPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// An IPersistStreamInit that records its queries ("a?"), AddRef ("a+") and Release ("a-") in a shared log,
// and reports references taken after its count returned to 0 or releases below 0.
class FakePersist : public IPersistStreamInit {
public:
    // The log is held by reference and must outlive the object. Without a list of answers the
    // object refuses every query.
    FakePersist(const char* name, Events& log, std::vector<IID> answers = {})
        : name_(name), log_(log), answers_(std::move(answers))
    {
    }

    LONG refs = 0;
    // Stands in for deletion: the objects are members or locals that the test still inspects after
    // their last release, so they only record that their life would have ended.
    bool destroyed = false;

    // An answered query leaves two events, "a?" and then "a+" from the AddRef below; a refused one
    // leaves only the first. The pointer returned is the same for every listed interface.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        log_.push_back(name_ + "?");
        for (const IID& answer : answers_) {
            if (answer == iid) {
                *out = static_cast<IPersistStreamInit*>(this);
                AddRef();
                return S_OK;
            }
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        if (destroyed)
            ADD_FAILURE() << name_ << " referenced after its last release";
        log_.push_back(name_ + "+");
        return static_cast<ULONG>(++refs);
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        if (refs <= 0)
            ADD_FAILURE() << name_ << " released too often";
        log_.push_back(name_ + "-");
        // Reaching 0 is final here: any AddRef after it is reported as the use of a dead object.
        if (--refs == 0)
            destroyed = true;
        return static_cast<ULONG>(refs);
    }
    // The remaining methods exist only to make the class concrete; the tests don't depend on their
    // results.
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDirty() override { return E_NOTIMPL; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override { return E_NOTIMPL; }

private:
    std::string name_;
    Events& log_;
    std::vector<IID> answers_;
};

using Ptr = KVT::COMPtr<IPersistStreamInit>;

// Two objects a and b, each held once by its own pointer (pa, pb) when a case starts.
struct PtrFixture {
    // The order of the members matters. The objects write to the log, and the pointers release the
    // objects, so destruction in reverse order ends the pointers first and the log last.
    Events log;
    FakePersist a{"a", log};
    FakePersist b{"b", log};
    Ptr pa{&a};
    Ptr pb{&b};
    // Building pa and pb has logged "a+" and "b+"; clearing them leaves a case with nothing but
    // the events of its own action.
    PtrFixture() { log.clear(); }
};

// The reference counts describe the state after the action, including the end of any pointer local
// to it.
struct PtrCase {
    const char* name;
    std::function<void(PtrFixture&)> action;
    Events log;          // events of the action
    bool paHoldsB;       // else pa holds a
    LONG refsA, refsB;   // after the action
};

void PrintTo(const PtrCase& c, std::ostream* os)
{
    *os << c.name;
}

class COMPtrTest : public ::testing::TestWithParam<PtrCase> {};

TEST_P(COMPtrTest, KeepsOneReferencePerHolder)
{
    const PtrCase& c = GetParam();
    {
        PtrFixture f;
        c.action(f);
        EXPECT_EQ(f.log, c.log);
        EXPECT_EQ(f.pa.Get(), c.paHoldsB ? static_cast<IPersistStreamInit*>(&f.b) : &f.a);
        EXPECT_EQ(f.a.refs, c.refsA);
        EXPECT_EQ(f.b.refs, c.refsB);
        EXPECT_FALSE(f.a.destroyed && f.pa.Get() == &f.a) << "pa holds a released object";
        f.log.clear();
        // Leaving the scope releases what the pointers still hold.
        f.pa.Reset();
        f.pb.Reset();
        // pa and pb are the only holders left, so any count other than 0 means that the action
        // leaked a reference or dropped one too many.
        EXPECT_EQ(f.a.refs, 0);
        EXPECT_EQ(f.b.refs, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ownership, COMPtrTest,
    ::testing::Values(
        PtrCase{"CopyConstruction",
                [](PtrFixture& f) {
                    // The copy takes its own reference, and its end at the close of the action
                    // gives the "a-".
                    Ptr copy(f.pa);
                    EXPECT_EQ(copy.Get(), &f.a);
                    EXPECT_EQ(f.a.refs, 2);
                },
                {"a+", "a-"}, false, 1, 1},
        PtrCase{"MoveConstruction",
                [](PtrFixture& f) {
                    // Moving hands over pb's reference without an AddRef, so the only event is the
                    // "b-" when moved goes out of scope, and that takes b to 0.
                    Ptr moved(std::move(f.pb));
                    EXPECT_EQ(f.pb.Get(), nullptr);
                    EXPECT_EQ(moved.Get(), &f.b);
                },
                {"b-"}, false, 1, 0},
        // Assignment takes the new reference before it releases the old one.
        PtrCase{"CopyAssignment", [](PtrFixture& f) { f.pa = f.pb; }, {"b+", "a-"}, true, 0, 2},
        PtrCase{"RawAssignment", [](PtrFixture& f) { f.pa = &f.b; }, {"b+", "a-"}, true, 0, 2},
        PtrCase{"MoveAssignment",
                [](PtrFixture& f) {
                    // pa drops its reference on a and takes over the one pb had, so b stays at 1
                    // and logs nothing.
                    f.pa = std::move(f.pb);
                    EXPECT_EQ(f.pb.Get(), nullptr);
                },
                {"a-"}, true, 0, 1},
        // pa holds the last reference to a: releasing first would end a's life.
        PtrCase{"SelfAssignment",
                [](PtrFixture& f) {
                    // same is another name for pa, so the pointer is assigned to itself. The count
                    // of a goes from 1 to 2 and back to 1, without touching 0.
                    Ptr& same = f.pa;
                    f.pa = same;
                },
                {"a+", "a-"}, false, 1, 1},
        PtrCase{"RawSelfAssignment", [](PtrFixture& f) { f.pa = f.pa.Get(); }, {"a+", "a-"}, false, 1, 1},
        PtrCase{"SelfMoveAssignment",
                [](PtrFixture& f) {
                    // Moving a pointer onto itself must keep both the object and its single
                    // reference; no event at all is expected.
                    Ptr& same = f.pa;
                    f.pa = std::move(same);
                },
                {}, false, 1, 1},
        PtrCase{"DetachThenAttach",
                [](PtrFixture& f) {
                    // Detach gives up the pointer without a Release, and Attach adopts it without
                    // an AddRef. The one reference on b changes hands, and only pa's old reference
                    // on a is released.
                    IPersistStreamInit* b = f.pb.Detach();
                    EXPECT_EQ(f.pb.Get(), nullptr);
                    f.pa.Attach(b);
                },
                {"a-"}, true, 0, 1},
        // A host call stores a new reference through the address.
        PtrCase{"ReleaseAndGetAddressOf",
                [](PtrFixture& f) {
                    // The old object is released before the address is handed out, because the
                    // callee overwrites the slot without looking at what it held.
                    IPersistStreamInit** slot = f.pa.ReleaseAndGetAddressOf();
                    EXPECT_EQ(f.a.refs, 0);
                    EXPECT_EQ(f.pa.Get(), nullptr);
                    ASSERT_EQ(*slot, nullptr);
                    // Plays the part of a callee that returns a counted pointer. pa owns that
                    // reference without adding another, so b ends at 2: one for pb and one for pa.
                    f.b.AddRef();
                    *slot = &f.b;
                },
                {"a-", "b+"}, true, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Source { Null, Refusing, Answering };

// Each case describes only the source; both helper tests run with it, but the log applies to the
// one that fills a COMPtr.
struct QueryCase {
    const char* name;
    Source source;
    Events log; // with a target that held "old" before the call
};

void PrintTo(const QueryCase& c, std::ostream* os)
{
    *os << c.name;
}

class QueryHelperTest : public ::testing::TestWithParam<QueryCase> {
protected:
    // The source of the case; an answering source answers only the interface the helper must ask for.
    FakePersist* SourceObject(FakePersist& answering)
    {
        switch (GetParam().source) {
        case Source::Null:
            return nullptr;
        case Source::Refusing:
            return &refusing;
        case Source::Answering:
            return &answering;
        }
        // Reached only for a value outside the enumerators; the cases above all return.
        return nullptr;
    }
    bool Answers() const { return GetParam().source == Source::Answering; }

    Events log;
    FakePersist old{"old", log};
    // All possible sources are called "src", so the expected log does not depend on which object a
    // test passes in.
    FakePersist refusing{"src", log};
    FakePersist persist{"src", log, {IID_IPersistStreamInit}};
    // Answers a different interface than persist does, so a helper that asked for the wrong one
    // would be refused and the test would fail.
    FakePersist hostDocument{"src", log, {IID_IHostDocument}};
};

TEST_P(QueryHelperTest, QueryPersistStreamInitReplacesTheTargetAndThenReleasesTheOldPointer)
{
    Ptr target(&old);
    log.clear();
    QueryPersistStreamInit(SourceObject(persist), target);
    // The order is the point: "src+" comes before "old-", so the new reference is secured before
    // the old object can end. The old pointer is given up even when the source is null or refuses.
    EXPECT_EQ(log, GetParam().log);
    EXPECT_EQ(target.Get(), Answers() ? static_cast<IPersistStreamInit*>(&persist) : nullptr);
    EXPECT_EQ(old.refs, 0);
    // One Reset brings the count to 0, which shows that target held exactly one reference and the
    // helper kept none.
    target.Reset();
    EXPECT_EQ(persist.refs, 0);
}

TEST_P(QueryHelperTest, QueryInterfaceAssignGivesABorrowedPointer)
{
    // A pointer other than null at the start shows that out is overwritten in every case. Its
    // count is 0, so a helper that released the old value would be reported.
    FakePersist placeholder{"placeholder", log};
    IUnknown* out = &placeholder;
    QueryInterfaceAssign(SourceObject(hostDocument), &out);
    EXPECT_EQ(out, Answers() ? static_cast<IUnknown*>(&hostDocument) : nullptr);
    // Since the reference from the query is dropped again, the caller must not release the result
    // and may use it only while something else keeps the object alive.
    EXPECT_EQ(hostDocument.refs, 0) << "the answer is released at once";
    EXPECT_EQ(refusing.refs, 0);
}

// A null source is never queried, so only the release of the old pointer is logged. A refusal adds
// the query, and an answer adds the reference as well.
INSTANTIATE_TEST_SUITE_P(Sources, QueryHelperTest,
                         ::testing::Values(QueryCase{"NullSource", Source::Null, {"old-"}},
                                           QueryCase{"RefusingSource", Source::Refusing, {"src?", "old-"}},
                                           QueryCase{"AnsweringSource", Source::Answering, {"src?", "src+", "old-"}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
