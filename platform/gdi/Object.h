// GDI objects in general: what every kind of object answers to.
#pragma once

#include "platform/win32/WinTypes.h"

// Deletes a GDI object: a region, or a brush that is no system-colour brush (those stay and the call
// succeeds). FALSE with ERROR_INVALID_HANDLE for anything else.
BOOL WINAPI DeleteObject(HGDIOBJ object);
