/*
 * Makes the host framework's class object available to COM, loading its library only when COM
 * cannot already supply it. EnsureHostFramework is the way in: it probes COM, then starts OLE and
 * loads the library from the executable's folder. The library handle and the registration cookie
 * are kept in one process-wide record, which UnloadHostFramework empties at exit.
 */
#include "hostframework/HostFramework.h"

#include "core/XKVT.h"
#include "hostframework/XHResult.h"
#include "platform/com/ClassObjects.h"
#include "platform/hostsdk/Guids.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <utility>

namespace {

using DllGetClassObjectProc = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);

// What LoadHostFramework made, for UnloadHostFramework.
struct LoadedFramework {
    HMODULE library = nullptr;
    DWORD cookie = 0;
};

// The record has no destructor to run, so it is still usable when FrameworkSession unloads during
// exit.
LoadedFramework& Loaded()
{
    static LoadedFramework loaded;
    return loaded;
}

void Release(const LoadedFramework& loaded)
{
    // The registration goes before the library, because the class object's code lives in it. A
    // zero field means there is nothing to undo.
    if (loaded.cookie != 0)
        CoRevokeClassObject(loaded.cookie);
    if (loaded.library != nullptr)
        FreeLibrary(loaded.library);
}

// The calling thread's last error as a failure HRESULT.
HRESULT LastErrorResult()
{
    // Error 126 becomes 0x8007007E. Error 0 would become S_OK, so it is replaced by E_FAIL to keep
    // the result a failure.
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    return FAILED(hr) ? hr : E_FAIL;
}

// The caller passes hr in already computed, since showing the message box may change the thread's
// last error.
[[noreturn]] void ReportLoadFailure(const std::wstring& path, HRESULT hr)
{
    std::wstring text = L"Plexa failed to load " + path;
    if (text.size() > 511)
        text.resize(511);
    MessageBoxW(nullptr, text.c_str(), L"Plexa load failed", MB_OK);
    throw XHResult(hr);
}

// OLE for the module's use of the framework, initialised once and uninitialised at exit.
struct OleSession {
    OleSession()
    {
        // When this throws, the destructor does not run, so OleUninitialize is never called
        // without a successful OleInitialize.
        if (const HRESULT hr = OleInitialize(nullptr); FAILED(hr))
            throw XKVT(hr);
    }
    ~OleSession() { OleUninitialize(); }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;
};

// The framework library loaded by the module, unloaded at exit.
struct FrameworkSession {
    FrameworkSession() { LoadHostFramework(); }
    ~FrameworkSession() { UnloadHostFramework(); }
    FrameworkSession(const FrameworkSession&) = delete;
    FrameworkSession& operator=(const FrameworkSession&) = delete;
};

} // namespace

std::wstring HostExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    if (n == 0)
        return {};
    // On success n excludes the terminator and is below MAX_PATH; a truncated path returns the
    // full buffer size. The error is set here so that LoadHostFramework has a reason to report.
    if (n >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return {};
    }
    path.resize(n);
    return path;
}

std::wstring HostFrameworkPath(std::wstring_view executablePath)
{
    // "/opt/app/host" gives "/opt/app/" plus the file name; a path without a slash gives the file
    // name alone.
    const size_t slash = executablePath.find_last_of(L'/');
    std::wstring path(slash == std::wstring_view::npos ? std::wstring_view() : executablePath.substr(0, slash + 1));
    return path + HostFrameworkFileName;
}

void EnsureHostFramework()
{
    void* framework = nullptr;
    // Only availability is tested, so the reference is dropped at once. After a successful load
    // this probe finds the module's own registration.
    if (SUCCEEDED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IUnknown, &framework))) {
        static_cast<IUnknown*>(framework)->Release();
        return;
    }
    // Function-local statics: an initialiser that throws is run again on the next call, and the
    // destructors run at exit in reverse order (the framework goes before OLE).
    static const OleSession ole;
    static const FrameworkSession loaded;
}

void LoadHostFramework()
{
    const std::wstring executable = HostExecutablePath();
    if (executable.empty())
        ReportLoadFailure(HostFrameworkFileName, LastErrorResult());
    const std::wstring path = HostFrameworkPath(executable);

    HMODULE library = LoadLibraryW(path.c_str());
    if (library == nullptr)
        ReportLoadFailure(path, LastErrorResult());
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(library, "DllGetClassObject"));
    if (getClassObject == nullptr) {
        // Read before FreeLibrary, which may overwrite the last error.
        const HRESULT hr = LastErrorResult();
        FreeLibrary(library);
        ReportLoadFailure(path, hr);
    }

    IUnknown* framework = nullptr;
    HRESULT hr = getClassObject(CLSID_HFWFrameWork, IID_IUnknown, reinterpret_cast<void**>(&framework));
    if (SUCCEEDED(hr) && framework == nullptr)
        hr = E_POINTER;
    DWORD cookie = 0;
    if (SUCCEEDED(hr)) {
        hr = CoRegisterClassObject(CLSID_HFWFrameWork, framework, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        // COM holds its own reference while the class is registered, so the local one is dropped
        // in either case, and before a failure unloads the library holding its code.
        framework->Release();
    }
    if (FAILED(hr)) {
        FreeLibrary(library);
        throw XHResult(hr);
    }
    // The new record is stored before the earlier one is released. If the same library was loaded
    // twice, its load count keeps it in memory.
    Release(std::exchange(Loaded(), LoadedFramework{library, cookie}));
}

// The record is emptied as it is taken, so a second call finds nothing to release.
void UnloadHostFramework() { Release(std::exchange(Loaded(), LoadedFramework{})); }
