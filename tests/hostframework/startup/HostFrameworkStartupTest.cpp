// A process whose host initialised OLE but registered no framework: the first accessor starts the
// framework from the executable's folder (bin/Hfw.dll). The start-up happens once per process, so this
// program holds this one scenario; what it leaves is checked again at exit.
#include "host/framework/HfwTestHooks.h"
#include "hostframework/HostFramework.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

bool FrameworkRegistered()
{
    void* framework = nullptr;
    if (FAILED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IUnknown, &framework)))
        return false;
    static_cast<IUnknown*>(framework)->Release();
    return true;
}

// Constructed before the test runs, so destroyed after the module's exit-time clean-up: by then the
// module's registration must be revoked and its OLE initialisation balanced.
struct ExitCheck {
    ~ExitCheck()
    {
        if (OleInitializeCount() != 0 || FrameworkRegistered()) {
            std::fprintf(stderr, "at exit: %u OLE initialisations outstanding, framework %s\n",
                         static_cast<unsigned>(OleInitializeCount()),
                         FrameworkRegistered() ? "still registered" : "revoked");
            std::_Exit(EXIT_FAILURE);
        }
    }
} exitCheck;

TEST(HostFrameworkStartup, FirstAccessorStartsTheFrameworkBesideTheExecutable)
{
    ASSERT_EQ(GetModuleHandleW(L"Hfw.dll"), nullptr);
    ASSERT_FALSE(FrameworkRegistered());
    ASSERT_EQ(OleInitializeCount(), 0u);

    // The host's own initialisation: the module's then answers S_FALSE, which is success too.
    ASSERT_EQ(OleInitialize(nullptr), S_OK);

    IIdRegistry* ids = GetIdRegistry();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(OleInitializeCount(), 2u) << "the module initialised OLE once more and kept it";
    EXPECT_TRUE(FrameworkRegistered());

    const HMODULE library = GetModuleHandleW(L"Hfw.dll");
    ASSERT_NE(library, nullptr);
    wchar_t loaded[4096] = {};
    const DWORD n = GetModuleFileNameW(library, loaded, 4096);
    const auto executable = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(std::filesystem::path(std::wstring(loaded, n)), executable.parent_path() / "Hfw.dll");

    auto references = reinterpret_cast<HfwTestReferenceCountProc>(GetProcAddress(library, HfwTestReferenceCountName));
    ASSERT_NE(references, nullptr);
    EXPECT_EQ(references(), 1u) << "the module's registration, and no reference in its caches";

    // Everything else of the framework is there now, without a second start-up.
    EXPECT_NE(GetClassRegistry(), nullptr);
    EXPECT_NE(GetSubjectRegistry(), nullptr);
    EXPECT_NE((COMClassObjectAccessor<IMessageFactory, CLSID_HFWFrameWork>::Get()), nullptr);
    EXPECT_NE(GetHostClassSetId(), 0u);
    EnsureHostFramework();
    EXPECT_EQ(OleInitializeCount(), 2u);
    EXPECT_EQ(references(), 1u);
    EXPECT_EQ(GetIdRegistry(), ids);

    // The host balances its own call; the module's is balanced at exit.
    OleUninitialize();
}

} // namespace
