// 16-bit registry ids of GUIDs for one run of the host, and the text forms of host ids.
#pragma once

#include "platform/hostsdk/HostTypes.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class IdRegistry {
public:
    // Registry ids run from 1 up to this; fixed host ids have the high bit set.
    static constexpr USHORT MaxId = 0x7FFF;

    // The id of guid, handed out in order on first request. Null when no id is left.
    std::optional<USHORT> IdOf(const GUID& guid);
    // The GUID of an id handed out, or null. The pointer stays valid for the registry's life.
    const GUID* GuidOf(USHORT id) const;

    // "{GUID}+n" for an id whose high half is a registry id, else "0x" and eight upper-case hex digits.
    std::wstring TextOf(HostId id) const;
    // The id of a text form (see TextOf); also a bare "{GUID}" (+0), lower-case hex and surrounding
    // blanks. A GUID not yet known gets an id. Null for any other text.
    std::optional<HostId> IdOfText(std::wstring_view text);

    size_t Count() const noexcept { return guids_.size(); }

private:
    std::unordered_map<GUID, USHORT> ids_;
    std::deque<GUID> guids_; // guids_[id - 1]; a deque keeps the addresses handed out
};
