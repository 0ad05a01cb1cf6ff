// Message texts of HRESULTs: the module's own error codes take their texts from the host's string table,
// every other code the system's message text.
#pragma once

#include "core/String.h"
#include "platform/win32/WinTypes.h"

#include <array>

// The module's own error codes: FACILITY_ITF with the customer bit (high word 0xA004).
inline constexpr HRESULT KVT_E_BADSTRINGRECORD = HResultValue(0xA0048203u); // a stored String record is damaged
inline constexpr HRESULT KVT_E_UNKNOWNVERSION = HResultValue(0xA0048205u);  // a stored record of an unknown version
inline constexpr HRESULT KVT_E_MESSAGE = HResultValue(0xA0048210u);         // an exception made from a text

// For a code whose low word is 0x8200 + i: the id of its text in the host's string table, 0 for none.
inline constexpr std::array<UINT, 19> KvtErrorCodeTable = {
    57345, 57346, 57347, 57348, 57349, 57349, 57352, 57350, 57351, 57354, // 0x8200 to 0x8209
    0,     0,     0,     0,     0,     0,     0,     0,                   // 0x820A to 0x8211
    57358,                                                                // 0x8212
};

// The message text of any code: a module code's host text, else the system's text (empty when there is
// none). A text of more than one character loses a trailing CR LF and ends with a full stop.
KVT::String HResultMessage(HRESULT code);

// The text of one of the module's own codes, from the host's string table with branding substitution;
// empty for codes without a text and when the host has no string table.
KVT::String KvtErrorText(HRESULT code);
