// Point drawing: hit records per cell, markers, joining lines, points without a value, the target box.
#include "graph/XYCPlotter.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace MGraph1;

struct PointSet : XYCPlotData {
    bool GetPoints(int, int& count, int& indexBase, const float*& x, const float*& y, const COLORREF*& c,
                   COLORREF& colour, uint32_t& f) override
    {
        count = static_cast<int>(xs.size());
        indexBase = 100;
        x = xs.data();
        y = ys.data();
        c = nullptr;
        colour = 0x00FF00;
        f = flags;
        return true;
    }
    std::vector<float> xs, ys;
    uint32_t flags = 0;
};

// A plotter over plot {0, 0, 400, 200} showing x (0, 10) and y (-1, 1), recorded into a metafile.
struct Recorded {
    Recorded(std::vector<float> xs, std::vector<float> ys, uint32_t flags, double targetX = NoTarget,
             double targetY = NoTarget, int boxScale = 1, std::wstring legend = {})
    {
        data->label = std::move(legend);
        data->legendIndex = 0;
        data->xs = std::move(xs);
        data->ys = std::move(ys);
        data->flags = flags;
        data->targetX = targetX;
        data->targetY = targetY;
        data->targetBoxScale = boxScale;
        plotter.AttachMaps(&xMap, &yMap, &xUnits, &yUnits);
        plotter.SetData(data, 0, true);
        HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        const RECT plot{0, 0, 400, 200};
        plotter.DrawChain(dc, dc, plot, plot);
        HENHMETAFILE metafile = CloseEnhMetaFile(dc);
        for (const std::string& r : platform::DescribeMetafile(metafile))
            all += r + "\n";
        DeleteEnhMetaFile(metafile);
    }
    int Count(const std::string& call) const
    {
        int n = 0;
        for (std::size_t at = all.find(call); at != std::string::npos; at = all.find(call, at + 1))
            ++n;
        return n;
    }
    AxisTransform xMap{40, 0}, yMap{-100, -1}, xUnits, yUnits;
    PointSet* data = new PointSet;
    XYCPlotter plotter;
    std::string all;
};

TEST(XYCPlotter, OneRecordAndOneMarkPerCellColourAndPass)
{
    // (2.5, 0) and (2.51, 0) share cell (100, 100).
    Recorded r({2.5f, 2.51f}, {0.0f, 0.0f}, 0);
    EXPECT_EQ(r.Count("SetPixel"), 1) << r.all;
    EXPECT_EQ(r.data->HitRecordCount(), 1u);
    GraphHitRecord rec;
    ASSERT_TRUE(r.data->GetPointAt(100, 100, &rec));
    EXPECT_EQ(rec.index, 101) << "the later point";
    EXPECT_EQ(rec.pass, XYCPlotter::CurrentPass());
    Recorded none({2.5f}, {0.0f}, PointFlags::NoHitMap);
    EXPECT_EQ(none.data->HitRecordCount(), 0u);
    EXPECT_EQ(none.Count("SetPixel"), 1);
}

TEST(XYCPlotter, TheFirstShapeBitChoosesTheMarker)
{
    struct Case {
        const char* what;
        uint32_t flags;
        const char* call;
        int count;
    };
    const Case cases[] = {
        {"diamond", 0x1 | 0x20, "Polygon", 1},
        {"up triangle wins over the diamond", 0x1 | 0x20 | 0x8, "Polygon", 1},
        {"no shape bit: a cross of two strokes", 0x1, "Polyline", 2},
        {"outlined square", 0x1 | 0x100, "Polyline", 1},
    };
    for (const Case& c : cases) {
        Recorded r({2.5f}, {0.0f}, c.flags);
        EXPECT_EQ(r.Count(c.call), c.count) << c.what << "\n" << r.all;
        EXPECT_EQ(r.Count("SetPixel"), 0) << c.what;
    }
    // The triangle points up: its first corner is above the point (F = E = 2.5 × 2 = 5).
    Recorded up({2.5f}, {0.0f}, 0x1 | 0x20 | 0x8);
    EXPECT_NE(up.all.find("(100,95) (95,105) (105,105)"), std::string::npos) << up.all;
}

TEST(XYCPlotter, PointsWithoutAValueAreNotDrawnNorJoined)
{
    const float nan = std::nanf("");
    // Joined points 1, no x, 3: no line at all; no record for the missing one.
    Recorded noX({1.0f, nan, 3.0f}, {0.0f, 0.0f, 0.0f}, PointFlags::JoinLines);
    EXPECT_EQ(noX.Count("Polyline"), 0) << noX.all;
    EXPECT_EQ(noX.Count("SetPixel"), 2);
    EXPECT_EQ(noX.data->HitRecordCount(), 2u);
    // No y in marker mode: a stroke along the top edge at the point's x, nothing joined, no record.
    Recorded noY({1.0f, 2.0f, 3.0f}, {0.0f, nan, 0.0f}, PointFlags::JoinLines | PointFlags::Marker);
    EXPECT_EQ(noY.data->HitRecordCount(), 2u);
    // x 2 is pixel 80; the stroke runs from 80 - 2 to 80 + 2 + 1 at row 0.
    EXPECT_NE(noY.all.find("(78,0) (83,0)"), std::string::npos) << noY.all;
    EXPECT_EQ(noY.Count("Polyline"), 2 * 2 + 1) << "two crosses and the stroke (in a batch)";
}

TEST(XYCPlotter, TargetBoxOnlyWellInsideThePlot)
{
    struct Case {
        const char* what;
        double x, y;
        int scale;
        bool drawn;
    };
    const Case cases[] = {
        {"inside", 5.0, 0.0, 1, true},
        {"scale 0", 5.0, 0.0, 0, false},
        {"no target", NoTarget, 0.0, 1, false},
        {"not a number", std::nan(""), 0.0, 1, false},
        {"within 1 px of the left", 0.025, 0.0, 1, false},
        {"within 1 px of the top", 5.0, 0.99, 1, false},
    };
    for (const Case& c : cases) {
        Recorded r({1.0f}, {0.0f}, 0, c.x, c.y, c.scale); // one pixel point: the box needs points
        EXPECT_EQ(r.Count("Polyline"), c.drawn ? 1 : 0) << c.what << "\n" << r.all;
    }
    // Near the right edge the half width shrinks to end one pixel inside: a = 2 × 1 × 4 = 8 -> 399 - 395 = 4.
    Recorded near({1.0f}, {0.0f}, 0, 9.875, 0.0, 1);
    EXPECT_NE(near.all.find("(391,92) (399,92)"), std::string::npos) << near.all;
}

TEST(XYCPlotter, ALegendRowBesideTheTopLeftCorner)
{
    // The fixed-metric face at 9 points: height 12, average width 6, so row height R = 18 and sample
    // width W = 90. Row 0 at y = 0 + 18 from x = 1: line (19, 18) -> (91, 18), the cross sample (mw = mh
    // = 2, g = 1) centred at (1 + 18 + 36, 18) = (55, 18).
    platform::UseFixedMetricFont(true);
    Recorded r({5.0f}, {0.0f}, PointFlags::Marker | PointFlags::Legend | PointFlags::NoHitMap, NoTarget, NoTarget, 1,
               L"ab");
    platform::UseFixedMetricFont(false);
    const std::string& all = r.all;
    const PointSet* data = r.data;
    EXPECT_NE(all.find("Polyline (19,18) (91,18)"), std::string::npos) << all;
    EXPECT_NE(all.find("Polyline (53,20) (58,15)"), std::string::npos) << all;
    EXPECT_NE(all.find("\"ab\""), std::string::npos) << all;
    // Extent: left 19, right 1 + 90 + 9 + 1 + (int)(1.3 x 2 x 6) = 116, top 18 - 9, bottom 18 + 9.
    EXPECT_EQ(data->legendLeft, 19);
    EXPECT_EQ(data->legendRight, 116);
    EXPECT_EQ(data->legendTop, 9);
    EXPECT_EQ(data->legendBottom, 27);
    EXPECT_EQ(data->legendRowHeight, 18);
}

} // namespace
