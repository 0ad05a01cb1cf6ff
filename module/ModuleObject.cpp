/*
 * Keeps the one owl::TModule in a function-local static owner, built on first use, so that attach,
 * detach and readers share it whatever the order of static initialisation.
 */
#include "module/ModuleObject.h"

#include <memory>

namespace {

std::unique_ptr<owl::TModule>& ModuleObjectHolder() noexcept
{
    static std::unique_ptr<owl::TModule> module;
    return module;
}

} // namespace

owl::TModule* GetModuleObject() noexcept
{
    return ModuleObjectHolder().get();
}

namespace ModuleEntry {

void MakeModuleObject(HINSTANCE instance)
{
    ModuleObjectHolder() = std::make_unique<owl::TModule>(L"Cardivue", instance);
}

void DeleteModuleObject() noexcept
{
    ModuleObjectHolder().reset();
}

} // namespace ModuleEntry
