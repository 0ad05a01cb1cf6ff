// A hook the host may offer every message to before it is delivered.
#pragma once

#include "platform/hostsdk/Messages.h"

struct IMessageHook : public IUnknown {
    STDMETHOD(HookMessage)(IMessage* message) PURE;
};
