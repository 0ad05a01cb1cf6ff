/*
 * Picks the module instance and language for a dialog template and hands the loaded template to
 * the OWL dialog base.
 */
#include "controls/DialogBase.h"

#include "platform/owl/Application.h"
#include "platform/win32/Library.h"

namespace KVT {

// Static because the constructor calls it while the base class is still to be built. Without an
// application object the language is 0, the neutral one.
owl::TDialogRes DialogBase::LoadTemplate(owl::TWindow* parent, int resourceId, owl::TModule* module)
{
    const owl::TApplication* application =
        parent != nullptr ? parent->GetApplication() : owl::GetApplicationObject();
    const LANGID language = application != nullptr ? application->GetLangId() : 0;
    const HINSTANCE instance = module != nullptr ? module->GetHandle() : platform::ThisModuleHandle();
    return owl::TDialogRes(instance, resourceId, language);
}

DialogBase::DialogBase(owl::TWindow* parent, int resourceId, owl::TModule* module)
    : owl::TDialog(parent, LoadTemplate(parent, resourceId, module), module)
{}

} // namespace KVT
