/*
 * Draws the bevels, captions and images of controls from system colours. TUIBorder paints two
 * nested one-pixel rings, and GetClientRect gives the area left for a face or a cel. The drawing
 * code puts back the pen, text colour and background mode it changes, so a caller's device context
 * keeps its settings between calls.
 */
#include "platform/owl/UiHelpers.h"

namespace owl {

namespace {

void Line(TDC& dc, const TColor& colour, TPoint from, TPoint to)
{
    TPen pen(colour);
    dc.SelectObject(pen);
    dc.MoveTo(from);
    dc.LineTo(to);
    // The pen dies with this scope, so it must be out of the device context first.
    dc.RestorePen();
}

// One ring of a border: top and left in light, bottom and right in dark, each one pixel wide.
void Ring(TDC& dc, const TRect& r, const TColor& light, const TColor& dark)
{
    // LineTo leaves out its end point, hence the odd ends: for a 10 x 10 ring at 0, 0 the four
    // lines cover 8, 9, 9 and 10 pixels, each of the 36 once.
    Line(dc, light, TPoint(r.left, r.bottom - 2), TPoint(r.left, r.top));
    Line(dc, light, TPoint(r.left, r.top), TPoint(r.right - 1, r.top));
    Line(dc, dark, TPoint(r.left, r.bottom - 1), TPoint(r.right - 1, r.bottom - 1));
    Line(dc, dark, TPoint(r.right - 1, r.bottom - 1), TPoint(r.right - 1, r.top - 1));
}

} // namespace

TUIBorder::TUIBorder(const TRect& frame, TStyle style) : Frame(frame), Style(style) {}

void TUIBorder::Paint(TDC& dc) const
{
    TRect inner = Frame;
    inner.Inflate(-1, -1);
    if (Style == ButtonUp) {
        Ring(dc, Frame, TColor::Sys3dHilight, TColor::Sys3dDkShadow);
        Ring(dc, inner, TColor::Sys3dLight, TColor::Sys3dShadow);
    } else {
        Ring(dc, Frame, TColor::Sys3dDkShadow, TColor::Sys3dHilight);
        Ring(dc, inner, TColor::Sys3dShadow, TColor::Sys3dLight);
    }
}

TRect TUIBorder::GetClientRect() const
{
    TRect client = Frame;
    return client.Inflate(-2, -2);
}

TUIFace::TUIFace(const TRect& face, const std::wstring& text, const TColor& highlight, unsigned format)
    : Face(face), Text(text), Highlight(highlight), Format(format)
{
}

void TUIFace::Paint(TDC& dc, TState state) const
{
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    auto draw = [&](const TColor& colour, int offset) {
        TRect r = Face.OffsetBy(offset, offset);
        const TColor old = dc.SetTextColor(colour);
        dc.DrawText(Text.c_str(), static_cast<int>(Text.size()), r, Format);
        dc.SetTextColor(old);
    };
    if (state == Disabled) {
        draw(Highlight, 1);
        draw(TColor::Sys3dShadow, 0);
    } else {
        draw(TColor::SysBtnText, state == Down ? 1 : 0);
    }
    dc.SetBkMode(oldMode);
}

TCelArray::TCelArray(std::unique_ptr<TBitmap> bitmap, int numCels, TSize celSize)
    : Bitmap(std::move(bitmap)), Count(numCels > 0 ? numCels : 1), Cel(celSize)
{
    // One missing dimension replaces both. Count is at least 1, so the division holds: a 64 x 16
    // bitmap with 4 cels gives 16 x 16.
    if (Cel.cx <= 0 || Cel.cy <= 0)
        Cel = TSize(Bitmap->Width() / Count, Bitmap->Height());
}

bool TCelArray::BitBlt(int cel, TDC& dc, int x, int y, DWORD rop) const
{
    if (cel < 0 || cel >= Count)
        return false;
    TMemoryDC source(*Bitmap);
    return dc.BitBlt(TRect(TPoint(x, y), Cel), source, CelRect(cel).TopLeft(), rop);
}

TBtnBitmap::TBtnBitmap(HINSTANCE module, LPCWSTR resId, const TColor& faceColor)
    : TBitmap([&] {
          // The colours are mapped in the DIB before the base class builds the bitmap from it.
          TDib dib(module, resId);
          dib.MapColor(faceColor, TColor::Sys3dFace);
          return dib;
      }())
{
}

} // namespace owl
