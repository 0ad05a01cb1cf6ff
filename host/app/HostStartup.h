// The host's start-up and shutdown: everything the host registers before it loads a module.
//
// StartHost initialises OLE, loads the framework library (Hfw.dll beside the executable unless a path is
// given), registers its CLSID_HFWFrameWork class object for the process, then makes and registers the
// application object (CLSID_HostApplication), makes the main window that the application object reports,
// and makes and registers the unit-test registry (CLSID_UnitTestRegistry).
// StopHost undoes all of it in reverse order. Stop the host while the modules are still loaded: it
// releases the class objects and self-tests they registered.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

class HostApplication;
class UnitTestRegistry;

// S_OK when started; S_FALSE when the host is running already (nothing more is done). A failure
// (OleInitialize's, HRESULT_FROM_WIN32 of the load error, ERROR_PROC_NOT_FOUND for a library without
// DllGetClassObject, or the framework's own) leaves nothing started.
HRESULT StartHost();
HRESULT StartHost(const std::wstring& frameworkPath);
// Does nothing when the host is not running.
void StopHost();
bool IsHostStarted() noexcept;

// The full path of Hfw.dll in the executable's folder.
std::wstring DefaultFrameworkPath();

// While the host runs: its objects and the framework library; null otherwise.
HostApplication* CurrentHostApplication() noexcept;
UnitTestRegistry* CurrentUnitTestRegistry() noexcept;
HMODULE HostFrameworkModule() noexcept;
