/*
 * Stores a null name as an empty string, since std::wstring cannot be built from a null pointer.
 */
#include "platform/owl/Module.h"

namespace owl {

TModule::TModule(LPCWSTR name, HINSTANCE instance) : name_(name != nullptr ? name : L""), instance_(instance)
{
}

TModule::~TModule() = default;

void TModule::SetName(LPCWSTR name)
{
    name_ = name != nullptr ? name : L"";
}

} // namespace owl
