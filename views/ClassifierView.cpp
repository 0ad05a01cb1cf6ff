/*
 * Hosts the two classifier plots side by side above a bar with the beat counts and a button that
 * accepts all beats. The plots and the bar are child windows that do the drawing; the view places
 * them in EvSize and passes document updates, scaling and display settings on to them. Both plots
 * get the view's document pointer in the constructor, and the button acts on that same document.
 */
#include "views/ClassifierView.h"

#include "document/ECGDoc.h"

#include <string>

DEFINE_RESPONSE_TABLE1(ClassifierView, ECGViewBase)
    EV_WM_SIZE,
    EV_WM_ERASEBKGND,
    EV_COMMAND(TextButtonGadget::CommandId, CmAcceptAll),
    EV_COMMAND_ENABLE(TextButtonGadget::CommandId, CeAcceptAll),
END_RESPONSE_TABLE;

namespace {

// Worked out at the first call, then kept. The set id fills the upper part: a set id of 3 gives
// 0x30008.
HostId DisplaySettingsChangedId()
{
    static const HostId id = (GetHostDataEventSetId() << 16) + 8;
    return id;
}

} // namespace

HFW_BEGIN_EVENT_TABLE(ClassifierView, ECGViewBase)
    HFW_ON_EVENT(DisplaySettingsChangedId, OnDisplaySettingsChanged)
HFW_END_EVENT_TABLE()

ClassifierView::ClassifierView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass,
                               IDocView2* docView, IHostView* hostView)
    : ECGViewBase(parent, module, viewClass, docView, hostView)
{
    Attr.Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    SetSizeGrip(false);
    const ViewGadgetBar bar = MakeViewGadgetBar(this, module, L"Accept All");
    gadgets = bar.window;
    status = bar.status;
    acceptAll = bar.button;
    noisePlot = new NoisePlot(this, module);
    noisePlot->document = document;
    formPlot = new FormPlot(this, module);
    formPlot->document = document;
}

void ClassifierView::SetupWindow()
{
    ECGViewBase::SetupWindow();
    gadgets->EnableTooltip(true);
    // With a document, the text comes from UpdateFromDocument instead.
    if (document == nullptr)
        UpdateStatus();
}

void ClassifierView::EvSize(UINT, const owl::TSize& size)
{
    // An empty size, as when minimized, leaves the children as they are.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const int plotHeight = std::max(0, size.cy - GadgetBarHeight);
    if (gadgets->GetHandle() != nullptr)
        ::MoveWindow(gadgets->GetHandle(), 0, plotHeight, size.cx, GadgetBarHeight, TRUE);
    // An odd width gives the right plot the extra pixel: 801 splits into 400 and 401.
    const int split = size.cx / 2;
    if (noisePlot->GetHandle() != nullptr)
        ::MoveWindow(noisePlot->GetHandle(), 0, 0, split, plotHeight, FALSE);
    if (formPlot->GetHandle() != nullptr)
        ::MoveWindow(formPlot->GetHandle(), split, 0, size.cx - split, plotHeight, FALSE);
}

LONG ClassifierView::UpdateFromDocument()
{
    noisePlot->UpdateFromDocument();
    formPlot->UpdateFromDocument();
    UpdateStatus();
    return 0;
}

// A single good beat reads "1 Beat (1 good, 0 rejected)".
void ClassifierView::UpdateStatus()
{
    std::wstring text = L"No Beats";
    if (document != nullptr && document->ClassStore().Count() > 0) {
        const BeatClassStore& store = document->ClassStore();
        text = std::to_wstring(store.TotalCount()) + (store.TotalCount() == 1 ? L" Beat (" : L" Beats (") +
               std::to_wstring(store.GoodCount()) + L" good, " + std::to_wstring(store.RejectedCount()) +
               L" rejected)";
    }
    status->SetText(text.c_str());
}

void ClassifierView::RenderToDC(HDC dc, HDC attributeDc, const RECT& rect)
{
    const float half = static_cast<float>(rect.bottom - rect.top) * 0.5f;
    // A height of 301 from top 0 gives a half of 150.5: the upper plot ends at 150 and the lower
    // one at 301, so no row is lost.
    const LONG middle = rect.top + static_cast<LONG>(half);
    noisePlot->RenderToDC(dc, attributeDc, RECT{rect.left, rect.top, rect.right, middle});
    formPlot->RenderToDC(dc, attributeDc, RECT{rect.left, middle, rect.right, rect.top + static_cast<LONG>(2 * half)});
}

void ClassifierView::AutoScaleClassifierPlots(bool force)
{
    noisePlot->AutoScale(force);
    formPlot->AutoScale(force);
}

// The plot's unitScale serves AutoScale, hover text and printing, the drawer's factors the axes on
// the screen. They must change together, or labels and hints would disagree.
void ClassifierView::SetNoiseUnitScale(double scale)
{
    if (noisePlot->GetDrawer() == nullptr)
        return;
    noisePlot->unitScale = scale;
    noisePlot->GetDrawer()->SetYUnitFactor(scale);
    noisePlot->GetDrawer()->SetXUnitFactor(scale);
}

void ClassifierView::CmAcceptAll()
{
    if (document != nullptr)
        document->AcceptAllBeats();
}

void ClassifierView::CeAcceptAll(owl::TCommandEnabler& enabler)
{
    enabler.SetText(L"Accept all beats as good beats");
    // One flag alone keeps the button enabled; both limit pairs must already accept everything.
    const bool allAccepted = document == nullptr || (document->settings.limits.acceptAllActivityNoise &&
                                                     document->settings.limits.acceptAllFormFactorRR);
    enabler.Enable(!allAccepted);
}

// Each plot applies these settings in its own SetupWindow too; this covers changes made
// afterwards.
void ClassifierView::OnDisplaySettingsChanged()
{
    noisePlot->ApplyDisplaySettings();
    formPlot->ApplyDisplaySettings();
}
