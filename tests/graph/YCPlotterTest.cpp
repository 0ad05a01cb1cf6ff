// Series drawing: batching of single-coloured lines, breaks at values that are not numbers, clipping.
#include "graph/YCPlotter.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace MGraph1;

struct Samples : YCPlotData {
    bool GetSeries(int, int& count, double& x0, double& dx, const float*& v, const COLORREF*& colours,
                   COLORREF& colour) override
    {
        count = static_cast<int>(values.size());
        x0 = 0;
        dx = step;
        v = values.data();
        colours = nullptr;
        colour = 0xFF0000;
        return true;
    }
    std::vector<float> values;
    double step = 0.01;
};

// A plotter over plot {0, 0, 400, 100} showing x (0, 10) and y (0, 1), recorded into a metafile.
struct Recorded {
    explicit Recorded(std::vector<float> values, double step = 0.01)
    {
        data->values = std::move(values);
        data->step = step;
        plotter.AttachMaps(&xMap, &yMap, &xUnits, &yUnits);
        plotter.SetData(data, 0, true);
        HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        const RECT plot{0, 0, 400, 100};
        plotter.DrawChain(dc, dc, plot, plot);
        HENHMETAFILE metafile = CloseEnhMetaFile(dc);
        records = platform::DescribeMetafile(metafile);
        DeleteEnhMetaFile(metafile);
    }
    int Segments() const
    {
        int n = 0;
        for (const std::string& r : records)
            for (std::size_t at = r.find("{("); at != std::string::npos; at = r.find("{(", at + 1))
                ++n;
        return n;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& r : records)
            all += r + "\n";
        return all;
    }
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& r : records)
            n += r.rfind(call, 0) == 0;
        return n;
    }
    AxisTransform xMap{40, 0}, yMap{-100, -1}, xUnits, yUnits;
    Samples* data = new Samples;
    YCPlotter plotter;
    std::vector<std::string> records;
};

TEST(YCPlotter, SingleColouredLinesGoOutInBatches)
{
    Recorded r(std::vector<float>(1000, 0.5f));
    // 999 segments, two points each; a batch is drawn once it holds more than 128 points (65 segments).
    EXPECT_EQ(r.Count("PolyPolyline"), 16);
    EXPECT_EQ(r.Count("PolyPolyline"), static_cast<int>(r.records.size())) << "one pen, no other call";
    EXPECT_EQ(r.Segments(), 999);
    EXPECT_FALSE(r.data->redrawPending);
    EXPECT_FALSE(r.plotter.dirty);
}

TEST(YCPlotter, LinesBreakAtValuesThatAreNotNumbers)
{
    // Three samples are fewer than a quarter of the plot width: crosses of half size 1 at 96 dpi, no line.
    Recorded r({0.5f, std::nanf(""), 0.5f}, 1.0);
    EXPECT_EQ(r.All(), "PolyPolyline {(-1,51) (2,48)} {(-1,49) (2,52)} {(79,51) (82,48)} {(79,49) (82,52)} "
                       "pen 0 1 #0000FF\n");
}

TEST(YCPlotter, ASegmentLeavingThePlotIsClippedToIt)
{
    // (0, 50) to (40, -200): moved to x 1 (left + 1) at y 43.75, then to the top edge at x 8.
    Recorded r({0.5f, 3.0f}, 1.0);
    EXPECT_EQ(r.All(), "PolyPolyline {(-1,51) (2,48)} {(-1,49) (2,52)} {(1,43) (8,0)} pen 0 1 #0000FF\n");
}

TEST(YCPlotter, ConversionsFarOutsideClampInsteadOfOverflowing)
{
    // 1e30 and -1e30 map far beyond int32: clamped, the segments through the plot are clipped to it.
    Recorded r({1e30f, -1e30f, 0.5f}, 1.0);
    EXPECT_EQ(r.All(), "PolyPolyline {(20,0) (20,98)} {(80,98) (80,50)} {(79,51) (82,48)} {(79,49) (82,52)} "
                       "pen 0 1 #0000FF\n");
}

} // namespace
