// The hit map, the series point information and the comment strip.
#include "graph/PlotData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace MGraph1;

struct Points : XYCPlotData {
    bool GetPoints(int, int&, int&, const float*&, const float*&, const COLORREF*&, COLORREF&, uint32_t&) override
    {
        // The hit map tests put their points in with MarkPoint, so none are supplied here.
        return false;
    }
};

struct HitMap : testing::Test {
    Points data;
    void SetUp() override
    {
        // Starts at -1 so that the check below shows BeginHitMap setting it. The build begun here
        // is still running when a test body starts, so a test must call EndHitMap before it can
        // change the size.
        int out = -1;
        ASSERT_TRUE(data.BeginHitMap(100, 80, out));
        EXPECT_EQ(out, 0);
    }
};

TEST_F(HitMap, NearestPointWithinTheRadius)
{
    struct Case { const char* what; int cellX, cellY; bool found; };
    const Case cases[] = {
        {"19 px away on one axis", 69, 40, true},
        {"20 px away", 70, 40, false},
        {"15 and 15 (450 >= 400)", 65, 55, false},
        {"19 px above", 50, 21, true},
    };
    for (const Case& c : cases) {
        Points d;
        int out = 0;
        d.BeginHitMap(100, 80, out);
        d.MarkPoint(c.cellX, c.cellY, 1.5, 2.5, 7, 0xFF, 1);
        GraphHitRecord rec;
        // The search starts at (50, 40) and the radius itself is out of reach: 19 px gives 361 <
        // 400 and hits, 20 px gives 400 and misses.
        EXPECT_EQ(d.FindNearestPoint(50, 40, 20, &rec), c.found) << c.what;
    }
}

TEST_F(HitMap, TiesKeepTheFirstCellInRowOrder)
{
    // All three points lie 5 px from (50, 40). The one in row 35 wins although it is marked
    // second, so row order decides and not the order of marking.
    data.MarkPoint(55, 40, 0, 0, 2, 0, 1); // right, same row
    data.MarkPoint(50, 35, 0, 0, 1, 0, 1); // above: found first
    data.MarkPoint(45, 40, 0, 0, 3, 0, 1);
    GraphHitRecord rec;
    ASSERT_TRUE(data.FindNearestPoint(50, 40, 20, &rec));
    EXPECT_EQ(rec.index, 1);
}

// The map is kept in tiles made as points land: every cell keeps its own record whichever tile it lies in,
// cells never marked hold none, and a new size or a clear starts again from nothing.
TEST_F(HitMap, EveryCellKeepsItsOwnRecord)
{
    // Only even rows are marked, each cell with its own index: (99, 78) gets 7899. That makes 40
    // rows of 100, the 4000 records counted below, and the empty odd rows show that no mark spills
    // into a neighbour.
    for (int y = 0; y < 80; y += 2)
        for (int x = 0; x < 100; ++x)
            data.MarkPoint(x, y, x, y, y * 100 + x, 0, 1);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            GraphHitRecord rec;
            ASSERT_EQ(data.GetPointAt(x, y, &rec), y % 2 == 0) << x << "," << y;
            if (y % 2 == 0) {
                ASSERT_EQ(rec.index, y * 100 + x) << x << "," << y;
            }
        }
    EXPECT_EQ(data.HitRecordCount(), 4000u);
    data.EndHitMap();
    data.ClearHitMap();
    GraphHitRecord rec;
    EXPECT_FALSE(data.GetPointAt(64, 32, &rec));
    int out = 0;
    // Cell (32, 32) is the last one of a 33 by 33 map. Cell (0, 0) was marked in the old map and
    // must not come back.
    ASSERT_TRUE(data.BeginHitMap(33, 33, out));
    data.MarkPoint(32, 32, 0, 0, 5, 0, 1);
    EXPECT_FALSE(data.GetPointAt(0, 0, &rec));
    ASSERT_TRUE(data.FindNearestPoint(31, 31, 20, &rec));
    EXPECT_EQ(rec.index, 5);
}

TEST_F(HitMap, RecordsStayInsideTheMap)
{
    // Each of these lies one step outside: left of column 0, at the width, and at the height. They
    // must leave no record.
    data.MarkPoint(-1, 0, 0, 0, 1, 0, 1);
    data.MarkPoint(100, 0, 0, 0, 1, 0, 1);
    data.MarkPoint(0, 80, 0, 0, 1, 0, 1);
    EXPECT_EQ(data.HitRecordCount(), 0u);
    GraphHitRecord rec;
    EXPECT_FALSE(data.FindNearestPoint(0, 0, 20, &rec)) << "empty map";
    data.MarkPoint(99, 79, 4.0, 5.0, 9, 0x00FF00, 3);
    ASSERT_TRUE(data.GetPointAt(99, 79, &rec));
    EXPECT_EQ(rec.tag, -1);
    EXPECT_EQ(rec.x, 4.0);
    EXPECT_EQ(rec.pass, 3);
    EXPECT_EQ(rec.colour, 0x00FF00u);
    EXPECT_FALSE(data.GetPointAt(99, 80, &rec));
}

TEST_F(HitMap, AddKeepsAnOccupiedCellAndSizesChangeOnlyBetweenBuilds)
{
    data.MarkPoint(3, 3, 1, 1, 1, 0, 1);
    data.AddPointRecord(3, 3, GraphHitRecord{-1, 0, 2, 2, 2, 1, 0, 0});
    GraphHitRecord rec;
    data.GetPointAt(3, 3, &rec);
    EXPECT_EQ(rec.index, 1);
    int out = 0;
    EXPECT_FALSE(data.BeginHitMap(50, 50, out)) << "a build is running";
    // With the build ended, the next refusal can only come from the zero width.
    data.EndHitMap();
    EXPECT_FALSE(data.BeginHitMap(0, 10, out));
    EXPECT_EQ(data.HitMapWidth(), 100);
    EXPECT_TRUE(data.GetPointAt(3, 3, &rec)) << "a refused build leaves the map";
    EXPECT_TRUE(data.BeginHitMap(100, 80, out));
    EXPECT_TRUE(data.GetPointAt(3, 3, &rec)) << "same size: kept";
    data.EndHitMap();
    // Cell (3, 3) also lies inside 60 by 80, so finding nothing there means the map was emptied,
    // not that the cell is out of range.
    EXPECT_TRUE(data.BeginHitMap(60, 80, out));
    EXPECT_FALSE(data.GetPointAt(3, 3, &rec)) << "new size: cleared";
}

TEST_F(HitMap, PointInfoFromTheNearestRecord)
{
    data.MarkPoint(30, 30, 1.25, -0.5, 12, 0, 1);
    data.hintPending = true;
    GraphPointInfo info;
    info.dx = 35;
    info.dy = 30;
    EXPECT_TRUE(data.GetPointInfo(0, &info));
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.index, 12);
    EXPECT_EQ(info.y, -0.5);
    EXPECT_FALSE(data.hintPending);
    // Now 60 px from the point. Besides answering false, the call must reset valid, which is still
    // true from the hit before.
    info.dx = 90;
    EXPECT_FALSE(data.GetPointInfo(0, &info));
    EXPECT_FALSE(info.valid);
    EXPECT_FALSE(data.GetPointInfo(0, nullptr));
}

// Samples 0.5 apart from 1.0: 10, 20, 30.
struct Series : YCPlotDataEx {
    bool GetSeries(int, int& count, double& x0, double& dx, const float*& v, const COLORREF*& colours,
                   COLORREF& colour) override
    {
        count = this->count;
        x0 = 1.0;
        dx = step;
        v = values;
        colours = nullptr;
        colour = 0;
        return true;
    }
    bool GetSeriesEx(int, int&, double&, double&, const float*&, const COLORREF*&, COLORREF&, uint32_t&) override
    {
        return false;
    }
    float values[3] = {10, 20, 30};
    int count = 3;
    double step = 0.5;
};

TEST(SeriesPointInfo, TheSampleNearestThePointer)
{
    struct Case {
        const char* what;
        double pointerX;
        // Zero, negative and NaN steps give no usable sample index and must end as not valid.
        double step;
        int count;
        bool snap;
        bool valid;
        double x, y;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"on the second sample", 1.5, 0.5, 3, false, true, 1.5, 20},
        {"half-way rounds up", 1.25, 0.5, 3, false, true, 1.25, 20},
        {"half-way, snapped", 1.25, 0.5, 3, true, true, 1.5, 20},
        {"before x0", 0.5, 0.5, 3, false, false, 0.5, 0},
        {"past the last sample", 3.0, 0.5, 3, false, false, 3.0, 0},
        {"zero step", 1.5, 0, 3, false, false, 1.5, 0},
        {"negative step", 1.5, -0.5, 3, false, false, 1.5, 0},
        {"step not a number", 1.5, nan, 3, false, false, 1.5, 0},
        {"no samples", 1.0, 0.5, 0, false, false, 1.0, 0},
        {"far beyond: index clamped", 1e300, 0.5, 3, false, false, 1e300, 0},
    };
    for (const Case& c : cases) {
        Series s;
        s.step = c.step;
        s.count = c.count;
        s.snapToSample = c.snap;
        GraphPointInfo info;
        info.pointerX = c.pointerX;
        // The answer is true even where no sample fits; valid alone tells the two apart.
        ASSERT_TRUE(s.GetPointInfo(1, &info)) << c.what;
        EXPECT_EQ(info.valid, c.valid) << c.what;
        // Pointer 1.25 gives (1.25 - 1.0) / 0.5 = 0.5, rounded up to index 1 with value 20; x
        // stays 1.25, or becomes 1.0 + 1 * 0.5 = 1.5 when snapping. Pointer 3.0 gives index 4,
        // past the last index 2, so x stays at the pointer and y is 0.
        EXPECT_DOUBLE_EQ(info.x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(info.y, c.y) << c.what;
    }
}

TEST(SeriesPointInfo, OutsideTheDomainOrWhileChanging)
{
    Series s;
    s.domainMin = 0;
    s.domainMax = 2;
    GraphPointInfo info;
    info.pointerX = 2.5;
    info.valid = true;
    EXPECT_TRUE(s.GetPointInfo(2, &info));
    EXPECT_EQ(info.text, L" Series 2 out of range");
    EXPECT_FALSE(info.valid);
    // Raises both pending flags, and GetPointInfo answers false while the change stands.
    // ClearChanged leaves redrawPending set.
    s.SetChanged(true);
    EXPECT_TRUE(s.redrawPending);
    EXPECT_TRUE(s.hintPending);
    EXPECT_FALSE(s.GetPointInfo(2, &info));
    s.ClearChanged();
    EXPECT_TRUE(s.redrawPending);
}

TEST(CommentStrip, BoxesHitBetweenTheirEdges)
{
    CommentPlotData data;
    data.stripTop = 10;
    data.stripBottom = 30;
    // Edges run from left to right as position and code: a left edge carries its box's code, a
    // right edge -1. A box includes its right edge but not its left one, so columns 21 to 40 give
    // 5 and 61 to 80 give 7.
    data.boxEdges = {{20, 5}, {40, -1}, {60, 7}, {80, -1}};
    // Row comes before column, as in FindComment. In the last case column 30 lies in the first
    // box, but row 31 is below stripBottom.
    struct Case { int y, x; bool hit; int code; };
    const Case cases[] = {
        {20, 20, false, 0}, {20, 21, true, 5}, {20, 40, true, 5}, {20, 41, false, 0},
        {20, 60, false, 0}, {20, 80, true, 7}, {20, 81, false, 0}, {31, 30, false, 0},
    };
    for (const Case& c : cases) {
        int code = 0;
        EXPECT_EQ(data.FindComment(c.y, c.x, code), c.hit) << c.x << ' ' << c.y;
        if (c.hit) {
            EXPECT_EQ(code, c.code) << c.x;
        }
    }
    GraphPointInfo info;
    info.dx = 30;
    info.dy = 9;
    EXPECT_FALSE(data.GetPointInfo(0, &info)) << "above the strip";
    info.dy = 10;
    EXPECT_TRUE(data.GetPointInfo(0, &info));
    // The code of the box that was hit comes back as the index.
    EXPECT_EQ(info.index, 5);
}

TEST(CommentStrip, DefaultTicks)
{
    CommentPlotData data;
    int count = 0;
    const CommentTick* ticks = nullptr;
    COLORREF colour = 0;
    ASSERT_TRUE(data.GetTicks(0, 100, 0, 400, count, ticks, colour));
    ASSERT_EQ(count, 4);
    // The vector holds one tick more than count reports, so a reader must go by count.
    EXPECT_EQ(data.ticks.size(), 5u);
    const double positions[] = {25, 45, 50, 100};
    const int codes[] = {10001, 10002, 3, 101};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(ticks[i].position, positions[i]);
        EXPECT_EQ(ticks[i].code, codes[i]);
    }
    EXPECT_EQ(colour, 0xFFFFu);
}

} // namespace
