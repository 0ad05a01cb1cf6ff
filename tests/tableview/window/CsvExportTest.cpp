// The CSV file's fields, its encoding choice and its writing.
#include "tableview/window/CsvExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Calls the TableCsv functions directly, without a grid or window, along the path of the data: a
// field is quoted, title, language and text decide the encoding, the text becomes bytes, and the
// bytes go to a file.
TEST(CsvExport, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* separator;
        const wchar_t* field;
    };
    // Only the separator in use forces quotes, so a;b stays bare with a comma. Inner quotes are
    // doubled.
    const Case cases[] = {
        {L"a;b", L";", L"\"a;b\""},
        {L"a;b", L",", L"a;b"},
        {L"a,b", L",", L"\"a,b\""},
        {L"say \"hi\"", L",", L"\"say \"\"hi\"\"\""},
        {L"two\r\nlines", L",", L"\"two\r\nlines\""},
        {L"line\n", L";", L"\"line\n\""},
        {L"1.25", L";", L"1.25"},
        {L"", L";", L""},
        {L"   Avg", L";", L"   Avg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableCsv::Field(c.text, c.separator), c.field) << c.text;
}

TEST(CsvExport, UnicodeChoice)
{
    struct Case {
        const wchar_t* title;
        LANGID language;
        const wchar_t* text;
        bool unicode;
    };
    // The title is judged by code point, so the euro sign, U+20AC, forces Unicode although
    // Windows-1252 has a byte for it.
    const Case cases[] = {
        {L"Rec 100", 0x409, L"a;b\r\n", false},
        {L"Rec 100", 0x409, L"\u00B5s\r\n", false},   // µ is in Windows-1252
        {L"Rec \u8BB0", 0x409, L"a\r\n", true},        // a title character above 0xFF
        {L"Rec \u20AC", 0x409, L"a\r\n", true},
        {L"Rec 100", 0x411, L"a\r\n", true},
        {L"Rec 100", 0x804, L"a\r\n", true},
        {L"Rec 100", 7, L"a\r\n", true},
        {L"Rec 100", 0x407, L"a\r\n", false},          // the whole id is compared, not its language
        {L"Rec 100", 0x409, L"\u03A9\r\n", true},      // Ω has no byte in Windows-1252
        {L"Rec \u00E9", 0x409, L"a\r\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableCsv::NeedsUnicode(c.title, c.language, c.text), c.unicode) << c.language;
}

TEST(CsvExport, Encodings)
{
    EXPECT_EQ(TableCsv::Encode(L"\u00B5;a\r\n", false), "\xB5;a\r\n");
    // The literal is split because the letter a would be read as another digit of \x03. The length
    // is given because the bytes contain a zero.
    EXPECT_EQ(TableCsv::Encode(L"\u03A9a", true), std::string("\xFF\xFE\xA9\x03" "a\0", 6));
    EXPECT_EQ(TableCsv::Encode(L"", true), "\xFF\xFE");
    // Beyond U+FFFF a surrogate pair is needed: D83D, then DE00, each with its low byte first.
    EXPECT_EQ(TableCsv::Encode(L"\U0001F600", true), std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6));
}

TEST(CsvExport, WritingAndFailure)
{
    const auto dir = std::filesystem::temp_directory_path() / "cardivue-csv-test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "t.csv";
    ASSERT_EQ(TableCsv::WriteFile(file.wstring(), "old content"), S_OK);
    // Shorter than the old content, so leftovers of the first write would show.
    ASSERT_EQ(TableCsv::WriteFile(file.wstring(), "a;b\r\n"), S_OK);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a;b\r\n");
    // A folder that does not exist: E_FAIL and no file.
    const auto missing = dir / "no-such-folder" / "t.csv";
    EXPECT_EQ(TableCsv::WriteFile(missing.wstring(), "x"), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove_all(dir);
}

} // namespace
