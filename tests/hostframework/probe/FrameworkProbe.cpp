// Starts the host framework the way the module does, in a process where nobody registered it, and prints
// what happened, one fact a line. The tests run copies of it from folders of their making.
//
//   registry: <first accessor call> <second accessor call>   "yes" or "null" each
//   ensure: ok | XHResult <hex> | XKVT <hex>                  a direct EnsureHostFramework afterwards
//   id: <hex> | XKVT <hex>                                    GetHostClassSetId
//   framework: <path of the loaded Hfw.dll> | none
//   ole: <outstanding OleInitialize calls>
//   box: <owner> | <caption> | <text>                        each message box, in order
#include "core/XKVT.h"
#include "hostframework/HostFramework.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "hostframework/XHResult.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

} // namespace

int main()
{
    std::vector<platform::MessageBoxRequest> boxes;
    platform::SetMessageBoxResponder([&boxes](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });

    const bool first = GetIdRegistry() != nullptr;
    const bool second = GetIdRegistry() != nullptr;
    std::printf("registry: %s %s\n", first ? "yes" : "null", second ? "yes" : "null");

    std::string ensure = "ok";
    try {
        EnsureHostFramework();
    } catch (const XHResult& e) {
        ensure = "XHResult " + Hex(static_cast<uint32_t>(e.Code()));
    } catch (const XKVT& e) {
        ensure = "XKVT " + Hex(static_cast<uint32_t>(e.Code()));
    }
    std::printf("ensure: %s\n", ensure.c_str());

    std::string id;
    try {
        id = Hex(GetHostClassSetId());
    } catch (const XKVT& e) {
        id = "XKVT " + Hex(static_cast<uint32_t>(e.Code()));
    }
    std::printf("id: %s\n", id.c_str());

    std::string framework = "none";
    if (HMODULE library = GetModuleHandleW(L"Hfw.dll"); library != nullptr) {
        wchar_t path[4096];
        const DWORD n = GetModuleFileNameW(library, path, 4096);
        framework = Utf8(std::wstring(path, n));
    }
    std::printf("framework: %s\n", framework.c_str());
    std::printf("ole: %u\n", static_cast<unsigned>(OleInitializeCount()));

    for (const platform::MessageBoxRequest& box : boxes)
        std::printf("box: %s | %s | %s\n", box.owner == nullptr ? "none" : "window", Utf8(box.caption).c_str(),
                    Utf8(box.text).c_str());
    platform::SetMessageBoxResponder({});
    return 0;
}
