// A row or column position of a grid: the table's own index and the grid's base (1 for rows and
// columns), so that index - base is the position inside the cell pane. Table row 0 is the title row
// and table column 0 the label column; with base 1 both are invalid pairs for the cell area.
#pragma once

namespace TVF_Grid {

struct GridPos {
    int index = -1;
    int base = -1;

    bool IsValid() const noexcept { return index >= base && base >= 0; }
    // The position inside the cell pane.
    int Offset() const noexcept { return index - base; }
    // Two invalid pairs are equal; two valid ones when their indexes are (the base is not compared).
    friend bool operator==(const GridPos& a, const GridPos& b) noexcept
    {
        const bool va = a.IsValid();
        const bool vb = b.IsValid();
        return va == vb && (!va || a.index == b.index);
    }
};

} // namespace TVF_Grid
