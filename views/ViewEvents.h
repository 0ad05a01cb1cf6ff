// Host events the module's views take.
#pragma once

#include "hostframework/HostId.h"

// Host data event 8: the channel display settings changed.
inline HostId DisplaySettingsChangedEvent()
{
    static const HostId id = (GetHostDataEventSetId() << 16) + 8;
    return id;
}
