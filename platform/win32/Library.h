// Loaded images (executable and shared libraries) as Win32 modules.
//
// An HMODULE/HINSTANCE is the image's load base address, so the handle that LoadLibraryW returns
// equals what code inside the library gets from GetModuleHandleExW on one of its own addresses.
// Libraries are opened with dlopen (RTLD_NOW | RTLD_LOCAL); wide paths are passed as UTF-8.
// Failures set GetLastError (platform/win32/Errors.h) and return null or FALSE.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>

// Reasons passed to a library's DllMain.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// GetModuleHandleExW flags.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

// LoadLibraryExW flags that only choose a search path; they load as LoadLibraryW does. Other flags
// (data-file and image-resource loads, unresolved references) fail with ERROR_INVALID_PARAMETER.
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x8;
constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x100;
constexpr DWORD LOAD_LIBRARY_SEARCH_APPLICATION_DIR = 0x200;
constexpr DWORD LOAD_LIBRARY_SEARCH_USER_DIRS = 0x400;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800;
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x1000;

// A library's entry point, looked up as the exported C symbol "DllMain".
using DllMainProc = BOOL(WINAPI*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Loads a library (path as for dlopen; a bare name is looked for in the executable's folder first).
// On the first load, an exported DllMain is called with
// DLL_PROCESS_ATTACH; a FALSE answer calls it with DLL_PROCESS_DETACH, unloads the library and fails
// with ERROR_DLL_INIT_FAILED. A library that cannot be opened fails with ERROR_MOD_NOT_FOUND.
// Libraries still loaded at process exit get DLL_PROCESS_DETACH (reserved non-null) before their
// static destructors run.
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);

// Releases one LoadLibraryW reference; the last one calls DllMain with DLL_PROCESS_DETACH and then
// dlclose. A pinned library stays loaded until the process exits. A module that holds no such
// reference fails with ERROR_MOD_NOT_FOUND.
BOOL FreeLibrary(HMODULE module);

// An exported function or variable of the module itself (null: the executable), not of the
// libraries it depends on; exports by ordinal do not exist.
// ERROR_PROC_NOT_FOUND when there is none, ERROR_MOD_NOT_FOUND for a handle of no loaded image.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// Null: the executable. Otherwise a loaded image whose file name (with or without folder) matches.
HMODULE GetModuleHandleW(LPCWSTR moduleName);

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, moduleName is an address inside the image wanted.
// Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT the image gains a reference that FreeLibrary
// releases; GET_MODULE_HANDLE_EX_FLAG_PIN keeps it loaded for good.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);

// Full path of the module (null: the executable). Returns the characters written without the NUL;
// a buffer too small gets size - 1 characters and a NUL, the result is size and the error
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// Thread notifications are never sent, so this only checks the handle.
BOOL DisableThreadLibraryCalls(HMODULE module);

// Each image's own hidden marker variable (from the C runtime's start-up code).
extern "C" void* __dso_handle __attribute__((visibility("hidden")));

namespace platform {

// The handle of the image whose code calls this, like the address of a Windows image's own header.
// Hidden, so that every image keeps its own copy and the marker of its own image.
__attribute__((visibility("hidden"))) inline HMODULE ThisModuleHandle()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&__dso_handle), &module);
    return module;
}

// The loader's explanation of the calling thread's last failed LoadLibraryW (empty when none).
std::string GetLastLoadErrorText();

// How often GetProcAddress was asked for procName (in any module) since the process started.
std::size_t ProcLookupCount(const char* procName);

} // namespace platform
