// Loads the theme library by its bare name as the module does: exit code 0 when it loaded, 3 when it
// was not found. Built into a folder of its own, without the library beside it.
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"

int main()
{
    if (LoadLibraryW(L"uxtheme.dll") != nullptr)
        return 0;
    return GetLastError() == ERROR_MOD_NOT_FOUND ? 3 : 4;
}
