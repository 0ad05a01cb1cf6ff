// cardivue: the stand-in host's command-line program.
#include "core/String.h"
#include "host/app/HostStartup.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr UINT kModuleNameId = 158;

// The folder of this executable, with a trailing separator; modules are loaded from there.
std::wstring ProgramFolder()
{
    wchar_t path[4096];
    DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    std::wstring p(path, n < 4096 ? n : 0);
    return p.substr(0, p.find_last_of(L'/') + 1);
}

void Usage(FILE* out)
{
    std::fputs("usage: cardivue [--help]\n"
               "Starts the host, loads the Cardivue module from the program's folder and reports its name.\n",
               out);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage(stdout);
            return 0;
        }
        std::fprintf(stderr, "cardivue: unknown option '%s'\n", argv[i]);
        Usage(stderr);
        return 2;
    }

    // The host registers its services before it loads any module.
    HRESULT hr = StartHost();
    if (FAILED(hr)) {
        std::fprintf(stderr, "cardivue: the host framework could not be started (0x%08X)\n",
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::wstring path = ProgramFolder() + L"Cardivue.zfwext";
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) {
        std::fprintf(stderr, "cardivue: cannot load %s (error %u)\n", platform::WideToUtf8(path).c_str(),
                     static_cast<unsigned>(GetLastError()));
        StopHost();
        return 1;
    }
    KVT::String name(module, kModuleNameId, true);
    std::printf("Loaded module %s from %s\n", platform::WideToUtf8(name.c_str()).c_str(), platform::WideToUtf8(path).c_str());
    // The host goes first: it releases what the module registered while the module is still loaded.
    StopHost();
    FreeLibrary(module);
    return 0;
}
