// The arguments of an automation call (IDispatch::Invoke and the host's automation entry points).
#pragma once

#include "platform/com/Variant.h"
#include "platform/win32/WinTypes.h"

// A member or named-argument id of an automation object.
using DISPID = LONG;

// An automation call's arguments: cArgs values in rgvarg, last argument first; the last cNamedArgs of them
// are named, with their ids in rgdispidNamedArgs.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// The call has the wrong number of arguments.
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = HResultValue(0x8002000Eu);
