/*
 * Checks a COM class table, the initialisation counters and the task allocator through their Co
 * and Ole calls. The fixture registers stack-based class objects and revokes in TearDown whatever
 * a test left behind. Reference counts are the main evidence: a Factory starts at 1 for the test,
 * a registration adds one, and a successful lookup adds one that the caller must release.
 * CoCreateInstance goes from the table through Factory::CreateInstance to a heap Product, which
 * deletes itself on its last release.
 */
#include "platform/com/ClassObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr CLSID kClassA = "{3B1B6A10-0D0C-4D2A-9E55-0A1B2C3D4E01}"_guid;
constexpr CLSID kClassB = "{3B1B6A10-0D0C-4D2A-9E55-0A1B2C3D4E02}"_guid;
constexpr IID IID_IProduct = "{3B1B6A10-0D0C-4D2A-9E55-0A1B2C3D4E99}"_guid;

// A plain object that the factory makes: answers IUnknown and IID_IProduct, deletes itself at zero.
class Product final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IProduct) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG r = --refs_;
        if (r == 0)
            delete this;
        return r;
    }

private:
    // Starts at 0, not 1, so whoever creates a Product must call AddRef before anything that may
    // release it. A Release at 0 would wrap the unsigned count and miss the delete.
    ULONG refs_ = 0;
};

// A class object on the test's stack that counts its references and can run code on its last release.
class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG r = --refs;
        // The test's own reference keeps the count at 1 or more, so reaching 1 means that no
        // outside holder is left. The object lives on the stack, so Release never deletes it.
        if (r == 1 && onLastTableRelease)
            onLastTableRelease();
        return r;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* p = new Product;
        // Holds the new object during the query. If QueryInterface succeeds, the count goes 1, 2
        // and back to 1, and the caller owns that one. If it fails, the Release below brings it to
        // 0 and deletes the object.
        p->AddRef();
        const HRESULT hr = p->QueryInterface(riid, ppv);
        p->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    ULONG refs = 1; // the test's own
    std::function<void()> onLastTableRelease;
};

// Revokes whatever a test left registered, so tests do not see each other's classes. The class objects
// are members, so they outlive the registrations.
class ComClassObjectsTest : public testing::Test {
protected:
    Factory factory, other;

    DWORD Register(REFCLSID clsid, IUnknown* obj, DWORD clsctx = CLSCTX_INPROC_SERVER)
    {
        DWORD cookie = 0;
        EXPECT_EQ(CoRegisterClassObject(clsid, obj, clsctx, REGCLS_MULTIPLEUSE, &cookie), S_OK);
        EXPECT_NE(cookie, 0u);
        cookies_.push_back(cookie);
        return cookie;
    }
    void Revoke(DWORD cookie)
    {
        EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
        // Forgets the cookie so that TearDown does not revoke it a second time.
        std::erase(cookies_, cookie);
    }
    void TearDown() override
    {
        for (DWORD c : cookies_)
            CoRevokeClassObject(c);
    }

    std::vector<DWORD> cookies_;
};

TEST_F(ComClassObjectsTest, RegisterGetRevokeBalanceReferences)
{
    const DWORD cookie = Register(kClassA, &factory);
    EXPECT_EQ(factory.refs, 2u) << "the table holds one reference";

    IClassFactory* got = nullptr;
    ASSERT_EQ(CoGetClassObject(kClassA, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&got)),
              S_OK);
    EXPECT_EQ(got, &factory);
    EXPECT_EQ(factory.refs, 3u) << "the caller gets its own reference";
    got->Release();

    Revoke(cookie);
    EXPECT_EQ(factory.refs, 1u);
    // Starts as a non-null pointer, so that the null check proves the failed lookup cleared it.
    void* out = &factory;
    EXPECT_EQ(CoGetClassObject(kClassA, CLSCTX_ALL, nullptr, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ComClassObjectsTest, LookupErrors)
{
    Register(kClassA, &factory, CLSCTX_INPROC_SERVER);
    struct Case {
        const char* name;
        CLSID clsid;
        DWORD clsctx;
        IID iid;
        HRESULT hr;
    };
    // All rows use the one in-process registration. CLSCTX_ALL includes CLSCTX_INPROC_SERVER and
    // finds it; CLSCTX_LOCAL_SERVER does not, and gives the same error as an unknown class. In the
    // last row the class is found, but Factory does not offer the product's interface.
    const Case cases[] = {
        {"found in all contexts", kClassA, CLSCTX_ALL, IID_IUnknown, S_OK},
        {"found in-process", kClassA, CLSCTX_INPROC_SERVER, IID_IClassFactory, S_OK},
        {"other class", kClassB, CLSCTX_ALL, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"other context", kClassA, CLSCTX_LOCAL_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"interface not offered", kClassA, CLSCTX_ALL, IID_IProduct, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = &factory;
        EXPECT_EQ(CoGetClassObject(c.clsid, c.clsctx, nullptr, c.iid, &out), c.hr);
        if (c.hr == S_OK) {
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
        // Two is the test's own reference plus the table's, after success and failure alike.
        EXPECT_EQ(factory.refs, 2u) << "no reference left behind";
    }
    EXPECT_EQ(CoGetClassObject(kClassA, CLSCTX_ALL, nullptr, IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ComClassObjectsTest, RegistrationErrors)
{
    // A value other than 0 shows that the refused registration resets the cookie.
    DWORD cookie = 123;
    EXPECT_EQ(CoRegisterClassObject(kClassA, nullptr, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              E_INVALIDARG);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(CoRegisterClassObject(kClassA, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(factory.refs, 1u);

    const DWORD c = Register(kClassA, &factory);
    Revoke(c);
    EXPECT_EQ(CoRevokeClassObject(c), CO_E_OBJNOTREG) << "a cookie is good once";
    EXPECT_EQ(CoRevokeClassObject(0), CO_E_OBJNOTREG);
    EXPECT_EQ(factory.refs, 1u);
}

TEST_F(ComClassObjectsTest, EarliestRegistrationOfAClassAnswers)
{
    const DWORD c1 = Register(kClassA, &factory);
    const DWORD c2 = Register(kClassA, &other);
    EXPECT_NE(c1, c2);
    void* out = nullptr;
    ASSERT_EQ(CoGetClassObject(kClassA, CLSCTX_ALL, nullptr, IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&factory));
    static_cast<IUnknown*>(out)->Release();
    Revoke(c1);
    ASSERT_EQ(CoGetClassObject(kClassA, CLSCTX_ALL, nullptr, IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&other));
    static_cast<IUnknown*>(out)->Release();
}

TEST_F(ComClassObjectsTest, ReleaseMayCallBackIntoTheTable)
{
    const DWORD innerCookie = Register(kClassB, &other);
    const DWORD outerCookie = Register(kClassA, &factory);
    HRESULT nested = E_FAIL;
    void* seen = nullptr;
    // Runs inside the outer revoke, when the table's Release takes factory.refs from 2 to 1. It
    // captures by reference, so the results can be checked after Revoke returns.
    factory.onLastTableRelease = [&] {
        // Revoking one class object from another's release must not deadlock or skip.
        nested = CoRevokeClassObject(innerCookie);
        CoGetClassObject(kClassB, CLSCTX_ALL, nullptr, IID_IUnknown, &seen);
    };
    Revoke(outerCookie);
    // The nested call bypassed the fixture's Revoke, so its cookie has to be taken off the list by
    // hand.
    std::erase(cookies_, innerCookie);
    EXPECT_EQ(nested, S_OK);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(other.refs, 1u);
}

TEST_F(ComClassObjectsTest, CreateInstanceGoesThroughTheFactory)
{
    Register(kClassA, &factory);
    IUnknown* product = nullptr;
    ASSERT_EQ(CoCreateInstance(kClassA, nullptr, CLSCTX_INPROC_SERVER, IID_IProduct,
                               reinterpret_cast<void**>(&product)),
              S_OK);
    ASSERT_NE(product, nullptr);
    // Factory's temporary reference is gone by now, so this takes the count from 1 to 0 and the
    // Product deletes itself.
    EXPECT_EQ(product->Release(), 0u) << "the caller holds the only reference";
    EXPECT_EQ(factory.refs, 2u);

    void* out = &factory;
    Factory stranger;
    EXPECT_EQ(CoCreateInstance(kClassA, &stranger, CLSCTX_ALL, IID_IProduct, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kClassB, nullptr, CLSCTX_ALL, IID_IProduct, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
}

TEST(ComInitializeTest, FirstInitialisationIsSOkLaterOnesSFalse)
{
    // No fixture resets these counters. The checks stop the test if earlier code left an
    // initialisation unbalanced, since the S_OK results below hold only from zero.
    ASSERT_EQ(OleInitializeCount(), 0u);
    ASSERT_EQ(CoInitializeCount(), 0u);
    EXPECT_FALSE(IsOleInitialized());

    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_TRUE(IsOleInitialized());
    EXPECT_EQ(CoInitializeCount(), 1u) << "OLE initialises COM";
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(OleInitializeCount(), 2u);
    // Two from the OleInitialize calls, which each count for COM as well, and one from
    // CoInitializeEx.
    EXPECT_EQ(CoInitializeCount(), 3u);

    // COM's count falls from 3 to 2 here, to 1 with the first OleUninitialize and to 0 with the
    // second, which also ends OLE.
    CoUninitialize();
    OleUninitialize();
    EXPECT_TRUE(IsOleInitialized());
    OleUninitialize();
    EXPECT_FALSE(IsOleInitialized());
    EXPECT_EQ(CoInitializeCount(), 0u);
    OleUninitialize(); // one too many does nothing
    CoUninitialize();
    EXPECT_EQ(CoInitializeCount(), 0u);

    EXPECT_EQ(CoInitialize(nullptr), S_OK) << "after the last uninitialisation it starts over";
    EXPECT_EQ(OleInitialize(nullptr), S_OK) << "OLE counts apart from COM";
    OleUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeCount(), 0u);
}

TEST(ComTaskMemTest, AllocReallocFree)
{
    auto* p = static_cast<char*>(CoTaskMemAlloc(4));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(CoTaskMemRealloc(p, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    CoTaskMemFree(p);
    CoTaskMemFree(nullptr);
    // A zero-byte request still gives a non-null block, which has to be freed like the others.
    void* zero = CoTaskMemAlloc(0);
    EXPECT_NE(zero, nullptr);
    CoTaskMemFree(zero);
}

} // namespace
