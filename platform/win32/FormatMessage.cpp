/*
 * Looks up a message id in a sorted compile-time table and copies the text into the caller's
 * buffer. FormatMessageW checks flags and buffer, then the language, then the id, then the size,
 * so the first of these to fail decides the error code. Each failure goes through Fail, which sets
 * the thread's last error and returns 0. No text is empty, so a result of 0 cannot be mistaken for
 * a success. The last error is left untouched on success.
 */
#include "platform/win32/FormatMessage.h"

#include "platform/win32/Errors.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// One table row. The text views a string literal, so it needs no freeing, and its size does not
// count a NUL.
struct SystemMessage {
    DWORD id;
    std::wstring_view text;
};

// The system's texts, sorted by id. Win32 error codes first, then HRESULTs.
constexpr std::array kSystemMessages = std::to_array<SystemMessage>({
    {0, L"The operation completed successfully.\r\n"},
    {1, L"Incorrect function.\r\n"},
    {2, L"The system cannot find the file specified.\r\n"},
    {3, L"The system cannot find the path specified.\r\n"},
    {4, L"The system cannot open the file.\r\n"},
    {5, L"Access is denied.\r\n"},
    {6, L"The handle is invalid.\r\n"},
    {8, L"Not enough memory resources are available to process this command.\r\n"},
    {13, L"The data is invalid.\r\n"},
    {14, L"Not enough memory resources are available to complete this operation.\r\n"},
    {29, L"The system cannot write to the specified device.\r\n"},
    {30, L"The system cannot read from the specified device.\r\n"},
    {32, L"The process cannot access the file because it is being used by another process.\r\n"},
    {38, L"Reached the end of the file.\r\n"},
    {39, L"The disk is full.\r\n"},
    {50, L"The request is not supported.\r\n"},
    {80, L"The file exists.\r\n"},
    {87, L"The parameter is incorrect.\r\n"},
    {111, L"The file name is too long.\r\n"},
    {112, L"There is not enough space on the disk.\r\n"},
    {120, L"This function is not supported on this system.\r\n"},
    {122, L"The data area passed to a system call is too small.\r\n"},
    {126, L"The specified module could not be found.\r\n"},
    {127, L"The specified procedure could not be found.\r\n"},
    {183, L"Cannot create a file when that file already exists.\r\n"},
    {317, L"The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {1004, L"Invalid flags.\r\n"},
    {1113, L"No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1400, L"Invalid window handle.\r\n"},
    {1438, L"Invalid message box style.\r\n"},
    {1812, L"The specified image file did not contain a resource section.\r\n"},
    {1813, L"The specified resource type cannot be found in the image file.\r\n"},
    {1814, L"The specified resource name cannot be found in the image file.\r\n"},
    {1815, L"The specified resource language ID cannot be found in the image file.\r\n"},
    {0x80004001u, L"Not implemented\r\n"},
    {0x80004002u, L"No such interface supported\r\n"},
    {0x80004003u, L"Invalid pointer\r\n"},
    {0x80004004u, L"Operation aborted\r\n"},
    {0x80004005u, L"Unspecified error\r\n"},
    {0x8000FFFFu, L"Catastrophic failure\r\n"},
    {0x80020005u, L"Type mismatch.\r\n"},
    {0x80020008u, L"Bad variable type.\r\n"},
    {0x8002000Au, L"Out of present range.\r\n"},
    {0x80030001u, L"Unable to perform requested operation.\r\n"},
    {0x80030002u, L"%1 could not be found.\r\n"},
    {0x80030003u, L"The path %1 could not be found.\r\n"},
    {0x80030005u, L"Access Denied.\r\n"},
    {0x80030006u, L"Attempted an operation on an invalid object.\r\n"},
    {0x80030008u, L"There is insufficient memory available to complete operation.\r\n"},
    {0x80030009u, L"Invalid pointer error.\r\n"},
    {0x8003001Du, L"A disk error occurred during a write operation.\r\n"},
    {0x8003001Eu, L"A disk error occurred during a read operation.\r\n"},
    {0x80030050u, L"%1 already exists.\r\n"},
    {0x80030057u, L"Invalid parameter error.\r\n"},
    {0x80030070u, L"There is insufficient disk space to complete operation.\r\n"},
    {0x800300FFu, L"Invalid flag error.\r\n"},
    {0x80040110u, L"Class does not support aggregation (or class object is remote)\r\n"},
    {0x80040111u, L"ClassFactory cannot supply requested class\r\n"},
    {0x80040154u, L"Class not registered\r\n"},
    {0x800401F0u, L"CoInitialize has not been called.\r\n"},
    {0x800401F3u, L"Invalid class string\r\n"},
    {0x800401FBu, L"Object is not registered\r\n"},
});

// FindMessage searches by halves and would miss entries in an unsorted table, so a new row in the
// wrong place stops the build. The ids compare as unsigned numbers, which puts HRESULTs with the
// top bit set, such as 0x80004001, after 1815.
static_assert(std::is_sorted(kSystemMessages.begin(), kSystemMessages.end(),
                             [](const SystemMessage& a, const SystemMessage& b) { return a.id < b.id; }));

const SystemMessage* FindMessage(DWORD id)
{
    // Finds the first entry whose id is not below the one sought, which need not be a match. Id 7
    // lands on the entry for 8 and gives null, and an id above the last entry gives end(), which
    // must not be read.
    const auto it = std::lower_bound(kSystemMessages.begin(), kSystemMessages.end(), id,
                                     [](const SystemMessage& m, DWORD value) { return m.id < value; });
    return it != kSystemMessages.end() && it->id == id ? &*it : nullptr;
}

// The texts are English: the neutral and default languages and English of any country find them.
bool IsAvailableLanguage(DWORD languageId)
{
    // The two default ids carry no primary language of their own, so they are tested by name.
    // PRIMARYLANGID keeps the low ten bits: 0x0409 gives 0x09, English, while 0x0407 gives 0x07
    // and is refused. The range test comes first because the mask would drop higher bits and take
    // 0x10409 for English.
    return languageId == 0 || languageId == LANG_USER_DEFAULT || languageId == LANG_SYSTEM_DEFAULT ||
           (languageId <= 0xFFFF && PRIMARYLANGID(languageId) == LANG_ENGLISH);
}

// Sets the error and gives the 0 to return, so that a failed check is a single statement.
DWORD Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

} // namespace

DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD languageId, LPWSTR buffer,
                            DWORD size, va_list* /*args*/)
{
    // The three flags make 0x3200. Flags 0x1200 pass, while 0x1300 leaves 0x0100,
    // FORMAT_MESSAGE_ALLOCATE_BUFFER, and is refused: with that flag buffer would be the address
    // of a pointer, not room for text. A line width in the low byte is refused as well.
    constexpr DWORD allowed = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY;
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~allowed) != 0 || buffer == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsAvailableLanguage(languageId))
        return Fail(ERROR_RESOURCE_LANG_NOT_FOUND);

    // The full id is tried first, so an HRESULT with its own text keeps it. 0x80070005 has none,
    // but it is a failure of facility 7, so its code 5 finds "Access is denied." 0x80030005 is
    // found directly as "Access Denied." A success value such as 0x00070005 is not reduced to its
    // code and ends in ERROR_MR_MID_NOT_FOUND.
    const SystemMessage* message = FindMessage(messageId);
    if (message == nullptr && HRESULT_FACILITY(messageId) == FACILITY_WIN32 && FAILED(messageId))
        message = FindMessage(HRESULT_CODE(messageId));
    if (message == nullptr)
        return Fail(ERROR_MR_MID_NOT_FOUND);

    const std::wstring_view text = message->text;
    // An equal size fails too, as the NUL needs a place. "Access is denied." with its line end has
    // 19 characters, so size 20 is enough and 19 is not. With size 0 not even the NUL may be
    // written.
    if (size <= text.size()) {
        if (size > 0)
            buffer[0] = L'\0';
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(text.begin(), text.end(), buffer);
    // The copied view holds no terminator, so it is added here; the size test above left room for
    // it.
    buffer[text.size()] = L'\0';
    return static_cast<DWORD>(text.size());
}
