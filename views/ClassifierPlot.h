// The two scatter plots of the Beat Classifier View: one class, the differences between the Noise Plot
// and the FF/RR Plot in a table. Each point is a beat in its class colour; four draggable lines form the
// box of accepted values, and a click near a point selects that beat.
#pragma once

#include "analysis/ClassifierLimits.h"
#include "core/String.h"
#include "graph/Annotation.h"
#include "graph/GraphWindow.h"
#include "graph/PlotData.h"
#include "graph/QueenLines.h"
#include "graph/XYCPlotter.h"
#include "views/ECGGraphCore.h"

#include <memory>
#include <string>
#include <vector>

class BeatClassStore;

// What tells the two plots apart.
struct ClassifierPlotKind {
    const wchar_t* title;
    const wchar_t* graphTitle;
    const wchar_t* xUnits;
    const wchar_t* xTitle;
    const wchar_t* yUnits;
    const wchar_t* yTitle; // null: none
    bool showYAxis;
    bool scaled;        // the values are shown times unitScale
    int32_t firstLine;  // ids: minimum vertical, maximum vertical, minimum horizontal, maximum horizontal
    UINT hintText;      // string of the hover text
    // The per-beat x and y values and the observed extremes.
    const std::vector<float>& (BeatClassStore::*xs)() const;
    const std::vector<float>& (BeatClassStore::*ys)() const;
    double ClassifierLimits::*xMin;
    double ClassifierLimits::*xMax;
    double ClassifierLimits::*yMin;
    double ClassifierLimits::*yMax;
};

extern const ClassifierPlotKind NoisePlotKind;
extern const ClassifierPlotKind FormPlotKind;

class ClassifierPlot : public ECGGraphCore,
                       public MGraph1::XYCPlotData,
                       public MGraph1::ClickAnnotation,
                       public MessSys::MessageReceiver {
public:
    static constexpr int StripHeight = 20;
    static constexpr COLORREF BoxColour = 0xDCDCFF;
    // Pixels between the plot's right edge and the horizontal lines' value labels.
    static constexpr int LabelGap = 4;
    // The widest value label the horizontal lines' margin keeps room for.
    static constexpr const wchar_t* WidestLabel = L"-0.0000+e123";
    enum Line { MinVertical, MaxVertical, MaxHorizontal, MinHorizontal, LineCount };

    ClassifierPlot(const ClassifierPlotKind& kind, owl::TWindow* parent, owl::TModule* module);
    ~ClassifierPlot() override;

    void UpdateFromDocument() override;
    MGraph1::Graph2DDrawer* GetDrawer() override { return graph_; }
    // The data limits from the beats' extremes (half the smallest to 1.2 times the largest); the visible
    // domain and range follow them while they showed the full extent, or when forced.
    void AutoScale(bool force);
    // The data limits AutoScale gives the extremes lo..hi of raw values shown with unitScale: worked out in
    // displayed units (half the smallest to 1.2 times the largest, also for a single value; half a displayed
    // unit either side of a single 0) and divided back. False for no usable extremes or factor.
    static bool AutoScaleLimits(double lo, double hi, double unitScale, double& low, double& high);
    void SetUnits(const KVT::String& text);
    // The axis bands and the labels' margins measured on the screen; a plot narrower than its data area
    // needs gives way (the labels' margin, then the y band).
    void MeasureAxes();
    void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect);

    bool GetPoints(int series, int& count, int& indexBase, const float*& xs, const float*& ys,
                   const COLORREF*& colours, COLORREF& colour, uint32_t& flags) override;
    bool GetPointInfo(int series, MGraph1::GraphPointInfo* info) override;
    bool OnClickAt(int id, const RECT& plotRect, UINT flags, const POINT& down, const POINT& up) override;
    bool Receive(const MessSys::Message* message) override;

    const ClassifierPlotKind& Kind() const noexcept { return kind_; }
    MGraph1::Graph2DWindow* Graph() const noexcept { return graph_; }
    MGraph1::Queen& LimitLine(Line line) const { return *lines_[line]; }
    // The line's id and the ClassifierLimits value it stands for.
    int32_t LineId(Line line) const;
    double LimitValue(const ClassifierLimits& limits, Line line) const;
    const std::wstring& HintText() const noexcept { return hintText_; }

    double unitScale = 1.0; // the Noise Plot's unit factor

protected:
    void SetupWindow() override;
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC) { return false; }
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;

private:
    void CreateGraph();
    const BeatClassStore* Store() const;
    // Adds four box sides at the given positions to drawer, linked as a box.
    static void MakeBox(MGraph1::Graph2DDrawer& drawer, const ClassifierPlotKind& kind,
                        std::array<std::unique_ptr<MGraph1::Queen>, LineCount>& lines, const double (&at)[LineCount]);

    static void WidenMargins(MGraph1::Graph2DDrawer& drawer, std::array<std::unique_ptr<MGraph1::Queen>, LineCount>& lines);

    const ClassifierPlotKind& kind_;
    MGraph1::Graph2DWindow* graph_ = nullptr;
    MGraph1::XYCPlotter plotter_;
    std::array<std::unique_ptr<MGraph1::Queen>, LineCount> lines_;
    std::wstring hintText_;

    DECLARE_RESPONSE_TABLE(ClassifierPlot);
};
