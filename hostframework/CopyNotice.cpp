/*
 * Looks the service up anew on each call and ignores BeforeCopy's result.
 */
#include "hostframework/CopyNotice.h"

#include "hostframework/HostServices.h"

void NotifyHostOfCopy()
{
    if (ICopyHostService* copy = GetCopyHostService())
        copy->BeforeCopy(0);
}
