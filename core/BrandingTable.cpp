#include "core/BrandingTable.h"

#include <string_view>

namespace KVT {

const BrandingTable& BrandingTable::Module()
{
    // Deliberately never freed (see the header).
    static const BrandingTable* const table = new BrandingTable({
        {L"PLEXAFORWINDOWS", L"Wavemill"}, // before its prefix "PLEXA"
        {L"PLEXA", L"Wavemill"},
        {L"VOLTRIX", L"Voltrix"},
        {L"KVT", L"Korvath"},
        {L"OEM", L"Korvath"},
        {L"KORVATH", L"Korvath"},
    });
    return *table;
}

void BrandingTable::Apply(String& text) const
{
    for (const Pair& pair : m_pairs) {
        const std::wstring_view pattern(pair.pattern.c_str(), static_cast<size_t>(pair.pattern.Length()));
        if (pattern.empty())
            continue;
        const auto valueLength = static_cast<size_t>(pair.value.Length());
        size_t pos = 0;
        for (;;) {
            const size_t hit =
                std::wstring_view(text.c_str(), static_cast<size_t>(text.Length())).find(pattern, pos);
            if (hit == std::wstring_view::npos)
                break;
            text.Replace(static_cast<int>(pattern.size()), static_cast<int>(hit), pair.value);
            pos = hit + valueLength;
        }
    }
}

} // namespace KVT
