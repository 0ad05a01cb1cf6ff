// Reference counting and interface queries of the IUnknown templates and of CComObjectRoot.
#include "core/CComObjectRoot.h"
#include "core/SimpleUnknownImp.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>

namespace {

// The four interfaces differ in their single method, so a call through a pointer to the wrong
// sub-object gives a wrong number instead of passing by luck.
struct IFirst : IUnknown {
    STDMETHOD_(int, First)() PURE;
};
struct ISecond : IUnknown {
    STDMETHOD_(int, Second)() PURE;
};
struct IThird : IUnknown {
    STDMETHOD_(int, Third)() PURE;
};
struct IFourth : IUnknown {
    STDMETHOD_(int, Fourth)() PURE;
};

constexpr IID IID_IFirst = "{6B0E1F2A-0001-4C3D-9E8F-112233445501}"_guid;
constexpr IID IID_ISecond = "{6B0E1F2A-0002-4C3D-9E8F-112233445502}"_guid;
constexpr IID IID_IThird = "{6B0E1F2A-0003-4C3D-9E8F-112233445503}"_guid;
constexpr IID IID_IFourth = "{6B0E1F2A-0004-4C3D-9E8F-112233445504}"_guid;
// Belongs to no interface here, so every object has to refuse it.
constexpr IID IID_INobody = "{6B0E1F2A-00FF-4C3D-9E8F-1122334455FF}"_guid;

} // namespace

// Connects each interface with its identifier; the typed tests read it back as
// KVT::InterfaceId<I>::value.
KVT_INTERFACE_ID(IFirst, IID_IFirst);
KVT_INTERFACE_ID(ISecond, IID_ISecond);
KVT_INTERFACE_ID(IThird, IID_IThird);
KVT_INTERFACE_ID(IFourth, IID_IFourth);

namespace {

// Which sub-object a pointer stands for: each interface answers its own number.
int Which(IFirst* p) { return p->First(); }
int Which(ISecond* p) { return p->Second(); }
int Which(IThird* p) { return p->Third(); }
int Which(IFourth* p) { return p->Fourth(); }

// Counts the destructions of the object that holds it.
struct DestructionCounter {
    // Refers to a counter outside the object, so the number can still be read after the object is
    // gone, and a second destruction would show as 2.
    explicit DestructionCounter(int& count) : count(count) {}
    ~DestructionCounter() { ++count; }
    int& count;
};

// n is the reference count a new object starts with. The tuple lists the interfaces in base order,
// for the tests that walk through them.
template <LONG n>
struct One : SimpleUnknownImp1<IFirst, n> {
    using Interfaces = std::tuple<IFirst>;
    // Makes the template argument readable to the fixture, which has to know whether the creator
    // must still call AddRef.
    static constexpr LONG initialCount = n;
    explicit One(int& destructions) : counter(destructions) {}
    int First() override { return 1; }
    DestructionCounter counter;
};

// With two interface bases the object contains two IUnknown sub-objects, and a single set of
// methods must serve both.
template <LONG n>
struct Two : SimpleUnknownImp2<IFirst, ISecond, n> {
    using Interfaces = std::tuple<IFirst, ISecond>;
    static constexpr LONG initialCount = n;
    explicit Two(int& destructions) : counter(destructions) {}
    int First() override { return 1; }
    int Second() override { return 2; }
    DestructionCounter counter;
};

template <LONG n>
struct Four : SimpleUnknownImp4<IFirst, ISecond, IThird, IFourth, n> {
    using Interfaces = std::tuple<IFirst, ISecond, IThird, IFourth>;
    static constexpr LONG initialCount = n;
    explicit Four(int& destructions) : counter(destructions) {}
    int First() override { return 1; }
    int Second() override { return 2; }
    int Third() override { return 3; }
    int Fourth() override { return 4; }
    DestructionCounter counter;
};

template <class Tuple, class F>
void ForEachInterface(F&& f)
{
    // The null tuple pointer is never dereferenced; it only lets the compiler deduce the list of
    // interfaces. Each one is passed as a type_identity because the interfaces are abstract and
    // cannot be created as values. The comma fold calls f in list order.
    [&]<class... I>(std::tuple<I...>*) { (f(std::type_identity<I>{}), ...); }(static_cast<Tuple*>(nullptr));
}

// The interface farthest from the first base: IFourth for Four, but IFirst itself for One, where
// both pointers are then the same.
template <class Tuple>
using LastInterface = std::tuple_element_t<std::tuple_size_v<Tuple> - 1, Tuple>;

// A fresh object on the heap, with the creator's first reference taken.
template <class Object>
class UnknownImpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept as a raw pointer because the object deletes itself. Each test has to release it
        // down to 0 exactly once and must not touch it afterwards.
        object = new Object(destructions);
        // Brings both kinds to the same state, a count of 1, so that the tests need not tell them
        // apart.
        if (Object::initialCount == 0) {
            ASSERT_EQ(first()->AddRef(), 1u);
        }
    }
    // Picks one base explicitly: with several interfaces, a plain conversion to IUnknown would be
    // ambiguous.
    IFirst* first() { return object; }
    // The count after this call, observed through an AddRef/Release pair.
    ULONG Count()
    {
        // Works only while a reference is held; at 0 this pair would itself delete the object.
        first()->AddRef();
        return first()->Release();
    }

    int destructions = 0;
    Object* object = nullptr;
};

using UnknownImps = ::testing::Types<One<0>, One<1>, Two<0>, Two<1>, Four<0>, Four<1>>;
// Every typed test runs six times: with one, two and four interfaces, and for each with both
// initial counts.
TYPED_TEST_SUITE(UnknownImpTest, UnknownImps);

// Initial count 0: deleted by the Release that follows the creator's AddRef; 1: by the creator's Release.
TYPED_TEST(UnknownImpTest, ReleasingTheCreatorsReferenceDeletes)
{
    EXPECT_EQ(this->first()->Release(), 0u);
    EXPECT_EQ(this->destructions, 1);
}

TYPED_TEST(UnknownImpTest, LastReleaseDeletesTheObjectOnce)
{
    EXPECT_EQ(this->first()->AddRef(), 2u);
    EXPECT_EQ(this->first()->Release(), 1u);
    // Nothing may be destroyed while the creator's reference remains; only the release to 0
    // deletes.
    EXPECT_EQ(this->destructions, 0);
    EXPECT_EQ(this->first()->Release(), 0u);
    EXPECT_EQ(this->destructions, 1);
}

TYPED_TEST(UnknownImpTest, QueryInterfaceAnswersEachInterfaceAtItsSubObject)
{
    using Object = TypeParam;
    Object* object = this->object;
    ForEachInterface<typename Object::Interfaces>([&]<class I>(std::type_identity<I>) {
        void* out = nullptr;
        // A failed assertion leaves only the lambda, so the remaining interfaces are still
        // checked.
        ASSERT_EQ(object->QueryInterface(KVT::InterfaceId<I>::value, &out), S_OK);
        // Casting from void* adjusts nothing, so it is correct only if QueryInterface stored the
        // address of exactly this sub-object.
        I* p = static_cast<I*>(out);
        EXPECT_EQ(p, static_cast<I*>(object));
        EXPECT_EQ(Which(p), Which(static_cast<I*>(object)));
        EXPECT_EQ(this->Count(), 2u) << "QueryInterface adds a reference";
        // Releasing through the interface just queried also checks that its Release acts on the
        // shared count.
        EXPECT_EQ(p->Release(), 1u);
    });

    void* unknown = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, &unknown), S_OK);
    // COM identifies an object by its IUnknown pointer, so this query has to give one fixed
    // address. It is the one of the first base, hence the cast through IFirst.
    EXPECT_EQ(unknown, static_cast<IUnknown*>(static_cast<IFirst*>(object)));
    static_cast<IUnknown*>(unknown)->Release();

    // Starts with a pointer that is not null, so that the clearing by a refused query can be seen.
    void* none = object;
    EXPECT_EQ(object->QueryInterface(IID_INobody, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Uses an interface the object does support, so the missing output address alone causes the
    // error.
    EXPECT_EQ(object->QueryInterface(IID_IFirst, nullptr), E_POINTER);
    EXPECT_EQ(this->Count(), 1u) << "failed queries add no reference";

    EXPECT_EQ(this->first()->Release(), 0u);
    EXPECT_EQ(this->destructions, 1);
}

TYPED_TEST(UnknownImpTest, SubObjectsShareOneCountAndTheLastOneReleasedDeletes)
{
    using Last = LastInterface<typename TypeParam::Interfaces>;
    void* out = nullptr;
    ASSERT_EQ(this->object->QueryInterface(KVT::InterfaceId<Last>::value, &out), S_OK);
    Last* last = static_cast<Last*>(out);
    // The creator holds one reference and the query added another, so this is the third.
    EXPECT_EQ(last->AddRef(), 3u);
    EXPECT_EQ(last->Release(), 2u);

    EXPECT_EQ(this->first()->Release(), 1u);
    EXPECT_EQ(this->destructions, 0);
    // The final release comes through a different base than the one the object was created with;
    // it must still destroy the whole object, and only once.
    EXPECT_EQ(last->Release(), 0u);
    EXPECT_EQ(this->destructions, 1);
}

// An interface that lives inside its owner.
struct Owner {
    // Lives as a member of its owner, so a delete from Release would free memory that was never
    // allocated on its own.
    struct Inner : NoDeleteUnknownImp1<ISecond> {
        int Second() override { return 2; }
    } inner;
};

TEST(NoDeleteUnknownImp, CountsNothingAndNeverDeletes)
{
    auto owner = std::make_unique<Owner>();
    ISecond* p = &owner->inner;
    // AddRef and Release both answer a constant 1; callers can't learn from it how many pointers
    // are in use.
    EXPECT_EQ(p->AddRef(), 1u);
    // More releases than references are harmless here, because the owner alone decides how long
    // the interface lives.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p->Release(), 1u);

    void* out = nullptr;
    // The reference from this query needs no Release, since nothing is counted.
    ASSERT_EQ(p->QueryInterface(IID_ISecond, &out), S_OK);
    EXPECT_EQ(out, p);
    ASSERT_EQ(p->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(p));
    EXPECT_EQ(p->QueryInterface(IID_IFirst, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(p->Second(), 2);
    // The owner ends the interface's life: ASan reports a double free if Release deleted it.
}

// A host-framework object on CComObjectRoot. Its destructor records the count it sees and, when asked, takes
// and drops a reference on itself, as a destructor that hands the object to a notification would.
class RootObject : public IFirst, public KVT::CComObjectRoot {
public:
    // Kept outside the object by the test, which reads it after the object has been deleted.
    struct Observed {
        int destructions = 0;
        ULONG countInDestructor = 0;
    };
    RootObject(Observed& observed, bool guarded, bool touchInDestructor)
        : observed_(observed), guarded_(guarded), touch_(touchInDestructor)
    {
    }
    ~RootObject() override
    {
        // Read before the optional AddRef below, so it is the count with which destruction began.
        observed_.countInDestructor = GetRefCount();
        // With the guarded release the count moves up and down from the mark and never reaches 0.
        // With the unguarded one it would go from 0 to 1 and back to 0 and start a second delete,
        // so the table sets this flag only for a guarded case.
        if (touch_) {
            AddRef();
            Release();
        }
        ++observed_.destructions;
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IFirst) {
            *out = static_cast<IFirst*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefCount(); }
    // Selects the release rule for each object, so one class can test both ways of counting down.
    STDMETHODIMP_(ULONG) Release() override { return guarded_ ? ReleaseCount() : ReleaseCountUnguarded(); }
    int First() override { return 1; }

private:
    Observed& observed_;
    bool guarded_;
    bool touch_;
};

struct RootCase {
    const char* name;
    bool guarded;
    bool touchInDestructor;
    ULONG countInDestructor;
};

void PrintTo(const RootCase& c, std::ostream* os)
{
    *os << c.name;
}

class CComObjectRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(CComObjectRootTest, PlainCountDeletesAtZero)
{
    const RootCase& c = GetParam();
    RootObject::Observed observed;
    auto* object = new RootObject(observed, c.guarded, c.touchInDestructor);
    // The count starts at 0, so the creator has to take the first reference itself.
    EXPECT_EQ(object->GetRefCount(), 0u);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(observed.destructions, 0);
    // This release deletes the object; from here on only observed may be read.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(observed.destructions, 1);
    EXPECT_EQ(observed.countInDestructor, c.countInDestructor);
}

INSTANTIATE_TEST_SUITE_P(Rules, CComObjectRootTest,
                         ::testing::Values(RootCase{"Guarded", true, false, KVT::CComObjectRoot::DestroyingCount},
                                           // The mark keeps a reference taken in the destructor from deleting
                                           // the object a second time (ASan would report it).
                                           RootCase{"GuardedTouchedInDestructor", true, true,
                                                    KVT::CComObjectRoot::DestroyingCount},
                                           RootCase{"Unguarded", false, false, 0u}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
