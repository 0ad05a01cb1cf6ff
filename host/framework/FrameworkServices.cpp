#include "host/framework/FrameworkServices.h"

#include "host/framework/MessageCreator.h"
#include "platform/hostsdk/Services.h"

// Each service is a class of its own in this folder, made here and filed under its HostServiceId for the
// library's life.
void AddFrameworkServices(ClassRegistry& classes)
{
    classes.AddService(HostServiceId::MessageCreator, new MessageCreator);
}
