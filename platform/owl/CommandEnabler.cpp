/*
 * The base enabler stores only the enabled state; text and check merely count as handled.
 */
#include "platform/owl/CommandEnabler.h"

namespace owl {

void TCommandEnabler::Enable(bool enable)
{
    enabled_ = enable;
    SetHandled();
}

void TCommandEnabler::SetText(LPCWSTR) { SetHandled(); }

void TCommandEnabler::SetCheck(int) { SetHandled(); }

} // namespace owl
