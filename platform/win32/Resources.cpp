/*
 * Serves the Win32 resource calls from tables that images register in one process-wide list. A
 * find call collects the language variants of a type and name across the tables that answer for
 * the module, then picks one by language. The handle it returns is the address of the table's own
 * entry, so loading and sizing read that entry without another search. LoadStringW builds on
 * FindResourceW, walks the string block and keeps a wide copy of the text in the registry. One
 * mutex guards the tables, the host switch and those copies; the UI language is a separate atomic.
 */
#include "platform/win32/Resources.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct RegisteredTable
{
    // Kept by address, which is also what unregistering compares, so the table must outlive its
    // registration.
    const platform::ResourceTable* table;
    // Null when dladdr could not name an image; such a table answers only through its host flag.
    HINSTANCE instance;
};

// Process-wide resource state. Never destroyed, so that tables of images that unload late (or
// unregister during exit) always find it.
struct Registry
{
    // Not recursive: code that holds it must not call anything that takes it again, such as
    // FindResourceW.
    std::mutex lock;
    std::vector<RegisteredTable> tables;  // in registration order
    bool hostEnabled = true;
    // Wide copies of string-table texts handed out by LoadStringW with a zero-size buffer.
    std::map<std::pair<const platform::ResourceEntry*, unsigned>, std::wstring> texts;
};

Registry& TheRegistry()
{
    // Built on first use, so registrations made during static initialisation find it whatever
    // order the initialisers run in.
    static auto* registry = new Registry;
    return *registry;
}

std::atomic<LANGID> userUILanguage{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};

HRSRC ToHandle(const platform::ResourceEntry* entry)
{
    return reinterpret_cast<HRSRC>(const_cast<platform::ResourceEntry*>(entry));
}

const platform::ResourceEntry* FromHandle(HRSRC resource)
{
    return reinterpret_cast<const platform::ResourceEntry*>(resource);
}

bool SameNameIgnoringCase(const wchar_t* a, const wchar_t* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (std::towupper(static_cast<wint_t>(*a)) != std::towupper(static_cast<wint_t>(*b)))
            return false;
    }
    // Equal only if both strings ended together: "AB" against "ABC" stops at 0 and 'C' and fails.
    return *a == *b;
}

// A "#123" name stands for the integer id 123.
std::optional<WORD> NumberName(LPCWSTR name)
{
    // A lone "#" is no number and is compared as an ordinary name.
    if (name[0] != L'#' || name[1] == 0)
        return std::nullopt;
    unsigned value = 0;
    for (const wchar_t* p = name + 1; *p != 0; ++p) {
        if (*p < L'0' || *p > L'9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(*p - L'0');
        // Checking after each digit keeps the value from overflowing: "#65535" is an id, while
        // "#65536" falls back to a name comparison.
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return static_cast<WORD>(value);
}

bool KeyMatches(const platform::ResourceKey& key, LPCWSTR wanted)
{
    // This test must come first: an integer id is not a real address, and NumberName would read
    // through it.
    if (IS_INTRESOURCE(wanted))
        return key.name == nullptr && key.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
    // A wanted name that parses as a number is compared with ids only, never with the text of an
    // entry's name.
    if (auto id = NumberName(wanted))
        return key.name == nullptr && key.id == *id;
    return key.name != nullptr && SameNameIgnoringCase(key.name, wanted);
}

// The tables that answer for an instance handle. The host's tables answer for the null handle and
// for the executable. Call without the registry lock held: it asks the loader for the executable.
struct TableSet
{
    HINSTANCE instance;
    HINSTANCE executable;

    bool Contains(const RegisteredTable& t, bool hostEnabled) const
    {
        if (t.table->host && !hostEnabled)
            return false;
        // The null check stops a table whose image is unknown from matching a request for the null
        // handle.
        if (t.instance == instance && instance != nullptr)
            return true;
        // The host flag alone decides here, so a host table answers for the executable even if it
        // is held by another image.
        return t.table->host && (instance == nullptr || instance == executable);
    }
};

TableSet TablesFor(HINSTANCE instance)
{
    return TableSet{instance, GetModuleHandleW(nullptr)};
}

// The language variants of one type and name, the first registered of each language.
struct Candidates
{
    bool anyTable = false;
    bool typeFound = false;
    std::vector<const platform::ResourceEntry*> entries;

    const platform::ResourceEntry* InLanguage(LANGID language) const
    {
        for (auto* entry : entries) {
            if (entry->language == language)
                return entry;
        }
        return nullptr;
    }
};

// Takes the registry lock only after TablesFor has asked for the executable. The entry pointers
// returned outlive the lock and stay usable only while their tables do.
Candidates Collect(HMODULE module, LPCWSTR type, LPCWSTR name)
{
    const TableSet set = TablesFor(module);
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    Candidates found;
    for (const auto& t : registry.tables) {
        if (!set.Contains(t, registry.hostEnabled))
            continue;
        found.anyTable = true;
        for (size_t i = 0; i < t.table->count; ++i) {
            const platform::ResourceEntry& entry = t.table->entries[i];
            if (!KeyMatches(entry.type, type))
                continue;
            // Set before the name is compared, so that CheckFound can tell a missing type from a
            // missing name.
            found.typeFound = true;
            // Tables are walked in registration order, so skipping a language already present lets
            // the first registered entry win.
            if (KeyMatches(entry.name, name) && found.InLanguage(entry.language) == nullptr)
                found.entries.push_back(&entry);
        }
    }
    return found;
}

// Reports the first missing level and returns false, or returns true when there are candidates.
bool CheckFound(const Candidates& found)
{
    if (!found.anyTable)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    else if (!found.typeFound)
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    else if (found.entries.empty())
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    else
        return true;
    return false;
}

// Needs at least one candidate, because the last step dereferences the smallest element; callers
// run CheckFound first. With user language 0x0407 the order tried is 0, 0x0407, 0x0007, 0x0409,
// 0x0009, then the lowest id.
const platform::ResourceEntry* InFallbackOrder(const Candidates& found)
{
    const LANGID user = GetUserDefaultUILanguage();
    const LANGID order[] = {
        MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
        user,
        MAKELANGID(PRIMARYLANGID(user), SUBLANG_NEUTRAL),
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL),
    };
    for (LANGID language : order) {
        if (auto* entry = found.InLanguage(language))
            return entry;
    }
    return *std::min_element(found.entries.begin(), found.entries.end(),
                             [](auto* a, auto* b) { return a->language < b->language; });
}

uint16_t ReadLE16(const BYTE* p)
{
    // Read byte by byte because resource data has no promised alignment.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Position and length (in UTF-16 units) of entry `index` of a string-table block.
std::optional<std::pair<const BYTE*, size_t>> FindBlockEntry(const platform::ResourceEntry& block, unsigned index)
{
    // Entries vary in length, so the walk starts from the first. For bytes 02 00 41 00 42 00 00
    // 00, index 0 gives offset 2 with count 2, index 1 gives offset 8 with count 0, and index 2
    // gives nothing.
    const BYTE* p = block.data;
    const BYTE* end = block.data + block.size;
    for (unsigned i = 0;; ++i) {
        if (end - p < 2)
            return std::nullopt;
        const size_t count = ReadLE16(p);
        p += 2;
        // Compared with the bytes left before moving on, so the pointer cannot step past the end
        // of a truncated block.
        if (static_cast<size_t>(end - p) < count * 2)
            return std::nullopt;
        if (i == index)
            return std::make_pair(p, count);
        p += count * 2;
    }
}

} // namespace

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language)
{
    const Candidates found = Collect(module, type, name);
    if (!CheckFound(found))
        return nullptr;
    if (language == LANG_NEUTRAL || language == LANG_USER_DEFAULT || language == LANG_SYSTEM_DEFAULT)
        return ToHandle(InFallbackOrder(found));
    if (auto* entry = found.InLanguage(language))
        return ToHandle(entry);
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // The public call takes the name first and Collect takes the type first; both have the same
    // type, so the compiler would not notice a swap.
    const Candidates found = Collect(module, type, name);
    if (!CheckFound(found))
        return nullptr;
    return ToHandle(InFallbackOrder(found));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The module is not needed, since the handle already leads to the entry. The cast only fits
    // the return type: the bytes remain read-only.
    return const_cast<BYTE*>(FromHandle(resource)->data);
}

LPVOID LockResource(HGLOBAL data)
{
    // LoadResource's handle is already the data's address, and null passes through unchanged.
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return FromHandle(resource)->size;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (buffer == nullptr || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Gives the result for both buffer modes; a null text stands for a missing string.
    auto answer = [&](const std::wstring* text) {
        if (bufferMax == 0) {
            const wchar_t* pointer = text ? text->c_str() : L"";
            // In this mode the buffer is really the caller's pointer variable, so the pointer's
            // bytes are copied into it.
            std::memcpy(buffer, &pointer, sizeof pointer);
            return text ? static_cast<int>(text->size()) : 0;
        }
        // bufferMax is at least 1 here. With 5, "Hello World" gives "Hell" and returns 4; with 1,
        // only the terminator is written.
        size_t n = text ? std::min(text->size(), static_cast<size_t>(bufferMax - 1)) : 0;
        if (n > 0)
            std::copy_n(text->begin(), n, buffer);
        buffer[n] = 0;
        return static_cast<int>(n);
    };

    // Id 37 is in block 37 / 16 + 1 = 3, at index 5.
    const WORD block = static_cast<WORD>((id >> 4) + 1);
    const unsigned index = id & 15;
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(block), RT_STRING);
    if (resource == nullptr)
        return answer(nullptr);
    const platform::ResourceEntry* entry = FromHandle(resource);
    auto text = FindBlockEntry(*entry, index);
    // An unused slot has count 0, so an empty text is reported as missing.
    if (!text || text->second == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return answer(nullptr);
    }

    Registry& registry = TheRegistry();
    // Taken only now because FindResourceW locks the same mutex. It is held through the answer, so
    // the text cannot be erased while it is copied.
    std::lock_guard lock(registry.lock);
    auto key = std::make_pair(entry, index);
    auto cached = registry.texts.find(key);
    // Map nodes do not move, so a pointer handed out survives later insertions, until the table is
    // unregistered.
    if (cached == registry.texts.end())
        cached = registry.texts.emplace(key, platform::Utf16LEToWide(text->first, text->second)).first;
    return answer(&cached->second);
}

LANGID GetUserDefaultUILanguage()
{
    return userUILanguage.load();
}

LANGID platform::SetUserDefaultUILanguage(LANGID language)
{
    return userUILanguage.exchange(language);
}

void platform::RegisterResourceTable(const ResourceTable& table)
{
    // The image that holds the table; dladdr needs no loader lock of ours, so this is safe while
    // the image is being opened.
    Dl_info info{};
    HINSTANCE instance = dladdr(&table, &info) != 0 ? static_cast<HINSTANCE>(info.dli_fbase) : nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    registry.tables.push_back({&table, instance});
}

void platform::UnregisterResourceTable(const ResourceTable& table)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    // Removes every row for this table, should it have been registered more than once.
    std::erase_if(registry.tables, [&](const RegisteredTable& t) { return t.table == &table; });
    const ResourceEntry* first = table.entries;
    const ResourceEntry* last = table.entries + table.count;
    // Drops the copies made from this table's entries, which ends the life of pointers LoadStringW
    // gave out for them. Otherwise a later table at the same address could be served old text.
    std::erase_if(registry.texts, [&](const auto& item) {
        // std::less orders unrelated pointers, which the built-in operator does not promise.
        const std::less<const ResourceEntry*> before;
        return !before(item.first.first, first) && before(item.first.first, last);
    });
}

bool platform::SetHostResourcesEnabled(bool enabled)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.lock);
    return std::exchange(registry.hostEnabled, enabled);
}
