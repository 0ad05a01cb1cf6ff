// Median, scaled median absolute deviation and least-squares line on small tables worked out by hand.
#include "analysis/Statistics.h"
#include "core/XKVT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The noise estimate's own selection must give the very bits of the composition it replaces, on the
// inputs that break selections: ties, all equal, signed zeros, sorted runs, infinities, the heap path.
TEST(MedianAbsoluteDeviationTest, AboutMedianIsTheCompositionBitForBit)
{
    const auto reference = [](const std::vector<float>& values) {
        std::vector<float> copy = values;
        return MedianAbsoluteDeviation(Median(copy), values);
    };
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); };
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::uniform_int_distribution<int> small(-3, 3);
    for (size_t n : {1u, 2u, 3u, 4u, 12u, 13u, 14u, 100u, 101u, 281u, 1024u, 1025u, 3001u}) {
        std::vector<std::pair<const char*, std::vector<float>>> inputs;
        std::vector<float> v(n);
        for (float& x : v)
            x = noise(random);
        inputs.emplace_back("noise", v);
        std::sort(v.begin(), v.end());
        inputs.emplace_back("sorted", v);
        std::reverse(v.begin(), v.end());
        inputs.emplace_back("reversed", v);
        for (float& x : v)
            x = static_cast<float>(small(random)) * 0.25f;
        inputs.emplace_back("ties", v);
        for (size_t i = 0; i < n; ++i)
            v[i] = i % 3 == 0 ? -0.0f : i % 3 == 1 ? 0.0f : 1.0f;
        inputs.emplace_back("signed zeros", v);
        inputs.emplace_back("all equal", std::vector<float>(n, 0.125f));
        for (size_t i = 0; i < n; ++i)
            v[i] = i % 5 == 0 ? INFINITY : i % 5 == 1 ? -INFINITY : noise(random);
        inputs.emplace_back("infinities", v);
        v[n / 2] = FloatNaN;
        inputs.emplace_back("NaN", v);
        for (const auto& [what, values] : inputs) {
            EXPECT_TRUE(same(MedianAbsoluteDeviationAboutMedian(values), reference(values))) << what << ", " << n;
        }
    }
    EXPECT_EQ(MedianAbsoluteDeviationAboutMedian({}), 0.0);
}

// Infinities that make the centre infinite: the samples equal to it then deviate by NaN (inf - inf), and
// a selection over NaN never narrowed its range. Every share of +inf from none to all, the exact halves
// included, its mirror with -inf, the rest finite, of the other sign, or with a NaN; each call must end
// (within the test's time limit) with the composition's value, or NaN where it gives NaN.
TEST(MedianAbsoluteDeviationTest, InfiniteMajoritiesEndAsTheComposition)
{
    const auto reference = [](const std::vector<float>& values) {
        std::vector<float> copy = values;
        return MedianAbsoluteDeviation(Median(copy), values);
    };
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); };
    std::mt19937 random(47);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    enum class Rest { Finite, OtherSign, FiniteWithNaN };
    for (size_t n : {13u, 14u, 100u, 101u, 281u, 1025u, 3001u}) {
        std::vector<size_t> counts;
        for (size_t percent = 0; percent <= 100; percent += 5)
            counts.push_back(n * percent / 100);
        for (size_t around = n / 2 - 1; around <= n / 2 + 2; ++around) // the halves and their neighbours
            counts.push_back(around);
        for (size_t count : counts) {
            for (float infinity : {INFINITY, -INFINITY}) {
                for (Rest rest : {Rest::Finite, Rest::OtherSign, Rest::FiniteWithNaN}) {
                    std::vector<float> v(n);
                    for (size_t i = 0; i < n; ++i)
                        v[i] = rest == Rest::OtherSign && i % 2 == 0 ? -infinity : noise(random);
                    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(count), infinity);
                    if (rest == Rest::FiniteWithNaN && count < n)
                        v[n - 1] = FloatNaN;
                    std::shuffle(v.begin(), v.end(), random);
                    EXPECT_TRUE(same(MedianAbsoluteDeviationAboutMedian(v), reference(v)))
                        << n << " values, " << count << " of them " << infinity << ", rest " << static_cast<int>(rest);
                }
            }
        }
    }
    // The cases of the hang: 51 +inf of 101 and 50 of 100 have an infinite centre; 50 of 101 a finite one.
    std::vector<float> odd(101, 0.25f);
    std::fill(odd.begin(), odd.begin() + 51, INFINITY);
    EXPECT_TRUE(std::isnan(MedianAbsoluteDeviationAboutMedian(odd)));
    odd[50] = 0.25f;
    EXPECT_TRUE(same(MedianAbsoluteDeviationAboutMedian(odd), reference(odd)));
    EXPECT_EQ(MedianAbsoluteDeviationAboutMedian(odd), 0.0) << "51 zero deviations of 101";
    std::vector<float> even(100, 0.25f);
    std::fill(even.begin(), even.begin() + 50, INFINITY);
    EXPECT_TRUE(std::isnan(MedianAbsoluteDeviationAboutMedian(even)));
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
