// The host of the whole test program: started once, with the built module loaded as the host loads it
// (accessor caches outlive a host, so neither is restarted between tests).
#pragma once

#include "platform/win32/MessageBox.h"
#include "platform/win32/WinTypes.h"

#include <vector>

// The loaded module (null when it could not be loaded) and the message boxes shown while it was loaded.
HMODULE LoadedModule();
const std::vector<platform::MessageBoxRequest>& MessageBoxesAtLoad();
