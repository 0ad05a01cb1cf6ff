// The module's OWL module object: made for the module's instance handle when the library is attached and
// deleted when it is detached. Resource loads and dialogs that go through OWL reach the module's resources
// through it.
#pragma once

#include "platform/owl/Module.h"

// The module object; null before process attach and after process detach.
owl::TModule* GetModuleObject() noexcept;

namespace ModuleEntry {

// Process attach and detach of the module with this instance handle. Attach makes the module object
// (replacing one made before), detach deletes it.
void MakeModuleObject(HINSTANCE instance);
void DeleteModuleObject() noexcept;

} // namespace ModuleEntry
