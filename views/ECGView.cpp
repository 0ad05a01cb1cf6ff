/*
 * Shows one averaged beat at a time and lets the user step through the averages by scroll bar or
 * mouse wheel. Neither input changes the display directly: both clamp an index and hand it to the
 * document's SetCurrentAverage, and UpdateFromDocument then brings plot, status line and scroll
 * bar into line with the document. The scroll range gives each average one page as wide as the
 * view, so SyncScrollBar must run whenever the width or the number of averages changes.
 * UpdateStatus also records whether the current average is edited, which decides if "Clear Edits"
 * is enabled.
 */
#include "views/ECGView.h"

#include "document/ECGDoc.h"
#include "platform/win32/System.h"

#include <algorithm>
#include <sstream>

DEFINE_RESPONSE_TABLE1(ECGView, ECGViewBase)
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
    EV_WM_MOUSEWHEEL,
    EV_COMMAND(TextButtonGadget::CommandId, CmClearEdits),
    EV_COMMAND_ENABLE(TextButtonGadget::CommandId, CeClearEdits),
END_RESPONSE_TABLE;

namespace {

// Each N makes a function of its own with its own stored id, which gives the event table below a
// plain function without arguments for every event.
template <HostId N>
HostId HostDataEventId()
{
    static const HostId id = (GetHostDataEventSetId() << 16) + N;
    return id;
}

} // namespace

HFW_BEGIN_EVENT_TABLE(ECGView, ECGViewBase)
    HFW_ON_EVENT(HostDataEventId<5>, OnChannelTitleChanged)
    HFW_ON_EVENT(HostDataEventId<8>, OnDisplaySettingsChanged)
HFW_END_EVENT_TABLE()

// --- ECGHScrollBar ---

ECGHScrollBar::ECGHScrollBar(ECGView* parent, owl::TModule* module)
    : owl::TScrollBar(parent, Id, 0, 0, 0, 0, true, module)
{
    // Without this style the Tab key passes over the scroll bar.
    Attr.Style &= ~WS_TABSTOP;
}

ECGView* ECGHScrollBar::View() const
{
    auto* view = dynamic_cast<ECGView*>(GetParentO());
    return view != nullptr && view->document != nullptr ? view : nullptr;
}

void ECGHScrollBar::Select(int64_t index)
{
    ECGView* view = View();
    if (view == nullptr)
        return;
    const int64_t count = view->AverageCount();
    if (count <= 0)
        return;
    // Callers may pass an index outside the range, such as one past the last average. The sum is
    // made in 64 bits, so stepping on from the largest 32-bit index does not overflow before it is
    // clamped.
    index = std::clamp<int64_t>(index, 0, count - 1);
    view->document->SetCurrentAverage(static_cast<int32_t>(index), true, false);
}

void ECGHScrollBar::SBLineUp()
{
    if (ECGView* view = View())
        Select(std::max(0, view->document->currentAverage - 1));
}

void ECGHScrollBar::SBLineDown()
{
    if (ECGView* view = View())
        Select(static_cast<int64_t>(view->document->currentAverage) + 1);
}

void ECGHScrollBar::SBPageUp()
{
    if (ECGView* view = View())
        Select(std::max(0, view->document->currentAverage - 2));
}

void ECGHScrollBar::SBPageDown()
{
    if (ECGView* view = View())
        Select(static_cast<int64_t>(view->document->currentAverage) + 2);
}

void ECGHScrollBar::Thumb(int position, bool snap)
{
    ECGView* view = View();
    const int page = view != nullptr ? view->PageWidth() : 0;
    // Before the first size there are no pages to count.
    if (page <= 0)
        return;
    // With pages of 800, position 1700 lies in average 2. Further moves within 1600 to 2399 select
    // nothing again, since lastAverage already holds 2.
    const int index = position / page;
    if (index != lastAverage) {
        lastAverage = index;
        Select(index);
    }
    // While dragging, the thumb stays under the pointer at 1700; on release it snaps to the start
    // of its page, 1600.
    SetPosition(snap ? index * page : position);
}

void ECGHScrollBar::SBThumbPosition(int thumbPos) { Thumb(thumbPos, true); }

void ECGHScrollBar::SBThumbTrack(int thumbPos) { Thumb(thumbPos, false); }

void ECGHScrollBar::SBTop() { Select(0); }

void ECGHScrollBar::SBBottom()
{
    // With no averages this passes -1, but Select returns on the empty count before it clamps.
    if (ECGView* view = View())
        Select(static_cast<int64_t>(view->AverageCount()) - 1);
}

void ECGHScrollBar::SBEndScroll()
{
    if (ECGView* view = View())
        view->document->ShowCurrentAverageMarker();
}

// --- ECGView ---

ECGView::ECGView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                 IHostView* hostView)
    : ECGViewBase(parent, module, viewClass, docView, hostView)
{
    // The view fills its own background, and clipping keeps that fill off the plot, the gadgets
    // and the scroll bar.
    Attr.Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    SetSizeGrip(false);
    const ViewGadgetBar bar = MakeViewGadgetBar(this, module, L"Clear Edits");
    gadgets = bar.window;
    status = bar.status;
    clearEdits = bar.button;
    scrollBar = new ECGHScrollBar(this, module);
    plot = new ECGPlot(this, module);
    // The base's constructor has already looked up the document, so the plot has it before any
    // window exists.
    plot->document = document;
}

void ECGView::SetupWindow()
{
    // The base comes first because it attaches the view to the document, and MeasureAxes needs the
    // texts set there.
    ECGViewBase::SetupWindow();
    // The document gave the axes their titles and units on attaching.
    plot->MeasureAxes();
    gadgets->EnableTooltip(true);
    scrollBarHeight_ = GetSystemMetrics(SM_CYHSCROLL);
    // A view without a document was never filled by attaching.
    if (document == nullptr)
        UpdateStatus();
    SyncScrollBar();
}

bool ECGView::EvEraseBkgnd(HDC dc)
{
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    ::FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    return true;
}

void ECGView::EvSize(UINT, const owl::TSize& size)
{
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // Until SetupWindow has stored the height it is 0, so a size that arrives earlier asks the
    // system.
    const int scroll = scrollBarHeight_ > 0 ? scrollBarHeight_ : GetSystemMetrics(SM_CYHSCROLL);
    // The parts stack from the bottom up: at a height of 500 with a scroll bar of 17, the plot
    // takes 463, the scroll bar starts at 463 and the gadget bar at 480. A very low view gives the
    // plot height 0, not a negative one.
    const int plotHeight = std::max(0, size.cy - scroll - GadgetBarHeight);
    if (plot->GetHandle() != nullptr)
        ::MoveWindow(plot->GetHandle(), 0, 0, size.cx, plotHeight, FALSE);
    if (gadgets->GetHandle() != nullptr)
        ::MoveWindow(gadgets->GetHandle(), 0, size.cy - GadgetBarHeight, size.cx, GadgetBarHeight, TRUE);
    if (scrollBar->GetHandle() != nullptr)
        ::MoveWindow(scrollBar->GetHandle(), 0, size.cy - GadgetBarHeight - scroll, size.cx, scroll, TRUE);
    SyncScrollBar();
}

int32_t ECGView::AverageCount() const
{
    return document != nullptr ? static_cast<int32_t>(document->Analyser().AverageCount()) : 0;
}

void ECGView::SyncScrollBar()
{
    if (scrollBar->GetHandle() == nullptr)
        return;
    const int32_t count = AverageCount();
    if (count <= 0) {
        ::EnableWindow(scrollBar->GetHandle(), FALSE);
        return;
    }
    ::EnableWindow(scrollBar->GetHandle(), TRUE);
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    // The view's width up to rounding: count pages of it make the range.
    pageWidth_ = static_cast<int>(count * (static_cast<double>(client.right) / count));
    // Three averages in a view 800 wide make a range of about 2400, with average 1 at 800. The
    // product is made in 64 bits and capped, because many averages can exceed what the scroll
    // bar's int holds.
    const int64_t range = static_cast<int64_t>(count) * pageWidth_;
    scrollBar->SetRange(0, static_cast<int>(std::min<int64_t>(range, INT32_MAX)), false);
    scrollBar->SetPageMagnitude(pageWidth_);
    scrollBar->SetPosition(document->currentAverage * pageWidth_, true);
}

void ECGView::SetAmplitudeScale(double scale)
{
    // The scale is kept in the plot even when there is no drawer yet to take it.
    plot->unitScale = scale;
    if (plot->GetDrawer() != nullptr)
        plot->GetDrawer()->SetYUnitFactor(scale);
}

LONG ECGView::UpdateFromDocument()
{
    if (plot != nullptr) {
        // The drawer's trace count is renewed before the plot is filled.
        if (plot->GetDrawer() != nullptr)
            plot->SetTraceCount(*plot->GetDrawer(), plot->TraceCount());
        plot->UpdateFromDocument();
    }
    UpdateStatus();
    SyncScrollBar();
    return 0;
}

void ECGView::UpdateStatus()
{
    std::wostringstream text;
    bool started = false;
    int32_t first = 0, last = 0, used = 0;
    double time = 0.0;
    if (document != nullptr && document->GetCurrentAverageInfo(started, first, last, used, time)) {
        text << L"Time " << time << L" s  ";
        // Beats are counted from 0 inside and from 1 in the text: first 4 and last 9 read "Beats 5
        // - 10", out of 6.
        if (first == last)
            text << L"Beat " << first + 1;
        else
            text << L"Beats " << first + 1 << L" - " << last + 1;
        if (started)
            text << L" (using " << used << L" of " << static_cast<int64_t>(last) - first + 1 << L")";
        else
            text << L" (averaging incomplete)";
        // CeClearEdits reads this stored value, so the button's state is as fresh as the last
        // status update.
        currentEdited = document->Analyser().IsEdited(document->currentAverage);
        if (currentEdited)
            text << L"  Edited";
    } else {
        text << L"No Beats";
        currentEdited = false;
    }
    status->SetText(text.str().c_str());
}

void ECGView::RenderToDC(HDC dc, HDC attributeDc, const RECT& rect) { plot->RenderToDC(dc, attributeDc, rect); }

bool ECGView::EvMouseWheel(UINT, int delta, const owl::TPoint&)
{
    // One notch away from the user is a delta of 120 and gives -1, the previous average. A smaller
    // delta rounds to 0 and does nothing.
    const int steps = delta / -120;
    const int32_t count = AverageCount();
    if (steps == 0 || count <= 0 || document == nullptr)
        return true;
    const int32_t current = document->currentAverage;
    // From average 1, three steps back would pass the start, so 0 is taken; steps forward stop at
    // the last average.
    const int64_t index = steps < 0 && -steps > current ? 0 : std::min<int64_t>(static_cast<int64_t>(current) + steps, count - 1);
    document->SetCurrentAverage(static_cast<int32_t>(index), true, false);
    return true;
}

void ECGView::CmClearEdits()
{
    // Clearing goes through the same document call as toggling a fiducial point, with a special
    // item in place of a point.
    if (document != nullptr)
        document->ToggleFiducialPoint(ECGPlot::ClearEditsItem);
}

void ECGView::CeClearEdits(owl::TCommandEnabler& enabler)
{
    enabler.SetText(L"Clear manual edits for this average");
    enabler.Enable(currentEdited);
}

void ECGView::OnDisplaySettingsChanged() { plot->ApplyDisplaySettings(); }

void ECGView::OnChannelTitleChanged(LONG channel, LPCOLESTR title)
{
    // The event arrives for any channel, but only the analysed one names the y axis.
    if (document == nullptr || title == nullptr || channel != document->AnalysisChannel())
        return;
    plot->SetYTitle(KVT::String(title));
    if (MGraph1::Graph2DWindow* graph = plot->Graph(); graph != nullptr && graph->GetHandle() != nullptr)
        graph->Invalidate(false);
}
