#include "host/framework/FrameworkServices.h"

// Each service is a class of its own in this folder, made here and filed under its HostServiceId. None is
// offered yet: GetObject of a service id answers REGDB_E_CLASSNOTREG.
void AddFrameworkServices(ClassRegistry& /*classes*/) {}
