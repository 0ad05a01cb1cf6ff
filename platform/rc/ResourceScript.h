// The resources a script defines: string tables collected by id and language, other resources as
// finished bytes. Resources() gives every resource in the form it takes in an image.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rc {

// A resource type or name: an integer id, or a name (kept in upper case, as lookups ignore case).
struct ResourceName
{
    bool isId = true;
    uint16_t id = 0;
    std::wstring name;

    static ResourceName Id(uint16_t id) { return ResourceName{true, id, {}}; }
    static ResourceName Name(std::wstring name);

    friend auto operator<=>(const ResourceName&, const ResourceName&) = default;
};

struct Resource
{
    ResourceName type;
    ResourceName name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

constexpr uint16_t kStringType = 6;  // RT_STRING

class ResourceScript
{
public:
    struct StringDefinition
    {
        std::wstring text;  // one code point per element
        std::string file;
        int line = 0;
    };

    // Throws RcError when the id already has a text in that language.
    void AddString(uint16_t language, uint16_t id, std::wstring text, const std::string& file, int line);
    // Throws RcError when the type, name and language are taken.
    void AddResource(Resource resource, const std::string& file, int line);

    // Strings by (language, id).
    const std::map<std::pair<uint16_t, uint16_t>, StringDefinition>& Strings() const { return strings_; }

    // Every resource, string tables as blocks of 16 counted UTF-16LE entries, ordered by type, name
    // and language.
    std::vector<Resource> Resources() const;

    // One string-table block in its on-disk form: for ids block*16-16 .. block*16-1, each entry a
    // 16-bit little-endian count and that many UTF-16LE units (characters above U+FFFF take two).
    static std::vector<uint8_t> EncodeStringBlock(const std::wstring* const (&texts)[16]);

private:
    std::map<std::pair<uint16_t, uint16_t>, StringDefinition> strings_;
    std::vector<Resource> resources_;
};

} // namespace rc
