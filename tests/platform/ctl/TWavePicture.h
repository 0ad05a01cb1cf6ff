// A small picture for bitmap statics in the control pictures: a T wave drawn in black on the window
// colour, 64 x 40 pixels (the base line at y 30 from x 0 to 14). The caller deletes it.
#pragma once

#include "platform/Windows.h"

namespace testing_support {

inline HBITMAP TWavePicture()
{
    HDC screen = GetDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 40);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 64, 40};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    const POINT wave[] = {{0, 30}, {14, 30}, {20, 8}, {26, 34}, {32, 30}, {44, 22}, {54, 30}, {64, 30}};
    Polyline(dc, wave, 8);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

} // namespace testing_support
