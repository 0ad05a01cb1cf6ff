// The data of the graph picture tests and the facts of their picture, worked out by hand: domain (0, 10)
// and range (-1, 1) over plot {65, 5, 465, 205} (40 px per x unit, 100 per y unit), a YCPlotter of ten
// samples (nine of 0.5, then 3.0) from x 0.5 in 0xFF0000 and one XYCPlotter point (2.5, -0.5) drawn as
// a filled square in 0x00FF00.
#pragma once

#include "graph/XYCPlotter.h"

#include <gtest/gtest.h>

#include <utility>

namespace graphtest {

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
    bool GetPoints(int, int& count, int& base, const float*& x, const float*& y, const COLORREF*& c, COLORREF& colour,
                   uint32_t& flags) override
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

// Checks the facts on the picture's pixels, read through at(x, y).
template <class At>
void ExpectPictureFacts(At at)
{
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
}

} // namespace graphtest
