/*
 * Finds the version resource of a loaded module, copies it into the caller's buffer and answers
 * path queries against that copy. The copy is a tree of nodes addressed by byte offsets; ReadNode
 * decodes one node within a limit, and FindChild walks siblings to descend one key. BufferSize and
 * WideArea must agree on the layout: the size query and the copy reserve room behind the resource,
 * and VerQueryValueW writes widened texts there. So the calls go in order: size, copy, then any
 * number of queries.
 */
#include "platform/win32/Version.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"

#include <cstring>
#include <cwctype>
#include <optional>
#include <string>

namespace {

constexpr WORD kVersionId = 1;
constexpr DWORD kHeaderSize = 6;  // wLength, wValueLength, wType

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
constexpr size_t Align4(size_t n)
{
    return (n + 3) & ~size_t{3};
}

// Past the resource, the buffer keeps room for the wide copy of every text: a UTF-16 unit at byte
// offset o of the resource has its wide character at offset 2*o of that area, plus one NUL.
DWORD BufferSize(DWORD resourceSize)
{
    // The first extra wchar_t pays for moving the area's start up to an aligned address, the last
    // one for the NUL. With a 4-byte wchar_t, a resource of 10 bytes needs 12 + 4 + 20 + 4 = 40.
    return static_cast<DWORD>(Align4(resourceSize) + sizeof(wchar_t) + 2 * size_t{resourceSize} + sizeof(wchar_t));
}

wchar_t* WideArea(const BYTE* block, size_t resourceSize)
{
    // The address is rounded, not the offset, because the caller's buffer may start at any
    // alignment.
    const auto start = reinterpret_cast<uintptr_t>(block) + Align4(resourceSize);
    return reinterpret_cast<wchar_t*>((start + alignof(wchar_t) - 1) & ~uintptr_t{alignof(wchar_t) - 1});
}

WORD ReadWord(const BYTE* p)
{
    // Put together from single bytes, low byte first, so p needs no alignment.
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// One node of the block: [start, start + length) with its key, value and first child.
struct Node {
    size_t start = 0;
    size_t end = 0;
    // Counts UTF-16 units when type is 1, bytes otherwise.
    WORD valueLength = 0;
    WORD type = 0;
    std::u16string key;
    size_t value = 0;     // offset of the value
    size_t children = 0;  // offset of the first child
};

// Decodes the node at offset at, or gives nothing when its header, key or value would pass the
// limit or its own end.
std::optional<Node> ReadNode(const BYTE* block, size_t at, size_t limit)
{
    if (at + kHeaderSize > limit)
        return std::nullopt;
    Node node;
    node.start = at;
    const WORD length = ReadWord(block + at);
    node.end = at + length;
    // The minimum length also guarantees that FindChild moves forward; a length of 0 would keep it
    // on the same node forever.
    if (length < kHeaderSize || node.end > limit)
        return std::nullopt;
    node.valueLength = ReadWord(block + at + 2);
    node.type = ReadWord(block + at + 4);
    size_t p = at + kHeaderSize;
    for (;; p += 2) {
        if (p + 2 > node.end)
            return std::nullopt;
        const WORD unit = ReadWord(block + p);
        if (unit == 0)
            break;
        node.key.push_back(static_cast<char16_t>(unit));
    }
    // Skips the key's NUL, then the padding. A root with the 15-unit key VS_VERSION_INFO has its
    // NUL at 36, so its value starts at 40; with 52 value bytes the children start at 92.
    node.value = Align4(p + 2);
    const size_t valueBytes = node.type == 1 ? size_t{node.valueLength} * 2 : node.valueLength;
    if (node.value + valueBytes > node.end)
        return std::nullopt;
    node.children = Align4(node.value + valueBytes);
    return node;
}

bool SameKey(const std::u16string& key, const std::wstring& wanted)
{
    const std::wstring wide = platform::Utf16ToWide(key);
    if (wide.size() != wanted.size())
        return false;
    for (size_t i = 0; i < wide.size(); ++i) {
        if (std::towupper(static_cast<wint_t>(wide[i])) != std::towupper(static_cast<wint_t>(wanted[i])))
            return false;
    }
    return true;
}

// The first match wins. A malformed sibling ends the search, even if the wanted key stands behind
// it.
std::optional<Node> FindChild(const BYTE* block, const Node& parent, const std::wstring& key)
{
    for (size_t at = parent.children; at < parent.end;) {
        const std::optional<Node> child = ReadNode(block, at, parent.end);
        if (!child)
            return std::nullopt;
        if (SameKey(child->key, key))
            return child;
        at = Align4(child->end);
    }
    return std::nullopt;
}

// The version resource of the module with this file name, or null with the error set.
HRSRC FindVersionResource(LPCWSTR fileName, HMODULE* module)
{
    // Null must be refused here, since to GetModuleHandleW it means the running program itself.
    if (fileName == nullptr || *fileName == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *module = GetModuleHandleW(fileName);
    if (*module == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return FindResourceW(*module, MAKEINTRESOURCEW(kVersionId), RT_VERSION);
}

} // namespace

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle)
{
    if (handle != nullptr)
        *handle = 0;
    HMODULE module = nullptr;
    HRSRC resource = FindVersionResource(fileName, &module);
    if (resource == nullptr)
        return 0;
    return BufferSize(SizeofResource(module, resource));
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD size, LPVOID data)
{
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HMODULE module = nullptr;
    HRSRC resource = FindVersionResource(fileName, &module);
    if (resource == nullptr)
        return FALSE;
    const DWORD resourceSize = SizeofResource(module, resource);
    if (size < BufferSize(resourceSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Fills the resource part alone; the wide area behind it is written later, by the queries.
    std::memcpy(data, LockResource(LoadResource(module, resource)), resourceSize);
    return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length)
{
    if (buffer != nullptr)
        *buffer = nullptr;
    if (length != nullptr)
        *length = 0;
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr)
        return FALSE;
    const auto* bytes = static_cast<const BYTE*>(block);
    // The block carries no separate size, so the root's own wLength is the limit for all that
    // follows.
    const size_t resourceSize = ReadWord(bytes);
    std::optional<Node> node = ReadNode(bytes, 0, resourceSize);
    if (!node)
        return FALSE;

    const std::wstring path = subBlock;
    // Empty keys are skipped, so a lone backslash, or an empty path, stays at the root, and
    // leading or doubled backslashes do no harm.
    for (size_t at = 0; at < path.size();) {
        const size_t next = path.find(L'\\', at);
        const std::wstring key = path.substr(at, next == std::wstring::npos ? std::wstring::npos : next - at);
        at = next == std::wstring::npos ? path.size() : next + 1;
        if (key.empty())
            continue;
        node = FindChild(bytes, *node, key);
        if (!node)
            return FALSE;
    }

    if (node->type != 1) {
        *buffer = const_cast<BYTE*>(bytes + node->value);
        *length = node->valueLength;
        return TRUE;
    }
    // Texts are stored as UTF-16; the caller gets them as wide characters in the buffer's spare room.
    size_t units = node->valueLength;
    // Stored NULs at the end are dropped, so that the length counts exactly one.
    while (units > 0 && ReadWord(bytes + node->value + 2 * (units - 1)) == 0)
        --units;
    const std::wstring text = platform::Utf16LEToWide(bytes + node->value, units);
    // The place depends on the value's offset: a text at offset 40 goes to wide character 20.
    // Pointers from earlier queries therefore stay valid, and asking again writes the same text to
    // the same place.
    wchar_t* wide = WideArea(bytes, resourceSize) + node->value / 2;
    text.copy(wide, text.size());
    wide[text.size()] = L'\0';
    *buffer = wide;
    *length = node->valueLength == 0 ? 0 : static_cast<UINT>(text.size() + 1);
    return TRUE;
}
