/*
 * Stores a plotter's attached data object, deleting it on replacement or destruction only while
 * the owned flag is set.
 */
#include "graph/Plotter.h"

namespace MGraph1 {

Plotter::~Plotter()
{
    if (ownsData)
        delete data;
}

int Plotter::SetPenStyle(int style)
{
    const int previous = penStyle;
    penStyle = style;
    return previous;
}

void Plotter::SetData(PlotData* newData, int newSeries, bool owned)
{
    if (ownsData && data != newData)
        delete data;
    ownsData = owned;
    series = newSeries;
    data = newData;
    // Runs last, so overrides see the new data.
    OnDataAttached();
}

bool Plotter::GetHint(GraphPointInfo& info)
{
    info.text = L"Dummy hint";
    return true;
}

} // namespace MGraph1
