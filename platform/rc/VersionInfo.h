// The binary form of a version resource (VERSIONINFO): a VS_VERSIONINFO node whose value is the
// fixed file information and whose children are the BLOCKs and VALUEs of the script.
//
// Each node is {WORD wLength, WORD wValueLength, WORD wType, UTF-16 key with NUL, value, children};
// the value and every child start on a 32-bit boundary, and wLength covers the node up to the end
// of its last child (not the padding after it). Texts (wType 1) count wValueLength in UTF-16 units
// with the NUL, binary values (wType 0) in bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct VersionNode
{
    std::wstring key;
    bool text = true;               // a text value, or no value (a BLOCK)
    std::wstring textValue;         // without NUL; the NUL is added unless the node is a BLOCK
    std::vector<uint8_t> binary;    // the bytes of a binary value
    bool block = false;             // a BLOCK: children and no value
    std::vector<VersionNode> children;
};

struct FixedFileInfo
{
    uint16_t fileVersion[4] = {};
    uint16_t productVersion[4] = {};
    uint32_t fileFlagsMask = 0;
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
};

class VersionInfo
{
public:
    static constexpr uint32_t kSignature = 0xFEEF04BD;
    static constexpr uint32_t kStrucVersion = 0x00010000;

    // The resource bytes. Throws std::length_error when a node outgrows the 16-bit length field.
    static std::vector<uint8_t> Encode(const FixedFileInfo& info, const std::vector<VersionNode>& blocks);

private:
    static void EncodeNode(std::vector<uint8_t>& out, const std::wstring& key, uint16_t type, uint16_t valueLength,
                           const std::vector<uint8_t>& value, const std::vector<VersionNode>& children);
};

} // namespace rc
