// Dialog resources: template bytes against hand-made ones, the implicit styles of each control
// statement, and the styles scripts take from the platform headers.
#include "platform/rc/Preprocessor.h"
#include "platform/rc/RcError.h"
#include "platform/rc/ResourceScript.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"
#include "tests/platform/rc/VirtualFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using rc_test::Files;
using rc_test::VirtualFiles;

// Expected template bytes, written field by field.
class Bytes
{
public:
    Bytes& W(uint16_t v)
    {
        data.push_back(static_cast<uint8_t>(v & 0xFF));
        data.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Bytes& D(uint32_t v) { return W(static_cast<uint16_t>(v & 0xFFFF)).W(static_cast<uint16_t>(v >> 16)); }
    Bytes& B(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    // A text and its NUL.
    Bytes& S(std::u16string_view text)
    {
        for (char16_t c : text)
            W(c);
        return W(0);
    }
    Bytes& Ordinal(uint16_t v) { return W(0xFFFF).W(v); }
    Bytes& Rect(int16_t x, int16_t y, int16_t cx, int16_t cy)
    {
        return W(static_cast<uint16_t>(x)).W(static_cast<uint16_t>(y)).W(static_cast<uint16_t>(cx)).W(
            static_cast<uint16_t>(cy));
    }
    Bytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }

    std::vector<uint8_t> data;
};

// The bytes of the one dialog resource of a script.
std::vector<uint8_t> DialogOf(const std::string& script, uint16_t* language = nullptr)
{
    const auto resources = VirtualFiles(Files{{"main.rc", script}}).Parse().Resources();
    for (const rc::Resource& r : resources) {
        if (r.type == rc::ResourceName::Id(5)) {
            if (language != nullptr)
                *language = r.language;
            return r.data;
        }
    }
    ADD_FAILURE() << "no dialog in the script";
    return {};
}

void ExpectSameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    EXPECT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "first difference at byte " << i << ": " << int{actual[i]} << " instead of "
                          << int{expected[i]};
            return;
        }
    }
}

uint32_t DwordAt(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16) | uint32_t{b.at(at + 3)} << 24;
}

uint16_t WordAt(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

TEST(ResourceCompilerDialog, ExtendedTemplateMatchesTheDocumentedLayout)
{
    Bytes expected;
    // Header: version 1, signature, help id, exStyle, style (with DS_SETFONT 0x40 from FONT), 4 items.
    expected.W(1).W(0xFFFF).D(77).D(0x00010000).D(0x80C800C0).W(4).Rect(10, 20, 247, 82);
    expected.W(0).W(0).S(u"Cardivue");  // no menu, the dialog class, the caption
    expected.W(8).W(700).B(1).B(0).S(u"MS Shell Dlg");
    ASSERT_EQ(expected.data.size(), 80u);  // the first item starts aligned without padding
    // LTEXT: SS_LEFT | WS_GROUP | WS_CHILD | WS_VISIBLE; id -1 as a DWORD; 15 characters of text.
    expected.D(0).D(0).D(0x50020000).Rect(7, 7, 60, 8).D(0xFFFFFFFF).Ordinal(0x0082).S(u"&ECG Parameter:").W(0);
    ASSERT_EQ(expected.data.size(), 142u);
    expected.Align();  // two bytes of padding
    // CONTROL with an ordinal text (bitmap 107), its extended style and help id.
    expected.D(33).D(0x00020000).D(0x5000000E).Rect(5, 6, 20, 21).D(1035).Ordinal(0x0082).Ordinal(107).W(0);
    expected.Align();
    // COMBOBOX: the given type replaces CBS_SIMPLE; WS_TABSTOP stays.
    expected.D(0).D(0).D(0x50210003).Rect(70, 5, 100, 80).D(1001).Ordinal(0x0085).S(u"").W(0);
    expected.Align();
    // A class that is not predefined is kept by name.
    expected.D(0).D(0).D(0x5000000E).Rect(-1, 2, 3, 4).D(9).S(u"CustomGlyph").S(u"").W(0);

    uint16_t language = 0;
    ExpectSameBytes(DialogOf("#define IDC_PICTURE 1035\n"
                             "LANGUAGE LANG_GERMAN, SUBLANG_GERMAN\n"
                             "106 DIALOGEX DISCARDABLE 10, 20, 247, 82, 77\n"
                             "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
                             "EXSTYLE WS_EX_CONTROLPARENT\n"
                             "CAPTION \"Cardivue\"\n"
                             "FONT 8, \"MS Shell Dlg\", 700, 1, 0\n"
                             "BEGIN\n"
                             "    LTEXT \"&ECG Parameter:\", -1, 7, 7, 60, 8\n"
                             "    CONTROL 107, IDC_PICTURE, \"Static\", SS_BITMAP, 5, 6, 20, 21, WS_EX_STATICEDGE, 33\n"
                             "    COMBOBOX 1001, 70, 5, 100, 80, CBS_DROPDOWNLIST | WS_VSCROLL\n"
                             "    CONTROL \"\", 9, \"CustomGlyph\", 0x0E, -1, 2, 3, 4\n"
                             "END\n",
                             &language),
                    expected.data);
    EXPECT_EQ(language, 0x0407);
}

TEST(ResourceCompilerDialog, ClassicTemplateMatchesTheDocumentedLayout)
{
    // No STYLE: WS_POPUP | WS_BORDER | WS_SYSMENU, and FONT adds DS_SETFONT.
    const auto actual = DialogOf("7 DIALOG 1, 2, 100, 50\n"
                                 "CAPTION \"Hi\"\n"
                                 "FONT 9, \"Tahoma\"\n"
                                 "LANGUAGE 9, 1\n"
                                 "{\n"
                                 "    PUSHBUTTON \"Go\", 300, 5, 6, 40, 14\n"
                                 "    EDITTEXT -1, 1, 2, 3, 4, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE\n"
                                 "}\n");
    Bytes expected;
    expected.D(0x80880040).D(0).W(2).Rect(1, 2, 100, 50).W(0).W(0).S(u"Hi").W(9).S(u"Tahoma");
    ASSERT_EQ(expected.data.size(), 44u);
    // Classic items: style before exStyle, no help id, a 16-bit id.
    expected.D(0x50010000).D(0).Rect(5, 6, 40, 14).W(300).Ordinal(0x0080).S(u"Go").W(0);
    expected.Align();
    expected.D(0x50810080).D(0x00000200).Rect(1, 2, 3, 4).W(0xFFFF).Ordinal(0x0081).S(u"").W(0);
    ExpectSameBytes(actual, expected.data);
}

struct StyleCase
{
    const char* control;  // one control statement
    uint32_t style;
    uint16_t classOrdinal;
};

// Each control alone in a DIALOGEX without caption or font: the item starts at byte 32, its style at
// byte 40 and its class at byte 56.
TEST(ResourceCompilerDialog, ControlStatementsHaveTheirImplicitStyles)
{
    const StyleCase cases[] = {
        {"LTEXT \"a\", 1, 0, 0, 8, 8", 0x50020000, 0x0082},
        {"RTEXT \"a\", 1, 0, 0, 8, 8", 0x50020002, 0x0082},
        {"CTEXT \"a\", 1, 0, 0, 8, 8", 0x50020001, 0x0082},
        {"PUSHBUTTON \"a\", 1, 0, 0, 8, 8", 0x50010000, 0x0080},
        {"DEFPUSHBUTTON \"a\", 1, 0, 0, 8, 8", 0x50010001, 0x0080},
        {"GROUPBOX \"a\", 1, 0, 0, 8, 8", 0x50000007, 0x0080},
        {"CHECKBOX \"a\", 1, 0, 0, 8, 8", 0x50010002, 0x0080},
        {"AUTOCHECKBOX \"a\", 1, 0, 0, 8, 8", 0x50010003, 0x0080},
        {"RADIOBUTTON \"a\", 1, 0, 0, 8, 8", 0x50010004, 0x0080},
        {"AUTORADIOBUTTON \"a\", 1, 0, 0, 8, 8", 0x50010009, 0x0080},
        {"EDITTEXT 1, 0, 0, 8, 8", 0x50810000, 0x0081},
        {"COMBOBOX 1, 0, 0, 8, 8", 0x50010001, 0x0085},
        {"SCROLLBAR 1, 0, 0, 8, 8", 0x50000000, 0x0084},
        {"CONTROL \"a\", 1, \"Button\", 0, 0, 0, 8, 8", 0x50000000, 0x0080},
        // Given styles add to the implicit ones; NOT removes; a given type replaces the implicit one.
        {"EDITTEXT 1, 0, 0, 8, 8, ES_NUMBER | ES_AUTOHSCROLL", 0x50812080, 0x0081},
        {"EDITTEXT 1, 0, 0, 8, 8, ES_RIGHT | NOT WS_BORDER", 0x50010002, 0x0081},
        {"COMBOBOX 1, 0, 0, 8, 8, CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS", 0x50010212, 0x0085},
        {"LTEXT \"a\", 1, 0, 0, 8, 8, SS_NOPREFIX | NOT WS_GROUP", 0x50000080, 0x0082},
        {"RTEXT \"a\", 1, 0, 0, 8, 8, SS_CENTERIMAGE", 0x50020202, 0x0082},
        {"PUSHBUTTON \"a\", 1, 0, 0, 8, 8, BS_OWNERDRAW | WS_DISABLED", 0x5801000B, 0x0080},
        {"CHECKBOX \"a\", 1, 0, 0, 8, 8, NOT WS_TABSTOP | WS_GROUP", 0x50020002, 0x0080},
        {"SCROLLBAR 1, 0, 0, 8, 8, SBS_VERT", 0x50000001, 0x0084},
        {"CONTROL \"a\", 1, button, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0, 8, 8", 0x50030009, 0x0080},
        {"CONTROL \"a\", 1, \"comboBOX\", (CBS_DROPDOWNLIST | WS_VSCROLL) & ~WS_VISIBLE, 0, 0, 8, 8", 0x50200003, 0x0085},
        {"CONTROL \"a\", 1, 0x81, NOT WS_VISIBLE, 0, 0, 8, 8", 0x40000000, 0x0081},
    };
    for (const StyleCase& c : cases) {
        const auto bytes = DialogOf(std::string("1 DIALOGEX 0, 0, 20, 20\nSTYLE WS_POPUP\nBEGIN\n ") + c.control +
                                    "\nEND\n");
        if (bytes.size() < 60) {
            ADD_FAILURE() << c.control;
            continue;
        }
        EXPECT_EQ(DwordAt(bytes, 40), c.style) << std::hex << c.control;
        EXPECT_EQ(WordAt(bytes, 56), 0xFFFF) << c.control;
        EXPECT_EQ(WordAt(bytes, 58), c.classOrdinal) << c.control;
    }
}

// The style names come from the platform headers: read them back through a dialog's EXSTYLE (byte 8).
TEST(ResourceCompilerDialog, ScriptsKnowThePlatformStyles)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_EX_CLIENTEDGE", 0x00000200}, {"DS_SHELLFONT", 0x00000048},
        {"BS_AUTORADIOBUTTON", 0x00000009},  {"ES_NUMBER", 0x00002000},        {"SS_BITMAP", 0x0000000E},
        {"CBS_DROPDOWNLIST", 0x00000003},    {"SBS_VERT", 0x00000001},
    };
    for (const auto& [name, value] : cases) {
        const auto bytes = DialogOf(std::string("1 DIALOGEX 0, 0, 1, 1 EXSTYLE ") + name + " BEGIN END\n");
        EXPECT_EQ(bytes.size() >= 12 ? DwordAt(bytes, 8) : 0u, value) << name;
    }
}

TEST(ResourceCompilerDialog, HeaderConstantsAreReadFromConstexprDefinitions)
{
    const std::string header = "#pragma once\n"
                               "constexpr DWORD WS_A = 0x10;  // a comment\n"
                               "/* constexpr DWORD WS_COMMENTED = 1; */\n"
                               "constexpr int OTHER_X = 5;\n"
                               "inline constexpr DWORD BS_B =\n"
                               "    WS_A | 0x20;\n"
                               "constexpr DWORD WS_ = 3;\n";
    const auto constants = rc::ReadHeaderConstants(header, "h.h", {"WS_", "BS_"});
    std::vector<std::string> names;
    std::vector<std::string> bodies;
    for (const auto& c : constants) {
        names.push_back(c.name);
        std::string body;
        for (const auto& t : c.body)
            body += t.spelling + " ";
        bodies.push_back(body);
    }
    EXPECT_THAT(names, testing::ElementsAre("WS_A", "BS_B"));
    EXPECT_THAT(bodies, testing::ElementsAre("0x10 ", "WS_A | 0x20 "));
    ASSERT_EQ(constants.size(), 2u);
    EXPECT_EQ(constants[1].body[0].line, 5);

    try {
        rc::ReadHeaderConstants("\n\nconstexpr double WS_RATIO = 1.5;\n", "h.h", {"WS_"});
        FAIL() << "no error";
    } catch (const rc::RcError& e) {
        EXPECT_EQ(e.File() + ":" + std::to_string(e.Line()), "h.h:3") << e.what();
    }
}

} // namespace

namespace {

// The compiled fixture tests/data/Dialogs.rc is linked into this program.
TEST(ResourceCompilerDialog, CompiledTemplatesAreServedByLanguage)
{
    const HMODULE exe = GetModuleHandleW(nullptr);
    auto bytesOf = [&](LANGID language) -> std::vector<uint8_t> {
        const HRSRC found = FindResourceExW(exe, RT_DIALOG, MAKEINTRESOURCEW(60100), language);
        if (found == nullptr)
            return {};
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(exe, found)));
        return std::vector<uint8_t>(data, data + SizeofResource(exe, found));
    };

    const auto german = bytesOf(0x0407);
    ASSERT_GE(german.size(), 16u);
    EXPECT_EQ(WordAt(german, 0), 1);
    EXPECT_EQ(WordAt(german, 2), 0xFFFF);
    EXPECT_EQ(DwordAt(german, 12), 0x80C000C0u);  // DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION
    EXPECT_EQ(WordAt(german, 16), 1);             // one item

    // Language 0 looks up in the FindResourceW order: the neutral classic template first.
    const auto neutral = bytesOf(0);
    ASSERT_GE(neutral.size(), 10u);
    EXPECT_EQ(DwordAt(neutral, 0), 0x80000000u);
    EXPECT_EQ(WordAt(neutral, 8), 1);

    EXPECT_TRUE(bytesOf(0x040C).empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
}

} // namespace
