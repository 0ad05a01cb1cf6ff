// Calculated channels of a data document made by a module's channel calculation class: the host creates
// the calculation for a new channel, gives it its settings (the parameter kind), and the calculation
// has the host evaluate its expression and store the samples (IPlexaChannelContainer::Recompute).
#pragma once

#include "host/recording/DataDocument.h"
#include "platform/hostsdk/HostTypes.h"

#include <cstdint>
#include <string_view>

namespace hostcalc {

class CalculatedChannel {
public:
    // The type id of the registered channel-calculation class (ICalculationClass) named name (its
    // GetNameString), the first registered when name is empty. Throws CalcError when there is none.
    static HostId FindClass(std::wstring_view name = {});

    // Adds to document a channel computed by the calculation class calculationClass for parameterKind,
    // evaluates it in every block and gives it the calculation's title and units. The new channel's
    // index. Throws CalcError naming the step that failed and why (the channel stays, empty).
    static LONG Add(hostrec::DataDocument& document, HostId calculationClass, int32_t parameterKind);
    // As a user adds a computed channel: the class's settings dialog (over no earlier settings, with the
    // host application object application) chooses what it computes, and its answer is applied to the new
    // channel's calculation. The new channel's index; -1, adding nothing, when the dialog was cancelled or
    // refused. Throws CalcError as Add does.
    static LONG AddWithDialog(hostrec::DataDocument& document, HostId calculationClass, IUnknown* application);
};

} // namespace hostcalc
