#include "core/BrandingTable.h"

#include <string_view>
#include <utility>

namespace KVT {

namespace {

const BrandingTable* moduleTable = nullptr;

// Frees the module's table when the module's statics go (the library unloaded, or the process ending after
// the module's detach): made at load time, before anything can use the table, so it is destroyed after
// every static made later, and no heap copy of the table outlives an unloaded module.
struct ModuleTableRelease {
    ~ModuleTableRelease() { delete std::exchange(moduleTable, nullptr); }
} moduleTableRelease;

} // namespace

const BrandingTable& BrandingTable::Module()
{
    if (moduleTable != nullptr)
        return *moduleTable;
    moduleTable = new BrandingTable({
        {L"PLEXAFORWINDOWS", L"Wavemill"}, // before its prefix "PLEXA"
        {L"PLEXA", L"Wavemill"},
        {L"VOLTRIX", L"Voltrix"},
        {L"KVT", L"Korvath"},
        {L"OEM", L"Korvath"},
        {L"KORVATH", L"Korvath"},
    });
    return *moduleTable;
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
