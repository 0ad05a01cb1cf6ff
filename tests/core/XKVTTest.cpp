// XKVT: construction from a code or a message, copies sharing the message, and the narrow text of what().
#include "core/XKVT.h"

#include "core/HResultMessage.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

// One code and the narrow text expected for it. A null what means that the narrow text isn't
// compared, while an empty one demands an empty string.
struct CodeCase {
    const char* name;
    HRESULT code;
    const char* what;
};

void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class XKVTFromCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(XKVTFromCodeTest, KeepsTheCodeWithItsMessage)
{
    const CodeCase& c = GetParam();
    const XKVT x(c.code);
    EXPECT_EQ(x.Code(), c.code);
    // Compares with a message built afresh from the same code, which also covers the cases whose
    // text isn't spelled out here.
    EXPECT_TRUE(x.Message() == HResultMessage(c.code));
    if (c.what != nullptr) {
        EXPECT_STREQ(x.what(), c.what);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, XKVTFromCodeTest,
                         ::testing::Values(CodeCase{"SystemCode", E_NOTIMPL, "Not implemented."},
                                           CodeCase{"CodeWithoutText", HResultValue(0x80001234u), ""},
                                           // The code stays as thrown; only the text is that of 0xA0048205.
                                           CodeCase{"OldDll", STG_E_OLDDLL, nullptr},
                                           CodeCase{"ModuleCode", HResultValue(0xA0048203u), nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XKVT, FromAMessageHasTheMessageCodeAndSharesTheText)
{
    const KVT::String message(L"Could not open theme data for the given class: Button.");
    const XKVT x(message);
    EXPECT_EQ(x.Code(), HResultValue(0xA0048210u));
    // Equal representation pointers prove that the text was shared; a deep copy would also pass a
    // comparison of contents.
    EXPECT_EQ(x.Message().GetRep(), message.GetRep());
    EXPECT_STREQ(x.what(), "Could not open theme data for the given class: Button.");
}

TEST(XKVT, CopiesShareTheMessageAndItsNarrowText)
{
    auto original = std::make_unique<XKVT>(KVT::String(L"Damaged record"));
    // Called before the copy is made, so the narrow text already exists when the copy begins to
    // share the representation.
    const char* narrow = original->what();
    const XKVT copy(*original);
    EXPECT_EQ(copy.Code(), original->Code());
    EXPECT_EQ(copy.Message().GetRep(), original->Message().GetRep());
    EXPECT_EQ(copy.what(), narrow) << "made once, kept with the shared representation";

    XKVT assigned(E_FAIL);
    assigned = copy;
    EXPECT_EQ(assigned.Code(), HResultValue(0xA0048210u));
    EXPECT_EQ(assigned.what(), narrow);

    // Drops one holder of the representation; the remaining ones must keep the narrow text alive.
    original.reset();
    EXPECT_STREQ(copy.what(), "Damaged record");
}

TEST(XKVT, WhatStaysValidWhenAnotherHolderOfTheMessageWrites)
{
    KVT::String message(L"text");
    const XKVT x(message);
    const char* narrow = x.what();
    // The write must give message a representation of its own. Changing the shared one in place
    // would alter x and could leave narrow dangling.
    message.Append(L" changed");
    EXPECT_STREQ(narrow, "text");
    EXPECT_STREQ(x.what(), "text");
}

struct NarrowCase {
    const char* name;
    UINT codePage;
    const char* what;
};

void PrintTo(const NarrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class XKVTNarrowTest : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(XKVTNarrowTest, WhatUsesTheThreadsAnsiCodePage)
{
    const platform::ScopedThreadAnsiCodePage codePage(GetParam().codePage);
    const XKVT x(KVT::String(L"Gr\u00F6\u00DFe \u20AC"));
    EXPECT_STREQ(x.what(), GetParam().what);
}

// The literals are split before the e because a hex escape takes in every hex digit that follows:
// \xDFe would be one escape. The euro sign is one byte in code page 1252 and three in UTF-8.
INSTANTIATE_TEST_SUITE_P(CodePages, XKVTNarrowTest,
                         ::testing::Values(NarrowCase{"Windows1252", CP_WINDOWS_1252, "Gr\xF6\xDF" "e \x80"},
                                           NarrowCase{"Utf8", CP_UTF8, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XKVT, IsCaughtAsAStandardException)
{
    try {
        throw XKVT(KVT::String(L"refused"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "refused");
        // The handler sees only std::exception, so the cast checks that the thrown object arrived
        // whole, with its code.
        const auto* x = dynamic_cast<const XKVT*>(&e);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->Code(), HResultValue(0xA0048210u));
    }
}

} // namespace
