// Reading the texts that module calls pass as KVT::IKVTString.
#pragma once

#include "platform/hostsdk/HostTypes.h"

#include <optional>
#include <string>

// The text of a string object from any module (wide or ANSI representation); nullopt for a null pointer.
// Only the operations every implementation offers are used (GetLengthAndCharSize, CopyTo).
std::optional<std::wstring> ReadHostText(KVT::IKVTString* text);
