// The mapping record the graph library shares with the host's axis scales.
#pragma once

#include "platform/hostsdk/AxisScale.h"

namespace MGraph1 {
using ::AxisTransform;
} // namespace MGraph1
