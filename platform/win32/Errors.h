// The calling thread's last-error code, as set by the platform functions that fail.
#pragma once

#include "platform/win32/WinTypes.h"

// The last error code set on the calling thread (ERROR_SUCCESS on a new thread).
DWORD WINAPI GetLastError();
// Sets the calling thread's last error code.
void WINAPI SetLastError(DWORD errorCode);
