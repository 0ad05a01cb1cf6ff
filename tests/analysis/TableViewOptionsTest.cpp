// Table View options: defaults, copying, comparison and the column flag of each parameter kind.
#include "analysis/TableViewOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// A newly constructed record has an empty column order, so SetDefaults has to run before the
// options count as defaults.
TableViewOptions Defaults()
{
    TableViewOptions o;
    o.SetDefaults();
    return o;
}

// Plain numbers can be compared with a literal list and are readable in a failure message.
std::vector<int32_t> Numbers(const std::vector<ParameterKind>& kinds)
{
    std::vector<int32_t> out;
    for (ParameterKind k : kinds)
        out.push_back(static_cast<int32_t>(k));
    return out;
}

TEST(TableViewOptions, DefaultsShowEveryColumnInSecondsWithFourFigures)
{
    const TableViewOptions o = Defaults();
    for (int32_t i = 0; i < TableViewOptions::UsedFlagCount; ++i)
        EXPECT_TRUE(o.columnVisible[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(o.intervalUnits, 0);
    EXPECT_EQ(o.significantFigures, 4);
    EXPECT_TRUE(o.showSummary);
    // Each number from 0 to 19 occurs once, though not in numerical order: kind 11, for example,
    // comes third.
    EXPECT_EQ(Numbers(o.columnOrder),
              (std::vector<int32_t>{0, 1, 11, 2, 14, 3, 4, 15, 13, 19, 5, 16, 6, 17, 12, 7, 8, 9, 10, 18}));
}

TEST(TableViewOptions, EmptyRecordHasNoColumnOrder)
{
    EXPECT_TRUE(TableViewOptions().columnOrder.empty());
}

// Options that differ from the defaults in every copied field.
TableViewOptions Custom()
{
    // Starting from the defaults leaves the other flags set, so a copy that cleared or set all
    // flags alike would be noticed.
    TableViewOptions o = Defaults();
    o.columnVisible[0] = false;
    o.columnVisible[2] = false;
    o.columnVisible[12] = false;
    o.columnVisible[18] = false;
    o.intervalUnits = 1;
    o.significantFigures = 7;
    o.showSummary = false;
    // Two entries in place of twenty, so a copy that kept or appended to the old order would
    // differ in length.
    o.columnOrder = {ParameterKind::QTc, ParameterKind::TimeDate};
    return o;
}

void ExpectSameCopiedFields(const TableViewOptions& a, const TableViewOptions& b)
{
    // Only the used flags are compared; the entry at index 19 lies outside them and is left out.
    for (int32_t i = 0; i < TableViewOptions::UsedFlagCount; ++i)
        EXPECT_EQ(a.columnVisible[static_cast<size_t>(i)], b.columnVisible[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(a.intervalUnits, b.intervalUnits);
    EXPECT_EQ(a.significantFigures, b.significantFigures);
    EXPECT_EQ(a.showSummary, b.showSummary);
    EXPECT_EQ(Numbers(a.columnOrder), Numbers(b.columnOrder));
}

TEST(TableViewOptions, CopyConstructionAndAssignmentTakeFlagsScalarsAndColumnOrder)
{
    const TableViewOptions source = Custom();
    const TableViewOptions constructed(source);
    ExpectSameCopiedFields(constructed, source);

    // The target already has a full column order, which the assignment must replace and not
    // extend.
    TableViewOptions assigned = Defaults();
    assigned = source;
    ExpectSameCopiedFields(assigned, source);
}

TEST(TableViewOptions, FlagsWithoutAColumnAreCopiedButChangeNoColumn)
{
    TableViewOptions o = Defaults();
    // These are the used flags that no entry of FlagOfKind names, so clearing them must hide
    // nothing even though the copy carries them.
    for (size_t i : {0u, 1u, 2u, 12u})
        o.columnVisible[i] = false;
    const TableViewOptions copy = o;
    for (size_t i : {0u, 1u, 2u, 12u})
        EXPECT_FALSE(copy.columnVisible[i]) << i;
    for (int32_t k = 0; k < ParameterKindCount; ++k)
        EXPECT_TRUE(copy.IsColumnShown(static_cast<ParameterKind>(k))) << k;
}

// Each case applies one change to a set of defaults; differs says whether Differ must report it.
struct OptionChange {
    const char* label;
    std::function<void(TableViewOptions&)> change;
    bool differs;
};

void PrintTo(const OptionChange& c, std::ostream* os) { *os << c.label; }

// Flags 0 and 2 belong to no column and still count as a difference, whereas the column order does
// not, whether reversed or emptied. The last flag is inverted and not just cleared, so the case is
// a real change whatever its default is.
const OptionChange Changes[] = {
    {"flag0", [](TableViewOptions& o) { o.columnVisible[0] = false; }, true},
    {"flag2", [](TableViewOptions& o) { o.columnVisible[2] = false; }, true},
    {"flag6", [](TableViewOptions& o) { o.columnVisible[6] = false; }, true},
    {"flag18", [](TableViewOptions& o) { o.columnVisible[18] = false; }, true},
    {"intervalUnits", [](TableViewOptions& o) { o.intervalUnits = 1; }, true},
    {"significantFigures", [](TableViewOptions& o) { o.significantFigures = 5; }, true},
    {"showSummary", [](TableViewOptions& o) { o.showSummary = false; }, true},
    {"columnOrderReversed",
     [](TableViewOptions& o) { o.columnOrder.assign(o.columnOrder.rbegin(), o.columnOrder.rend()); }, false},
    {"columnOrderEmpty", [](TableViewOptions& o) { o.columnOrder.clear(); }, false},
    {"unusedLastFlag", [](TableViewOptions& o) { o.columnVisible[19] = !o.columnVisible[19]; }, false},
};

class TableViewOptionsDifferTest : public testing::TestWithParam<OptionChange> {};

TEST_P(TableViewOptionsDifferTest, ReportsChangesOfFlagsAndScalarsOnly)
{
    // Each case starts from its own defaults, so one change cannot hide another.
    TableViewOptions changed = Defaults();
    GetParam().change(changed);
    EXPECT_EQ(TableViewOptions::Differ(changed, Defaults()), GetParam().differs);
    // Asked in both directions, since the answer must not depend on which side holds the change.
    EXPECT_EQ(TableViewOptions::Differ(Defaults(), changed), GetParam().differs);
}

INSTANTIATE_TEST_SUITE_P(EachField, TableViewOptionsDifferTest, testing::ValuesIn(Changes),
                         [](const auto& info) { return std::string(info.param.label); });

// Flag index of every kind; nullopt: always shown.
const std::optional<int32_t> FlagOfKind[ParameterKindCount] = {
    std::nullopt, 6, 3, 4, 5, 7, 9, 11, std::nullopt, std::nullopt,
    std::nullopt, 13, 14, 16, 17, 15, 8, 10, std::nullopt, 18,
};

TEST(TableViewOptions, EachKindHasItsFlagIndex)
{
    // The table writes "no flag" as nullopt and the function returns -1 for it, so value_or brings
    // the two to the same form.
    for (int32_t k = 0; k < ParameterKindCount; ++k)
        EXPECT_EQ(TableViewOptions::ColumnFlagIndex(static_cast<ParameterKind>(k)), FlagOfKind[k].value_or(-1))
            << k;
}

TEST(TableViewOptions, ClearingAFlagHidesExactlyItsKind)
{
    // Flags without a column are included: clearing flag 6 must hide kind 1 alone, while clearing
    // flag 0 must hide nothing.
    for (int32_t flag = 0; flag < TableViewOptions::UsedFlagCount; ++flag) {
        TableViewOptions o = Defaults();
        o.columnVisible[static_cast<size_t>(flag)] = false;
        // An empty optional is unequal to every number, so kinds without a flag are expected to be
        // shown in each round. For the others the comparison is false only for the kind whose flag
        // was cleared.
        for (int32_t k = 0; k < ParameterKindCount; ++k)
            EXPECT_EQ(o.IsColumnShown(static_cast<ParameterKind>(k)), FlagOfKind[k] != flag)
                << "flag " << flag << " kind " << k;
    }
}

TEST(TableViewOptions, KindsWithoutAFlagAreShownWhenEveryFlagIsCleared)
{
    TableViewOptions o = Defaults();
    o.columnVisible.fill(false);
    // These are the kinds with nullopt in FlagOfKind.
    for (int32_t k : {0, 8, 9, 10, 18})
        EXPECT_TRUE(o.IsColumnShown(static_cast<ParameterKind>(k))) << k;
    // The counter-check: this kind has a flag, so it must be hidden, which shows that clearing the
    // flags took effect.
    EXPECT_FALSE(o.IsColumnShown(ParameterKind::RRInterval));
    // A number that is no kind has no flag either.
    EXPECT_EQ(TableViewOptions::ColumnFlagIndex(static_cast<ParameterKind>(20)), -1);
    // A negative number must get the same answer as one past the end, and not be used as an index.
    EXPECT_EQ(TableViewOptions::ColumnFlagIndex(static_cast<ParameterKind>(-1)), -1);
    // Without a flag there is nothing that could hide it, so even an unknown number counts as
    // shown while all flags are cleared.
    EXPECT_TRUE(o.IsColumnShown(static_cast<ParameterKind>(20)));
}

} // namespace
