/*
 * Holds one sheet of text cells and turns it into CSV and back. Cells are keyed by row and column
 * in sorted order, which RowsWithText and ToCsv rely on to work in a single pass. Text is wide in
 * the cells and UTF-8 in the CSV, with the conversion done field by field. Blank cells have no
 * entry, so they show up in the CSV only as the gaps between others.
 */
#include "host/app/LedgerixSheet.h"

#include "platform/win32/CodePage.h"

#include <fstream>
#include <iterator>

namespace {

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = static_cast<int>(text.size());
    // The first call only measures. As the length is passed explicitly, neither call counts or
    // writes a terminating null.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), n, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const int n = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), n, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), n, out.data(), size);
    return out;
}

std::string Quoted(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    // Quotes inside the field are doubled, so say "hi" becomes "say ""hi""", which LoadCsv turns
    // back.
    std::string out = "\"";
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

bool LedgerixSheet::Inside(LONG sheet, LONG row, LONG column)
{
    // The only sheet is number 1, while rows and columns count from 0.
    return sheet == 1 && row >= 0 && row < Rows && column >= 0 && column < Columns;
}

STDMETHODIMP LedgerixSheet::GetCellText(LONG sheet, LONG row, LONG column, KVT::String* text)
{
    if (text == nullptr)
        return E_POINTER;
    if (!Inside(sheet, row, column))
        return E_INVALIDARG;
    const auto it = cells_.find({row, column});
    *text = KVT::String(it != cells_.end() ? it->second.c_str() : L"");
    return S_OK;
}

STDMETHODIMP LedgerixSheet::SetCellText(LONG sheet, LONG row, LONG column, KVT::String text, VARIANT_BOOL)
{
    if (!Inside(sheet, row, column))
        return E_INVALIDARG;
    // Empty text removes the entry, so a blanked cell no longer counts in RowsWithText or
    // stretches the CSV.
    if (text.IsEmpty())
        cells_.erase({row, column});
    else
        cells_[{row, column}] = text.c_str();
    return S_OK;
}

LONG LedgerixSheet::RowsWithText() const
{
    LONG rows = 0;
    // No valid row is -1, so the first cell always starts a new row.
    LONG last = -1;
    for (const auto& cell : cells_)
        if (cell.first.first != last) {
            last = cell.first.first;
            ++rows;
        }
    return rows;
}

std::string LedgerixSheet::ToCsv() const
{
    if (cells_.empty())
        return {};
    const LONG lastRow = cells_.rbegin()->first.first;
    std::string out;
    auto it = cells_.begin();
    for (LONG row = 0; row <= lastRow; ++row) {
        LONG column = 0;
        bool first = true;
        // The iterator carries on from row to row. Cells in columns 0 and 2 give "a,,b": the gap
        // at column 1 adds one comma and the cell itself the other. A lone cell in column 2 gives
        // ",,b".
        for (; it != cells_.end() && it->first.first == row; ++it) {
            for (; column < it->first.second; ++column) {
                if (!first)
                    out += ',';
                first = false;
            }
            if (!first)
                out += ',';
            first = false;
            out += Quoted(ToUtf8(it->second));
            ++column;
        }
        // Rows without cells still get a line end, which keeps the rows below them at their
        // numbers when the text is loaded again.
        out += "\r\n";
    }
    return out;
}

bool LedgerixSheet::LoadCsv(const std::string& text)
{
    // A load replaces the old contents, and one that fails clears the sheet again rather than
    // leaving half of it filled.
    cells_.clear();
    LONG row = 0;
    LONG column = 0;
    std::string field;
    bool quoted = false;
    bool any = false;
    const auto endField = [&]() {
        // Empty fields are neither stored nor checked against the limits, so trailing commas
        // beyond the last column do not fail the load.
        if (!field.empty()) {
            if (!Inside(1, row, column))
                return false;
            cells_[{row, column}] = FromUtf8(field);
        }
        field.clear();
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and commas and line ends are plain
            // text: "a,""b""",c gives the fields a,"b" and c.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            if (!endField())
                return cells_.clear(), false;
            ++column;
        } else if (c == '\r' || c == '\n') {
            // A CR LF pair is one line end; taken singly, the two would move down two rows.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (!endField())
                return cells_.clear(), false;
            ++row;
            column = 0;
            any = false;
        } else {
            field += c;
        }
    }
    // Stores the last field of a text that does not finish with a line end.
    if (any && !endField())
        return cells_.clear(), false;
    return true;
}

bool LedgerixSheet::WriteCsvFile(const std::string& path) const
{
    // Binary mode keeps the line ends from ToCsv as they are; text mode on Windows would write CR
    // CR LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string text = ToCsv();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

bool LedgerixSheet::LoadCsvFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the cells untouched, unlike one whose text does not fit
    // the sheet.
    if (!in)
        return false;
    return LoadCsv(std::string(std::istreambuf_iterator<char>(in), {}));
}
