// The base of the data layers: colour, pen and the attached data object.
#pragma once

#include "graph/GraphDrawer.h"
#include "graph/PlotData.h"

namespace MGraph1 {

class Plotter : public GraphDrawer {
public:
    ~Plotter() override;
    virtual void SetColour(COLORREF colour) { this->colour = colour; }
    virtual void SetStyle(int style) { this->style = style; }
    virtual void SetLineWidth(float width) { lineWidth = width; }
    // Returns the previous style.
    virtual int SetPenStyle(int style);
    // Keeps data it already owns when handed the same object again.
    virtual void SetData(PlotData* data, int series, bool owned);
    virtual bool GetHint(GraphPointInfo& info);
    virtual void OnDataAttached() {}
    virtual bool HasChanged() { return true; }
    virtual bool NeedsFullRedraw() { return dirty; }

    int series = 0;
    COLORREF colour = 0xFF;
    int style = 0xFFFF;
    float lineWidth = 1.0f;
    int penStyle = 0; // PS_SOLID
    bool dirty = true;
    bool ownsData = false;
    PlotData* data = nullptr;
};

} // namespace MGraph1
