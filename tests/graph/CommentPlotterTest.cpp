// The comment strip: boxes along the plot's bottom, kept inside the plot where they fit, later boxes
// cutting earlier ones, and the edge list clicks are found by.
#include "graph/CommentPlotter.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace MGraph1;

struct Comments : CommentPlotData {
    bool GetTicks(double, double, int, int, int& count, const CommentTick*& out, COLORREF& colour) override
    {
        count = static_cast<int>(given.size());
        out = given.data();
        colour = 0x80FFFF;
        return true;
    }
    std::vector<CommentTick> given;
};

// Comments drawn over plot (x 0 .. 10 at 40 px per unit from plot.left) with the fixed-metric face:
// 8 points are 11 pixels, so pad 2 and the strip runs from plot.bottom - 16 to plot.bottom - 1.
struct Strip {
    Strip(std::vector<CommentTick> ticks, RECT plot = {65, 5, 465, 205})
    {
        platform::UseFixedMetricFont(true);
        data->given = std::move(ticks);
        plotter.AttachMaps(&xMap, &yMap, &units, &units);
        plotter.SetData(data, 0, true);
        HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        plotter.DrawChain(dc, dc, plot, plot);
        HENHMETAFILE metafile = CloseEnhMetaFile(dc);
        for (const std::string& r : platform::DescribeMetafile(metafile))
            if (r.rfind("Rectangle ", 0) == 0)
                boxes.push_back(r.substr(10, r.find(']') - 9));
        DeleteEnhMetaFile(metafile);
        platform::UseFixedMetricFont(false);
    }
    // The code found at offset x from the plot's left edge, inside the strip; 0 for none.
    int Find(int x) const
    {
        int code = 0;
        return data->FindComment(data->stripTop + 2, x, code) ? code : 0;
    }
    AxisTransform xMap{40, 0}, yMap{-100, -1}, units;
    Comments* data = new Comments;
    CommentPlotter plotter;
    std::vector<std::string> boxes;
};

TEST(CommentPlotter, ABoxAroundEachCodeAndItsEdgesKept)
{
    // Code 3 at x 2.5 (column 165): "3" is 6 px wide, the box 10: (160, 189) to (170, 204).
    Strip s({{2.5, 3, L"a"}});
    EXPECT_EQ(s.boxes, std::vector<std::string>{"[160,189,170,204]"});
    EXPECT_EQ(s.data->stripTop, 184);
    EXPECT_EQ(s.data->stripBottom, 199);
    EXPECT_EQ(s.data->boxEdges, (std::map<int, int>{{95, 3}, {105, -1}}));
    EXPECT_EQ(s.Find(95), 0) << "the left edge itself is outside";
    EXPECT_EQ(s.Find(96), 3);
    EXPECT_EQ(s.Find(105), 3);
    EXPECT_EQ(s.Find(106), 0);
    EXPECT_FALSE(s.plotter.dirty);
}

TEST(CommentPlotter, BoxesStayInsideThePlotWhereTheyFit)
{
    struct Case {
        const char* what;
        RECT plot;
        double x;
        int code;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        // "10001" is 30 px: the box from 455 - 17 = 438 to 472 moves left to end at 465.
        {"near the right edge", {65, 5, 465, 205}, 9.75, 10001, {"[431,189,465,204]"}},
        // In a plot 20 px wide the 34 px box starts at the left edge and crosses the right one.
        {"wider than the plot", {65, 5, 85, 205}, 0.25, 10001, {"[65,189,99,204]"}},
        {"code -1", {65, 5, 465, 205}, 2.5, -1, {}},
    };
    for (const Case& c : cases) {
        Strip s({{c.x, c.code, L""}}, c.plot);
        EXPECT_EQ(s.boxes, c.boxes) << c.what;
    }
}

TEST(CommentPlotter, ALaterBoxCutsTheEarlierOne)
{
    // Code 3 at column 165 (160 .. 170), code 4 at column 168 (163 .. 173): the edge of 3 at 105 goes.
    Strip s({{2.5, 3, L""}, {2.575, 4, L""}});
    EXPECT_EQ(s.boxes.size(), 2u);
    EXPECT_EQ(s.data->boxEdges, (std::map<int, int>{{95, 3}, {98, 4}, {108, -1}}));
    EXPECT_EQ(s.Find(97), 3);
    EXPECT_EQ(s.Find(99), 4) << "the overlap finds the later comment";
    EXPECT_EQ(s.Find(108), 4);
    EXPECT_EQ(s.Find(109), 0);
}

} // namespace
