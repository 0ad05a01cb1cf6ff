/*
 * Collects string definitions and finished resources, then merges them into one sorted list.
 * Strings stay apart in strings_, with the file and line that a duplicate error quotes, until
 * Resources() packs them into blocks of 16. Resources() works on copies, so more definitions can
 * be added after a call.
 */
#include "platform/rc/ResourceScript.h"

#include "platform/rc/ByteWriter.h"
#include "platform/rc/RcError.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <tuple>

namespace rc {
namespace {

std::string Describe(const ResourceName& n)
{
    if (n.isId)
        return std::to_string(n.id);
    std::string s;
    // Error messages are narrow text, so each non-ASCII character shows as '?'.
    for (wchar_t c : n.name)
        s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

} // namespace

ResourceName ResourceName::Name(std::wstring name)
{
    for (auto& c : name)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return ResourceName{false, 0, std::move(name)};
}

void ResourceScript::AddString(uint16_t language, uint16_t id, std::wstring text, const std::string& file, int line)
{
    auto key = std::make_pair(language, id);
    auto previous = strings_.find(key);
    if (previous != strings_.end())
        throw RcError(file, line,
                      "string " + std::to_string(id) + " is defined twice (first at " + previous->second.file + ":" +
                          std::to_string(previous->second.line) + ")");
    // The limit counts UTF-16 units, not elements of text, because a block stores the count in 16
    // bits.
    if (Utf16(text).size() > 0xFFFF)
        throw RcError(file, line, "string " + std::to_string(id) + " is too long");
    strings_.emplace(key, StringDefinition{std::move(text), file, line});
}

void ResourceScript::AddResource(Resource resource, const std::string& file, int line)
{
    for (const Resource& r : resources_) {
        if (r.type == resource.type && r.name == resource.name && r.language == resource.language)
            throw RcError(file, line, "resource " + Describe(resource.name) + " of type " + Describe(resource.type) +
                                          " is defined twice");
    }
    resources_.push_back(std::move(resource));
}

std::vector<uint8_t> ResourceScript::EncodeStringBlock(const std::wstring* const (&texts)[16])
{
    std::vector<uint8_t> bytes;
    for (const std::wstring* text : texts) {
        // A null entry and an empty text both become a lone zero count, so the later entries keep
        // their positions.
        const auto units = text ? Utf16(*text) : std::vector<uint16_t>();
        PutWord(bytes, static_cast<uint16_t>(units.size()));
        PutUnits(bytes, units);
    }
    return bytes;
}

std::vector<Resource> ResourceScript::Resources() const
{
    std::vector<Resource> all = resources_;

    // Group strings into blocks by (language, block number).
    std::map<std::pair<uint16_t, uint16_t>, std::array<const std::wstring*, 16>> blocks;
    for (const auto& [key, definition] : strings_) {
        // Id 7 goes to block 1, entry 7; id 16 starts block 2 at entry 0. The entries point into
        // strings_, which this const method leaves alone.
        const auto [language, id] = key;
        // A new block starts value-initialised: all 16 entries empty.
        blocks[{language, static_cast<uint16_t>(id / 16 + 1)}][id % 16] = &definition.text;
    }
    for (const auto& [key, texts] : blocks) {
        // EncodeStringBlock() takes a reference to a plain array of 16, so the std::array is
        // copied over.
        const std::wstring* entries[16];
        std::copy(texts.begin(), texts.end(), entries);
        all.push_back(Resource{ResourceName::Id(kStringType), ResourceName::Id(key.second), key.first,
                               EncodeStringBlock(entries)});
    }

    // ResourceName compares isId first, and false sorts before true, so named types and names come
    // before numbered ones.
    std::sort(all.begin(), all.end(), [](const Resource& a, const Resource& b) {
        return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
    });
    return all;
}

} // namespace rc
