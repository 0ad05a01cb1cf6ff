/*
 * Holds which Table View columns are visible and answers whether a given kind is shown, by mapping
 * the kind to a flag through a fixed table. Copying, resetting and comparing all stop at the first
 * UsedFlagCount flags. Assignment carries the column order along, but the comparison leaves it
 * out.
 */
#include "analysis/TableViewOptions.h"

#include <algorithm>

namespace {

// Flag index of each kind, by kind number; -1: always shown.
constexpr std::array<int8_t, ParameterKindCount> FlagIndexOfKind{
    -1, 6, 3, 4, 5, 7, 9, 11, -1, -1, -1, 13, 14, 16, 17, 15, 8, 10, -1, 18,
};

using K = ParameterKind;
// If ParameterKindCount grows, a list that is too short still compiles and is padded with kind 0,
// so a new kind has to be added here by hand.
constexpr std::array<ParameterKind, ParameterKindCount> DefaultOrder{
    K::TimeDate,   K::RRInterval, K::HeartRate,  K::PRInterval,        K::PDuration,
    K::QRSInterval, K::QTInterval, K::QTc,       K::JTInterval,        K::TpeakTendInterval,
    K::PAmplitude, K::QAmplitude, K::RAmplitude, K::SAmplitude,        K::STHeight,
    K::TAmplitude, K::FirstBeat,  K::LastBeat,   K::Used,              K::Edited,
};

} // namespace

// The member initialisers run before the assignment, so the flag that is not copied starts out
// false.
TableViewOptions::TableViewOptions(const TableViewOptions& other) { *this = other; }

TableViewOptions& TableViewOptions::operator=(const TableViewOptions& other)
{
    std::copy_n(other.columnVisible.begin(), UsedFlagCount, columnVisible.begin());
    intervalUnits = other.intervalUnits;
    significantFigures = other.significantFigures;
    showSummary = other.showSummary;
    columnOrder = other.columnOrder;
    return *this;
}

void TableViewOptions::SetDefaults()
{
    std::fill_n(columnVisible.begin(), UsedFlagCount, true);
    intervalUnits = 0;
    significantFigures = 4;
    showSummary = true;
    columnOrder.assign(DefaultOrder.begin(), DefaultOrder.end());
}

bool TableViewOptions::Differ(const TableViewOptions& a, const TableViewOptions& b)
{
    return !std::equal(a.columnVisible.begin(), a.columnVisible.begin() + UsedFlagCount, b.columnVisible.begin()) ||
           a.intervalUnits != b.intervalUnits || a.significantFigures != b.significantFigures ||
           a.showSummary != b.showSummary;
}

int32_t TableViewOptions::ColumnFlagIndex(ParameterKind kind)
{
    const auto k = static_cast<int32_t>(kind);
    if (k < 0 || k >= ParameterKindCount)
        return -1;
    // Kind 1 gives flag 6, while kind 8 gives -1. The range check above must come first, since a
    // negative number would become a huge index.
    return FlagIndexOfKind[static_cast<size_t>(k)];
}

bool TableViewOptions::IsColumnShown(ParameterKind kind) const
{
    const int32_t index = ColumnFlagIndex(kind);
    // A negative index ends the test before the array is touched.
    return index < 0 || columnVisible[static_cast<size_t>(index)];
}

const std::array<ParameterKind, ParameterKindCount>& TableViewOptions::DefaultColumnOrder() { return DefaultOrder; }
