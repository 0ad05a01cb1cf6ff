/*
 * Creates, describes, looks up and deletes pens, brushes, fonts and bitmaps, each kept in the
 * handle table of its kind. Bitmaps hold 32-bit working pixels, top-down and with opaque alpha,
 * whatever depth they report; a DIB section has a second copy in the caller's format, which the
 * Pull and Push methods keep in step. CreateDIBSection enters a section in a map by the address of
 * its bits and DeleteObject takes it out, so that BeforeReadingBits can get from a bare pointer to
 * the bitmap and its flush callback. The stock objects are made together at first use and are
 * never deleted.
 */
#include "platform/gdi/Objects.h"

#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Png.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Resources.h"
#include "platform/win32/System.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <optional>
#include <new>
#include <unordered_map>

namespace platform::gdi {

namespace {

// objects is indexed by the stock object number. Numbers that TheStock does not fill stay null,
// and GetStockObject hands that null on.
struct StockSet {
    std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> objects{};
    HBITMAP bitmap = nullptr;
    HGDIOBJ icon = nullptr;
};

HGDIOBJ AddPen(const LOGPEN& lp)
{
    auto pen = std::make_unique<PenObject>();
    pen->logPen = lp;
    return PenTable::Add<HPEN>(std::move(pen));
}

HGDIOBJ AddBrush(const LOGBRUSH& lb, bool stock = false)
{
    auto brush = std::make_unique<BrushObject>();
    brush->style = lb.lbStyle;
    brush->colour = lb.lbColor;
    brush->stock = stock;
    return BrushTable::Add<HBRUSH>(std::move(brush));
}

// Copies at most LF_FACESIZE - 1 characters; the record starts zeroed, so the last element stays 0
// and ends even a name that is cut short.
HGDIOBJ AddFont(LONG height, const wchar_t* face)
{
    auto font = std::make_unique<FontObject>();
    font->logFont.lfHeight = height;
    font->logFont.lfWeight = FW_NORMAL;
    font->logFont.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(font->logFont.lfFaceName, face, LF_FACESIZE - 1);
    return FontTable::Add<HFONT>(std::move(font));
}

// Pixels start as opaque black, rows width apart without padding. The size must have been checked
// by the caller, as nothing here refuses a zero or negative side.
std::unique_ptr<BitmapObject> NewBitmap(int width, int height, int bitsPixel)
{
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPixel = bitsPixel;
    bitmap->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    return bitmap;
}

// Live DIB sections by the address of their bits.
std::unordered_map<const void*, HBITMAP>& SectionsByBits()
{
    // Holds handles rather than object pointers, so a lookup goes through the bitmap table again
    // and can find that the bitmap is gone.
    static std::unordered_map<const void*, HBITMAP> sections;
    return sections;
}

// The set is built once, at the first call, and its handles stay the same from then on. The
// brushes carry the stock flag; pens, fonts, the bitmap and the icon are recognised by IsStock
// comparing handles.
const StockSet& TheStock()
{
    static const StockSet set = [] {
        StockSet s;
        s.objects[WHITE_BRUSH] = AddBrush(LOGBRUSH{BS_SOLID, RGB(255, 255, 255), 0}, true);
        s.objects[LTGRAY_BRUSH] = AddBrush(LOGBRUSH{BS_SOLID, RGB(192, 192, 192), 0}, true);
        s.objects[GRAY_BRUSH] = AddBrush(LOGBRUSH{BS_SOLID, RGB(128, 128, 128), 0}, true);
        s.objects[DKGRAY_BRUSH] = AddBrush(LOGBRUSH{BS_SOLID, RGB(64, 64, 64), 0}, true);
        s.objects[BLACK_BRUSH] = AddBrush(LOGBRUSH{BS_SOLID, RGB(0, 0, 0), 0}, true);
        s.objects[NULL_BRUSH] = AddBrush(LOGBRUSH{BS_NULL, 0, 0}, true);
        s.objects[WHITE_PEN] = AddPen(LOGPEN{PS_SOLID, {0, 0}, RGB(255, 255, 255)});
        s.objects[BLACK_PEN] = AddPen(LOGPEN{PS_SOLID, {0, 0}, RGB(0, 0, 0)});
        s.objects[NULL_PEN] = AddPen(LOGPEN{PS_NULL, {0, 0}, 0});
        // A positive height is the cell height, a negative one the character height. For the font
        // below, 8 points * 96 / 72 is 10.67, rounded to 11.
        s.objects[SYSTEM_FONT] = AddFont(16, L"System");
        // The UI font at 8 points on a 96-dpi screen.
        s.objects[DEFAULT_GUI_FONT] = AddFont(-11, L"MS Shell Dlg");
        auto mono = NewBitmap(1, 1, 1);
        mono->pixels[0] = 0xFF000000u;
        s.bitmap = BitmapTable::Add<HBITMAP>(std::move(mono));
        s.icon = BitmapTable::Add<HICON>(MakeExclamationIcon(32));
        return s;
    }();
    return set;
}

// The upper limit on both sides also bounds width * height, which NewBitmap allocates as 4 bytes
// per pixel.
bool ValidSize(int width, int height)
{
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide;
}

HBITMAP Refuse(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

} // namespace

// object must lie in 0 to DEFAULT_GUI_FONT: the index is not checked here, GetStockObject does
// that for its callers.
HGDIOBJ Stock(int object)
{
    return TheStock().objects[static_cast<std::size_t>(object)];
}

bool IsStock(HGDIOBJ object)
{
    // Needed because unfilled entries of the stock array are null: without this test a null handle
    // would match one of them and count as stock.
    if (object == nullptr)
        return false;
    const StockSet& s = TheStock();
    for (HGDIOBJ o : s.objects)
        if (o == object)
            return true;
    return object == s.bitmap || object == s.icon;
}

HGDIOBJ StockIcon()
{
    return TheStock().icon;
}

// Finds a section only by the exact start of its bits; a pointer into the middle, or to memory
// that is no section, does nothing. The callback lets a renderer with its own buffer bring the
// bits up to date before they are read.
void BeforeReadingBits(const void* bits)
{
    const auto found = SectionsByBits().find(bits);
    if (found == SectionsByBits().end())
        return;
    BitmapObject* bitmap = BitmapTable::Find(found->second);
    if (bitmap != nullptr && bitmap->beforeRead)
        bitmap->beforeRead();
}

HBITMAP StockBitmap()
{
    return TheStock().bitmap;
}

} // namespace platform::gdi

namespace platform::detail {

void BitmapObject::PullDibBits()
{
    PullDibBits(RECT{0, 0, width, height});
}

void BitmapObject::PushDibBits()
{
    PushDibBits(RECT{0, 0, width, height});
}

namespace {

// Row y of a DIB section's bits, y counted top-down.
std::uint8_t* DibRow(const BitmapObject& b, int y)
{
    // A positive biHeight means the bottom row comes first in memory. With a height of 10, y 0 is
    // then stored row 9 and y 9 is stored row 0; a negative biHeight keeps y as it is.
    const bool bottomUp = b.dibHeader.biHeight > 0;
    return b.dibBits.get() + static_cast<std::size_t>(bottomUp ? b.height - 1 - y : y) * b.dibStride;
}

// An area wholly outside gives a rectangle with right <= left or bottom <= top, over which the
// copy loops run zero times. With width 10, an area from 12 to 20 becomes 12 to 10.
RECT InBitmap(const BitmapObject& b, const RECT& area)
{
    return RECT{std::max(area.left, LONG{0}), std::max(area.top, LONG{0}), std::min(area.right, LONG{b.width}),
                std::min(area.bottom, LONG{b.height})};
}

} // namespace

// Only for DIB sections, whose depth is 24 or 32 bits, so depth is 3 or 4 bytes. Working pixels
// inside the area are overwritten, so drawing not yet pushed there is lost.
void BitmapObject::PullDibBits(const RECT& area)
{
    const RECT r = InBitmap(*this, area);
    const std::size_t depth = dibHeader.biBitCount / 8;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint8_t* row = DibRow(*this, y);
        std::uint32_t* out = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
        if (depth == 4) {
            // Blue, green, red, unused: a little-endian word whose top byte becomes opaque alpha.
            for (int x = r.left; x < r.right; ++x) {
                std::uint32_t p;
                std::memcpy(&p, row + static_cast<std::size_t>(x) * 4, 4);
                out[x] = 0xFF000000u | p;
            }
            continue;
        }
        // Three bytes per pixel, blue first: 0x10, 0x20, 0x30 become 0xFF302010.
        for (int x = r.left; x < r.right; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * depth;
            out[x] = 0xFF000000u | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
        }
    }
}

// The reverse of PullDibBits, to be called after the working pixels were drawn on. Only pixels
// inside the area are written; the padding at the end of a row keeps its bytes.
void BitmapObject::PushDibBits(const RECT& area)
{
    const RECT r = InBitmap(*this, area);
    const std::size_t depth = dibHeader.biBitCount / 8;
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = DibRow(*this, y);
        const std::uint32_t* in = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
        if (depth == 4) {
            // The unused byte goes out as 0.
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = in[x] & 0xFFFFFFu;
                std::memcpy(row + static_cast<std::size_t>(x) * 4, &p, 4);
            }
            continue;
        }
        for (int x = r.left; x < r.right; ++x) {
            std::uint8_t* p = row + static_cast<std::size_t>(x) * depth;
            p[0] = static_cast<std::uint8_t>(in[x]);
            p[1] = static_cast<std::uint8_t>(in[x] >> 8);
            p[2] = static_cast<std::uint8_t>(in[x] >> 16);
        }
    }
}

} // namespace platform::detail

namespace platform::gdi {

// A brush argument may be a system colour index plus one instead of a handle: COLOR_WINDOW + 1 is
// 6 and gives GetSysColor(5). The values 1 to 31 are therefore tested before the handle lookup. No
// value means the argument is neither.
std::optional<BrushValue> BrushArgument(HBRUSH brush)
{
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    if (value > 0 && value <= 31)
        return BrushValue{BS_SOLID, GetSysColor(static_cast<int>(value - 1))};
    if (const BrushObject* object = BrushTable::Find(brush))
        return BrushOf(*object);
    return std::nullopt;
}

} // namespace platform::gdi

using namespace platform::gdi;

HPEN WINAPI CreatePen(int style, int width, COLORREF colour)
{
    const int kind = style & PS_STYLE_MASK;
    // The second test refuses bits above the style mask, such as end caps, joins and the geometric
    // type, and with them negative styles.
    if (kind > PS_INSIDEFRAME || (style & ~PS_STYLE_MASK) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A negative width is stored as 0.
    return static_cast<HPEN>(AddPen(LOGPEN{static_cast<UINT>(style), {width < 0 ? 0 : width, 0}, colour}));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour)
{
    // Only the red, green and blue bytes are kept, so a flag in the top byte of the COLORREF is
    // dropped.
    return static_cast<HBRUSH>(AddBrush(LOGBRUSH{BS_SOLID, colour & 0xFFFFFF, 0}));
}

HGDIOBJ WINAPI GetStockObject(int object)
{
    if (object < 0 || object > DEFAULT_GUI_FONT)
        return nullptr;
    return Stock(object);
}

BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    if (object == nullptr)
        return FALSE;
    // The stock tests must come before the removals below, which would otherwise take a shared
    // object out of its table. Deleting one counts as success.
    if (IsStock(object))
        return TRUE;
    // Catches brushes flagged as stock that are not in the stock set, such as the system-colour
    // brushes.
    if (const BrushObject* brush = BrushTable::Find(object); brush != nullptr && brush->stock)
        return TRUE;
    if (PenTable::Remove(object) || BrushTable::Remove(object) || FontTable::Remove(object))
        return TRUE;
    if (BitmapObject* bitmap = BitmapTable::Find(object)) {
        // Icons and image lists have calls of their own; a bitmap in a DC stays.
        if (bitmap->selectedInto != nullptr || bitmap->maskColour || bitmap->isImageList)
            return FALSE;
        // The map entry goes while the object still exists to give its address. Left behind, it
        // would tie a dead handle to memory that a later allocation may reuse.
        if (bitmap->IsDibSection())
            SectionsByBits().erase(bitmap->dibBits.get());
        BitmapTable::Remove(object);
        return TRUE;
    }
    if (platform::detail::RegionHandles::Remove(object))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

namespace {

// A null buffer asks for the size needed. Otherwise as much as fits is copied and counted: a
// 16-byte LOGPEN with size 8 gives its first 8 bytes and returns 8. T must be plain data, as it is
// copied bytewise.
template <class T>
int CopyOut(const T& value, int size, LPVOID buffer)
{
    if (buffer == nullptr)
        return static_cast<int>(sizeof(T));
    const int n = std::min(size, static_cast<int>(sizeof(T)));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, &value, static_cast<std::size_t>(n));
    return n;
}

} // namespace

int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    if (const PenObject* pen = PenTable::Find(object))
        return CopyOut(pen->logPen, size, buffer);
    if (const BrushObject* brush = BrushTable::Find(object))
        return CopyOut(LOGBRUSH{brush->style, brush->colour, 0}, size, buffer);
    if (const FontObject* font = FontTable::Find(object))
        return CopyOut(font->logFont, size, buffer);
    if (BitmapObject* bitmap = BitmapTable::Find(object)) {
        BITMAP bm{};
        bm.bmWidth = bitmap->width;
        bm.bmHeight = bitmap->height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(bitmap->bitsPixel);
        if (bitmap->IsDibSection()) {
            bm.bmWidthBytes = static_cast<LONG>(bitmap->dibStride);
            bm.bmBits = bitmap->dibBits.get();
            // A section fills a whole DIBSECTION only if the buffer has room for it; a smaller one
            // gets the BITMAP part through the common return below. A null buffer is answered with
            // the size of BITMAP, for sections too.
            if (size >= static_cast<int>(sizeof(DIBSECTION)) || buffer == nullptr) {
                DIBSECTION ds{};
                ds.dsBm = bm;
                ds.dsBmih = bitmap->dibHeader;
                return buffer == nullptr ? static_cast<int>(sizeof(BITMAP)) : CopyOut(ds, size, buffer);
            }
        } else {
            // Rows are rounded up to whole 16-bit words: 17 pixels of 1 bit give (17 + 15) / 16 *
            // 2 = 4 bytes. bmBits stays null, as such a bitmap has no bits the caller can reach.
            bm.bmWidthBytes = ((bitmap->width * bitmap->bitsPixel + 15) / 16) * 2;
        }
        return CopyOut(bm, size, buffer);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

DWORD WINAPI GetObjectType(HGDIOBJ object)
{
    platform::detail::HandleKind kind;
    // kind has no value until KindOf succeeds, so the switch must stay behind this test.
    if (!platform::detail::Handles::KindOf(object, kind))
        return 0;
    switch (kind) {
    case platform::detail::HandleKind::Pen: return OBJ_PEN;
    case platform::detail::HandleKind::Brush: return OBJ_BRUSH;
    case platform::detail::HandleKind::Font: return OBJ_FONT;
    case platform::detail::HandleKind::Bitmap: return OBJ_BITMAP;
    case platform::detail::HandleKind::Region: return OBJ_REGION;
    case platform::detail::HandleKind::Dc: return OBJ_DC;
    default: return 0;
    }
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // Other depths, 8 or 16 bits for example, are refused rather than converted.
    if (!ValidSize(width, height) || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return Refuse(ERROR_INVALID_PARAMETER);
    try {
        auto bitmap = NewBitmap(width, height, static_cast<int>(bitsPerPixel));
        if (bits != nullptr) {
            // Rows of whole 16-bit words, top-down; 1 bit per pixel: set bits are white.
            const auto* data = static_cast<const std::uint8_t*>(bits);
            const std::size_t stride = ((static_cast<std::size_t>(width) * bitsPerPixel + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
                for (int x = 0; x < width; ++x) {
                    std::uint32_t p;
                    // The leftmost pixel is the highest bit of its byte: x 10 is read from byte 1,
                    // bit 7 - 2 = 5.
                    if (bitsPerPixel == 1)
                        p = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFu : 0;
                    else {
                        const std::uint8_t* q = row + static_cast<std::size_t>(x) * (bitsPerPixel / 8);
                        p = static_cast<std::uint32_t>(q[2]) << 16 | static_cast<std::uint32_t>(q[1]) << 8 | q[0];
                    }
                    // The alpha is set whatever the source holds; the fourth byte of a 32-bit
                    // source pixel is not read.
                    bitmap->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] = 0xFF000000u | p;
                }
            }
        }
        return BitmapTable::Add<HBITMAP>(std::move(bitmap));
    } catch (const std::bad_alloc&) {
        return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    }
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return nullptr;
    int bits = 32;
    // A memory DC passes on the depth of its selected bitmap, but only as 1 or 32: with a 24-bit
    // bitmap selected the new one has 32 bits. Other DCs give 32.
    if (dc->kind == DcKind::Memory)
        if (const BitmapObject* current = BitmapTable::Find(dc->state.bitmap))
            bits = current->bitsPixel == 1 ? 1 : 32;
    // One zero side is enough for the 1 by 1 monochrome bitmap. Without this test CreateBitmap
    // would refuse the size, as it still does for negative sides.
    if (width == 0 || height == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);
    return CreateBitmap(width, height, 1, static_cast<UINT>(bits), nullptr);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before the checks, so that a refused call leaves null and not the caller's old
    // pointer.
    if (bits != nullptr)
        *bits = nullptr;
    if (hdc != nullptr && FindDc(hdc) == nullptr)
        return nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr)
        return Refuse(ERROR_INVALID_PARAMETER);
    const std::optional<DibLayout> layout = CheckDib(info->bmiHeader);
    if (!layout || (layout->bitCount != 24 && layout->bitCount != 32))
        return Refuse(ERROR_INVALID_PARAMETER);
    try {
        auto bitmap = NewBitmap(layout->width, layout->height, layout->bitCount);
        // The sign of biHeight is kept, because DibRow takes the row order from it. biSize and
        // biSizeImage are set to the values for this record, whatever the caller passed.
        bitmap->dibHeader = info->bmiHeader;
        bitmap->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
        bitmap->dibHeader.biSizeImage = static_cast<DWORD>(layout->imageSize);
        bitmap->dibStride = layout->stride;
        bitmap->dibBits = std::make_unique<std::uint8_t[]>(layout->imageSize);
        std::memset(bitmap->dibBits.get(), 0, layout->imageSize);
        if (bits != nullptr)
            *bits = bitmap->dibBits.get();
        // Taken before the move below empties bitmap. The array itself does not move with its
        // owner, so the address stays valid as the map key.
        const void* address = bitmap->dibBits.get();
        const HBITMAP handle = BitmapTable::Add<HBITMAP>(std::move(bitmap));
        SectionsByBits()[address] = handle;
        return handle;
    } catch (const std::bad_alloc&) {
        return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    }
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    // FindResourceW leaves its own error (type, name or module not found).
    HRSRC resource = FindResourceW(instance, name, RT_BITMAP);
    if (resource == nullptr)
        return nullptr;
    const void* data = LockResource(LoadResource(instance, resource));
    std::optional<DecodedDib> dib = DecodePackedDib(data, SizeofResource(instance, resource));
    if (!dib)
        return Refuse(ERROR_INVALID_PARAMETER);
    try {
        // Depths below 32 are reported as 24, since the pixels are already decoded: an 8-bit
        // resource becomes a 24-bit bitmap. It is no DIB section and has no caller-visible bits.
        auto bitmap = NewBitmap(dib->layout.width, dib->layout.height, dib->layout.bitCount == 32 ? 32 : 24);
        bitmap->pixels = std::move(dib->pixels);
        return BitmapTable::Add<HBITMAP>(std::move(bitmap));
    } catch (const std::bad_alloc&) {
        return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// Stores a size for GetBitmapDimensionEx to return, 0 by 0 until first set. The pixels and the
// real width and height are not touched.
BOOL WINAPI SetBitmapDimensionEx(HBITMAP handle, int width, int height, SIZE* previous)
{
    BitmapObject* bitmap = BitmapTable::Find(handle);
    if (bitmap == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (previous != nullptr)
        *previous = bitmap->dimension;
    bitmap->dimension = SIZE{width, height};
    return TRUE;
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP handle, SIZE* size)
{
    BitmapObject* bitmap = BitmapTable::Find(handle);
    // A null size is reported with the same error as a bad handle.
    if (bitmap == nullptr || size == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *size = bitmap->dimension;
    return TRUE;
}

namespace platform {

bool SaveBitmapPng(HBITMAP handle, const std::string& path)
{
    BitmapObject* bitmap = BitmapTable::Find(handle);
    if (bitmap == nullptr)
        return false;
    // The order matters: the callback may still write to the section's bits, and only then are
    // they pulled into the working pixels that go to the file.
    if (bitmap->beforeRead)
        bitmap->beforeRead();
    if (bitmap->IsDibSection())
        bitmap->PullDibBits();
    return WritePng(path, ImageView{bitmap->pixels.data(), bitmap->width, bitmap->height, bitmap->width});
}

// Regions and DCs are not counted. Stock objects are, once their set has been made, so the first
// use of one raises the count for good.
std::size_t LiveGdiObjectCount()
{
    return PenTable::LiveCount() + BrushTable::LiveCount() + FontTable::LiveCount() + BitmapTable::LiveCount();
}

} // namespace platform
