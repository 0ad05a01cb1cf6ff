/*
 * Numbers GUIDs in order of first sight and converts host ids to and from text. The map finds an
 * id by GUID and the deque a GUID by id; IdOf fills both together and nothing is removed, so an id
 * keeps its meaning.
 */
#include "host/framework/IdRegistry.h"

#include <charconv>
#include <cwchar>
#include <cwctype>

std::optional<USHORT> IdRegistry::IdOf(const GUID& guid)
{
    if (auto it = ids_.find(guid); it != ids_.end())
        return it->second;
    // A full registry still answers for known GUIDs, since the lookup comes first.
    if (guids_.size() >= MaxId)
        return std::nullopt;
    guids_.push_back(guid);
    const auto id = static_cast<USHORT>(guids_.size());
    ids_.emplace(guid, id);
    return id;
}

const GUID* IdRegistry::GuidOf(USHORT id) const
{
    if (id == 0 || id > guids_.size())
        return nullptr;
    return &guids_[id - 1];
}

std::wstring IdRegistry::TextOf(HostId id) const
{
    if (const GUID* guid = GuidOf(static_cast<USHORT>(id >> 16)); guid != nullptr) {
        // The 38 characters of a braced GUID and the terminator.
        OLECHAR text[39];
        StringFromGUID2(*guid, text, 39);
        return std::wstring(text) + L"+" + std::to_wstring(id & 0xFFFF);
    }
    wchar_t text[11];
    swprintf(text, 11, L"0x%08X", id);
    return text;
}

namespace {

// Parses the whole of digits as an unsigned number of the given base, at most max.
std::optional<uint32_t> ParseNumber(std::wstring_view digits, int base, uint32_t max)
{
    // Ten digits at most keep the value far below the 64-bit limit, even in base 16.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    std::string narrow;
    for (wchar_t c : digits) {
        // Without this test the narrowing cast could make a digit of another character: U+0131
        // would become '1'.
        if (c > 0x7F)
            return std::nullopt;
        narrow.push_back(static_cast<char>(c));
    }
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, base);
    if (ec != std::errc() || end != narrow.data() + narrow.size() || value > max)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

} // namespace

std::optional<HostId> IdRegistry::IdOfText(std::wstring_view text)
{
    while (!text.empty() && std::iswspace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back()))
        text.remove_suffix(1);

    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X'))
        return ParseNumber(text.substr(2), 16, 0xFFFFFFFFu);

    if (text.size() < 38 || text[0] != L'{')
        return std::nullopt;
    const std::wstring braced(text.substr(0, 38));
    GUID guid{};
    if (FAILED(CLSIDFromString(braced.c_str(), &guid)))
        return std::nullopt;
    uint32_t n = 0;
    if (std::wstring_view rest = text.substr(38); !rest.empty()) {
        if (rest.front() != L'+')
            return std::nullopt;
        const auto number = ParseNumber(rest.substr(1), 10, 0xFFFF);
        if (!number)
            return std::nullopt;
        n = *number;
    }
    // Asked for only after the number has parsed, so a malformed text uses up no id.
    const auto id = IdOf(guid);
    if (!id)
        return std::nullopt;
    // Registry id 3 with "+7" gives 0x00030007.
    return (static_cast<HostId>(*id) << 16) | n;
}
