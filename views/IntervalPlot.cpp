/*
 * Plots one value of the averaged beats against another in a child graph window, below a strip
 * with the hover text. A refresh from the document ends in UpdateFromDocument, which rescales the
 * axes and marks the data changed; the graph then fetches its points and comment ticks through
 * GetPoints and GetTicks. GetPoints also fills averages_, the map from point to average that
 * hovering and clicking read, so both answer for the points plotted last. RenderToDC draws the
 * same data through a temporary drawer.
 */
#include "views/IntervalPlot.h"

#include "core/LocaleInfo.h"
#include "core/OFormatStream.h"
#include "document/ECGDoc.h"
#include "platform/owl/Gadget.h"
#include "views/ECGViewBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using MGraph1::Graph2DDrawer;

// --- IntervalPlotWindow ---

DEFINE_RESPONSE_TABLE1(IntervalPlotWindow, ECGGraphCore)
    EV_WM_PAINT,
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
END_RESPONSE_TABLE;

void IntervalPlotWindow::Paint(owl::TDC& dc, bool, owl::TRect&)
{
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    const RECT strip{0, 0, client.right, StripHeight};
    ::FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    static const owl::TGadgetWindowFont font(9);
    dc.SelectObject(font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, 0);
    ::TextOutW(dc, 2, 2, hintText.c_str(), static_cast<int>(hintText.size()));
    dc.RestoreFont();
}

void IntervalPlotWindow::MeasureAxes()
{
    if (graph_ != nullptr)
        MeasureAxesOnScreen(*graph_, *graph_);
}

void IntervalPlotWindow::EvSize(UINT, const owl::TSize& size)
{
    // WM_SIZE can arrive before the graph window exists. The height is held at 0 or more: a window
    // 12 pixels high would otherwise ask for -8.
    if (graph_ != nullptr && graph_->GetHandle() != nullptr) {
        ::MoveWindow(graph_->GetHandle(), 0, StripHeight, size.cx, std::max(0, size.cy - StripHeight), TRUE);
        // The ticks follow the plot's height, and the margin follows their labels.
        MeasureAxes();
    }
    // The view moves the plot without repainting it: the strip is drawn again at its new width.
    const RECT strip{0, 0, size.cx, StripHeight};
    ::InvalidateRect(GetHandle(), &strip, FALSE);
}

void IntervalPlotWindow::ShowHints(const std::vector<MGraph1::GraphPointInfo>& hints)
{
    std::wstring text;
    for (const MGraph1::GraphPointInfo& hint : hints) {
        // GetPointInfo answers with an empty text when no point is near; such a hint must not
        // leave a stray separator.
        if (hint.text.empty())
            continue;
        if (!text.empty())
            text += L", ";
        text += hint.text;
    }
    if (text == hintText)
        return;
    hintText = std::move(text);
    if (GetHandle() != nullptr)
        Invalidate(false);
}

// --- Auto-scaling ---

bool IntervalAxisLimits(double lo, double hi, bool timeAxis, double& low, double& high)
{
    // NaN, infinities and reversed extremes give no limits; low and high are then left as the
    // caller had them.
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
        return false;
    if (timeAxis) {
        // Extremes of 12.3 and 47.8 become 12 and 48.
        low = std::floor(lo);
        high = std::ceil(hi);
        // A single average at a whole second still gets a second to show it in.
        if (low == high) {
            // The two are equal only when lo and hi are the same whole number: 7 and 7 give 6.5 to
            // 7.5.
            low = lo - 0.5;
            high = hi + 0.5;
        }
        return true;
    }
    // 0.8 to 1.2 has a margin of 0.04 and becomes 0.76 to 1.24; a single 0.8 has 0.008 and becomes
    // 0.792 to 0.808. fabs keeps the margin positive for a negative value, so low stays below
    // high.
    const double margin = hi > lo ? 0.1 * (hi - lo) : 0.1 * std::fabs(hi * 0.1);
    if (margin == 0.0)
        return false;
    low = lo - margin;
    high = hi + margin;
    return true;
}

namespace {

// The drawer's data limits of one axis become low..high; the visible part follows when it showed the
// whole of the old limits.
void FollowLimits(Graph2DDrawer& drawer, bool xAxis, double low, double high)
{
    const std::pair<double, double> old = xAxis ? drawer.GetXDataLimits() : drawer.GetYDataLimits();
    if (old.first == low && old.second == high)
        return;
    double shownLow = 0.0, shownHigh = 0.0;
    if (xAxis)
        drawer.GetDomain(shownLow, shownHigh);
    else
        drawer.GetRange(shownLow, shownHigh);
    // The comparison is exact: a part zoomed or scrolled to differs from the old limits and is
    // kept. When limits of 0 to 10 become 0 to 12, a shown 0 to 10 follows them while a shown 2 to
    // 5 stays.
    const bool followed = shownLow == old.first && shownHigh == old.second;
    if (xAxis) {
        drawer.SetXDataLimits(low, high);
        if (followed)
            drawer.SetDomain(low, high);
    } else {
        drawer.SetYDataLimits(low, high);
        if (followed)
            drawer.SetRange(low, high);
    }
}

const std::wstring& ListSeparator()
{
    static const std::wstring separator = LocaleInfo::Get().m_szList;
    return separator;
}

} // namespace

// --- IntervalPlot ---

template <class Traits>
IntervalPlot<Traits>::IntervalPlot(owl::TWindow* parent, owl::TModule* module)
    : IntervalPlotWindow(parent, Traits::Title, module), MGraph1::ClickAnnotation(0)
{
    CreateGraph();
}

template <class Traits>
IntervalPlot<Traits>::~IntervalPlot()
{
    // The graph window goes with the children after this object's members: it forgets them first.
    if (graph_ != nullptr) {
        graph_->ClearPlotters();
        graph_->ClearOverlays();
        graph_->RemoveQueenReceiver(this);
        graph_->RemoveMouseReceiver(this);
        graph_->RemoveDomainRangeReceiver(this);
    }
}

template <class Traits>
void IntervalPlot<Traits>::CreateGraph()
{
    Attr.Style |= WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    graph_ = new MGraph1::Graph2DWindow(this, Traits::GraphName, GetModule());
    // FollowLimits moves the shown part only while it equals the data limits; starting both at 0
    // to 1 lets the first scaling carry it along.
    graph_->SetXDataLimits(0.0, 1.0);
    graph_->SetYDataLimits(0.0, 1.0);
    graph_->SetDomain(0.0, 1.0);
    graph_->SetRange(0.0, 1.0);
    graph_->SetXUnits(L"s");
    graph_->SetXTitle(Traits::XTitle);
    graph_->SetYUnits(L"s");
    graph_->SetYTitle(Traits::YTitle);

    plotter_ = std::make_unique<MGraph1::XYCPlotter>();
    plotter_->SetColour(0xFF);
    // The series number given here comes back as an argument of the data calls: 0 is the pairs in
    // GetPoints, 1 further down the comments in GetTicks.
    plotter_->SetData(Points(), 0, false);
    graph_->AddPlotter(plotter_.get(), false);

    auto* hover = new MGraph1::BasicAnnotation();
    hover->SetSource(Points(), 0, false);
    graph_->AddOverlay(hover, true);
    if constexpr (Traits::ShowsComments) {
        // Both click overlays end in OnClickAt and are told apart by their id: 1 for the comments,
        // 0 for the plot's own ClickAnnotation base, set in the constructor.
        commentClick_ = std::make_unique<MGraph1::TargettedClickAnnotation<IntervalPlot>>(1, this);
        graph_->AddOverlay(commentClick_.get(), false);
    }
    graph_->AddOverlay(static_cast<MGraph1::ClickAnnotation*>(this), false);

    graph_->AddQueenReceiver(this);
    graph_->AddMouseReceiver(this);

    if constexpr (Traits::ShowsComments) {
        commentPlotter_ = std::make_unique<MGraph1::CommentPlotter>();
        commentPlotter_->SetColour(0xFF);
        commentPlotter_->SetData(static_cast<MGraph1::CommentPlotData*>(this), 1, false);
        graph_->AddPlotter(commentPlotter_.get(), false);
    }
}

template <class Traits>
void IntervalPlot<Traits>::SetupWindow()
{
    ECGGraphCore::SetupWindow();
    if (graph_ == nullptr)
        return;
    graph_->ShowXAxis(true);
    graph_->ShowYAxis(true);
    graph_->SetDomain(0.0, 1.0);
    graph_->SetXBounds(0.0, DBL_MAX);
    graph_->SetRange(0.0, 1.0);
    graph_->SetYBounds(0.0, DBL_MAX);
    graph_->SetXScaleFlag();
    graph_->SetYScaleFlag();
    // Registered after the ranges are set, so those settings do not reach Receive; the axes are
    // measured below, with the display settings already applied.
    graph_->AddDomainRangeReceiver(this);
    ApplyDisplaySettings();
    MeasureAxes();
}

template <class Traits>
void IntervalPlot<Traits>::ApplyDisplaySettings()
{
    ECGGraphCore::ApplyDisplaySettings();
    if constexpr (Traits::ShowsComments) {
        commentPlotter_->showLines = displayFlag2;
        // Labels need the lines' flag as well as their own. displayFlag1 is not copied here:
        // GetTicks and RenderToDC read it themselves.
        commentPlotter_->showLabels = displayFlag2 && displayFlag3;
        commentPlotter_->dirty = true;
        if (graph_ != nullptr && graph_->GetHandle() != nullptr)
            graph_->Invalidate(false);
    }
}

template <class Traits>
void IntervalPlot<Traits>::AutoScale()
{
    if (graph_ == nullptr || document == nullptr)
        return;
    const BeatAnalyser& analyser = document->Analyser();
    const SeriesRange x = (analyser.*Traits::XRange)();
    const SeriesRange y = (analyser.*Traits::YRange)();
    // Both ranges must be valid before either axis is touched, so a new X axis is not paired with
    // old Y limits.
    if (!x.valid || !y.valid)
        return;
    double low = 0.0, high = 0.0;
    if (IntervalAxisLimits(x.min, x.max, Traits::TimeAxis, low, high))
        FollowLimits(*graph_, true, low, high);
    if (IntervalAxisLimits(y.min, y.max, false, low, high))
        FollowLimits(*graph_, false, low, high);
}

template <class Traits>
void IntervalPlot<Traits>::UpdateFromDocument()
{
    if (graph_ == nullptr)
        return;
    AutoScale();
    XYCPlotData::SetChanged(true);
    if (graph_->GetHandle() != nullptr)
        graph_->Invalidate(false);
    if (GetHandle() != nullptr)
        Invalidate(true);
}

template <class Traits>
bool IntervalPlot<Traits>::GetPoints(int series, int& count, int& indexBase, const float*& xs, const float*& ys,
                                     const COLORREF*& colours, COLORREF& colour, uint32_t& flags)
{
    count = 0;
    indexBase = 0;
    xs = ys = nullptr;
    colours = nullptr;
    colour = 0;
    flags = MGraph1::PointFlags::Marker;
    XYCPlotData::ClearChanged();
    // Emptied even when nothing is plotted: AverageOfPoint then answers -1 rather than an average
    // of the earlier points.
    averages_.clear();
    if (series != 0 || document == nullptr)
        return false;
    PairedSeriesData data;
    if (!(document->Analyser().*Traits::Data)(data))
        return false;
    count = data.count;
    // Only the pointers are passed on. The arrays hold until the analyser rebuilds its pairs, so
    // the caller must not keep them beyond that.
    xs = data.xs;
    ys = data.ys;
    colour = document->GetChannelColour();
    // The analyser's pairs are rebuilt by each plot; the map of this plot's points stays with it.
    if (data.averages != nullptr)
        averages_.assign(data.averages, data.averages + data.count);
    return true;
}

// The shown span and the width are not used: the comments of the whole analysed range are handed
// over, wherever the plot is zoomed.
template <class Traits>
bool IntervalPlot<Traits>::GetTicks(double, double, int series, int, int& count, const MGraph1::CommentTick*& ticks,
                                    COLORREF& colour)
{
    count = 0;
    ticks = nullptr;
    if (series != 1 || !displayFlag1 || document == nullptr)
        return false;
    int32_t n = 0;
    const PlotComment* first = nullptr;
    if (!document->GetRangeComments(n, first, colour))
        return false;
    commentTicks_.resize(static_cast<size_t>(std::max(0, n)));
    for (int32_t i = 0; i < n; ++i) {
        // Boxes are numbered from 1, as the host numbers its comments.
        commentTicks_[i].position = first[i].time;
        commentTicks_[i].code = i + 1;
        commentTicks_[i].label = first[i].text;
    }
    count = n;
    // The ticks stay in commentTicks_ and hold until the next call, which fills it again.
    ticks = commentTicks_.data();
    return true;
}

template <class Traits>
int32_t IntervalPlot<Traits>::AverageOfPoint(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= averages_.size())
        return -1;
    return averages_[static_cast<size_t>(index)];
}

template <class Traits>
bool IntervalPlot<Traits>::GetPointInfo(int series, MGraph1::GraphPointInfo* info)
{
    if (series != 0 || info == nullptr)
        return false;
    // With no point near the mouse the answer is still true, with an empty text: the hint then
    // clears the strip instead of leaving the last point's values in it.
    if (!XYCPlotDataBase::GetPointInfo(series, info)) {
        info->text.clear();
        return true;
    }
    static const KVT::String found = ECGViewText(Traits::FoundText);
    static const KVT::String notFound = ECGViewText(Traits::NotFoundText);
    const bool finite = std::isfinite(info->y);
    // The arguments must be ended in the order the text takes them: y, when it is finite, and then
    // x. A point whose y is not finite uses the other text, which gets no y.
    KVT::OFormatStringStream stream(finite ? found : notFound);
    if (finite) {
        stream.ArgStream << info->y;
        stream.EndArg();
    }
    stream << ListSeparator().c_str();
    stream.ArgStream << info->x;
    stream.EndArg();
    std::wstring text = stream.str().c_str();
    const int32_t average = AverageOfPoint(info->index);
    // averages_ dates from the last plot and the document may have changed since, so the index is
    // checked against the averages there are now.
    if (document != nullptr && average >= 0 && static_cast<size_t>(average) < document->Analyser().AverageCount()) {
        const AveragedBeat& beats = document->Analyser().GetAverage(static_cast<size_t>(average));
        // Beats are counted from 0 and shown from 1: firstBeat 0 and lastBeat 9 read Beats 1 - 10.
        text += L", Beats " + std::to_wstring(static_cast<int64_t>(beats.firstBeat) + 1) + L" - " +
                std::to_wstring(static_cast<int64_t>(beats.lastBeat) + 1);
    }
    info->text = std::move(text);
    return true;
}

template <class Traits>
bool IntervalPlot<Traits>::OnClickAt(int id, const RECT& plotRect, UINT, const POINT&, const POINT& up)
{
    if (id == 0) {
        MGraph1::GraphHitRecord record;
        if (document != nullptr && FindNearestPoint(up.x - plotRect.left, up.y - plotRect.top, HitRadius, &record)) {
            const int32_t average = AverageOfPoint(record.index);
            if (average >= 0)
                document->SetCurrentAverage(average, true, true);
        }
        return false;
    }
    // Compiled only for plots with the comment base; the conversion of *this below would not
    // compile without it.
    if constexpr (Traits::ShowsComments) {
        if (id == 1) {
            const MGraph1::CommentPlotData& comments = *this;
            int code = 0;
            // FindComment takes y before x. Codes start at 1, as GetTicks gave them, so code 3
            // shows the document's comment 2.
            if (document != nullptr && up.y - plotRect.top >= comments.stripTop &&
                comments.FindComment(up.y - plotRect.top, up.x - plotRect.left, code) && code >= 1) {
                document->ShowComment(code - 1);
                return true;
            }
        }
    }
    return false;
}

template <class Traits>
bool IntervalPlot<Traits>::Receive(const MessSys::Message* message)
{
    if (const auto* hints = dynamic_cast<const MGraph1::MouseTrackHintMsg*>(message)) {
        if (hints->hints != nullptr)
            ShowHints(*hints->hints);
        return true;
    }
    // New value labels may be wider or narrower: the margin is measured on them.
    if (dynamic_cast<const MGraph1::MsgGraph2DDrawerOnRangeChanged*>(message) != nullptr) {
        MeasureAxes();
        return true;
    }
    return false;
}

template <class Traits>
void IntervalPlot<Traits>::RenderToDC(HDC dc, HDC attributeDc, const RECT& rect)
{
    if (graph_ == nullptr)
        return;
    Graph2DDrawer drawer(-1, -1);
    CopyForRender(*graph_, drawer, dc, attributeDc, rect, 5, true);
    // New plotters over the same data: the members stay with the screen graph, and only their
    // settings are copied.
    auto* points = new MGraph1::XYCPlotter();
    points->SetColour(0xFF);
    points->SetData(Points(), 0, false);
    drawer.AddPlotter(points, true);
    if constexpr (Traits::ShowsComments) {
        if (displayFlag1) {
            auto* comments = new MGraph1::CommentPlotter();
            comments->SetColour(0xFF);
            comments->SetData(static_cast<MGraph1::CommentPlotData*>(this), 1, false);
            comments->showLines = commentPlotter_->showLines;
            comments->showLabels = commentPlotter_->showLabels;
            drawer.AddPlotter(comments, true);
        }
    }
    drawer.DrawTo(dc, attributeDc, rect);
    drawer.ClearPlotters();
    // The print filled the hit map and the comment boxes at page size: the screen draws them again.
    XYCPlotData::SetChanged(true);
    if (graph_->GetHandle() != nullptr)
        graph_->Invalidate(false);
}

// The member definitions live in this source file and the header declares these three extern, so
// another trait table needs a line in both places or its plot will not link.
template class IntervalPlot<QTRRTraits>;
template class IntervalPlot<QTTimeTraits>;
template class IntervalPlot<RRTimeTraits>;
