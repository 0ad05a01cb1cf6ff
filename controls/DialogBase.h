// The base of the module's resource dialogs: the template is loaded in the user-interface language of the
// application.
#pragma once

#include "platform/owl/Dialog.h"

namespace KVT {

// The caller owns the dialog and deletes it once it has run; nothing deletes it behind the caller's back.
class DialogBase : public owl::TDialog {
public:
    // The template resourceId of module's instance (the module's own image when module is null), in the
    // language of the parent's application object (the process's when there is no parent).
    DialogBase(owl::TWindow* parent, int resourceId, owl::TModule* module = nullptr);

    // The template DialogBase loads: from the instance, in the application's language.
    static owl::TDialogRes LoadTemplate(owl::TWindow* parent, int resourceId, owl::TModule* module);
};

} // namespace KVT
