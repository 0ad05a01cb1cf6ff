// GDI+ images of the module's resources: a bitmap holder, a holder that loads a "PNG" resource through a
// stream over a movable global block, and the process-wide GDI+ start-up.
#pragma once

#include "platform/gdiplus/GdiPlus.h"
#include "platform/win32/WinTypes.h"

#include <memory>

namespace KVTControls {

// Owns a GDI+ bitmap (null until one is set or loaded).
class TGdiPlusBitmap {
public:
    TGdiPlusBitmap() = default;
    virtual ~TGdiPlusBitmap();
    TGdiPlusBitmap(const TGdiPlusBitmap&) = delete;
    TGdiPlusBitmap& operator=(const TGdiPlusBitmap&) = delete;

    Gdiplus::Bitmap* Get() const { return bitmap_.get(); }

protected:
    void Reset(Gdiplus::Bitmap* bitmap = nullptr) { bitmap_.reset(bitmap); }

private:
    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// A bitmap decoded from a "PNG" resource. The global block its stream reads from stays allocated and
// locked for the bitmap's life (the decoder may read from it again).
class TGdiPlusBitmapResource : public TGdiPlusBitmap {
public:
    TGdiPlusBitmapResource() = default;
    ~TGdiPlusBitmapResource() override;

    // Drops what was loaded before, then loads the "PNG" resource id of module. False when it is missing,
    // empty or does not decode; the block is freed then.
    bool Load(UINT id, HINSTANCE module);
    HGLOBAL Block() const { return block_; }

private:
    void Free();

    HGLOBAL block_ = nullptr;
};

// The process's GDI+ start-up (version 1, no debug callback, background thread and external codecs not
// suppressed); its destructor shuts GDI+ down with the token.
class GdiplusStarter {
public:
    GdiplusStarter();
    virtual ~GdiplusStarter();
    GdiplusStarter(const GdiplusStarter&) = delete;
    GdiplusStarter& operator=(const GdiplusStarter&) = delete;

    ULONG_PTR Token() const { return token_; }
    Gdiplus::Status StartStatus() const { return status_; }

    // Starts GDI+ on the first call; the holder lives until the module's exit-time clean-up.
    static GdiplusStarter& EnsureStarted();
    // The holder, null before the first EnsureStarted or after Shutdown.
    static GdiplusStarter* Current();
    // The exit-time clean-up: deletes the holder (a later EnsureStarted starts again).
    static void Shutdown();

private:
    Gdiplus::GdiplusStartupInput input_;
    ULONG_PTR token_ = 0;
    Gdiplus::Status status_ = Gdiplus::GenericError;
};

} // namespace KVTControls
