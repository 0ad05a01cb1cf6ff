#include "platform/ctl/ControlsInternal.h"
#include "platform/win32/ScrollBarInternal.h"

// The window classes every program finds registered, in a fixed order; the standard controls follow the scroll bar.
void platform::detail::RegisterSystemClasses()
{
    static const bool registered = [] {
        RegisterScrollBarClass();
        RegisterButtonClass();
        RegisterStaticClass();
        RegisterEditClass();
        RegisterComboBoxClass();
        RegisterTooltipClass();
        return true;
    }();
    (void)registered;
}
