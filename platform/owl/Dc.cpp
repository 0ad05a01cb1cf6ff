/*
 * Implements the device contexts over GDI calls. A derived constructor obtains the HDC, selections
 * made through SelectObject record what they displaced, and the derived destructor puts those
 * objects back before giving the DC up. That order matters because Handle must still be valid
 * while objects are restored, and the base destructor does neither job.
 */
#include "platform/owl/Dc.h"

#include <cwchar>

namespace owl {

namespace {

int Length(const wchar_t* text, int count)
{
    // A negative count means the text is NUL-terminated and gets measured; zero stays zero and
    // draws nothing.
    return count >= 0 ? count : static_cast<int>(std::wcslen(text));
}

} // namespace

void TDC::Select(HGDIOBJ object, HGDIOBJ& original)
{
    HGDIOBJ previous = ::SelectObject(Handle, object);
    // Only the first displaced object is kept. With pen S in the DC, selecting A stores S;
    // selecting B then returns A, which is ignored, so Restore brings back S.
    if (original == nullptr)
        original = previous;
}

void TDC::Restore(HGDIOBJ& original)
{
    if (original != nullptr)
        ::SelectObject(Handle, original);
    // Clearing the slot makes a second Restore harmless and lets the next Select record afresh.
    original = nullptr;
}

void TDC::RestoreObjects()
{
    RestorePen();
    RestoreBrush();
    RestoreFont();
    RestoreBitmap();
}

bool TDC::SetWindowExt(const TSize& extent, TSize* previous)
{
    return ::SetWindowExtEx(Handle, extent.cx, extent.cy, previous) != FALSE;
}

bool TDC::SetViewportExt(const TSize& extent, TSize* previous)
{
    return ::SetViewportExtEx(Handle, extent.cx, extent.cy, previous) != FALSE;
}

bool TDC::SetViewportOrg(const TPoint& origin, TPoint* previous)
{
    return ::SetViewportOrgEx(Handle, origin.x, origin.y, previous) != FALSE;
}

bool TDC::OffsetViewportOrg(const TPoint& delta, TPoint* previous)
{
    return ::OffsetViewportOrgEx(Handle, delta.x, delta.y, previous) != FALSE;
}

bool TDC::FillSolidRect(const TRect& r, const TColor& colour)
{
    const COLORREF previous = ::SetBkColor(Handle, colour);
    // With a count of 0 no glyphs are drawn, and ETO_OPAQUE just fills r with the background
    // colour, so no brush is needed.
    const bool done = ::ExtTextOutW(Handle, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr) != FALSE;
    ::SetBkColor(Handle, previous);
    return done;
}

bool TDC::TextOut(int x, int y, const wchar_t* text, int count)
{
    return ::TextOutW(Handle, x, y, text, Length(text, count)) != FALSE;
}

bool TDC::ExtTextOut(int x, int y, unsigned options, const TRect* rect, const wchar_t* text, int count,
                     const int* dx)
{
    return ::ExtTextOutW(Handle, x, y, options, rect, text, static_cast<UINT>(Length(text, count)), dx) != FALSE;
}

TSize TDC::GetTextExtent(const wchar_t* text, int count) const
{
    TSize size;
    ::GetTextExtentPoint32W(Handle, text, Length(text, count), &size);
    return size;
}

TClientDC::TClientDC(HWND window) : TDC(::GetDC(window)), Window(window)
{
    // Throwing here means the destructor never runs, so no null DC is released.
    if (Handle == nullptr)
        throw TXGdi("GetDC failed");
}

TClientDC::~TClientDC()
{
    RestoreObjects();
    ::ReleaseDC(Window, Handle);
}

TScreenDC::TScreenDC() : TDC(::GetDC(nullptr)) {}

TScreenDC::~TScreenDC()
{
    RestoreObjects();
    ::ReleaseDC(nullptr, Handle);
}

TMemoryDC::TMemoryDC() : TDC(::CreateCompatibleDC(nullptr))
{
    if (Handle == nullptr)
        throw TXGdi("CreateCompatibleDC failed");
}

TMemoryDC::TMemoryDC(const TDC& dc) : TDC(::CreateCompatibleDC(dc))
{
    if (Handle == nullptr)
        throw TXGdi("CreateCompatibleDC failed");
}

TMemoryDC::TMemoryDC(const TBitmap& bitmap) : TMemoryDC()
{
    // Goes through the recording overload, so the destructor deselects the bitmap before deleting
    // the DC.
    SelectObject(bitmap);
}

TMemoryDC::~TMemoryDC()
{
    RestoreObjects();
    ::DeleteDC(Handle);
}

TPaintDC::TPaintDC(HWND window) : Window(window)
{
    // Called in the body, not passed to the base, because Ps is initialised after the base and its
    // initialiser would wipe what BeginPaint wrote.
    Handle = ::BeginPaint(window, &Ps);
    if (Handle == nullptr)
        throw TXGdi("BeginPaint failed");
}

TPaintDC::~TPaintDC()
{
    RestoreObjects();
    ::EndPaint(Window, &Ps);
}

} // namespace owl
