/*
 * Wraps GDI creation calls so that a failed one becomes an exception, and decodes bitmap resources
 * into pixel arrays that can be recoloured before GDI sees them. The creating constructors hand
 * the new handle to the TGdiObject base and then call CheckValid, while the ones that take an
 * existing handle skip that check. A button image typically runs from TDib through MapUIColors to
 * the TBitmap constructor that takes a TDib. Colours cross between COLORREF and the pixel layout
 * in PixelOf and GetPixel.
 */
#include "platform/owl/GdiObject.h"

#include "platform/gdi/Dib.h"
#include "platform/owl/Dc.h"
#include "platform/win32/Resources.h"

#include <cwchar>
#include <string>

namespace owl {

namespace {

// COLORREF keeps red in its lowest byte, while a pixel keeps blue there, so the two ends swap:
// RGB(255, 128, 0), which is 0x000080FF, becomes 0xFFFF8000.
uint32_t PixelOf(COLORREF colour)
{
    return 0xFF000000u | static_cast<uint32_t>(GetRValue(colour)) << 16 |
           static_cast<uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
}

BITMAP Describe(HGDIOBJ bitmap)
{
    // Zeroed first, so a handle GDI cannot describe reports a width and height of 0.
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    return info;
}

} // namespace

TGdiObject::~TGdiObject()
{
    // An owned object must be out of every DC by now, because GDI objects should not be deleted
    // while selected.
    if (ShouldDelete && Handle != nullptr)
        ::DeleteObject(Handle);
}

void TGdiObject::CheckValid(const char* what) const
{
    // When this throws from a derived constructor, the base destructor still runs, finds the null
    // handle and deletes nothing.
    if (Handle == nullptr)
        throw TXGdi(std::string(what) + " could not be made");
}

TPen::TPen(const TColor& colour, int width, int style) : TGdiObject(::CreatePen(style, width, colour), true)
{
    CheckValid("pen");
}

TBrush::TBrush(const TColor& colour) : TGdiObject(::CreateSolidBrush(colour), true)
{
    CheckValid("brush");
}

// The parameter order is not CreateFontW's: pitchAndFamily follows weight here but is passed next
// to last, and the face name moves from first to last.
TFont::TFont(const wchar_t* faceName, int height, int width, int escapement, int orientation, int weight,
             uint8_t pitchAndFamily, uint8_t italic, uint8_t underline, uint8_t strikeout, uint8_t charSet,
             uint8_t outputPrecision, uint8_t clipPrecision, uint8_t quality)
    : TGdiObject(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeout, charSet,
                               outputPrecision, clipPrecision, quality, pitchAndFamily, faceName),
                 true)
{
    CheckValid("font");
}

TFont::TFont(const LOGFONTW& logFont) : TGdiObject(::CreateFontIndirectW(&logFont), true)
{
    CheckValid("font");
}

TFont::TFont(HFONT handle, bool autoDelete) : TGdiObject(handle, autoDelete) {}

LOGFONTW TFont::GetObject() const
{
    LOGFONTW logFont{};
    ::GetObjectW(Handle, sizeof logFont, &logFont);
    return logFont;
}

TDib::TDib(HINSTANCE module, LPCWSTR resId)
{
    HRSRC resource = ::FindResourceW(module, resId, RT_BITMAP);
    if (resource == nullptr)
        throw TXGdi("bitmap resource not found");
    // Resource memory belongs to the loaded module, so nothing is freed here.
    const void* data = ::LockResource(::LoadResource(module, resource));
    auto dib = platform::gdi::DecodePackedDib(data, ::SizeofResource(module, resource));
    if (!dib)
        throw TXGdi("bitmap resource is not a valid DIB");
    W = dib->layout.width;
    H = dib->layout.height;
    Pixels = std::move(dib->pixels);
}

COLORREF TDib::GetPixel(int x, int y) const
{
    // CLR_INVALID has its top byte set, so it cannot be confused with a colour made by RGB.
    if (x < 0 || y < 0 || x >= W || y >= H)
        return CLR_INVALID;
    // Rows follow one another without padding: with W = 16, pixel (3, 2) is at index 35.
    const uint32_t p = Pixels[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void TDib::MapUIColors(unsigned mapColors, const TColor* faceColour)
{
    struct Mapping {
        unsigned flag;
        uint32_t from;
        uint32_t to;
    };
    const Mapping mappings[] = {
        {MapText, PixelOf(TColor::Black), PixelOf(TColor::SysBtnText)},
        {MapShadow, PixelOf(TColor::Gray), PixelOf(TColor::Sys3dShadow)},
        {MapFace, PixelOf(TColor::LtGray), PixelOf(faceColour != nullptr ? *faceColour : TColor::Sys3dFace)},
        {MapHighlight, PixelOf(TColor::White), PixelOf(TColor::Sys3dHilight)},
    };
    // Each pixel is mapped once, by its original colour, so one mapping never feeds another.
    for (uint32_t& p : Pixels) {
        for (const Mapping& m : mappings) {
            // The top byte is ignored in the comparison, but the colour must match exactly, so
            // near shades in an image stay as they are.
            if ((mapColors & m.flag) != 0 && (p | 0xFF000000u) == m.from) {
                p = m.to;
                break;
            }
        }
    }
}

void TDib::MapColor(COLORREF from, COLORREF to)
{
    const uint32_t source = PixelOf(from), target = PixelOf(to);
    for (uint32_t& p : Pixels) {
        if (p == source)
            p = target;
    }
}

TBitmap::TBitmap(const TDC& dc, int width, int height)
    : TGdiObject(::CreateCompatibleBitmap(dc, width, height), true)
{
    CheckValid("bitmap");
}

TBitmap::TBitmap(HINSTANCE module, LPCWSTR resId) : TGdiObject(::LoadBitmapW(module, resId), true)
{
    CheckValid("bitmap");
}

// One plane of 32 bits per pixel needs no row padding, so Pixels can be passed as it is. GDI
// copies the bits, and the TDib may go afterwards.
TBitmap::TBitmap(const TDib& dib) : TGdiObject(::CreateBitmap(dib.W, dib.H, 1, 32, dib.Pixels.data()), true)
{
    CheckValid("bitmap");
}

TBitmap::TBitmap(HBITMAP handle, bool autoDelete) : TGdiObject(handle, autoDelete) {}

int TBitmap::Width() const
{
    return Describe(Handle).bmWidth;
}

int TBitmap::Height() const
{
    return Describe(Handle).bmHeight;
}

} // namespace owl
