/*
 * Makes and draws images with a transparent key colour: the exclamation icon and image lists. Both
 * are BitmapObject records in the bitmap table, told apart by isImageList and maskColour. A list
 * keeps its images side by side in one strip, which ImageList_AddMasked widens; the index it
 * returns is the one ImageList_Draw turns back into a source rectangle. Icons and lists then share
 * DrawImage, which maps the target through the DC and blits to its device.
 */
#include "platform/gdi/Icon.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Objects.h"
#include "platform/win32/Errors.h"

#include <algorithm>
#include <cmath>

using namespace platform::gdi;

namespace {

// Compares the pointer value itself and reads no characters, so a name given as a string does not
// match.
bool IsExclamation(LPCWSTR name)
{
    return IS_INTRESOURCE(name) && name == IDI_EXCLAMATION;
}

// The table also holds plain bitmaps, which lack a mask colour, and masked lists, which have one;
// hence both tests.
BitmapObject* FindIcon(HICON icon)
{
    BitmapObject* object = BitmapTable::Find(icon);
    return object != nullptr && object->maskColour && !object->isImageList ? object : nullptr;
}

BitmapObject* FindList(HIMAGELIST list)
{
    BitmapObject* object = BitmapTable::Find(list);
    return object != nullptr && object->isImageList ? object : nullptr;
}

HICON SharedExclamation()
{
    return reinterpret_cast<HICON>(StockIcon());
}

// Draws part of an image object onto a DC, leaving its mask colour out.
BOOL DrawImage(const BitmapObject& image, const RECT& source, HDC hdc, const RECT& target)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    BlitValue blit;
    // The target is in logical units and the source in image pixels, so a scaling map mode
    // stretches the image.
    blit.dstRect = ToDevice(*dc, target);
    blit.source = ImageView{image.pixels.data(), image.width, image.height, image.width};
    blit.srcRect = source;
    blit.transparent = image.maskColour;
    // The caller's bits must come in first, so replacesAll stays false: transparent pixels keep
    // what was there. The scope's end, after the blit, writes the result back.
    DrawScope scope(*dc, true, blit.dstRect);
    dc->device->Blit(blit, DeviceClip(*dc));
    return TRUE;
}

} // namespace

namespace platform::gdi {

std::unique_ptr<BitmapObject> MakeExclamationIcon(int side)
{
    // A yellow triangle with a dark outline and a black exclamation mark; the rest transparent.
    auto icon = std::make_unique<BitmapObject>();
    icon->width = icon->height = side;
    icon->maskColour = kImageKey;
    icon->pixels.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), PixelOf(kImageKey));
    // For side 32: top 1, bottom 29, half 14.5, centre 16, and a bar 3 wide over columns 15 to 17.
    // At side 4 or less no row centre lies between top and bottom, so the image stays transparent
    // and the division below is not reached.
    const double top = 1, bottom = side - 3, half = (side - 3) / 2.0, centre = side / 2.0;
    const int bar = std::max(1, side / 10), barLeft = side / 2 - bar / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double cy = y + 0.5, cx = x + 0.5;
            if (cy < top || cy > bottom)
                continue;
            // Side 32, row 15: 14.5 * (15.5 - 1) / 28 is about 7.5 pixels either way from the
            // centre.
            const double reach = half * (cy - top) / (bottom - top); // half-width of the triangle at this row
            const double d = std::abs(cx - centre);
            if (d > reach)
                continue;
            COLORREF c = reach - d < 1.5 || bottom - cy < 1.5 ? RGB(96, 72, 0) : RGB(255, 220, 0);
            const bool inBar = x >= barLeft && x < barLeft + bar;
            // Side 32: the stroke covers rows 9 to 19 and the dot rows 21 to 23, leaving row 20 as
            // the gap.
            if (inBar && ((y >= side * 3 / 10 && y < side * 13 / 20) || (y >= side * 3 / 4 - bar && y < side * 3 / 4)))
                c = RGB(0, 0, 0);
            icon->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + x] = PixelOf(c);
        }
    return icon;
}

} // namespace platform::gdi

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    if (instance != nullptr || !IsExclamation(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return SharedExclamation();
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (type == IMAGE_BITMAP) {
        // Bitmaps come at their own size.
        if (cx != 0 || cy != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return LoadBitmapW(instance, name);
    }
    if (type != IMAGE_ICON || instance != nullptr || !IsExclamation(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Icons are square, and a positive cx wins over cy: 16 x 48 gives side 16, 0 x 48 gives 48,
    // and 0 x 0 gives 32.
    const int side = cx > 0 ? cx : cy > 0 ? cy : 32;
    if (side > kMaxImageSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The stock icon exists at 32 only. Other sizes give a new handle on each call, even with
    // LR_SHARED, which stays in the table until DestroyIcon.
    if ((flags & LR_SHARED) && side == 32)
        return SharedExclamation();
    return BitmapTable::Add<HICON>(MakeExclamationIcon(side));
}

BOOL WINAPI DestroyIcon(HICON icon)
{
    if (FindIcon(icon) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The shared icon may be in use elsewhere, so destroying it succeeds but leaves it in place.
    if (icon != SharedExclamation())
        BitmapTable::Remove(icon);
    return TRUE;
}

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT)
{
    const BitmapObject* image = FindIcon(icon);
    if (image == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const int w = cx > 0 ? cx : image->width, h = cy > 0 ? cy : image->height;
    return DrawImage(*image, RECT{0, 0, image->width, image->height}, hdc, RECT{x, y, x + w, y + h});
}

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    // A cell width of at least 1 also keeps the divisions by cellWidth in the other list calls
    // valid.
    if (cx < 1 || cy < 1 || cx > kMaxImageSide || cy > kMaxImageSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto list = std::make_unique<BitmapObject>();
    list->isImageList = true;
    list->cellWidth = cx;
    list->cellHeight = cy;
    list->height = cy;
    // Without ILC_MASK the mask colour stays unset: ImageList_AddMasked then replaces no pixels
    // and drawing leaves none out.
    if (flags & ILC_MASK)
        list->maskColour = kImageKey;
    return BitmapTable::Add<HIMAGELIST>(std::move(list));
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST list)
{
    if (FindList(list) == nullptr)
        return FALSE;
    BitmapTable::Remove(list);
    return TRUE;
}

int WINAPI ImageList_AddMasked(HIMAGELIST handle, HBITMAP bitmap, COLORREF mask)
{
    BitmapObject* list = FindList(handle);
    BitmapObject* source = BitmapTable::Find(bitmap);
    if (list == nullptr || source == nullptr || source->isImageList) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    // A DIB section's bits belong to the caller and may have changed, so they are fetched before
    // pixels is read.
    if (source->IsDibSection())
        source->PullDibBits();
    const int first = list->width / list->cellWidth;
    // A source 100 wide with cells of 16 gives 6 images, and its last 4 columns are dropped. One
    // narrower than a cell still counts as one image, and the rest of the cell keeps the fill
    // value.
    const int count = std::max(1, source->width / list->cellWidth);
    if ((first + count) * static_cast<long long>(list->cellWidth) > kMaxImageSide) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    // Rebuild the strip one cell row wider: old images, then the new ones.
    const int oldWidth = list->width, newWidth = (first + count) * list->cellWidth;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(list->height),
                                      0xFF000000u);
    for (int y = 0; y < list->height; ++y) {
        if (oldWidth > 0)
            std::copy_n(list->pixels.begin() + static_cast<std::ptrdiff_t>(y) * oldWidth, oldWidth,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y) * newWidth);
        if (y >= source->height)
            continue;
        for (int x = 0; x < count * list->cellWidth && x < source->width; ++x) {
            std::uint32_t p = source->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(source->width) + x];
            // Each call may name a different mask, but the list has one key, so matching pixels
            // are rewritten to it. The top byte of mask is ignored.
            if (list->maskColour && ColourOf(p) == (mask & 0xFFFFFF))
                p = PixelOf(*list->maskColour);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(newWidth) + oldWidth + x] = p;
        }
    }
    // The list changes only once the new strip is complete. Pixels and width must change together,
    // since width is also the row stride.
    list->pixels = std::move(pixels);
    list->width = newWidth;
    return first;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST handle)
{
    const BitmapObject* list = FindList(handle);
    return list == nullptr ? 0 : list->width / list->cellWidth;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy)
{
    const BitmapObject* list = FindList(handle);
    if (list == nullptr || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = list->cellWidth;
    *cy = list->cellHeight;
    return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST handle, int index, HDC hdc, int x, int y, UINT)
{
    const BitmapObject* list = FindList(handle);
    if (list == nullptr || index < 0 || index >= list->width / list->cellWidth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Index 2 with cells 16 wide reads columns 32 to 47.
    const int left = index * list->cellWidth;
    return DrawImage(*list, RECT{left, 0, left + list->cellWidth, list->cellHeight}, hdc,
                     RECT{x, y, x + list->cellWidth, y + list->cellHeight});
}
