/*
 * Brings the host up in a fixed order and takes it down again, with one HostState recording how
 * far it got. StartHost fills in the state step by step, and Register adds a cookie for each class
 * object COM accepted. TearDown looks only at that record, so it serves both a full stop and a
 * start that failed halfway. The Current functions read the same record and therefore answer null
 * before the start and after the stop.
 */
#include "host/app/HostStartup.h"

#include "host/app/HostApplication.h"
#include "host/app/HostMainWindow.h"
#include "host/app/UnitTestRegistry.h"
#include "host/calc/HostCalcClass.h"
#include "host/framework/HfwTestHooks.h"
#include "core/COMPtr.h"
#include "platform/com/ClassObjects.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Guids.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"
#include "platform/win32/Window.h"

#include <utility>
#include <vector>

namespace {

using DllGetClassObjectProc = HRESULT (*)(REFCLSID, REFIID, void**);

// Each member is set as soon as its step succeeds and reset when that step is undone; a new
// start-up step needs its own member here and its own part in TearDown.
struct HostState {
    bool started = false;
    bool oleInitialized = false;
    HMODULE framework = nullptr;
    std::vector<DWORD> cookies; // in registration order
    HostApplication* application = nullptr;
    HWND mainWindow = nullptr;
    UnitTestRegistry* unitTests = nullptr;
};

HostState& State()
{
    static HostState state;
    return state;
}

HRESULT Register(REFCLSID clsid, IUnknown* object)
{
    DWORD cookie = 0;
    const HRESULT hr = CoRegisterClassObject(clsid, object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    // Only accepted registrations leave a cookie, so TearDown never revokes one that does not
    // exist.
    if (SUCCEEDED(hr))
        State().cookies.push_back(cookie);
    return hr;
}

// Undoes whatever part of the start-up has been done, newest first.
void TearDown()
{
    HostState& state = State();
    // The end of the session closes the views still open: their windows and objects belong to modules.
    if (state.framework != nullptr)
        if (auto closeAll = reinterpret_cast<HfwCloseAllViewsProc>(GetProcAddress(state.framework, HfwCloseAllViewsName)))
            closeAll();
    // The self-tests belong to modules: let them go before anything else.
    if (state.unitTests != nullptr)
        state.unitTests->Clear();
    // Revoking makes COM drop its references to the class objects, which has to happen while the
    // framework library is still loaded and OLE is still initialised.
    for (auto it = state.cookies.rbegin(); it != state.cookies.rend(); ++it)
        CoRevokeClassObject(*it);
    state.cookies.clear();
    if (state.unitTests != nullptr)
        std::exchange(state.unitTests, nullptr)->Release();
    if (state.mainWindow != nullptr) {
        // The application object may outlive this function if someone else holds a reference, so
        // it must not go on answering a destroyed window.
        if (state.application != nullptr)
            state.application->SetMainWindow(nullptr);
        DestroyWindow(std::exchange(state.mainWindow, nullptr));
    }
    if (state.application != nullptr)
        std::exchange(state.application, nullptr)->Release();
    // Unloaded only after the registrations are gone, since the framework's class object runs code
    // from this library.
    if (state.framework != nullptr)
        FreeLibrary(std::exchange(state.framework, nullptr));
    if (state.oleInitialized) {
        OleUninitialize();
        state.oleInitialized = false;
    }
    state.started = false;
}

// The host's own class objects in the framework's class registry: the channel calculations, filed under
// the channel-calculation key.
HRESULT RegisterHostClasses(IUnknown* framework)
{
    KVT::COMPtr<IIdRegistry> ids;
    KVT::COMPtr<IClassRegistry> classes;
    HRESULT hr = framework->QueryInterface(IID_IIdRegistry, reinterpret_cast<void**>(ids.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        hr = framework->QueryInterface(IID_IClassRegistry, reinterpret_cast<void**>(classes.ReleaseAndGetAddressOf()));
    USHORT calcKey = 0;
    if (SUCCEEDED(hr))
        hr = ids->GetGuidId(ChannelCalcInterfaceGUID, &calcKey);
    // The key goes into the upper 16 bits and the lower 16 stay zero: key 5 becomes 0x00050000. It
    // is widened before the shift so that the bits are not lost in a USHORT.
    if (SUCCEEDED(hr))
        hr = hostcalc::RegisterChannelCalcService(classes.Get(), static_cast<HostId>(calcKey) << 16);
    return hr;
}

HRESULT RegisterFramework(const std::wstring& path)
{
    HostState& state = State();
    // Stored in the state at once, so that TearDown unloads the library whichever later step
    // fails.
    state.framework = LoadLibraryW(path.c_str());
    if (state.framework == nullptr)
        return HRESULT_FROM_WIN32(GetLastError());
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(state.framework, "DllGetClassObject"));
    if (getClassObject == nullptr)
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    IUnknown* framework = nullptr;
    HRESULT hr = getClassObject(CLSID_HFWFrameWork, IID_IUnknown, reinterpret_cast<void**>(&framework));
    if (FAILED(hr))
        return hr;
    hr = Register(CLSID_HFWFrameWork, framework);
    if (SUCCEEDED(hr))
        hr = RegisterHostClasses(framework);
    // Gives back the reference from DllGetClassObject; the registration holds its own until it is
    // revoked.
    framework->Release();
    return hr;
}

} // namespace

std::wstring DefaultFrameworkPath()
{
    std::wstring path(4096, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A truncated path would name a file in some other folder.
    if (n == 0 || n >= path.size())
        return {};
    path.resize(n);
    // Keeps everything up to and including the last slash: "/opt/host/app" gives
    // "/opt/host/Hfw.dll". A path without a slash gives plain "Hfw.dll", because npos + 1 is 0.
    return path.substr(0, path.find_last_of(L'/') + 1) + L"Hfw.dll";
}

HRESULT StartHost() { return StartHost(DefaultFrameworkPath()); }

HRESULT StartHost(const std::wstring& frameworkPath)
{
    HostState& state = State();
    if (state.started)
        return S_FALSE;
    if (frameworkPath.empty())
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);

    HRESULT hr = OleInitialize(nullptr);
    // Nothing has been recorded yet, so there is nothing to tear down. S_FALSE, for OLE
    // initialised earlier on this thread, passes as success and needs its OleUninitialize all the
    // same.
    if (FAILED(hr))
        return hr;
    state.oleInitialized = true;
    // Set before the remaining steps, so a StartHost call made during them returns S_FALSE instead
    // of starting again.
    state.started = true;

    hr = RegisterFramework(frameworkPath);
    if (SUCCEEDED(hr)) {
        state.application = new HostApplication;
        state.application->AddRef();
        // The object has two interface bases and so two IUnknowns; the cast chooses one.
        hr = Register(CLSID_HostApplication, static_cast<IHostApplication*>(state.application));
    }
    if (SUCCEEDED(hr)) {
        state.mainWindow = CreateHostMainWindow();
        if (state.mainWindow == nullptr)
            hr = HRESULT_FROM_WIN32(GetLastError());
        else
            state.application->SetMainWindow(state.mainWindow);
    }
    if (SUCCEEDED(hr)) {
        state.unitTests = new UnitTestRegistry;
        state.unitTests->AddRef();
        hr = Register(CLSID_UnitTestRegistry, state.unitTests);
    }
    if (FAILED(hr)) {
        TearDown();
        return hr;
    }
    return S_OK;
}

void StopHost()
{
    if (State().started)
        TearDown();
}

bool IsHostStarted() noexcept { return State().started; }

// The pointer comes without a reference of its own; a caller that keeps it past StopHost must call
// AddRef.
HostApplication* CurrentHostApplication() noexcept { return State().application; }

UnitTestRegistry* CurrentUnitTestRegistry() noexcept { return State().unitTests; }

HMODULE HostFrameworkModule() noexcept { return State().framework; }
