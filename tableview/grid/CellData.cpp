/*
 * Reads numbers from cell text and writes them back as text, so a numeric cell's value and its
 * text change together.
 */
#include "tableview/grid/CellData.h"

#include <locale>
#include <sstream>
#include <string>

namespace TVF_Grid {

int32_t ParseCellNumber(const char* text)
{
    std::istringstream in(text != nullptr ? text : "");
    in.imbue(std::locale::classic());
    int value = 0;
    // A number too large for int also fails here.
    if (!(in >> value))
        return NoCellNumber;
    return value;
}

void TVF_CellUint32Data::SetValue(const KVT::String& text) { SetNumber(ParseCellNumber(text.GetNarrow())); }

void TVF_CellUint32Data::SetNumber(int32_t value)
{
    value_ = value;
    text_ = std::to_wstring(value).c_str();
}

} // namespace TVF_Grid
