// The process-wide class-object table behind CoGetClassObject, COM/OLE initialisation and task memory.
//
// The table and the initialisation counts live in the platform shared library, so they exist once for the
// host, the framework and the module. Initialisation is counted per process (everything runs on one UI
// thread), and the class table works whether or not COM has been initialised.
#pragma once

#include "platform/com/Unknown.h"

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
};
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

enum REGCLS : DWORD {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4,
    REGCLS_SURROGATE = 8,
};

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
};

// Registers obj (one reference added) as the class object of clsid in the contexts of clsctx and hands back
// a non-zero cookie. E_INVALIDARG for a null object or cookie. When a class is registered more than once, the
// earliest registration still present answers.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* obj, DWORD clsctx, DWORD flags, DWORD* cookie);
// Removes the registration and releases its reference. CO_E_OBJNOTREG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD cookie);
// QueryInterface of the class object registered for clsid in one of the contexts of clsctx.
// E_POINTER for a null out, REGDB_E_CLASSNOTREG when there is none (*out null).
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* serverInfo, REFIID riid, void** out);
// CoGetClassObject for IClassFactory, then IClassFactory::CreateInstance.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** out);

// The first initialisation answers S_OK, every later one S_FALSE; each needs its uninitialisation.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit);
void CoUninitialize();
// Initialises COM as well (and takes it back in OleUninitialize).
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
// Outstanding initialisations, for tests and the host's shutdown checks.
ULONG CoInitializeCount();
ULONG OleInitializeCount();
inline bool IsOleInitialized() { return OleInitializeCount() > 0; }

LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
