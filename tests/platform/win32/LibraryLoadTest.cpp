// LoadLibraryW / FreeLibrary / GetProcAddress / GetModuleHandleExW / GetModuleFileNameW on the test
// libraries PlatformTestDll.dll (with DllMain and a string table) and PlatformTestPlainDll.dll
// (without DllMain, depends on the first).
#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// What PlatformTestDll reports: its DllMain calls and its static destruction.
struct DllEvents
{
    // "attach", "detach", "other" and "destroyed" in the order they happened, with "-at-exit"
    // added when the process is ending.
    std::vector<std::string> events;
    // One handle for each DllMain call. Static destruction adds none, so this list can be shorter
    // than events.
    std::vector<HINSTANCE> instances;
    // The hook's answer to an attach; FALSE makes the load fail.
    BOOL attachAnswer = TRUE;
    bool print = false;  // also write the events to standard error (for the exit test)
};

// Created on first use. The exit tests touch it before loading the library, and statics are
// destroyed in reverse order of construction, so it is still alive when the library's destructor
// reports to it.
DllEvents& Events()
{
    static DllEvents events;
    return events;
}

} // namespace

// Exported by the test program for PlatformTestDll to call.
extern "C" BOOL PlatformTestDllMainHook(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    DllEvents& e = Events();
    std::string event = reason == DLL_PROCESS_ATTACH ? "attach" : reason == DLL_PROCESS_DETACH ? "detach" : "other";
    // A detach passes a non-null value when the process is ending and null when FreeLibrary
    // unloads the library.
    if (reserved != nullptr)
        event += "-at-exit";
    e.events.push_back(event);
    e.instances.push_back(instance);
    // The exit tests run in a child process, whose memory the parent cannot read. Standard error
    // is how the order of events gets back.
    if (e.print)
        std::fprintf(stderr, "%s ", event.c_str());
    // The return value counts for an attach only, so the configured refusal is limited to that
    // reason.
    return reason == DLL_PROCESS_ATTACH ? e.attachAnswer : TRUE;
}

extern "C" void PlatformTestDllDestroyed()
{
    Events().events.push_back("destroyed");
    if (Events().print)
        std::fputs("static-destructor\n", stderr);
}

namespace {

const std::wstring kDll = platform::Utf8ToWide(PLATFORM_TEST_DLL);
const std::wstring kPlainDll = platform::Utf8ToWide(PLATFORM_TEST_PLAIN_DLL);
// The bare name finds a library that is already loaded; loading goes through the path in kDll.
constexpr const wchar_t* kDllName = L"PlatformTestDll.dll";

// F must be the exact pointer type of the export: a function pointer, or a plain object pointer
// such as int* for a variable. The cast checks nothing, and a missing name gives null.
template <typename F>
F Export(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

class LibraryLoad : public testing::Test
{
protected:
    void SetUp() override { Events() = DllEvents(); }
    void TearDown() override
    {
        // The reference count belongs to the process, not to the test. One load without its
        // FreeLibrary would keep the library in memory, and the next test would see no attach.
        EXPECT_EQ(GetModuleHandleW(kDllName), nullptr) << "a test left the library loaded";
        Events() = DllEvents();
    }
};

TEST_F(LibraryLoad, AttachesOnFirstLoadAndDetachesOnLastFree)
{
    HMODULE first = LoadLibraryW(kDll.c_str());
    ASSERT_NE(first, nullptr) << platform::GetLastLoadErrorText();
    EXPECT_THAT(Events().events, ElementsAre("attach"));
    EXPECT_THAT(Events().instances, ElementsAre(first));

    // Later loads, also through LoadLibraryExW with a search-path flag and a path with backslashes,
    // give the same handle and no further attach.
    std::wstring backslashed = kDll;
    std::replace(backslashed.begin(), backslashed.end(), L'/', L'\\');
    EXPECT_EQ(LoadLibraryExW(kDll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), first);
    EXPECT_EQ(LoadLibraryW(backslashed.c_str()), first);
    EXPECT_THAT(Events().events, ElementsAre("attach"));

    // The three loads took three references. Two frees leave one, so nothing is detached and the
    // name is still found.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_THAT(Events().events, ElementsAre("attach"));
    EXPECT_EQ(GetModuleHandleW(kDllName), first);

    // The detach comes before the library's static destructors.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_THAT(Events().events, ElementsAre("attach", "detach", "destroyed"));
    EXPECT_THAT(Events().instances, ElementsAre(first, first));

    // The code is reset before a call that should fail, here and in the other tests, so the value
    // read afterwards must come from that call. The handle is stale by now and has to be refused.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryLoad, HandleIsTheImageBaseTheLibraryFindsItself)
{
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    // The handle points at the start of the mapped image, which begins with the ELF magic bytes.
    // The literal is in two parts because E is a hexadecimal digit and would otherwise be read as
    // part of the \x7f escape.
    EXPECT_EQ(std::memcmp(module, "\x7f" "ELF", 4), 0);

    auto selfHandle = Export<HMODULE (*)()>(module, "PlatformTestDllSelfHandle");
    ASSERT_NE(selfHandle, nullptr);
    EXPECT_EQ(selfHandle(), module);
    auto thisModule = Export<HMODULE (*)()>(module, "PlatformTestDllThisModule");
    ASSERT_NE(thisModule, nullptr);
    EXPECT_EQ(thisModule(), module);
    EXPECT_EQ(platform::ThisModuleHandle(), GetModuleHandleW(nullptr));

    EXPECT_EQ(GetModuleHandleW(kDllName), module);
    EXPECT_EQ(GetModuleHandleW(kDll.c_str()), module);
    HMODULE fromAddress = nullptr;
    // With FROM_ADDRESS the name argument is an address inside the module. UNCHANGED_REFCOUNT
    // takes no reference, so the single FreeLibrary below is enough.
    EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(selfHandle), &fromAddress));
    EXPECT_EQ(fromAddress, module);
    EXPECT_TRUE(DisableThreadLibraryCalls(module));
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryLoad, RefusedAttachDetachesUnloadsAndFails)
{
    Events().attachAnswer = FALSE;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryW(kDll.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    // The failed load has already detached and unloaded the library, so there is nothing to free
    // here.
    EXPECT_THAT(Events().events, ElementsAre("attach", "detach", "destroyed"));
    EXPECT_FALSE(platform::GetLastLoadErrorText().empty());
    EXPECT_EQ(GetModuleHandleW(kDllName), nullptr);
}

TEST_F(LibraryLoad, LoadFailures)
{
    const std::wstring missing = kDll + L".missing";
    const std::wstring notALibrary = platform::Utf8ToWide(CARDIVUE_SOURCE_DIR "/tests/data/Fixture.rc");
    struct Case
    {
        const wchar_t* path;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {missing.c_str(), 0, ERROR_MOD_NOT_FOUND},
        {notALibrary.c_str(), 0, ERROR_MOD_NOT_FOUND},
        {nullptr, 0, ERROR_INVALID_PARAMETER},
        {L"", 0, ERROR_INVALID_PARAMETER},
        {kDll.c_str(), 0x2 /* as a data file */, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadLibraryExW(c.path, nullptr, c.flags), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The last row names a loadable library, so this also shows that a refused flag is noticed
    // before DllMain runs.
    EXPECT_TRUE(Events().events.empty());
}

TEST_F(LibraryLoad, GetProcAddressFindsOnlyTheModulesOwnExports)
{
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);

    auto answer = Export<int (*)()>(module, "PlatformTestDllAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    auto counter = Export<int*>(module, "PlatformTestDllCounter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(*counter, 7);

    // A plain dlsym on a library handle also searches the libraries it depends on, so malloc
    // checks that such finds are rejected. MAKEINTRESOURCEA(1) is an ordinal disguised as a
    // pointer and must not be read as text.
    for (LPCSTR name : {LPCSTR("NoSuchExport"), LPCSTR("malloc") /* from a library it depends on */,
                        LPCSTR(MAKEINTRESOURCEA(1))}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetProcAddress(module, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    // The address of a local variable belongs to no module, so it stands for an invalid handle.
    int local = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&local), "PlatformTestDllAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryLoad, DependencysEntryPointIsNotTheLibrarys)
{
    HMODULE plain = LoadLibraryW(kPlainDll.c_str());
    ASSERT_NE(plain, nullptr) << platform::GetLastLoadErrorText();
    EXPECT_TRUE(Events().events.empty());
    // The library it depends on has a DllMain, which must not be taken for this library's own.
    EXPECT_EQ(GetProcAddress(plain, "DllMain"), nullptr);
    auto answer = Export<int (*)()>(plain, "PlatformTestPlainAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 43);

    // The dependency is loaded but was not attached: freeing the plain library calls no DllMain.
    EXPECT_NE(GetModuleHandleW(kDllName), nullptr);
    EXPECT_TRUE(FreeLibrary(plain));
    EXPECT_THAT(Events().events, ElementsAre("destroyed"));
}

TEST_F(LibraryLoad, ModuleHandleReferenceKeepsLibraryLoaded)
{
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    HMODULE byName = nullptr;
    // Without UNCHANGED_REFCOUNT both lookups take a reference. Together with the load that makes
    // three, so the library goes with the third FreeLibrary.
    ASSERT_TRUE(GetModuleHandleExW(0, kDllName, &byName));
    HMODULE byAddress = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                   reinterpret_cast<LPCWSTR>(GetProcAddress(module, "PlatformTestDllAnswer")),
                                   &byAddress));
    EXPECT_EQ(byName, module);
    EXPECT_EQ(byAddress, module);

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(byName));
    EXPECT_THAT(Events().events, ElementsAre("attach"));
    EXPECT_TRUE(FreeLibrary(byAddress));
    EXPECT_THAT(Events().events, ElementsAre("attach", "detach", "destroyed"));
}

TEST(LibraryModuleHandle, ExecutableAndFailures)
{
    HMODULE exe = GetModuleHandleW(nullptr);
    ASSERT_NE(exe, nullptr);
    HMODULE fromAddress = nullptr;
    // The hook is defined in the test program, so its address leads to the executable's handle.
    EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(&PlatformTestDllMainHook), &fromAddress));
    EXPECT_EQ(fromAddress, exe);
    EXPECT_TRUE(GetModuleHandleExW(0, nullptr, &fromAddress));
    EXPECT_EQ(fromAddress, exe);

    int onTheStack = 0;
    const auto address = reinterpret_cast<LPCWSTR>(&onTheStack);
    // The out field says whether a result pointer is passed at all; without one the call must fail
    // as well. PIN and UNCHANGED_REFCOUNT contradict each other, so that pair is refused.
    struct Case
    {
        DWORD flags;
        LPCWSTR name;
        bool out;
        DWORD error;
    } cases[] = {
        {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, address, true,
         ERROR_MOD_NOT_FOUND},
        {GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, L"NoSuchLibrary.dll", true, ERROR_MOD_NOT_FOUND},
        {GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr, false, ERROR_INVALID_PARAMETER},
        {GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr, true,
         ERROR_INVALID_PARAMETER},
        {0x100, nullptr, true, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Starts as a valid handle, which shows that a failing call resets the result to null.
        // Where no pointer is passed, it keeps this value.
        HMODULE out = exe;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(GetModuleHandleExW(c.flags, c.name, c.out ? &out : nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(out, c.out ? nullptr : exe);
    }
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleHandleW(L"NoSuchLibrary.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryLoad, ModuleFileNames)
{
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    wchar_t path[4096];
    const DWORD length = GetModuleFileNameW(module, path, 4096);
    const std::wstring dllPath = path;
    EXPECT_EQ(dllPath, std::filesystem::path(PLATFORM_TEST_DLL).lexically_normal().wstring());
    EXPECT_EQ(length, dllPath.size());

    // The link names the running program, which gives the expected path without going through the
    // functions under test.
    const std::wstring exePath = std::filesystem::read_symlink("/proc/self/exe").wstring();
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, 4096), exePath.size());
    EXPECT_EQ(std::wstring(path), exePath);
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), path, 4096), exePath.size());

    // Too small a buffer: size - 1 characters and a NUL, the result is the size.
    wchar_t small[5] = L"####";
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileNameW(module, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Size 5 leaves room for four characters and the NUL, although the call returns 5.
    EXPECT_EQ(std::wstring(small), dllPath.substr(0, 4));
    SetLastError(ERROR_SUCCESS);
    // With size 0 not even the NUL fits, and the result is 0 rather than a truncated length.
    EXPECT_EQ(GetModuleFileNameW(module, small, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    int local = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&local), path, 4096), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryLoad, LibraryResourcesLiveWithTheLibrary)
{
    HMODULE module = LoadLibraryW(kDll.c_str());
    ASSERT_NE(module, nullptr);
    const HMODULE exe = GetModuleHandleW(nullptr);
    wchar_t text[64];
    // The result counts characters without the NUL: "From the test library" has 21.
    EXPECT_EQ(LoadStringW(module, 100, text, 64), 21);
    EXPECT_EQ(std::wstring(text), L"From the test library");
    // Also for the library's static initialisers, which run before DllMain.
    auto staticText = Export<const wchar_t* (*)()>(module, "PlatformTestDllStaticText");
    ASSERT_NE(staticText, nullptr);
    EXPECT_EQ(std::wstring(staticText()), L"From the test library");
    // The program's own tables do not hold it, and the library's do not hold the program's.
    EXPECT_EQ(LoadStringW(exe, 100, text, 64), 0);
    EXPECT_EQ(LoadStringW(module, 60000, text, 64), 0);

    EXPECT_TRUE(FreeLibrary(module));
    SetLastError(ERROR_SUCCESS);
    // String tables are stored in blocks of 16 strings, numbered from 1, so string 100 is in block
    // 100 / 16 + 1 = 7. The handle is stale here, and the block must be gone with the library.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(100 / 16 + 1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST(LibraryExitDeathTest, LoadedLibraryIsDetachedAtExitBeforeItsDestructors)
{
    // Needs a process of its own, because the order shows only when a process ends. The pattern is
    // searched for within the output, so the "attach" printed earlier does no harm. A failed load
    // leaves through _Exit, which skips the exit handlers.
    EXPECT_EXIT(
        {
            Events().print = true;
            if (LoadLibraryW(kDll.c_str()) == nullptr)
                std::_Exit(2);
            std::fputs("loaded ", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "loaded detach-at-exit static-destructor");
}

TEST(LibraryExitDeathTest, PinnedLibraryStaysLoadedUntilExit)
{
    // Two references are taken, by the load and by the pin, yet three frees succeed and the
    // library stays. Exit code 2 means the setup failed, 3 that a free failed or the library was
    // unloaded.
    EXPECT_EXIT(
        {
            Events().print = true;
            HMODULE module = LoadLibraryW(kDll.c_str());
            HMODULE pinned = nullptr;
            if (module == nullptr || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, kDllName, &pinned))
                std::_Exit(2);
            // Neither the load's reference nor the pinned one unloads it.
            if (!FreeLibrary(module) || !FreeLibrary(pinned) || !FreeLibrary(pinned) || GetModuleHandleW(kDllName) != module)
                std::_Exit(3);
            std::fputs("freed ", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "attach freed detach-at-exit static-destructor");
}

} // namespace
