// The framework's operations for the host itself (not used by modules), answered by the CLSID_HFWFrameWork
// class object.
#pragma once

#include "platform/hostsdk/Messages.h"

inline constexpr IID IID_IFrameworkHost = "{DEC499D2-983B-4A9D-BB5D-EF840769802A}"_guid; // host's own

struct IFrameworkHost : public IUnknown {
    // The handlers that get messages sent without a target, in the order added (one reference kept).
    // S_FALSE when already added / not there; E_POINTER for null.
    STDMETHOD(AddRootHandler)(IMessageHandler* handler) PURE;
    STDMETHOD(RemoveRootHandler)(IMessageHandler* handler) PURE;
    // The registered message class of an automation name, case ignored (a new reference), or S_FALSE and
    // null when none has it. E_POINTER for a null out.
    STDMETHOD(FindMessageClass)(LPCOLESTR name, IMsgIdMessageClassObject** classObject) PURE;
};
