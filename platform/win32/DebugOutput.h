// Debug text for a debugger. Headless there is none: the text goes to a sink the host or a test installs,
// and without one to stderr when CARDIVUE_DEBUG_OUTPUT is set in the environment; otherwise it is dropped.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>

void WINAPI OutputDebugStringW(LPCWSTR text);
void WINAPI OutputDebugStringA(LPCSTR text);

namespace platform {

using DebugOutputSink = std::function<void(const std::wstring& text)>;

// Installs sink (an empty one removes it) and answers the previous one.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

} // namespace platform
