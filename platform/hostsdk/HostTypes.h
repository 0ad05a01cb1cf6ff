// Types shared by the host's interfaces: ids, parameter blocks and the interfaces that are only passed
// through (declared where their slots are known, forward-declared here otherwise).
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/win32/WinTypes.h"

// A 32-bit host id. Ids made from a GUID hold the GUID's 16-bit registry id in the high half and a number
// chosen by the GUID's owner in the low half; fixed host ids (services, view commands, ...) have the high
// bit set, so they never collide with registry ids, which stay below 0x8000.
using HostId = uint32_t;

// The words of a host parameter block (observer events, messages). Words are pointer-sized because some
// carry object pointers or handles; handlers that take 32-bit values read the low half of each word.
// A null block pointer is the empty block.
struct HFWParameterBlock {
    static constexpr ULONG MaxWords = 8;
    ULONG count = 0;
    LONG_PTR words[MaxWords] = {};
};

namespace KVT {
struct IKVTString;
}

// Interfaces that host calls only pass on here; their declarations follow when their slots are used.
struct ICustomDocClass;
struct ICustomDocument2;
struct IHFWCommand;
struct IHFWPrintout;
struct IMsgIdMessageClassObject;
