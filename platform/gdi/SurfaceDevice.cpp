// The devices of windows and bitmaps (32-bit pixels) and of the screen (no pixels).
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Raster.h"

#include <cairo.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace platform::gdi {

namespace {

// Draws on 32-bit pixels: a bitmap's, or those that source answers before every call (a window's
// surface may be resized or gone; then the view is empty and nothing is drawn).
class SurfaceDevice final : public Device {
public:
    explicit SurfaceDevice(std::function<PixelView()> source) : source_(std::move(source)) {}
    // Pixels that stay where they are (a bitmap's).
    explicit SurfaceDevice(PixelView fixed) : fixed_(fixed) {}
    // Destroys just the Cairo wrapper; the pixels under it belong to the bitmap or window surface.
    ~SurfaceDevice() override
    {
        if (surface_ != nullptr)
            cairo_surface_destroy(surface_);
    }

    DeviceCaps Caps() const override { return ScreenCaps(); }

    void Polyline(std::span<const POINT> points, const PenValue& pen, const DrawMode& mode, const Clip& clip) override
    {
        // The span handed on points at this local, which lives until PolyPolyline returns.
        const DWORD count = static_cast<DWORD>(points.size());
        PolyPolyline(points, std::span<const DWORD>(&count, 1), pen, mode, clip);
    }

    // Pens up to one pixel wide are drawn by the raster code straight into view_, wider ones by
    // Cairo. Refresh comes last in the test so that nothing is fetched for a null pen or an empty
    // clip.
    void PolyPolyline(std::span<const POINT> points, std::span<const DWORD> counts, const PenValue& pen,
                      const DrawMode& mode, const Clip& clip) override
    {
        if (pen.IsNull() || clip.Empty() || !Refresh())
            return;
        if (pen.width <= 1) {
            // Each polyline starts the dash pattern afresh.
            const LinePen start = LinePenOf(pen, mode);
            // Index of the current polyline's first point. With counts {3, 2} the segments are
            // 0-1, 1-2 and 3-4; points 2 and 3 are not joined.
            std::size_t at = 0;
            for (DWORD n : counts) {
                LinePen line = start;
                for (DWORD i = 1; i < n && at + i < points.size(); ++i)
                    Line(view_, points[at + i - 1], points[at + i], line, clip);
                at += n;
            }
            return;
        }
        cairo_t* cr = Begin(clip, mode.rop2, pen.colour);
        std::size_t at = 0;
        for (DWORD n : counts) {
            // The second test stops at the end of points when the counts add up to more than there
            // are. The added 0.5 puts the path through pixel centres, as Cairo's whole coordinates
            // lie on pixel corners.
            for (DWORD i = 0; i < n && at + i < points.size(); ++i) {
                const POINT& p = points[at + i];
                if (i == 0)
                    cairo_move_to(cr, p.x + 0.5, p.y + 0.5);
                else
                    cairo_line_to(cr, p.x + 0.5, p.y + 0.5);
            }
            at += n;
        }
        // All polylines are in one path by now and are stroked together, so where they cross,
        // R2_NOT inverts once.
        Stroke(cr, pen);
        End(cr);
    }

    // Fills the interior first and then draws the outline over it through Polyline, which also
    // deals with a null pen.
    void Polygon(std::span<const POINT> points, const PenValue& pen, const BrushValue& brush, int fillMode,
                 const DrawMode& mode, const Clip& clip) override
    {
        if (points.size() < 2 || clip.Empty() || !Refresh())
            return;
        if (!brush.IsNull()) {
            cairo_t* cr = Begin(clip, mode.rop2, brush.colour);
            // On an empty path cairo_line_to acts as a move, so the first point needs no case of
            // its own. Whole coordinates make the fill follow pixel corners.
            for (const POINT& p : points)
                cairo_line_to(cr, p.x, p.y);
            cairo_close_path(cr);
            cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
            End(cr);
        }
        // Polyline does not join the last point to the first, so the first point is added again at
        // the end.
        std::vector<POINT> closed(points.begin(), points.end());
        closed.push_back(points.front());
        Polyline(closed, pen, mode, clip);
    }

    void Rectangle(const RECT& r, const PenValue& pen, const BrushValue& brush, const DrawMode& mode,
                   const Clip& clip) override
    {
        if (clip.Empty() || r.right - r.left < 1 || r.bottom - r.top < 1 || !Refresh())
            return;
        // The fill leaves out the one-pixel border that the pen covers: for {0, 0, 10, 10} it is
        // {1, 1, 9, 9} with a pen and {0, 0, 9, 9} without.
        if (!brush.IsNull()) {
            // Without a pen the fill stops one pixel short on the right and at the bottom.
            const RECT inside = pen.IsNull() ? RECT{r.left, r.top, r.right - 1, r.bottom - 1}
                                             : RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            FillRop2(view_, inside, PixelOf(brush.colour), mode.rop2, clip);
        }
        if (pen.IsNull())
            return;
        if (pen.width <= 1) {
            // right and bottom are exclusive, so the last column and row drawn are right - 1 and
            // bottom - 1.
            const POINT corners[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                                     {r.left, r.bottom - 1}, {r.left, r.top}};
            // In a rectangle one pixel wide or high the outline would run back over its own
            // pixels, which R2_NOT would invert twice; a single fill touches each pixel once.
            if (r.right - r.left == 1 || r.bottom - r.top == 1) {
                FillRop2(view_, r, PixelOf(pen.colour), mode.rop2, clip);
                return;
            }
            Polyline(corners, pen, mode, clip);
            return;
        }
        cairo_t* cr = Begin(clip, mode.rop2, pen.colour);
        // The path runs through the centres of the border pixels, so a wide pen spreads to both
        // sides of it: {0, 0, 10, 10} gives a path from 0.5 to 9.5.
        cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
        // Mitred joins keep the corners square, unlike the round joins that Stroke uses for
        // polylines.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_line_width(cr, pen.width);
        cairo_stroke(cr);
        End(cr);
    }

    void FillRects(std::span<const RECT> rects, COLORREF colour, const Clip& clip) override
    {
        if (Refresh())
            gdi::FillRects(view_, rects, PixelOf(colour), clip);
    }

    void PatBlt(const RECT& rect, const BrushValue& brush, DWORD rop, const Clip& clip) override
    {
        // PATCOPY and PATINVERT take their result from the brush, so a null brush leaves nothing
        // to do; other codes go on.
        if ((brush.IsNull() && (rop == PATCOPY || rop == PATINVERT)) || !Refresh())
            return;
        gdi::PatBlt(view_, rect, PixelOf(brush.colour), rop, clip);
    }

    void SetPixel(POINT p, COLORREF colour, const Clip& clip) override
    {
        // Refresh must run before the bounds are tested, because it is what brings view_ up to
        // date.
        if (Refresh() && p.x >= 0 && p.y >= 0 && p.x < view_.width && p.y < view_.height && clip.Contains(p.x, p.y))
            view_.At(p.x, p.y) = PixelOf(colour);
    }

    std::optional<COLORREF> GetPixel(POINT p) const override
    {
        // A const method cannot call Refresh, so this local view, which hides the member of the
        // same name, is fetched afresh.
        const PixelView view_ = Current();
        if (p.x < 0 || p.y < 0 || p.x >= view_.width || p.y >= view_.height)
            return std::nullopt;
        return ColourOf(view_.At(p.x, p.y));
    }

    void Text(const TextRun& run, const Clip& clip) override
    {
        if (clip.Empty() || !Refresh())
            return;
        // The background box goes down before the glyphs, or it would cover them. It is limited by
        // clip alone; run.clipRect is applied further down, to the glyphs.
        if (run.opaque)
            gdi::FillRects(view_, std::span<const RECT>(&*run.opaque, 1), PixelOf(run.opaqueColour), clip);
        if (run.text.empty())
            return;
        cairo_t* cr = Begin(clip, R2_COPYPEN, run.colour);
        // A second cairo_clip narrows the first, so glyphs show where both the device clip and
        // clipRect allow.
        if (run.clipRect) {
            cairo_rectangle(cr, run.clipRect->left, run.clipRect->top, run.clipRect->right - run.clipRect->left,
                            run.clipRect->bottom - run.clipRect->top);
            cairo_clip(cr);
        }
        // Replaces the setting without antialiasing that Begin made, so that glyph edges are
        // smooth.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
        FontFor(run.font.logFont).Draw(cr, run);
        End(cr);
    }

    void Blit(const BlitValue& blit, const Clip& clip) override
    {
        if (!Refresh())
            return;
        // Equal start addresses mean the same image. Without the copy, an overlapping blit could
        // read pixels it has already written. The copy keeps the row layout, so just the pointer
        // in own changes.
        if (blit.source.pixels == view_.pixels) {
            // Source and destination share these pixels: copy the source first.
            std::vector<std::uint32_t> copy(blit.source.pixels,
                                            blit.source.pixels + static_cast<std::ptrdiff_t>(view_.height) * view_.stride);
            BlitValue own = blit;
            own.source.pixels = copy.data();
            gdi::Blit(view_, own, clip);
            return;
        }
        gdi::Blit(view_, blit, clip);
    }

    std::optional<ImageView> Pixels() const override
    {
        const PixelView view_ = Current();
        return ImageView{view_.pixels, view_.width, view_.height, view_.stride};
    }

private:
    // Takes the pixels as they are now and keeps a Cairo surface over them; false when there are none.
    bool Refresh()
    {
        const PixelView now = Current();
        // The Cairo surface is kept between calls and rebuilt when the address or size differs,
        // since it holds the old pointer and dimensions.
        if (now.pixels != view_.pixels || now.width != view_.width || now.height != view_.height) {
            if (surface_ != nullptr)
                cairo_surface_destroy(surface_);
            surface_ = nullptr;
            view_ = now;
            // An empty view gets no Cairo surface, and the null pointer then makes the method
            // answer false.
            if (now.pixels != nullptr && now.width > 0 && now.height > 0)
                surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(now.pixels),
                                                               CAIRO_FORMAT_ARGB32, now.width, now.height,
                                                               now.stride * 4);
        }
        return surface_ != nullptr;
    }

    // Settings for thin lines: the gaps of a dashed pen are painted in the background colour when
    // the background mode is OPAQUE and left alone otherwise.
    static LinePen LinePenOf(const PenValue& pen, const DrawMode& mode)
    {
        LinePen line;
        line.colour = PixelOf(pen.colour);
        line.rop2 = mode.rop2;
        line.dashes = DashesOf(pen.style);
        line.fillGaps = mode.bkMode == OPAQUE;
        line.gapColour = PixelOf(mode.bkColour);
        return line;
    }

    // A Cairo context clipped to clip, without antialiasing, painting colour by the raster mode
    // (R2_NOT inverts; other modes than R2_NOT draw as R2_COPYPEN).
    cairo_t* Begin(const Clip& clip, int rop2, COLORREF colour)
    {
        cairo_surface_flush(surface_);
        cairo_t* cr = cairo_create(surface_);
        // The rectangles form one path, so the clip is their union. cairo_clip also clears the
        // path, and callers start with an empty one.
        for (const RECT& r : clip.rects)
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        if (rop2 == R2_NOT) {
            // The difference with white is the inverse: a channel of 0x20 becomes 0xDF, and
            // drawing the same shape again restores it.
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_set_source_rgb(cr, 1, 1, 1);
        } else {
            cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
        }
        return cr;
    }

    // No dash pattern is set, so wide pens come out solid whatever their style.
    static void Stroke(cairo_t* cr, const PenValue& pen)
    {
        cairo_set_line_width(cr, pen.width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }

    // Pairs with Begin. The flush finishes Cairo's drawing, so code that reads or writes the
    // pixels directly sees the result.
    void End(cairo_t* cr)
    {
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }

    // An empty source_ marks a device made from a fixed view.
    PixelView Current() const { return source_ ? source_() : fixed_; }

    std::function<PixelView()> source_;
    PixelView fixed_;
    // The pixels as of the last Refresh, which surface_ was built over; the two change together.
    PixelView view_;
    cairo_surface_t* surface_ = nullptr;
};

// The screen: answers its capabilities and measures; drawing on it changes nothing.
class ScreenDevice final : public Device {
public:
    DeviceCaps Caps() const override { return ScreenCaps(); }
    void Polyline(std::span<const POINT>, const PenValue&, const DrawMode&, const Clip&) override {}
    void PolyPolyline(std::span<const POINT>, std::span<const DWORD>, const PenValue&, const DrawMode&,
                      const Clip&) override
    {
    }
    void Polygon(std::span<const POINT>, const PenValue&, const BrushValue&, int, const DrawMode&, const Clip&) override {}
    void Rectangle(const RECT&, const PenValue&, const BrushValue&, const DrawMode&, const Clip&) override {}
    void FillRects(std::span<const RECT>, COLORREF, const Clip&) override {}
    void PatBlt(const RECT&, const BrushValue&, DWORD, const Clip&) override {}
    void SetPixel(POINT, COLORREF, const Clip&) override {}
    // No value stands for "no pixels here", which callers can tell from a real colour.
    std::optional<COLORREF> GetPixel(POINT) const override { return std::nullopt; }
    void Text(const TextRun&, const Clip&) override {}
    void Blit(const BlitValue&, const Clip&) override {}
    std::optional<ImageView> Pixels() const override { return std::nullopt; }
};

} // namespace

// The device keeps the pointer and not the pixels, so the buffer must stay in place for as long as
// the device draws.
std::unique_ptr<Device> MakeSurfaceDevice(PixelView view)
{
    return std::make_unique<SurfaceDevice>(view);
}

// For pixels that may move: source is asked again on each drawing or reading call and has to
// remain callable as long as the device lives.
std::unique_ptr<Device> MakeSurfaceDevice(std::function<PixelView()> source)
{
    return std::make_unique<SurfaceDevice>(std::move(source));
}

std::unique_ptr<Device> MakeScreenDevice()
{
    return std::make_unique<ScreenDevice>();
}

} // namespace platform::gdi
