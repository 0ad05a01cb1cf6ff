// The Table View's choice of columns and number format.
#pragma once

#include "analysis/ParameterKind.h"

#include <array>
#include <cstdint>
#include <vector>

struct TableViewOptions {
    // Flag bytes in the record. Only the first UsedFlagCount are copied, compared and stored; the last
    // byte has no column and is never read.
    static constexpr int32_t FlagCount = 20;
    static constexpr int32_t UsedFlagCount = 19;
    static constexpr int32_t MinSignificantFigures = 1;
    static constexpr int32_t MaxSignificantFigures = 8;

    // Column visibility by flag index (ColumnFlagIndex). Indices 0, 1, 2 and 12 belong to no column:
    // they are kept and stored but change nothing.
    std::array<bool, FlagCount> columnVisible{};
    int32_t intervalUnits = 0; // 0 seconds, 1 milliseconds
    int32_t significantFigures = 0;
    bool showSummary = false;
    std::vector<ParameterKind> columnOrder; // the Table View's column order, ParameterKindCount entries

    TableViewOptions() = default;
    TableViewOptions(const TableViewOptions& other);
    TableViewOptions& operator=(const TableViewOptions& other);

    // Every column shown, seconds, four significant figures, summary shown, the default column order.
    void SetDefaults();

    // True when a used flag, the units, the significant figures or the summary flag differs. The column
    // order is not compared.
    static bool Differ(const TableViewOptions& a, const TableViewOptions& b);

    // Index in `columnVisible` of the flag of `kind`; -1 for a kind that is always shown (TimeDate,
    // FirstBeat, LastBeat, Used, Edited) and for a number that is no kind.
    static int32_t ColumnFlagIndex(ParameterKind kind);
    // The kind's flag, or true for a kind without one.
    bool IsColumnShown(ParameterKind kind) const;

    static const std::array<ParameterKind, ParameterKindCount>& DefaultColumnOrder();
};
