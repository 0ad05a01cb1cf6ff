/*
 * Builds the type id once: registry id 0x1234 with low bits 0x000c gives 0x1234000c, while a
 * failed lookup is tried again next time.
 */
#include "hostframework/CalcClassRecord.h"

#include "hostframework/HostServices.h"

HostId CalcClassRecord::TypeId()
{
    if (typeId == 0) {
        IIdRegistry* registry = GetIdRegistry();
        USHORT id = 0;
        if (registry == nullptr || FAILED(registry->GetGuidId(*typeGuid, &id)) || id == 0)
            return 0;
        typeId = (static_cast<HostId>(id) << 16) | lowBits;
    }
    return typeId;
}
