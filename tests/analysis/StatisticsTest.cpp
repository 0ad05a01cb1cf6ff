// Median, scaled median absolute deviation and least-squares line on small tables worked out by hand.
#include "analysis/Statistics.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace {

const float FloatNaN = std::numeric_limits<float>::quiet_NaN();

struct MedianCase {
    const char* label;
    std::vector<float> values;
    double expected; // NaN: the result must be NaN
};

void PrintTo(const MedianCase& c, std::ostream* os) { *os << c.label; }

class MedianTest : public testing::TestWithParam<MedianCase> {};

TEST_P(MedianTest, MatchesHandValue)
{
    std::vector<float> values = GetParam().values;
    const double median = Median(values);
    if (std::isnan(GetParam().expected))
        EXPECT_TRUE(std::isnan(median)) << median;
    else
        EXPECT_DOUBLE_EQ(median, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, MedianTest,
                         testing::Values(MedianCase{"EvenCountMeanOfMiddlePair", {3, 1, 2, 4}, 2.5},
                                         MedianCase{"Single", {5}, 5.0},
                                         MedianCase{"Empty", {}, 0.0},
                                         MedianCase{"OddCount", {9, -4, 7, 3, 8}, 7.0},
                                         // The lower middle value is a duplicate of the upper one.
                                         MedianCase{"EvenWithTies", {5, 2, 1, 2}, 2.0},
                                         MedianCase{"TwoValues", {-1.5f, 4}, 1.25},
                                         MedianCase{"Infinities", {-INFINITY, 1, INFINITY}, 1.0},
                                         MedianCase{"NaNGivesNaN", {1, FloatNaN, 3}, std::nan("")}),
                         [](const auto& info) { return std::string(info.param.label); });

// The even case needs the element a full sort puts just below the middle, which the partial ordering
// leaves anywhere in the lower half.
TEST(MedianTest, AgreesWithFullSortOnShuffledInput)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-50, 50);
    for (size_t n : {2u, 6u, 31u, 64u, 101u}) {
        std::vector<float> values(n);
        for (float& v : values)
            v = static_cast<float>(value(random));
        std::vector<float> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const double expected = n % 2 != 0 ? sorted[n / 2] : (double{sorted[n / 2 - 1]} + sorted[n / 2]) / 2.0;
        EXPECT_DOUBLE_EQ(Median(values), expected) << n << " values";
    }
}

TEST(MedianAbsoluteDeviationTest, HandValues)
{
    const std::vector<float> values = {1, 2, 3};
    // |x - 2| = {1, 0, 1}: median 1.
    EXPECT_DOUBLE_EQ(MedianAbsoluteDeviation(2.0, values), 1.4826);
    // About 0 the deviations are the values themselves: median 2.
    EXPECT_DOUBLE_EQ(MedianAbsoluteDeviation(0.0, values), 2 * 1.4826);
    // Deviations {4, 1, 0, 3}: median (1 + 3) / 2.
    EXPECT_DOUBLE_EQ(MedianAbsoluteDeviation(5.0, std::vector<float>{1, 4, 5, 8}), 2 * 1.4826);
    EXPECT_EQ(MedianAbsoluteDeviation(2.0, {}), 0.0);
    EXPECT_TRUE(std::isnan(MedianAbsoluteDeviation(2.0, std::vector<float>{1, FloatNaN, 3})));
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3})) << "input reordered";
}

TEST(LinearFitTest, PerfectLines)
{
    const std::vector<float> x = {0, 1, 2, 3, 4};
    const std::vector<float> rising = {3, 5, 7, 9, 11};
    const LinearFitResult up = LinearFit(x, rising);
    EXPECT_DOUBLE_EQ(up.intercept, 3.0);
    EXPECT_DOUBLE_EQ(up.slope, 2.0);
    EXPECT_DOUBLE_EQ(up.correlation, 1.0);

    const std::vector<float> falling = {1, 0.5f, 0, -0.5f, -1};
    const LinearFitResult down = LinearFit(x, falling);
    EXPECT_DOUBLE_EQ(down.intercept, 1.0);
    EXPECT_DOUBLE_EQ(down.slope, -0.5);
    EXPECT_DOUBLE_EQ(down.correlation, 1.0) << "the correlation is a magnitude";
}

TEST(LinearFitTest, ScatteredPoints)
{
    // Means 1 and 1; Sxy = 4 - 3 = 1, Sxx = 5 - 3 = 2, Syy = 5 - 3 = 2.
    const LinearFitResult fit = LinearFit(std::vector<float>{0, 1, 2}, std::vector<float>{0, 2, 1});
    EXPECT_DOUBLE_EQ(fit.slope, 0.5);
    EXPECT_DOUBLE_EQ(fit.intercept, 0.5);
    EXPECT_DOUBLE_EQ(fit.correlation, 0.5);
}

TEST(LinearFitTest, DegenerateInput)
{
    const LinearFitResult flat = LinearFit(std::vector<float>{0, 1, 2}, std::vector<float>{4, 4, 4});
    EXPECT_DOUBLE_EQ(flat.slope, 0.0);
    EXPECT_DOUBLE_EQ(flat.intercept, 4.0);
    EXPECT_TRUE(std::isnan(flat.correlation)) << "0 / 0";

    EXPECT_FALSE(std::isfinite(LinearFit(std::vector<float>{2, 2}, std::vector<float>{1, 3}).slope));
    EXPECT_FALSE(std::isfinite(LinearFit({}, {}).slope));

    const LinearFitResult gap = LinearFit(std::vector<float>{0, 1, 2}, std::vector<float>{0, FloatNaN, 2});
    EXPECT_TRUE(std::isnan(gap.slope));
    EXPECT_TRUE(std::isnan(gap.intercept));
}

TEST(LinearFitTest, LengthMismatchIsRefused)
{
    try {
        LinearFit(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1});
        FAIL() << "no exception";
    } catch (const XKVT& e) {
        EXPECT_STREQ(e.what(), "LinearFit: 3 x values but 2 y values");
    }
}

} // namespace
