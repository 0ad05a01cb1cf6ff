/*
 * Turns the calls drawn on a metafile DC into a handle that can be measured, played, written as
 * bits and deleted. CreateEnhMetaFileW makes a DC whose device records; CloseEnhMetaFile moves its
 * records, frame and reference capabilities into a MetafileObject and ends the DC.
 * GetWinMetaFileBits writes such an object as bits, from which SetMetaFileBitsEx builds a handle
 * of the other kind. Both kinds share one object type but live in separate handle tables, so a
 * handle is looked up, deleted and counted in the table of its own kind.
 */
#include "platform/gdi/Metafile.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/MetafileInternal.h"
#include "platform/win32/Errors.h"

#if __has_include("platform/win32/ClipboardInternal.h")
#include "platform/win32/ClipboardInternal.h"
#define PLATFORM_HAS_CLIPBOARD 1
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace platform::gdi {

namespace {

struct MetafileObject final : detail::HandleObject {
    MetafileInfo info;
    std::vector<Record> records;
};
using EnhMetafileTable = detail::HandleTable<MetafileObject, detail::HandleKind::EnhMetafile>;
using MetafileTable = detail::HandleTable<MetafileObject, detail::HandleKind::Metafile>;

// A metafile DC's device: the recording and the picture's frame.
class MetafileDevice final : public RecordingDevice {
public:
    MetafileDevice(const DeviceCaps& reference, const RECT& frame) : RecordingDevice(reference), frame_(frame) {}
    const RECT& Frame() const { return frame_; }

private:
    RECT frame_;
};

// The clipboard frees the metafiles it holds through these.
void HandDeletersToClipboard()
{
#ifdef PLATFORM_HAS_CLIPBOARD
    static std::once_flag once;
    // Both ways to a new metafile, CreateEnhMetaFileW and SetMetaFileBitsEx, come through here
    // before a handle exists, so the deleters are set before the clipboard can be given one. The
    // flag makes repeated calls free of effect.
    std::call_once(once, [] { detail::SetClipboardMetafileDeleters(&DeleteMetaFile, &DeleteEnhMetaFile); });
#endif
}

// 0.01 mm of the reference to its pixels.
double PixelsX(const DeviceCaps& c, double hundredthsOfMm)
{
    // With 1280 pixels over 320 mm, a frame edge at 1000 (10 mm) lies at 1000 * 1280 / 32000 = 40
    // pixels. A reference without a physical size gives 0 for every edge, which makes the frame
    // empty.
    return c.horzSize > 0 ? hundredthsOfMm * c.horzRes / (c.horzSize * 100.0) : 0.0;
}
double PixelsY(const DeviceCaps& c, double hundredthsOfMm)
{
    return c.vertSize > 0 ? hundredthsOfMm * c.vertRes / (c.vertSize * 100.0) : 0.0;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

} // namespace platform::gdi

using namespace platform::gdi;

HDC WINAPI CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR /*description*/)
{
    if (fileName != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DeviceCaps caps = ScreenCaps();
    if (reference != nullptr) {
        const DcObject* ref = FindDc(reference);
        if (ref == nullptr)
            return nullptr;
        caps = ref->device->Caps();
    }
    // Millimetres times 100 give the frame's unit of 0.01 mm, so a 320 mm wide reference gets a
    // right edge of 32000.
    const RECT whole{0, 0, caps.horzSize * 100, caps.vertSize * 100};
    HandDeletersToClipboard();
    return NewDc(DcKind::Metafile, std::make_unique<MetafileDevice>(caps, frame != nullptr ? *frame : whole));
}

HENHMETAFILE WINAPI CloseEnhMetaFile(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    // The cast tells a metafile DC from other live DCs; it also gives null for a DC without a
    // device.
    auto* device = dc != nullptr ? dynamic_cast<MetafileDevice*>(dc->device.get()) : nullptr;
    if (device == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto metafile = std::make_unique<MetafileObject>();
    // Frame, capabilities and records belong to the DC's device, so they are taken out before
    // DeleteDC.
    metafile->info.frame = device->Frame();
    metafile->info.reference = device->Caps();
    metafile->records = device->Take();
    DeleteDC(hdc);
    return EnhMetafileTable::Add<HENHMETAFILE>(std::move(metafile));
}

UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE handle, UINT size, ENHMETAHEADER* header)
{
    const MetafileObject* metafile = EnhMetafileTable::Find(handle);
    if (metafile == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (header == nullptr)
        return sizeof(ENHMETAHEADER);
    if (size < sizeof(ENHMETAHEADER)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const MetafileInfo& info = metafile->info;
    const DeviceCaps& c = info.reference;
    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    h.nSize = sizeof(ENHMETAHEADER);
    h.rclFrame = info.frame;
    const auto px = [](double v) { return static_cast<LONG>(std::lround(v)); };
    // The frame's right and bottom edges are exclusive and the bounds are inclusive, hence the -
    // 1: a frame of 0 to 32000 on 1280 pixels over 320 mm gives 0 to 1279.
    h.rclBounds = RECT{px(PixelsX(c, info.frame.left)), px(PixelsY(c, info.frame.top)),
                       px(PixelsX(c, info.frame.right)) - 1, px(PixelsY(c, info.frame.bottom)) - 1};
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    // The size is found by writing out the whole metafile, so a header query costs as much as
    // producing the bits.
    h.nBytes = static_cast<DWORD>(WriteBits(BitsKind::Enhanced, info, metafile->records).size());
    // The header counts as a record of its own.
    h.nRecords = static_cast<DWORD>(metafile->records.size() + 1);
    h.szlDevice = SIZE{c.horzRes, c.vertRes};
    h.szlMillimeters = SIZE{c.horzSize, c.vertSize};
    std::memcpy(header, &h, sizeof h);
    return sizeof(ENHMETAHEADER);
}

BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE handle, const RECT* rect)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    const MetafileObject* metafile = EnhMetafileTable::Find(handle);
    if (metafile == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if (rect == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const DeviceCaps& c = metafile->info.reference;
    const RECT& f = metafile->info.frame;
    const double left = PixelsX(c, f.left), right = PixelsX(c, f.right);
    const double top = PixelsY(c, f.top), bottom = PixelsY(c, f.bottom);
    // This also keeps the divisions below from dividing by zero.
    if (right - left <= 0 || bottom - top <= 0)
        return TRUE;
    const RECT target = ToDevice(*dc, *rect);
    PlayMapping m;
    // The mapping sends the frame's edges to the target's edges: a frame from 100 to 300 pixels
    // played into 0 to 100 gives sx = 0.5 and dx = -50, so 300 lands on 100. A target with swapped
    // edges gives a negative scale, which mirrors the picture.
    m.sx = (target.right - target.left) / (right - left);
    m.sy = (target.bottom - target.top) / (bottom - top);
    m.dx = target.left - left * m.sx;
    m.dy = target.top - top * m.sy;
    DrawScope scope(*dc);
    Play(metafile->records, m, *dc->device, DeviceClip(*dc));
    return TRUE;
}

BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    return EnhMetafileTable::Remove(metafile) != nullptr ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

UINT WINAPI GetWinMetaFileBits(HENHMETAFILE handle, UINT size, BYTE* buffer, INT mapMode, HDC reference)
{
    const MetafileObject* metafile = EnhMetafileTable::Find(handle);
    // The reference DC is checked for being alive but has no effect on the bits.
    if (metafile == nullptr || (reference != nullptr && FindDc(reference) == nullptr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (mapMode < MM_TEXT || mapMode > MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    MetafileInfo info = metafile->info;
    // The mode goes into the header of the bits through a copy of the info; the records and the
    // metafile itself stay as they are.
    info.mapMode = mapMode;
    const std::vector<std::uint8_t> bits = WriteBits(BitsKind::Windows, info, metafile->records);
    if (buffer == nullptr)
        return static_cast<UINT>(bits.size());
    if (size < bits.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, bits.data(), bits.size());
    return static_cast<UINT>(bits.size());
}

HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* data)
{
    auto metafile = std::make_unique<MetafileObject>();
    // Bits written as the enhanced kind fail here too, since the kind is part of their header.
    if (!ReadBits(data, size, BitsKind::Windows, metafile->info, metafile->records)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HandDeletersToClipboard();
    return MetafileTable::Add<HMETAFILE>(std::move(metafile));
}

BOOL WINAPI DeleteMetaFile(HMETAFILE metafile)
{
    return MetafileTable::Remove(metafile) != nullptr ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

namespace platform {

std::vector<std::string> DescribeMetafile(HENHMETAFILE handle)
{
    const MetafileObject* metafile = EnhMetafileTable::Find(handle);
    // A dead handle and a metafile without calls both give an empty list.
    return metafile != nullptr ? Describe(metafile->records) : std::vector<std::string>{};
}

std::vector<std::string> DescribeMetafile(HMETAFILE handle)
{
    const MetafileObject* metafile = MetafileTable::Find(handle);
    return metafile != nullptr ? Describe(metafile->records) : std::vector<std::string>{};
}

std::size_t LiveMetafileCount()
{
    return EnhMetafileTable::LiveCount() + MetafileTable::LiveCount();
}

} // namespace platform
