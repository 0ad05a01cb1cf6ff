/*
 * Checks the conversions between 8-bit text and wide strings for Windows-1252 and UTF-8, and the
 * ANSI code page settings that CP_ACP and CP_THREAD_ACP resolve to. Table rows feed parameterised
 * tests, which convert through Decode and Encode: a size query first, then a second call with a
 * buffer of exactly that size. Failures are judged by a return of 0 together with the last error,
 * so the fixture clears that error before a test runs. The process and thread code pages are
 * shared state, which the fixture checks on entry and resets on exit. The tables assume a wchar_t
 * wide enough for a whole code point, not a UTF-16 unit.
 */
#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// U+FFFD, the character that decoding puts in place of ill-formed input.
constexpr wchar_t kFFFD = 0xFFFD;

// Converts with an explicit length through the size query and a buffer of exactly that size.
std::wstring Decode(UINT cp, DWORD flags, const std::string& bytes, int* result = nullptr)
{
    // The length is passed explicitly, so a NUL inside the bytes is ordinary data and no
    // terminator is added to the count.
    const int cb = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(cp, flags, bytes.data(), cb, nullptr, 0);
    // Stored before the early return, so a caller can tell a failed conversion (0) from one that
    // produced text.
    if (result != nullptr)
        *result = needed;
    // Stopping here leaves the last error as the size query set it, which the strict checks read
    // afterwards.
    if (needed <= 0)
        return L"<failed>";
    // The buffer has no spare room, so a size query that reports too little makes the second call
    // fail. The filler shows up in the comparison if fewer characters are written than promised.
    std::wstring out(static_cast<size_t>(needed), L'#');
    EXPECT_EQ(needed, MultiByteToWideChar(cp, flags, bytes.data(), cb, out.data(), needed));
    return out;
}

// Works in the same two steps as Decode. The default character and the flag go to both calls, and
// both must stay null for CP_UTF8, which refuses either one with ERROR_INVALID_PARAMETER, as the
// bad call table shows.
std::string Encode(UINT cp, DWORD flags, const std::wstring& text, BOOL* usedDefault = nullptr,
                   LPCSTR defaultChar = nullptr, int* result = nullptr)
{
    const int cch = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(cp, flags, text.data(), cch, nullptr, 0, defaultChar, usedDefault);
    if (result != nullptr)
        *result = needed;
    if (needed <= 0)
        return "<failed>";
    std::string out(static_cast<size_t>(needed), '#');
    EXPECT_EQ(needed, WideCharToMultiByte(cp, flags, text.data(), cch, out.data(), needed, defaultChar, usedDefault));
    return out;
}

// Every conversion test starts from the default code pages and leaves them so.
class CodePageTest : public ::testing::Test {
protected:
    // The asserts stop a test at once if an earlier one left another code page behind. Clearing
    // the last error means that a code seen later was set during the test itself.
    void SetUp() override
    {
        ASSERT_EQ(1252u, GetACP());
        ASSERT_EQ(1252u, platform::GetThreadAnsiCodePage());
        SetLastError(ERROR_SUCCESS);
    }
    // Zero removes the thread's own code page, so it follows the process again. Setting 1252 there
    // instead would pin the thread and hide later changes of the process setting.
    void TearDown() override
    {
        platform::SetProcessAnsiCodePage(1252);
        platform::SetThreadAnsiCodePage(0);
    }
};

// ---- 8-bit to wide ------------------------------------------------------------------------------------------

struct DecodeCase {
    // Also becomes the last part of the test's name, so it must be unique within its table and
    // hold only letters, digits and underscores.
    const char* name;
    UINT cp;
    std::string bytes;
    std::wstring expected;
    bool wellFormed; // also converts with MB_ERR_INVALID_CHARS
};

// GoogleTest finds this by argument type and uses it to describe the parameter; the short name
// keeps unprintable bytes out of the report.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// The number of replacements follows one rule: a sequence that starts correctly and is cut short
// gives one U+FFFD, while a byte that cannot continue its lead leaves each byte to be judged
// alone. So F0 9F 98 before x gives one, but C0 AF E0 80 AF gives five and ED A0 80 gives three.
// The five bytes that Windows-1252 leaves undefined map to the control characters of the same
// value and count as well formed. Literals such as "a\x80" "b" are split because the hex escape
// would otherwise take in the b.
const DecodeCase kDecodeCases[] = {
    {"Ascii1252", 1252, "Heart rate", L"Heart rate", true},
    {"Latin1Range1252", 1252, "\xA0\xB5\xE9\xFF", L"\u00A0\u00B5\u00E9\u00FF", true},
    {"SpecialBlock1252", 1252, "\x80\x82\x83\x84\x85\x89\x8A\x8C\x91\x92\x93\x94\x96\x97\x99\x9C\x9F",
     L"\u20AC\u201A\u0192\u201E\u2026\u2030\u0160\u0152\u2018\u2019\u201C\u201D\u2013\u2014\u2122\u0153\u0178", true},
    {"UndefinedBytes1252", 1252, "\x81\x8D\x8F\x90\x9D", L"\u0081\u008D\u008F\u0090\u009D", true},
    {"EmbeddedNul1252", 1252, std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
    {"AnsiIs1252", CP_ACP, "\x80\xE9", L"\u20AC\u00E9", true},
    {"ThreadAnsiIs1252", CP_THREAD_ACP, "\x80\xE9", L"\u20AC\u00E9", true},
    {"Utf8MultiByte", CP_UTF8, "\x41\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", L"A\u00E9\u20AC\U0001F600", true},
    {"Utf8Limits", CP_UTF8, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     L"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF", true},
    {"Utf8ByteOrderMarkKept", CP_UTF8, "\xEF\xBB\xBFx", L"\uFEFFx", true},
    {"Utf8StrayContinuation", CP_UTF8, "a\x80" "b", std::wstring{L'a', kFFFD, L'b'}, false},
    {"Utf8TruncatedAtEnd", CP_UTF8, "a\xE2\x82", std::wstring{L'a', kFFFD}, false},
    {"Utf8TruncatedBeforeAscii", CP_UTF8, "\xF0\x9F\x98x", std::wstring{kFFFD, L'x'}, false},
    {"Utf8Overlong", CP_UTF8, "\xC0\xAF\xE0\x80\xAF", std::wstring(5, kFFFD), false},
    {"Utf8EncodedSurrogate", CP_UTF8, "\xED\xA0\x80", std::wstring(3, kFFFD), false},
    {"Utf8AboveMaximum", CP_UTF8, "\xF4\x90\x80\x80", std::wstring(4, kFFFD), false},
    {"Utf8InvalidLeadBytes", CP_UTF8, "\xF5\xFE\xFF", std::wstring(3, kFFFD), false},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class CodePageDecodeTest : public CodePageTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(CodePageDecodeTest, ConvertsAndReplacesIllFormedInput)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(c.expected, Decode(c.cp, 0, c.bytes));

    // Starts at -1, a value that is neither success nor the expected failure, so the 0 checked
    // below must come from the conversion.
    int result = -1;
    const std::wstring strict = Decode(c.cp, MB_ERR_INVALID_CHARS, c.bytes, &result);
    if (c.wellFormed) {
        EXPECT_EQ(c.expected, strict);
    } else {
        EXPECT_EQ(0, result);
        EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
        // A real buffer fails the same way and reports the same error.
        wchar_t buffer[32];
        // Without this reset the check below would pass on the error left by the size query.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(0, MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                         buffer, 32));
        EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    }
}

// Names each test after its row, as in
// Cases/CodePageDecodeTest.ConvertsAndReplacesIllFormedInput/Ascii1252, instead of by its index.
INSTANTIATE_TEST_SUITE_P(Cases, CodePageDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- wide to 8-bit ------------------------------------------------------------------------------------------

struct EncodeCase {
    const char* name;
    UINT cp;
    std::wstring text;
    std::string expected;
    bool lossless; // 1252: no default char used; UTF-8: converts with WC_ERR_INVALID_CHARS
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

const EncodeCase kEncodeCases[] = {
    {"SpecialBlock1252", 1252, L"\u20AC\u2026\u201C\u201D\u2122\u0178", "\x80\x85\x93\x94\x99\x9F", true},
    {"UndefinedBytes1252", 1252, L"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", true},
    {"Latin1Range1252", 1252, L"\u00E9\u00FF", "\xE9\xFF", true},
    {"UnmappableBecomesQuestionMark1252", 1252, L"a\u0100\u0080\U0001F600z", "a???z", false},
    {"Utf8MultiByte", CP_UTF8, L"A\u00E9\u20AC\U0001F600", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
    {"Utf8LoneSurrogate", CP_UTF8, std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}, "a\xEF\xBF\xBD" "b", false},
    {"Utf8PairOfSurrogateValues", CP_UTF8, std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
     "\xEF\xBF\xBD\xEF\xBF\xBD", false},
    {"Utf8AboveMaximum", CP_UTF8, std::wstring{static_cast<wchar_t>(0x110000)}, "\xEF\xBF\xBD", false},
};

class CodePageEncodeTest : public CodePageTest, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(CodePageEncodeTest, ConvertsAndReplacesUnmappableCharacters)
{
    const EncodeCase& c = GetParam();
    // The two code pages report loss differently, so they need separate checks: UTF-8 has a strict
    // flag but refuses the used-default pointer, while 1252 takes the pointer but refuses
    // WC_ERR_INVALID_CHARS.
    if (c.cp == CP_UTF8) {
        EXPECT_EQ(c.expected, Encode(c.cp, 0, c.text));
        int result = -1;
        const std::string strict = Encode(c.cp, WC_ERR_INVALID_CHARS, c.text, nullptr, nullptr, &result);
        if (c.lossless) {
            EXPECT_EQ(c.expected, strict);
        } else {
            EXPECT_EQ(0, result);
            EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
        }
    } else {
        BOOL usedDefault = c.lossless; // must be overwritten either way
        EXPECT_EQ(c.expected, Encode(c.cp, 0, c.text, &usedDefault));
        EXPECT_EQ(c.lossless ? FALSE : TRUE, usedDefault);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePageEncodeTest, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodePageTest, CallerDefaultCharReplacesUnmappableCharacters)
{
    BOOL usedDefault = FALSE;
    // U+4E00 has no byte in 1252. The flag must report the substitution even though the caller
    // chose the replacement.
    EXPECT_EQ("x*y", Encode(1252, 0, L"x\u4E00y", &usedDefault, "*"));
    EXPECT_EQ(TRUE, usedDefault);
}

// ---- round trips ---------------------------------------------------------------------------------------------

TEST_F(CodePageTest, EveryWindows1252ByteRoundTrips)
{
    // Holds the 255 values from 1 to 255. The strict flag must not refuse the undefined ones, or
    // the round trip would break at 0x81.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::wstring wide = Decode(1252, MB_ERR_INVALID_CHARS, all);
    ASSERT_EQ(all.size(), wide.size());
    // Starts as TRUE so that FALSE at the end shows the conversion cleared it.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(all, Encode(1252, 0, wide, &usedDefault));
    EXPECT_EQ(FALSE, usedDefault);
}

TEST_F(CodePageTest, Utf8RoundTripsEveryEncodingLength)
{
    // Takes the first and last code points of the encoding lengths, and steps over the surrogates
    // from U+D7FF to U+E000. The lengths are two of one byte, two of two, five of three and two of
    // four, 29 bytes in all.
    const std::wstring text = L"\u0001\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF\U00010000\U0010FFFF";
    const std::string bytes = Encode(CP_UTF8, WC_ERR_INVALID_CHARS, text);
    EXPECT_EQ(1u + 1 + 2 + 2 + 3 + 3 + 3 + 3 + 3 + 4 + 4, bytes.size());
    EXPECT_EQ(text, Decode(CP_UTF8, MB_ERR_INVALID_CHARS, bytes));
}

// ---- calling rules -------------------------------------------------------------------------------------------

TEST_F(CodePageTest, MinusOneLengthConvertsAndCountsTheNul)
{
    // A length of -1 means to read up to the NUL and convert it too: a, b, the euro sign and the
    // NUL make 4.
    EXPECT_EQ(4, MultiByteToWideChar(1252, 0, "ab\x80", -1, nullptr, 0));
    wchar_t wide[8];
    // The filler makes an overrun visible: after four characters are written, the fifth must still
    // be untouched although the buffer has room for it.
    std::fill(std::begin(wide), std::end(wide), L'#');
    ASSERT_EQ(4, MultiByteToWideChar(1252, 0, "ab\x80", -1, wide, 8));
    // The explicit 4 takes in the literal's own terminator, so the converted NUL is compared as
    // well.
    EXPECT_EQ(std::wstring(L"ab\u20AC", 4), std::wstring(wide, 4));
    EXPECT_EQ(L'#', wide[4]);

    // One byte for a, three for the euro sign and one for the NUL make 5.
    EXPECT_EQ(5, WideCharToMultiByte(CP_UTF8, 0, L"a\u20AC", -1, nullptr, 0, nullptr, nullptr));
    char narrow[8];
    ASSERT_EQ(5, WideCharToMultiByte(CP_UTF8, 0, L"a\u20AC", -1, narrow, 8, nullptr, nullptr));
    EXPECT_EQ(std::string("a\xE2\x82\xAC", 5), std::string(narrow, 5));
}

TEST_F(CodePageTest, ExactBufferSucceedsAndOneShortFails)
{
    wchar_t wide[3] = {L'#', L'#', L'#'};
    // The four bytes hold three characters, as C3 A9 is a single one. With room for only two the
    // answer is 0, not the number that would have fitted.
    EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9xy", 4, wide, 3));
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9xy", 4, wide, 2));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "abc", -1, wide, 3)); // the NUL does not fit
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());

    char narrow[4];
    EXPECT_EQ(4, WideCharToMultiByte(CP_UTF8, 0, L"a\u20AC", 2, narrow, 4, nullptr, nullptr));
    // The call before succeeded, so the error from the 1252 case is wiped here to make sure the
    // next failure sets its own.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, L"a\u20AC", 2, narrow, 3, nullptr, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    BOOL usedDefault = FALSE;
    // The unmappable fourth character still needs a byte for its replacement, so three bytes are
    // one too few.
    EXPECT_EQ(0, WideCharToMultiByte(1252, 0, L"abc\u0100", 4, narrow, 3, nullptr, &usedDefault));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

struct BadCall {
    const char* name;
    // Kept as a callable so that the call runs inside the test, after the fixture has cleared the
    // last error, and not while the table is built.
    std::function<int()> call;
    DWORD error;
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.name; }

std::vector<BadCall> BadCalls()
{
    // Static because the lambdas run long after this function has returned; it also lets them use
    // the buffers without a capture.
    static wchar_t wide[8];
    static char narrow[8];
    static BOOL used;
    // Each row spoils one thing in an otherwise valid call, so the expected error can be pinned to
    // it. A flag that does not suit the code page gives ERROR_INVALID_FLAGS, while a default
    // character or used-default pointer passed with UTF-8 gives ERROR_INVALID_PARAMETER.
    return {
        {"MbNullSource", [] { return MultiByteToWideChar(1252, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"MbZeroLength", [] { return MultiByteToWideChar(1252, 0, "abc", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"MbLengthBelowMinusOne", [] { return MultiByteToWideChar(1252, 0, "abc", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"MbNegativeSize", [] { return MultiByteToWideChar(1252, 0, "abc", 3, wide, -1); }, ERROR_INVALID_PARAMETER},
        {"MbNullBufferWithSize", [] { return MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 8); }, ERROR_INVALID_PARAMETER},
        {"MbUnknownCodePage", [] { return MultiByteToWideChar(437, 0, "abc", 3, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"MbUtf8WithPrecomposed", [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"MbPrecomposedAndComposite",
         [] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "abc", 3, wide, 8); }, ERROR_INVALID_FLAGS},
        {"MbUnknownFlag", [] { return MultiByteToWideChar(1252, 0x100, "abc", 3, wide, 8); }, ERROR_INVALID_FLAGS},
        {"WcNullSource", [] { return WideCharToMultiByte(1252, 0, nullptr, 3, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WcZeroLength", [] { return WideCharToMultiByte(1252, 0, L"abc", 0, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WcLengthBelowMinusOne", [] { return WideCharToMultiByte(1252, 0, L"abc", -5, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WcNegativeSize", [] { return WideCharToMultiByte(1252, 0, L"abc", 3, narrow, -1, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WcNullBufferWithSize", [] { return WideCharToMultiByte(1252, 0, L"abc", 3, nullptr, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WcUnknownCodePage", [] { return WideCharToMultiByte(850, 0, L"abc", 3, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WcUtf8WithDefaultChar", [] { return WideCharToMultiByte(CP_UTF8, 0, L"abc", 3, narrow, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"WcUtf8WithUsedDefault", [] { return WideCharToMultiByte(CP_UTF8, 0, L"abc", 3, narrow, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"Wc1252WithErrInvalidChars",
         [] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, L"abc", 3, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {"WcUtf8WithNoBestFit",
         [] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, L"abc", 3, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
    };
}

class CodePageBadCallTest : public CodePageTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(CodePageBadCallTest, FailsWithError)
{
    EXPECT_EQ(0, GetParam().call());
    EXPECT_EQ(GetParam().error, GetLastError());
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePageBadCallTest, ::testing::ValuesIn(BadCalls()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ANSI code pages -------------------------------------------------------------------------------------------

TEST_F(CodePageTest, ThreadCodePageChangesOnlyThreadAcpOfThatThread)
{
    // The same two bytes tell the settings apart: read as UTF-8 they are one character, read as
    // 1252 they are two. CP_ACP keeps following the process, which stays at 1252.
    ASSERT_TRUE(platform::SetThreadAnsiCodePage(CP_UTF8));
    EXPECT_EQ(L"\u00E9", Decode(CP_THREAD_ACP, 0, "\xC3\xA9"));
    EXPECT_EQ(L"\u00C3\u00A9", Decode(CP_ACP, 0, "\xC3\xA9"));
    EXPECT_EQ(1252u, GetACP());

    UINT otherThread = 0;
    // The new thread has no code page of its own and so reports that of the process. Joining in
    // the same statement makes the result safe to read on the next line.
    std::thread([&] { otherThread = platform::GetThreadAnsiCodePage(); }).join();
    EXPECT_EQ(1252u, otherThread);

    ASSERT_TRUE(platform::SetThreadAnsiCodePage(0));
    EXPECT_EQ(1252u, platform::GetThreadAnsiCodePage());
}

TEST_F(CodePageTest, ProcessCodePageIsFollowedByThreadsWithoutTheirOwn)
{
    // This thread has no setting of its own at this point, so both CP_ACP and CP_THREAD_ACP must
    // change.
    ASSERT_TRUE(platform::SetProcessAnsiCodePage(CP_UTF8));
    EXPECT_EQ(65001u, GetACP());
    EXPECT_EQ(L"\u00E9", Decode(CP_ACP, 0, "\xC3\xA9"));
    EXPECT_EQ(L"\u00E9", Decode(CP_THREAD_ACP, 0, "\xC3\xA9"));

    // A thread's own code page takes precedence over that of the process, which is still UTF-8
    // here.
    ASSERT_TRUE(platform::SetThreadAnsiCodePage(1252));
    EXPECT_EQ(L"\u00C3\u00A9", Decode(CP_THREAD_ACP, 0, "\xC3\xA9"));
}

TEST_F(CodePageTest, UnsupportedCodePagesAreRefused)
{
    EXPECT_FALSE(platform::SetThreadAnsiCodePage(437));
    // 0 is CP_ACP, which like CP_THREAD_ACP only refers to a current setting, so neither can serve
    // as the process code page itself. For a thread 0 is accepted and means to follow the process.
    EXPECT_FALSE(platform::SetProcessAnsiCodePage(0));
    EXPECT_FALSE(platform::SetProcessAnsiCodePage(CP_THREAD_ACP));
    // A constructor cannot return FALSE as the setters do, so the scoped form reports refusal by
    // throwing.
    EXPECT_THROW(platform::ScopedThreadAnsiCodePage(932), std::invalid_argument);
    // A refused call must leave both settings as they were.
    EXPECT_EQ(1252u, GetACP());
    EXPECT_EQ(1252u, platform::GetThreadAnsiCodePage());
}

TEST_F(CodePageTest, ScopedThreadCodePageRestoresThePreviousSetting)
{
    {
        // Scopes nest and undo in reverse order: 65001, then 1252 inside, then 65001 again once
        // the inner one ends.
        platform::ScopedThreadAnsiCodePage utf8(CP_UTF8);
        EXPECT_EQ(65001u, platform::GetThreadAnsiCodePage());
        {
            platform::ScopedThreadAnsiCodePage ansi(1252);
            EXPECT_EQ(1252u, platform::GetThreadAnsiCodePage());
        }
        EXPECT_EQ(65001u, platform::GetThreadAnsiCodePage());
    }
    // Back to following the process, not pinned to the value it had.
    ASSERT_TRUE(platform::SetProcessAnsiCodePage(CP_UTF8));
    EXPECT_EQ(65001u, platform::GetThreadAnsiCodePage());
}

} // namespace
