/*
 * Represents an area as horizontal bands, each with a list of x spans, and offers it through the
 * GDI region calls. The set operations share Combine, which cuts both operands at every band edge
 * and lets CombineSpans merge the spans of each strip. The results keep bands and spans sorted,
 * separate and non-empty, which the lookups and Bounds depend on. The handle functions below find
 * the RegionObject, compute a new Region and store it back.
 */
#include "platform/gdi/Region.h"

#include "platform/gdi/ObjectInternal.h"
#include "platform/win32/Errors.h"

#include <algorithm>
#include <memory>

namespace platform {

namespace {

using Span = Region::Span;

// Spans of a ∘ b for one band, by walking the x edges of both in order.
template <class Op>
std::vector<Span> CombineSpans(const std::vector<Span>* a, const std::vector<Span>* b, Op op)
{
    // A null pointer means the operand has no band at this height, and it is treated as an empty
    // list.
    static const std::vector<Span> none;
    const std::vector<Span>& sa = a != nullptr ? *a : none;
    const std::vector<Span>& sb = b != nullptr ? *b : none;
    std::vector<LONG> edges;
    edges.reserve(2 * (sa.size() + sb.size()));
    for (const Span& s : sa) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    for (const Span& s : sb) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    std::sort(edges.begin(), edges.end());
    // After duplicates are removed, neither operand changes between two neighbouring edges, so
    // testing x0 decides the whole interval.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Span> out;
    std::size_t ia = 0;
    std::size_t ib = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const LONG x0 = edges[i];
        const LONG x1 = edges[i + 1];
        // The edges only grow, so each index moves forward only and the spans are passed once.
        // This needs both lists sorted by x.
        while (ia < sa.size() && sa[ia].right <= x0)
            ++ia;
        while (ib < sb.size() && sb[ib].right <= x0)
            ++ib;
        const bool inA = ia < sa.size() && sa[ia].left <= x0;
        const bool inB = ib < sb.size() && sb[ib].left <= x0;
        // Gaps between spans are tested too, so op must answer false for (false, false). For [0,
        // 10) and [5, 15), XOR keeps [0, 5) and [10, 15).
        if (!op(inA, inB))
            continue;
        // Touching intervals are joined, so the union of [0, 10) and [5, 15) is the single span
        // [0, 15) rather than three pieces.
        if (!out.empty() && out.back().right == x0)
            out.back().right = x1;
        else
            out.push_back({x0, x1});
    }
    return out;
}

} // namespace

// Corners may come in either order. A rectangle without width or height adds no band, which leaves
// the region empty.
Region::Region(const RECT& rect)
{
    const LONG left = std::min(rect.left, rect.right);
    const LONG right = std::max(rect.left, rect.right);
    const LONG top = std::min(rect.top, rect.bottom);
    const LONG bottom = std::max(rect.top, rect.bottom);
    if (left < right && top < bottom)
        bands_.push_back({top, bottom, {{left, right}}});
}

const std::vector<Span>* Region::SpansAt(LONG y) const
{
    const auto it =
        std::upper_bound(bands_.begin(), bands_.end(), y, [](LONG v, const Band& b) { return v < b.bottom; });
    return it != bands_.end() && it->top <= y ? &it->spans : nullptr;
}

bool Region::Contains(LONG x, LONG y) const
{
    const std::vector<Span>* spans = SpansAt(y);
    if (spans == nullptr)
        return false;
    return std::any_of(spans->begin(), spans->end(), [x](const Span& s) { return x >= s.left && x < s.right; });
}

RECT Region::Bounds() const
{
    if (bands_.empty())
        return RECT{0, 0, 0, 0};
    // Top and bottom come straight from the first and last band, but any band may reach furthest
    // left or right. Within a band, the first and last spans give its extent.
    RECT r{bands_.front().spans.front().left, bands_.front().top, bands_.front().spans.back().right,
           bands_.back().bottom};
    for (const Band& b : bands_) {
        r.left = std::min(r.left, b.spans.front().left);
        r.right = std::max(r.right, b.spans.back().right);
    }
    return r;
}

int Region::Kind() const
{
    if (bands_.empty())
        return NULLREGION;
    return bands_.size() == 1 && bands_.front().spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<RECT> Region::Rects() const
{
    std::vector<RECT> rects;
    for (const Band& b : bands_)
        for (const Span& s : b.spans)
            rects.push_back({s.left, b.top, s.right, b.bottom});
    return rects;
}

template <class Op>
Region Region::Combine(const Region& other, Op op) const
{
    std::vector<LONG> edges;
    for (const Band& b : bands_) {
        edges.push_back(b.top);
        edges.push_back(b.bottom);
    }
    for (const Band& b : other.bands_) {
        edges.push_back(b.top);
        edges.push_back(b.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    Region out;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const LONG y0 = edges[i];
        const LONG y1 = edges[i + 1];
        std::vector<Span> spans = CombineSpans(SpansAt(y0), other.SpansAt(y0), op);
        // An empty strip is dropped rather than stored, because Bounds reads the first and last
        // span of each band without checking.
        if (spans.empty())
            continue;
        // Touching strips with equal spans become one band again. Without this, Kind would report
        // a plain rectangle that was cut into strips as COMPLEXREGION.
        if (!out.bands_.empty() && out.bands_.back().bottom == y0 && out.bands_.back().spans == spans)
            out.bands_.back().bottom = y1;
        else
            out.bands_.push_back({y0, y1, std::move(spans)});
    }
    return out;
}

Region Region::Union(const Region& other) const
{
    return Combine(other, [](bool a, bool b) { return a || b; });
}

Region Region::Intersect(const Region& other) const
{
    return Combine(other, [](bool a, bool b) { return a && b; });
}

Region Region::Subtract(const Region& other) const
{
    return Combine(other, [](bool a, bool b) { return a && !b; });
}

Region Region::Xor(const Region& other) const
{
    return Combine(other, [](bool a, bool b) { return a != b; });
}

// Moving every edge by the same amount keeps the order and the gaps, so nothing needs sorting or
// merging again.
Region Region::Offset(LONG dx, LONG dy) const
{
    Region out = *this;
    for (Band& b : out.bands_) {
        b.top += dy;
        b.bottom += dy;
        for (Span& s : b.spans) {
            s.left += dx;
            s.right += dx;
        }
    }
    return out;
}

} // namespace platform

using namespace platform::detail;

namespace {

RegionObject* FindRegion(HRGN region)
{
    RegionObject* r = RegionHandles::Find(region);
    if (r == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

} // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom)
{
    auto object = std::make_unique<RegionObject>();
    object->region = platform::Region(RECT{left, top, right, bottom});
    return RegionHandles::Add<HRGN>(std::move(object));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect)
{
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    RegionObject* out = FindRegion(destination);
    const RegionObject* a = FindRegion(source1);
    // RGN_COPY does not use source2, so that handle is not looked up and an invalid one sets no
    // error.
    const RegionObject* b = mode == RGN_COPY ? a : FindRegion(source2);
    if (out == nullptr || a == nullptr || b == nullptr)
        return ERROR;
    // Each operation builds a separate result before the assignment, so destination may also be
    // one of the sources. An unknown mode leaves destination as it was.
    switch (mode) {
    case RGN_AND: out->region = a->region.Intersect(b->region); break;
    case RGN_OR: out->region = a->region.Union(b->region); break;
    case RGN_XOR: out->region = a->region.Xor(b->region); break;
    case RGN_DIFF: out->region = a->region.Subtract(b->region); break;
    case RGN_COPY: out->region = a->region; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return ERROR;
    }
    return out->region.Kind();
}

int WINAPI GetRgnBox(HRGN region, LPRECT rect)
{
    const RegionObject* r = FindRegion(region);
    if (r == nullptr || rect == nullptr)
        return ERROR;
    *rect = r->region.Bounds();
    return r->region.Kind();
}

int WINAPI OffsetRgn(HRGN region, int dx, int dy)
{
    RegionObject* r = FindRegion(region);
    if (r == nullptr)
        return ERROR;
    r->region = r->region.Offset(dx, dy);
    return r->region.Kind();
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y)
{
    const RegionObject* r = FindRegion(region);
    // An invalid handle also answers FALSE; the last error, set by FindRegion, tells it from a
    // point outside. Right and bottom edges are outside: for (0, 0, 10, 10), the point (9, 9) is
    // in and (10, 10) is not.
    return r != nullptr && r->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b)
{
    const RegionObject* ra = FindRegion(a);
    const RegionObject* rb = FindRegion(b);
    if (ra == nullptr || rb == nullptr)
        return ERROR;
    return ra->region == rb->region ? TRUE : FALSE;
}
