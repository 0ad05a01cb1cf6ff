// Message texts of HRESULTs: system texts, the module's own codes from the host's string table, and a build
// without the host's string table.
#include "core/HResultMessage.h"

#include "platform/win32/Resources.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

std::wstring Text(const KVT::String& s)
{
    return s.c_str();
}

// The host's text of id, as the module loads it (branded).
std::wstring HostText(UINT id)
{
    return Text(KVT::String(nullptr, id, true));
}

struct MessageCase {
    const char* name;
    HRESULT code;
    const wchar_t* systemText; // the expected system text, or
    UINT hostId;               // the host string expected (0: none)
};

constexpr HRESULT Code(uint32_t value)
{
    return HResultValue(value);
}

const MessageCase messageCases[] = {
    // System texts lose their CR LF and end with exactly one full stop.
    {"SystemTextGetsAFullStop", E_FAIL, L"Unspecified error.", 0},
    {"SystemTextKeepsItsFullStop", E_INVALIDARG, L"The parameter is incorrect.", 0},
    {"StorageCode", STG_E_ACCESSDENIED, L"Access Denied.", 0},
    // Facility 7 asks for the Win32 message of the low word, whatever the other bits.
    {"Win32AccessDenied", E_ACCESSDENIED, L"Access is denied.", 0},
    {"Win32SuccessSeverity", Code(0x00070005u), L"Access is denied.", 0},
    {"Win32CustomerCodeWithoutText", Code(0xA0078205u), L"", 0},
    // Facility 4 without the module's bits is a system code.
    {"Facility4SystemCode", REGDB_E_CLASSNOTREG, L"Class not registered.", 0},
    {"UnknownCode", Code(0x80001234u), L"", 0},
    // The module's own codes.
    {"DamagedRecord", Code(0xA0048203u), nullptr, 57348},
    {"UnknownVersion", Code(0xA0048205u), nullptr, 57349},
    {"OldDllAsUnknownVersion", STG_E_OLDDLL, nullptr, 57349},
    {"FirstOfTable", Code(0xA0048200u), nullptr, 57345},
    {"TableOutOfOrder", Code(0xA0048206u), nullptr, 57352},
    {"TableOutOfOrderNext", Code(0xA0048207u), nullptr, 57350},
    {"LastOfTable", Code(0xA0048212u), nullptr, 57358},
    {"WithoutCustomerBit", Code(0x80048205u), nullptr, 57349},
    {"TextOfTheMessageCode", Code(0xA0048210u), nullptr, 0},
    {"TableGap", Code(0xA004820Au), nullptr, 0},
    {"EmptyCode820F", Code(0xA004820Fu), nullptr, 0},
    {"EmptyCode8211", Code(0xA0048211u), nullptr, 0},
    {"PastTheTable", Code(0xA0048213u), nullptr, 0},
    {"ModuleBitsLowWordOutsideTable", Code(0xA0040200u), nullptr, 0},
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case with the host's string table present and hidden.
class HResultMessageTest : public ::testing::TestWithParam<std::tuple<MessageCase, bool>> {
protected:
    void SetUp() override
    {
        if (HostTableHidden())
            hidden.emplace();
    }
    const MessageCase& Case() const { return std::get<0>(GetParam()); }
    bool HostTableHidden() const { return std::get<1>(GetParam()); }

    std::optional<platform::HostResourcesHidden> hidden;
};

TEST_P(HResultMessageTest, GivesTheTextOfTheCode)
{
    const MessageCase& c = Case();
    const std::wstring text = Text(HResultMessage(c.code));
    if (c.systemText != nullptr) {
        EXPECT_EQ(text, c.systemText);
    } else if (c.hostId == 0 || HostTableHidden()) {
        EXPECT_EQ(text, L"");
    } else {
        const std::wstring host = HostText(c.hostId);
        ASSERT_FALSE(host.empty()) << "host string " << c.hostId;
        ASSERT_EQ(host.back(), L'.');
        EXPECT_EQ(text, host);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, HResultMessageTest,
                         ::testing::Combine(::testing::ValuesIn(messageCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_NoHostTable" : "");
                         });

TEST(HResultMessage, ModuleTextsAreBranded)
{
    for (HRESULT code : {Code(0xA0048200u), Code(0xA0048205u), Code(0xA0048212u)}) {
        const std::wstring text = Text(HResultMessage(code));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find(L"PLEXA"), std::wstring::npos) << std::hex << code;
        EXPECT_EQ(text.find(L"KVT"), std::wstring::npos) << std::hex << code;
    }
}

struct ErrorTextCase {
    const char* name;
    HRESULT code;
    UINT hostId; // 0: the empty text
};

void PrintTo(const ErrorTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class KvtErrorTextTest : public ::testing::TestWithParam<ErrorTextCase> {};

// KvtErrorText knows only the module's codes and gives the host's text unchanged.
TEST_P(KvtErrorTextTest, GivesTheHostTextOfModuleCodesOnly)
{
    const ErrorTextCase& c = GetParam();
    EXPECT_EQ(Text(KvtErrorText(c.code)), c.hostId == 0 ? std::wstring() : HostText(c.hostId));
}

INSTANTIATE_TEST_SUITE_P(Codes, KvtErrorTextTest,
                         ::testing::Values(ErrorTextCase{"ModuleCode", Code(0xA0048208u), 57351},
                                           ErrorTextCase{"OldDllIsNotAModuleCode", STG_E_OLDDLL, 0},
                                           ErrorTextCase{"SystemCode", E_FAIL, 0},
                                           ErrorTextCase{"MessageCode", Code(0xA0048210u), 0},
                                           ErrorTextCase{"OtherFacility", Code(0xA0038205u), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
