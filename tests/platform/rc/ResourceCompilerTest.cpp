// The resource compiler: scripts in, string tables and errors with their lines out.
#include "platform/rc/RcError.h"
#include "platform/rc/ResourceScript.h"
#include "platform/rc/ScriptParser.h"
#include "tests/platform/rc/VirtualFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using rc_test::Files;
using rc_test::VirtualFiles;

// Runs resource scripts held in memory through rc::ParseResourceScript and checks what comes out:
// texts by language and id, resource bytes, the list of files read, and errors. Two case tables
// drive the parameterised tests, one comparing whole string maps, the other a "file:line" position
// and a fragment of the message. The single tests build their expected bytes by hand, and ViewNode
// decodes version nodes so that offsets can be followed from parent to child. The last group
// parses scripts from the source tree instead, so it needs CARDIVUE_SOURCE_DIR and the files on
// disk.
struct StringCase
{
    const char* title;
    // Path to content. An entry "main.rc" is required, because VirtualFiles::Parse starts there,
    // and the other paths must be in normalised form, since the reader normalises a path before it
    // looks it up.
    std::map<std::string, std::string> files;
    // (language, id) -> text
    std::map<std::pair<uint16_t, uint16_t>, std::wstring> expected;

    // GoogleTest finds this by argument-dependent lookup and prints the title as the parameter's
    // value instead of a dump of the struct.
    friend void PrintTo(const StringCase& c, std::ostream* os) { *os << c.title; }
};

// Reduces each definition to its text, so that a single map comparison catches missing, extra and
// wrong strings at once.
std::map<std::pair<uint16_t, uint16_t>, std::wstring> TextsOf(const rc::ResourceScript& script)
{
    std::map<std::pair<uint16_t, uint16_t>, std::wstring> texts;
    for (const auto& [key, definition] : script.Strings())
        texts[key] = definition.text;
    return texts;
}

class ResourceCompilerStrings : public testing::TestWithParam<StringCase>
{
};

// The VirtualFiles object is a temporary and its reader holds a pointer to it. That works because
// parsing and copying the texts both finish within the one full expression.
TEST_P(ResourceCompilerStrings, ParsesScript)
{
    const StringCase& c = GetParam();
    EXPECT_EQ(TextsOf(VirtualFiles(c.files).Parse()), c.expected) << c.title;
}

// A language is (sublanguage << 10) | language: German 7 with sublanguage 1 gives 0x0407, and 9
// with 0 gives 0x0009. The same id may appear once per language. Ids are expressions: IDS_BASE*2 |
// 1 with a base of 100 is 200 | 1 = 201. In a plain string \x takes two hex digits, so \x4a2 is
// 'J' followed by '2', while an L string takes four. The UTF-8 literal is split before "e" because
// the C++ compiler would otherwise read that letter as another hex digit of \x9F.
const StringCase kStringCases[] = {
    {"default language is 0x0409, braces and BEGIN/END, optional comma, lower-case keywords",
     {{"main.rc", "STRINGTABLE\nBEGIN\n 1, \"one\"\n 2 \"two\"\nEND\nstringtable discardable { 3, \"three\" }\n"}},
     {{{0x0409, 1}, L"one"}, {{0x0409, 2}, L"two"}, {{0x0409, 3}, L"three"}}},
    {"top-level LANGUAGE applies to later tables; a table's own LANGUAGE only to itself",
     {{"main.rc", "LANGUAGE LANG_GERMAN, SUBLANG_GERMAN\n"
                  "STRINGTABLE BEGIN 1, \"de\" END\n"
                  "STRINGTABLE LANGUAGE LANG_FRENCH, SUBLANG_FRENCH BEGIN 1, \"fr\" END\n"
                  "STRINGTABLE BEGIN 2, \"de2\" END\n"
                  "LANGUAGE 0, 0\n"
                  "STRINGTABLE PRELOAD MOVEABLE LANGUAGE 9, 0 CHARACTERISTICS 5 VERSION 2 BEGIN 3, \"en\" END\n"
                  "STRINGTABLE BEGIN 3, \"neutral\" END\n"}},
     {{{0x0407, 1}, L"de"}, {{0x040C, 1}, L"fr"}, {{0x0407, 2}, L"de2"}, {{0x0009, 3}, L"en"},
      {{0x0000, 3}, L"neutral"}}},
    {"ids from #define in the script and from an included header, with expressions",
     {{"main.rc", "#include \"ids.h\"\n#define LOCAL_ID (IDS_BASE + 2)\n"
                  "STRINGTABLE BEGIN\n IDS_FIRST, \"first\"\n LOCAL_ID, \"local\"\n IDS_BASE*2 | 1, \"expr\"\nEND\n"},
      {"ids.h", "#ifndef IDS_H\n#define IDS_H\n#define IDS_BASE 100\n#define IDS_FIRST IDS_BASE\n#endif\n"}},
     {{{0x0409, 100}, L"first"}, {{0x0409, 102}, L"local"}, {{0x0409, 201}, L"expr"}}},
    {"headers are found next to the including file, then in the include folders; <system> headers may be missing",
     {{"main.rc", "#include <windows.h>\n#include \"sub/a.h\"\nSTRINGTABLE BEGIN A_ID, \"a\" B_ID, \"b\" END\n"},
      {"sub/a.h", "#include \"b.h\"\n#define A_ID 1\n"},
      {"inc/b.h", "#define B_ID 2\n"}},
     {{{0x0409, 1}, L"a"}, {{0x0409, 2}, L"b"}}},
    {"comments of both kinds, also inside a table; comment markers inside strings are text",
     {{"main.rc", "// leading\n/* block\n   over lines */ STRINGTABLE // here\nBEGIN\n"
                  " 1, \"a // not a comment\" // comment\n /* x */ 2, \"b /* not */ c\"\nEND\n"}},
     {{{0x0409, 1}, L"a // not a comment"}, {{0x0409, 2}, L"b /* not */ c"}}},
    {"escapes: doubled and backslashed quotes, C escapes, hex and octal",
     {{"main.rc", "STRINGTABLE BEGIN\n"
                  " 1, \"say \"\"hi\"\" and \\\"bye\\\"\"\n"
                  " 2, \"a\\tb\\nc\\\\d\\re\"\n"
                  " 3, \"\\x41\\x4a2 \\101\\012\\0\"\n"
                  " 4, L\"\\x00e9\\x263A\"\n"
                  "END\n"}},
     {{{0x0409, 1}, L"say \"hi\" and \"bye\""},
      {{0x0409, 2}, L"a\tb\nc\\d\re"},
      {{0x0409, 3}, std::wstring(L"AJ2 A\n") + L'\0'},
      {{0x0409, 4}, L"\u00e9\u263A"}}},
    {"UTF-8 text becomes characters, including those beyond U+FFFF",
     {{"main.rc", "\xEF\xBB\xBFSTRINGTABLE BEGIN 1, \"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5 \xF0\x9F\x98\x80\" END\n"}},
     {{{0x0409, 1}, L"Gr\u00fc\u00dfe \u65e5 \U0001F600"}}},
    {"conditional lines",
     {{"main.rc", "#define ON 1\n#ifdef ON\n#define A 1\n#else\n#define A 2\n#endif\n"
                  "#if defined(OFF) || !ON\n#define B 10\n#elif ON == 1 && defined ON\n#define B 20\n#else\n#define B 30\n#endif\n"
                  "#ifndef ON\n#error not reached\n#endif\n"
                  "STRINGTABLE BEGIN A, \"a\" B, \"b\" END\n"}},
     {{{0x0409, 1}, L"a"}, {{0x0409, 20}, L"b"}}},
    {"#pragma lines change nothing; an empty text is kept",
     {{"main.rc", "#pragma code_page(65001)\nSTRINGTABLE BEGIN 5, \"\" END\n"}},
     {{{0x0409, 5}, L""}}},
};

// Without this line the TEST_P body has no parameters to run with. Each array element becomes one
// test named by its index, so a case inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Scripts, ResourceCompilerStrings, testing::ValuesIn(kStringCases));

// The on-disk form of string tables: one block per 16 ids and language, 16 counted UTF-16LE entries.
TEST(ResourceCompilerBlocks, EncodesBlocksAsCountedUtf16)
{
    // A string's block is id / 16 + 1 and its entry is id % 16. So 17 and 31 go to block 2 as
    // entries 1 and 15, 47 goes to block 3 as entry 15, and 16 is entry 0 of block 2 in the
    // neutral language.
    VirtualFiles files(Files{{"main.rc", "STRINGTABLE BEGIN 17, \"A\" 31, \"\xF0\x9F\x98\x80\" 47, \"z\" END\n"
                                    "STRINGTABLE LANGUAGE 0, 0 BEGIN 16, \"n\" END\n"}});
    const auto resources = files.Parse().Resources();
    // Two languages of block 2 plus block 3. This is fatal on failure because the checks below
    // index the vector directly.
    ASSERT_EQ(resources.size(), 3u);

    // Ordered by type, name (block), language.
    EXPECT_EQ(resources[0].type, rc::ResourceName::Id(6));
    // The resource is named by its block number and not by a string id: 16 / 16 + 1 = 2.
    EXPECT_EQ(resources[0].name, rc::ResourceName::Id(2));
    // The neutral block comes first although its table is the second one in the script, so the
    // order comes from sorting and not from the position in the script.
    EXPECT_EQ(resources[0].language, 0x0000);
    EXPECT_EQ(resources[1].name, rc::ResourceName::Id(2));
    EXPECT_EQ(resources[1].language, 0x0409);
    EXPECT_EQ(resources[2].name, rc::ResourceName::Id(3));

    // Block 2, language 0x0409: entry 1 "A", entry 15 U+1F600 as a surrogate pair, the rest empty.
    std::vector<uint8_t> expected;
    // Writes the low byte first whatever the host's byte order, so 0xD83D becomes 3D D8.
    auto put = [&](uint16_t unit) {
        expected.push_back(static_cast<uint8_t>(unit & 0xFF));
        expected.push_back(static_cast<uint8_t>(unit >> 8));
    };
    // An empty entry is a zero count with no text. It cannot be left out, because the reader finds
    // a string by counting entries from the start of the block.
    put(0);
    // The count is in UTF-16 units and no terminator follows the text.
    put(1), put(u'A');
    for (int i = 2; i < 15; ++i)
        put(0);
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
    // 0x200, to 0xDC00. The count is 2 because it counts units and not characters.
    put(2), put(0xD83D), put(0xDE00);
    // 16 counts and 3 text units make 19 words, or 38 bytes.
    EXPECT_EQ(resources[1].data, expected);

    // Block 3 holds only id 47, its last entry.
    std::vector<uint8_t> last(15 * 2, 0);
    // After 30 bytes of empty entries come the count 1 and the letter, 34 bytes in all.
    last.insert(last.end(), {1, 0, 'z', 0});
    EXPECT_EQ(resources[2].data, last);
}

// Covers the ways to name a file resource: a number or a name for the resource itself, and a
// custom name, a number or a predefined keyword for its type.
TEST(ResourceCompilerFiles, FileResourcesHoldTheFileAsItStands)
{
    // The length is given because the data contains a NUL, where construction from the pointer
    // alone would stop.
    const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
    VirtualFiles files(Files{{"main.rc", "124 PNG \"images/a.png\"\n"
                                         "\"ICONS\" 7 DISCARDABLE \"b.bin\"\n"
                                         "LANGUAGE 7, 1\nRAW RCDATA \"b.bin\"\n"},
                             {"images/a.png", png},
                             {"b.bin", "xyz"}});
    std::vector<std::filesystem::path> read;
    // Calls the parser directly, since VirtualFiles::Parse has no way to pass the list that
    // collects the paths read.
    const auto resources = rc::ParseResourceScript("main.rc", files.Reader(), {}, &read).Resources();
    // Paths are recorded in reading order, the script first. b.bin is listed twice because two
    // statements name it and repeats are not merged.
    EXPECT_THAT(read, testing::ElementsAre("main.rc", "images/a.png", "b.bin", "b.bin"));
    ASSERT_EQ(resources.size(), 3u);
    // Searches by type and name so that these checks do not depend on the order of the resources.
    // The pointer refers into the vector above and is null when nothing matches, hence the fatal
    // check after each lookup.
    auto find = [&](const rc::ResourceName& type, const rc::ResourceName& name) -> const rc::Resource* {
        for (const auto& r : resources) {
            if (r.type == type && r.name == name)
                return &r;
        }
        return nullptr;
    };
    // The script spells the type PNG, so this lookup succeeds only if names match regardless of
    // case.
    const rc::Resource* image = find(rc::ResourceName::Name(L"png"), rc::ResourceName::Id(124));
    ASSERT_NE(image, nullptr);
    // Built from iterators so that the comparison includes the NUL and the byte after it.
    EXPECT_EQ(std::string(image->data.begin(), image->data.end()), png);
    // A number in the type position stays a numeric type, and the quotes around the name are not
    // part of it.
    const rc::Resource* icons = find(rc::ResourceName::Id(7), rc::ResourceName::Name(L"ICONS"));
    ASSERT_NE(icons, nullptr);
    // The statement stands before the LANGUAGE line, so it keeps the default language.
    EXPECT_EQ(icons->language, 0x0409);
    // RCDATA is the predefined type 10. The statement follows LANGUAGE 7, 1, which gives (1 << 10)
    // | 7 = 0x0407.
    const rc::Resource* raw = find(rc::ResourceName::Id(10), rc::ResourceName::Name(L"RAW"));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->language, 0x0407);
    EXPECT_EQ(std::string(raw->data.begin(), raw->data.end()), "xyz");
}

// A bitmap resource is the .bmp file from byte 14 on. The file header's own fields agree with the
// data: 0x3E = 62 bytes is 14 + 40 + 8, and 0x36 = 54 is where the pixels start.
TEST(ResourceCompilerFiles, BitmapsDropTheFileHeader)
{
    // A 2 x 1 24-bit .bmp: the 14-byte file header, the 40-byte info header, one row of two pixels
    // (blue-green-red each) padded to 8 bytes.
    const std::string fileHeader("BM\x3E\0\0\0\0\0\0\0\x36\0\0\0", 14);
    // Little-endian fields: size 0x28 = 40, width 2, height 1, one plane, 0x18 = 24 bits per
    // pixel, and further on the image size 8. The explicit length is needed because of the NULs.
    const std::string infoHeader("\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0"
                                 "\0\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                                 40);
    // Two pixels of 3 bytes make 6, and rows are padded to a multiple of 4, so the last two bytes
    // are filler: FF 00 00 is blue, 00 00 FF red.
    const std::string pixels("\xFF\0\0\0\0\xFF\0\0", 8);
    VirtualFiles files(Files{{"main.rc", "110 BITMAP DISCARDABLE \"glyph.bmp\"\n"},
                             {"glyph.bmp", fileHeader + infoHeader + pixels}});
    const auto resources = files.Parse().Resources();
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].type, rc::ResourceName::Id(2));
    EXPECT_EQ(resources[0].name, rc::ResourceName::Id(110));
    // 62 bytes in the file less the 14 of its header leave 48 in the resource.
    EXPECT_EQ(std::string(resources[0].data.begin(), resources[0].data.end()), infoHeader + pixels);
}

TEST(ResourceCompilerFiles, FilesAreReadRelativeToTheScriptsFolder)
{
    // The name in the script is taken from the script's folder: sub/../img/x.png, which the reader
    // normalises to the key img/x.png.
    VirtualFiles files(Files{{"sub/main.rc", "1 PNG \"../img/x.png\"\n"}, {"img/x.png", "x"}});
    const auto resources = rc::ParseResourceScript("sub/main.rc", files.Reader()).Resources();
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].data.size(), 1u);
}

// Walks a version node: key, wValueLength, wType and where its children start.
struct VersionNodeView
{
    // length is the node's size in bytes from its first byte. valueLength counts UTF-16 units when
    // type is 1 and bytes when it is 0.
    uint16_t length, valueLength, type;
    std::u16string key;
    // Offsets from the start of the whole buffer, not of the node, so they can be passed straight
    // back to ViewNode.
    size_t value, children;
};

// The caller must pass the offset at which a node begins. Padding is computed from the buffer's
// start, which is right because nodes begin on 4-byte boundaries. Reads go through at(), so a
// truncated buffer ends the test with an exception instead of reading past the end.
VersionNodeView ViewNode(const std::vector<uint8_t>& b, size_t at)
{
    auto word = [&](size_t p) { return static_cast<uint16_t>(b.at(p) | (b.at(p + 1) << 8)); };
    VersionNodeView n{word(at), word(at + 2), word(at + 4), {}, 0, 0};
    size_t p = at + 6;
    // Stops with p on the key's terminating NUL, which the next step has to skip.
    for (; word(p) != 0; p += 2)
        n.key.push_back(static_cast<char16_t>(word(p)));
    // Adds 2 for the terminator, then rounds up to a multiple of 4. For the root the NUL is at 6 +
    // 30 = 36, so 38 becomes 40.
    n.value = (p + 2 + 3) & ~size_t{3};
    // Text lengths are doubled to get bytes before rounding up. The root's binary value ends at 40
    // + 52 = 92, already aligned, so its first child is there.
    n.children = (n.value + (n.type == 1 ? n.valueLength * 2u : n.valueLength) + 3) & ~size_t{3};
    return n;
}

// Walks the tree in the order it is laid out. Lengths leave out padding after a node, so each step
// to a sibling rounds up to 4 first.
TEST(ResourceCompilerVersion, EncodesTheVersionInfoLayout)
{
    VirtualFiles files(Files{{"main.rc", "VS_VERSION_INFO VERSIONINFO FILEVERSION 1,2,3,4 FILEOS VOS_NT_WINDOWS32\n"
                                         "BEGIN\n"
                                         " BLOCK \"StringFileInfo\" BEGIN BLOCK \"040904b0\" BEGIN\n"
                                         "  VALUE \"A\", \"xy\"\n"
                                         "  VALUE \"Bee\", \"z\"\n"
                                         " END END\n"
                                         " BLOCK \"VarFileInfo\" BEGIN VALUE \"Translation\", 0x409, 1200, 7L END\n"
                                         "END\n"}});
    const auto resources = files.Parse().Resources();
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].type, rc::ResourceName::Id(16));
    EXPECT_EQ(resources[0].name, rc::ResourceName::Id(1));
    const std::vector<uint8_t>& b = resources[0].data;

    const VersionNodeView root = ViewNode(b, 0);
    // The root covers the whole resource, with no padding counted or added after it.
    EXPECT_EQ(root.length, b.size());
    EXPECT_EQ(root.key, u"VS_VERSION_INFO");
    // The fixed file information is 13 DWORDs of 4 bytes.
    EXPECT_EQ(root.valueLength, 52);
    EXPECT_EQ(root.type, 0);
    EXPECT_EQ(root.value, 40u);  // 6 + 32 bytes of key, aligned
    // Four little-endian DWORDs: the signature 0xFEEF04BD, the structure version 0x00010000, then
    // the file version in two halves. 1,2 is packed as (1 << 16) | 2 and so stored as 02 00 01 00,
    // and 3,4 as 04 00 03 00.
    const uint8_t signatureAndFile[] = {0xBD, 0x04, 0xEF, 0xFE, 0, 0, 1, 0, 2, 0, 1, 0, 4, 0, 3, 0};
    EXPECT_TRUE(std::equal(std::begin(signatureAndFile), std::end(signatureAndFile), b.begin() + 40));

    const VersionNodeView sfi = ViewNode(b, root.children);
    EXPECT_EQ(sfi.key, u"StringFileInfo");
    EXPECT_EQ(sfi.type, 1);
    // A BLOCK has no value of its own, so its children start right after the padded key.
    EXPECT_EQ(sfi.valueLength, 0);
    const VersionNodeView table = ViewNode(b, sfi.children);
    EXPECT_EQ(table.key, u"040904b0");
    const VersionNodeView a = ViewNode(b, table.children);
    EXPECT_EQ(a.key, u"A");
    EXPECT_EQ(a.valueLength, 3);  // "xy" and the NUL
    // For "A" the header, key and NUL take 10 bytes, padded to 12, and the value takes 6, so the
    // length is 18 and not 20.
    EXPECT_EQ(a.length, a.value + 6 - table.children);  // ends at the value: no padding counted
    // The sibling starts at the next multiple of 4: 18 bytes on from the first child, rounded up
    // to 20.
    const size_t beeAt = (table.children + a.length + 3) & ~size_t{3};
    const VersionNodeView bee = ViewNode(b, beeAt);
    EXPECT_EQ(bee.key, u"Bee");
    // A block's length runs to the end of its last child.
    EXPECT_EQ(table.length, beeAt + bee.length - sfi.children);
    // "Bee" is the last node inside both enclosing blocks, so both end at the same byte.
    EXPECT_EQ(sfi.length, beeAt + bee.length - root.children);

    // VarFileInfo is the root's second child, found by the same rounding from the end of the
    // first.
    const VersionNodeView vfi = ViewNode(b, (root.children + sfi.length + 3) & ~size_t{3});
    EXPECT_EQ(vfi.key, u"VarFileInfo");
    const VersionNodeView translation = ViewNode(b, vfi.children);
    EXPECT_EQ(translation.key, u"Translation");
    // Numbers make a binary value, so its length below is in bytes, unlike the text values above.
    EXPECT_EQ(translation.type, 0);
    EXPECT_EQ(translation.valueLength, 8);  // two words and a DWORD
    // 0x409 is stored as 09 04 and 1200 = 0x04B0 as B0 04. The L suffix on 7 widens it to four
    // bytes.
    const uint8_t words[] = {0x09, 0x04, 0xB0, 0x04, 7, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(words), std::end(words), b.begin() + static_cast<long>(translation.value)));
    // The last leaf ends exactly where the resource does.
    EXPECT_EQ(vfi.children + translation.length, b.size());
}

// Headers are listed in the order they are opened, nested ones included. The empty inc/b.h counts
// as read, because the reader returns an empty text for it and no text at all only for a path it
// does not have.
TEST(ResourceCompilerBlocks, RecordsEveryFileRead)
{
    VirtualFiles files(Files{{"main.rc", "#include \"a.h\"\n"}, {"a.h", "#include \"inc/b.h\"\n"}, {"inc/b.h", ""}});
    std::vector<std::filesystem::path> read;
    rc::ParseResourceScript("main.rc", files.Reader(), {}, &read);
    EXPECT_THAT(read, testing::ElementsAre("main.rc", "a.h", "inc/b.h"));
}

struct ErrorCase
{
    const char* title;
    std::map<std::string, std::string> files;
    const char* where;    // "file:line"
    const char* message;  // part of the message

    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.title; }
};

class ResourceCompilerErrors : public testing::TestWithParam<ErrorCase>
{
};

// Each script must fail with RcError. Any other exception is not caught here and fails the test
// through GoogleTest.
TEST_P(ResourceCompilerErrors, ReportsFileAndLine)
{
    const ErrorCase& c = GetParam();
    try {
        VirtualFiles(c.files).Parse();
        // Reached only when parsing succeeds. FAIL returns from the test, so a script that is
        // wrongly accepted is reported here.
        FAIL() << c.title << ": no error";
    } catch (const rc::RcError& e) {
        EXPECT_EQ(e.File() + ":" + std::to_string(e.Line()), c.where) << c.title << ": " << e.what();
        // Only a fragment has to match, which leaves the rest of the wording free to change.
        EXPECT_THAT(e.Message(), testing::HasSubstr(c.message)) << c.title;
        // what() has a fixed form, "file:line: message", which must agree with the separate
        // accessors.
        EXPECT_EQ(std::string(e.what()), e.File() + ":" + std::to_string(e.Line()) + ": " + e.Message());
    }
}

// Lines count from 1, and 0 means that the script itself could not be read. An error belongs to
// the token where parsing stopped, so an id without text is reported on the next line, where the
// following id stands. Left-out fields shift the rest: CONTROL without a style takes the first 0
// as style, then 0, 8, 8 as x, y and width, and so misses the comma after the width. A macro's
// body is judged where it is used, not where it is defined. Repeating a #define with the same
// value is accepted, so only the third line of that case fails.
const ErrorCase kErrorCases[] = {
    {"unknown statement", {{"main.rc", "\n\nFOO\n"}}, "main.rc:3", "unknown statement 'FOO'"},
    {"resource type not supported", {{"main.rc", "STRINGTABLE BEGIN END\n1\n  ICON \"a.ico\"\n"}}, "main.rc:3",
     "resource type 'ICON' is not supported"},
    {"bitmap file without its header", {{"main.rc", "\n7 BITMAP \"a.bmp\"\n"}, {"a.bmp", "BM"}}, "main.rc:2",
     "'a.bmp' is not a bitmap file"},
    {"stray punctuation", {{"main.rc", "STRINGTABLE BEGIN END\n}\n"}}, "main.rc:2", "unexpected '}'"},
    {"missing END", {{"main.rc", "STRINGTABLE\nBEGIN\n 1, \"a\"\n"}}, "main.rc:3", "STRINGTABLE without END"},
    {"missing BEGIN", {{"main.rc", "STRINGTABLE\n 1, \"a\"\nEND\n"}}, "main.rc:2", "expected BEGIN"},
    {"adjacent strings are not joined", {{"main.rc", "STRINGTABLE BEGIN\n 1, \"a\"\n   \"b\"\nEND\n"}}, "main.rc:3",
     "adjacent strings are not joined"},
    {"id without text", {{"main.rc", "STRINGTABLE BEGIN\n 1,\n 2, \"b\"\nEND\n"}}, "main.rc:3",
     "expected the text of string 1"},
    {"text without id", {{"main.rc", "STRINGTABLE BEGIN\n \"a\"\nEND\n"}}, "main.rc:2", "expected a string id"},
    {"duplicate id names the first definition",
     {{"main.rc", "STRINGTABLE BEGIN\n 7, \"a\"\nEND\nSTRINGTABLE BEGIN\n 7, \"b\"\nEND\n"}}, "main.rc:5",
     "defined twice (first at main.rc:2)"},
    {"undefined name", {{"main.rc", "STRINGTABLE BEGIN\n IDS_MISSING, \"a\"\nEND\n"}}, "main.rc:2",
     "'IDS_MISSING' is not defined"},
    {"id out of range", {{"main.rc", "STRINGTABLE BEGIN\n 65536, \"a\"\nEND\n"}}, "main.rc:2", "out of range"},
    {"language out of range", {{"main.rc", "\nLANGUAGE 0x400, 0\n"}}, "main.rc:2", "language 1024 is out of range"},
    {"LANGUAGE without sublanguage", {{"main.rc", "LANGUAGE 9\nSTRINGTABLE BEGIN END\n"}}, "main.rc:2",
     "needs a language and a sublanguage"},
    {"unterminated string", {{"main.rc", "STRINGTABLE BEGIN\n 1, \"abc\nEND\n"}}, "main.rc:2", "unterminated string"},
    {"unknown escape", {{"main.rc", "STRINGTABLE BEGIN\n 1, \"a\\qb\"\nEND\n"}}, "main.rc:2", "unknown escape"},
    {"\\x without digits", {{"main.rc", "STRINGTABLE BEGIN 1, \"\\xg\" END\n"}}, "main.rc:1", "without hex digits"},
    {"invalid UTF-8", {{"main.rc", "STRINGTABLE BEGIN\n\n 1, \"\xC3(\"\nEND\n"}}, "main.rc:3", "not valid UTF-8"},
    {"unterminated comment starts the count", {{"main.rc", "STRINGTABLE\n/* open\n\n"}}, "main.rc:2",
     "unterminated comment"},
    {"lines after a block comment keep their numbers", {{"main.rc", "/*\n\n*/\n\n?\n"}}, "main.rc:5",
     "unexpected character '?'"},
    {"missing header", {{"main.rc", "\n#include \"nothere.h\"\n"}}, "main.rc:2", "cannot find include file nothere.h"},
    {"error inside a header names the header", {{"main.rc", "#include \"ids.h\"\n"}, {"ids.h", "#define A 1\n#define\n"}},
     "ids.h:2", "#define needs a name"},
    {"use of a bad macro is reported where it is used",
     {{"main.rc", "#include \"ids.h\"\nSTRINGTABLE BEGIN\n BAD, \"a\"\nEND\n"}, {"ids.h", "#define BAD UNKNOWN\n"}},
     "main.rc:3", "'UNKNOWN' is not defined"},
    {"redefinition with another value", {{"main.rc", "#define A 1\n#define A 1\n#define A 2\n"}}, "main.rc:3",
     "A redefined (first defined at main.rc:1)"},
    {"function-like macro", {{"main.rc", "#define F(x) x\n"}}, "main.rc:1", "function-like macro F"},
    {"#if without #endif", {{"main.rc", "\n#ifdef X\n"}}, "main.rc:2", "#if without #endif"},
    {"#else twice", {{"main.rc", "#if 1\n#else\n#else\n#endif\n"}}, "main.rc:3", "#else after #else"},
    {"#endif without #if", {{"main.rc", "#endif\n"}}, "main.rc:1", "#endif without #if"},
    {"unknown directive", {{"main.rc", "#frobnicate\n"}}, "main.rc:1", "unknown directive #frobnicate"},
    {"#error", {{"main.rc", "#ifndef X\n#error X is needed\n#endif\n"}}, "main.rc:2", "#error X is needed"},
    {"division by zero", {{"main.rc", "STRINGTABLE BEGIN\n 1/0, \"a\"\nEND\n"}}, "main.rc:2", "division by zero"},
    {"malformed number", {{"main.rc", "STRINGTABLE BEGIN\n 12ab, \"a\"\nEND\n"}}, "main.rc:2", "malformed number"},
    {"missing script", {{"other.rc", ""}}, "main.rc:0", "cannot read the file"},
    // File resources.
    {"missing image file", {{"main.rc", "STRINGTABLE BEGIN END\n\n124 PNG \"images/none.png\"\n"}}, "main.rc:3",
     "cannot read the file 'images/none.png'"},
    {"file resource without a file name", {{"main.rc", "124 PNG\nBEGIN 1 END\n"}}, "main.rc:2",
     "needs a file name in quotes"},
    {"file resource at the end of the script", {{"main.rc", "\n124 PNG\n"}}, "main.rc:2", "needs a file name"},
    // VERSIONINFO.
    {"VERSIONINFO: unknown fixed statement", {{"main.rc", "1 VERSIONINFO\n FILEVERSION 1,0,0,0\n FILEDATE 5\nBEGIN END\n"}},
     "main.rc:3", "unknown VERSIONINFO statement 'FILEDATE'"},
    {"VERSIONINFO: five version parts", {{"main.rc", "1 VERSIONINFO\n FILEVERSION 1,2,3,4,5\nBEGIN END\n"}},
     "main.rc:2", "FILEVERSION has more than four parts"},
    {"VERSIONINFO: version part out of range", {{"main.rc", "1 VERSIONINFO\n PRODUCTVERSION 1,65536\nBEGIN END\n"}},
     "main.rc:2", "PRODUCTVERSION part 65536 is out of range"},
    {"VERSIONINFO: no BEGIN", {{"main.rc", "\n1 VERSIONINFO FILEVERSION 1\n"}}, "main.rc:2", "VERSIONINFO without BEGIN"},
    {"VERSIONINFO: no END", {{"main.rc", "1 VERSIONINFO\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n"}}, "main.rc:3",
     "BLOCK \"StringFileInfo\" without END"},
    {"VERSIONINFO: BLOCK without quoted name", {{"main.rc", "1 VERSIONINFO\nBEGIN\n BLOCK StringFileInfo\nEND\n"}},
     "main.rc:3", "BLOCK needs a name in quotes"},
    {"VERSIONINFO: stray statement", {{"main.rc", "1 VERSIONINFO\nBEGIN\n 100, \"a\"\nEND\n"}}, "main.rc:3",
     "expected BLOCK, VALUE or END in VERSIONINFO, found '100'"},
    {"VERSIONINFO: VALUE mixes text and numbers",
     {{"main.rc", "1 VERSIONINFO\nBEGIN\n BLOCK \"VarFileInfo\" BEGIN\n  VALUE \"Translation\", 0x409, \"x\"\n END\nEND\n"}},
     "main.rc:4", "VALUE \"Translation\" mixes text and numbers"},
    {"VERSIONINFO: word out of range",
     {{"main.rc", "1 VERSIONINFO\nBEGIN\n VALUE \"Translation\", 0x10000\nEND\n"}}, "main.rc:3",
     "65536 is out of range for a WORD"},
    {"VERSIONINFO: comma without value", {{"main.rc", "1 VERSIONINFO\nBEGIN\n VALUE \"A\", 1,\n"}}, "main.rc:3",
     "VALUE \"A\" ends after a comma"},
    // Dialogs.
    {"control at the top level", {{"main.rc", "\nLTEXT \"a\", 1, 0, 0, 8, 8\n"}}, "main.rc:2",
     "control 'LTEXT' outside a dialog's BEGIN and END"},
    {"control after the dialog's END",
     {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n LTEXT \"a\", 1, 0, 0, 8, 8\nEND\n PUSHBUTTON \"b\", 2, 0, 0, 8, 8\n"}},
     "main.rc:5", "control 'PUSHBUTTON' outside a dialog's BEGIN and END"},
    {"control before BEGIN", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\n EDITTEXT 1, 0, 0, 8, 8\nBEGIN END\n"}}, "main.rc:2",
     "control 'EDITTEXT' before the BEGIN of DIALOGEX"},
    {"unknown control statement", {{"main.rc", "1 DIALOG 0, 0, 9, 9\nBEGIN\n\n FANCYBUTTON 1, 0, 0, 8, 8\nEND\n"}},
     "main.rc:4", "unknown control statement 'FANCYBUTTON' in DIALOG"},
    {"unknown dialog statement", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\n MENU 5\nBEGIN END\n"}}, "main.rc:2",
     "unknown DIALOGEX statement 'MENU'"},
    {"dialog without BEGIN", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nCAPTION \"x\"\n"}}, "main.rc:1",
     "DIALOGEX without BEGIN"},
    {"dialog without END", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n LTEXT \"a\", 1, 0, 0, 8, 8\n"}}, "main.rc:3",
     "DIALOGEX without END"},
    {"missing comma names the field", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n LTEXT \"a\" 1, 0, 0, 8, 8\nEND\n"}},
     "main.rc:3", "expected ',' after the LTEXT text, found '1'"},
    {"control ends early", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n PUSHBUTTON \"a\", 1, 0, 0, 8\nEND\n"}},
     "main.rc:4", "expected ',' after the PUSHBUTTON width, found 'END'"},
    {"help id in a DIALOG", {{"main.rc", "1 DIALOG 0, 0, 9, 9\nBEGIN\n LTEXT \"a\", 1, 0, 0, 8, 8, 0, 0, 5\nEND\n"}},
     "main.rc:3", "LTEXT has more values than it takes"},
    {"CONTROL without style", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n CONTROL \"a\", 1, \"Button\", 0, 0, 8, 8\nEND\n"}},
     "main.rc:4", "expected ',' after the CONTROL width, found 'END'"},
    {"coordinate out of range", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n COMBOBOX 1, 40000, 0, 8, 8\nEND\n"}},
     "main.rc:3", "COMBOBOX x 40000 is out of range"},
    {"DIALOG id beyond 16 bits", {{"main.rc", "1 DIALOG 0, 0, 9, 9\nBEGIN\n SCROLLBAR 70000, 0, 0, 8, 8\nEND\n"}},
     "main.rc:3", "SCROLLBAR id 70000 is out of range"},
    {"FONT weight in a DIALOG", {{"main.rc", "1 DIALOG 0, 0, 9, 9\nFONT 8, \"A\", 700\nBEGIN END\n"}}, "main.rc:2",
     "FONT of a DIALOG takes a size and a face only"},
    {"FONT without face", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nFONT 8, Tahoma\nBEGIN END\n"}}, "main.rc:2",
     "FONT needs a face name in quotes"},
    {"DS_SETFONT without FONT", {{"main.rc", "\n1 DIALOGEX 0, 0, 9, 9\nSTYLE DS_SHELLFONT | WS_POPUP\nBEGIN END\n"}},
     "main.rc:2", "DIALOGEX has DS_SETFONT in its style but no FONT statement"},
    {"unknown style name", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nBEGIN\n AUTOCHECKBOX \"a\", 1, 0, 0, 8, 8, WS_FANCY\nEND\n"}},
     "main.rc:3", "'WS_FANCY' is not defined"},
    {"NOT without a style", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9\nSTYLE WS_POPUP | NOT\n"}}, "main.rc:2",
     "expected a style after NOT"},
    {"dialog twice", {{"main.rc", "1 DIALOGEX 0, 0, 9, 9 BEGIN END\n\n1 DIALOG 0, 0, 9, 9 BEGIN END\n"}}, "main.rc:3",
     "resource 1 of type 5 is defined twice"},
};

// The prefix may repeat that of the string cases because the suite names differ.
INSTANTIATE_TEST_SUITE_P(Scripts, ResourceCompilerErrors, testing::ValuesIn(kErrorCases));

} // namespace

namespace {

// Parses a script from the source tree, with relativePath taken from its root. Headers and
// resource files that the script names are read from disk as well, and one that cannot be read
// throws RcError, failing the calling test.
rc::ResourceScript ProjectScript(const char* relativePath)
{
    return rc::ParseResourceScript(std::filesystem::path(CARDIVUE_SOURCE_DIR) / relativePath, rc::DiskFileReader());
}

// The module's table is language-neutral, so every lookup falls back to it.
TEST(ResourceCompilerProjectScripts, ModuleStringsAreNeutral)
{
    const auto script = ProjectScript("resources/Cardivue.rc");
    // An empty table would let the loop below pass without checking a single string.
    ASSERT_FALSE(script.Strings().empty());
    for (const auto& [key, definition] : script.Strings())
        EXPECT_EQ(key.first, 0x0000) << "string " << key.second;
    const auto texts = TextsOf(script);
    EXPECT_EQ(texts.at({0, 158}), L"Cardivue");
    // at() throws for a missing id, which also fails the test. The two spaces after the full stop
    // are part of the text and must survive parsing.
    EXPECT_THAT(texts.at({0, 170}), testing::HasSubstr(L"formed.  Currently"));
    // \n escapes in the script must arrive as real line breaks, here a blank line between two
    // paragraphs.
    EXPECT_THAT(texts.at({0, 163}), testing::HasSubstr(L"View.\n\nThis"));
    // Texts the module must find empty.
    EXPECT_EQ(texts.count({0, 22034}) + texts.count({0, 22035}), 0u);
}

TEST(ResourceCompilerProjectScripts, HostErrorTextsAreSentences)
{
    const auto texts = TextsOf(ProjectScript("host/app/Host.rc"));
    // Gathered over the whole range, since it is enough for one of the texts to carry the brand.
    bool branded = false;
    // Both ends are included, which makes 14 ids. All of them must be present in the neutral
    // language.
    for (uint16_t id = 57345; id <= 57358; ++id) {
        auto text = texts.find({0, id});
        // Fatal, because the iterator is dereferenced in the lines below.
        ASSERT_NE(text, texts.end()) << id;
        EXPECT_EQ(text->second.back(), L'.') << id;
        // A full stop followed by a space would mean a second sentence, so together with the check
        // above each text is held to one.
        EXPECT_EQ(text->second.find(L". "), std::wstring::npos) << id;
        branded = branded || text->second.find(L"PLEXA") != std::wstring::npos;
    }
    EXPECT_TRUE(branded);
    EXPECT_THAT(texts.at({0, 57349}), testing::HasSubstr(L"newer version"));
}

} // namespace
