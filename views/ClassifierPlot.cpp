/*
 * Draws the document's beats as a scatter plot with four draggable limit lines, in two variants
 * told apart by a ClassifierPlotKind. The constructor builds the graph and ties plotter, hover
 * text, clicks and lines to this object; SetupWindow sets the starting scales. Data is pulled:
 * UpdateFromDocument marks the points as changed and moves the lines to the stored limits, and
 * GetPoints then hands out the store's arrays. Input comes back through Receive and OnClickAt,
 * which pass a dragged limit or a clicked beat to the document. Printing goes through a separate
 * drawer with its own copies of the lines.
 */
#include "views/ClassifierPlot.h"

#include "analysis/BeatClassStore.h"
#include "core/LocaleInfo.h"
#include "document/ECGDoc.h"
#include "graph/GraphMessages.h"
#include "platform/owl/Gadget.h"
#include "views/ECGViewBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

using MGraph1::Graph2DDrawer;
using MGraph1::Queen;
using MGraph1::QueenLineHBoxSide;
using MGraph1::QueenLineVBoxSide;

const ClassifierPlotKind NoisePlotKind{
    L"Noise Plot", L"XYC Plot of Noise", L"???", L"Isoelectric Noise", L"???", L"Activity", true, true, 5, 112,
    &BeatClassStore::NoiseValues, &BeatClassStore::ActivityValues, &ClassifierLimits::noiseMin,
    &ClassifierLimits::noiseMax, &ClassifierLimits::activityMin, &ClassifierLimits::activityMax};

// Uses line ids 1 to 4. The two plots' ids must not overlap, since SetClassifierLimit is told only
// a value and an id.
const ClassifierPlotKind FormPlotKind{
    L"FF/RR Plot", L"XYC Plot of FF vs RR", L"s", L"RR Interval", L"Form Factor", nullptr, false, false, 1, 111,
    &BeatClassStore::RRValues, &BeatClassStore::FormFactorValues, &ClassifierLimits::rrMin,
    &ClassifierLimits::rrMax, &ClassifierLimits::formFactorMin, &ClassifierLimits::formFactorMax};

DEFINE_RESPONSE_TABLE1(ClassifierPlot, ECGGraphCore)
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
END_RESPONSE_TABLE;

namespace {

// "%1" ... "%5" of text replaced by args in order.
std::wstring Substitute(std::wstring text, const std::vector<std::wstring>& args)
{
    // Highest mark first, so that "%1" cannot match the start of a "%10".
    for (size_t i = args.size(); i-- > 0;) {
        const std::wstring mark = L"%" + std::to_wstring(i + 1);
        // The search resumes behind the inserted text; an argument holding its own mark would
        // otherwise be replaced without end.
        for (size_t at = text.find(mark); at != std::wstring::npos; at = text.find(mark, at + args[i].size()))
            text.replace(at, mark.size(), args[i]);
    }
    return text;
}

// Stream default of six significant digits: 0.12345678 becomes 0.123457, and 2.0 becomes 2.
std::wstring Number(double value)
{
    std::wostringstream out;
    out << value;
    return out.str();
}

bool IsVertical(ClassifierPlot::Line line)
{
    return line == ClassifierPlot::MinVertical || line == ClassifierPlot::MaxVertical;
}

} // namespace

// kind_ is a reference, so the kind must outlive the plot, as the two constants above do.
ClassifierPlot::ClassifierPlot(const ClassifierPlotKind& kind, owl::TWindow* parent, owl::TModule* module)
    : ECGGraphCore(parent, kind.title, module), kind_(kind)
{
    CreateGraph();
}

ClassifierPlot::~ClassifierPlot()
{
    // The graph was given pointers to plotter_, the lines and this object. It has to drop them
    // here, before the members are destroyed.
    if (graph_ != nullptr) {
        graph_->RemoveDomainRangeReceiver(this);
        graph_->ResetQueens();
        graph_->ClearPlotters();
    }
}

// The ids do not follow the enum: MinHorizontal is 3 in Line but has offset 2, and MaxHorizontal
// is 2 with offset 3. For the Noise Plot they are 7 and 8, so firstLine + line would swap them.
int32_t ClassifierPlot::LineId(Line line) const
{
    switch (line) {
    case MinVertical: return kind_.firstLine;
    case MaxVertical: return kind_.firstLine + 1;
    case MinHorizontal: return kind_.firstLine + 2;
    default: return kind_.firstLine + 3;
    }
}

double ClassifierPlot::LimitValue(const ClassifierLimits& limits, Line line) const
{
    switch (line) {
    case MinVertical: return limits.*kind_.xMin;
    case MaxVertical: return limits.*kind_.xMax;
    case MinHorizontal: return limits.*kind_.yMin;
    default: return limits.*kind_.yMax;
    }
}

// The caller's array owns the lines; the drawer and the partner links hold plain pointers. The
// positions in at follow the order of Line: x, x, y, y.
void ClassifierPlot::MakeBox(Graph2DDrawer& drawer, const ClassifierPlotKind& kind,
                             std::array<std::unique_ptr<Queen>, LineCount>& lines, const double (&at)[LineCount])
{
    auto minV = std::make_unique<QueenLineVBoxSide>(kind.firstLine);
    auto maxV = std::make_unique<QueenLineVBoxSide>(kind.firstLine + 1);
    auto maxH = std::make_unique<QueenLineHBoxSide>(kind.firstLine + 3);
    auto minH = std::make_unique<QueenLineHBoxSide>(kind.firstLine + 2);
    for (QueenLineVBoxSide* v : {minV.get(), maxV.get()}) {
        v->sideColour = BoxColour;
        v->partner1 = maxH.get();
        v->partner2 = minH.get();
    }
    for (QueenLineHBoxSide* h : {maxH.get(), minH.get()}) {
        h->sideColour = BoxColour;
        h->partner1 = minV.get();
        h->partner2 = maxV.get();
    }
    // Each pair is constrained from both sides, so whichever of the two is dragged, the minimum
    // stays at or below the maximum.
    minV->constraints.push_back({maxV.get(), 0.0, MGraph1::QueenFlags::AtMostPartnerX});
    maxV->constraints.push_back({minV.get(), 0.0, MGraph1::QueenFlags::AtLeastPartnerX});
    minH->constraints.push_back({maxH.get(), 0.0, MGraph1::QueenFlags::AtMostPartnerY});
    maxH->constraints.push_back({minH.get(), 0.0, MGraph1::QueenFlags::AtLeastPartnerY});
    // Where two limits lie close, the maximum's label gives way to the minimum's (vertical) and the
    // minimum's to the maximum's (horizontal), the first drawn of each pair.
    maxV->labelYieldsTo = minV.get();
    minH->labelYieldsTo = maxH.get();
    // Moving the unique_ptrs leaves the lines themselves where they are, so the partner,
    // constraint and label pointers set above stay valid.
    lines[MinVertical] = std::move(minV);
    lines[MaxVertical] = std::move(maxV);
    lines[MaxHorizontal] = std::move(maxH);
    lines[MinHorizontal] = std::move(minH);
    for (int i = 0; i < LineCount; ++i) {
        Queen& q = *lines[i];
        const bool vertical = IsVertical(static_cast<Line>(i));
        // Only the coordinate across the line carries the limit; the other stays 0.
        // UpdateFromDocument sets the lines the same way, and RenderToDC reads back just that
        // coordinate.
        q.x0 = q.x = vertical ? at[i] : 0.0;
        q.y0 = q.y = vertical ? 0.0 : at[i];
        drawer.AddQueen(&q, false);
    }
}

// Room for the lines' value labels: a label's height above the plot for the vertical lines, and the widest
// number right of it for the horizontal lines, whose labels start 2 pixels past the plot's right edge.
void ClassifierPlot::WidenMargins(Graph2DDrawer& drawer, std::array<std::unique_ptr<Queen>, LineCount>& lines)
{
    // The casts are unchecked and rely on MakeBox having put a horizontal and a vertical box side
    // in these places.
    auto& horizontal = static_cast<MGraph1::QueenLineHLabelled&>(*lines[MaxHorizontal]);
    auto& vertical = static_cast<MGraph1::QueenLineVLabelled&>(*lines[MinVertical]);
    drawer.SetRightMargin(LabelGap + horizontal.TextWidth(WidestLabel));
    drawer.SetTopMargin(vertical.TextHeight());
}

void ClassifierPlot::MeasureAxes()
{
    if (graph_ == nullptr || graph_->GetHandle() == nullptr)
        return;
    // Starts from the full margins each time, so a margin shrunk for a narrow window comes back
    // when the window grows.
    WidenMargins(*graph_, lines_);
    if (const HDC dc = GetDC(graph_->GetHandle())) {
        graph_->LayoutForDC(dc, 9, 9, true);
        ReleaseDC(graph_->GetHandle(), dc);
    }
    // A plot too narrow for its data gives room: first the labels' margin shrinks to the labels it has,
    // then to what is left (labels that no longer fit are left out), then the y band (KeepDataArea).
    if (DataWidth(*graph_) < MinDataSize) {
        int widest = 0;
        for (Line line : {MaxHorizontal, MinHorizontal}) {
            const auto& h = static_cast<const MGraph1::QueenLineHLabelled&>(*lines_[line]);
            widest = std::max(widest, h.TextWidth(h.LabelText()));
        }
        const int width = graph_->rect.right - graph_->rect.left;
        const int labels = LabelGap + widest;
        // Were MinDataSize 100, a width of 180 with a left margin of 50 would leave 30 pixels, so
        // labels needing 44 get 30. At a width of 140 the remainder is -10 and the margin becomes
        // 0.
        graph_->SetRightMargin(std::max(0, std::min(labels, width - graph_->LeftMargin() - MinDataSize)));
        graph_->Layout(graph_->rect, true);
    }
    KeepDataArea(*graph_);
}

void ClassifierPlot::CreateGraph()
{
    AddPlotStyles();
    unitScale = 1.0;
    graph_ = new MGraph1::Graph2DWindow(this, kind_.graphTitle, GetModule());
    graph_->SetXUnits(kind_.xUnits);
    graph_->SetXTitle(kind_.xTitle);
    graph_->SetYUnits(kind_.yUnits);
    if (kind_.yTitle != nullptr)
        graph_->SetYTitle(kind_.yTitle);
    plotter_.SetColour(0xFF);
    plotter_.SetData(this, 0, false);
    graph_->AddPlotter(&plotter_, false);
    // This class never deletes hover, so it is added with true, whereas the member plotter_ and
    // this object are added with false.
    auto* hover = new MGraph1::BasicAnnotation();
    hover->SetSource(this, 0, false);
    graph_->AddOverlay(hover, true);
    graph_->AddOverlay(static_cast<MGraph1::ClickAnnotation*>(this), false);
    graph_->AddQueenReceiver(this);
    graph_->AddMouseReceiver(this);
    // Placeholder positions in the order of Line, kept until UpdateFromDocument finds a document
    // and takes its limits.
    MakeBox(*graph_, kind_, lines_, {0.5, 2.5, 2.5, 0.5});
    // The label metrics come before WidenMargins, which measures text with these lines. Receiving
    // from each line is what brings the end of a drag to Receive.
    for (auto& line : lines_) {
        line->AddReceiver(this);
        line->UpdateLabelMetrics();
    }
    WidenMargins(*graph_, lines_);
    ShowQueens(*graph_);
}

void ClassifierPlot::SetupWindow()
{
    ECGGraphCore::SetupWindow();
    if (graph_ == nullptr)
        return;
    graph_->ShowXAxis(true);
    graph_->ShowYAxis(kind_.showYAxis);
    graph_->SetXBounds(0.0, DBL_MAX);
    // Data limits and visible domain start out equal, and so do those of y. AutoScale takes that
    // as showing the full extent, so the first beats set the view without force.
    graph_->SetXDataLimits(0.0, 1.0);
    graph_->SetDomain(0.0, 1.0);
    graph_->SetYBounds(0.0, DBL_MAX);
    graph_->SetYDataLimits(0.0, 1.0);
    graph_->SetRange(0.0, 1.0);
    graph_->SetXScaleFlag();
    graph_->SetYScaleFlag();
    // Registered once the starting limits are in place; from here on a range change makes Receive
    // measure the axes again.
    graph_->AddDomainRangeReceiver(this);
    ApplyDisplaySettings();
    MeasureAxes();
}

// The graph fills the area below the hover strip. A window lower than the strip, say 12 pixels,
// gives it height 0 instead of -8.
void ClassifierPlot::EvSize(UINT, const owl::TSize& size)
{
    if (graph_ != nullptr && graph_->GetHandle() != nullptr) {
        ::MoveWindow(graph_->GetHandle(), 0, StripHeight, size.cx, std::max(0, size.cy - StripHeight), TRUE);
        MeasureAxes();
    }
    // The strip spans the new width: the view moves its plots without repainting them.
    if (GetHandle() != nullptr)
        InvalidateRect(owl::TRect(0, 0, size.cx, StripHeight), false);
}

void ClassifierPlot::Paint(owl::TDC& dc, bool, owl::TRect&)
{
    // The hover strip through a memory context, copied in one go.
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    const int width = std::max<LONG>(1, client.right);
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, width, StripHeight);
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    RECT strip{0, 0, width, StripHeight};
    ::FillRect(memory, &strip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    owl::TGadgetWindowFont font(9, false, false);
    const HGDIOBJ oldFont = SelectObject(memory, static_cast<HFONT>(font));
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, 0);
    TextOutW(memory, 2, 2, hintText_.c_str(), static_cast<int>(hintText_.size()));
    SelectObject(memory, oldFont);
    BitBlt(dc, 0, 0, width, StripHeight, memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first,
    // but only after the copy above has used it.
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

const BeatClassStore* ClassifierPlot::Store() const
{
    return document != nullptr ? &document->ClassStore() : nullptr;
}

void ClassifierPlot::AutoScale(bool force)
{
    const BeatClassStore* store = Store();
    if (graph_ == nullptr || store == nullptr || !store->RangesValid())
        return;
    const ObservedRange& xRange =
        kind_.scaled ? store->NoiseRange() : store->RRRange();
    const ObservedRange& yRange =
        kind_.scaled ? store->ActivityRange() : store->FormFactorRange();
    const double scale = kind_.scaled ? unitScale : 1.0;
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    // Both axes are worked out before either is changed, so an unusable range on one leaves both
    // as they were.
    if (!AutoScaleLimits(xRange.min, xRange.max, scale, x0, x1) || !AutoScaleLimits(yRange.min, yRange.max, scale, y0, y1))
        return;
    const auto xLimits = graph_->GetXDataLimits();
    double dMin = 0.0, dMax = 0.0;
    graph_->GetDomain(dMin, dMax);
    // Has to be read before the data limits change. A domain of 0 to 1 on limits of 0 to 1 follows
    // the new limits; one zoomed to 0.2 to 0.6 stays while the limits move around it.
    const bool xFollowed = dMin == xLimits.first && dMax == xLimits.second;
    if (force || x0 != xLimits.first || x1 != xLimits.second) {
        graph_->SetXDataLimits(x0, x1);
        if (xFollowed || force)
            graph_->SetDomain(x0, x1);
    }
    const auto yLimits = graph_->GetYDataLimits();
    graph_->GetRange(dMin, dMax);
    const bool yFollowed = dMin == yLimits.first && dMax == yLimits.second;
    if (force || y0 != yLimits.first || y1 != yLimits.second) {
        graph_->SetYDataLimits(y0, y1);
        if (yFollowed || force)
            graph_->SetRange(y0, y1);
    }
}

// With extremes 0.2 and 0.5 and a factor of 1000, the displayed 200 to 500 widens to 100 to 600
// and returns as 0.1 to 0.6. The factor cancels out there, but not for all zeros, where it gives
// -0.0005 to 0.0005. On failure low and high are left untouched.
bool ClassifierPlot::AutoScaleLimits(double lo, double hi, double unitScale, double& low, double& high)
{
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(unitScale != 0.0) || !std::isfinite(unitScale))
        return false;
    // In displayed units: the values stay raw, the drawer's unit factor scales only the labels.
    lo *= unitScale;
    hi *= unitScale;
    if (lo > hi)
        std::swap(lo, hi);
    if (lo == 0.0 && hi == 0.0) {
        // Every beat has the value 0, where the factors give no span: half a displayed unit either side.
        low = -0.5;
        high = 0.5;
    } else {
        low = 0.5 * lo;
        high = 1.2 * hi;
    }
    low /= unitScale;
    high /= unitScale;
    // Dividing by a negative factor reverses the order.
    if (low > high)
        std::swap(low, high);
    return true;
}

// The graph is refreshed even without a document, so that old points disappear; the lines then
// keep their places.
void ClassifierPlot::UpdateFromDocument()
{
    if (graph_ != nullptr) {
        AutoScale(false);
        SetChanged(true);
        if (graph_->GetHandle() != nullptr)
            graph_->Invalidate(false);
        if (GetHandle() != nullptr)
            Invalidate(true);
    }
    if (document == nullptr)
        return;
    const ClassifierLimits& limits = document->settings.limits;
    for (int i = 0; i < LineCount; ++i) {
        Queen& q = *lines_[i];
        // A line being dragged keeps its position; the stored limit would pull it back from under
        // the mouse.
        if (q.tracking)
            continue;
        const double value = LimitValue(limits, static_cast<Line>(i));
        const bool vertical = IsVertical(static_cast<Line>(i));
        q.x0 = q.x = vertical ? value : 0.0;
        q.y0 = q.y = vertical ? 0.0 : value;
    }
    // The limits' labels and the axes' labels may have changed width.
    MeasureAxes();
}

// GetPointInfo reads the y units back from the graph for the hover text, so this changes both axes
// and hints.
void ClassifierPlot::SetUnits(const KVT::String& text)
{
    if (graph_ == nullptr)
        return;
    graph_->SetXUnits(text.c_str());
    graph_->SetYUnits(text.c_str());
}

// Hands out pointers into the store's own vectors, not copies, so they hold only until those
// vectors change. With no beats the count is 0 and the pointers are null.
bool ClassifierPlot::GetPoints(int, int& count, int& indexBase, const float*& xs, const float*& ys,
                               const COLORREF*& colours, COLORREF& colour, uint32_t& flags)
{
    count = 0;
    indexBase = 0;
    xs = ys = nullptr;
    colours = nullptr;
    colour = 0;
    flags = 1;
    const BeatClassStore* store = Store();
    if (store != nullptr && store->Count() > 0) {
        count = static_cast<int>(store->Count());
        xs = ((*store).*kind_.xs)().data();
        ys = ((*store).*kind_.ys)().data();
        // The cast needs the store's colour elements to have the size and layout of a COLORREF.
        colours = reinterpret_cast<const COLORREF*>(store->Colours().data());
    }
    // Ends what SetChanged(true) began, also when there are no points.
    ClearChanged();
    return count > 0;
}

bool ClassifierPlot::GetPointInfo(int series, MGraph1::GraphPointInfo* info)
{
    if (series != 0 || info == nullptr)
        return false;
    // No point near the mouse still counts as answered: the empty text is skipped when Receive
    // joins the hints, which clears the strip.
    if (!XYCPlotData::GetPointInfo(series, info)) {
        info->text.clear();
        return true;
    }
    // Loaded at the first hover and kept for the rest of the run.
    static const std::wstring formText = ECGViewText(111).c_str();
    static const std::wstring noiseText = ECGViewText(112).c_str();
    const std::wstring separator = LocaleInfo::pInstance != nullptr ? LocaleInfo::Get().m_szList : L",";
    if (kind_.scaled) {
        const std::wstring units = graph_ != nullptr ? graph_->GetYUnits() : std::wstring();
        // y comes first as %1 and x as %4, both in displayed units: a raw 0.002 with a factor of
        // 1000 reads 2.
        info->text = Substitute(noiseText, {Number(info->y * unitScale), units, separator,
                                            Number(info->x * unitScale), units});
    } else {
        info->text = Substitute(formText, {Number(info->y), separator, Number(info->x)});
    }
    return true;
}

// The release position decides, made relative to the plot's corner; where the button went down is
// ignored. The hit's index serves directly as beat index because GetPoints sets indexBase to 0.
bool ClassifierPlot::OnClickAt(int, const RECT& plotRect, UINT, const POINT&, const POINT& up)
{
    MGraph1::GraphHitRecord record;
    if (document == nullptr ||
        !FindNearestPoint(up.x - plotRect.left, up.y - plotRect.top, XYCPlotDataBase::HintRadius, &record))
        return false;
    document->SelectBeat(static_cast<size_t>(record.index));
    return true;
}

bool ClassifierPlot::Receive(const MessSys::Message* message)
{
    using namespace MGraph1;
    if (const auto* hint = dynamic_cast<const MouseTrackHintMsg*>(message)) {
        std::wstring joined;
        if (hint->hints != nullptr)
            for (const GraphPointInfo& info : *hint->hints)
                if (!info.text.empty())
                    joined += (joined.empty() ? L"" : L", ") + info.text;
        // Hints that repeat the same text cause no repaint of the strip.
        if (joined != hintText_) {
            hintText_ = joined;
            if (GetHandle() != nullptr)
                InvalidateRect(owl::TRect(0, 0, 32767, StripHeight), false);
        }
        return true;
    }
    if (const auto* end = dynamic_cast<const MessageQueenTrackEnd*>(message)) {
        const int32_t id = end->sourceId;
        // Ids outside this plot's four are left unhandled. For the Noise Plot, 5 and 6 pass on x,
        // 7 and 8 pass on y.
        if (document == nullptr || id < kind_.firstLine || id > kind_.firstLine + 3)
            return false;
        // The document's service takes one value: x for the vertical lines, y for the horizontal ones.
        const bool vertical = id < kind_.firstLine + 2;
        return document->SetClassifierLimit(vertical ? end->live.x : end->live.y, id);
    }
    if (dynamic_cast<const MsgGraph2DDrawerOnRangeChanged*>(message) != nullptr) {
        MeasureAxes();
        return true;
    }
    if (dynamic_cast<const MessageQueenControllerTrackEnd*>(message) != nullptr) {
        if (document != nullptr)
            document->RefreshViews();
        return true;
    }
    return false;
}

// Works on a drawer of its own, so page-sized fonts and margins do not disturb the screen's graph
// and lines.
void ClassifierPlot::RenderToDC(HDC dc, HDC attributeDc, const RECT& rect)
{
    if (graph_ == nullptr)
        return;
    Graph2DDrawer drawer(-1, -1);
    if (kind_.scaled) {
        drawer.SetXUnitFactor(unitScale);
        drawer.SetYUnitFactor(unitScale);
    }
    CopyForRender(*graph_, drawer, dc, attributeDc, rect, 5, kind_.showYAxis);
    const bool laidOut = rect.right > rect.left && rect.bottom > rect.top;
    auto* points = new MGraph1::XYCPlotter();
    points->SetColour(0xFF);
    points->SetData(this, 0, false);
    drawer.AddPlotter(points, true);
    std::array<std::unique_ptr<Queen>, LineCount> copies;
    double at[LineCount];
    for (int i = 0; i < LineCount; ++i)
        at[i] = IsVertical(static_cast<Line>(i)) ? lines_[i]->x : lines_[i]->y;
    MakeBox(drawer, kind_, copies, at);
    // The order matters: fonts for this context first, then margins measured with them, then a
    // layout that takes in the new margins.
    drawer.UpdateQueenFonts(dc);
    WidenMargins(drawer, copies);
    if (laidOut)
        drawer.Layout(rect, true);
    drawer.DrawTo(dc, attributeDc, rect);
    // copies is declared after drawer and so destroyed before it; the drawer must let go of the
    // lines while they still exist.
    drawer.ResetQueens();
    drawer.ClearPlotters();
    // The print rebuilt this data's hit map at page size: the screen's next paint rebuilds its own.
    SetChanged(true);
    if (graph_->GetHandle() != nullptr)
        graph_->Invalidate(false);
}
