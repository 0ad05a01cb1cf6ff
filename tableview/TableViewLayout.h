// TableViewLayout: the stored column order and column widths of a table.
//
// The block is a run of little-endian int32 values with no tags and no length prefix:
//   version (2), N, N order entries (the data column at each view position), N stored widths (by data
//   column; versions 2 and later only), terminator 1337.
// A version-2 block is 12 + 8N bytes.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

struct IBinInStream;
struct IBinOutStream;

class TableViewLayout {
public:
    static constexpr uint32_t CurrentVersion = 2;
    static constexpr uint32_t FirstVersionWithWidths = 2;
    static constexpr int32_t Terminator = 1337;
    // A stored width is the visible width + WidthMargin.
    static constexpr int32_t WidthMargin = 10;
    // Stored widths outside [0, MaxStoredWidth] are not a layout this system writes.
    static constexpr int32_t MaxStoredWidth = 0x7FFF;

    enum class ReadResult {
        Loaded,          // a sound block
        WrongTerminator, // a sound order and widths followed by another value than the terminator
        Damaged,         // a read failed, a count does not fit the data, or the lists are not sound
    };

    std::vector<int32_t> order;  // data column at each view position
    std::vector<int32_t> widths; // stored width of each data column

    // Writes the block; E_FAIL when the stream failed. N is the size of order; the widths must match it.
    HRESULT Write(IBinOutStream& out) const;

    // Reads a block. Reading stops at the first failed read; counts beyond the bytes left are damage. A
    // block without widths (versions 0 and 1) gets defaultWidth for every column. The lists change only
    // when the result is Loaded or WrongTerminator. Throws XKVT KVT_E_UNKNOWNVERSION for a version above
    // CurrentVersion, with nothing changed.
    ReadResult Read(IBinInStream& in, int32_t defaultWidth);

    // The order is a permutation of 0..N-1 and the widths are N sane stored widths.
    bool IsSound() const;
    static bool IsPermutation(const std::vector<int32_t>& order);
    static bool IsSaneStoredWidth(int64_t stored) noexcept { return stored >= 0 && stored <= MaxStoredWidth; }
};
