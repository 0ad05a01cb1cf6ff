// Regions: exact sets of pixels, kept as horizontal bands of disjoint spans, behind HRGN handles of
// the window system's handle table. Windows use the same value type for update regions, window
// regions and clipping.
#pragma once

#include "platform/gdi/Object.h"
#include "platform/win32/WinTypes.h"

#include <vector>

// Region kinds answered by CombineRgn, GetRgnBox and the calls that make regions.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// A rectangular region; a rectangle with right < left or bottom < top is normalised first.
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
// Sets destination to source1 combined with source2 (source2 is ignored for RGN_COPY). Answers the
// kind of the result; ERROR (and destination unchanged) for a bad handle or mode
// (ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER).
int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
// The bounding rectangle ({0, 0, 0, 0} when empty) and the region's kind; ERROR for a bad handle.
int WINAPI GetRgnBox(HRGN region, LPRECT rect);
int WINAPI OffsetRgn(HRGN region, int dx, int dy);
BOOL WINAPI PtInRegion(HRGN region, int x, int y);
BOOL WINAPI EqualRgn(HRGN a, HRGN b);

namespace platform {

// A set of pixels: bands sorted by y, each with sorted, disjoint, non-touching spans; neighbouring
// bands with the same spans are merged, so equal sets have equal representations.
class Region {
public:
    struct Span {
        LONG left;
        LONG right;
        bool operator==(const Span&) const = default;
    };
    struct Band {
        LONG top;
        LONG bottom;
        std::vector<Span> spans;
        bool operator==(const Band&) const = default;
    };

    Region() = default;
    explicit Region(const RECT& rect);

    bool Empty() const { return bands_.empty(); }
    bool Contains(LONG x, LONG y) const;
    RECT Bounds() const;
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int Kind() const;
    // The region as disjoint rectangles, top to bottom, left to right.
    std::vector<RECT> Rects() const;
    const std::vector<Band>& Bands() const { return bands_; }

    Region Union(const Region& other) const;
    Region Intersect(const Region& other) const;
    Region Subtract(const Region& other) const;
    Region Xor(const Region& other) const;
    Region Offset(LONG dx, LONG dy) const;

    bool operator==(const Region&) const = default;

private:
    template <class Op>
    Region Combine(const Region& other, Op op) const;
    const std::vector<Span>* SpansAt(LONG y) const;

    std::vector<Band> bands_;
};

} // namespace platform
