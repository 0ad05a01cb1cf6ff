// A memory DC over a white 64 x 64 bitmap, with leak checks of DCs and GDI objects.
#pragma once

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

// A drawing and the pixels it must leave.
struct Probe {
    int x, y;
    COLORREF colour;
};

struct PixelCase {
    const char* what;
    std::function<void(HDC)> draw;
    std::vector<Probe> probes;
};

// Runs draw with a pen of style, width and colour selected into dc.
inline void WithPen(HDC dc, int style, int width, COLORREF colour, const std::function<void()>& draw)
{
    HPEN pen = CreatePen(style, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    draw();
    SelectObject(dc, old);
    DeleteObject(pen);
}

class GdiFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        dcs_ = platform::LiveDCCount();
        GetStockObject(WHITE_BRUSH); // the stock set exists before objects are counted
        objects_ = platform::LiveGdiObjectCount();
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(kSize, kSize, 1, 32, nullptr);
        ASSERT_NE(dc, nullptr);
        ASSERT_NE(bitmap, nullptr);
        old_ = SelectObject(dc, bitmap);
        Clear(RGB(255, 255, 255));
    }
    void TearDown() override
    {
        SelectObject(dc, old_);
        DeleteObject(bitmap);
        DeleteDC(dc);
        EXPECT_EQ(platform::LiveDCCount(), dcs_) << "a DC leaked";
        EXPECT_EQ(platform::LiveGdiObjectCount(), objects_) << "a GDI object leaked";
    }

    void Clear(COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, kSize, kSize};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }

    // Each case drawn on a white bitmap, the DC's state restored after it, then its probes read.
    template <std::size_t N>
    void ExpectPixels(const PixelCase (&cases)[N])
    {
        for (const PixelCase& c : cases) {
            Clear(RGB(255, 255, 255));
            ASSERT_EQ(SaveDC(dc), 1) << c.what;
            c.draw(dc);
            ASSERT_TRUE(RestoreDC(dc, -1)) << c.what;
            for (const Probe& p : c.probes)
                EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << c.what << " at " << p.x << "," << p.y;
        }
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;

private:
    HGDIOBJ old_ = nullptr;
    std::size_t dcs_ = 0;
    std::size_t objects_ = 0;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
