// The built-in species presets: their values, order and lookup.
#include "analysis/SpeciesPresets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Alignment and the reserved field have no column here because they are the same for every preset;
// the test checks them against constants.
struct PresetCase {
    const wchar_t* name;
    double qrsWidth;
    double minRRInterval;
    double maxPRPlusPreP;
    double maxRT;
    double prePBaseline;
    bool rodentTWave;
    double stHeightOffset;
};

// In the order of the dialog's list.
constexpr PresetCase Expected[] = {
    {L"Dog (large)", 0.06, 0.18, 0.2, 0.35, 0.05, false, 0.09},
    {L"Dog (small)", 0.04, 0.15, 0.15, 0.25, 0.05, false, 0.06},
    {L"Guinea pig", 0.035, 0.15, 0.1, 0.2, 0.02, false, 0.05},
    {L"Human", 0.08, 0.3, 0.36, 0.4, 0.12, false, 0.12},
    {L"Mouse", 0.01, 0.06, 0.06, 0.04, 0.01, true, 0.01},
    {L"Pig", 0.04, 0.2, 0.19, 0.4, 0.05, false, 0.06},
    {L"Rabbit", 0.035, 0.1, 0.12, 0.22, 0.02, false, 0.05},
    {L"Rat", 0.012, 0.1, 0.08, 0.09, 0.01, true, 0.012},
};

// Converted to a standard string so that the comparison is by characters and not by pointers.
std::wstring Text(const KVT::String& s) { return s.c_str(); }

// The parameter is an index used both for the table above and for SpeciesPresets::Get, so the two
// must keep the same order.
class SpeciesPresetTest : public testing::TestWithParam<int> {};

TEST_P(SpeciesPresetTest, HoldsItsValuesAtItsIndex)
{
    const PresetCase& e = Expected[GetParam()];
    const DetectionPreset* p = SpeciesPresets::Get(GetParam());
    // Stops the test here, as the checks below dereference the pointer.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(p->name), e.name);
    // The values are the literals themselves, not values within the comparison tolerance.
    EXPECT_EQ(p->qrsWidth, e.qrsWidth);
    EXPECT_EQ(p->minRRInterval, e.minRRInterval);
    EXPECT_EQ(p->maxPRPlusPreP, e.maxPRPlusPreP);
    EXPECT_EQ(p->maxRT, e.maxRT);
    EXPECT_EQ(p->prePBaseline, e.prePBaseline);
    EXPECT_EQ(p->rodentTWave, e.rodentTWave);
    EXPECT_EQ(p->stHeightOffset, e.stHeightOffset);
    EXPECT_EQ(p->alignment, Alignment::QrsMaximum);
    EXPECT_EQ(p->reserved, 0);
}

TEST_P(SpeciesPresetTest, IsFoundByItsExactName)
{
    const PresetCase& e = Expected[GetParam()];
    // Compares addresses: lookup by name must return the same object as lookup by index, not an
    // equal copy.
    EXPECT_EQ(SpeciesPresets::Find(KVT::String(e.name)), SpeciesPresets::Get(GetParam()));
}

// Range leaves out its end, so the indices run from 0 to Count - 1. Expected needs a row for each
// of them.
INSTANTIATE_TEST_SUITE_P(AllEight, SpeciesPresetTest, testing::Range(0, SpeciesPresets::Count));

TEST(SpeciesPresets, IndicesOutsideTheListGiveNothing)
{
    EXPECT_EQ(SpeciesPresets::Get(-1), nullptr);
    EXPECT_EQ(SpeciesPresets::Get(SpeciesPresets::Count), nullptr);
}

TEST(SpeciesPresets, NamesMatchOnlyExactly)
{
    // Covers different case, a blank after or before the name, the shared beginning of two names,
    // an unlisted name and an empty one.
    for (const wchar_t* name : {L"human", L"HUMAN", L"Human ", L" Human", L"Dog", L"Custom", L""})
        EXPECT_EQ(SpeciesPresets::Find(KVT::String(name)), nullptr) << name;
}

} // namespace
