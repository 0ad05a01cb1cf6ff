/*
 * Draws lines, fills and block transfers directly into 32-bit pixels, limited to the view and the
 * clip's rectangles. Fills and transfers go through ForEachSpan, which cuts a rectangle into row
 * spans that need no further bounds test. Line sends solid horizontal and vertical segments down
 * the same fill path and walks the others pixel by pixel, testing each pixel only when the segment
 * is not known to be inside. Blit hands operations that need no source to PatBlt. The only state
 * carried between calls is the dash position in the caller's LinePen.
 */
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstdlib>

namespace platform::gdi {

// Rectangles are half-open: the left and top edges belong to them, the right and bottom edges do
// not.
bool Clip::ContainsInRects(int x, int y) const
{
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet give crossed edges, such as left 8 and right 5 for [0, 5) and
    // [8, 10). They become all zeros, so callers get one form of empty.
    if (r.left >= r.right || r.top >= r.bottom)
        return RECT{0, 0, 0, 0};
    return r;
}

bool IsEmpty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

std::uint32_t Rop2(int rop2, std::uint32_t d, std::uint32_t p)
{
    std::uint32_t r;
    switch (rop2) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(d | p); break;
    case R2_MASKNOTPEN: r = d & ~p; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = d ^ p; break;
    case R2_NOTMASKPEN: r = ~(d & p); break;
    case R2_MASKPEN: r = d & p; break;
    case R2_NOTXORPEN: r = ~(d ^ p); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = d | ~p; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_MERGEPEN: r = d | p; break;
    case R2_WHITE: r = 0xFFFFFFFFu; break;
    default: r = p; break; // R2_COPYPEN
    }
    // Inverting or XORing two opaque pixels clears the top byte (0xFF ^ 0xFF is 0), so it is set
    // again to keep the surface opaque.
    return r | 0xFF000000u;
}

// The arrays are static because the returned span only refers to them. Their lengths are even,
// which NextDash relies on: even entries are drawn runs and odd entries are gaps, also after the
// index wraps.
std::span<const std::uint8_t> DashesOf(int penStyle)
{
    // On and off runs in pixels of the one-pixel styles.
    static constexpr std::uint8_t dash[] = {6, 2};
    static constexpr std::uint8_t dot[] = {1, 1};
    static constexpr std::uint8_t dashDot[] = {6, 2, 1, 2};
    static constexpr std::uint8_t dashDotDot[] = {6, 2, 1, 2, 1, 2};
    switch (penStyle & PS_STYLE_MASK) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return {};
    }
}

namespace {

// Whether the next pixel of a styled line is "on"; advances the pattern.
bool NextDash(LinePen& pen)
{
    if (pen.dashes.empty())
        return true;
    // dashLeft == 0 means a run is about to start, so a fresh pen loads its first length here.
    // With {6, 2}, six calls answer true, two answer false, and the index is back at 0.
    if (pen.dashLeft == 0)
        pen.dashLeft = pen.dashes[static_cast<std::size_t>(pen.dashIndex)];
    const bool on = pen.dashIndex % 2 == 0;
    if (--pen.dashLeft == 0)
        pen.dashIndex = (pen.dashIndex + 1) % static_cast<int>(pen.dashes.size());
    return on;
}

// The pattern advances before the bounds and clip tests, so a hidden pixel uses up its place and
// the visible dashes do not shift with the clip.
void Plot(const PixelView& view, int x, int y, LinePen& pen, const Clip& clip)
{
    const bool on = NextDash(pen);
    if (!on && !pen.fillGaps)
        return;
    if (x < 0 || y < 0 || x >= view.width || y >= view.height || !clip.Contains(x, y))
        return;
    std::uint32_t& px = view.At(x, y);
    px = Rop2(pen.rop2, px, on ? pen.colour : pen.gapColour);
}

} // namespace

namespace {

// Bresenham from a towards b, b itself left out: plot(x, y) for each pixel in order.
template <class PlotAt>
void Walk(POINT a, POINT b, PlotAt plot)
{
    // The longer axis moves one pixel per step, and err decides when the shorter one follows. From
    // (0, 0) to (4, 2), err starts at 0 and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    // Leaving b out lets the next segment start there without plotting the joint twice, which
    // would undo itself under R2_XORPEN.
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int n = 0; n < dx; ++n) {
            plot(x, y);
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int n = 0; n < dy; ++n) {
            plot(x, y);
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

// Whether the rectangle [left, right] x [top, bottom] (inclusive) lies in the view and in one clip
// rectangle, so that no pixel in it needs testing.
bool WhollyInside(const PixelView& view, const Clip& clip, int left, int top, int right, int bottom)
{
    if (left < 0 || top < 0 || right >= view.width || bottom >= view.height)
        return false;
    // A segment that fits only in several rectangles together answers false. It is still drawn
    // correctly, just through the tested path.
    for (const RECT& r : clip.rects)
        if (left >= r.left && right < r.right && top >= r.top && bottom < r.bottom)
            return true;
    return false;
}

// The pixels of a segment along a row or a column from a towards b, b left out; a == b has none.
void SolidRun(const PixelView& view, POINT a, POINT b, const LinePen& pen, const Clip& clip)
{
    // The bounds are 64-bit because adding 1 to the largest coordinate would overflow. They start
    // as the single pixel at a, and the branch below replaces the pair along the segment's
    // direction.
    long long left = a.x, right = a.x + 1LL, top = a.y, bottom = a.y + 1LL;
    if (a.y == b.y) {
        // Going backwards, the half-open range shifts by one so that a is kept and b left out:
        // from x = 5 to x = 2 it is [3, 6), the pixels 3, 4 and 5.
        left = a.x <= b.x ? a.x : b.x + 1LL;
        right = a.x <= b.x ? b.x : a.x + 1LL;
    } else {
        top = a.y <= b.y ? a.y : b.y + 1LL;
        bottom = a.y <= b.y ? b.y : a.y + 1LL;
    }
    // Only the view's pixels matter; this keeps the bounds within int.
    const auto inView = [](long long v, int size) { return static_cast<LONG>(std::clamp(v, 0LL, 0LL + size)); };
    const RECT run{inView(left, view.width), inView(top, view.height), inView(right, view.width),
                   inView(bottom, view.height)};
    // The alpha is set here because a plain R2_COPYPEN fill stores the colour exactly as given.
    if (!IsEmpty(run))
        FillRop2(view, run, pen.colour | 0xFF000000u, pen.rop2, clip);
}

} // namespace

void Line(const PixelView& view, POINT a, POINT b, LinePen& pen, const Clip& clip)
{
    if (clip.Empty())
        return;
    if (pen.dashes.empty() && (a.x == b.x || a.y == b.y)) {
        // A solid segment along a row or a column is a one-pixel-wide rectangle: filled span by span,
        // each pixel once, as the walk would plot it.
        SolidRun(view, a, b, pen, clip);
        return;
    }
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    // Segments wholly outside the clip box only move the dash pattern along.
    const bool outside = right < clip.bounds.left || left >= clip.bounds.right || bottom < clip.bounds.top ||
                         top >= clip.bounds.bottom;
    if (outside) {
        // The walk would plot max(dx, dy) pixels, so the pattern moves by that many steps and the
        // next segment continues in phase. A solid pen has no position to keep, and the loop ends
        // at once.
        for (int n = std::max(right - left, bottom - top); n > 0 && !pen.dashes.empty(); --n)
            NextDash(pen);
        return;
    }
    if (!WhollyInside(view, clip, left, top, right, bottom)) {
        Walk(a, b, [&](int x, int y) { Plot(view, x, y, pen, clip); });
        return;
    }
    // Without dashes or a raster operation, each pixel is a plain store. WhollyInside has already
    // ruled out pixels beyond the view, which At does not check.
    if (pen.dashes.empty() && pen.rop2 == R2_COPYPEN) {
        const std::uint32_t colour = pen.colour | 0xFF000000u;
        Walk(a, b, [&](int x, int y) { view.At(x, y) = colour; });
        return;
    }
    Walk(a, b, [&](int x, int y) {
        const bool on = NextDash(pen);
        if (!on && !pen.fillGaps)
            return;
        std::uint32_t& px = view.At(x, y);
        px = Rop2(pen.rop2, px, on ? pen.colour : pen.gapColour);
    });
}

namespace {

// Calls f(x0, x1, y) for every clipped span of rect.
template <class F>
void ForEachSpan(const PixelView& view, const RECT& rect, const Clip& clip, F f)
{
    // Cutting to the view comes first, as a clip rectangle may reach past the surface and the
    // callers index rows unchecked. The clip rectangles must not overlap: a shared pixel would be
    // visited twice, and an inverting operation would cancel itself there.
    const RECT inView = Intersect(rect, RECT{0, 0, view.width, view.height});
    if (IsEmpty(inView))
        return;
    for (const RECT& c : clip.rects) {
        const RECT r = Intersect(inView, c);
        if (IsEmpty(r))
            continue;
        for (int y = r.top; y < r.bottom; ++y)
            f(r.left, r.right, y);
    }
}

} // namespace

// The colour is stored unchanged, so the caller supplies it with its alpha byte set.
void FillRects(const PixelView& view, std::span<const RECT> rects, std::uint32_t colour, const Clip& clip)
{
    for (const RECT& rect : rects)
        ForEachSpan(view, rect, clip, [&](int x0, int x1, int y) {
            std::uint32_t* row = &view.At(0, y);
            std::fill(row + x0, row + x1, colour);
        });
}

void FillRop2(const PixelView& view, const RECT& rect, std::uint32_t colour, int rop2, const Clip& clip)
{
    if (rop2 == R2_COPYPEN) {
        FillRects(view, std::span<const RECT>(&rect, 1), colour, clip);
        return;
    }
    ForEachSpan(view, rect, clip, [&](int x0, int x1, int y) {
        std::uint32_t* row = &view.At(0, y);
        for (int x = x0; x < x1; ++x)
            row[x] = Rop2(rop2, row[x], colour);
    });
}

// Works on the destination and the brush colour alone. A code not listed counts as PATCOPY and
// stores brush as it is, so brush must already be opaque.
void PatBlt(const PixelView& view, const RECT& rect, std::uint32_t brush, DWORD rop, const Clip& clip)
{
    ForEachSpan(view, rect, clip, [&](int x0, int x1, int y) {
        std::uint32_t* row = &view.At(0, y);
        for (int x = x0; x < x1; ++x) {
            std::uint32_t& d = row[x];
            switch (rop) {
            case PATINVERT: d = (d ^ brush) | 0xFF000000u; break;
            case DSTINVERT: d = ~d | 0xFF000000u; break;
            case BLACKNESS: d = 0xFF000000u; break;
            case WHITENESS: d = 0xFFFFFFFFu; break;
            default: d = brush; break; // PATCOPY
            }
        }
    });
}

namespace {

std::uint32_t SourceRop(DWORD rop, std::uint32_t d, std::uint32_t s)
{
    std::uint32_t r;
    switch (rop) {
    case SRCPAINT: r = d | s; break;
    case SRCAND: r = d & s; break;
    case SRCINVERT: r = d ^ s; break;
    case SRCERASE: r = s & ~d; break;
    case NOTSRCCOPY: r = ~s; break;
    case NOTSRCERASE: r = ~(s | d); break;
    case MERGEPAINT: r = ~s | d; break;
    default: r = s; break; // SRCCOPY
    }
    return r | 0xFF000000u;
}

// A code outside these five counts as needing a source, and SourceRop then treats it as a copy if
// it does not know it either.
bool UsesSource(DWORD rop)
{
    return rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS;
}

// The average colour of the source box [x0, x1) x [y0, y1).
std::uint32_t Average(const ImageView& src, int x0, int x1, int y0, int y1)
{
    // The box must hold at least one pixel, or n stays 0 and the division fails; Blit widens empty
    // boxes before calling. Adding n / 2 rounds to nearest: channel values 10 and 11 sum to 21,
    // and (21 + 1) / 2 gives 11.
    std::uint32_t r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = src.pixels[static_cast<std::ptrdiff_t>(y) * src.stride + x];
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
            ++n;
        }
    return 0xFF000000u | (((r + n / 2) / n) << 16) | (((g + n / 2) / n) << 8) | ((b + n / 2) / n);
}

} // namespace

void Blit(const PixelView& view, const BlitValue& blit, const Clip& clip)
{
    // This comes before the source checks, so a pattern operation works with no source pixels at
    // all.
    if (!UsesSource(blit.rop)) {
        PatBlt(view, blit.dstRect, PixelOf(blit.brush.colour), blit.rop, clip);
        return;
    }
    const ImageView& src = blit.source;
    const long dw = blit.dstRect.right - blit.dstRect.left, dh = blit.dstRect.bottom - blit.dstRect.top;
    const long sw = blit.srcRect.right - blit.srcRect.left, sh = blit.srcRect.bottom - blit.srcRect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src.pixels == nullptr)
        return;
    // Only the colour bits take part in the key test, so the source's alpha byte cannot prevent a
    // match.
    const std::uint32_t key = blit.transparent ? PixelOf(*blit.transparent) & 0xFFFFFFu : 0;
    const bool same = dw == sw && dh == sh;
    if (same && blit.rop == SRCCOPY && !blit.transparent) {
        // An unstretched copy: each clipped span takes a run of one source row, made opaque; columns and
        // rows outside the source stay as they are.
        ForEachSpan(view, blit.dstRect, clip, [&](int x0, int x1, int y) {
            const long long sy = static_cast<long long>(blit.srcRect.top) + y - blit.dstRect.top;
            if (sy < 0 || sy >= src.height)
                return;
            const long long shift = static_cast<long long>(blit.srcRect.left) - blit.dstRect.left;
            // Solving 0 <= x + shift < src.width for x gives these limits. With srcRect.left = -3
            // and dstRect.left = 10, shift is -13, so copying starts at x = 13 and three columns
            // stay untouched.
            const long long first = std::max<long long>(x0, -shift), last = std::min<long long>(x1, src.width - shift);
            const std::uint32_t* in = src.pixels + sy * src.stride;
            std::uint32_t* row = &view.At(0, y);
            for (long long x = first; x < last; ++x)
                row[x] = in[x + shift] | 0xFF000000u;
        });
        return;
    }
    ForEachSpan(view, blit.dstRect, clip, [&](int x0, int x1, int y) {
        const long ry = y - blit.dstRect.top;
        // Each destination row covers the source rows from ry * sh / dh up to the start of the
        // next row's box. Shrinking 10 rows to 4 gives [0, 2), [2, 5), [5, 7) and [7, 10), with no
        // gap or overlap. Positions are measured from dstRect, not from the clipped span, so
        // clipping does not change the sampling.
        const long sy0 = blit.srcRect.top + ry * sh / dh;
        long sy1 = blit.srcRect.top + (ry + 1) * sh / dh;
        // Enlarging can give an empty box: for 2 rows stretched to 4, row 0 has both ends at 0. It
        // is widened to one source row.
        if (sy1 <= sy0)
            sy1 = sy0 + 1;
        std::uint32_t* row = &view.At(0, y);
        for (int x = x0; x < x1; ++x) {
            const long rx = x - blit.dstRect.left;
            long sx0, sx1;
            if (same) {
                sx0 = blit.srcRect.left + rx;
                sx1 = sx0 + 1;
            } else if (blit.sampling == Sampling::Average) {
                sx0 = blit.srcRect.left + rx * sw / dw;
                sx1 = std::max(sx0 + 1, blit.srcRect.left + (rx + 1) * sw / dw);
            } else {
                // Takes the source pixel under the centre of the destination pixel, (rx + 1/2) *
                // sw / dw, with both sides doubled to stay in integers. For 10 columns shrunk to 4
                // this picks columns 1, 3, 6 and 8.
                sx0 = blit.srcRect.left + (2 * rx + 1) * sw / (2 * dw);
                sx1 = sx0 + 1;
            }
            long ty0 = same ? blit.srcRect.top + ry : sy0, ty1 = same ? ty0 + 1 : sy1;
            if (!same && blit.sampling == Sampling::Nearest) {
                ty0 = blit.srcRect.top + (2 * ry + 1) * sh / (2 * dh);
                ty1 = ty0 + 1;
            }
            // A box that is even partly outside the source is skipped whole, leaving the
            // destination pixel as it was.
            if (sx0 < 0 || ty0 < 0 || sx1 > src.width || ty1 > src.height)
                continue;
            std::uint32_t s;
            if (sx1 - sx0 == 1 && ty1 - ty0 == 1)
                s = src.pixels[ty0 * src.stride + sx0] | 0xFF000000u;
            else
                s = Average(src, static_cast<int>(sx0), static_cast<int>(sx1), static_cast<int>(ty0),
                            static_cast<int>(ty1));
            // The key is compared with the final sample, so under averaging it is the mean colour
            // that must match, not the single source pixels.
            if (blit.transparent && (s & 0xFFFFFFu) == key)
                continue;
            row[x] = SourceRop(blit.rop, row[x], s);
        }
    });
}

} // namespace platform::gdi
