// Analysis settings: defaults, copying and the check of records that come from outside.
#include "analysis/AnalysisSettings.h"
#include "analysis/SpeciesPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Checks how an analysis settings record is filled, reset, copied and validated. Tests that need a
// filled record take a fresh one from Defaults(), so a change made in one test cannot reach
// another. The validation part is table-driven: a case holds a change and the fault expected from
// it, and a single parameterised test applies the change to the defaults and compares what
// Validate() returns. The defaults must therefore pass Validate() themselves, otherwise a case
// could report a fault that its change did not cause.
AnalysisSettings Defaults()
{
    AnalysisSettings s;
    s.SetDefaults();
    return s;
}

// Copies the characters into a std::wstring, so that EXPECT_EQ compares the text with a wide
// literal by content, not by pointer.
std::wstring Text(const KVT::String& s) { return s.c_str(); }

TEST(AnalysisSettings, EmptyRecordHasNoPresetNameAndNoColumnOrder)
{
    // SetDefaults() is deliberately not called here: the record is looked at as its constructor
    // leaves it. The other fields are not read, so the test promises nothing about their values
    // before SetDefaults().
    const AnalysisSettings s;
    EXPECT_TRUE(s.preset.name.IsEmpty());
    EXPECT_TRUE(s.tableOptions.columnOrder.empty());
}

TEST(AnalysisSettings, DefaultsUseTheHumanPresetAndItsWindowForTheAveragingRanges)
{
    const AnalysisSettings s = Defaults();
    EXPECT_EQ(s.channel, 0);
    EXPECT_TRUE(s.wholeChannel);

    EXPECT_EQ(Text(s.preset.name), L"Human");
    EXPECT_EQ(s.preset.qrsWidth, 0.08);
    EXPECT_EQ(s.preset.minRRInterval, 0.3);
    // The pre-P baseline is included in this value: 0.36 s less the 0.12 s baseline leaves a
    // maximum PR of 0.24 s. Validate() is tested on that difference, so changing either number
    // moves the maximum PR as well.
    EXPECT_EQ(s.preset.maxPRPlusPreP, 0.36);
    EXPECT_EQ(s.preset.maxRT, 0.4);
    EXPECT_EQ(s.preset.prePBaseline, 0.12);
    EXPECT_FALSE(s.preset.rodentTWave);
    EXPECT_EQ(s.preset.stHeightOffset, 0.12);
    EXPECT_EQ(s.preset.alignment, Alignment::QrsMaximum);

    EXPECT_TRUE(s.limits.acceptAllActivityNoise);
    EXPECT_TRUE(s.limits.acceptAllFormFactorRR);
    EXPECT_EQ(s.limits.rrMax, 1.0);

    EXPECT_EQ(s.averagingBeats, 4);
    EXPECT_EQ(s.averagingTime, 10.0);
    EXPECT_EQ(s.averagingMode, AveragingMode::ByBeats);
    EXPECT_EQ(s.qtcFormula, QTcFormula::Bazett);
    EXPECT_FALSE(s.keepAveragingRanges);
    // The x range follows from the preset: it starts at minus maxPRPlusPreP (-0.36) and ends at
    // maxRT (0.4). A change to either default of the preset has to be matched here.
    EXPECT_EQ(s.averagingXMin, -0.36);
    EXPECT_EQ(s.averagingXMax, 0.4);
    EXPECT_EQ(s.averagingYMin, -1.0);
    EXPECT_EQ(s.averagingYMax, 2.0);

    EXPECT_TRUE(s.tableOptions.columnVisible[0]);
    EXPECT_TRUE(s.tableOptions.columnVisible[18]);
    EXPECT_EQ(s.tableOptions.intervalUnits, 0);
    EXPECT_EQ(s.tableOptions.significantFigures, 4);
    EXPECT_TRUE(s.tableOptions.showSummary);
    EXPECT_EQ(s.tableOptions.columnOrder.size(), static_cast<size_t>(ParameterKindCount));
}

TEST(AnalysisSettings, SetDefaultsResetsAChangedRecordButKeepsReserved)
{
    AnalysisSettings s = Defaults();
    s.channel = 3;
    s.wholeChannel = false;
    s.preset = *SpeciesPresets::Find(L"Mouse");
    s.preset.alignment = Alignment::QrsMinimum;
    // Set after the whole preset was replaced above, since that assignment could otherwise
    // overwrite the 77 that the test looks for later.
    s.preset.reserved = 77;
    s.limits.acceptAllFormFactorRR = false;
    s.averagingMode = AveragingMode::ByBlock;
    s.qtcFormula = QTcFormula::Framingham;
    s.keepAveragingRanges = true;
    s.averagingXMin = -5.0;
    s.tableOptions.significantFigures = 8;
    s.tableOptions.columnOrder.clear();

    s.SetDefaults();
    const AnalysisSettings d = Defaults();
    EXPECT_EQ(s.channel, 0);
    EXPECT_TRUE(s.wholeChannel);
    // s.preset still has 77 in reserved at this point and d was never given that value, so the
    // line holds only if the comparison disregards reserved. That is why reserved gets its own
    // check next.
    EXPECT_TRUE(s.preset == d.preset); // name and values of "Human", alignment back to QRS maximum
    EXPECT_EQ(s.preset.reserved, 77);
    EXPECT_FALSE(ClassifierLimits::Differ(s.limits, d.limits));
    EXPECT_EQ(s.averagingMode, AveragingMode::ByBeats);
    EXPECT_EQ(s.qtcFormula, QTcFormula::Bazett);
    EXPECT_FALSE(s.keepAveragingRanges);
    EXPECT_EQ(s.averagingXMin, -0.36);
    EXPECT_FALSE(TableViewOptions::Differ(s.tableOptions, d.tableOptions));
    // Compared on its own, so that refilling the cleared list is proved whatever Differ() takes
    // into account.
    EXPECT_EQ(s.tableOptions.columnOrder, d.tableOptions.columnOrder);
}

TEST(AnalysisSettings, CopiesCarryThePresetNameAndTheColumnOrder)
{
    AnalysisSettings source = Defaults();
    source.preset.name = L"My dog";
    // Two entries instead of the full default list, so a copy that kept or merged an earlier order
    // would show up as a different length or content.
    source.tableOptions.columnOrder = {ParameterKind::Edited, ParameterKind::QTc};
    source.tableOptions.columnVisible[1] = false;

    const AnalysisSettings constructed(source);
    AnalysisSettings assigned;
    assigned = source;
    source.preset.name = L"changed"; // copies do not share the text
    // The cast gives both list elements the type const AnalysisSettings*; with two different
    // pointer types the initializer list could not be deduced.
    for (const AnalysisSettings* copy : {&constructed, static_cast<const AnalysisSettings*>(&assigned)}) {
        EXPECT_EQ(Text(copy->preset.name), L"My dog");
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // comma inside the braces.
        EXPECT_EQ(copy->tableOptions.columnOrder, (std::vector{ParameterKind::Edited, ParameterKind::QTc}));
        EXPECT_FALSE(copy->tableOptions.columnVisible[1]);
    }
}

// --- Validate ---------------------------------------------------------------------------------------------

TEST(AnalysisSettingsValidate, AcceptsTheDefaults) { EXPECT_EQ(Defaults().Validate(), SettingsFault::None); }

class BuiltInPresetValidateTest : public testing::TestWithParam<int> {};

TEST_P(BuiltInPresetValidateTest, AcceptsEveryPresetInEitherAlignment)
{
    AnalysisSettings s = Defaults();
    // Replaces the whole preset, so the rules that relate its durations to each other are tested
    // with the values of that species. The result of Get() is dereferenced directly, so the index
    // must be a valid one.
    s.preset = *SpeciesPresets::Get(GetParam());
    EXPECT_EQ(s.Validate(), SettingsFault::None);
    s.preset.alignment = Alignment::QrsMinimum;
    EXPECT_EQ(s.Validate(), SettingsFault::None);
}

// testing::Range excludes its end, so the indexes run from 0 to Count - 1 and a preset added to
// the count is tested without a change here.
INSTANTIATE_TEST_SUITE_P(AllEight, BuiltInPresetValidateTest, testing::Range(0, SpeciesPresets::Count));

// Sums as the settings dialog stores them: both edits in milliseconds, each divided by 1000.
double StoredSum(double maxPRms, double prePms) { return maxPRms / 1000.0 + prePms / 1000.0; }

// Ordered comparisons with NaN are false, so a check written as "reject if below or above" would
// let it through. The NaN cases below guard against that form.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

struct ValidateCase {
    const char* label;
    std::function<void(AnalysisSettings&)> change; // applied to the defaults
    // Validate() returns a single fault. Where a change breaks more than one rule, this value also
    // fixes which of them is reported.
    SettingsFault expected;
};

// GoogleTest finds this overload through the namespace of ValidateCase and prints the label in
// messages, in place of the raw bytes of the struct.
void PrintTo(const ValidateCase& c, std::ostream* os) { *os << c.label; }

const ValidateCase Cases[] = {
    // Values at the edges of what the dialog accepts.
    {"QrsWidthSmallest", [](AnalysisSettings& s) { s.preset.qrsWidth = 1.3e-5; }, SettingsFault::None},
    {"QrsWidthJustBelowRT",
     [](AnalysisSettings& s) {
         s.preset.maxRT = 0.2;
         // The largest double below 0.2, which shows that the width must be strictly less than
         // maxRT but needs no margin.
         s.preset.qrsWidth = std::nextafter(0.2, 0.0);
     },
     SettingsFault::None},
    {"LongestDurations",
     [](AnalysisSettings& s) {
         // 99 and not 100, because the width must stay below maxRT, which is itself at its upper
         // bound of 100 s. The maximum PR is also at its bound: 200 - 100 = 100 s.
         s.preset.qrsWidth = 99.0;
         s.preset.maxRT = 100.0;
         s.preset.prePBaseline = 100.0;
         s.preset.maxPRPlusPreP = 200.0;
         // The minimum RR interval has no 100 s limit; it only has to be finite and not negative.
         // The division by 1000 gives the largest finite number of milliseconds, expressed in
         // seconds.
         s.preset.minRRInterval = std::numeric_limits<double>::max() / 1000.0;
         s.preset.stHeightOffset = 100.0;
     },
     SettingsFault::None},
    {"MaxPRZero", [](AnalysisSettings& s) { s.preset.maxPRPlusPreP = s.preset.prePBaseline; }, SettingsFault::None},
    // Maximum PR 100000 ms with pre-P 28000.3 ms: the stored sum minus pre-P lies just above 100 s.
    {"MaxPRLargestAsStored",
     [](AnalysisSettings& s) {
         // Uses the same division as StoredSum(), so the baseline has exactly the rounding it had
         // when it went into the sum. The upper bound on maximum PR must allow for this rounding,
         // yet MaxPRAbove100s shows that an excess of 1 ms is still refused.
         s.preset.prePBaseline = 28000.3 / 1000.0;
         s.preset.maxPRPlusPreP = StoredSum(100000.0, 28000.3);
     },
     SettingsFault::None},
    {"NoPrePBaseline",
     [](AnalysisSettings& s) {
         // Zero baseline, zero minimum RR and an ST offset of -100 s are inclusive lower bounds.
         // The maximum PR becomes 0.36 - 0 = 0.36 s, so no other rule is touched.
         s.preset.prePBaseline = 0.0;
         s.preset.minRRInterval = 0.0;
         s.preset.stHeightOffset = -100.0;
     },
     SettingsFault::None},
    {"AveragingTimeZeroWhenByBeats", [](AnalysisSettings& s) { s.averagingTime = 0.0; }, SettingsFault::None},
    {"AveragingBeatsLargest", [](AnalysisSettings& s) { s.averagingBeats = 2147483647; }, SettingsFault::None},
    {"ByBlock", [](AnalysisSettings& s) { s.averagingMode = AveragingMode::ByBlock; }, SettingsFault::None},
    {"SignificantFiguresOne", [](AnalysisSettings& s) { s.tableOptions.significantFigures = 1; }, SettingsFault::None},
    {"SignificantFiguresEight", [](AnalysisSettings& s) { s.tableOptions.significantFigures = 8; },
     SettingsFault::None},
    {"UnknownQTcFormula", [](AnalysisSettings& s) { s.qtcFormula = static_cast<QTcFormula>(9); }, SettingsFault::None},
    {"ObservedLimitRange",
     [](AnalysisSettings& s) {
         s.limits.formFactorMin = -3.4028235e38 * 0.9;
         // About 3.57e38, which is beyond the range of a float but finite as a double. Narrowing
         // the limits to float before the check would turn it into infinity and refuse the record.
         s.limits.formFactorMax = 3.4028235e38 * 1.05;
     },
     SettingsFault::None},

    // Each bound crossed.
    {"QrsWidthZero", [](AnalysisSettings& s) { s.preset.qrsWidth = 0.0; }, SettingsFault::QrsWidth},
    {"QrsWidthBelowSmallest", [](AnalysisSettings& s) { s.preset.qrsWidth = std::nextafter(1.3e-5, 0.0); },
     SettingsFault::QrsWidth},
    {"QrsWidthAbove100s",
     [](AnalysisSettings& s) {
         // The width is now also above maxRT and maxPRPlusPreP, so the expected fault shows that
         // the width's own range is reported ahead of its relation to the other durations.
         s.preset.qrsWidth = std::nextafter(100.0, 200.0);
         s.preset.maxRT = 100.0;
     },
     SettingsFault::QrsWidth},
    {"QrsWidthNaN", [](AnalysisSettings& s) { s.preset.qrsWidth = NaN; }, SettingsFault::QrsWidth},
    {"MinRRNegative", [](AnalysisSettings& s) { s.preset.minRRInterval = -1e-9; }, SettingsFault::MinRRInterval},
    {"MinRRInfinite", [](AnalysisSettings& s) { s.preset.minRRInterval = Inf; }, SettingsFault::MinRRInterval},
    {"PrePNegative", [](AnalysisSettings& s) { s.preset.prePBaseline = -1e-9; }, SettingsFault::PrePBaseline},
    {"PrePAbove100s",
     [](AnalysisSettings& s) {
         s.preset.prePBaseline = 100.001;
         // Keeps the maximum PR in range (150 - 100.001 = 49.999 s). With the default 0.36 the
         // difference would be negative and a second rule would be broken.
         s.preset.maxPRPlusPreP = 150.0;
     },
     SettingsFault::PrePBaseline},
    {"MaxPRNegative", [](AnalysisSettings& s) { s.preset.maxPRPlusPreP = std::nextafter(0.12, 0.0); },
     SettingsFault::MaxPR},
    {"MaxPRAbove100s", [](AnalysisSettings& s) { s.preset.maxPRPlusPreP = StoredSum(100001.0, 120.0); },
     SettingsFault::MaxPR},
    {"MaxPRNaN", [](AnalysisSettings& s) { s.preset.maxPRPlusPreP = NaN; }, SettingsFault::MaxPR},
    {"MaxRTNegative", [](AnalysisSettings& s) { s.preset.maxRT = -0.4; }, SettingsFault::MaxRT},
    {"MaxRTAbove100s", [](AnalysisSettings& s) { s.preset.maxRT = 100.001; }, SettingsFault::MaxRT},
    {"StOffsetBelow", [](AnalysisSettings& s) { s.preset.stHeightOffset = -100.001; }, SettingsFault::StHeightOffset},
    {"StOffsetAbove", [](AnalysisSettings& s) { s.preset.stHeightOffset = 100.001; }, SettingsFault::StHeightOffset},
    {"StOffsetNaN", [](AnalysisSettings& s) { s.preset.stHeightOffset = NaN; }, SettingsFault::StHeightOffset},
    {"AlignmentTwo", [](AnalysisSettings& s) { s.preset.alignment = static_cast<Alignment>(2); },
     SettingsFault::Alignment},
    {"AlignmentNegative", [](AnalysisSettings& s) { s.preset.alignment = static_cast<Alignment>(-1); },
     SettingsFault::Alignment},
    {"QrsWidthEqualsRT", [](AnalysisSettings& s) { s.preset.maxRT = s.preset.qrsWidth; },
     SettingsFault::QrsWidthNotBelowMaxRT},
    {"QrsWidthEqualsPRPlusPreP",
     [](AnalysisSettings& s) {
         // Without a baseline the maximum PR equals the QRS width, 0.08 s, which is valid, so only
         // the strict "below" rule fails. With the default 0.12 the difference would be -0.04 s
         // and the maximum PR would be at fault too.
         s.preset.prePBaseline = 0.0;
         s.preset.maxPRPlusPreP = s.preset.qrsWidth;
     },
     SettingsFault::QrsWidthNotBelowMaxPRPlusPreP},
    {"LimitNaN", [](AnalysisSettings& s) { s.limits.noiseMax = NaN; }, SettingsFault::ClassifierLimits},
    {"LimitInfinite", [](AnalysisSettings& s) { s.limits.rrMin = -Inf; }, SettingsFault::ClassifierLimits},
    {"AveragingBeatsZero", [](AnalysisSettings& s) { s.averagingBeats = 0; }, SettingsFault::AveragingBeats},
    {"AveragingBeatsNegative", [](AnalysisSettings& s) { s.averagingBeats = -4; }, SettingsFault::AveragingBeats},
    {"AveragingTimeZeroWhenByTime",
     [](AnalysisSettings& s) {
         // Zero time is refused only in this mode; AveragingTimeZeroWhenByBeats accepts it.
         // Infinite and NaN times are refused even under the default ByBeats mode, as the next two
         // cases show.
         s.averagingMode = AveragingMode::ByTime;
         s.averagingTime = 0.0;
     },
     SettingsFault::AveragingTime},
    {"AveragingTimeInfinite", [](AnalysisSettings& s) { s.averagingTime = Inf; }, SettingsFault::AveragingTime},
    {"AveragingTimeNaN", [](AnalysisSettings& s) { s.averagingTime = NaN; }, SettingsFault::AveragingTime},
    {"AveragingModeThree", [](AnalysisSettings& s) { s.averagingMode = static_cast<AveragingMode>(3); },
     SettingsFault::AveragingMode},
    {"AveragingModeNegative", [](AnalysisSettings& s) { s.averagingMode = static_cast<AveragingMode>(-1); },
     SettingsFault::AveragingMode},
    {"AveragingRangeNaN", [](AnalysisSettings& s) { s.averagingYMax = NaN; }, SettingsFault::AveragingRanges},
    {"AveragingRangeInfinite", [](AnalysisSettings& s) { s.averagingXMin = -Inf; }, SettingsFault::AveragingRanges},
    {"SignificantFiguresZero", [](AnalysisSettings& s) { s.tableOptions.significantFigures = 0; },
     SettingsFault::SignificantFigures},
    {"SignificantFiguresNine", [](AnalysisSettings& s) { s.tableOptions.significantFigures = 9; },
     SettingsFault::SignificantFigures},
    {"ColumnOrderTwenty",
     [](AnalysisSettings& s) { s.tableOptions.columnOrder[5] = static_cast<ParameterKind>(20); },
     SettingsFault::ColumnOrder},
    {"ColumnOrderNegative",
     [](AnalysisSettings& s) { s.tableOptions.columnOrder.back() = static_cast<ParameterKind>(-1); },
     SettingsFault::ColumnOrder},
};

class AnalysisSettingsValidateTest : public testing::TestWithParam<ValidateCase> {};

TEST_P(AnalysisSettingsValidateTest, ReportsTheRuleBroken)
{
    AnalysisSettings s = Defaults();
    // Must run on a record with the defaults in place: the column order cases write to element 5
    // and to the last element, which an empty list does not have.
    GetParam().change(s);
    EXPECT_EQ(s.Validate(), GetParam().expected);
}

// The labels become part of the test names, so GoogleTest needs them to be unique and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, AnalysisSettingsValidateTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.label); });

// In seconds the sum is 100 + 28.0003 = 128.0003. Doubles above 128 are spaced more widely than
// those near 28, so the sum is rounded, and subtracting 28.0003 again leaves slightly more than
// 100.
TEST(AnalysisSettingsValidate, SumStoredByTheDialogExceedsTheDifferenceBound)
{
    // The case above that accepts the largest maximum PR matters only because the stored sum, taken apart
    // again, lies above 100 s; if this stops holding, pick other edit values.
    EXPECT_GT(StoredSum(100000.0, 28000.3) - 28000.3 / 1000.0, 100.0);
}

} // namespace
