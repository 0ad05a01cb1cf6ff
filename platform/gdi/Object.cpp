/*
 * Deletes regions and brushes: it asks the handle table for the object's kind, then removes it
 * from that kind's table, except a stock brush, which stays though the call succeeds.
 */
#include "platform/gdi/Object.h"

#include "platform/gdi/ObjectInternal.h"
#include "platform/win32/Errors.h"

using namespace platform::detail;

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    HandleKind kind{};
    if (Handles::KindOf(object, kind)) {
        if (kind == HandleKind::Region) {
            RegionHandles::Remove(object);
            return TRUE;
        }
        if (kind == HandleKind::Brush) {
            if (!BrushHandles::Find(object)->stock)
                BrushHandles::Remove(object);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
