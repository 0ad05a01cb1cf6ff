// A whole graph drawn into a bitmap: axes, grid, frame, a series and a marked point.
#include "graph/Graph2DDrawer.h"
#include "graph/XYCPlotter.h"
#include "platform/gdi/Gdi.h"
#include "tests/common/RemovedAtEnd.h"
#include "tests/graph/PictureData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using namespace MGraph1;
using graphtest::OnePoint;
using graphtest::Series;

TEST(GraphPicture, SeriesPointAxesAndGridWhereTheyBelong)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // Width and height leave 5 px around the rectangle passed to DrawTo, the same layout as the
    // 470 x 270 graph window, so one list of picture facts fits both.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 470, -270, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 470, 270};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    {
        // The block ends the drawer before the picture is read, so the checks rest on the bitmap
        // alone.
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
    // Saved for a look at the whole picture.
    const std::filesystem::path png = std::filesystem::temp_directory_path() / "graph-picture.png";
    // Made before the save, so the file also goes when the assertion below ends the test early.
    const testfiles::RemovedAtEnd removed(png);
    ASSERT_TRUE(platform::SaveBitmapPng(bitmap, png.string()));
    graphtest::ExpectPictureFacts([&](int x, int y) { return GetPixel(dc, x, y); });
    // The first bitmap goes back into the DC so that the drawn one is free to be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
