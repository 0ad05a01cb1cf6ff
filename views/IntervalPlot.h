// The interval plots: one value of every averaged beat against another (QT against RR, QT against time,
// RR against time). One plot template serves the three; a trait table gives each its titles, its data and
// whether it shows the host's comments of the analysed range.
#pragma once

#include "analysis/BeatAnalyser.h"
#include "graph/Annotation.h"
#include "graph/CommentPlotter.h"
#include "graph/GraphMessages.h"
#include "graph/GraphWindow.h"
#include "graph/PlotData.h"
#include "graph/XYCPlotter.h"
#include "views/ECGGraphCore.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The window part every interval plot shares: the hint strip above the graph window.
class IntervalPlotWindow : public ECGGraphCore {
public:
    static constexpr int StripHeight = 20;

    IntervalPlotWindow(owl::TWindow* parent, LPCWSTR title, owl::TModule* module) : ECGGraphCore(parent, title, module)
    {
    }

    MGraph1::Graph2DDrawer* GetDrawer() override { return graph_; }
    MGraph1::Graph2DWindow* Graph() const noexcept { return graph_; }
    virtual void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect) = 0;
    // The axis bands measured on the screen for the labels and titles the axes have now.
    void MeasureAxes();

    std::wstring hintText;

protected:
    void Paint(owl::TDC& dc, bool erase, owl::TRect& rect) override;
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC) { return false; }
    // The hints' texts joined with ", " into the strip, repainted when they changed.
    void ShowHints(const std::vector<MGraph1::GraphPointInfo>& hints);

    MGraph1::Graph2DWindow* graph_ = nullptr; // child window, deleted with this one

    DECLARE_RESPONSE_TABLE(IntervalPlotWindow);
};

// The trait tables.
struct QTRRTraits {
    static constexpr const wchar_t* Title = L"QTRR Plot";
    static constexpr const wchar_t* GraphName = L"XYC Plot of QT vs RR";
    static constexpr const wchar_t* XTitle = L"RR Interval";
    static constexpr const wchar_t* YTitle = L"QT Interval";
    static constexpr UINT FoundText = 116;
    static constexpr UINT NotFoundText = 164;
    static constexpr bool ShowsComments = false;
    static constexpr bool TimeAxis = false;
    static constexpr auto Data = &BeatAnalyser::GetQTvsRRData;
    static constexpr auto XRange = &BeatAnalyser::RRRange;
    static constexpr auto YRange = &BeatAnalyser::QTRange;
};

struct QTTimeTraits {
    static constexpr const wchar_t* Title = L"QT/Time Plot";
    static constexpr const wchar_t* GraphName = L"XYC Plot of QT vs Time";
    static constexpr const wchar_t* XTitle = L"Time";
    static constexpr const wchar_t* YTitle = L"QT Interval";
    static constexpr UINT FoundText = 143;
    static constexpr UINT NotFoundText = 168;
    static constexpr bool ShowsComments = true;
    static constexpr bool TimeAxis = true;
    static constexpr auto Data = &BeatAnalyser::GetQTvsTimeData;
    static constexpr auto XRange = &BeatAnalyser::TimeRange;
    static constexpr auto YRange = &BeatAnalyser::QTRange;
};

struct RRTimeTraits {
    static constexpr const wchar_t* Title = L"RR/Time Plot";
    static constexpr const wchar_t* GraphName = L"XYC Plot of RR vs Time";
    static constexpr const wchar_t* XTitle = L"Time";
    static constexpr const wchar_t* YTitle = L"RR Interval";
    static constexpr UINT FoundText = 144;
    static constexpr UINT NotFoundText = 171;
    static constexpr bool ShowsComments = true;
    static constexpr bool TimeAxis = true;
    static constexpr auto Data = &BeatAnalyser::GetRRvsTimeData;
    static constexpr auto XRange = &BeatAnalyser::TimeRange;
    static constexpr auto YRange = &BeatAnalyser::RRRange;
};

// Stands in for the comment data of a plot without comments.
struct NoCommentData {};

// The limits auto-scaling gives the extremes lo..hi: a time axis snaps outward to whole seconds (one
// second around a single whole second), a value axis widens by a tenth of the span (a hundredth of the
// value for a single one). False where there is no span to show (equal values of 0).
bool IntervalAxisLimits(double lo, double hi, bool timeAxis, double& low, double& high);

template <class Traits>
class IntervalPlot final
    : public IntervalPlotWindow,
      public MGraph1::XYCPlotData,
      public std::conditional_t<Traits::ShowsComments, MGraph1::CommentPlotData, NoCommentData>,
      public MGraph1::ClickAnnotation,
      public MessSys::MessageReceiver {
public:
    static constexpr int HitRadius = MGraph1::XYCPlotDataBase::HintRadius;

    IntervalPlot(owl::TWindow* parent, owl::TModule* module);
    ~IntervalPlot() override;

    void UpdateFromDocument() override;
    void ApplyDisplaySettings() override;
    void AutoScale();
    void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect) override;

    // Series 0: the pairs of the analyser, in the channel's colour.
    bool GetPoints(int series, int& count, int& indexBase, const float*& xs, const float*& ys,
                   const COLORREF*& colours, COLORREF& colour, uint32_t& flags) override;
    // Series 1: the comments of the analysed range while comments are shown. It overrides the comment
    // data's operation only in the plots whose traits add that base, so it cannot be marked override.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    bool GetTicks(double min, double max, int series, int width, int& count, const MGraph1::CommentTick*& ticks,
                  COLORREF& colour);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    // The hover text of the point nearest the mouse: its values and its average's beats.
    bool GetPointInfo(int series, MGraph1::GraphPointInfo* info) override;
    bool OnClickAt(int id, const RECT& plotRect, UINT flags, const POINT& down, const POINT& up) override;
    bool Receive(const MessSys::Message* message) override;

    // The average of the plotted point index; -1 for none.
    int32_t AverageOfPoint(int32_t index) const;
    MGraph1::CommentPlotter* CommentPlotterOf() const noexcept { return commentPlotter_.get(); }

protected:
    void SetupWindow() override;

private:
    void CreateGraph();
    MGraph1::XYCPlotData* Points() { return static_cast<MGraph1::XYCPlotData*>(this); }

    std::unique_ptr<MGraph1::XYCPlotter> plotter_;
    std::unique_ptr<MGraph1::CommentPlotter> commentPlotter_;
    std::unique_ptr<MGraph1::TargettedClickAnnotation<IntervalPlot>> commentClick_;
    std::vector<int32_t> averages_; // per plotted point, its average
    std::vector<MGraph1::CommentTick> commentTicks_;
};

using QTRRPlot = IntervalPlot<QTRRTraits>;
using QTPlot = IntervalPlot<QTTimeTraits>;
using RRPlot = IntervalPlot<RRTimeTraits>;

extern template class IntervalPlot<QTRRTraits>;
extern template class IntervalPlot<QTTimeTraits>;
extern template class IntervalPlot<RRTimeTraits>;
