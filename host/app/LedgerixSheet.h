// The stand-in host's Ledgerix: a sparse results sheet of 16384 rows by 256 columns, one per data
// document, written out as CSV at the end of a run and optionally preloaded from one.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "core/String.h"
#include "platform/hostsdk/Ledgerix.h"

#include <map>
#include <string>
#include <utility>

class LedgerixSheet final : public SimpleUnknownImp1<ILedgerix> {
public:
    static constexpr LONG Rows = 16384;
    static constexpr LONG Columns = 256;
    // The rows a module fills (0 to 16382): a sheet in use up to the last of them is full for it.
    static constexpr LONG FilledRows = Rows - 1;

    STDMETHODIMP GetCellText(LONG sheet, LONG row, LONG column, KVT::String* text) override;
    STDMETHODIMP SetCellText(LONG sheet, LONG row, LONG column, KVT::String text, VARIANT_BOOL update) override;

    // The sheet as CSV: UTF-8, comma separated, fields quoted as RFC 4180 where needed, CR LF after
    // every row, rows up to the last non-empty one.
    std::string ToCsv() const;
    // Replaces the content with a CSV text of that form (any line ending); false when a row or a
    // column lies outside the sheet (the content is then empty).
    bool LoadCsv(const std::string& text);
    // ToCsv into a file; false when it cannot be written.
    bool WriteCsvFile(const std::string& path) const;
    bool LoadCsvFile(const std::string& path);
    // Rows up to the last non-empty one (0 for an empty sheet), and the rows that hold a cell.
    LONG RowsInUse() const { return cells_.empty() ? 0 : cells_.rbegin()->first.first + 1; }
    LONG RowsWithText() const;

private:
    static bool Inside(LONG sheet, LONG row, LONG column);
    std::map<std::pair<LONG, LONG>, std::wstring> cells_;
};
