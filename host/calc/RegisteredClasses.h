// The class objects registered in the framework's class registry, listed through the framework library's
// HfwClassRegistryIds export (IClassRegistry itself cannot be listed).
#pragma once

#include "core/COMPtr.h"
#include "platform/hostsdk/Framework.h"

#include <vector>

namespace hostcalc {

class RegisteredClasses {
public:
    // The framework's class registry. Throws CalcError when no framework runs.
    static KVT::COMPtr<IClassRegistry> Registry();
    // The type ids registered now, ascending. Throws CalcError when the framework library cannot list them.
    static std::vector<HostId> Ids(IClassRegistry* registry);
};

} // namespace hostcalc
