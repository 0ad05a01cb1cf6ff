// Queens and their controller: ownership, z-order, drawing order, hit tests, drags and constraints.
#include "graph/Graph2DDrawer.h"
#include "graph/QueenLines.h"
#include "platform/gdi/Gdi.h"
#include "tests/graph/QueenLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace MGraph1;

// A vertical line at its committed x that logs its ghost and its drawing.
struct TestQueen : Queen {
    TestQueen(int id, std::string* log = nullptr, bool* alive = nullptr) : Queen(id), log(log), alive(alive)
    {
        if (alive != nullptr)
            *alive = true;
    }
    ~TestQueen() override
    {
        if (alive != nullptr)
            *alive = false;
    }
    double HitDistance(double px, double) override
    {
        const double d = px - (x0 + xPixelMap->offset) * xPixelMap->scale;
        return d * d;
    }
    void DrawTrackGhost(HDC, HDC, const RECT&, const RECT&) override { Log("ghost"); }
    void OnDraw(HDC, HDC, const RECT&, const RECT&) override { Log("draw"); }
    void Log(const char* what)
    {
        if (log != nullptr)
            *log += what + std::to_string(id) + ";";
    }
    std::string* log;
    bool* alive;
};

using graphtest::Listener;

// A controller over plot {0, 0, 400, 200} showing x (0, 10) and y (0, 1) (40 px per x unit, 200 per y).
struct Board {
    Board()
    {
        controller.AttachMaps(&xMap, &yMap, &xUnits, &yUnits);
        controller.largestHitDistance = 25.0;
        controller.AddReceiver(&listener);
    }
    template <class Q>
    Q* Add(Q* q, double x, double y = 0.5)
    {
        controller.AddQueen(q, true);
        q->x0 = q->x = x;
        q->y0 = q->y = y;
        q->AddReceiver(&listener);
        return q;
    }
    AxisTransform xMap{40, 0}, yMap{-200, -1}, xUnits, yUnits;
    RECT plot{0, 0, 400, 200};
    QueenController controller;
    Listener listener;
};

TEST(QueenController, AddedQueensGoToTheFrontAndShareTheControllersView)
{
    Board b;
    b.controller.SetDomain(0, 10);
    b.controller.SetRange(0, 1);
    b.controller.SetLabelPointSize(11);
    auto* first = new TestQueen(1);
    first->visible = false;
    b.Add(first, 1);
    auto* second = b.Add(new TestQueen(2), 2);
    EXPECT_EQ(b.controller.ZOrder(), (std::vector<Queen*>{second, first}));
    EXPECT_TRUE(first->visible) << "made visible when added";
    EXPECT_EQ(second->xPixelMap, &b.xMap);
    EXPECT_EQ(second->domainMax, 10);
    EXPECT_EQ(second->labelPointSize, 11);
    b.controller.SetDomain(2, 4);
    b.controller.SetRange(-1, 1);
    b.controller.SetLabelPointSize(7);
    EXPECT_EQ(first->domainMin, 2);
    EXPECT_EQ(first->rangeMin, -1);
    EXPECT_EQ(first->labelPointSize, 7);
}

TEST(QueenController, DrawsGhostsThenQueensFromTheBack)
{
    Board b;
    std::string log;
    b.Add(new TestQueen(1, &log), 1);
    b.Add(new TestQueen(2, &log), 2)->visible = false;
    b.Add(new TestQueen(3, &log), 3);
    b.controller.DrawChain(nullptr, nullptr, b.plot, b.plot);
    EXPECT_EQ(log, "ghost1;ghost3;draw1;draw3;");
}

TEST(QueenController, RemovingAndResettingDeleteOnlyOwnedQueens)
{
    bool keptAlive = false, ownedAlive = false;
    auto kept = std::make_unique<TestQueen>(1, nullptr, &keptAlive);
    {
        Graph2DDrawer drawer(-1, -1);
        EXPECT_FALSE(drawer.AddQueen(nullptr, true));
        EXPECT_TRUE(drawer.AddQueen(kept.get(), false));
        EXPECT_TRUE(drawer.RemoveQueen(kept.get()));
        EXPECT_TRUE(keptAlive);
        EXPECT_FALSE(drawer.RemoveQueen(kept.get())) << "no longer there";
        drawer.AddQueen(kept.get(), false);
        drawer.AddQueen(new TestQueen(2, nullptr, &ownedAlive), true);
        EXPECT_TRUE(drawer.ResetQueens());
        EXPECT_FALSE(ownedAlive);
        EXPECT_TRUE(keptAlive);
        EXPECT_TRUE(drawer.Queens().ZOrder().empty());
        drawer.AddQueen(new TestQueen(3, nullptr, &ownedAlive), true);
    }
    EXPECT_FALSE(ownedAlive) << "the drawer's controller deletes what it owns";
    EXPECT_TRUE(keptAlive);
}

TEST(QueenController, HitTestTakesTheNearestWithinReachAndTheFrontOnTies)
{
    struct Case {
        const char* what;
        double lines[3]; // committed x of queens 1..3 in data units (40 px each); added in order
        bool visible[3], draggable[3];
        double pointer; // pixels
        int expect;     // id, 0 for none
    };
    const Case cases[] = {
        {"4 px away: hit", {5, 9, 9}, {true, true, true}, {true, true, true}, 204, 1},
        {"5 px away: miss", {5, 9, 9}, {true, true, true}, {true, true, true}, 205, 0},
        {"equal distances: the front one (added last)",
         {9, 5.0625, 4.9375},
         {true, true, true},
         {true, true, true},
         200,
         3},
        {"invisible skipped", {5, 5.05, 9}, {true, false, true}, {true, true, true}, 202, 1},
        {"not draggable skipped", {5, 5.05, 9}, {true, true, true}, {true, false, true}, 202, 1},
    };
    for (const Case& c : cases) {
        Board b;
        for (int i = 0; i < 3; ++i) {
            auto* q = b.Add(new TestQueen(i + 1), c.lines[i]);
            q->draggable = c.draggable[i];
        }
        for (int i = 0; i < 3; ++i)
            b.controller.ZOrder()[static_cast<size_t>(2 - i)]->visible = c.visible[i];
        const Queen* hit = b.controller.HitTest(c.pointer, 100);
        EXPECT_EQ(hit != nullptr ? hit->id : 0, c.expect) << c.what;
    }
}

TEST(QueenController, PressAndReleaseInPlaceEndsTheDragWithoutAChange)
{
    Board b;
    auto* line = b.Add(new QueenLineV(0x0000FF, 1, 0xDCDCDC), 5);
    auto* other = b.Add(new QueenLineV(0x0000FF, 2, 0xDCDCDC), 9);
    ASSERT_TRUE(b.controller.BeginTrack(200, 100, b.plot));
    EXPECT_EQ(b.controller.ZOrder().front(), line) << "the hit queen goes to the front";
    EXPECT_TRUE(other->tracking);
    EXPECT_FALSE(b.controller.Track(b.plot, 200, 100));
    b.controller.EndTrack(b.plot, 200, 100);
    EXPECT_EQ(b.listener.log, "begin;end 1 (5,0.5)(5,0.5)(5,0.5)(5,0.5);done;");
    EXPECT_EQ(b.controller.Tracked(), nullptr);
    EXPECT_FALSE(line->tracking);
    // A press that hits nothing still announces itself.
    b.listener.log.clear();
    EXPECT_FALSE(b.controller.BeginTrack(20, 100, b.plot));
    EXPECT_EQ(b.listener.log, "begin;");
}

TEST(QueenController, ADragKeepsTheGrabOffsetAndCommitsOnlyAtTheEnd)
{
    Board b;
    auto* line = b.Add(new QueenLineV(0x0000FF, 1, 0xDCDCDC), 5);
    ASSERT_TRUE(b.controller.BeginTrack(202, 100, b.plot)); // 2 px right of the line: grab offset -0.05
    EXPECT_TRUE(b.controller.Track(b.plot, 242, 100));
    EXPECT_DOUBLE_EQ(line->x, 6.0);
    EXPECT_EQ(line->x0, 5.0) << "committed only at the end";
    b.controller.EndTrack(b.plot, 242, 100);
    EXPECT_EQ(b.listener.log, "begin;changed 1 (5,0.5)(5,0.5) (6,0.5)(6,0.5);end 1 (6,0.5)(6,0.5)(6,0.5)(6,0.5);done;");
}

TEST(QueenController, ABrokenOffDragPutsEveryQueenBack)
{
    Board b;
    auto* line = b.Add(new QueenLineV(0x0000FF, 1, 0xDCDCDC), 5);
    b.controller.BeginTrack(200, 100, b.plot);
    b.controller.Track(b.plot, 240, 100);
    b.listener.log.clear();
    b.controller.CancelTrack();
    EXPECT_EQ(b.listener.log, "done;") << "no track end for the queen";
    EXPECT_EQ(line->x, 5);
    EXPECT_FALSE(line->tracking);
    EXPECT_EQ(b.controller.Tracked(), nullptr);
    // A tracked queen that is removed is forgotten first; a new press drops a stale drag.
    b.controller.BeginTrack(200, 100, b.plot);
    b.controller.Track(b.plot, 240, 100);
    auto* next = b.Add(new QueenLineV(0x0000FF, 2, 0xDCDCDC), 2);
    EXPECT_TRUE(b.controller.RemoveQueen(line));
    EXPECT_EQ(b.controller.Tracked(), nullptr);
    EXPECT_FALSE(b.controller.Track(b.plot, 100, 100));
    ASSERT_TRUE(b.controller.BeginTrack(80, 100, b.plot));
    ASSERT_TRUE(b.controller.BeginTrack(80, 100, b.plot)) << "again without an end";
    EXPECT_EQ(b.controller.Tracked(), next);
}

TEST(QueenController, EachConstraintFlagBoundsTheReleasedPosition)
{
    // A blob at (5, 0.5) is pressed on and released with the pointer at (px, py) (data units); the
    // committed position comes out. The partner sits at (4, 0.25).
    struct Case {
        int32_t flags;
        double value, px, py, x, y;
    };
    const Case cases[] = {
        {0x1, 6, 5.5, 0.5, 6, 0.5},       // x at least 6
        {0x2, 0.75, 5, 0.25, 5, 0.75},    // y at least 0.75
        {0x4, 5.25, 5.5, 0.5, 5.25, 0.5}, // x at most 5.25
        {0x8, 0.375, 5, 0.625, 5, 0.375}, // y at most 0.375
        // The pointer-side flags compare with the position itself at the release: no change.
        {0x10, 0, 7, 0.5, 7, 0.5},
        {0x20, 0, 5, 0.875, 5, 0.875},
        {0x40, 0, 3, 0.5, 3, 0.5},
        {0x80, 0, 5, 0.125, 5, 0.125},
        {0x1000, 0, 3, 0.5, 4, 0.5},    // x at least the partner's 4
        {0x2000, 0, 7, 0.5, 4, 0.5},    // x at most 4
        {0x4000, 0, 5, 0.125, 5, 0.25}, // y at least the partner's 0.25
        {0x8000, 0, 5, 0.875, 5, 0.25}, // y at most 0.25
    };
    for (const Case& c : cases) {
        Board b;
        auto* partner = b.Add(new QueenBlob(0xFF, 2, 0xCC), 4, 0.25);
        partner->draggable = false;
        auto* blob = b.Add(new QueenBlob(0xFF, 1, 0xCC), 5, 0.5);
        blob->constraints.push_back({c.flags >= 0x1000 ? partner : nullptr, c.value, c.flags});
        ASSERT_TRUE(b.controller.BeginTrack(200, 100, b.plot));
        const int px = static_cast<int>(c.px * 40), py = static_cast<int>((1 - c.py) * 200);
        b.controller.EndTrack(b.plot, px, py);
        EXPECT_DOUBLE_EQ(blob->x0, c.x) << std::hex << c.flags;
        EXPECT_DOUBLE_EQ(blob->y0, c.y) << std::hex << c.flags;
    }
}

TEST(QueenController, DuringADragThePointerSideFlagsFollowTheBoundedPointer)
{
    // Pressed 2 px right of the blob (grab -0.05); the pointer kept at 6 or more and the blob not left
    // of it: the blob waits at 6 while the pointer is left of 6, and rides on the pointer beyond.
    Board b;
    auto* blob = b.Add(new QueenBlob(0xFF, 1, 0xCC), 5, 0.5);
    blob->constraints.push_back({nullptr, 6, QueenFlags::PointerMinX | QueenFlags::NotLeftOfPointer});
    ASSERT_TRUE(b.controller.BeginTrack(202, 100, b.plot));
    b.controller.Track(b.plot, 222, 100); // pointer 5.55: live 5.5, kept at 6
    EXPECT_DOUBLE_EQ(blob->x, 6.0);
    b.controller.Track(b.plot, 282, 100); // pointer 7.05: live 7, pulled up to the pointer
    EXPECT_DOUBLE_EQ(blob->x, 282.0 / 40);
}

TEST(QueenController, ALowerBoxSideStopsAtTheUpperOne)
{
    Board b;
    auto* upper = b.Add(new QueenLineHBoxSide(1), 5, 0.75);
    auto* lower = b.Add(new QueenLineHBoxSide(2), 5, 0.25);
    lower->constraints.push_back({upper, 0, QueenFlags::AtMostPartnerY});
    upper->constraints.push_back({lower, 0, QueenFlags::AtLeastPartnerY});
    // The lower side at row 150; dragged up to row 10 (y 0.95), past the upper side at row 50.
    ASSERT_TRUE(b.controller.BeginTrack(200, 150, b.plot));
    EXPECT_EQ(b.controller.Tracked(), lower);
    b.controller.Track(b.plot, 200, 10);
    EXPECT_DOUBLE_EQ(lower->y, 0.75);
    b.controller.EndTrack(b.plot, 200, 10);
    EXPECT_DOUBLE_EQ(lower->y0, 0.75);
    EXPECT_DOUBLE_EQ(upper->y0, 0.75);
}

TEST(QueenLines, ABoxSideAddsTheDistanceBeyondItsSegment)
{
    Board b;
    auto* left = b.Add(new QueenLineVBoxSide(1), 5);
    auto* bottom = b.Add(new QueenLineHBoxSide(2), 5, 0.25); // row 150
    auto* top = b.Add(new QueenLineHBoxSide(3), 5, 0.75);    // row 50
    left->partner1 = bottom;
    left->partner2 = top;
    // 3 px right of the line: 9 inside the segment; 4 rows above its top end: 9 + 16.
    EXPECT_DOUBLE_EQ(left->HitDistance(203, 100), 9.0);
    EXPECT_DOUBLE_EQ(left->HitDistance(203, 46), 25.0);
    EXPECT_DOUBLE_EQ(left->HitDistance(203, 152), 13.0);
}

TEST(QueenLines, FormatAxisNumberKeepsFourSignificantDigits)
{
    EXPECT_EQ(FormatAxisNumber(1.23456, 4), L"1.235");
    EXPECT_EQ(FormatAxisNumber(123456.0, 4), L"1.235e+05");
    EXPECT_EQ(FormatAxisNumber(0.5, 4), L"0.5");
    EXPECT_EQ(FormatAxisNumber(-20, 4), L"-20");
}

TEST(QueenLines, LabelledLinesShowTheirValueThroughTheUnitMap)
{
    // The fixed-metric face at 8 points is 11 px high with 6 px advances.
    platform::UseFixedMetricFont(true);
    Board b;
    b.xUnits = {1000, 0};
    b.Add(new QueenLineVLabelled(1), 6.125);             // column 245
    auto* h = b.Add(new QueenLineHLabelled(2), 5, 0.25); // row 150
    EXPECT_EQ(h->TextWidth(L"ab"), 12);
    EXPECT_EQ(h->TextHeight(), 11);
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    b.controller.DrawChain(dc, dc, b.plot, b.plot);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::string all;
    for (const std::string& r : platform::DescribeMetafile(metafile))
        all += r + "\n";
    DeleteEnhMetaFile(metafile);
    platform::UseFixedMetricFont(false);
    // x 6.125 shown as 6125; y 0.25 with the unit map {1, 0} as 0.25, right of the plot.
    EXPECT_NE(all.find("\"6125\""), std::string::npos) << all;
    EXPECT_NE(all.find("\"0.25\""), std::string::npos) << all;
    EXPECT_NE(all.find("Polyline (245,0) (245,200) pen 0 1 #FF0000"), std::string::npos) << all;
    EXPECT_NE(all.find("Polyline (0,150) (400,150) pen 0 1 #FF0000"), std::string::npos) << all;
}

} // namespace
