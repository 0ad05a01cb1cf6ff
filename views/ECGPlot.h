// The plot of the Averaging View: the current average's waveform over the raw beats it was made from,
// with its fiducial points as labelled vertical markers that the user drags, and its baseline.
#pragma once

#include "analysis/AveragedBeat.h"
#include "core/String.h"
#include "graph/GraphWindow.h"
#include "graph/PlotData.h"
#include "graph/QueenLines.h"
#include "graph/YCPlotter.h"
#include "views/ECGGraphCore.h"

#include <array>
#include <cstdint>
#include <memory>

class ECGPlot : public ECGGraphCore, public MGraph1::YCPlotDataEx, public MessSys::MessageReceiver {
public:
    // The vertical markers by their place in the chain of constraints, left to right, then ST Height.
    enum Marker { PStart, PPeak, PEnd, QRSStart, QRSMax, QRSEnd, TPeak, TEnd, STHeight, MarkerCount };
    // The markers' ids, edit bits, fiducial points and labels, by Marker.
    static const std::array<int32_t, MarkerCount> MarkerIds;
    static const std::array<int32_t, MarkerCount> EditBits;
    static const std::array<size_t, MarkerCount> PointIndices;
    static constexpr COLORREF MarkerColour = 0x808080;
    static constexpr COLORREF EditedColour = 0x0000FF;
    static constexpr COLORREF TrackColour = 0xC4C4C4;
    static constexpr int32_t ClearEditsItem = 17;

    ECGPlot(owl::TWindow* parent, owl::TModule* module);
    ~ECGPlot() override;

    void UpdateFromDocument() override;
    MGraph1::Graph2DDrawer* GetDrawer() override { return graph_; }

    // The y limits from the current average: its extremes widened by a tenth of their span and snapped
    // outward to powers of two, computed in displayed units. The visible range stays.
    void AutoScaleY();
    // When the view opens or the current average changes while the view fits its axes (the settings do not
    // keep the ranges) and the visible range shows no sample of the average: the visible range fitted to
    // it by AutoScaleY's rule, for display only (the settings' stored range stays).
    void FitRangeToAverage();
    // The limits AutoScaleY gives raw extremes lo and hi shown with unitScale; false for no span.
    static bool AutoScaleLimits(double lo, double hi, double unitScale, double& low, double& high);
    // drawer gets n raw traces and the average (n + 1 plotters), rebuilt only when n changes.
    void SetTraceCount(MGraph1::Graph2DDrawer& drawer, int64_t n);
    // The number of raw traces the current average shows.
    int64_t TraceCount() const;
    void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect);

    // The axis bands measured again for the labels and titles the axes have now.
    void MeasureAxes();
    void SetYUnits(const KVT::String& text);
    void SetYTitle(const KVT::String& text);
    void SetDomain(double low, double high);
    void SetRange(double low, double high);

    bool Receive(const MessSys::Message* message) override;
    bool GetSeriesEx(int series, int& count, double& x0, double& dx, const float*& values, const COLORREF*& colours,
                     COLORREF& colour, uint32_t& flags) override;

    MGraph1::Graph2DWindow* Graph() const noexcept { return graph_; }
    MGraph1::QueenLineV& MarkerLine(Marker m) const { return *markers_[m]; }
    MGraph1::QueenLineH& BaselineLine() const { return *baseline_; }

    double unitScale = 1.0;

protected:
    // A new plotter for one series; where the traces' memory is taken.
    virtual MGraph1::YCPlotterEx* NewPlotter();
    void SetupWindow() override;
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC) { return false; }

private:
    void CreateGraph();
    // The current average when it exists and is analysed; null otherwise.
    const AveragedBeat* AnalysedAverage() const;
    void MenuState(int32_t item, MGraph1::MenuItemState& state) const;

    MGraph1::Graph2DWindow* graph_ = nullptr; // child window, deleted with this one
    std::array<std::unique_ptr<MGraph1::QueenLineV>, MarkerCount> markers_;
    std::unique_ptr<MGraph1::QueenLineH> baseline_;
    static constexpr int32_t NoAverageSeen = INT32_MIN;
    int32_t fitFor_ = NoAverageSeen; // the current average the fit last looked at
    bool displayFit_ = false;        // while the fit sets the range, which the settings do not take
    bool storedRange_ = false;       // while SetRange shows the settings' stored range
    bool userRange_ = false;         // the user zoomed or scrolled the range

    DECLARE_RESPONSE_TABLE(ECGPlot);
};
