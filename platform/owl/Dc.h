// The toolkit's device contexts. TDC wraps an HDC with the drawing calls and remembers the objects it
// replaced, so that RestoreObjects puts the DC back as it was given; the derived classes get and free
// their DC: a window's client area (TClientDC), the screen (TScreenDC), a memory DC (TMemoryDC) and the
// painting DC of WM_PAINT (TPaintDC).
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Region.h"
#include "platform/owl/Color.h"
#include "platform/owl/GdiObject.h"
#include "platform/owl/Geometry.h"
#include "platform/win32/Paint.h"

namespace owl {

class TDC {
public:
    // Holds dc without owning it: the DC belongs to whoever made it (BeginPaint, GetDC, ...).
    explicit TDC(HDC dc) : Handle(dc) {}
    virtual ~TDC() = default;
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    HDC GetHDC() const { return Handle; }
    operator HDC() const { return Handle; }

    // Selecting: the first object of each kind that replaces the DC's own is remembered.
    void SelectObject(const TPen& pen) { Select(pen.GetHandle(), OrgPen); }
    void SelectObject(const TBrush& brush) { Select(brush.GetHandle(), OrgBrush); }
    void SelectObject(const TFont& font) { Select(font.GetHandle(), OrgFont); }
    void SelectObject(const TBitmap& bitmap) { Select(bitmap.GetHandle(), OrgBitmap); }
    void SelectStockObject(int index) { ::SelectObject(Handle, GetStockObject(index)); }
    void RestorePen() { Restore(OrgPen); }
    void RestoreBrush() { Restore(OrgBrush); }
    void RestoreFont() { Restore(OrgFont); }
    void RestoreBitmap() { Restore(OrgBitmap); }
    // Puts back every object the DC had before this object's selections.
    void RestoreObjects();

    int SaveDC() const { return ::SaveDC(Handle); }
    bool RestoreDC(int level = -1) { return ::RestoreDC(Handle, level) != FALSE; }
    virtual int GetDeviceCaps(int index) const { return ::GetDeviceCaps(Handle, index); }

    // Attributes and mapping.
    TColor SetTextColor(const TColor& colour) { return ::SetTextColor(Handle, colour); }
    TColor SetBkColor(const TColor& colour) { return ::SetBkColor(Handle, colour); }
    int SetBkMode(int mode) { return ::SetBkMode(Handle, mode); }
    int SetROP2(int mode) { return ::SetROP2(Handle, mode); }
    int GetROP2() const { return ::GetROP2(Handle); }
    unsigned SetTextAlign(unsigned align) { return ::SetTextAlign(Handle, align); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(Handle, mode); }
    virtual int SetMapMode(int mode) { return ::SetMapMode(Handle, mode); }
    virtual bool SetWindowExt(const TSize& extent, TSize* previous = nullptr);
    virtual bool GetWindowExt(TSize& extent) const { return ::GetWindowExtEx(Handle, &extent) != FALSE; }
    virtual bool SetViewportExt(const TSize& extent, TSize* previous = nullptr);
    virtual bool GetViewportExt(TSize& extent) const { return ::GetViewportExtEx(Handle, &extent) != FALSE; }
    virtual bool SetViewportOrg(const TPoint& origin, TPoint* previous = nullptr);
    virtual bool OffsetViewportOrg(const TPoint& delta, TPoint* previous = nullptr);
    bool SelectClipRgn(HRGN region) { return ::SelectClipRgn(Handle, region) != ERROR; }
    int IntersectClipRect(const TRect& rect)
    {
        return ::IntersectClipRect(Handle, rect.left, rect.top, rect.right, rect.bottom);
    }
    int GetClipBox(TRect& rect) const { return ::GetClipBox(Handle, &rect); }

    // Lines and shapes.
    bool MoveTo(int x, int y) { return ::MoveToEx(Handle, x, y, nullptr) != FALSE; }
    bool MoveTo(const TPoint& p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y) { return ::LineTo(Handle, x, y) != FALSE; }
    bool LineTo(const TPoint& p) { return LineTo(p.x, p.y); }
    bool Polyline(const TPoint* points, int count) { return ::Polyline(Handle, points, count) != FALSE; }
    bool PolyPolyline(const TPoint* points, const DWORD* counts, int n)
    {
        return ::PolyPolyline(Handle, points, counts, static_cast<DWORD>(n)) != FALSE;
    }
    bool Polygon(const TPoint* points, int count) { return ::Polygon(Handle, points, count) != FALSE; }
    bool Rectangle(const TRect& r) { return ::Rectangle(Handle, r.left, r.top, r.right, r.bottom) != FALSE; }
    bool FillRect(const TRect& r, const TBrush& brush) { return FillRect(r, static_cast<HBRUSH>(brush)); }
    bool FillRect(const TRect& r, HBRUSH brush) { return ::FillRect(Handle, &r, brush) != 0; }
    // Fills r with a solid colour (the background colour, as ExtTextOut's opaque fill does).
    bool FillSolidRect(const TRect& r, const TColor& colour);
    bool FrameRgn(HRGN region, const TBrush& brush, const TSize& width)
    {
        return ::FrameRgn(Handle, region, brush, width.cx, width.cy) != FALSE;
    }
    bool PatBlt(const TRect& r, DWORD rop = PATCOPY)
    {
        return ::PatBlt(Handle, r.left, r.top, r.Width(), r.Height(), rop) != FALSE;
    }
    TColor SetPixel(int x, int y, const TColor& colour) { return ::SetPixel(Handle, x, y, colour); }
    TColor GetPixel(int x, int y) const { return ::GetPixel(Handle, x, y); }
    bool DrawFocusRect(const TRect& r) { return ::DrawFocusRect(Handle, &r) != FALSE; }
    bool DrawEdge(TRect& r, unsigned edge, unsigned flags) { return ::DrawEdge(Handle, &r, edge, flags) != FALSE; }
    bool DrawFrameControl(TRect r, unsigned type, unsigned state)
    {
        return ::DrawFrameControl(Handle, &r, type, state) != FALSE;
    }

    // Text.
    bool TextOut(int x, int y, const wchar_t* text, int count = -1);
    bool ExtTextOut(int x, int y, unsigned options, const TRect* rect, const wchar_t* text, int count = -1,
                    const int* dx = nullptr);
    int DrawText(const wchar_t* text, int count, TRect& rect, unsigned format)
    {
        return ::DrawTextW(Handle, text, count, &rect, format);
    }
    TSize GetTextExtent(const wchar_t* text, int count) const;
    bool GetTextMetrics(TEXTMETRICW& metrics) const { return ::GetTextMetricsW(Handle, &metrics) != FALSE; }

    // Block transfers.
    bool BitBlt(const TRect& dst, const TDC& src, const TPoint& srcOrigin, DWORD rop = SRCCOPY)
    {
        return ::BitBlt(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src, srcOrigin.x, srcOrigin.y, rop) !=
               FALSE;
    }
    bool StretchBlt(const TRect& dst, const TDC& src, const TRect& srcRect, DWORD rop = SRCCOPY)
    {
        return ::StretchBlt(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src, srcRect.left, srcRect.top,
                            srcRect.Width(), srcRect.Height(), rop) != FALSE;
    }
    int StretchDIBits(const TRect& dst, const TRect& src, const void* bits, const BITMAPINFO& info,
                      unsigned usage = DIB_RGB_COLORS, DWORD rop = SRCCOPY)
    {
        return ::StretchDIBits(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src.left, src.top,
                               src.Width(), src.Height(), bits, &info, usage, rop);
    }

protected:
    TDC() = default;

    HDC Handle = nullptr;

private:
    void Select(HGDIOBJ object, HGDIOBJ& original);
    void Restore(HGDIOBJ& original);

    HGDIOBJ OrgPen = nullptr;
    HGDIOBJ OrgBrush = nullptr;
    HGDIOBJ OrgFont = nullptr;
    HGDIOBJ OrgBitmap = nullptr;
};

// The client area of a window (GetDC), released with this object.
class TClientDC : public TDC {
public:
    explicit TClientDC(HWND window);
    ~TClientDC() override;

private:
    HWND Window;
};

// The screen: measures text and answers the screen's capabilities.
class TScreenDC : public TDC {
public:
    TScreenDC();
    ~TScreenDC() override;
};

// A memory DC, compatible with the screen or another DC, deleted with this object after its objects
// are put back.
class TMemoryDC : public TDC {
public:
    TMemoryDC();
    explicit TMemoryDC(const TDC& dc);
    // Compatible with the screen, with bitmap selected.
    explicit TMemoryDC(const TBitmap& bitmap);
    ~TMemoryDC() override;
};

// The DC of BeginPaint for a window's WM_PAINT; EndPaint when this object goes.
class TPaintDC : public TDC {
public:
    explicit TPaintDC(HWND window);
    ~TPaintDC() override;

    PAINTSTRUCT Ps{};

private:
    HWND Window;
};

} // namespace owl
