/*
 * Decodes PNG resources into GDI+ bitmaps and keeps GDI+ running through one shared holder. Load
 * copies the resource into a movable block, wraps the block in a stream and builds the bitmap on
 * that, so bitmap and block are replaced and dropped together. Load does not start GDI+:
 * EnsureStarted has to come first, and the bitmaps have to be gone before Shutdown.
 */
#include "controls/GdiPlusBitmap.h"

#include "platform/com/Stream.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Resources.h"

#include <cstring>

namespace KVTControls {

TGdiPlusBitmap::~TGdiPlusBitmap() = default;

TGdiPlusBitmapResource::~TGdiPlusBitmapResource()
{
    // The bitmap goes first because its stream reads from the block; left to the base destructor,
    // it would outlive the block.
    Reset();
    Free();
}

void TGdiPlusBitmapResource::Free()
{
    if (block_ == nullptr)
        return;
    GlobalUnlock(block_);
    GlobalFree(block_);
    block_ = nullptr;
}

bool TGdiPlusBitmapResource::Load(UINT id, HINSTANCE module)
{
    Reset();
    Free();
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (resource == nullptr)
        return false;
    const DWORD size = SizeofResource(module, resource);
    const HGLOBAL data = LoadResource(module, resource);
    const void* bytes = data != nullptr ? LockResource(data) : nullptr;
    if (size == 0 || bytes == nullptr)
        return false;
    block_ = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block_ == nullptr)
        return false;
    void* target = GlobalLock(block_);
    if (target == nullptr) {
        Free();
        return false;
    }
    std::memcpy(target, bytes, size);
    IStream* stream = nullptr;
    // FALSE keeps the stream from freeing the block on its last release, so that stays the job of
    // Free.
    if (CreateStreamOnHGlobal(block_, FALSE, &stream) == S_OK && stream != nullptr) {
        Reset(new Gdiplus::Bitmap(stream));
        stream->Release();
    }
    // The Bitmap constructor reports a failed decode only through its status.
    if (Get() != nullptr && Get()->GetLastStatus() == Gdiplus::Ok)
        return true;
    Reset();
    Free();
    return false;
}

namespace {

std::unique_ptr<GdiplusStarter>& Holder()
{
    static std::unique_ptr<GdiplusStarter> holder;
    return holder;
}

} // namespace

GdiplusStarter::GdiplusStarter() { status_ = Gdiplus::GdiplusStartup(&token_, &input_, nullptr); }

GdiplusStarter::~GdiplusStarter()
{
    if (status_ == Gdiplus::Ok)
        Gdiplus::GdiplusShutdown(token_);
}

GdiplusStarter& GdiplusStarter::EnsureStarted()
{
    // A holder whose start failed is kept too, so later calls do not try again until Shutdown has
    // removed it.
    if (Holder() == nullptr)
        Holder() = std::make_unique<GdiplusStarter>();
    return *Holder();
}

GdiplusStarter* GdiplusStarter::Current() { return Holder().get(); }

void GdiplusStarter::Shutdown() { Holder().reset(); }

} // namespace KVTControls
