// A host channel's colours and display properties, read through the channel's property object.
#pragma once

#include "platform/hostsdk/Views.h"

#include <cstdint>

// Ids of the channel display properties.
namespace ChannelProperty {
inline constexpr HostId DisplayFlag1 = 0x800c0006;
inline constexpr HostId DisplayFlag2 = 0x800c0007;
inline constexpr HostId Value09 = 0x800c0009;
inline constexpr HostId SecondColour = 0x800c000a;
inline constexpr HostId Value0B = 0x800c000b;
inline constexpr HostId Value0C = 0x800c000c;
inline constexpr HostId TraceColour = 0x800c000d;
inline constexpr HostId Value0E = 0x800c000e;
inline constexpr HostId DisplayFlag3 = 0x800c004b;
} // namespace ChannelProperty

struct ChannelDisplayInfo {
    IHostPropertyObject* properties = nullptr; // the caller's
    IHostDisplaySettings* colourSource = nullptr; // optional: maps the second colour number to a colour
    LONG value0B = 0;
    COLORREF traceColour = 0;
    COLORREF secondColour = 0;
    uint16_t value0C = 1; // at least 1
    uint16_t value0E = 0;
    LONG value09 = 0;
    LONG displayFlag1 = 0; // 0x800c0006
    LONG displayFlag2 = 0; // 0x800c0007
    LONG displayFlag3 = 0; // 0x800c004b

    // Reads every field from the property object. The palette is selected for this channel (limited when
    // there is no colour source) before either colour is taken, so that both colours of a channel come from
    // the same palette whatever an earlier load left selected.
    void Load();
};
