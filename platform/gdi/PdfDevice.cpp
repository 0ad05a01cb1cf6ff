// The PDF printer: pages recorded per job, painted as vector drawing into the print output at EndDoc.
#include "platform/gdi/FileOutput.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Printer.h"
#include "platform/gdi/PrinterInternal.h"
#include "platform/gdi/Raster.h"
#include "platform/win32/CodePage.h"

#include <unistd.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cerrno>
#include <mutex>
#include <optional>

namespace platform::gdi {

namespace {

// Turns recorded drawing calls into the vector pages of one PDF file. A PdfDevice moves its job
// through the states Idle, Job and Page and keeps each ended page as a list of records; EndDoc
// hands the pages to AppendJob, which replays them through a VectorDevice onto the surface in the
// shared PrintOutput. BeginPrintOutput must come before StartDoc, which refuses a job while no
// output is open, and FinishPrintOutput completes and closes the file. The output's mutex is held
// while a job is appended, so the pages of two jobs never mix.
constexpr int kPageWidth = 2480; // A4 at 300 dpi
constexpr int kPageHeight = 3508;
// PDF units are points, 72 to the inch: 2480 pixels become 595.2 points and 3508 become 841.92.
constexpr double kPointsPerPixel = 72.0 / 300.0;

void SetColour(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Draws device calls as vector paths, text as text and blits as images on a Cairo context whose units
// are device pixels. Raster modes that a vector page cannot combine exactly take their nearest blend:
// inversions and XOR as difference, AND as multiply, OR as lighten.
class VectorDevice final : public Device {
public:
    explicit VectorDevice(cairo_t* cr) : cr_(cr) {}

    DeviceCaps Caps() const override { return PrinterCaps(); }

    void Polyline(std::span<const POINT> points, const PenValue& pen, const DrawMode& mode, const Clip& clip) override
    {
        const DWORD count = static_cast<DWORD>(points.size());
        PolyPolyline(points, std::span<const DWORD>(&count, 1), pen, mode, clip);
    }

    void PolyPolyline(std::span<const POINT> points, std::span<const DWORD> counts, const PenValue& pen,
                      const DrawMode& mode, const Clip& clip) override
    {
        if (pen.IsNull() || !Begin(clip, mode.rop2, pen.colour))
            return;
        // Index of the current polyline's first point; counts holds the length of each polyline,
        // and they lie one after another in points.
        std::size_t at = 0;
        for (DWORD n : counts) {
            // The second test stops at the end of points should the counts add up to more than
            // there are.
            for (DWORD i = 0; i < n && at + i < points.size(); ++i) {
                const POINT& p = points[at + i];
                // Half a pixel moves the line onto pixel centres, so a line of width 1 at y = 10
                // covers 10 to 11 instead of straddling two rows.
                if (i == 0)
                    cairo_move_to(cr_, p.x + 0.5, p.y + 0.5);
                else
                    cairo_line_to(cr_, p.x + 0.5, p.y + 0.5);
            }
            at += n;
        }
        Stroke(pen);
        cairo_restore(cr_);
    }

    void Polygon(std::span<const POINT> points, const PenValue& pen, const BrushValue& brush, int fillMode,
                 const DrawMode& mode, const Clip& clip) override
    {
        // This also keeps points.front() below from being called on an empty span.
        if (points.size() < 2)
            return;
        if (!brush.IsNull() && Begin(clip, mode.rop2, brush.colour)) {
            // The path is empty after Begin, so the first cairo_line_to acts as a move.
            for (const POINT& p : points)
                cairo_line_to(cr_, p.x, p.y);
            cairo_close_path(cr_);
            cairo_set_fill_rule(cr_, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr_);
            cairo_restore(cr_);
        }
        // The outline is a polyline that returns to its first point. It is drawn after the fill,
        // so the pen covers the edge of the brush.
        std::vector<POINT> closed(points.begin(), points.end());
        closed.push_back(points.front());
        Polyline(closed, pen, mode, clip);
    }

    void Rectangle(const RECT& r, const PenValue& pen, const BrushValue& brush, const DrawMode& mode,
                   const Clip& clip) override
    {
        if (r.right - r.left < 1 || r.bottom - r.top < 1)
            return;
        if (!brush.IsNull() && Begin(clip, mode.rop2, brush.colour)) {
            // Without a pen the fill stops one pixel short on the right and at the bottom.
            const int inset = pen.IsNull() ? 0 : 1;
            // For left 10 and right 20, a pen's outline covers 10 to 20 and the fill 11 to 19,
            // just inside it; with a null pen the fill covers 10 to 19.
            cairo_rectangle(cr_, r.left + inset, r.top + inset, r.right - r.left - 1 - inset,
                            r.bottom - r.top - 1 - inset);
            cairo_fill(cr_);
            cairo_restore(cr_);
        }
        if (pen.IsNull() || !Begin(clip, mode.rop2, pen.colour))
            return;
        // The path runs through the centres of the border pixels: left 10 and right 20 give 10.5
        // to 19.5, which a stroke of width 1 widens to exactly 10 to 20.
        cairo_rectangle(cr_, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
        cairo_set_line_width(cr_, std::max(1, pen.width));
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }

    // All rectangles go into one path and are filled once. Under Cairo's default winding rule,
    // overlapping ones merge rather than cancel out.
    void FillRects(std::span<const RECT> rects, COLORREF colour, const Clip& clip) override
    {
        if (!Begin(clip, R2_COPYPEN, colour))
            return;
        for (const RECT& r : rects)
            cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

    void PatBlt(const RECT& rect, const BrushValue& brush, DWORD rop, const Clip& clip) override
    {
        int rop2 = R2_COPYPEN;
        COLORREF colour = brush.colour;
        // Only PATCOPY and PATINVERT use the brush, so only they draw nothing with a null one.
        // DSTINVERT ignores the colour, and BLACKNESS and WHITENESS bring their own.
        switch (rop) {
        case PATCOPY:
            if (brush.IsNull())
                return;
            break;
        case PATINVERT:
            if (brush.IsNull())
                return;
            rop2 = R2_XORPEN;
            break;
        case DSTINVERT: rop2 = R2_NOT; break;
        case BLACKNESS: colour = RGB(0, 0, 0); break;
        case WHITENESS: colour = RGB(255, 255, 255); break;
        default: return;
        }
        if (!Begin(clip, rop2, colour))
            return;
        cairo_rectangle(cr_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

    void SetPixel(POINT p, COLORREF colour, const Clip& clip) override
    {
        const RECT one{p.x, p.y, p.x + 1, p.y + 1};
        FillRects(std::span<const RECT>(&one, 1), colour, clip);
    }

    // A vector page has no pixels to read back, so there is no answer here or in Pixels().
    std::optional<COLORREF> GetPixel(POINT) const override { return std::nullopt; }

    void Text(const TextRun& run, const Clip& clip) override
    {
        // The background goes first so the text lands on top. It is filled even when the text is
        // empty, and run.clipRect does not limit it.
        if (run.opaque)
            FillRects(std::span<const RECT>(&*run.opaque, 1), run.opaqueColour, clip);
        if (run.text.empty() || !Begin(clip, R2_COPYPEN, run.colour))
            return;
        if (run.clipRect) {
            const RECT& c = *run.clipRect;
            cairo_rectangle(cr_, c.left, c.top, c.right - c.left, c.bottom - c.top);
            // This intersects with the clip Begin has set, so the text stays inside both; the
            // restore below drops both.
            cairo_clip(cr_);
        }
        FontFor(run.font.logFont).Draw(cr_, run);
        cairo_restore(cr_);
    }

    void Blit(const BlitValue& blit, const Clip& clip) override
    {
        const RECT& d = blit.dstRect;
        // Without source pixels the blit is a pattern operation on the destination alone.
        if (blit.source.pixels == nullptr) {
            PatBlt(d, blit.brush, blit.rop, clip);
            return;
        }
        const RECT& s = blit.srcRect;
        const int w = s.right - s.left, h = s.bottom - s.top;
        if (w <= 0 || h <= 0 || d.right <= d.left || d.bottom <= d.top)
            return;
        // The image has the size of the source rectangle, one pixel for one; stretching is left to
        // the scale below.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        auto* rows = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        const std::optional<std::uint32_t> key =
            blit.transparent ? std::optional<std::uint32_t>(PixelOf(*blit.transparent) & 0xFFFFFFu) : std::nullopt;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                const int sx = s.left + x, sy = s.top + y;
                // Positions outside the source bitmap count as white, or as black once NOTSRCCOPY
                // has inverted them.
                std::uint32_t p = 0xFFFFFFFFu;
                if (sx >= 0 && sy >= 0 && sx < blit.source.width && sy < blit.source.height)
                    p = blit.source.pixels[static_cast<std::ptrdiff_t>(sy) * blit.source.stride + sx];
                if (blit.rop == NOTSRCCOPY)
                    p = ~p;
                // The source's top byte is not used as alpha: every pixel becomes opaque, and only
                // those matching the key turn to 0, fully transparent. With alpha either 0 or 255,
                // Cairo's premultiplied format needs no further conversion.
                p = (p & 0xFFFFFFu) | 0xFF000000u;
                row[x] = key && (p & 0xFFFFFFu) == *key ? 0u : p;
            }
        }
        // Cairo must be told that the pixels were written directly, behind its back.
        cairo_surface_mark_dirty(image);
        if (Begin(clip, R2_COPYPEN, 0)) {
            // The blends match the bitwise result where the source channel is 0 or 255, as in
            // masks: difference of 200 and 255 is 55, the same as XOR. In between they differ: 200
            // and 100 give 100, where XOR gives 172.
            switch (blit.rop) {
            case SRCAND: cairo_set_operator(cr_, CAIRO_OPERATOR_MULTIPLY); break;
            case SRCPAINT: cairo_set_operator(cr_, CAIRO_OPERATOR_LIGHTEN); break;
            case SRCINVERT: cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE); break;
            default: break;
            }
            // The clip is set before the translate and scale because d is in device pixels. It
            // keeps the paint within the destination rectangle.
            cairo_rectangle(cr_, d.left, d.top, d.right - d.left, d.bottom - d.top);
            cairo_clip(cr_);
            cairo_translate(cr_, d.left, d.top);
            // Maps image pixels to device pixels: a source 100 wide drawn 400 wide is scaled by 4.
            cairo_scale(cr_, static_cast<double>(d.right - d.left) / w, static_cast<double>(d.bottom - d.top) / h);
            cairo_set_source_surface(cr_, image, 0, 0);
            // The filter belongs to the source pattern, so it can be set only after
            // cairo_set_source_surface has made that pattern.
            cairo_pattern_set_filter(cairo_get_source(cr_), blit.sampling == Sampling::Average ? CAIRO_FILTER_GOOD
                                                                                               : CAIRO_FILTER_NEAREST);
            cairo_paint(cr_);
            cairo_restore(cr_);
        }
        cairo_surface_destroy(image);
    }

    std::optional<ImageView> Pixels() const override { return std::nullopt; }

private:
    // Saves the context, clips it and sets the paint for the raster mode; false (nothing saved) when the
    // call draws nothing.
    bool Begin(const Clip& clip, int rop2, COLORREF colour)
    {
        // Callers must call cairo_restore exactly when this function answers true.
        if (clip.Empty() || rop2 == R2_NOP)
            return false;
        cairo_save(cr_);
        // The rectangles together form the clip. cairo_clip also empties the path, so callers
        // build theirs after Begin.
        for (const RECT& r : clip.rects)
            cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr_);
        // Difference with white inverts what is on the page: 200 becomes 55. Modes not listed here
        // paint the plain colour over it.
        switch (rop2) {
        case R2_NOT:
            cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
            SetColour(cr_, RGB(255, 255, 255));
            break;
        case R2_XORPEN:
            cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
            SetColour(cr_, colour);
            break;
        case R2_BLACK: SetColour(cr_, RGB(0, 0, 0)); break;
        case R2_WHITE: SetColour(cr_, RGB(255, 255, 255)); break;
        default: SetColour(cr_, colour); break;
        }
        return true;
    }

    void Stroke(const PenValue& pen)
    {
        cairo_set_line_width(cr_, std::max(1, pen.width));
        // Only pens of width 0 or 1 are dashed; wider ones are solid with round ends and joins. An
        // empty dash list makes Cairo draw a solid line.
        if (pen.width <= 1) {
            const std::span<const std::uint8_t> runs = DashesOf(pen.style);
            std::vector<double> dashes(runs.begin(), runs.end());
            cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
            cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
        } else {
            cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        }
        cairo_stroke(cr_);
    }

    cairo_t* cr_;
};

// The one PDF file that ended jobs go into.
struct PrintOutput {
    // Guards every other field. A set path means an output is open, and once failed is set it
    // stays so until FinishPrintOutput.
    std::mutex mutex;
    std::optional<std::string> path;
    cairo_surface_t* surface = nullptr;
    int fd = -1;     // the file, opened when the first job ends
    int error = 0;   // the system's reason of the first failed write
    int pages = 0;
    bool failed = false;
};

PrintOutput& Output()
{
    static PrintOutput output;
    return output;
}

// Cairo's writes of the PDF go to the descriptor.
cairo_status_t WriteToOutput(void* closure, const unsigned char* data, unsigned int length)
{
    // Cairo calls this from within AppendJob and FinishPrintOutput, which already hold the mutex;
    // locking it again here would deadlock.
    auto& o = *static_cast<PrintOutput*>(closure);
    if (const int cause = WriteAll(o.fd, data, length); cause != 0) {
        // Keeps the first reason; later failures are usually its consequences.
        if (o.error == 0)
            o.error = cause;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

bool OutputOpen()
{
    PrintOutput& o = Output();
    std::lock_guard lock(o.mutex);
    return o.path.has_value();
}

// Paints a job's pages into the output; false when there is none or it cannot be written.
bool AppendJob(const std::wstring& name, const std::vector<std::vector<Record>>& pages)
{
    PrintOutput& o = Output();
    std::lock_guard lock(o.mutex);
    // Checked again although StartDoc did so, since the output may have been finished or have
    // failed while the job was recorded.
    if (!o.path || o.failed)
        return false;
    // A job without pages succeeds without creating the file.
    if (pages.empty())
        return true;
    // The first job with pages opens the file and gives the document its title; later jobs add
    // their pages to the same surface.
    if (o.surface == nullptr) {
        // Opened by the writer itself, never through a symbolic link at the path.
        o.fd = OpenOutputFile(o.path->c_str());
        if (o.fd < 0) {
            o.error = errno;
            o.failed = true;
            return false;
        }
        o.surface = cairo_pdf_surface_create_for_stream(WriteToOutput, &o, kPageWidth * kPointsPerPixel,
                                                        kPageHeight * kPointsPerPixel);
        if (cairo_surface_status(o.surface) != CAIRO_STATUS_SUCCESS) {
            o.failed = true;
            return false;
        }
        cairo_pdf_surface_set_metadata(o.surface, CAIRO_PDF_METADATA_TITLE, platform::WideToUtf8(name).c_str());
    }
    // The clip's span points at this local, which must live until the last Play.
    const RECT page{0, 0, kPageWidth, kPageHeight};
    Clip clip;
    clip.rects = std::span<const RECT>(&page, 1);
    clip.bounds = page;
    for (const std::vector<Record>& records : pages) {
        cairo_t* cr = cairo_create(o.surface);
        // Lets the device draw in 300 dpi pixels on a surface measured in points.
        cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
        VectorDevice device(cr);
        Play(records, PlayMapping{}, device, clip);
        cairo_destroy(cr);
        cairo_surface_show_page(o.surface);
        ++o.pages;
    }
    // A surface keeps its error once it has one, so a single check after the loop covers all the
    // pages.
    if (cairo_surface_status(o.surface) != CAIRO_STATUS_SUCCESS)
        o.failed = true;
    return !o.failed;
}

} // namespace

DeviceCaps PrinterCaps()
{
    DeviceCaps caps;
    caps.technology = DT_RASPRINTER;
    caps.horzRes = kPageWidth;
    caps.vertRes = kPageHeight;
    // Millimetres, in keeping with the resolution: 2480 / 300 * 25.4 is about 210.
    caps.horzSize = 210;
    caps.vertSize = 297;
    caps.logPixelsX = 300;
    caps.logPixelsY = 300;
    caps.bitsPixel = 24;
    caps.planes = 1;
    return caps;
}

PdfDevice::PdfDevice(bool information) : RecordingDevice(PrinterCaps()), information_(information) {}

bool PdfDevice::StartDoc(const std::wstring& name)
{
    // An information device never starts a job, and a second StartDoc is refused until EndDoc or
    // AbortDoc.
    if (information_ || state_ != State::Idle || !OutputOpen())
        return false;
    name_ = name;
    pages_.clear();
    // Discards whatever was drawn before the job.
    Take();
    state_ = State::Job;
    return true;
}

bool PdfDevice::StartPage()
{
    if (state_ != State::Job)
        return false;
    Take(); // drawing between pages goes nowhere
    state_ = State::Page;
    return true;
}

bool PdfDevice::EndPage()
{
    if (state_ != State::Page)
        return false;
    pages_.push_back(Take());
    state_ = State::Job;
    return true;
}

bool PdfDevice::EndDoc()
{
    // A page still open is ended first, so its drawing is not lost.
    if (state_ == State::Page)
        EndPage();
    if (state_ != State::Job)
        return false;
    const bool written = AppendJob(name_, pages_);
    // The job is over whether or not it was written; a failed one cannot be retried from here.
    pages_.clear();
    state_ = State::Idle;
    return written;
}

bool PdfDevice::AbortDoc()
{
    // Pages reach the output only in EndDoc, so dropping the records leaves no trace of the job in
    // the file.
    if (state_ == State::Idle)
        return false;
    pages_.clear();
    Take();
    state_ = State::Idle;
    return true;
}

} // namespace platform::gdi

namespace platform {

// Only notes the path; a path that cannot be opened shows up when the first job with pages ends.
// False when an output is already open.
bool BeginPrintOutput(const std::string& path)
{
    gdi::PrintOutput& o = gdi::Output();
    std::lock_guard lock(o.mutex);
    if (o.path)
        return false;
    o.path = path;
    o.pages = 0;
    o.failed = false;
    return true;
}

// Answers the number of pages written, 0 when no job had any, or -1 when no output was open or
// something failed.
int FinishPrintOutput()
{
    gdi::PrintOutput& o = gdi::Output();
    std::lock_guard lock(o.mutex);
    if (!o.path)
        return -1;
    int pages = o.pages;
    if (o.surface != nullptr) {
        // Finishing writes the rest of the PDF through WriteToOutput, so it must come before the
        // descriptor is closed, and its status must be read before the surface is destroyed.
        cairo_surface_finish(o.surface);
        if (cairo_surface_status(o.surface) != CAIRO_STATUS_SUCCESS)
            o.failed = true;
        cairo_surface_destroy(o.surface);
        o.surface = nullptr;
    }
    // The close comes before the test of failed, so the descriptor is closed in either case, but a
    // close error does not replace an earlier reason.
    if (o.fd >= 0 && ::close(o.fd) != 0 && !o.failed) {
        o.error = errno;
        o.failed = true;
    }
    o.fd = -1;
    if (o.failed)
        pages = -1;
    // The caller finds the system's reason of a failed write in errno (0: the failure had none).
    if (o.failed)
        errno = o.error;
    // Back to the initial state, so that BeginPrintOutput can start another file.
    o.error = 0;
    o.path.reset();
    o.pages = 0;
    o.failed = false;
    return pages;
}

} // namespace platform
