#include "platform/win32/ScrollBarInternal.h"

// The window classes every program finds registered, in a fixed order; later control classes join here.
void platform::detail::RegisterSystemClasses()
{
    static const bool registered = [] {
        RegisterScrollBarClass();
        return true;
    }();
    (void)registered;
}
