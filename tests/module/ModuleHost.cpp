#include "ModuleHost.h"

#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

namespace {

HMODULE g_module = nullptr;
std::vector<platform::MessageBoxRequest> g_boxesAtLoad;

class ModuleHostEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(StartHost(), S_OK);
        // The host asks for pre-release notices, so that the module's entry point decides by its version.
        CurrentHostApplication()->SetShowPreReleaseNotice(true);
        platform::ScopedMessageBoxResponder responder([](const platform::MessageBoxRequest& request) {
            g_boxesAtLoad.push_back(request);
            return platform::DefaultMessageBoxAnswer(request.flags);
        });
        g_module = LoadLibraryW(L"" CARDIVUE_MODULE_PATH);
        ASSERT_NE(g_module, nullptr) << platform::GetLastLoadErrorText();
        CurrentHostApplication()->SetShowPreReleaseNotice(false);
    }
    void TearDown() override
    {
        // The host releases what the module registered while the module is still loaded. Like the host,
        // the program keeps the module until it ends; the loader detaches it at exit.
        StopHost();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ModuleHostEnvironment);

} // namespace

HMODULE LoadedModule()
{
    return g_module;
}

const std::vector<platform::MessageBoxRequest>& MessageBoxesAtLoad()
{
    return g_boxesAtLoad;
}
