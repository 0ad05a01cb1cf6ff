#include "views/ECGGraphCore.h"

#include "core/COMPtr.h"
#include "document/ECGDoc.h"
#include "hostframework/ChannelDisplayInfo.h"
#include "hostframework/HostServices.h"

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
    IHostPropertyObject* properties = channelProperties != nullptr ? channelProperties(*document) : nullptr;
    if (properties != nullptr) {
        ChannelDisplayInfo info;
        info.properties = properties;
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
    UpdateFromDocument();
}
