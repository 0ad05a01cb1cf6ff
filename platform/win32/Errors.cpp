/*
 * Keeps the error code in a thread_local variable, so one thread's failure cannot overwrite
 * another's.
 */
#include "platform/win32/Errors.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError()
{
    return lastError;
}

void WINAPI SetLastError(DWORD errorCode)
{
    lastError = errorCode;
}
