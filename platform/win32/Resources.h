// Resources of loaded images: lookup with the Win32 language fallback, string tables, and the
// compiled resource tables that serve them.
//
// Every image (executable or shared library) that links a table made by cardivue-rc registers it
// here at static-initialisation time, keyed by the image's instance handle; several tables linked
// into one image merge. A table compiled with --host is the host executable's own: it also answers
// for the null instance handle.
#pragma once

#include "platform/win32/WinTypes.h"

// Finds a resource in exactly the given language. Language 0 (LANG_NEUTRAL), LANG_USER_DEFAULT and
// LANG_SYSTEM_DEFAULT search in the FindResourceW order instead. A null module means the host
// executable. Fails with ERROR_RESOURCE_TYPE_NOT_FOUND, _NAME_NOT_FOUND or _LANG_NOT_FOUND, and with
// ERROR_RESOURCE_DATA_NOT_FOUND for a module without resources.
// Types and names are integer ids (MAKEINTRESOURCEW), "#123" strings or names (case-insensitive).
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language);

// Finds a resource (note the name-before-type order) in the first language present of: neutral,
// GetUserDefaultUILanguage(), its primary language with SUBLANG_NEUTRAL, 0x0409, 0x0009, then the
// lowest language id the resource has.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);

// The resource's bytes: LoadResource gives a handle that LockResource turns into a pointer to
// read-only data, valid while the image is loaded. The data has no particular alignment.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// String id from block id/16 + 1 (FindResourceW order), entry id%16. With bufferMax 0, buffer is
// taken as an LPCWSTR* and receives a read-only, NUL-terminated pointer to the text; the result is
// its length. Otherwise copies at most bufferMax - 1 characters, NUL-terminates and returns the
// number copied. A missing or empty entry returns 0 (and empties a non-zero-size buffer).
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

// The user's UI language: 0x0409 unless the host or a test set another (platform::SetUserDefaultUILanguage).
LANGID GetUserDefaultUILanguage();

namespace platform {

// Sets the language GetUserDefaultUILanguage() reports; returns the previous one.
LANGID SetUserDefaultUILanguage(LANGID language);

// A resource type or name: an integer id (name null) or a NUL-terminated upper-case name.
struct ResourceKey
{
    const wchar_t* name;
    WORD id;
};

// One resource of a compiled table. The bytes are exactly what the resource holds on disk
// (string-table blocks: 16 entries, each a little-endian 16-bit count and that many UTF-16LE units).
struct ResourceEntry
{
    ResourceKey type;
    ResourceKey name;
    LANGID language;
    const BYTE* data;
    DWORD size;
};

// A compiled resource script.
struct ResourceTable
{
    const char* name;              // the table's name, for diagnostics
    const ResourceEntry* entries;
    size_t count;
    bool host;                     // the host executable's own table (also answers instance 0)
};

// Registers a table under the instance handle of the image that holds it (found from the table's
// address). Called by the generated code at static initialisation; unregistered at static destruction.
// When two tables of one image hold the same type, name and language, the first registered wins.
void RegisterResourceTable(const ResourceTable& table);
void UnregisterResourceTable(const ResourceTable& table);

// Hides (false) or shows again (true) every host table, so that tests can run without a host string
// table. Returns the previous state.
bool SetHostResourcesEnabled(bool enabled);

// Hides the host tables for the life of the object.
class HostResourcesHidden
{
public:
    HostResourcesHidden() : previous_(SetHostResourcesEnabled(false)) {}
    ~HostResourcesHidden() { SetHostResourcesEnabled(previous_); }
    HostResourcesHidden(const HostResourcesHidden&) = delete;
    HostResourcesHidden& operator=(const HostResourcesHidden&) = delete;

private:
    bool previous_;
};

} // namespace platform
