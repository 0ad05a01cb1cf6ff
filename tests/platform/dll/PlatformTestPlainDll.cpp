// A library without an entry point of its own that depends on PlatformTestDll, whose DllMain it
// must not be mistaken to have.
#include "platform/win32/WinTypes.h"

extern "C" int PlatformTestDllAnswer();

extern "C" __attribute__((visibility("default"))) int PlatformTestPlainAnswer()
{
    return PlatformTestDllAnswer() + 1;
}
