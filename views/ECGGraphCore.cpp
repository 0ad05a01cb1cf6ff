/*
 * Holds what the plot windows share: it turns the channel's host display properties into drawer
 * settings, measures axis bands on screen, and copies a screen drawer's view to a detached one for
 * rendering. ApplyDisplaySettings finishes in the derived class's UpdateFromDocument.
 * MeasureAxesOnScreen measures first and then lets KeepDataArea give width back to the data.
 */
#include "views/ECGGraphCore.h"

#include "core/COMPtr.h"
#include "graph/Queen.h"
#include "document/ECGDoc.h"
#include "hostframework/ChannelDisplayInfo.h"
#include "hostframework/HostServices.h"

#include <algorithm>

ECGGraphCore::ECGGraphCore(owl::TWindow* parent, LPCWSTR title, owl::TModule* module)
    : owl::TWindow(parent, title, module)
{
    Attr.Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

void ECGGraphCore::ApplyDisplaySettings()
{
    MGraph1::Graph2DDrawer* drawer = GetDrawer();
    if (drawer == nullptr || document == nullptr)
        return;
    IHostApplication* application = GetHostApplication();
    KVT::COMPtr<IHostDisplaySettings> colours =
        KVT::QueryAs<IHostDisplaySettings>(application, IID_IHostDisplaySettings);
    const KVT::COMPtr<IHostPropertyObject> properties = document->GetChannelDisplayProperties();
    if (properties) {
        // info works on raw pointers, so properties and colours have to stay alive until Load has
        // run.
        ChannelDisplayInfo info;
        info.properties = properties.Get();
        info.colourSource = colours.Get();
        info.Load();
        displayFlag1 = info.displayFlag1 != 0;
        displayFlag2 = info.displayFlag2 != 0;
        displayFlag3 = info.displayFlag3 != 0;
        MGraph1::GraphDisplayInfo display;
        display.value1 = 1;
        display.value2 = 0xAF;
        display.gridColour = info.secondColour;
        display.gridDots = info.value0E;
        display.gridShown = info.value09 != 0;
        drawer->SetDisplayInfo(display);
    }
    // Runs even when the channel has no display properties, so the plot is still filled.
    UpdateFromDocument();
}

void ECGGraphCore::AddPlotStyles()
{
    Attr.Style |= WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Attr.ExStyle |= WS_EX_CLIENTEDGE;
}

void ECGGraphCore::ShowQueens(MGraph1::Graph2DDrawer& drawer)
{
    drawer.queensShown = true;
    drawer.Queens().largestHitDistance = 25.0;
    drawer.queenCursorFeedback = true;
}

void ECGGraphCore::CopyForRender(const MGraph1::Graph2DDrawer& screen, MGraph1::Graph2DDrawer& detached, HDC dc,
                                 HDC attributeDc, const RECT& rect, int labelSize, bool showYAxis)
{
    double low = 0.0, high = 0.0;
    // The visible window also becomes the data limits of the copy, so a screen zoomed to 0 to 0.4
    // s is rendered as exactly that stretch.
    screen.GetDomain(low, high);
    detached.SetXDataLimits(low, high);
    detached.SetDomain(low, high);
    screen.GetRange(low, high);
    detached.SetYDataLimits(low, high);
    detached.SetRange(low, high);
    if (rect.right > rect.left && rect.bottom > rect.top) {
        // The drawer measures its margins again on its own rectangle: the page's.
        detached.rect = rect;
        detached.Layout(rect, true);
    }
    detached.LayoutForDC(attributeDc != nullptr ? attributeDc : dc, labelSize, labelSize, true);
    detached.SetXTitle(screen.GetXTitle());
    detached.ShowXAxis(true);
    detached.SetXUnits(screen.GetXUnits());
    detached.SetYTitle(screen.GetYTitle());
    detached.ShowYAxis(showYAxis);
    detached.SetYUnits(screen.GetYUnits());
    detached.SetDisplayInfo(screen.GetDisplayInfo());
}

int ECGGraphCore::DataWidth(const MGraph1::Graph2DDrawer& drawer)
{
    // Goes negative when the margins together are wider than the rectangle; KeepDataArea then
    // simply sees more pixels missing.
    return drawer.rect.right - drawer.rect.left - drawer.LeftMargin() - drawer.RightMargin();
}

void ECGGraphCore::KeepDataArea(MGraph1::Graph2DDrawer& drawer)
{
    // In a rectangle 100 wide with margins of 60 and 10, the data area is 30, so 10 are missing
    // and the left margin drops to 50. A left margin smaller than the shortage stops at 0, and the
    // data area stays below the minimum.
    const int missing = MinDataSize - DataWidth(drawer);
    if (missing <= 0 || drawer.LeftMargin() == 0)
        return;
    drawer.SetLeftMargin(std::max(0, drawer.LeftMargin() - missing));
    drawer.Layout(drawer.rect, true);
}

void ECGGraphCore::MeasureAxesOnScreen(owl::TWindow& graphWindow, MGraph1::Graph2DDrawer& drawer)
{
    if (graphWindow.GetHandle() == nullptr)
        return;
    if (const HDC dc = GetDC(graphWindow.GetHandle())) {
        drawer.LayoutForDC(dc, 9, 9, true);
        ReleaseDC(graphWindow.GetHandle(), dc);
    }
    KeepDataArea(drawer);
}
