/*
 * Registers one HostApplication as a COM class object before the tests run and revokes it
 * afterwards. TestApplication dereferences the pointer that SetUp fills, so it must not be called
 * earlier, for instance from a static initializer.
 */
#include "ControlsHost.h"

#include "host/app/HostApplication.h"
#include "platform/com/ClassObjects.h"
#include "platform/hostsdk/Guids.h"

#include <gtest/gtest.h>

namespace {

HostApplication* application = nullptr;

class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        application = new HostApplication;
        // This reference is not given back in TearDown, which keeps the object alive past the
        // revoke.
        application->AddRef();
        ASSERT_EQ(CoRegisterClassObject(CLSID_HostApplication, static_cast<IHostApplication*>(application),
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    void TearDown() override
    {
        CoRevokeClassObject(cookie_);
        OleUninitialize();
    }

private:
    DWORD cookie_ = 0;
};

const auto* const environment = testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

HostApplication& TestApplication() { return *application; }
