// The toolkit's GDI objects: pens, brushes, fonts and bitmaps own their handles (unless made over a
// handle without taking it), and device-independent bitmaps loaded from resources.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/owl/Color.h"
#include "platform/owl/Geometry.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace owl {

class TDC;

class TGdiObject {
public:
    virtual ~TGdiObject();
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;

    HGDIOBJ GetHandle() const { return Handle; }
    bool IsGDIObject() const { return Handle != nullptr; }

protected:
    TGdiObject() = default;
    TGdiObject(HGDIOBJ handle, bool autoDelete) : Handle(handle), ShouldDelete(autoDelete) {}
    // Throws TXGdi when the handle could not be made.
    void CheckValid(const char* what) const;

    HGDIOBJ Handle = nullptr;
    bool ShouldDelete = true;
};

// A GDI object could not be made.
class TXGdi : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPen : public TGdiObject {
public:
    explicit TPen(const TColor& colour, int width = 1, int style = PS_SOLID);
    operator HPEN() const { return static_cast<HPEN>(Handle); }
};

class TBrush : public TGdiObject {
public:
    explicit TBrush(const TColor& colour);
    operator HBRUSH() const { return static_cast<HBRUSH>(Handle); }
};

class TFont : public TGdiObject {
public:
    TFont(const wchar_t* faceName, int height, int width = 0, int escapement = 0, int orientation = 0,
          int weight = FW_NORMAL, uint8_t pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE, uint8_t italic = false,
          uint8_t underline = false, uint8_t strikeout = false, uint8_t charSet = DEFAULT_CHARSET,
          uint8_t outputPrecision = OUT_DEFAULT_PRECIS, uint8_t clipPrecision = CLIP_DEFAULT_PRECIS,
          uint8_t quality = DEFAULT_QUALITY);
    explicit TFont(const LOGFONTW& logFont);
    // Over an existing font; deleted with this object only when autoDelete.
    TFont(HFONT handle, bool autoDelete);
    operator HFONT() const { return static_cast<HFONT>(Handle); }

    LOGFONTW GetObject() const;
};

// A device-independent bitmap: its pixels (0xRRGGBB, top row first) kept apart from any device.
class TDib {
public:
    // The RT_BITMAP resource id of module; throws TXGdi when it is missing or impossible.
    TDib(HINSTANCE module, LPCWSTR resId);

    int Width() const { return W; }
    int Height() const { return H; }
    TSize Size() const { return TSize(W, H); }
    COLORREF GetPixel(int x, int y) const;

    // The classic UI colours of a button image become the system's: black the button text, dark grey
    // the 3-D shadow, light grey the 3-D face (or faceColour when given), white the 3-D highlight.
    enum { MapText = 1, MapShadow = 2, MapFace = 4, MapHighlight = 8 };
    void MapUIColors(unsigned mapColors, const TColor* faceColour = nullptr);

private:
    friend class TBitmap;
    friend class TBtnBitmap;
    void MapColor(COLORREF from, COLORREF to);

    int W = 0;
    int H = 0;
    std::vector<uint32_t> Pixels;
};

class TBitmap : public TGdiObject {
public:
    // A bitmap compatible with dc.
    TBitmap(const TDC& dc, int width, int height);
    // The RT_BITMAP resource id of module; throws TXGdi when it cannot be loaded.
    TBitmap(HINSTANCE module, LPCWSTR resId);
    explicit TBitmap(const TDib& dib);
    TBitmap(HBITMAP handle, bool autoDelete);
    operator HBITMAP() const { return static_cast<HBITMAP>(Handle); }

    int Width() const;
    int Height() const;
    TSize Size() const { return TSize(Width(), Height()); }
};

} // namespace owl
