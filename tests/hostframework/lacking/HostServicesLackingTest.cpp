// A host whose framework object offers only an empty class registry: no id registry, no subject registry,
// dispatcher, tracker or message factory, no services, no application object and no unit-test registry.
// Every accessor answers null, every id getter throws, and since the framework is registered the module
// neither initialises OLE nor loads a library.
#include "../MessageTestObjects.h"
#include "core/XKVT.h"
#include "hostframework/HFWMessageSender.h"
#include "hostframework/HostFramework.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the framework and answers only for IUnknown and IClassRegistry, so a query for
// another interface fails as it would on a host that lacks it. The two counters let the tests
// prove that a null answer came after asking this object and not from a remembered result.
class EmptyFramework final : public IClassRegistry {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown)
            ++unknownRequests;
        if (iid != IID_IUnknown && iid != IID_IClassRegistry) {
            *out = nullptr;
            // The out pointer is cleared on failure, as COM requires, so a caller that looks only
            // at the pointer also sees null.
            return E_NOINTERFACE;
        }
        *out = static_cast<IClassRegistry*>(this);
        return S_OK;
    }
    // Registered for the whole process.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    // The counts are constants and the object is never deleted, so an unbalanced AddRef or Release
    // by a caller has no effect and would not show here.
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP CreateInstance(HostId, IUnknown*, REFIID, void** out) override
    {
        *out = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    STDMETHODIMP GetObject(HostId, REFIID, void** out) override
    {
        // Counted before failing, so each lookup of a service leaves a trace.
        ++objectRequests;
        *out = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    STDMETHODIMP RegisterClassObject(IHFWClassObject*) override { return E_NOTIMPL; }

    ULONG unknownRequests = 0;
    ULONG objectRequests = 0;
};

EmptyFramework& Framework()
{
    // The static initialiser creates and registers the object on the first call, and later calls
    // only return it. The cookie is dropped, so the registration is never revoked by this program.
    static EmptyFramework* const framework = [] {
        auto* f = new EmptyFramework;
        DWORD cookie = 0;
        // EXPECT is used because the fatal ASSERT macros return without a value and would not
        // compile in a lambda that returns a pointer.
        EXPECT_EQ(CoRegisterClassObject(CLSID_HFWFrameWork, f, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        return f;
    }();
    return *framework;
}

// Registered before the program's first test, whatever their order: each test of this program runs in this
// host, and a test that reached the accessors first would otherwise make the module start a framework.
class RegisteredFramework final : public ::testing::Environment {
public:
    void SetUp() override { Framework(); }
};
// The initialiser runs before main, which is early enough for the environment to be set up ahead
// of the first test. GoogleTest owns the object, and the variable exists only to make the call
// happen.
[[maybe_unused]] ::testing::Environment* const kRegisteredFramework =
    ::testing::AddGlobalTestEnvironment(new RegisteredFramework);

class LackingHost : public ::testing::Test {
protected:
    void SetUp() override { Framework(); }
    void TearDown() override
    {
        // Checked after each test, so an accessor that wrongly starts a framework is reported in
        // the test that called it.
        EXPECT_EQ(OleInitializeCount(), 0u) << "the framework is registered: no OLE initialisation";
        EXPECT_EQ(GetModuleHandleW(L"Hfw.dll"), nullptr) << "the framework is registered: no load";
    }
};

// Pairs a name for the failure trace with a getter. Lambdas without captures convert to this plain
// function pointer, which lets accessors of different return types share one table.
struct Accessor {
    const char* name;
    void* (*get)();
};

const Accessor kAccessors[] = {
    {"GetIdRegistry", []() -> void* { return GetIdRegistry(); }},
    {"GetSubjectRegistry", []() -> void* { return GetSubjectRegistry(); }},
    {"GetMessageDispatcher", []() -> void* { return GetMessageDispatcher(); }},
    {"GetObjectTracker", []() -> void* { return GetObjectTracker(); }},
    {"message factory", []() -> void* { return COMClassObjectAccessor<IMessageFactory, CLSID_HFWFrameWork>::Get(); }},
    {"GetHostApplication", []() -> void* { return GetHostApplication(); }},
    {"GetUnitTestRegistry", []() -> void* { return GetUnitTestRegistry(); }},
    {"GetMessageCreator", []() -> void* { return GetMessageCreator(); }},
    {"GetPropertyKeyFactory", []() -> void* { return GetPropertyKeyFactory(); }},
    {"GetCommandItemFactory", []() -> void* { return GetCommandItemFactory(); }},
    {"GetViewService", []() -> void* { return GetViewService(); }},
    {"GetCopyHostService", []() -> void* { return GetCopyHostService(); }},
    {"GetPropertyKey", []() -> void* { return GetPropertyKey(0x800c0006); }},
    {"CreateProgressIndicator", []() -> void* { return CreateProgressIndicator(L"Copying", L""); }},
};

TEST_F(LackingHost, EveryAccessorAnswersNullAndAsksAgainNextTime)
{
    // Taken at the start because the counter runs on through the tests of this process.
    const ULONG unknownRequests = Framework().unknownRequests;
    for (const Accessor& a : kAccessors) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.get(), nullptr);
        // The second call shows that the first failure did not leave something other than null
        // behind.
        EXPECT_EQ(a.get(), nullptr);
    }
    EXPECT_GT(Framework().unknownRequests, unknownRequests) << "the start-up found the registered framework";
}

TEST_F(LackingHost, ServiceAccessorsAskTheClassRegistryEachTime)
{
    EXPECT_EQ(GetClassRegistry(), static_cast<IClassRegistry*>(&Framework()));
    const ULONG requests = Framework().objectRequests;
    EXPECT_EQ(GetMessageCreator(), nullptr);
    EXPECT_EQ(GetMessageCreator(), nullptr);
    // Two calls must add exactly 2. Had the first failure been remembered, the count would have
    // risen by 1.
    EXPECT_EQ(Framework().objectRequests, requests + 2) << "a missing service is not cached";
}

// An id getter returns a plain value and has no null to give, so its failure has to arrive as an
// exception.
struct IdGetter {
    const char* name;
    HostId (*get)();
};

const IdGetter kIdGetters[] = {
    {"GetHostDataEventSetId", GetHostDataEventSetId},
    {"GetHostClassSetId", GetHostClassSetId},
    {"GetHostEventSetId", GetHostEventSetId},
    {"GetECGDocTypeId", GetECGDocTypeId},
    {"GetAnalyserChildDataKey", GetAnalyserChildDataKey},
    {"GetChannelCalcInterfaceKey", GetChannelCalcInterfaceKey},
    {"GetProgressServiceId", GetProgressServiceId},
    {"a view type", GetViewTypeId<TableViewGUID>},
};

TEST_F(LackingHost, IdGettersWithoutIdRegistryThrowEFail)
{
    for (const IdGetter& g : kIdGetters) {
        SCOPED_TRACE(g.name);
        // The second round must throw as well, so a failed first call may not leave an id that is
        // then returned as if valid.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                g.get();
                // Reached only if the getter returned. The failure is not fatal, so the remaining
                // getters are still tried.
                ADD_FAILURE() << "no exception";
            } catch (const XKVT& e) {
                EXPECT_EQ(e.Code(), E_FAIL);
            }
        }
    }
}

TEST_F(LackingHost, SendWithoutDispatcherFailsAndLeavesTheMessageAsItWas)
{
    TestNode node;
    // The flag asks that the originator be left out, so this is a send in which the originator
    // matters and a leftover one would do harm.
    TestMessage message(0x00340002u, HFW_MSG_NOT_TO_ORIGINATOR);
    EXPECT_EQ(node.MessageSender().Send(&node, &message), E_FAIL);
    // The same send through the free function, which must fail in the same way as the sender's own
    // method.
    EXPECT_EQ(SendHfwMessage(node.MessageSender(), &message, &node), E_FAIL);
    EXPECT_TRUE(message.originators.empty()) << "no originator was set, none is left behind";
    // Preset to true, so the false below can only have been written by the call.
    VARIANT_BOOL mine = VARIANT_TRUE;
    EXPECT_EQ(message.IsOriginator(&node.MessageSender(), &mine), S_OK);
    EXPECT_EQ(mine, VARIANT_FALSE);
    EXPECT_EQ(message.references, 0u) << "the sender's references were released";

    const MessageRequest request{0x00340002u, 0, {}};
    EXPECT_EQ(request.Send(node.MessageSender(), &node), E_FAIL) << "no message creator";
}

} // namespace
