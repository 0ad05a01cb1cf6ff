/*
 * Turns an HRESULT into a readable text. HResultMessage sends the code by its bits either to
 * KvtErrorText, which finds a host string id in KvtErrorCodeTable, or to the system, then tidies
 * the ending. An empty text from either source is passed on unchanged.
 */
#include "core/HResultMessage.h"

#include "platform/win32/FormatMessage.h"

namespace {

constexpr uint32_t KvtCodeBits = 0x20008200u;
constexpr WORD FirstKvtCode = 0x8200;

bool IsKvtCode(HRESULT code)
{
    return HRESULT_FACILITY(code) == FACILITY_ITF && (static_cast<uint32_t>(code) & KvtCodeBits) != 0;
}

// The system's text of code, as it stands (ending in CR LF); empty when the system has none.
KVT::String SystemMessage(HRESULT code)
{
    constexpr DWORD maxCharacters = 510;
    wchar_t buffer[maxCharacters + 2] = {};
    // Win32 errors wrapped in an HRESULT are looked up by their low word: 0x80070005 is asked for
    // as 5.
    const DWORD id = HRESULT_FACILITY(code) == FACILITY_WIN32 ? static_cast<DWORD>(HRESULT_CODE(code))
                                                              : static_cast<DWORD>(code);
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, id,
                                        LANG_USER_DEFAULT, buffer, maxCharacters, nullptr);
    return KVT::String(buffer, static_cast<int>(length));
}

} // namespace

KVT::String HResultMessage(HRESULT code)
{
    if (code == STG_E_OLDDLL)
        code = KVT_E_UNKNOWNVERSION;
    KVT::String text = IsKvtCode(code) ? KvtErrorText(code) : SystemMessage(code);

    int length = text.Length();
    if (length > 1) {
        if (text[length - 2] == L'\r' && text[length - 1] == L'\n') {
            text.Erase(2, length - 2);
            length -= 2;
        }
        // A text of just CR LF is empty by now and becomes a lone full stop.
        if (length == 0 || text[length - 1] != L'.')
            text.Append(L'.');
    }
    return text;
}

KVT::String KvtErrorText(HRESULT code)
{
    if (code == HResultValue(0xA004820Fu) || code == KVT_E_MESSAGE || code == HResultValue(0xA0048211u))
        return KVT::String();
    const WORD low = static_cast<WORD>(HRESULT_CODE(code));
    if (!IsKvtCode(code) || low < FirstKvtCode || low >= FirstKvtCode + KvtErrorCodeTable.size())
        return KVT::String();
    // 0x8205 gives index 5 and id 57349; the range check above keeps the index inside the table.
    const UINT id = KvtErrorCodeTable[low - FirstKvtCode];
    if (id == 0)
        return KVT::String();
    return KVT::String(nullptr, id, true);
}
