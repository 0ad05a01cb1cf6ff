/*
 * Checks how FormatMessageW turns system error codes and HRESULTs into text. Format wraps the call
 * for most tests: it prepares a marked buffer, clears the last error and returns either the text
 * or a failure marker with the error. A parameterized test runs through a table of ids and their
 * exact texts, while the other tests cover languages, unknown ids, buffer sizes and refused flags.
 * Two cases need a buffer that Format doesn't offer and call FormatMessageW directly.
 */
#include "platform/win32/Errors.h"
#include "platform/win32/FormatMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>

namespace {

// Without FORMAT_MESSAGE_IGNORE_INSERTS a text with %1 would need arguments, and the calls here
// pass none.
constexpr DWORD kSystemFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// Formats into a buffer of the given size; returns the text, or "<failed>" with *error set.
std::wstring Format(DWORD id, DWORD language = 0x0400, DWORD size = 512, DWORD flags = kSystemFlags,
                    DWORD* error = nullptr)
{
    // The # filling makes a missing terminator visible, as an untouched character is not null. The
    // extra character keeps buffer[n] in range even if n were equal to size.
    std::wstring buffer(size + 1, L'#');
    // Cleared so that an error seen afterwards comes from this call and not from an earlier one.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = FormatMessageW(flags, nullptr, id, language, buffer.data(), size, nullptr);
    // Read before anything else can change the thread's last error.
    if (error != nullptr)
        *error = GetLastError();
    if (n == 0)
        return L"<failed>";
    // The returned count leaves out the terminating null, so that null must stand exactly at n.
    EXPECT_EQ(L'\0', buffer[n]);
    return buffer.substr(0, n);
}

struct TextCase {
    uint32_t id;
    const wchar_t* text;
};

// GoogleTest finds this overload by its argument type and prints the id in hex for a failing case,
// instead of the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << std::hex << c.id; }

// The last group repeats texts from the first: in 0x80070005 the low word is 5, which is
// ERROR_ACCESS_DENIED, so both ids must give the same text.
const TextCase kTexts[] = {
    {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, L"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, L"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory resources are available to process this command.\r\n"},
    {ERROR_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation.\r\n"},
    {ERROR_INVALID_PARAMETER, L"The parameter is incorrect.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small.\r\n"},
    {ERROR_MOD_NOT_FOUND, L"The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, L"The specified procedure could not be found.\r\n"},
    {0x80004001u, L"Not implemented\r\n"},
    {0x80004002u, L"No such interface supported\r\n"},
    {0x80004003u, L"Invalid pointer\r\n"},
    {0x80004004u, L"Operation aborted\r\n"},
    {0x80004005u, L"Unspecified error\r\n"},
    {0x8000FFFFu, L"Catastrophic failure\r\n"},
    {0x80040154u, L"Class not registered\r\n"},
    {0x80030002u, L"%1 could not be found.\r\n"}, // inserts stay as they are
    {0x80030005u, L"Access Denied.\r\n"},
    {0x80030008u, L"There is insufficient memory available to complete operation.\r\n"},
    {0x8003001Du, L"A disk error occurred during a write operation.\r\n"},
    {0x8003001Eu, L"A disk error occurred during a read operation.\r\n"},
    {0x80030070u, L"There is insufficient disk space to complete operation.\r\n"},
    // HRESULTs of Win32 codes read as their code.
    {0x80070005u, L"Access is denied.\r\n"},
    {0x8007007Eu, L"The specified module could not be found.\r\n"},
    {0x80070057u, L"The parameter is incorrect.\r\n"},
};

class FormatMessageTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FormatMessageTextTest, CopiesTheSystemTextAndReturnsItsLength)
{
    // Format cuts the buffer at the returned length, so this compares the length as well as the
    // characters, with the closing line break included.
    EXPECT_EQ(GetParam().text, Format(GetParam().id));
}

// Test names must be unique and may hold only letters, digits and underscores, so the id is added
// in decimal: 0x80004005 becomes Id2147500037.
INSTANTIATE_TEST_SUITE_P(Ids, FormatMessageTextTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

TEST(FormatMessageTest, NeutralDefaultAndEnglishLanguagesFindTheText)
{
    for (DWORD language : {0x0000u, 0x0400u, 0x0800u, 0x0409u, 0x0809u})
        EXPECT_EQ(L"Access is denied.\r\n", Format(ERROR_ACCESS_DENIED, language)) << language;

    DWORD error = 0;
    // The id is known and only the language isn't, so the error must differ from the one for an
    // unknown id.
    EXPECT_EQ(L"<failed>", Format(ERROR_ACCESS_DENIED, 0x0407, 512, kSystemFlags, &error));
    EXPECT_EQ(ERROR_RESOURCE_LANG_NOT_FOUND, error);
}

TEST(FormatMessageTest, UnknownIdsFailWithMessageNotFound)
{
    // 0x8007FFF0 wraps the code 0xFFF0, which has no text itself. 0x00070005 has the low word of
    // "Access is denied" but lacks the top bit of 0x80070005, so it must not be read as code 5.
    for (DWORD id : {0x0000FFF0u, 0x80041234u, 0x8007FFF0u, 0x00070005u, 0xA0048203u}) {
        DWORD error = 0;
        EXPECT_EQ(L"<failed>", Format(id, 0, 512, kSystemFlags, &error)) << std::hex << id;
        EXPECT_EQ(ERROR_MR_MID_NOT_FOUND, error) << std::hex << id;
    }
}

TEST(FormatMessageTest, BufferMustHoldTheTextAndItsNul)
{
    const std::wstring text = L"Access is denied.\r\n";
    // The text has 19 characters with its line break, so 20 is the smallest size that works.
    const DWORD exact = static_cast<DWORD>(text.size() + 1);
    EXPECT_EQ(text, Format(ERROR_ACCESS_DENIED, 0, exact));

    wchar_t shortBuffer[32];
    std::fill(std::begin(shortBuffer), std::end(shortBuffer), L'#');
    SetLastError(ERROR_SUCCESS);
    // A size of 19 holds the characters but not the null, and must fail. The array is larger than
    // the size passed, so the refusal comes from the argument.
    EXPECT_EQ(0u, FormatMessageW(kSystemFlags, nullptr, ERROR_ACCESS_DENIED, 0, shortBuffer, exact - 1, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    // The filling was #, so a null here shows that a failed call leaves an empty string and no
    // partial text.
    EXPECT_EQ(L'\0', shortBuffer[0]);
}

TEST(FormatMessageTest, UnsupportedRequestsAreInvalidParameters)
{
    // Id, language and size are valid in each of these calls, so the flags alone cause the
    // refusal. A line width is given in the low byte of the flags.
    const DWORD refused[] = {
        FORMAT_MESSAGE_IGNORE_INSERTS,                          // not from the system
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS,
        kSystemFlags | FORMAT_MESSAGE_FROM_HMODULE,
        kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        kSystemFlags | 80,                                      // line width
    };
    for (DWORD flags : refused) {
        DWORD error = 0;
        EXPECT_EQ(L"<failed>", Format(ERROR_ACCESS_DENIED, 0, 512, flags, &error)) << std::hex << flags;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, error) << std::hex << flags;
    }

    // Format supplies a buffer of its own, so the null buffer needs a direct call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(0u, FormatMessageW(kSystemFlags, nullptr, ERROR_ACCESS_DENIED, 0, nullptr, 512, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

} // namespace
