// The services that the framework offers by fixed host id (HostServiceId) through its class registry.
#pragma once

#include "host/framework/ClassRegistry.h"

// Files every service the framework has into classes; called once when the framework object is made.
void AddFrameworkServices(ClassRegistry& classes);
