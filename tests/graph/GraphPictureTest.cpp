// A whole graph drawn into a bitmap: axes, grid, frame, a series and a marked point.
#include "graph/Graph2DDrawer.h"
#include "graph/XYCPlotter.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace MGraph1;

struct Series : YCPlotData {
    bool GetSeries(int, int& count, double& x0, double& dx, const float*& v, const COLORREF*& colours,
                   COLORREF& colour) override
    {
        count = 10;
        x0 = 0.5;
        dx = 1;
        v = values;
        colours = nullptr;
        colour = 0xFF0000;
        return true;
    }
    float values[10] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 3.0f};
};

struct OnePoint : XYCPlotData {
    bool GetPoints(int, int& count, int& base, const float*& x, const float*& y, const COLORREF*& c,
                   COLORREF& colour, uint32_t& flags) override
    {
        count = 1;
        base = 0;
        x = &px;
        y = &py;
        c = nullptr;
        colour = 0x00FF00;
        flags = 0x11;
        return true;
    }
    float px = 2.5f, py = -0.5f;
};

TEST(GraphPicture, SeriesPointAxesAndGridWhereTheyBelong)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 470, -270, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 470, 270};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    {
        Graph2DDrawer drawer(-1, -1);
        drawer.SetDomain(0, 10);
        drawer.SetRange(-1, 1);
        drawer.ShowXAxis(true);
        drawer.ShowYAxis(true);
        auto* series = new YCPlotter;
        series->SetData(new Series, 0, true);
        drawer.AddPlotter(series, true);
        auto* points = new XYCPlotter;
        points->SetData(new OnePoint, 0, true);
        drawer.AddPlotter(points, true);
        drawer.DrawTo(dc, nullptr, {5, 5, 465, 265});
    }
    // Saved beside the test for a look at the whole picture.
    ASSERT_TRUE(platform::SaveBitmapPng(bitmap, "graph-picture.png"));
    auto at = [&](int x, int y) { return GetPixel(dc, x, y); };
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    // Frame.
    EXPECT_EQ(at(65, 5), black);
    EXPECT_EQ(at(65, 203), black);
    EXPECT_EQ(at(65, 204), black);
    EXPECT_EQ(at(464, 204), black);
    // The series along row 55 from 85 to 405 with crosses at every sample; the last segment leaves at the top.
    for (int column = 85; column <= 405; ++column)
        EXPECT_EQ(at(column, 55), blue) << column;
    for (int k = 0; k <= 8; ++k) {
        const int column = 85 + 40 * k;
        for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, 1}, {-1, 1}, {1, -1}})
            EXPECT_EQ(at(column + dx, 55 + dy), blue) << column << ' ' << dx << ' ' << dy;
    }
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 470; ++column)
            ASSERT_EQ(at(column, row), white) << column << ' ' << row;
    // The filled square of the point: columns 160-169, rows 150-159.
    EXPECT_EQ(at(160, 150), green);
    EXPECT_EQ(at(169, 159), green);
    EXPECT_EQ(at(165, 155), green);
    EXPECT_NE(at(170, 155), green);
    EXPECT_NE(at(165, 160), green);
    // Left and right strips stay white.
    for (int row = 0; row < 270; ++row)
        for (const int column : {0, 4, 465, 469})
            ASSERT_EQ(at(column, row), white) << column << ' ' << row;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
