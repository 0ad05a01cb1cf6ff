// The recording device, playing records on another device, their description and their bits.
#include "platform/gdi/MetafileInternal.h"

#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

namespace platform::gdi {

namespace {

// Recognises the one clip that means no clipping: exactly one rectangle, equal to kUnboundedRect
// on all four sides.
bool Unbounded(const Clip& clip)
{
    return clip.rects.size() == 1 && clip.rects[0].left == kUnboundedRect.left &&
           clip.rects[0].top == kUnboundedRect.top && clip.rects[0].right == kUnboundedRect.right &&
           clip.rects[0].bottom == kUnboundedRect.bottom;
}

} // namespace

// Starts a record and hands it back for the caller to fill. The reference points into records_, so
// it holds only until the next record is added.
Record& RecordingDevice::Add(Record::Kind kind, const Clip& clip)
{
    Record& r = records_.emplace_back();
    r.kind = kind;
    // An absent clip means unclipped and later plays with the target's clip alone. A clip with no
    // rectangles is stored as an empty list, which is different: it lets nothing through on
    // playback.
    if (!Unbounded(clip))
        r.clip.emplace(clip.rects.begin(), clip.rects.end());
    return r;
}

void RecordingDevice::Polyline(std::span<const POINT> points, const PenValue& pen, const DrawMode& mode,
                               const Clip& clip)
{
    Record& r = Add(Record::Kind::Polyline, clip);
    // The points are copied because a span does not own them and the record outlives the call.
    r.points.assign(points.begin(), points.end());
    r.pen = pen;
    r.mode = mode;
}

void RecordingDevice::PolyPolyline(std::span<const POINT> points, std::span<const DWORD> counts,
                                   const PenValue& pen, const DrawMode& mode, const Clip& clip)
{
    Record& r = Add(Record::Kind::PolyPolyline, clip);
    // Only as many points as the counts use, so that the two always agree.
    std::size_t used = 0;
    for (DWORD n : counts) {
        // With 5 points and counts of 3 and 4, the second count becomes 2; counts after the points
        // run out become 0 but keep their place. DescribeOne and Payload rely on the counts adding
        // up to the number of points.
        const std::size_t take = std::min<std::size_t>(n, points.size() - used);
        r.counts.push_back(static_cast<DWORD>(take));
        used += take;
    }
    r.points.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(used));
    r.pen = pen;
    r.mode = mode;
}

void RecordingDevice::Polygon(std::span<const POINT> points, const PenValue& pen, const BrushValue& brush,
                              int fillMode, const DrawMode& mode, const Clip& clip)
{
    Record& r = Add(Record::Kind::Polygon, clip);
    r.points.assign(points.begin(), points.end());
    r.pen = pen;
    r.brush = brush;
    r.fillMode = fillMode;
    r.mode = mode;
}

void RecordingDevice::Rectangle(const RECT& rect, const PenValue& pen, const BrushValue& brush,
                                const DrawMode& mode, const Clip& clip)
{
    Record& r = Add(Record::Kind::Rectangle, clip);
    r.rects = {rect};
    r.pen = pen;
    r.brush = brush;
    r.mode = mode;
}

void RecordingDevice::FillRects(std::span<const RECT> rects, COLORREF colour, const Clip& clip)
{
    Record& r = Add(Record::Kind::FillRects, clip);
    r.rects.assign(rects.begin(), rects.end());
    r.colour = colour;
}

void RecordingDevice::PatBlt(const RECT& rect, const BrushValue& brush, DWORD rop, const Clip& clip)
{
    Record& r = Add(Record::Kind::PatBlt, clip);
    r.rects = {rect};
    r.brush = brush;
    r.rop = rop;
}

void RecordingDevice::SetPixel(POINT point, COLORREF colour, const Clip& clip)
{
    Record& r = Add(Record::Kind::SetPixel, clip);
    r.points = {point};
    r.colour = colour;
}

void RecordingDevice::Text(const TextRun& run, const Clip& clip)
{
    Record& r = Add(Record::Kind::Text, clip);
    r.points = {run.origin};
    r.text.assign(run.text);
    // Surplus advances are cut off here and missing ones become 0 below, so there is one per text
    // unit. Payload refuses a text record where the two lengths differ.
    r.advances.assign(run.advances.begin(), run.advances.begin() + static_cast<std::ptrdiff_t>(
                                                                        std::min(run.advances.size(), run.text.size())));
    r.advances.resize(r.text.size(), 0);
    // Of the font only its logical description is kept; PlayText fills a new TextRun from it.
    r.font = run.font.logFont;
    r.colour = run.colour;
    r.opaque = run.opaque;
    r.opaqueColour = run.opaqueColour;
    r.textClip = run.clipRect;
}

void RecordingDevice::Blit(const BlitValue& blit, const Clip& clip)
{
    Record& r = Add(Record::Kind::Blit, clip);
    r.rects = {blit.dstRect};
    r.rop = blit.rop;
    r.sampling = blit.sampling;
    r.transparent = blit.transparent;
    r.brush = blit.brush;
    // An operation without a source, such as a plain fill, leaves the image empty, and PlayBlit
    // then passes no source on.
    if (blit.source.pixels == nullptr)
        return;
    // The source part becomes an image of its own; what lies outside the source is white.
    const RECT& s = blit.srcRect;
    // Only the part named by the source rectangle is copied, and the record no longer depends on
    // the source bitmap afterwards. A rectangle from -2 to 4 gives a width of 6, of which the
    // first two columns stay white.
    const int w = std::max(0, static_cast<int>(s.right - s.left));
    const int h = std::max(0, static_cast<int>(s.bottom - s.top));
    r.imageWidth = w;
    r.imageHeight = h;
    r.image.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y) {
        // Image row y comes from source row s.top + y; rows and columns outside the source are
        // skipped before any pixel is read, so the white fill shows there.
        const int sy = s.top + y;
        if (sy < 0 || sy >= blit.source.height)
            continue;
        for (int x = 0; x < w; ++x) {
            const int sx = s.left + x;
            if (sx >= 0 && sx < blit.source.width)
                r.image[static_cast<std::size_t>(y) * w + x] =
                    blit.source.pixels[static_cast<std::ptrdiff_t>(sy) * blit.source.stride + sx];
        }
    }
}

// --- Playing -----------------------------------------------------------------------------------

namespace {

// Plays records one at a time through a mapping. The vectors at the end are scratch space reused
// from record to record; a span from Points or Rects holds until that helper runs again. Device
// and target clip are held by reference and must outlive the player.
class Player {
public:
    Player(const PlayMapping& m, Device& device, const Clip& target) : m_(m), device_(device), target_(target) {}

    void Play(const Record& r)
    {
        // The clip is worked out first, so a record that falls wholly outside the target never
        // reaches the device.
        const Clip clip = ClipOf(r);
        if (clip.Empty())
            return;
        switch (r.kind) {
        case Record::Kind::Polyline: device_.Polyline(Points(r.points), Pen(r.pen), r.mode, clip); break;
        case Record::Kind::PolyPolyline:
            device_.PolyPolyline(Points(r.points), r.counts, Pen(r.pen), r.mode, clip);
            break;
        case Record::Kind::Polygon:
            device_.Polygon(Points(r.points), Pen(r.pen), r.brush, r.fillMode, r.mode, clip);
            break;
        // at(0) relies on the record holding its one rectangle: the recorder stores exactly one,
        // and Payload refuses bits with another number.
        case Record::Kind::Rectangle: device_.Rectangle(Rect(r.rects.at(0)), Pen(r.pen), r.brush, r.mode, clip); break;
        case Record::Kind::FillRects: device_.FillRects(Rects(r.rects), r.colour, clip); break;
        case Record::Kind::PatBlt: device_.PatBlt(Rect(r.rects.at(0)), r.brush, r.rop, clip); break;
        case Record::Kind::SetPixel: device_.SetPixel(Point(r.points.at(0)), r.colour, clip); break;
        case Record::Kind::Text: PlayText(r, clip); break;
        case Record::Kind::Blit: PlayBlit(r, clip); break;
        }
    }

private:
    // Edges are mapped and rounded one by one instead of rounding widths, so two rectangles that
    // share an edge in the record still share it after scaling.
    LONG X(double x) const { return static_cast<LONG>(std::lround(x * m_.sx + m_.dx)); }
    LONG Y(double y) const { return static_cast<LONG>(std::lround(y * m_.sy + m_.dy)); }
    POINT Point(POINT p) const { return POINT{X(p.x), Y(p.y)}; }
    RECT Rect(const RECT& r) const
    {
        // A negative scale swaps the edges, so they are sorted again: 10 to 20 at scale -1 maps to
        // -10 and -20 and comes back as -20 to -10.
        const LONG a = X(r.left), b = X(r.right), c = Y(r.top), d = Y(r.bottom);
        return RECT{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
    }
    std::span<const POINT> Points(const std::vector<POINT>& in)
    {
        points_.resize(in.size());
        std::transform(in.begin(), in.end(), points_.begin(), [this](POINT p) { return Point(p); });
        return points_;
    }
    std::span<const RECT> Rects(const std::vector<RECT>& in)
    {
        rects_.resize(in.size());
        std::transform(in.begin(), in.end(), rects_.begin(), [this](const RECT& r) { return Rect(r); });
        return rects_;
    }
    PenValue Pen(PenValue pen) const
    {
        // Widths of 0 and 1 stay as they are at any scale. Wider pens follow the horizontal scale
        // alone and never drop below 1: width 4 at 2.5 becomes 10, and width 3 at 0.25 gives 0.75,
        // rounded to 1.
        if (pen.width > 1)
            pen.width = std::max(1, static_cast<int>(std::lround(pen.width * std::abs(m_.sx))));
        return pen;
    }

    Clip ClipOf(const Record& r)
    {
        // Builds the clip as every overlap between the record's own rectangles, mapped to the
        // target, and the target's rectangles. Without a clip of its own the record gets the
        // target's rectangles unchanged.
        clipRects_.clear();
        if (!r.clip) {
            clipRects_.assign(target_.rects.begin(), target_.rects.end());
        } else {
            for (const RECT& own : r.clip.value()) {
                const RECT m = Rect(own);
                for (const RECT& t : target_.rects) {
                    const RECT x{std::max(m.left, t.left), std::max(m.top, t.top), std::min(m.right, t.right),
                                 std::min(m.bottom, t.bottom)};
                    // Rectangles that merely touch have no pixels in common and are dropped: 0 to
                    // 10 against 10 to 20 gives left = right = 10.
                    if (x.left < x.right && x.top < x.bottom)
                        clipRects_.push_back(x);
                }
            }
        }
        Clip clip;
        clip.rects = clipRects_;
        if (!clipRects_.empty()) {
            // The bounds grow from the first rectangle rather than from an empty one at 0,0, which
            // would pull the origin into them.
            clip.bounds = clipRects_.front();
            for (const RECT& c : clipRects_)
                clip.bounds = RECT{std::min(clip.bounds.left, c.left), std::min(clip.bounds.top, c.top),
                                   std::max(clip.bounds.right, c.right), std::max(clip.bounds.bottom, c.bottom)};
        }
        return clip;
    }

    void PlayText(const Record& r, const Clip& clip)
    {
        TextRun run;
        run.origin = Point(r.points.at(0));
        run.text = r.text;
        run.font.logFont = r.font;
        LOGFONTW& lf = run.font.logFont;
        // Scales a font size but keeps its sign, because a negative height means character height
        // and a positive one cell height. A 0 asks for the default and stays 0; other values keep
        // at least 1: -12 at 0.5 gives -6, and -1 at 0.2 gives -1.
        const auto scale = [](LONG v, double s) {
            const LONG scaled = static_cast<LONG>(std::lround(std::abs(v * s)));
            return v == 0 ? 0 : std::max<LONG>(1, scaled) * (v < 0 ? -1 : 1);
        };
        lf.lfHeight = scale(lf.lfHeight, m_.sy);
        lf.lfWidth = scale(lf.lfWidth, m_.sx);
        // Advances scale along the baseline; positions are rounded from the start so that no error adds up.
        const bool acrossY = lf.lfEscapement % 1800 != 0;
        // The escapement is in tenths of a degree, so multiples of 1800 run horizontally and use
        // sx; any other angle, slanted ones included, uses sy. The sign is dropped, so a mirrored
        // picture keeps positive advances positive.
        const double s = std::abs(acrossY ? m_.sy : m_.sx);
        advances_.resize(r.advances.size());
        long long sum = 0;
        long previous = 0;
        for (std::size_t i = 0; i < r.advances.size(); ++i) {
            sum += r.advances[i];
            // Each advance is the distance between two rounded positions. Advances of 5, 5, 5 at
            // 0.5 reach 2.5, 5 and 7.5, rounded to 3, 5 and 8, which gives 3, 2, 3 and a total of
            // 8; rounding each alone would give 9.
            const long at = std::lround(static_cast<double>(sum) * s);
            advances_[i] = static_cast<int>(at - previous);
            previous = at;
        }
        run.advances = advances_;
        run.colour = r.colour;
        if (r.opaque)
            run.opaque = Rect(*r.opaque);
        run.opaqueColour = r.opaqueColour;
        if (r.textClip)
            run.clipRect = Rect(*r.textClip);
        device_.Text(run, clip);
    }

    void PlayBlit(const Record& r, const Clip& clip)
    {
        BlitValue blit;
        blit.dstRect = Rect(r.rects.at(0));
        blit.rop = r.rop;
        blit.sampling = r.sampling;
        blit.transparent = r.transparent;
        blit.brush = r.brush;
        if (!r.image.empty()) {
            // The view points into the record's own pixels. Blit packed them without gaps, so the
            // stride equals the width, and the source rectangle is the whole image because only
            // the needed part was stored.
            blit.source = ImageView{r.image.data(), r.imageWidth, r.imageHeight, r.imageWidth};
            blit.srcRect = RECT{0, 0, r.imageWidth, r.imageHeight};
        }
        device_.Blit(blit, clip);
    }

    PlayMapping m_;
    Device& device_;
    const Clip& target_;
    std::vector<POINT> points_;
    std::vector<RECT> rects_;
    std::vector<RECT> clipRects_;
    std::vector<int> advances_;
};

} // namespace

void Play(const std::vector<Record>& records, const PlayMapping& mapping, Device& device, const Clip& targetClip)
{
    if (targetClip.Empty())
        return;
    Player player(mapping, device, targetClip);
    // Records play in the order they were made, since later calls may paint over earlier ones.
    for (const Record& r : records)
        player.Play(r);
}

// --- Description -------------------------------------------------------------------------------

namespace {

std::string Hex(COLORREF c)
{
    // Room for '#', six digits and the terminator. A COLORREF keeps red in its lowest byte, so
    // 0x000000FF reads as #FF0000.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

std::ostream& operator<<(std::ostream& out, const POINT& p)
{
    return out << '(' << p.x << ',' << p.y << ')';
}

std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << '[' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ']';
}

void PenText(std::ostream& out, const PenValue& pen)
{
    if (pen.IsNull())
        out << " pen none";
    else
        out << " pen " << pen.style << ' ' << pen.width << ' ' << Hex(pen.colour);
}

void BrushText(std::ostream& out, const BrushValue& brush)
{
    if (brush.IsNull())
        out << " brush none";
    else
        out << " brush " << Hex(brush.colour);
}

void ModeText(std::ostream& out, const DrawMode& mode)
{
    // The usual mode, R2_COPYPEN, is left out to keep the lines short, so a line without rop2
    // means that one.
    if (mode.rop2 != R2_COPYPEN)
        out << " rop2 " << mode.rop2;
}

std::string DescribeOne(const Record& r)
{
    std::ostringstream out;
    switch (r.kind) {
    case Record::Kind::Polyline:
    case Record::Kind::Polygon:
        out << (r.kind == Record::Kind::Polyline ? "Polyline" : "Polygon");
        for (const POINT& p : r.points)
            out << ' ' << p;
        PenText(out, r.pen);
        if (r.kind == Record::Kind::Polygon)
            BrushText(out, r.brush);
        ModeText(out, r.mode);
        break;
    case Record::Kind::PolyPolyline: {
        out << "PolyPolyline";
        // Index of the current figure's first point: with counts of 3 and 2 the figures start at 0
        // and 3. The points are not range-checked here, so the counts must add up to no more than
        // their number.
        std::size_t at = 0;
        for (DWORD n : r.counts) {
            out << " {";
            for (DWORD i = 0; i < n; ++i)
                out << (i ? " " : "") << r.points[at + i];
            out << '}';
            at += n;
        }
        PenText(out, r.pen);
        ModeText(out, r.mode);
        break;
    }
    case Record::Kind::Rectangle:
        out << "Rectangle " << r.rects.at(0);
        PenText(out, r.pen);
        BrushText(out, r.brush);
        ModeText(out, r.mode);
        break;
    case Record::Kind::FillRects:
        out << "FillRects";
        for (const RECT& rect : r.rects)
            out << ' ' << rect;
        out << ' ' << Hex(r.colour);
        break;
    case Record::Kind::PatBlt:
        out << "PatBlt " << r.rects.at(0);
        BrushText(out, r.brush);
        // The stream stays in hexadecimal until told otherwise, so std::dec is needed for the clip
        // coordinates that may follow.
        out << " rop " << std::hex << std::uppercase << r.rop << std::dec;
        break;
    case Record::Kind::SetPixel: out << "SetPixel " << r.points.at(0) << ' ' << Hex(r.colour); break;
    case Record::Kind::Text: {
        // The name ends at the first null or at the end of the array, so a name that fills the
        // array is not read past it.
        std::wstring face(r.font.lfFaceName, std::find(r.font.lfFaceName, r.font.lfFaceName + LF_FACESIZE, L'\0'));
        out << "Text " << r.points.at(0) << " \"" << platform::WideToUtf8(r.text) << "\" font \"" << platform::WideToUtf8(face) << "\" "
            << r.font.lfHeight << ' ' << r.font.lfWeight;
        if (r.font.lfEscapement != 0)
            out << " escapement " << r.font.lfEscapement;
        out << ' ' << Hex(r.colour);
        if (r.opaque)
            out << " opaque " << *r.opaque << ' ' << Hex(r.opaqueColour);
        if (r.textClip)
            out << " clipped " << *r.textClip;
        break;
    }
    case Record::Kind::Blit:
        out << "Blit " << r.rects.at(0) << " from " << r.imageWidth << 'x' << r.imageHeight << " rop " << std::hex
            << std::uppercase << r.rop << std::dec;
        if (r.transparent)
            out << " transparent " << Hex(*r.transparent);
        break;
    }
    // A bare "clip" with nothing after it is a recorded clip without rectangles, while no "clip"
    // at all means the call was unclipped.
    if (r.clip) {
        out << " clip";
        for (const RECT& c : *r.clip)
            out << ' ' << c;
    }
    return out.str();
}

} // namespace

std::vector<std::string> Describe(const std::vector<Record>& records)
{
    std::vector<std::string> lines;
    lines.reserve(records.size());
    for (const Record& r : records)
        lines.push_back(DescribeOne(r));
    return lines;
}

// --- Bits --------------------------------------------------------------------------------------
//
// Little-endian 32-bit words throughout. Header: "CVMF", version, kind, mapping mode, frame (4),
// reference capabilities (9), record count. Each record: kind, payload size in bytes, payload. Every
// count is checked against the bytes that are left before anything is allocated.

namespace {

constexpr std::uint8_t kMagic[4] = {'C', 'V', 'M', 'F'};
// ReadBits accepts this version alone. Any change to the order or size of the fields written below
// needs a new number, or older bits would be read with the wrong layout.
constexpr std::uint32_t kVersion = 1;
constexpr int kMaxImageSide = 16384;

// Appends values to the bits. It offers the same calls as Reader, so the templates below describe
// the format once for both directions; that is why it takes references it does not change and
// answers a bool that is always true.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    static constexpr bool reading = false;

    bool U32(std::uint32_t& v)
    {
        // Byte by byte: GCC 12 mistakes a four-byte range insert here for an out-of-bounds copy.
        for (int shift = 0; shift < 32; shift += 8)
            out_.push_back(static_cast<std::uint8_t>(v >> shift));
        return true;
    }
    template <class T>
    bool Int(T& v)
    {
        // Going through a signed 32-bit value keeps negative coordinates: -1 is written as FF FF
        // FF FF and Int of the reader turns it back into -1.
        auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
        return U32(u);
    }
    // A count that the reader checks against what is left, elementSize bytes each.
    bool Count(std::size_t& n, std::size_t /*elementSize*/)
    {
        auto u = static_cast<std::uint32_t>(n);
        return U32(u);
    }

private:
    std::vector<std::uint8_t>& out_;
};

// Reads the same values back from a buffer it does not own. pos_ never passes end_, so end_ - pos_
// cannot wrap around, and a failed read of a word leaves the position where it was.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), end_(size) {}
    static constexpr bool reading = true;

    bool U32(std::uint32_t& v)
    {
        if (end_ - pos_ < 4)
            return false;
        const std::uint8_t* b = data_ + pos_;
        v = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        pos_ += 4;
        return true;
    }
    template <class T>
    bool Int(T& v)
    {
        std::uint32_t u = 0;
        if (!U32(u))
            return false;
        v = static_cast<T>(static_cast<std::int32_t>(u));
        return true;
    }
    bool Count(std::size_t& n, std::size_t elementSize)
    {
        std::uint32_t u = 0;
        // Dividing what is left avoids the overflow that multiplying the count could cause. With
        // 20 bytes left and elements of 8, a count of 2 passes and 3 fails.
        if (!U32(u) || u > (end_ - pos_) / elementSize)
            return false;
        n = u;
        return true;
    }
    std::size_t Left() const { return end_ - pos_; }
    std::size_t Pos() const { return pos_; }
    // Narrows reading to the next size bytes (a record's payload); false when they are not there.
    bool Narrow(std::size_t size, std::size_t& outerEnd)
    {
        if (size > Left())
            return false;
        // The caller keeps the old end and gives it back to Widen, so that a record cannot read
        // into the one after it.
        outerEnd = end_;
        end_ = pos_ + size;
        return true;
    }
    bool Widen(std::size_t outerEnd)
    {
        // Answers whether the payload was used up exactly. The old end comes back either way.
        const bool consumed = pos_ == end_;
        end_ = outerEnd;
        return consumed;
    }
    bool Magic()
    {
        if (Left() < 4 || std::memcmp(data_ + pos_, kMagic, 4) != 0)
            return false;
        pos_ += 4;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t pos_ = 0;
    std::size_t end_;
};

template <class IO>
bool Point(IO& io, POINT& p)
{
    return io.Int(p.x) && io.Int(p.y);
}

template <class IO>
bool Rect(IO& io, RECT& r)
{
    return io.Int(r.left) && io.Int(r.top) && io.Int(r.right) && io.Int(r.bottom);
}

// Writes or reads a count and then the elements through each. elementSize must not exceed the
// bytes that one element takes in the bits, or valid data would be refused.
template <class IO, class T, class Each>
bool Vector(IO& io, std::vector<T>& v, std::size_t elementSize, Each each)
{
    // The writer sends this size; the reader replaces it with the stored count.
    std::size_t n = v.size();
    if (!io.Count(n, elementSize))
        return false;
    // The vector grows only after Count has accepted the number, so a damaged count cannot ask for
    // far more memory than the bits could fill.
    if constexpr (IO::reading)
        v.resize(n);
    for (T& item : v)
        if (!each(item))
            return false;
    return true;
}

template <class IO, class T, class Each>
bool Optional(IO& io, std::optional<T>& v, Each each)
{
    // Presence takes a word of its own, 0 or 1; any other value marks damaged bits.
    std::uint32_t present = v.has_value() ? 1 : 0;
    if (!io.U32(present) || present > 1)
        return false;
    if (present == 0) {
        v.reset();
        return true;
    }
    // The reader needs an object to fill, while the writer already has one.
    if constexpr (IO::reading)
        v.emplace();
    return each(*v);
}

template <class IO>
bool Pen(IO& io, PenValue& pen)
{
    return io.Int(pen.style) && io.Int(pen.width) && io.U32(pen.colour);
}

template <class IO>
bool Brush(IO& io, BrushValue& brush)
{
    return io.U32(brush.style) && io.U32(brush.colour);
}

template <class IO>
bool Mode(IO& io, DrawMode& mode)
{
    return io.Int(mode.rop2) && io.Int(mode.bkMode) && io.U32(mode.bkColour);
}

template <class IO>
bool Font(IO& io, LOGFONTW& f)
{
    // Eight byte-sized fields travel as two words, four in each, the first in the lowest byte.
    // They are unpacked below in the same order; when writing, that puts back the values they
    // already had.
    std::uint32_t bytes = static_cast<std::uint32_t>(f.lfItalic) | static_cast<std::uint32_t>(f.lfUnderline) << 8 |
                          static_cast<std::uint32_t>(f.lfStrikeOut) << 16 | static_cast<std::uint32_t>(f.lfCharSet) << 24;
    std::uint32_t more = static_cast<std::uint32_t>(f.lfOutPrecision) | static_cast<std::uint32_t>(f.lfClipPrecision) << 8 |
                         static_cast<std::uint32_t>(f.lfQuality) << 16 |
                         static_cast<std::uint32_t>(f.lfPitchAndFamily) << 24;
    if (!(io.Int(f.lfHeight) && io.Int(f.lfWidth) && io.Int(f.lfEscapement) && io.Int(f.lfOrientation) &&
          io.Int(f.lfWeight) && io.U32(bytes) && io.U32(more)))
        return false;
    for (WCHAR& ch : f.lfFaceName) {
        // Each character takes a full word, so the format does not depend on the width of WCHAR.
        std::uint32_t c = static_cast<std::uint32_t>(ch);
        if (!io.U32(c))
            return false;
        ch = static_cast<WCHAR>(c);
    }
    // Bits may hold a face name without an end, so the last place is always set to null.
    f.lfFaceName[LF_FACESIZE - 1] = 0;
    f.lfItalic = static_cast<BYTE>(bytes);
    f.lfUnderline = static_cast<BYTE>(bytes >> 8);
    f.lfStrikeOut = static_cast<BYTE>(bytes >> 16);
    f.lfCharSet = static_cast<BYTE>(bytes >> 24);
    f.lfOutPrecision = static_cast<BYTE>(more);
    f.lfClipPrecision = static_cast<BYTE>(more >> 8);
    f.lfQuality = static_cast<BYTE>(more >> 16);
    f.lfPitchAndFamily = static_cast<BYTE>(more >> 24);
    return true;
}

// The payload of one record, written or read by the same steps.
template <class IO>
bool Payload(IO& io, Record& r)
{
    const auto point = [&io](POINT& p) { return Point(io, p); };
    const auto rect = [&io](RECT& x) { return Rect(io, x); };
    // The clip comes first for every kind. What follows depends on r.kind, which must be set
    // before the call because it is stored outside the payload.
    if (!Optional(io, r.clip, [&](std::vector<RECT>& v) { return Vector(io, v, 16, rect); }))
        return false;
    switch (r.kind) {
    case Record::Kind::Polyline: return Pen(io, r.pen) && Mode(io, r.mode) && Vector(io, r.points, 8, point);
    case Record::Kind::PolyPolyline: {
        if (!(Pen(io, r.pen) && Mode(io, r.mode) && Vector(io, r.points, 8, point) &&
              Vector(io, r.counts, 4, [&io](DWORD& n) { return io.U32(n); })))
            return false;
        std::size_t total = 0;
        for (DWORD n : r.counts)
            total += n;
        // Refuses counts that do not use up the points exactly; otherwise describing or playing
        // the figures could index past the last point.
        return total == r.points.size();
    }
    case Record::Kind::Polygon:
        return Pen(io, r.pen) && Brush(io, r.brush) && io.Int(r.fillMode) && Mode(io, r.mode) &&
               Vector(io, r.points, 8, point);
    case Record::Kind::Rectangle:
        return Pen(io, r.pen) && Brush(io, r.brush) && Mode(io, r.mode) && Vector(io, r.rects, 16, rect) &&
               r.rects.size() == 1;
    case Record::Kind::FillRects: return io.U32(r.colour) && Vector(io, r.rects, 16, rect);
    case Record::Kind::PatBlt:
        return Brush(io, r.brush) && io.U32(r.rop) && Vector(io, r.rects, 16, rect) && r.rects.size() == 1;
    case Record::Kind::SetPixel: return io.U32(r.colour) && Vector(io, r.points, 8, point) && r.points.size() == 1;
    case Record::Kind::Text: {
        // The text travels as 32-bit units in a separate vector. It holds the record's text when
        // writing and starts empty when reading; the assignment below then stores what was read.
        std::vector<std::uint32_t> units(r.text.begin(), r.text.end());
        if (!(Vector(io, r.points, 8, point) && r.points.size() == 1 && io.U32(r.colour) &&
              Vector(io, units, 4, [&io](std::uint32_t& c) { return io.U32(c); }) &&
              Vector(io, r.advances, 4, [&io](int& a) { return io.Int(a); }) && r.advances.size() == units.size() &&
              Font(io, r.font) && Optional(io, r.opaque, rect) && io.U32(r.opaqueColour) &&
              Optional(io, r.textClip, rect)))
            return false;
        r.text.assign(units.begin(), units.end());
        return true;
    }
    case Record::Kind::Blit: {
        // The enumeration is stored as 0 or 1 rather than by its own value; a greater value is
        // refused.
        std::uint32_t sampling = r.sampling == Sampling::Average ? 1 : 0;
        if (!(Vector(io, r.rects, 16, rect) && r.rects.size() == 1 && io.U32(r.rop) && io.U32(sampling) &&
              sampling <= 1 && Optional(io, r.transparent, [&io](COLORREF& c) { return io.U32(c); }) &&
              Brush(io, r.brush) && io.Int(r.imageWidth) && io.Int(r.imageHeight)))
            return false;
        r.sampling = sampling == 1 ? Sampling::Average : Sampling::Nearest;
        // The sides are checked before they are multiplied: a negative one would turn into a huge
        // size, and two sides of at most 16384 give at most 268435456 pixels.
        if (r.imageWidth < 0 || r.imageHeight < 0 || r.imageWidth > kMaxImageSide || r.imageHeight > kMaxImageSide)
            return false;
        if (!Vector(io, r.image, 4, [&io](std::uint32_t& p) { return io.U32(p); }))
            return false;
        // The pixel count is stored apart from the sides and must match them, as PlayBlit builds
        // its view from the sides alone: a 3 x 2 image needs exactly 6 pixels.
        return r.image.size() == static_cast<std::size_t>(r.imageWidth) * static_cast<std::size_t>(r.imageHeight);
    }
    }
    // Reached for a kind that none of the cases handles.
    return false;
}

template <class IO>
bool Header(IO& io, std::uint32_t& version, std::uint32_t& kind, MetafileInfo& info, std::size_t& count)
{
    // Passes the fields through in their stored order; version and kind are compared by ReadBits,
    // not here. A record takes at least 8 bytes, its kind and its payload size, which bounds the
    // record count.
    DeviceCaps& c = info.reference;
    return io.U32(version) && io.U32(kind) && io.Int(info.mapMode) && Rect(io, info.frame) && io.Int(c.technology) &&
           io.Int(c.horzRes) && io.Int(c.vertRes) && io.Int(c.horzSize) && io.Int(c.vertSize) &&
           io.Int(c.logPixelsX) && io.Int(c.logPixelsY) && io.Int(c.bitsPixel) && io.Int(c.planes) &&
           io.Count(count, 8);
}

} // namespace

std::vector<std::uint8_t> WriteBits(BitsKind kind, const MetafileInfo& info, const std::vector<Record>& records)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    Writer w(out);
    std::uint32_t version = kVersion;
    auto k = static_cast<std::uint32_t>(kind);
    // The shared templates take changeable references, so the writer works on copies of the info
    // and of each record.
    MetafileInfo copy = info;
    std::size_t count = records.size();
    Header(w, version, k, copy, count);
    for (const Record& record : records) {
        Record r = record;
        auto recordKind = static_cast<std::uint32_t>(r.kind);
        w.U32(recordKind);
        // The payload's size is known only once it is written, so a 0 holds its place. If that
        // word starts at 100 and the payload ends at 140, the size is 140 - 100 - 4 = 36. The
        // place is kept as an index because out may move as it grows.
        const std::size_t sizeAt = out.size();
        std::uint32_t size = 0;
        w.U32(size);
        Payload(w, r);
        size = static_cast<std::uint32_t>(out.size() - sizeAt - 4);
        std::memcpy(out.data() + sizeAt, &size, 4);
    }
    return out;
}

bool ReadBits(const std::uint8_t* data, std::size_t size, BitsKind kind, MetafileInfo& info,
              std::vector<Record>& records)
{
    if (data == nullptr)
        return false;
    Reader r(data, size);
    std::uint32_t version = 0, k = 0;
    std::size_t count = 0;
    // Everything is read into local objects and handed over at the end, so after a failure the
    // caller's info and records are unchanged.
    MetafileInfo read;
    if (!r.Magic() || !Header(r, version, k, read, count) || version != kVersion ||
        k != static_cast<std::uint32_t>(kind))
        return false;
    std::vector<Record> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t recordKind = 0, payload = 0;
        std::size_t outer = 0;
        // Kinds outside 1 to Blit are refused before the cast below, and the payload must fit into
        // what is left.
        if (!r.U32(recordKind) || !r.U32(payload) || recordKind < 1 ||
            recordKind > static_cast<std::uint32_t>(Record::Kind::Blit) || !r.Narrow(payload, outer))
            return false;
        Record& rec = out.emplace_back();
        rec.kind = static_cast<Record::Kind>(recordKind);
        const bool ok = Payload(r, rec);
        // A payload must use exactly the bytes it announced; leftovers fail just as missing bytes
        // do.
        if (!r.Widen(outer) || !ok)
            return false;
    }
    // Bytes after the last record mean that the count and the data disagree.
    if (r.Left() != 0)
        return false;
    info = read;
    records = std::move(out);
    return true;
}

} // namespace platform::gdi
