// Numbered comment boxes along the bottom of the plot area, with a dotted line through each comment's
// position; where the boxes lie is kept in the data so that clicks can find them.
#pragma once

#include "graph/Plotter.h"

namespace MGraph1 {

class CommentPlotter : public Plotter {
public:
    // Draws nothing, but still clears dirty, without CommentPlotData.
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void OnDomainChanged() override;
    void OnRangeChanged() override;
    // Fills record from the data; never offers a hint.
    bool GetHint(GraphPointInfo& record) override;

    int32_t rasterMode = R2_COPYPEN;
    bool showLines = true;
    bool showLabels = false; // each comment's label written upwards above the strip

private:
    CommentPlotData* CommentData() const { return dynamic_cast<CommentPlotData*>(data); }
};

} // namespace MGraph1
