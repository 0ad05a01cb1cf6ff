#include "platform/win32/Library.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace {

thread_local std::string lastLoadError;

// One image that LoadLibraryW loaded or GetModuleHandleExW took a reference on.
struct LoadedImage
{
    void* dl = nullptr;          // dlopen handle; one dlopen per reference
    unsigned references = 0;
    DllMainProc main = nullptr;  // the image's own DllMain, if it has one
    bool attached = false;       // DllMain got DLL_PROCESS_ATTACH and no DETACH yet
    bool pinned = false;
};

// Held while images are loaded and unloaded and while DllMain runs; recursive so that a DllMain may
// load libraries itself.
std::recursive_mutex& LoaderLock()
{
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

std::map<HMODULE, LoadedImage>& Images()
{
    static auto* images = new std::map<HMODULE, LoadedImage>;
    return *images;
}

// Images attached by LoadLibraryW, in attach order; one exit handler is registered per entry.
std::vector<HMODULE>& ExitOrder()
{
    static auto* order = new std::vector<HMODULE>;
    return *order;
}

HMODULE ImageBaseOf(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE ImageBaseOfHandle(void* dl)
{
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return nullptr;
    return ImageBaseOf(map->l_ld);
}

// True when module is the base address of a loaded image.
bool IsImageBase(HMODULE module)
{
    return module != nullptr && ImageBaseOf(module) == module;
}

HMODULE ExecutableBase()
{
    static const HMODULE base = [] {
        void* self = dlopen(nullptr, RTLD_NOW);  // the program itself, never unloaded
        return self ? ImageBaseOfHandle(self) : nullptr;
    }();
    return base;
}

std::string ExecutablePath()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// The file an image was loaded from, as the loader knows it (empty for the executable).
std::string LoaderFileName(HMODULE module)
{
    Dl_info info{};
    if (dladdr(module, &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

std::string FullPathOf(HMODULE module)
{
    if (module == nullptr || module == ExecutableBase())
        return ExecutablePath();
    std::string name = LoaderFileName(module);
    if (name.empty())
        return {};
    std::error_code error;
    auto absolute = std::filesystem::absolute(name, error);
    return error ? name : absolute.lexically_normal().string();
}

// The image's own export of that name (dlsym also searches the libraries it depends on).
void* OwnSymbol(void* dl, HMODULE module, const char* name)
{
    void* symbol = dlsym(dl, name);
    return symbol != nullptr && ImageBaseOf(symbol) == module ? symbol : nullptr;
}

void RunExitDetach()
{
    std::lock_guard lock(LoaderLock());
    auto& order = ExitOrder();
    if (order.empty())
        return;
    HMODULE module = order.back();
    order.pop_back();
    auto found = Images().find(module);
    if (found == Images().end() || !found->second.attached)
        return;
    found->second.attached = false;
    // A non-null reserved argument tells DllMain that the process is ending.
    found->second.main(module, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
}

std::string PathForLoader(LPCWSTR fileName)
{
    std::string path = platform::WideToUtf8(fileName);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

constexpr DWORD kSearchPathFlags = LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                   LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                                   LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// Adds a reference to an image that is already loaded (GetModuleHandleExW without
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT).
bool AddImageReference(HMODULE module, bool pin)
{
    if (module == ExecutableBase())
        return true;  // the executable is never unloaded
    std::lock_guard lock(LoaderLock());
    std::string name = LoaderFileName(module);
    int mode = RTLD_NOW | RTLD_NOLOAD | (pin ? RTLD_NODELETE : 0);
    void* dl = name.empty() ? nullptr : dlopen(name.c_str(), mode);
    if (dl == nullptr)
        return false;
    LoadedImage& image = Images()[module];
    image.dl = dl;
    ++image.references;
    image.pinned = image.pinned || pin;
    return true;
}

bool NameMatches(const std::string& path, const std::string& wanted)
{
    return !path.empty() && (path == wanted || std::filesystem::path(path).filename() == wanted);
}

// A loaded image whose path, or file name alone, is the name wanted.
HMODULE FindLoadedByName(const std::string& wanted)
{
    if (NameMatches(ExecutablePath(), wanted))
        return ExecutableBase();
    struct Search
    {
        const std::string& wanted;
        HMODULE found = nullptr;
    } search{wanted};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name == nullptr || info->dlpi_phnum == 0 || !NameMatches(info->dlpi_name, s->wanted))
                return 0;
            s->found = ImageBaseOf(info->dlpi_phdr);
            return s->found ? 1 : 0;
        },
        &search);
    return search.found;
}

// GetProcAddress calls by procedure name, for tests that count look-ups (under the loader lock).
std::map<std::string, std::size_t>& ProcLookups()
{
    static std::map<std::string, std::size_t> lookups;
    return lookups;
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR fileName)
{
    return LoadLibraryExW(fileName, nullptr, 0);
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags)
{
    if (fileName == nullptr || *fileName == 0 || file != nullptr || (flags & ~kSearchPathFlags) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = PathForLoader(fileName);
    // A bare name is looked for in the executable's folder first, as the system loader does.
    if (path.find('/') == std::string::npos) {
        std::error_code error;
        const auto beside = std::filesystem::path(ExecutablePath()).parent_path() / path;
        if (std::filesystem::is_regular_file(beside, error))
            path = beside.string();
    }

    std::lock_guard lock(LoaderLock());
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        const char* why = dlerror();
        lastLoadError = why ? why : "cannot open " + path;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE module = ImageBaseOfHandle(dl);
    if (module == nullptr) {
        dlclose(dl);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }

    auto& images = Images();
    auto found = images.find(module);
    if (found != images.end()) {
        ++found->second.references;
        return module;
    }

    LoadedImage& image = images[module];
    image.dl = dl;
    image.references = 1;
    image.main = reinterpret_cast<DllMainProc>(OwnSymbol(dl, module, "DllMain"));
    if (image.main == nullptr)
        return module;

    image.attached = true;
    if (!image.main(module, DLL_PROCESS_ATTACH, nullptr)) {
        // A refused attach is followed by a detach, then the library is unloaded.
        image.main(module, DLL_PROCESS_DETACH, nullptr);
        images.erase(module);
        dlclose(dl);
        lastLoadError = "DllMain of " + path + " refused to attach";
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    // Registered after the library's static constructors, so it runs before their destructors.
    ExitOrder().push_back(module);
    std::atexit(RunExitDetach);
    return module;
}

BOOL FreeLibrary(HMODULE module)
{
    std::lock_guard lock(LoaderLock());
    auto& images = Images();
    auto found = images.find(module);
    if (found == images.end()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    LoadedImage& image = found->second;
    if (image.pinned && image.references == 1)
        return TRUE;
    if (--image.references > 0) {
        dlclose(image.dl);
        return TRUE;
    }
    LoadedImage last = image;
    if (last.attached) {
        found->second.attached = false;
        last.main(module, DLL_PROCESS_DETACH, nullptr);
    }
    images.erase(module);
    dlclose(last.dl);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (module == nullptr)
        module = ExecutableBase();
    if (!IsImageBase(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (procName == nullptr || IS_INTRESOURCE(procName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);  // exports by ordinal do not exist here
        return nullptr;
    }

    // The handle of a library we hold, else a short-lived one of our own.
    std::lock_guard lock(LoaderLock());
    ++ProcLookups()[procName];
    auto found = Images().find(module);
    void* dl = nullptr;
    const bool temporary = found == Images().end();
    if (!temporary) {
        dl = found->second.dl;
    } else if (module == ExecutableBase()) {
        dl = dlopen(nullptr, RTLD_NOW);
    } else {
        const std::string name = LoaderFileName(module);
        dl = name.empty() ? nullptr : dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (dl == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* symbol = OwnSymbol(dl, module, procName);
    if (temporary)
        dlclose(dl);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName == nullptr)
        return ExecutableBase();
    HMODULE module = FindLoadedByName(PathForLoader(moduleName));
    if (module == nullptr)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return module;
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module)
{
    constexpr DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (module != nullptr)
        *module = nullptr;
    const bool pin = (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0;
    const bool unchanged = (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0;
    if (module == nullptr || (flags & ~known) != 0 || (pin && unchanged)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    HMODULE found = nullptr;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
        found = ImageBaseOf(moduleName);
    else
        found = moduleName == nullptr ? ExecutableBase() : FindLoadedByName(PathForLoader(moduleName));
    if (found == nullptr || (!unchanged && !AddImageReference(found, pin))) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    *module = found;
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    if (module != nullptr && !IsImageBase(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::wstring path = platform::Utf8ToWide(FullPathOf(module));
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0 || fileName == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        std::copy(path.begin(), path.end(), fileName);
        fileName[path.size()] = 0;
        return static_cast<DWORD>(path.size());
    }
    std::copy_n(path.begin(), size - 1, fileName);
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

BOOL DisableThreadLibraryCalls(HMODULE module)
{
    if (!IsImageBase(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

std::string platform::GetLastLoadErrorText()
{
    return lastLoadError;
}

std::size_t platform::ProcLookupCount(const char* procName)
{
    std::lock_guard lock(LoaderLock());
    const auto found = ProcLookups().find(procName);
    return found != ProcLookups().end() ? found->second : 0;
}
