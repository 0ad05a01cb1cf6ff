// Host queries of the analysed channel and the services the views call.
#include "document/ECGDoc.h"

#include "hostframework/HostId.h"

double ECGDoc::GetSampleInterval(int32_t block) const { return beatList_->GetSampleInterval(block); }

double ECGDoc::GetBlockStartTime(int32_t block) const { return GetBlockTimeBase(block); }

ChannelInfo ECGDoc::GetChannelInfo(int32_t block) const
{
    ChannelInfo info;
    GetChannelUnits(block, info.scale, info.rangeMax, info.rangeMin, info.units);
    return info;
}

void ECGDoc::GetChannelUnits(int32_t block, double& unitScale, double& top, double& bottom,
                             KVT::String& unit) const
{
    unitScale = 1.0;
    top = 1.0;
    bottom = -1.0;
    unit = KVT::String(L"V");
    IPlexaDataDocument* data = DataDocument();
    if (data == nullptr)
        return;
    if (block == AnalysisContext::AnyBlock)
        block = 0;
    KVT::COMPtr<IPlexaUnits> units;
    if (FAILED(data->GetUnits(PlexaData::UnitsOfChannel, AnalysisChannel(), block, units.ReleaseAndGetAddressOf())) ||
        !units)
        return;
    double gain = 1.0;
    double offset = 0.0;
    if (SUCCEEDED(units->GetCalibration(&gain, &offset))) {
        top = (32000.0 + offset) * gain;
        bottom = (-32000.0 + offset) * gain;
    }
    double scale = 1.0;
    if (SUCCEEDED(units->GetUnitScale(&scale)))
        unitScale = scale;
    KVT::String text;
    if (SUCCEEDED(units->GetUnitText(KVT::BSTROutParam(text))))
        unit = text;
}

double ECGDoc::GetBlockTimeBase(int32_t block) const
{
    IPlexaDataDocument* data = DataDocument();
    double seconds = 0.0;
    if (data == nullptr || FAILED(data->PositionToTime(0, block, &seconds)))
        return 0.0;
    return seconds;
}

KVT::String ECGDoc::GetChannelTitle(int32_t block) const
{
    KVT::String title;
    IPlexaDataDocument* data = DataDocument();
    IPlexaChannelSettings* channels = ChannelSettings();
    if (data == nullptr || channels == nullptr)
        return title;
    LONG record = 0;
    if (FAILED(data->GetRecordOfBlock(block, &record)))
        record = 0;
    const ULONG flags = settings.channel == -1 ? 0x80001001u : PlexaData::TitleOfRecordFlags;
    channels->GetChannelTitle(flags, settings.channel, static_cast<ULONG>(record), KVT::BSTROutParam(title));
    return title;
}

bool ECGDoc::SetCurrentAverage(int32_t index, bool selectInHost, bool showMarker)
{
    currentAverage = index;
    UpdateView(AveragingViewKind);
    if (selectInHost || showMarker) {
        LONG position = 0;
        LONG block = 0;
        if (index >= 0 && static_cast<size_t>(index) < analyser_->AverageCount()) {
            const AveragedBeat& average = analyser_->GetAverage(static_cast<size_t>(index));
            position = static_cast<LONG>(average.firstPosition);
            block = average.block;
        }
        if (selectInHost)
            SelectHostRange(position, block);
    }
    return true;
}

void ECGDoc::SelectAverageContainingBeat(int32_t beatId)
{
    if (const std::optional<int32_t> found = analyser_->FindAverageContainingBeat(beatId))
        SetCurrentAverage(*found, false, false);
}

void ECGDoc::SelectHostRange(LONG position, LONG block)
{
    void* found = nullptr;
    if (InnerDocument() == nullptr || FAILED(InnerDocument()->QueryInterface(IID_IHostDocument, &found)) ||
        found == nullptr)
        return;
    KVT::COMPtr<IHostDocument> document;
    document.Attach(static_cast<IHostDocument*>(found));
    KVT::COMPtr<IUnknown> object;
    if (FAILED(document->GetChildDocument((GetHostClassSetId() << 16) + 2, 0, object.ReleaseAndGetAddressOf())) ||
        !object)
        return;
    found = nullptr;
    if (FAILED(object->QueryInterface(IID_IPlexaSelectionControl, &found)) || found == nullptr)
        return;
    KVT::COMPtr<IPlexaSelectionControl> control;
    control.Attach(static_cast<IPlexaSelectionControl*>(found));
    control->SelectPosition(position, block, 1);
}

// The plot operations that take titles, units and axes belong to the view windows, which come later; until
// then there is nothing to push into.
void ECGDoc::UpdateClassifierView() {}

void ECGDoc::UpdateAveragingTitle() {}

void ECGDoc::UpdateAveragingAxes() {}

// The module's channel calculation is not made yet, so no channel of the recording is one of its.
void ECGDoc::RefreshChannelCalculations() {}
