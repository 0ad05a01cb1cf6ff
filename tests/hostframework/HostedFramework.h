// The situation of test_hostframework: the host has started (OLE, bin/Hfw.dll and its class object, the
// application object, the unit-test registry) before the module asks for anything, and the framework's
// class registry holds a counting stand-in for every service that the module fetches by id.
#pragma once

#include "FakeServices.h"
#include "host/app/HostStartup.h"
#include "host/framework/HfwTestHooks.h"
#include "hostframework/HostId.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

// An export of the loaded framework library; null when there is none.
template <class Proc>
Proc FrameworkExport(const char* name)
{
    HMODULE library = GetModuleHandleW(L"Hfw.dll");
    return library != nullptr ? reinterpret_cast<Proc>(GetProcAddress(library, name)) : nullptr;
}

// The framework's own interface, fetched from COM without the module's accessors; null when there is none.
template <class I>
I* FrameworkInterface(REFIID iid)
{
    void* out = nullptr;
    if (FAILED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, iid, &out)))
        return nullptr;
    static_cast<IUnknown*>(out)->Release(); // the host keeps the framework alive
    return static_cast<I*>(out);
}

// The registry id of guid, straight from the framework (counted by its lookup probe like any other call).
inline HostId RegistryIdFromFramework(REFGUID guid)
{
    USHORT id = 0;
    IIdRegistry* registry = FrameworkInterface<IIdRegistry>(IID_IIdRegistry);
    if (registry == nullptr || FAILED(registry->GetGuidId(guid, &id)))
        return 0;
    return id;
}

struct HostedServices {
    FakeMessageCreator* messageCreator = nullptr;
    FakePropertyKeyFactory* propertyKeyFactory = nullptr;
    FakeCommandItemFactory* commandItemFactory = nullptr;
    FakeViewService* viewService = nullptr;
    FakeCopyHostService* copyHostService = nullptr;
    FakeProgressService* progressService = nullptr;
};

inline HostedServices& Hosted()
{
    static HostedServices services;
    return services;
}

class HostedEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(StartHost(), S_OK);
        IClassRegistry* classes = FrameworkInterface<IClassRegistry>(IID_IClassRegistry);
        ASSERT_NE(classes, nullptr);
        HostedServices& s = Hosted();
        void* realCreator = nullptr;
        ASSERT_EQ(classes->GetObject(HostServiceId::MessageCreator, IID_IMessageCreator, &realCreator), S_OK);
        s.messageCreator = File(classes, new FakeMessageCreator(static_cast<IMessageCreator*>(realCreator)));
        s.propertyKeyFactory = File(classes, new FakePropertyKeyFactory);
        s.commandItemFactory = File(classes, new FakeCommandItemFactory);
        s.viewService = File(classes, new FakeViewService);
        s.copyHostService = File(classes, new FakeCopyHostService);
        // The module's own id getters stay untouched until a test asks.
        s.progressService = File(classes, new FakeProgressService((RegistryIdFromFramework(HostClassSetGUID) << 16) + 16));
    }
    // The services go with the host's registration of the framework.
    void TearDown() override
    {
        StopHost();
        Hosted() = {};
    }

private:
    // The registry keeps the only reference.
    template <class Service>
    static Service* File(IClassRegistry* classes, Service* service)
    {
        EXPECT_EQ(classes->RegisterClassObject(service), S_OK);
        return service;
    }
};

inline ::testing::Environment* const hostedEnvironment = ::testing::AddGlobalTestEnvironment(new HostedEnvironment);
