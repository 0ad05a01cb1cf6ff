// Where a numeric edit reports an invalid value instead of a message box: a small message beside the control
// (the info icon is one).
#pragma once

#include "core/String.h"

namespace KVTControls {

class ErrorProvider {
public:
    // The icon of an error message.
    static constexpr int WarningIcon = 2;

    virtual ~ErrorProvider() = default;
    // Shows (show true) the message with its title and icon, or hides it (empty texts, show false).
    virtual void SetMessage(const KVT::String& title, int icon, bool show, const KVT::String& text) = 0;
};

} // namespace KVTControls
