// Classifier limits: defaults and the exact field-by-field comparison.
#include "analysis/ClassifierLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

namespace {

// Checks that ClassifierLimits starts with both accept-all flags set and ranges from 0 to 1, and
// that Differ notices a change in any single field. Each entry of Changes alters one field of a
// default record, and the parameterised test compares the result with an untouched default record
// in both directions. A last test covers the opposite case, equal records that are not the
// defaults.
ClassifierLimits Defaults()
{
    ClassifierLimits l;
    l.SetDefaults();
    return l;
}

TEST(ClassifierLimits, DefaultsAcceptAllWithUnitRanges)
{
    const ClassifierLimits l = Defaults();
    EXPECT_TRUE(l.acceptAllActivityNoise);
    EXPECT_TRUE(l.acceptAllFormFactorRR);
    for (double min : {l.activityMin, l.noiseMin, l.formFactorMin, l.rrMin})
        EXPECT_EQ(min, 0.0);
    for (double max : {l.activityMax, l.noiseMax, l.formFactorMax, l.rrMax})
        EXPECT_EQ(max, 1.0);
}

struct FieldChange {
    const char* label;
    // Edits the record in place. It is applied to a fresh default record, so changes never add up
    // between cases.
    std::function<void(ClassifierLimits&)> change;
};

// GoogleTest finds this by argument-dependent lookup and prints the label when a case fails, in
// place of the object's raw bytes.
void PrintTo(const FieldChange& c, std::ostream* os) { *os << c.label; }

// The smallest possible change of each field.
double Up(double v) { return std::nextafter(v, 2.0); }

// Up moves a minimum from 0 to the smallest positive double and a maximum from 1 to 1 + 2^-52, so
// a comparison with any practical tolerance would fail here. A new field in the record needs its
// own entry, or Differ could skip it unnoticed.
const FieldChange Changes[] = {
    {"acceptAllActivityNoise", [](ClassifierLimits& l) { l.acceptAllActivityNoise = false; }},
    {"activityMin", [](ClassifierLimits& l) { l.activityMin = Up(l.activityMin); }},
    {"activityMax", [](ClassifierLimits& l) { l.activityMax = Up(l.activityMax); }},
    {"noiseMin", [](ClassifierLimits& l) { l.noiseMin = Up(l.noiseMin); }},
    {"noiseMax", [](ClassifierLimits& l) { l.noiseMax = Up(l.noiseMax); }},
    {"acceptAllFormFactorRR", [](ClassifierLimits& l) { l.acceptAllFormFactorRR = false; }},
    {"formFactorMin", [](ClassifierLimits& l) { l.formFactorMin = Up(l.formFactorMin); }},
    {"formFactorMax", [](ClassifierLimits& l) { l.formFactorMax = Up(l.formFactorMax); }},
    {"rrMin", [](ClassifierLimits& l) { l.rrMin = Up(l.rrMin); }},
    {"rrMax", [](ClassifierLimits& l) { l.rrMax = Up(l.rrMax); }},
};

class ClassifierLimitsDifferTest : public testing::TestWithParam<FieldChange> {};

TEST_P(ClassifierLimitsDifferTest, AnyChangeOfOneFieldDiffers)
{
    ClassifierLimits changed = Defaults();
    GetParam().change(changed);
    EXPECT_TRUE(ClassifierLimits::Differ(changed, Defaults()));
    EXPECT_TRUE(ClassifierLimits::Differ(Defaults(), changed));
}

// The labels become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EachField, ClassifierLimitsDifferTest, testing::ValuesIn(Changes),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ClassifierLimits, EqualRecordsDoNotDiffer)
{
    ClassifierLimits a = Defaults();
    // Moves one range and one flag off their defaults before copying, so equality is shown for
    // changed values too.
    a.rrMin = 0.25;
    a.acceptAllFormFactorRR = false;
    const ClassifierLimits b = a;
    EXPECT_FALSE(ClassifierLimits::Differ(a, b));
}

} // namespace
