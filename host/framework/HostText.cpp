/*
 * Copies a host string into a std::wstring. Only a null pointer gives nullopt; a failed call or an
 * empty text gives an empty string.
 */
#include "host/framework/HostText.h"

#include "core/String.h"
#include "platform/win32/CodePage.h"

#include <vector>

std::optional<std::wstring> ReadHostText(KVT::IKVTString* text)
{
    if (text == nullptr)
        return std::nullopt;
    LONG length = 0;
    LONG charSize = 0;
    if (FAILED(text->GetLengthAndCharSize(&length, &charSize)) || length <= 0)
        return std::wstring();
    // One extra character leaves room for a terminator: five wide characters ask for 12 bytes,
    // five ANSI ones for 6.
    const LONG bytes = (length + 1) * (charSize == 1 ? 1 : static_cast<LONG>(sizeof(WCHAR)));
    std::vector<char> buffer(static_cast<size_t>(bytes));
    if (FAILED(text->CopyTo(bytes, buffer.data())))
        return std::wstring();
    if (charSize != 1)
        return std::wstring(reinterpret_cast<const WCHAR*>(buffer.data()), static_cast<size_t>(length));
    std::wstring wide(static_cast<size_t>(length), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, buffer.data(), length, wide.data(), length);
    wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return wide;
}
