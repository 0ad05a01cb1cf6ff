// Printer DCs of the profile's PDF driver and the preview DC that lays a printer page onto a bitmap.
#include "platform/owl/PrintDc.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace owl;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(OwlPrintDcTest, PrinterDcAnswersTheA4PageAt300Dpi)
{
    const std::size_t dcs = platform::LiveDCCount();
    {
        TPrintDC printer(L"pdf", L"PDF Printer", nullptr, nullptr);
        EXPECT_EQ(printer.GetDeviceCaps(HORZRES), 2480);
        EXPECT_EQ(printer.GetDeviceCaps(VERTRES), 3508);
        EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), 300);
        EXPECT_EQ(platform::LiveDCCount(), dcs + 1);
    }
    EXPECT_EQ(platform::LiveDCCount(), dcs);
    EXPECT_THROW(TPrintDC(L"no such driver", L"x", nullptr, nullptr), TXGdi);
    HDC info = CreateICW(L"pdf", L"PDF Printer", nullptr, nullptr);
    { TPrintDC borrowed(info, false); }
    EXPECT_EQ(GetDeviceCaps(info, HORZRES), 2480) << "a borrowed DC stays alive";
    DeleteDC(info);
}

TEST(OwlPrintDcTest, PreviewMapsThePageOntoTheBitmapKeepingItsProportions)
{
    // 124 x 200 pixels: the width limits, 124 / 2480 = 1 / 20, so the page shows as 124 x 175.4.
    TScreenDC screen;
    TBitmap bitmap(screen, 124, 200);
    TMemoryDC memory(bitmap);
    memory.FillSolidRect(TRect(0, 0, 124, 200), kWhite);
    TPrintDC printer(L"pdf", L"PDF Printer", nullptr, nullptr);
    {
        TDC plain(memory.GetHDC());
        TPrintPreviewDC preview(plain, printer);
        EXPECT_EQ(preview.GetDeviceCaps(HORZRES), 2480);
        EXPECT_EQ(preview.GetDeviceCaps(LOGPIXELSX), 300);
        TBrush red{TColor(kRed)};
        preview.FillRect(TRect(1240, 0, 2480, 3508), red); // the page's right half
    }
    memory.SetMapMode(MM_TEXT); // the preview's mapping stays with the drawing DC
    struct Probe {
        int x, y;
        COLORREF colour;
    };
    const Probe probes[] = {{61, 10, kWhite}, {62, 10, kRed}, {123, 170, kRed}, {100, 180, kWhite}};
    for (const Probe& p : probes)
        EXPECT_EQ(memory.GetPixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

} // namespace
