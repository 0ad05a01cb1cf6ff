/*
 * Runs segments through ClipLine and compares the answer and the moved ends with a table. The
 * segment is clipped in place, so each case works on a copy.
 */
#include "graph/ClipLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipLine, EndsMoveOntoTheRectangleWithExclusiveRightAndBottom)
{
    struct Case {
        const char* what;
        MGraph1::LineSegment in;
        bool visible;
        MGraph1::LineSegment out;
    };
    const RECT rect{0, 0, 200, 100};
    // An end beyond the right or bottom edge stops at 199 or 99. With slope 1/2, x = 199 gives y =
    // 99.5, which is kept because it is still below 100.
    const Case cases[] = {
        {"inside", {10, 10, 50, 60}, true, {10, 10, 50, 60}},
        {"both left", {-20, 10, -5, 60}, false, {}},
        {"through the right edge", {10, 10, 300, 10}, true, {10, 10, 199, 10}},
        {"both ends outside, slope 1/2", {-10, -5, 210, 105}, true, {0, 0, 199, 99.5f}},
        {"steep through the bottom-right", {-10, -10, 210, 110}, true, {8.333333f, 0, 189.83333f, 99}},
        {"through the top", {50, -50, 50, 50}, true, {50, 0, 50, 50}},
        {"on the right edge", {200, 10, 200, 50}, false, {}},
        {"on the bottom edge", {10, 100, 150, 100}, false, {}},
        {"above and right: misses the corner", {190, -20, 230, 10}, false, {}},
    };
    for (const Case& c : cases) {
        MGraph1::LineSegment s = c.in;
        ASSERT_EQ(MGraph1::ClipLine(s, rect), c.visible) << c.what;
        // A rejected segment has no expected ends, so its coordinates are not compared.
        if (!c.visible)
            continue;
        EXPECT_FLOAT_EQ(s.x1, c.out.x1) << c.what;
        EXPECT_FLOAT_EQ(s.y1, c.out.y1) << c.what;
        EXPECT_FLOAT_EQ(s.x2, c.out.x2) << c.what;
        EXPECT_FLOAT_EQ(s.y2, c.out.y2) << c.what;
    }
}

} // namespace
