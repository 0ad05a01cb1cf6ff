// Recorded drawing: the device calls a metafile DC or a printer page received, with their values, in
// order. Private to platform/gdi.
//
// A recording lives in the device pixels of the DC it was made on. Playing it hands every call to
// another device, each coordinate mapped by a scale and an offset and each call clipped to its own
// recorded clip and to the target's clip. Its bits are the layer's own form: a versioned header and
// one sized record per call, read back with every size checked against the data.
#pragma once

#include "platform/gdi/Device.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::gdi {

struct Record {
    enum class Kind : std::uint32_t {
        Polyline = 1,
        PolyPolyline,
        Polygon,
        Rectangle,
        FillRects,
        PatBlt,
        SetPixel,
        Text,
        Blit,
    };
    Kind kind = Kind::Polyline;
    // Where the call could draw; none: anywhere.
    std::optional<std::vector<RECT>> clip;
    std::vector<POINT> points;  // lines, polygons; SetPixel: one point; Text: the origin
    std::vector<DWORD> counts;  // PolyPolyline
    std::vector<RECT> rects;    // FillRects; Rectangle, PatBlt: one; Blit: the destination
    PenValue pen;
    BrushValue brush;
    DrawMode mode;
    int fillMode = ALTERNATE;
    COLORREF colour = 0;        // FillRects, SetPixel, Text
    DWORD rop = 0;              // PatBlt, Blit
    // Text
    std::wstring text;
    std::vector<int> advances;
    LOGFONTW font{};
    std::optional<RECT> opaque;
    COLORREF opaqueColour = 0;
    std::optional<RECT> textClip;
    // Blit: the source part as its own image
    std::vector<std::uint32_t> image;
    int imageWidth = 0;
    int imageHeight = 0;
    Sampling sampling = Sampling::Nearest;
    std::optional<COLORREF> transparent;
};

// A device that records every call; it answers the capabilities it was made with and has no pixels.
class RecordingDevice : public Device {
public:
    explicit RecordingDevice(const DeviceCaps& caps) : caps_(caps) {}

    DeviceCaps Caps() const override { return caps_; }
    void Polyline(std::span<const POINT> points, const PenValue& pen, const DrawMode& mode,
                  const Clip& clip) override;
    void PolyPolyline(std::span<const POINT> points, std::span<const DWORD> counts, const PenValue& pen,
                      const DrawMode& mode, const Clip& clip) override;
    void Polygon(std::span<const POINT> points, const PenValue& pen, const BrushValue& brush, int fillMode,
                 const DrawMode& mode, const Clip& clip) override;
    void Rectangle(const RECT& rect, const PenValue& pen, const BrushValue& brush, const DrawMode& mode,
                   const Clip& clip) override;
    void FillRects(std::span<const RECT> rects, COLORREF colour, const Clip& clip) override;
    void PatBlt(const RECT& rect, const BrushValue& brush, DWORD rop, const Clip& clip) override;
    void SetPixel(POINT point, COLORREF colour, const Clip& clip) override;
    std::optional<COLORREF> GetPixel(POINT) const override { return std::nullopt; }
    void Text(const TextRun& run, const Clip& clip) override;
    void Blit(const BlitValue& blit, const Clip& clip) override;
    std::optional<ImageView> Pixels() const override { return std::nullopt; }

    // The calls so far (taken: the device starts a new recording).
    std::vector<Record> Take() { return std::move(records_); }
    const std::vector<Record>& Records() const { return records_; }

private:
    Record& Add(Record::Kind kind, const Clip& clip);

    DeviceCaps caps_;
    std::vector<Record> records_;
};

// Device x = x * sx + dx (y likewise), rounded.
struct PlayMapping {
    double sx = 1, sy = 1;
    double dx = 0, dy = 0;
};

// Plays records on device, each call clipped to targetClip as well as its own clip.
void Play(const std::vector<Record>& records, const PlayMapping& mapping, Device& device, const Clip& targetClip);

// The recorded calls, one line each.
std::vector<std::string> Describe(const std::vector<Record>& records);

// What a metafile holds besides its calls.
struct MetafileInfo {
    RECT frame{0, 0, 0, 0}; // 0.01 mm
    DeviceCaps reference;
    int mapMode = 0;        // Windows-metafile form: the mapping mode it was made for
};

enum class BitsKind : std::uint32_t { Enhanced = 1, Windows = 2 };

std::vector<std::uint8_t> WriteBits(BitsKind kind, const MetafileInfo& info, const std::vector<Record>& records);
// Reads bits of kind; false for anything damaged, truncated, of another version or kind.
bool ReadBits(const std::uint8_t* data, std::size_t size, BitsKind kind, MetafileInfo& info,
              std::vector<Record>& records);

// A rectangle of the layer's coordinates far larger than any device: the reach of a metafile DC.
constexpr RECT kUnboundedRect{-(1 << 26), -(1 << 26), 1 << 26, 1 << 26};

} // namespace platform::gdi
