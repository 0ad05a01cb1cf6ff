/*
 * Shows the averaged beat with its raw traces and lets the user move its fiducial markers. The
 * plot is the data source of its own graph: each plotter holds an index that GetSeriesEx looks up
 * in the document, index 0 being the average. Document changes reach the markers through
 * UpdateFromDocument, while drags, menu picks and zooms come back through Receive, which hands
 * them to the document or its settings. displayFit_ and storedRange_ mark range changes made by
 * the plot itself, so that Receive does not take them for a zoom.
 */
#include "views/ECGPlot.h"

#include "document/ECGDoc.h"
#include "graph/GraphMessages.h"
#include "graph/YCPlotter.h"
#include "platform/win32/MessageBox.h"
#include "views/ECGViewBase.h"

#include <cfloat>
#include <cmath>
#include <new>

using MGraph1::Graph2DDrawer;

DEFINE_RESPONSE_TABLE1(ECGPlot, ECGGraphCore)
    EV_WM_PAINT,
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
END_RESPONSE_TABLE;

// These tables and kLabels are indexed by Marker, so a change to the enum's order has to be made
// in all of them. QRSMax has id 0 because it is neither dragged nor offered in the menu.
const std::array<int32_t, ECGPlot::MarkerCount> ECGPlot::MarkerIds{9, 10, 11, 12, 0, 13, 14, 15, 16};
const std::array<int32_t, ECGPlot::MarkerCount> ECGPlot::EditBits{0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100};
const std::array<size_t, ECGPlot::MarkerCount> ECGPlot::PointIndices{
    AveragedBeat::POnset, AveragedBeat::PPeak,  AveragedBeat::PEnd,  AveragedBeat::QRSOnset, AveragedBeat::R,
    AveragedBeat::QRSEnd, AveragedBeat::TPeak, AveragedBeat::TEnd, AveragedBeat::ST};

namespace {

// Labels of the markers, by ECGPlot::Marker.
constexpr std::array<UINT, ECGPlot::MarkerCount> kLabels{113, 122, 180, 114, 177, 115, 127, 121, 199};

std::wstring Text(UINT id) { return std::wstring(ECGViewText(id).c_str()); }

// value snapped outward to a power of two: floor (low) or ceil (high) of its mantissa times 2^exponent.
double SnapToPowerOfTwo(double value, bool low)
{
    int exponent = 0;
    // The mantissa's size lies in [0.5, 1), so rounding leaves only -1, 0 or 1. As a high limit
    // 1.2 is 0.6 times 2 and becomes 2; as a low limit -0.3 is -0.6 times 0.5 and becomes -0.5. A
    // low above zero or a high below it lands on 0, and an exact 1.0 as high moves on to 2, since
    // its mantissa is 0.5.
    const double mantissa = std::frexp(value, &exponent);
    return std::ldexp(low ? std::floor(mantissa) : std::ceil(mantissa), exponent);
}

} // namespace

ECGPlot::ECGPlot(owl::TWindow* parent, owl::TModule* module) : ECGGraphCore(parent, L"ECG Plot", module)
{
    // The document is still null at this point, so whatever depends on it waits for SetupWindow.
    CreateGraph();
}

ECGPlot::~ECGPlot()
{
    // The drawer forgets the markers before they go; they are this plot's.
    if (graph_ != nullptr)
        graph_->ResetQueens();
}

void ECGPlot::CreateGraph()
{
    AddPlotStyles();
    unitScale = 1.0;
    graph_ = new MGraph1::Graph2DWindow(this, L"YC Plot of the ECG waveform", GetModule());
    graph_->SetYDataLimits(-10.0, 10.0);
    graph_->SetRange(-10.0, 10.0);
    graph_->SetYUnits(L"???");
    graph_->SetYTitle(L"???");

    // The items carry the marker ids, so Receive can pass a pick to the document unchanged.
    static constexpr Marker menuOrder[] = {PStart, PPeak, PEnd, QRSStart, QRSEnd, STHeight, TPeak, TEnd};
    for (Marker m : menuOrder)
        graph_->menu.AddItem(MarkerIds[m], Text(kLabels[m]), this);
    graph_->menu.AddSeparator();
    graph_->menu.AddItem(ClearEditsItem, Text(176), this);
    graph_->menuEnabled = true;
    graph_->AddQueenReceiver(this);

    for (size_t m = 0; m < MarkerCount; ++m) {
        markers_[m] = std::make_unique<MGraph1::QueenLineV>(MarkerColour, MarkerIds[m], TrackColour);
        markers_[m]->label = Text(kLabels[m]);
        // QRSMax stays fixed and needs no receiver, but it still bounds its neighbours in the
        // chain below.
        markers_[m]->draggable = m != QRSMax;
        if (markers_[m]->draggable)
            markers_[m]->AddReceiver(this);
    }
    baseline_ = std::make_unique<MGraph1::QueenLineH>(MarkerColour, 0, TrackColour);
    baseline_->draggable = false;

    // Each marker of the chain stays between its neighbours.
    static constexpr Marker chain[] = {PStart, PPeak, PEnd, QRSStart, QRSMax, QRSEnd, TPeak, TEnd};
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        MGraph1::QueenLineV& left = *markers_[chain[i]];
        MGraph1::QueenLineV& right = *markers_[chain[i + 1]];
        // Each pair is tied from both sides, so the order holds whichever of the two is dragged.
        // STHeight is not in the chain and moves independently of it.
        left.constraints.push_back({&right, 0.0, MGraph1::QueenFlags::AtMostPartnerX});
        right.constraints.push_back({&left, 0.0, MGraph1::QueenFlags::AtLeastPartnerX});
    }
    static constexpr Marker queenOrder[] = {PStart, PEnd, QRSStart, QRSMax, QRSEnd, TPeak, PPeak, TEnd};
    for (Marker m : queenOrder)
        graph_->AddQueen(markers_[m].get(), false);
    graph_->AddQueen(baseline_.get(), false);
    graph_->AddQueen(markers_[STHeight].get(), false);

    ShowQueens(*graph_);
}

void ECGPlot::SetupWindow()
{
    ECGGraphCore::SetupWindow();
    if (graph_ == nullptr)
        return;
    SetTraceCount(*graph_, TraceCount());
    graph_->SetXUnits(L"s");
    graph_->SetXTitle(L"Time");
    graph_->ShowXAxis(true);
    graph_->ShowYAxis(true);
    graph_->SetXBounds(-DBL_MAX, DBL_MAX);
    if (document != nullptr) {
        const AnalysisSettings& settings = document->settings;
        // Only the time window has a default from the preset. The amplitude range comes from the
        // stored settings in both cases, and FitRangeToAverage may replace it on screen when the
        // ranges are not kept.
        if (settings.keepAveragingRanges)
            SetDomain(settings.averagingXMin, settings.averagingXMax);
        else
            SetDomain(-settings.preset.maxPRPlusPreP, settings.preset.maxRT);
        graph_->SetYBounds(-DBL_MAX, DBL_MAX);
        SetRange(settings.averagingYMin, settings.averagingYMax);
    } else {
        graph_->SetYBounds(-DBL_MAX, DBL_MAX);
    }
    MeasureAxes();
    graph_->SetXScaleFlag();
    graph_->SetYScaleFlag();
    // Registered after the opening domain and range are set; otherwise Receive would write the
    // preset's default time window into the settings.
    graph_->AddDomainRangeReceiver(this);
    ApplyDisplaySettings();
}

void ECGPlot::MeasureAxes()
{
    if (graph_ != nullptr)
        MeasureAxesOnScreen(*graph_, *graph_);
}

void ECGPlot::EvSize(UINT, const owl::TSize& size)
{
    if (graph_ != nullptr && graph_->GetHandle() != nullptr) {
        ::MoveWindow(graph_->GetHandle(), 0, 0, std::max(0, size.cx), std::max(0, size.cy), TRUE);
        // The ticks follow the plot's height, and the margin follows their labels.
        MeasureAxes();
    }
}

const AveragedBeat* ECGPlot::AnalysedAverage() const
{
    if (document == nullptr)
        return nullptr;
    const BeatAnalyser& analyser = document->Analyser();
    const int32_t index = document->currentAverage;
    if (index < 0 || static_cast<size_t>(index) >= analyser.AverageCount())
        return nullptr;
    const AveragedBeat& average = analyser.GetAverage(static_cast<size_t>(index));
    // An average that exists but is not yet analysed counts as none, which also keeps the marker
    // menu disabled.
    return average.state == AveragedBeat::Analysed ? &average : nullptr;
}

int64_t ECGPlot::TraceCount() const
{
    if (document == nullptr)
        return 0;
    bool started = false;
    int32_t first = 0, last = 0, used = 0;
    double time = 0.0;
    // Without a current average there are no raw beats to show.
    if (!document->GetCurrentAverageInfo(started, first, last, used, time))
        return 0;
    // Never more traces than the average has beats: the setting may be as large as 2^31 - 1.
    const int64_t span = static_cast<int64_t>(last) - first + 1;
    // Both ends count, so beats 3 to 7 make a span of 5: with averagingBeats at 3 that gives 3
    // traces, in the other modes all 5. A negative setting or a last beat before the first ends at
    // 0.
    if (document->settings.averagingMode == AveragingMode::ByBeats)
        return std::max<int64_t>(0, std::min<int64_t>(document->settings.averagingBeats, span));
    return std::max<int64_t>(0, span);
}

MGraph1::YCPlotterEx* ECGPlot::NewPlotter() { return new MGraph1::YCPlotterEx(); }

void ECGPlot::SetTraceCount(Graph2DDrawer& drawer, int64_t n)
{
    // Plotters hold only an index into this plot's data, so new data with the same number of
    // traces needs no rebuild.
    if (drawer.GetPlotterCount() == n + 1)
        return;
    drawer.ClearPlotters();
    try {
        // Counts down so that the average, series 0, is added last: for n = 2 the order is 2, 1,
        // 0.
        for (int64_t k = n; k >= 0; --k) {
            auto* plotter = NewPlotter();
            plotter->SetColour(0xFF);
            plotter->SetLineWidth(1.0f);
            plotter->SetData(this, static_cast<int>(k), false);
            drawer.AddPlotter(plotter, true);
        }
    } catch (const std::bad_alloc&) {
        // Drops the partial set. With no plotters left the count cannot equal n + 1, so the next
        // call tries again.
        drawer.ClearPlotters();
        static const KVT::String text = ECGViewText(142);
        static const KVT::String caption = ECGViewText(119);
        MessageBoxW(GetHandle(), text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
}

void ECGPlot::AutoScaleY()
{
    if (graph_ == nullptr || document == nullptr)
        return;
    ECGDoc::PlotSeries series;
    if (!document->GetTraceData(0, series) || series.count <= 0)
        return;
    // If no sample is finite, lo stays above hi and AutoScaleLimits refuses the pair.
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (int i = 0; i < series.count; ++i) {
        const double v = series.samples[i];
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    double low = 0.0, high = 0.0;
    // A flat average has no span to scale to: the limits stay.
    if (!AutoScaleLimits(lo, hi, unitScale, low, high))
        return;
    const auto limits = graph_->GetYDataLimits();
    if (low != limits.first || high != limits.second)
        graph_->SetYDataLimits(low, high);
}

void ECGPlot::FitRangeToAverage()
{
    if (graph_ == nullptr || document == nullptr || graph_->GetHandle() == nullptr)
        return;
    // Only when the view opens, the stored range is set or the current average changes, and only while
    // the view fits its axes; a range the user zoomed stays.
    if (fitFor_ == document->currentAverage || userRange_ || document->settings.keepAveragingRanges)
        return;
    ECGDoc::PlotSeries series;
    if (!document->GetTraceData(0, series) || series.count <= 0 || series.samples == nullptr)
        return;
    // Marked even if the range turns out to stay, so later updates for the same average leave the
    // view alone. Without samples the return above leaves it unmarked, and the next update looks
    // again.
    fitFor_ = document->currentAverage;
    double shownLow = 0.0, shownHigh = 0.0;
    graph_->GetRange(shownLow, shownHigh);
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (int i = 0; i < series.count; ++i) {
        const double v = series.samples[i];
        if (!std::isfinite(v))
            continue;
        // A range that shows part of the average stays as it is.
        if (v >= shownLow && v <= shownHigh)
            return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    double low = 0.0, high = 0.0;
    if (!AutoScaleLimits(lo, hi, unitScale, low, high))
        return;
    // For display only: the settings keep their stored range.
    displayFit_ = true;
    // The range message reaches Receive during this call, so the flag has to be up around it;
    // otherwise the fitted range would be stored and counted as a zoom.
    graph_->SetRange(low, high);
    displayFit_ = false;
}

bool ECGPlot::AutoScaleLimits(double lo, double hi, double unitScale, double& low, double& high)
{
    // The comparison is negated so that a NaN extreme fails it too. The last test rejects a span
    // that overflows a double.
    if (!(hi > lo) || !(unitScale != 0.0) || !std::isfinite(unitScale) || !std::isfinite(hi - lo))
        return false;
    // In displayed units: the samples stay raw, the drawer's unit factor scales only the labels.
    lo *= unitScale;
    hi *= unitScale;
    // A negative unitScale turns the extremes round, here and again after the division below.
    if (lo > hi)
        std::swap(lo, hi);
    // Raw extremes -0.2 and 1.0 with unitScale 1000 become -200 and 1000, and the margin is 120.
    // Then -320 snaps to -512 and 1120 to 2048, which gives raw limits of -0.512 and 2.048.
    // Snapping the raw values instead would give -0.5 and 2, which are not powers of two on the
    // displayed axis.
    const double margin = (hi - lo) * 0.1;
    low = SnapToPowerOfTwo(lo - margin, true) / unitScale;
    high = SnapToPowerOfTwo(hi + margin, false) / unitScale;
    if (low > high)
        std::swap(low, high);
    return true;
}

void ECGPlot::UpdateFromDocument()
{
    if (graph_ != nullptr) {
        AutoScaleY();
        FitRangeToAverage();
        // Raised for the plotters; GetSeriesEx lowers it again when it hands out a series.
        SetChanged(true);
        if (graph_->GetHandle() != nullptr)
            graph_->Invalidate(false);
        if (GetHandle() != nullptr)
            Invalidate(true);
    }
    if (document == nullptr)
        return;
    const AveragedBeat* average = AnalysedAverage();
    // One bit for each marker: flags of 0x9 colour PStart and QRSStart as edited.
    const int32_t edits = average != nullptr ? document->Analyser().GetEditFlags(document->currentAverage) : 0;
    for (size_t m = 0; m < MarkerCount; ++m) {
        MGraph1::QueenLineV& line = *markers_[m];
        const FiducialPoint point = average != nullptr ? average->points[PointIndices[m]] : FiducialPoint{};
        line.x0 = line.x = point.time;
        line.y0 = line.y = point.value;
        line.colour = (edits & EditBits[m]) != 0 ? EditedColour : MarkerColour;
        // An update that arrives in the middle of a drag does not show the line being tracked.
        line.visible = point.valid && !line.tracking;
    }
    baseline_->x0 = baseline_->x = 0.0;
    baseline_->y0 = baseline_->y = average != nullptr ? average->baseline : 0.0;
    baseline_->visible = average != nullptr && !baseline_->tracking;
}

bool ECGPlot::GetSeriesEx(int series, int& count, double& x0, double& dx, const float*& values,
                          const COLORREF*& colours, COLORREF& colour, uint32_t& flags)
{
    // Every output is set before the lookup, so a missing document or series yields an empty one
    // instead of leftovers. colours stays null throughout, as a series has a single colour.
    count = 0;
    x0 = dx = 0.0;
    values = nullptr;
    colours = nullptr;
    colour = 0;
    flags = 0;
    ECGDoc::PlotSeries data;
    const bool found = document != nullptr && document->GetTraceData(series, data);
    if (found) {
        count = data.count;
        x0 = data.xFirst;
        dx = data.dt;
        // Passed on without a copy: the samples remain the document's and must stay in place while
        // a plotter reads them.
        values = data.samples;
        colour = data.colour;
    }
    ClearChanged();
    return found;
}

void ECGPlot::SetYUnits(const KVT::String& text)
{
    if (graph_ != nullptr)
        graph_->SetYUnits(text.c_str());
}

void ECGPlot::SetYTitle(const KVT::String& text)
{
    if (graph_ != nullptr)
        graph_->SetYTitle(text.c_str());
}

void ECGPlot::SetDomain(double low, double high)
{
    if (graph_ == nullptr)
        return;
    graph_->SetDomain(low, high);
    graph_->SetXDataLimits(low, high);
}

void ECGPlot::SetRange(double low, double high)
{
    if (graph_ == nullptr)
        return;
    // Unlike displayFit_, this flag still lets Receive copy the range into the settings; it only
    // keeps the change from counting as the user's zoom.
    storedRange_ = true;
    graph_->SetRange(low, high);
    storedRange_ = false;
    graph_->SetYDataLimits(low, high);
    // The stored range is shown as it is unless it shows nothing of the average.
    fitFor_ = NoAverageSeen;
    // userRange_ is not cleared here, so once the user has zoomed this call returns without
    // fitting.
    FitRangeToAverage();
}

void ECGPlot::MenuState(int32_t item, MGraph1::MenuItemState& state) const
{
    bool started = false;
    int32_t first = 0, last = 0, used = 0;
    double time = 0.0;
    // Editing needs an analysed average made from at least one used beat.
    const bool complete = document != nullptr && document->GetCurrentAverageInfo(started, first, last, used, time) &&
                          AnalysedAverage() != nullptr && used > 0;
    state.enabled = complete;
    for (size_t m = 0; m < MarkerCount; ++m)
        if (MarkerIds[m] == item && m != QRSMax)
            state.checked = markers_[m]->visible;
    // complete already implies a document, so the pointer is not tested again here.
    if (item == ClearEditsItem)
        state.enabled = complete && document->Analyser().IsEdited(document->currentAverage);
}

// Returns true for a message it has dealt with. For the end of a marker drag the document's answer
// is returned instead, and false without a document.
bool ECGPlot::Receive(const MessSys::Message* message)
{
    using namespace MGraph1;
    if (dynamic_cast<const MsgGraph2DDrawerOnDomainChanged*>(message) != nullptr) {
        if (document != nullptr && graph_ != nullptr)
            graph_->GetDomain(document->settings.averagingXMin, document->settings.averagingXMax);
        return true;
    }
    if (dynamic_cast<const MsgGraph2DDrawerOnRangeChanged*>(message) != nullptr) {
        // A fit for display must not overwrite the stored range, while a zoom and SetRange both
        // do.
        if (document != nullptr && graph_ != nullptr && !displayFit_)
            graph_->GetRange(document->settings.averagingYMin, document->settings.averagingYMax);
        // A range set from outside the document's settings is the user's zoom.
        if (!displayFit_ && !storedRange_)
            userRange_ = true;
        // New amplitude labels may be wider or narrower: the margin is measured on them.
        MeasureAxes();
        return true;
    }
    if (dynamic_cast<const MouseTrackHintMsg*>(message) != nullptr)
        return true;
    if (const auto* end = dynamic_cast<const MessageQueenTrackEnd*>(message)) {
        if (document == nullptr)
            return false;
        // sourceId is the marker's entry in MarkerIds, and live.x is the time at which it was
        // dropped.
        return document->MoveFiducialPoint(end->live.x, end->sourceId);
    }
    if (dynamic_cast<const MessageQueenControllerTrackEnd*>(message) != nullptr) {
        if (document != nullptr)
            document->RefreshViews();
        return true;
    }
    if (const auto* menu = dynamic_cast<const PreDisplayMenuMessage*>(message)) {
        if (menu->state != nullptr)
            MenuState(menu->sourceId, *menu->state);
        return true;
    }
    // ClearEditsItem takes this path as well, so the document tells it from the markers by its id.
    if (const auto* item = dynamic_cast<const OnMenuItemMessage*>(message)) {
        if (document != nullptr)
            document->ToggleFiducialPoint(item->sourceId);
        return true;
    }
    return false;
}

void ECGPlot::RenderToDC(HDC dc, HDC attributeDc, const RECT& rect)
{
    if (graph_ == nullptr)
        return;
    // A separate drawer takes the page's layout, so the margins and size of the one on screen are
    // not disturbed.
    Graph2DDrawer drawer(-1, -1);
    drawer.SetYUnitFactor(unitScale);
    CopyForRender(*graph_, drawer, dc, attributeDc, rect, 6, true);
    SetTraceCount(drawer, TraceCount());

    // The shown draggable markers where they are now, all grey; QRS Max and the baseline stay out.
    std::vector<std::unique_ptr<MGraph1::QueenLineV>> copies;
    for (size_t m = 0; m < MarkerCount; ++m) {
        const MGraph1::QueenLineV& line = *markers_[m];
        // Visibility follows the screen, so points the average lacks are left out of the print as
        // well.
        if (m == QRSMax || !line.visible)
            continue;
        auto copy = std::make_unique<MGraph1::QueenLineV>(line.colour, line.id, MarkerColour);
        copy->x0 = copy->x = line.x;
        copy->y0 = copy->y = line.y;
        copy->label = line.label;
        drawer.AddQueen(copy.get(), false);
        copies.push_back(std::move(copy));
    }
    drawer.UpdateQueenFonts(dc);
    drawer.DrawTo(dc, attributeDc, rect);
    // copies is declared after drawer and therefore destroyed before it, so the drawer has to let
    // go of the queens while they still exist.
    drawer.ResetQueens();
    drawer.ClearPlotters();
    // The print drew this plot's data at page size; the screen rebuilds what it keeps of it on its next paint.
    SetChanged(true);
    if (graph_->GetHandle() != nullptr)
        graph_->Invalidate(false);
}
