#include "tableview/TableViewLayout.h"

#include "core/BinIStream.h"
#include "core/BinStreamInterfaces.h"
#include "core/HResultMessage.h"
#include "core/XKVT.h"

#include <algorithm>
#include <optional>

namespace {

// Reads one int32 value; false when the read failed.
bool ReadValue(IBinInStream& in, int32_t& value)
{
    int32_t raw = 0;
    if (FAILED(in.Read4(&raw)))
        return false;
    value = raw;
    return true;
}

// Reads count values into out, stopping at the first failed read. The vector grows with what was read,
// so a count that the data cannot hold never allocates beyond the data.
bool ReadValues(IBinInStream& in, uint32_t count, std::vector<int32_t>& out)
{
    for (uint32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!ReadValue(in, value))
            return false;
        out.push_back(value);
    }
    return true;
}

// The bytes left in the stream, when it can tell.
std::optional<uint64_t> BytesLeft(IBinInStream& in)
{
    if (auto* stream = dynamic_cast<KVT::BinIStream*>(&in))
        return stream->BytesLeft();
    return std::nullopt;
}

} // namespace

HRESULT TableViewLayout::Write(IBinOutStream& out) const
{
    const auto n = static_cast<LONG>(order.size());
    out.WriteLong(static_cast<LONG>(CurrentVersion));
    out.WriteLong(n);
    for (int32_t column : order)
        out.WriteLong(column);
    // One width per order entry, whatever the widths list holds.
    for (size_t i = 0; i < order.size(); ++i)
        out.WriteLong(i < widths.size() ? widths[i] : 0);
    out.WriteLong(Terminator);
    return out.GetStatus();
}

TableViewLayout::ReadResult TableViewLayout::Read(IBinInStream& in, int32_t defaultWidth)
{
    int32_t rawVersion = 0;
    if (!ReadValue(in, rawVersion))
        return ReadResult::Damaged;
    const auto version = static_cast<uint32_t>(rawVersion);
    if (version > CurrentVersion)
        throw XKVT(KVT_E_UNKNOWNVERSION);

    int32_t rawCount = 0;
    if (!ReadValue(in, rawCount))
        return ReadResult::Damaged;
    const auto count = static_cast<uint32_t>(rawCount);
    // Positions and column numbers are int32: more columns than that cannot be a layout.
    if (rawCount < 0)
        return ReadResult::Damaged;
    const bool hasWidths = version >= FirstVersionWithWidths;
    if (const auto left = BytesLeft(in)) {
        const uint64_t needed = (uint64_t{count} * (hasWidths ? 2 : 1) + 1) * sizeof(int32_t);
        if (needed > *left)
            return ReadResult::Damaged;
    }

    std::vector<int32_t> readOrder;
    if (!ReadValues(in, count, readOrder) || !IsPermutation(readOrder))
        return ReadResult::Damaged;
    std::vector<int32_t> readWidths;
    if (hasWidths) {
        if (!ReadValues(in, count, readWidths))
            return ReadResult::Damaged;
        if (!std::all_of(readWidths.begin(), readWidths.end(), [](int32_t w) { return IsSaneStoredWidth(w); }))
            return ReadResult::Damaged;
    } else {
        // Older blocks hold no widths: every column gets the default so that it can still be resized.
        readWidths.assign(count, defaultWidth);
    }
    int32_t terminator = 0;
    if (!ReadValue(in, terminator))
        return ReadResult::Damaged;

    order = std::move(readOrder);
    widths = std::move(readWidths);
    return terminator == Terminator ? ReadResult::Loaded : ReadResult::WrongTerminator;
}

bool TableViewLayout::IsPermutation(const std::vector<int32_t>& order)
{
    std::vector<bool> seen(order.size(), false);
    for (int32_t column : order) {
        if (column < 0 || static_cast<size_t>(column) >= order.size() || seen[static_cast<size_t>(column)])
            return false;
        seen[static_cast<size_t>(column)] = true;
    }
    return true;
}

bool TableViewLayout::IsSound() const
{
    return widths.size() == order.size() && IsPermutation(order) &&
           std::all_of(widths.begin(), widths.end(), [](int32_t w) { return IsSaneStoredWidth(w); });
}
