/*
 * Builds the version resource as nested nodes in one byte vector. Encode packs the fixed file
 * information into the value of the root node, and EncodeNode writes header, key and value and
 * then calls itself for each child on the same buffer. A node's length is known only after its
 * children are written, so it is filled in last.
 */
#include "platform/rc/VersionInfo.h"

#include "platform/rc/ByteWriter.h"

#include <stdexcept>

namespace rc {
namespace {

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& units)
{
    std::vector<uint8_t> out;
    PutUnits(out, units);
    return out;
}

} // namespace

void VersionInfo::EncodeNode(std::vector<uint8_t>& out, const std::wstring& key, uint16_t type, uint16_t valueLength,
                             const std::vector<uint8_t>& value, const std::vector<VersionNode>& children)
{
    // Padding goes in before start is taken, so it counts towards the parent's length but not this
    // node's.
    Pad(out);
    const size_t start = out.size();
    PutWord(out, 0);  // wLength, set below
    PutWord(out, valueLength);
    PutWord(out, type);
    PutText(out, key);
    Pad(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const VersionNode& child : children) {
        if (child.block) {
            EncodeNode(out, child.key, 1, 0, {}, child.children);
        } else if (child.text) {
            std::vector<uint16_t> units = Utf16(child.textValue);
            // The NUL is part of the count: the text "1.0" has a value length of 4 units, though
            // it takes 8 bytes.
            units.push_back(0);
            if (units.size() > 0xFFFF)
                throw std::length_error("the text of VALUE is too long");
            EncodeNode(out, child.key, 1, static_cast<uint16_t>(units.size()), Bytes(units), child.children);
        } else {
            // Checked before the cast, which would otherwise cut the size to its low 16 bits.
            if (child.binary.size() > 0xFFFF)
                throw std::length_error("the value of VALUE is too long");
            EncodeNode(out, child.key, 0, static_cast<uint16_t>(child.binary.size()), child.binary, child.children);
        }
    }
    const size_t length = out.size() - start;
    if (length > 0xFFFF)
        throw std::length_error("the version information is longer than 65535 bytes");
    SetWord(out, start, static_cast<uint16_t>(length));
}

std::vector<uint8_t> VersionInfo::Encode(const FixedFileInfo& info, const std::vector<VersionNode>& blocks)
{
    std::vector<uint8_t> fixed;
    // Packs two version parts into one double word, the first in the high half: 1,2,3,4 is stored
    // as 0x00010002 and then 0x00030004.
    auto pair = [](const uint16_t (&v)[4], int first) {
        return static_cast<uint32_t>(v[first]) << 16 | v[first + 1];
    };
    PutDword(fixed, kSignature);
    PutDword(fixed, kStrucVersion);
    PutDword(fixed, pair(info.fileVersion, 0));
    PutDword(fixed, pair(info.fileVersion, 2));
    PutDword(fixed, pair(info.productVersion, 0));
    PutDword(fixed, pair(info.productVersion, 2));
    PutDword(fixed, info.fileFlagsMask);
    PutDword(fixed, info.fileFlags);
    PutDword(fixed, info.fileOS);
    PutDword(fixed, info.fileType);
    PutDword(fixed, info.fileSubtype);
    PutDword(fixed, 0);  // file date: never set by scripts
    PutDword(fixed, 0);

    std::vector<uint8_t> out;
    EncodeNode(out, L"VS_VERSION_INFO", 0, static_cast<uint16_t>(fixed.size()), fixed, blocks);
    return out;
}

} // namespace rc
