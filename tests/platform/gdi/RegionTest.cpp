// Regions as exact pixel sets: combinations worked out by hand, and the handle calls over them.
#include "platform/Windows.h"
#include "tests/common/RectCompare.h"

#include <gtest/gtest.h>

namespace {

using platform::Region;

// The rectangle lists are compared as ordered vectors, so the expected order matters as much as
// the area: bands run from top to bottom, and within a band from left to right.
TEST(RegionTest, CombinationsAreExactPixelSets)
{
    // Right and bottom are exclusive, so this covers columns and rows 0 to 9. It shares the square
    // (5, 5)-(10, 10) with b.
    const Region a(RECT{0, 0, 10, 10});
    const Region b(RECT{5, 5, 15, 15});
    struct Case {
        const char* what;
        Region result;
        std::vector<RECT> rects;
        int kind;
    };
    // The union splits where the set of columns changes: rows 0-5 have a alone (0-10), rows 5-10
    // have both (0-15), rows 10-15 have b alone (5-15). One rectangle gives SIMPLEREGION, several
    // COMPLEXREGION, none NULLREGION. The merge cases require touching pieces to join into one
    // rectangle.
    const Case cases[] = {
        {"union", a.Union(b), {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}, COMPLEXREGION},
        {"intersection", a.Intersect(b), {{5, 5, 10, 10}}, SIMPLEREGION},
        {"difference", a.Subtract(b), {{0, 0, 10, 5}, {0, 5, 5, 10}}, COMPLEXREGION},
        {"exclusive or", a.Xor(b), {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}, COMPLEXREGION},
        {"side by side merge", a.Union(Region(RECT{10, 0, 20, 10})), {{0, 0, 20, 10}}, SIMPLEREGION},
        {"stacked merge", Region(RECT{0, 0, 10, 5}).Union(Region(RECT{0, 5, 10, 10})), {{0, 0, 10, 10}}, SIMPLEREGION},
        {"disjoint intersection", a.Intersect(Region(RECT{20, 20, 30, 30})), {}, NULLREGION},
        {"a hole",
         Region(RECT{0, 0, 30, 30}).Subtract(Region(RECT{10, 10, 20, 20})),
         {{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}},
         COMPLEXREGION},
        {"offset", b.Offset(-5, 2), {{0, 7, 10, 17}}, SIMPLEREGION},
        {"reversed corners", Region(RECT{10, 10, 0, 0}), {{0, 0, 10, 10}}, SIMPLEREGION},
        {"empty rectangle", Region(RECT{5, 5, 5, 10}), {}, NULLREGION},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.Rects(), c.rects) << c.what;
        EXPECT_EQ(c.result.Kind(), c.kind) << c.what;
    }
    // The two sets are reached by different routes, yet (a or b) without b holds the same pixels
    // as a without b.
    EXPECT_EQ(a.Union(b).Subtract(b), a.Subtract(b)) << "equal sets compare equal";
    EXPECT_EQ(a.Union(b).Bounds(), (RECT{0, 0, 15, 15}));
    EXPECT_TRUE(a.Contains(9, 9));
    EXPECT_FALSE(a.Contains(10, 9)) << "right and bottom lie outside";
    EXPECT_FALSE(a.Contains(9, 10));
}

TEST(RegionTest, HandleCallsCombineAndFailCleanly)
{
    const HRGN a = CreateRectRgn(0, 0, 10, 10);
    const HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into an existing region, so the destination has to be a real handle even
    // though it starts out empty.
    const HRGN out = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int kind;
        RECT box;
    };
    // RGN_COPY takes the first source alone, hence a's own box. RGN_DIFF also has a's box, but the
    // missing corner makes it complex.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},  {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}}, {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << "mode " << c.mode;
        RECT box{};
        EXPECT_EQ(GetRgnBox(out, &box), c.kind) << "mode " << c.mode;
        EXPECT_EQ(box, c.box) << "mode " << c.mode;
    }
    // The loop ended with RGN_COPY, so the exclusive or is built again for the hit tests.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_XOR), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(out, 7, 7)) << "the overlap is out of an exclusive or";
    EXPECT_TRUE(PtInRegion(out, 12, 7));
    // This moves a itself, to (100, 0)-(110, 10).
    EXPECT_EQ(OffsetRgn(a, 100, 0), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(a, 105, 5));

    SetLastError(0);
    EXPECT_EQ(CombineRgn(out, a, b, 9), ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
    EXPECT_EQ(CombineRgn(out, reinterpret_cast<HRGN>(brush), b, RGN_OR), ERROR) << "a brush is no region";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Deleting a system brush reports success but has no effect: the next call answers the same
    // handle.
    EXPECT_TRUE(DeleteObject(brush)) << "system-colour brushes stay";
    EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), brush);

    for (HRGN r : {a, b, out})
        EXPECT_TRUE(DeleteObject(r));
    RECT box{};
    // The loop deleted through copies of the handles, so a still holds its old value.
    EXPECT_EQ(GetRgnBox(a, &box), ERROR) << "a deleted region's handle is dead";
    EXPECT_FALSE(DeleteObject(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
