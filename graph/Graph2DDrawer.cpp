/*
 * Lays out and paints a two-axis graph and handles its mouse input. Layout places the axis bands
 * around the plot, fetches the pixel maps from the scales and passes the plot size to the drawers.
 * Draw renders axes, grid and plotters into a cached bitmap, copies it out and paints queens and
 * overlays on top. Layout and changes to the plotter list set renderNeeded_, which Draw clears
 * after rendering. SetDomain and SetRange go to the scale first; ApplyDomain and ApplyRange carry
 * the values to the drawers and receivers.
 */
#include "graph/Graph2DDrawer.h"

#include "core/String.h"
#include "graph/Annotation.h"
#include "graph/GraphGraticule.h"
#include "graph/Plotter.h"
#include "graph/QueenLines.h"
#include "platform/gdi/Gdi.h"
#include "platform/owl/Window.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace MGraph1 {

namespace {

// Nulls the caller's pointer as well, so releasing the same variable twice does nothing the second
// time.
void Release(IUnknown*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Callers pass either a map or a unit name and null for the other; ReplaceUnitMap is the route
// that hands the scale both at once.
void SetScaleUnits(IAxisScale* scale, const AxisTransform* map, const std::wstring* units)
{
    if (scale == nullptr)
        return;
    if (units == nullptr) {
        scale->SetUnits(map, nullptr);
        return;
    }
    const KVT::String text(units->c_str());
    scale->SetUnits(map, text.GetInterface());
}

void SetScaleTitle(IAxisScale* scale, const std::wstring& title)
{
    if (scale == nullptr)
        return;
    const KVT::String text(title.c_str());
    scale->SetTitle(text.GetInterface());
}

bool IsEmpty(const RECT& r) { return r.right - r.left < 1 || r.bottom - r.top < 1; }

// Bounds narrower than span grow from their lower end; a view narrower than span grows from its start,
// or starts at the lower bound when the (old) upper bound would cut it.
struct SpanWidening {
    std::optional<std::pair<double, double>> bounds;
    std::optional<std::pair<double, double>> view;
};

// With bounds {0, 10}, view {3, 4} and span 2 the bounds stay and the view becomes {3, 5}. With
// bounds {0, 1}, view {0.5, 0.8} and span 2 both become {0, 2}, because the old upper bound 1 lies
// below 0.5 + 2. A span of 0 changes nothing, since no width is less than 0.
SpanWidening WidenToSpan(std::pair<double, double> bounds, std::pair<double, double> view, double span)
{
    SpanWidening w;
    const auto [lo, hi] = bounds;
    if (std::fabs(hi - lo) < span)
        w.bounds = std::pair{lo, lo + span};
    const auto [a, b] = view;
    if (std::fabs(b - a) < span)
        w.view = hi < a + span ? std::pair{lo, lo + span} : std::pair{a, a + span};
    return w;
}

} // namespace

// Counts instead of setting a flag, so locks on one axis can nest. The token keeps a reference to
// the drawer's counter and must therefore be destroyed before the drawer.
Graph2DDrawer::UpdateLock::UpdateLock(Graph2DDrawer& drawer, bool xAxis)
    : count_(xAxis ? drawer.xLocks_ : drawer.yLocks_)
{
    ++count_;
}

Graph2DDrawer::UpdateLock::~UpdateLock() { --count_; }

// The queen controller must exist before AttachScales, which ends in SetDomain and SetRange; these
// reach ForEachDrawer, and that dereferences queens_.
Graph2DDrawer::Graph2DDrawer(LONG xId, LONG yId)
    : graticule_(new GraphGraticule),
      xPixelMap_(new AxisTransform),
      yPixelMap_(new AxisTransform),
      xUnitMap_(new AxisTransform),
      yUnitMap_(new AxisTransform),
      queens_(nullptr)
{
    queens_ = NewQueenController();
    IAxisScale* x = CreatePlainScale(xId, PlainXScaleFlags);
    IAxisScale* y = CreatePlainScale(yId, PlainYScaleFlags);
    AttachScales(x, y, false, false);
    // AttachScales took its own reference, so the one from creation is given up here.
    if (x != nullptr)
        x->Release();
    if (y != nullptr)
        y->Release();
}

// Drawers and queens go before the axis transforms, because AttachMaps handed them pointers to
// those objects.
Graph2DDrawer::~Graph2DDrawer()
{
    ClearEntries(overlays_);
    ClearEntries(plotters_);
    // Release needs an IUnknown* variable to bind to, hence the copies; only the copies are
    // nulled, not xScale_ and yScale_.
    IUnknown* x = xScale_;
    IUnknown* y = yScale_;
    Release(x);
    Release(y);
    if (cache_ != nullptr)
        DeleteObject(cache_);
    Release(xSavedState_);
    Release(ySavedState_);
    delete queens_;
    delete graticule_;
    delete xPixelMap_;
    delete yPixelMap_;
    delete xUnitMap_;
    delete yUnitMap_;
}

// --- layout ---

void Graph2DDrawer::GetPlotRect(RECT& out, const RECT& r) const
{
    // Left and bottom are fixed first because right and top are clamped against them, which keeps
    // the plot at least one pixel wide and high. With the default margins, {0, 0, 100, 100} gives
    // left 60, top 0, right 100, bottom 40; a width of 50 would give left 60 and right 61.
    out.left = r.left + leftMargin_;
    out.bottom = r.bottom - bottomMargin_;
    out.right = std::max(r.right - rightMargin_, out.left + 1);
    out.top = std::min(r.top + topMargin_, out.bottom - 1);
}

// Visits plotters, overlays, the queen controller and then each queen in z order, whether visible
// or not, so that hidden drawers stay up to date too.
template <class Call>
void Graph2DDrawer::ForEachDrawer(Call call)
{
    for (auto& list : {&plotters_, &overlays_})
        for (const Entry& e : *list)
            if (e.first != nullptr)
                call(*e.first);
    call(static_cast<GraphDrawer&>(*queens_));
    // Iterates over a copy, so a call that changes the z order cannot invalidate the loop.
    for (Queen* q : std::vector<Queen*>(queens_->ZOrder()))
        call(static_cast<GraphDrawer&>(*q));
}

// An empty rectangle leaves the previous layout in force. A scale needs its new band before it is
// asked for the pixel map, as the map depends on where the band lies. The member rect is not
// changed here.
void Graph2DDrawer::Layout(const RECT& r, bool /*flag*/)
{
    if (IsEmpty(r))
        return;
    renderNeeded_ = true;
    layoutOrigin_ = {r.left, r.top};
    RECT plot;
    GetPlotRect(plot, r);
    if (xScale_ != nullptr) {
        // The x band runs below the plot and the y band to its left; for {0, 0, 100, 100} and
        // default margins they are {60, 40, 100, 100} and {0, 0, 60, 40}.
        const RECT band{plot.left, plot.bottom, plot.right, r.bottom};
        xScale_->SetPixelRect(&band);
        AxisTransform map;
        LONG value = 0;
        xScale_->GetPixelMap(&value, &map);
        StoreXPixelMap(map);
    }
    if (yScale_ != nullptr) {
        const RECT band{r.left, plot.top, plot.left, plot.bottom};
        yScale_->SetPixelRect(&band);
        AxisTransform map;
        LONG value = 0;
        yScale_->GetPixelMap(&value, &map);
        StoreYPixelMap(map);
    }
    const int width = plot.right - plot.left;
    const int height = plot.bottom - plot.top;
    ForEachDrawer([&](GraphDrawer& d) { d.SetPlotSize(width, height); });
}

// The y point size comes before the x point size. The x scale's measurement sets the bottom margin
// and the y scale's the left one; a missing scale or a failed measurement keeps the margin as it
// was.
void Graph2DDrawer::LayoutForDC(HDC dc, LONG yPointSize, LONG xPointSize, bool flag)
{
    // A scale measures the labels of the ticks it has, and its ticks follow its band: when the new margins
    // move the bands, the labels are measured again on them (a second pass settles it; a third is a guard).
    for (int pass = 0; pass < 3; ++pass) {
        const int left = leftMargin_;
        const int bottom = bottomMargin_;
        LONG margin = 0;
        if (xScale_ != nullptr && SUCCEEDED(xScale_->MeasureMargin(xPointSize, dc, 0, &margin)))
            bottomMargin_ = margin;
        if (yScale_ != nullptr && SUCCEEDED(yScale_->MeasureMargin(yPointSize, dc, 0, &margin)))
            leftMargin_ = margin;
        Layout(rect, flag);
        if (leftMargin_ == left && bottomMargin_ == bottom)
            break;
    }
}

// --- painting ---

void Graph2DDrawer::RenderAxes(HDC dc, const RECT& renderRect, bool onlyLocked)
{
    // Without a band for both axes neither is drawn.
    const auto xBand = ScaleAxisRect(xScale_);
    const auto yBand = ScaleAxisRect(yScale_);
    if (!xBand || !yBand)
        return;
    // The bands were laid out for the rectangle of the last layout; shift them onto this render.
    POINT old;
    // After a layout at (10, 20), a render into the cache at (0, 0) shifts the origin by (-10,
    // -20). The old origin is kept so that it can be restored exactly at the end.
    OffsetViewportOrgEx(dc, renderRect.left - layoutOrigin_.x, renderRect.top - layoutOrigin_.y, &old);
    const std::pair<IAxisScale*, const RECT*> axes[] = {{xScale_, &*xBand}, {yScale_, &*yBand}};
    const bool locked[] = {xLocks_ > 0, yLocks_ > 0};
    for (int i = 0; i < 2; ++i) {
        if (onlyLocked && !locked[i])
            continue;
        // When only locked axes are redrawn, the previous labels are still in the bitmap and the
        // band has to be wiped first.
        if (onlyLocked)
            FillRect(dc, axes[i].second, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        axes[i].first->Draw(dc, nullptr, VARIANT_TRUE);
    }
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

// Paints from back to front: background, axes, grid, the two plot edges, then plotters.
// OnFirstRender runs once, before anything is drawn; from then on isSetUp also changes what
// SetMinXSpan and SetMinYSpan do.
void Graph2DDrawer::Render(HDC dc, HDC dc2, bool erase, const RECT& r)
{
    if (!isSetUp) {
        OnFirstRender();
        isSetUp = true;
    }
    if (erase)
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT plot, frame;
    GetPlotRect(plot, r);
    GetFrameRect(frame, r);
    if (ScalesReady(xScale_, yScale_))
        RenderAxes(dc, r, false);
    if (displayInfo_.gridShown) {
        // During an axis drag the grid follows the state saved when the drag began.
        graticule_->displayInfo = displayInfo_;
        // The saved state is used only while the axis is locked, so a state left over from an
        // earlier drag has no effect once the lock is gone.
        graticule_->SetScales(xLocks_ > 0 && xSavedState_ != nullptr ? xSavedState_ : xScale_,
                              yLocks_ > 0 && ySavedState_ != nullptr ? ySavedState_ : yScale_);
        graticule_->rect = plot;
        graticule_->Draw(dc, dc2, nullptr);
    }
    // LineTo leaves out its end point, so the bottom line ends at plot.right - 1, the last column
    // inside the plot.
    MoveToEx(dc, plot.left, plot.top, nullptr);
    LineTo(dc, plot.left, plot.bottom - 1);
    LineTo(dc, plot.right, plot.bottom - 1);
    DrawPlotters(dc, dc2, plot, frame);
}

void Graph2DDrawer::DrawPlotters(HDC dc, HDC dc2, const RECT& plot, const RECT& frame)
{
    for (const Entry& e : plotters_)
        if (e.first != nullptr && e.first->visible)
            e.first->DrawChain(dc, dc2, plot, frame);
}

// Later overlays paint over earlier ones; OnClick searches in the opposite order, so the topmost
// is asked first.
void Graph2DDrawer::DrawOverlays(HDC dc, HDC dc2, const RECT& plot, const RECT& frame)
{
    for (const Entry& e : overlays_)
        if (e.first != nullptr && e.first->visible)
            e.first->DrawChain(dc, dc2, plot, frame);
}

void Graph2DDrawer::DrawQueensAndOverlays(HDC dc, const RECT& plot, const RECT& frame)
{
    if (queensShown)
        queens_->DrawChain(dc, dc, plot, frame);
    if (overlaysShown)
        DrawOverlays(dc, dc, plot, frame);
}

// Paints over what the window already shows, without restoring the background. OnMouseMove
// therefore uses it only when every overlay reports that it can be drawn directly.
void Graph2DDrawer::DrawOverlaysNow()
{
    if (!overlaysShown || owner == nullptr || owner->GetHandle() == nullptr)
        return;
    RECT plot;
    GetPlotRect(plot, rect);
    HDC dc = GetDC(owner->GetHandle());
    DrawOverlays(dc, dc, plot, plot);
    ReleaseDC(owner->GetHandle(), dc);
}

// Works in two layers: the cache holds axes, grid and plotters at origin (0, 0), while queens and
// overlays go straight to dc at r after the copy. Moving a queen or overlay thus needs no new
// render of the plotters.
void Graph2DDrawer::Draw(HDC dc, bool erase, const RECT& r)
{
    if (IsEmpty(r))
        return;
    const bool ready = ScalesReady(xScale_, yScale_);
    HDC memory = CreateCompatibleDC(dc);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    GraphRedrawInfo info{width, height, {}, domain_.first, domain_.second, range_.first, range_.second};
    GetPlotRect(info.plotRect, r);
    // Receivers and annotations are told before renderNeeded_ and the plotters are examined, so a
    // change they make here still counts in this paint. The message points to the local info,
    // which is valid only during the call.
    const MsgGraph2DDrawerNotifyBeginRedraw begin(ownerId, &info);
    redrawReceivers_.Send(&begin);
    for (const Entry& e : overlays_)
        if (auto* annotation = dynamic_cast<Annotation*>(e.first))
            annotation->BeginRedraw();
    if (cache_ != nullptr && (cacheSize_.cx != width || cacheSize_.cy != height)) {
        DeleteObject(cache_);
        cache_ = nullptr;
    }
    if (cache_ == nullptr) {
        // Planes and colour depth follow dc, since a colour bitmap can be selected into the memory
        // DC only when its format matches the device. The new bitmap has undefined contents, so a
        // render is forced.
        cache_ = CreateBitmap(width, height, static_cast<UINT>(GetDeviceCaps(dc, PLANES)),
                              static_cast<UINT>(GetDeviceCaps(dc, BITSPIXEL)), nullptr);
        cacheSize_ = {width, height};
        renderNeeded_ = true;
    }
    // If a render is already due, the plotters need not be asked. Otherwise one visible plotter
    // reporting a change is enough to render the whole cache again.
    bool changed = renderNeeded_;
    if (!changed) {
        for (const Entry& e : plotters_) {
            auto* plotter = dynamic_cast<Plotter*>(e.first);
            if (plotter == nullptr || !plotter->visible)
                continue;
            if (plotter->NeedsFullRedraw())
                renderNeeded_ = true;
            if (plotter->HasChanged())
                changed = true;
        }
    }
    HGDIOBJ old = SelectObject(memory, cache_);
    const RECT whole{0, 0, width, height};
    if (renderNeeded_ || changed) {
        Render(memory, memory, erase, whole);
        renderNeeded_ = false;
    } else if (ready && (xLocks_ > 0 || yLocks_ > 0)) {
        // While an axis is locked, SetDomain or SetRange is ignored for it; if no plotter changed,
        // refreshing just the locked band in the cache is enough.
        RenderAxes(memory, whole, true);
    }
    BitBlt(dc, r.left, r.top, width, height, memory, 0, 0, SRCCOPY);
    // The bitmap must be deselected before the DC goes, as GDI will not delete a bitmap that is
    // still selected when the cache is later replaced.
    SelectObject(memory, old);
    DeleteDC(memory);
    RECT plot, frame;
    GetPlotRect(plot, r);
    GetFrameRect(frame, r);
    DrawQueensAndOverlays(dc, plot, frame);
    const MsgGraph2DDrawerNotifyEndRedraw end(ownerId, &info);
    redrawReceivers_.Send(&end);
}

// Draws directly, without the cache and without the redraw messages. Layout moves the bands, maps
// and plot sizes to r, and they stay there until the next Layout; a drawer that also serves a
// window has to be laid out for that window again.
void Graph2DDrawer::DrawTo(HDC dc, HDC attributeDc, const RECT& r)
{
    Layout(r, false);
    const bool both = xScale_ != nullptr && yScale_ != nullptr;
    if (both) {
        xScale_->Draw(dc, attributeDc, VARIANT_FALSE);
        yScale_->Draw(dc, attributeDc, VARIANT_FALSE);
    }
    Render(dc, attributeDc, true, r);
    RECT plot, frame;
    GetPlotRect(plot, r);
    GetFrameRect(frame, r);
    DrawQueensAndOverlays(dc, plot, frame);
    if (both) {
        xScale_->Draw(dc, attributeDc, VARIANT_FALSE);
        yScale_->Draw(dc, attributeDc, VARIANT_FALSE);
    }
}

void Graph2DDrawer::SetDisplayInfo(const GraphDisplayInfo& info)
{
    displayInfo_ = info;
    graticule_->displayInfo = info;
}

// Asks only for a repaint. It does not set renderNeeded_, so the cache is reused unless a plotter
// reports a change. Without a window it does nothing.
void Graph2DDrawer::Invalidate()
{
    if (owner != nullptr && owner->GetHandle() != nullptr)
        owner->Invalidate(true);
}

// --- domain and range ---

void Graph2DDrawer::SetDomain(double min, double max)
{
    // A call made during a lock is dropped, not queued for later.
    if (xLocks_ >= 1)
        return;
    SetScaleRange(xScale_, min, max);
    // When the scale drives the axis, domain_ and the drawers keep their old values until
    // ApplyDomain is called separately. Without a scale the values are applied at once, whatever
    // xDrives_ says.
    if (xScale_ == nullptr || !xDrives_)
        ApplyDomain(min, max);
}

void Graph2DDrawer::SetRange(double min, double max)
{
    if (yLocks_ >= 1)
        return;
    SetScaleRange(yScale_, min, max);
    if (yScale_ == nullptr || !yDrives_)
        ApplyRange(min, max);
}

// Does not look at the lock, unlike SetDomain. domain_ is stored before the hook, the drawers and
// the receivers run, so GetDomain already gives the new values to them; the message itself carries
// only ownerId.
void Graph2DDrawer::ApplyDomain(double min, double max)
{
    domain_ = {min, max};
    OnDomainApplied();
    ForEachDrawer([&](GraphDrawer& d) { d.SetDomain(min, max); });
    for (const Entry& e : plotters_)
        if (auto* plotter = dynamic_cast<Plotter*>(e.first))
            plotter->dirty = true;
    Invalidate();
    const MsgGraph2DDrawerOnDomainChanged message(ownerId);
    domainRangeReceivers_.Send(&message);
}

void Graph2DDrawer::ApplyRange(double min, double max)
{
    range_ = {min, max};
    OnRangeApplied();
    ForEachDrawer([&](GraphDrawer& d) { d.SetRange(min, max); });
    for (const Entry& e : plotters_)
        if (auto* plotter = dynamic_cast<Plotter*>(e.first))
            plotter->dirty = true;
    Invalidate();
    const MsgGraph2DDrawerOnRangeChanged message(ownerId);
    domainRangeReceivers_.Send(&message);
}

// The limits are kept here as well as passed on, so that PushSettingsToScales can give them to
// scales attached later. The domain is not changed.
void Graph2DDrawer::SetXDataLimits(double min, double max)
{
    xDataLimits_ = {min, max};
    SetScaleDataLimits(xScale_, min, max);
}

void Graph2DDrawer::SetYDataLimits(double min, double max)
{
    yDataLimits_ = {min, max};
    SetScaleDataLimits(yScale_, min, max);
}

void Graph2DDrawer::SetXBounds(double min, double max)
{
    xBounds_ = {min, max};
    SetScaleBounds(xScale_, min, max);
}

void Graph2DDrawer::SetYBounds(double min, double max)
{
    yBounds_ = {min, max};
    SetScaleBounds(yScale_, min, max);
}

// Once the graph has rendered, the span is also applied to the scale as a fixed span and
// remembered for later scales. With bounds {-1, 1}, domain {0, 1} and span 3, both the bounds and
// the domain become {-1, 2}. The widened domain goes through SetDomain and is therefore ignored
// during a lock.
void Graph2DDrawer::SetMinXSpan(double span)
{
    minXSpan_ = span;
    if (isSetUp) {
        fixedXSpan_ = true;
        xSpan_ = span;
        ApplyXSpan(span);
    }
    const SpanWidening w = WidenToSpan(xBounds_, domain_, span);
    // The bounds are widened before the view, so that the scale already allows the new view when
    // it arrives.
    if (w.bounds)
        SetXBounds(w.bounds->first, w.bounds->second);
    if (w.view)
        SetDomain(w.view->first, w.view->second);
}

void Graph2DDrawer::SetMinYSpan(double span)
{
    minYSpan_ = span;
    if (isSetUp) {
        fixedYSpan_ = true;
        ySpan_ = span;
        ApplyYSpan(span);
    }
    const SpanWidening w = WidenToSpan(yBounds_, range_, span);
    if (w.bounds)
        SetYBounds(w.bounds->first, w.bounds->second);
    if (w.view)
        SetRange(w.view->first, w.view->second);
}

// --- axes ---

void Graph2DDrawer::AttachScales(IAxisScale* x, IAxisScale* y, bool xDrives, bool yDrives)
{
    // Set before PushSettingsToScales, whose SetDomain and SetRange calls read these flags.
    xDrives_ = xDrives;
    yDrives_ = yDrives;
    // AddRef comes before Release so that attaching the scale already held cannot destroy it in
    // between. The caller keeps its own reference, and null detaches a scale.
    for (auto [held, next] : {std::pair{&xScale_, x}, {&yScale_, y}}) {
        if (next != nullptr)
            next->AddRef();
        if (*held != nullptr)
            (*held)->Release();
        *held = next;
    }
    *xUnitMap_ = {xUnitFactor_, 0};
    SetScaleUnits(xScale_, xUnitMap_, nullptr);
    *yUnitMap_ = {yUnitFactor_, 0};
    SetScaleUnits(yScale_, yUnitMap_, nullptr);
    PushSettingsToScales();
}

// Replays the stored settings onto newly attached scales. Settings other than domain and range are
// pushed only when both scales exist. The minimum spans follow the bounds because they may widen
// them.
void Graph2DDrawer::PushSettingsToScales()
{
    if (xScale_ != nullptr && yScale_ != nullptr) {
        SetXUnits(xUnits_);
        SetYUnits(yUnits_);
        SetXTitle(xTitle_);
        SetYTitle(yTitle_);
        SetXBounds(xBounds_.first, xBounds_.second);
        SetYBounds(yBounds_.first, yBounds_.second);
        SetXDataLimits(xDataLimits_.first, xDataLimits_.second);
        SetYDataLimits(yDataLimits_.first, yDataLimits_.second);
        if (fixedXSpan_)
            ApplyXSpan(xSpan_);
        if (fixedYSpan_)
            ApplyYSpan(ySpan_);
        SetMinXSpan(minXSpan_);
        SetMinYSpan(minYSpan_);
    }
    // Also runs when a scale is missing; the values then go straight to the drawers.
    SetDomain(domain_.first, domain_.second);
    SetRange(range_.first, range_.second);
}

// Replaces the snapshot from which Render draws the grid while the x axis is locked. It has to be
// taken before the scale moves if the grid is to stay where it was.
void Graph2DDrawer::SaveXScaleState()
{
    Release(xSavedState_);
    xSavedState_ = SaveScaleState(xScale_);
}

void Graph2DDrawer::SaveYScaleState()
{
    Release(ySavedState_);
    ySavedState_ = SaveScaleState(yScale_);
}

void Graph2DDrawer::ShowXAxis(bool show)
{
    if (xScale_ != nullptr)
        xScale_->Show(show ? VARIANT_TRUE : VARIANT_FALSE);
}

void Graph2DDrawer::ShowYAxis(bool show)
{
    if (yScale_ != nullptr)
        yScale_->Show(show ? VARIANT_TRUE : VARIANT_FALSE);
}

void Graph2DDrawer::SetXUnits(const std::wstring& units)
{
    xUnits_ = units;
    SetScaleUnits(xScale_, nullptr, &units);
}

void Graph2DDrawer::SetYUnits(const std::wstring& units)
{
    yUnits_ = units;
    SetScaleUnits(yScale_, nullptr, &units);
}

void Graph2DDrawer::SetXTitle(const std::wstring& title)
{
    xTitle_ = title;
    SetScaleTitle(xScale_, title);
}

void Graph2DDrawer::SetYTitle(const std::wstring& title)
{
    yTitle_ = title;
    SetScaleTitle(yScale_, title);
}

// The factor is stored too, because AttachScales rebuilds the unit map from it and so discards a
// map put there by StoreXUnitMap.
void Graph2DDrawer::SetXUnitFactor(double factor)
{
    xUnitFactor_ = factor;
    *xUnitMap_ = {factor, 0};
    SetScaleUnits(xScale_, xUnitMap_, nullptr);
}

void Graph2DDrawer::SetYUnitFactor(double factor)
{
    yUnitFactor_ = factor;
    *yUnitMap_ = {factor, 0};
    SetScaleUnits(yScale_, yUnitMap_, nullptr);
}

// Overwrites the transform in place instead of allocating another, so the pointers given out by
// AttachMaps stay valid.
void Graph2DDrawer::StoreXPixelMap(const AxisTransform& map)
{
    *xPixelMap_ = map;
    Invalidate();
}

void Graph2DDrawer::StoreYPixelMap(const AxisTransform& map)
{
    *yPixelMap_ = map;
    Invalidate();
}

void Graph2DDrawer::StoreXUnitMap(const AxisTransform& map)
{
    *xUnitMap_ = map;
    Invalidate();
}

void Graph2DDrawer::StoreYUnitMap(const AxisTransform& map)
{
    *yUnitMap_ = map;
    Invalidate();
}

// --- plotters and overlays ---

bool Graph2DDrawer::AddPlotter(GraphDrawer* drawer, bool owned)
{
    // AddOverlay does the preparation and appends the entry, which is then moved across; an
    // override must keep appending at the end. Plotters are part of the cache, hence the forced
    // render, but the caller still has to request a repaint.
    if (!AddOverlay(drawer, owned))
        return false;
    plotters_.push_back(overlays_.back());
    overlays_.pop_back();
    renderNeeded_ = true;
    return true;
}

bool Graph2DDrawer::AddOverlay(GraphDrawer* drawer, bool owned)
{
    if (drawer == nullptr)
        return false;
    // Domain changes and layouts reach only drawers already in a list, so a new one is brought up
    // to date before it joins.
    drawer->SetDomain(domain_.first, domain_.second);
    drawer->SetRange(range_.first, range_.second);
    drawer->AttachMaps(xPixelMap_, yPixelMap_, xUnitMap_, yUnitMap_);
    RECT plot;
    GetPlotRect(plot, rect);
    drawer->SetPlotSize(std::abs(plot.right - plot.left), std::abs(plot.bottom - plot.top));
    overlays_.emplace_back(drawer, owned);
    return true;
}

// Searches from the back, so the latest entry for the drawer is removed. An owned drawer is
// deleted, and the caller's pointer is then no longer valid.
bool Graph2DDrawer::RemoveEntry(std::vector<Entry>& list, GraphDrawer* drawer)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->first != drawer)
            continue;
        if (it->second)
            delete it->first;
        // A reverse iterator's base lies one past its element, so it is advanced first. In a list
        // of three, rbegin().base() is end(), while std::next(rbegin()).base() points to the last
        // element.
        list.erase(std::next(it).base());
        return true;
    }
    return false;
}

// The list is emptied before any drawer is deleted, so a destructor that reaches back into it
// finds no half-deleted entries.
void Graph2DDrawer::ClearEntries(std::vector<Entry>& list)
{
    std::vector<Entry> entries;
    entries.swap(list);
    for (const Entry& e : entries)
        if (e.second)
            delete e.first;
}

bool Graph2DDrawer::RemovePlotter(GraphDrawer* drawer)
{
    if (!RemoveEntry(plotters_, drawer))
        return false;
    renderNeeded_ = true;
    return true;
}

bool Graph2DDrawer::RemoveOverlay(GraphDrawer* drawer) { return RemoveEntry(overlays_, drawer); }

bool Graph2DDrawer::ClearPlotters()
{
    if (plotters_.empty())
        return false;
    ClearEntries(plotters_);
    renderNeeded_ = true;
    return true;
}

bool Graph2DDrawer::ClearOverlays()
{
    ClearEntries(overlays_);
    return true;
}

GraphDrawer* Graph2DDrawer::GetPlotter(int index) const
{
    return index >= 0 && index < GetPlotterCount() ? plotters_[static_cast<size_t>(index)].first : nullptr;
}

GraphDrawer* Graph2DDrawer::GetOverlay(int index) const
{
    return index >= 0 && index < GetOverlayCount() ? overlays_[static_cast<size_t>(index)].first : nullptr;
}

} // namespace MGraph1

// --- queens ---

namespace MGraph1 {

// Needs the transforms to exist already. queenLabelPointSize is read here, so a later change to it
// takes effect with the next controller. The plot size arrives with the next Layout.
QueenController* Graph2DDrawer::NewQueenController()
{
    auto* controller = new QueenController;
    controller->labelPointSize = queenLabelPointSize;
    controller->SetDomain(domain_.first, domain_.second);
    controller->SetRange(range_.first, range_.second);
    controller->AttachMaps(xPixelMap_, yPixelMap_, xUnitMap_, yUnitMap_);
    return controller;
}

bool Graph2DDrawer::AddQueen(Queen* queen, bool owned) { return queens_->AddQueen(queen, owned); }

bool Graph2DDrawer::RemoveQueen(Queen* queen) { return queens_->RemoveQueen(queen); }

// Receivers added through AddQueenReceiver belonged to the old controller and must be added again.
// References obtained from Queens() also become invalid.
bool Graph2DDrawer::ResetQueens()
{
    delete queens_;
    queens_ = NewQueenController();
    return true;
}

void Graph2DDrawer::UpdateQueenFonts(HDC dc)
{
    for (Queen* q : queens_->ZOrder())
        q->UpdateFont(dc);
}

void Graph2DDrawer::AddQueenReceiver(MessSys::MessageReceiver* r) { queens_->AddReceiver(r); }

void Graph2DDrawer::RemoveQueenReceiver(MessSys::MessageReceiver* r) { queens_->RemoveReceiver(r); }

// --- unit maps ---

namespace {

// Reads the current name and passes it back with the new map. The returned string is a reference
// owned by this function and is released after use. The drawer's own unit map is not touched;
// StoreXUnitMap and StoreYUnitMap write that.
void ReplaceUnitMap(IAxisScale* scale, const AxisTransform* map)
{
    if (scale == nullptr)
        return;
    AxisTransform current;
    KVT::IKVTString* name = nullptr;
    scale->GetUnits(&current, &name);
    scale->SetUnits(map, name);
    if (name != nullptr)
        name->Release();
}

} // namespace

void Graph2DDrawer::SetXUnitMap(const AxisTransform* map) { ReplaceUnitMap(xScale_, map); }

void Graph2DDrawer::SetYUnitMap(const AxisTransform* map) { ReplaceUnitMap(yScale_, map); }

// --- mouse and keyboard ---

void Graph2DDrawer::ClampToPlot(int& x, int& y) const
{
    // Right and bottom lie outside the plot, hence the - 1. For the default rectangle and margins
    // x is held to 60..99 and y to 0..39. GetPlotRect guarantees at least one pixel, so the lower
    // limit never exceeds the upper.
    RECT plot;
    GetPlotRect(plot, rect);
    x = std::clamp(x, static_cast<int>(plot.left), static_cast<int>(plot.right - 1));
    y = std::clamp(y, static_cast<int>(plot.top), static_cast<int>(plot.bottom - 1));
}

void Graph2DDrawer::OnLButtonDown(int x, int y)
{
    // Recorded before any check, so that OnLButtonUp can recognise a click even where no queen can
    // be grabbed.
    pressPoint = {x, y};
    pressed = true;
    if (!queensShown)
        return;
    RECT plot;
    GetPlotRect(plot, rect);
    if (x < plot.left || x >= plot.right || y < plot.top || y >= plot.bottom)
        return;
    queens_->BeginTrack(x, y, plot);
    // The mouse is captured only if a queen was grabbed, so that the drag goes on outside the
    // window.
    if (queens_->Tracked() != nullptr) {
        if (owner != nullptr && owner->GetHandle() != nullptr)
            owner->SetCapture();
        Invalidate();
    }
}

void Graph2DDrawer::OnMouseMoveDrag(int x, int y)
{
    if (queens_->Tracked() == nullptr) {
        OnMouseMove(x, y);
        return;
    }
    // Outside the plot the queen stays at the nearest edge pixel.
    ClampToPlot(x, y);
    RECT plot;
    GetPlotRect(plot, rect);
    if (queens_->Track(plot, x, y) && queensShown)
        Invalidate();
}

void Graph2DDrawer::OnLButtonUp(int x, int y, UINT flags)
{
    // Compares squared distances, avoiding a root. With the tolerance of 4, a shift of (1, 1)
    // gives 2 and is a click; (2, 0) gives 4 and is not.
    const long long dx = pressPoint.x - x, dy = pressPoint.y - y;
    const bool click = pressed && dx * dx + dy * dy < clickTolerance;
    pressed = false;
    const POINT down = pressPoint, up{x, y};
    if (queensShown && queens_->Tracked() != nullptr) {
        int cx = x, cy = y;
        ClampToPlot(cx, cy);
        RECT plot;
        GetPlotRect(plot, rect);
        queens_->EndTrack(plot, cx, cy);
        // Released after the drag has ended, so that the capture notice finds no drag to break off.
        if (owner != nullptr && owner->GetHandle() != nullptr)
            owner->ReleaseCapture();
        Invalidate();
    }
    // Comes after the drag has been committed, and also applies when a queen was grabbed but
    // hardly moved.
    if (click)
        OnClick(flags, down, up);
}

void Graph2DDrawer::OnCaptureLost()
{
    if (queens_->Tracked() == nullptr)
        return;
    queens_->CancelTrack();
    Invalidate();
}

void Graph2DDrawer::OnClick(UINT flags, const POINT& down, const POINT& up)
{
    RECT plot;
    GetPlotRect(plot, rect);
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
        if (auto* annotation = dynamic_cast<Annotation*>(it->first))
            if (annotation->OnClick(plot, flags, down, up))
                return;
}

bool Graph2DDrawer::OnMouseMove(int x, int y)
{
    RECT plot, frame;
    GetPlotRect(plot, rect);
    GetFrameRect(frame, rect);
    bool changed = false, direct = true;
    for (const Entry& e : overlays_) {
        auto* annotation = dynamic_cast<Annotation*>(e.first);
        if (annotation == nullptr) {
            direct = false; // a plain drawable cannot update itself
            continue;
        }
        // Uses |= so that each annotation is told the position even after an earlier one has
        // changed; || would skip the rest.
        changed |= annotation->OnMouseTrack(x, y, plot, frame);
        direct &= annotation->CanDrawDirect();
    }
    if (changed) {
        if (direct)
            DrawOverlaysNow();
        else
            Invalidate();
        // Sent only when an overlay changed, but then even with an empty list. Receivers must copy
        // what they need, as the vector is gone after the call.
        std::vector<GraphPointInfo> hints;
        GetHints(x, y, hints);
        const MouseTrackHintMsg message(ownerId, &hints);
        mouseReceivers_.Send(&message);
    }
    UpdateCursor(x, y, plot);
    return changed;
}

void Graph2DDrawer::UpdateCursor(int x, int y, const RECT& plot)
{
    if (!queenCursorFeedback || !queensShown || owner == nullptr)
        return;
    const Queen* hit = nullptr;
    // HitTest expects coordinates relative to the plot, whereas BeginTrack takes client
    // coordinates and the plot rectangle. Outside the plot hit stays null and the arrow is chosen.
    if (x >= plot.left && x < plot.right && y >= plot.top && y < plot.bottom)
        hit = queens_->HitTest(x - plot.left, y - plot.top);
    LPCWSTR cursor = IDC_ARROW;
    if (dynamic_cast<const QueenLineV*>(hit) != nullptr)
        cursor = IDC_SIZEWE;
    else if (dynamic_cast<const QueenLineH*>(hit) != nullptr)
        cursor = IDC_SIZENS;
    owner->SetCursor(nullptr, cursor);
    ::SetCursor(LoadCursorW(nullptr, cursor)); // the mouse is over the window now
}

void Graph2DDrawer::GetHints(int x, int y, std::vector<GraphPointInfo>& hints)
{
    if (mouseReceivers_.ReceiverCount() == 0)
        return;
    GraphPointInfo record;
    GetPlotRect(record.plotRect, rect);
    GetFrameRect(record.frameRect, rect);
    for (const Entry& e : overlays_) {
        auto* annotation = dynamic_cast<Annotation*>(e.first);
        if (annotation == nullptr)
            continue;
        // One record is reused for all annotations, so these fields are set again on each pass;
        // push_back stores a copy.
        record.px = x;
        record.py = y;
        record.tag = 0;
        if (annotation->GetHint(record.text))
            hints.push_back(record);
    }
}

void Graph2DDrawer::OnMouseLeave()
{
    const MouseLeaveMsg message(ownerId);
    mouseReceivers_.Send(&message);
}

void Graph2DDrawer::OnChar(UINT key, UINT /*repeatCount*/, UINT /*flags*/)
{
    // sizeof counts the terminating zero, so length is 7. typed_ is a sliding window: one stray
    // character followed by the key makes eight, the first is dropped and the remaining seven
    // match. The comparison is case-sensitive.
    constexpr std::size_t length = sizeof(DebugKey) - 1;
    typed_ += static_cast<char>(key);
    if (typed_.size() > length)
        typed_.erase(0, typed_.size() - length);
    if (typed_ == DebugKey)
        MessageBoxExW(owner != nullptr ? owner->GetHandle() : nullptr, L"Secret Message caught",
                      L"You typed the secret message for debugging", MB_ICONEXCLAMATION, 0);
}

} // namespace MGraph1
