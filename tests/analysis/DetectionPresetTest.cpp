// Preset comparison within the tolerance and the ST offset taken from a built-in preset.
#include "analysis/DetectionPreset.h"
#include "analysis/SpeciesPresets.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace {

// Checks how presets compare and how ApplyStOffset works, using the built-in Human preset as the
// starting point. Durations are compared within a tolerance, while the name, rodent flag and
// alignment must be equal and the reserved field is ignored. The duration tests run once per field
// through a member pointer, so one body covers all six. Tests change copies, as this function
// returns a reference to the shared preset.
const DetectionPreset& Human() { return *SpeciesPresets::Find(L"Human"); }

struct DurationField {
    const char* label;
    // Member pointer that lets the shared test body reach its field as p.*field.
    double DetectionPreset::*field;
};

void PrintTo(const DurationField& c, std::ostream* os) { *os << c.label; }

// A duration missing from this table would have its tolerance and NaN handling untested.
constexpr DurationField Durations[] = {
    {"qrsWidth", &DetectionPreset::qrsWidth},           {"minRRInterval", &DetectionPreset::minRRInterval},
    {"maxPRPlusPreP", &DetectionPreset::maxPRPlusPreP}, {"maxRT", &DetectionPreset::maxRT},
    {"prePBaseline", &DetectionPreset::prePBaseline},   {"stHeightOffset", &DetectionPreset::stHeightOffset},
};

class PresetDurationTest : public testing::TestWithParam<DurationField> {};

TEST_P(PresetDurationTest, DifferenceBelowTheToleranceStillMatches)
{
    // Together with the 1e-6 of the next test this pins the tolerance between 1e-8 and 1e-6 s.
    // Both signs are tried because a difference taken without its absolute value would accept any
    // negative one.
    for (double delta : {1e-8, -1e-8}) {
        DetectionPreset p = Human();
        p.*GetParam().field += delta;
        EXPECT_TRUE(p == Human()) << delta;
        EXPECT_TRUE(Human() == p) << delta;
    }
}

TEST_P(PresetDurationTest, DifferenceAboveTheToleranceDoesNotMatch)
{
    for (double delta : {1e-6, -1e-6}) {
        DetectionPreset p = Human();
        p.*GetParam().field += delta;
        EXPECT_FALSE(p == Human()) << delta;
        EXPECT_TRUE(p != Human()) << delta;
    }
}

TEST_P(PresetDurationTest, NotANumberNeverMatches)
{
    DetectionPreset p = Human();
    p.*GetParam().field = std::numeric_limits<double>::quiet_NaN();
    // A preset with NaN does not even equal itself. This holds if equality asks for a difference
    // within the tolerance; asking whether it exceeds the tolerance would let NaN through as a
    // match.
    EXPECT_FALSE(p == p);
}

INSTANTIATE_TEST_SUITE_P(EachDuration, PresetDurationTest, testing::ValuesIn(Durations),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DetectionPresetEquality, NameRodentFlagAndAlignmentMustBeEqual)
{
    DetectionPreset renamed = Human();
    // Differs in case alone, so names are compared case-sensitively.
    renamed.name = L"human";
    EXPECT_FALSE(renamed == Human());

    DetectionPreset rodent = Human();
    rodent.rodentTWave = true;
    EXPECT_FALSE(rodent == Human());

    DetectionPreset minimum = Human();
    minimum.alignment = Alignment::QrsMinimum;
    EXPECT_FALSE(minimum == Human());
}

TEST(DetectionPresetEquality, ReservedIsIgnored)
{
    DetectionPreset p = Human();
    p.reserved = 12345;
    EXPECT_TRUE(p == Human());
}

TEST(DetectionPresetEquality, EachBuiltInPresetMatchesOnlyItself)
{
    // Compares every ordered pair, which shows that no two built-in presets are close enough to be
    // confused.
    for (int32_t i = 0; i < SpeciesPresets::Count; ++i)
        for (int32_t j = 0; j < SpeciesPresets::Count; ++j)
            EXPECT_EQ(*SpeciesPresets::Get(i) == *SpeciesPresets::Get(j), i == j) << i << " " << j;
}

TEST(DetectionPresetApplyStOffset, KnownNameTakesThatPresetsOffset)
{
    struct Case {
        const wchar_t* name;
        double expected;
    };
    for (const Case& c : {Case{L"Human", 0.12}, Case{L"Rat", 0.012}, Case{L"Dog (large)", 0.09}}) {
        DetectionPreset p = Human(); // every other value is left as it is
        p.name = c.name;
        // 0.5 is none of the expected offsets, so a call that does nothing is noticed. The changed
        // QRS width must survive, since just the offset is taken from the named preset.
        p.stHeightOffset = 0.5;
        p.qrsWidth = 0.07;
        p.ApplyStOffset();
        EXPECT_EQ(p.stHeightOffset, c.expected);
        EXPECT_EQ(p.qrsWidth, 0.07);
    }
}

TEST(DetectionPresetApplyStOffset, UnknownNameLeavesTheOffset)
{
    // The lookup is by exact name, so the lower-case form counts as unknown, as does an empty
    // name.
    for (const wchar_t* name : {L"My preset", L"human", L""}) {
        DetectionPreset p = Human();
        p.name = name;
        p.stHeightOffset = 0.5;
        p.ApplyStOffset();
        EXPECT_EQ(p.stHeightOffset, 0.5);
    }
}

} // namespace
