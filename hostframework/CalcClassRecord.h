// The constant data of a calculation class object: its value, the GUID and low bits its type id is made
// from, and its category. The type id is (registry id of the GUID << 16) | low bits, looked up on the first
// request and kept in the record.
#pragma once

#include "platform/hostsdk/HostTypes.h"

struct CalcClassRecord {
    LONG value;
    const GUID* typeGuid;
    USHORT lowBits;
    const GUID* category;
    // 0 until the first successful request.
    HostId typeId = 0;

    // The cached type id; 0 (and nothing cached) while the host has no id registry or refuses the GUID.
    HostId TypeId();
};
