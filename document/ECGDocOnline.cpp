// The online-data sink: with online analysis on, each block of the analysed channel runs through the
// detector while the host samples it, and the analysed range grows at its end.
//
// The detector is stepped only as far as every beat it queues has its whole averaging window delivered:
// a beat's window reaches the maximum RT past R, and the host's reader of a growing block has no samples
// there yet. So new data steps the detector to (delivered - samples after R) and the end of the block to
// the block's end; the beats, classes and averages then equal those of a run over the finished block.
#include "document/ECGDoc.h"

#include "platform/win32/DebugOutput.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <locale>
#include <new>
#include <sstream>

namespace {

KVT::String ModuleText(UINT id) { return KVT::String(platform::ThisModuleHandle(), id, false); }

// The reader of a growing block has no end of its own: the host's limit is the largest length.
constexpr LONG OpenBlockLength = 0x7FFFFFFF;

} // namespace

void ECGDoc::BeginBlock(int32_t start, int32_t block, ISampleStream* reader, double dt, IUnknown* dataObject)
{
    detector_->ParseSettings(settings.preset.DetectorSettingsText().c_str());
    detector_->Start(reader, dataObject, start, block, dt);
}

void ECGDoc::StopOnlineBlock() noexcept
{
    if (!onlineBlockAnalysed_)
        return;
    onlineBlockAnalysed_ = false;
    detector_->Stop();
}

void ECGDoc::StepOnline(int32_t end)
{
    try {
        detector_->Step(std::max(end, 0));
        AnalyseBlock(true, true);
    } catch (const std::bad_alloc&) {
        StopOnlineBlock();
        ClearAnalysis();
        onlineAnalysis = false;
        OutputDebugStringW(L"Cardivue ran out of memory\n");
        static const KVT::String text = ModuleText(198);
        static const KVT::String caption = ModuleText(119);
        MessageBoxW(GetMainWindow(), text.c_str(), caption.c_str(), NoticeStyle);
    }
}

STDMETHODIMP ECGDoc::QueryStartSampling(KVT::IKVTString** message, VARIANT_BOOL* mayStart)
{
    if (message != nullptr)
        *message = nullptr;
    if (mayStart == nullptr)
        return E_POINTER;
    *mayStart = VARIANT_TRUE;
    if (!onlineAnalysis || beatList_->IsEmpty())
        return S_OK;
    // New data is appended after the data's current end: that must be where the analysis ends.
    IPlexaDataDocument* data = DataDocument();
    LONG blocks = 0;
    if (data == nullptr || FAILED(data->GetBlockCount(&blocks)))
        blocks = 0;
    const int32_t lastBlock = blocks - 1;
    const int32_t lastCount = BlockSampleCount(AnalysisChannel(), lastBlock);
    if (lastBlock != analysedRange.lastBlock || lastCount != analysedRange.lastPosition) {
        *mayStart = VARIANT_FALSE;
        if (message != nullptr)
            *message = ModuleText(170).NewReference();
    }
    return S_OK;
}

STDMETHODIMP ECGDoc::SamplingStarted(LONG)
{
    sampling = true;
    analysedChannel = settings.channel;
    if (onlineAnalysis) {
        const auto averages = static_cast<int32_t>(analyser_->AverageCount());
        currentAverage = averages > 0 ? averages - 1 : 0;
        UpdateView(AveragingViewKind);
    }
    UpdateAveragingTitle();
    UpdateAveragingAxes();
    UpdateClassifierView();
    return S_OK;
}

STDMETHODIMP ECGDoc::BlockStarted(LONG, LONG, double sampleInterval, LONG, LONG, LONG, LONG, LONG, LONG, LONG,
                                  SHORT channelInBlock)
{
    // A block that was never ended lets go of its reader first.
    StopOnlineBlock();
    channelInBlock_ = channelInBlock != 0;
    waterfallPaused = false;
    samplesInBlock_ = 0;
    samplesSinceReset_ = 0;
    onlineBlockOpen = true;

    IPlexaDataDocument* data = DataDocument();
    LONG records = 0;
    LONG blocks = 0;
    if (data == nullptr || FAILED(data->GetRecordCount(&records)) || FAILED(data->GetBlockCount(&blocks)))
        return E_FAIL;
    currentRecord = records;
    currentBlock = blocks;
    if (!channelInBlock_ || !onlineAnalysis)
        return S_OK;

    classStore_->SetSampleInterval(currentBlock, sampleInterval);
    beatList_->SetSampleInterval(currentBlock, sampleInterval);
    const int32_t channel = settings.channel;
    KVT::COMPtr<ISampleStream> reader;
    KVT::COMPtr<IPlexaChannelData> channelData;
    ULONGLONG address = 0;
    if (FAILED(data->ResolvePosition(0, currentBlock, &address)) ||
        FAILED(data->OpenReader(PlexaData::FormatFloatSamples, static_cast<ULONG>(address & 0xFFFFFFFFu),
                                static_cast<ULONG>(address >> 32), OpenBlockLength, PlexaData::DefaultReadOptions,
                                channel, 0, reader.ReleaseAndGetAddressOf())) ||
        !reader || FAILED(data->GetChannelData(channel, currentBlock, channelData.ReleaseAndGetAddressOf())) ||
        !channelData)
        return E_FAIL;

    // The range starts at the first block that is analysed, once it is known to be.
    if (beatList_->IsEmpty()) {
        analysedRange.firstPosition = 0;
        analysedRange.firstBlock = currentBlock;
    }
    onlineBlockAnalysed_ = true;
    try {
        BeginBlock(0, currentBlock, reader.Get(), sampleInterval, channelData.Get());
    } catch (...) {
        StopOnlineBlock();
        throw;
    }
    return S_OK;
}

STDMETHODIMP ECGDoc::DataAdded(LONG count)
{
    samplesInBlock_ += count;
    samplesSinceReset_ += count;
    if (!onlineBlockOpen || !onlineAnalysis || !channelInBlock_ || !onlineBlockAnalysed_)
        return S_OK;
    StepOnline(samplesInBlock_ - GetBeatWindow(currentBlock).after);
    return S_OK;
}

STDMETHODIMP ECGDoc::BlockEnded(LONG, LONG)
{
    // The block is complete: the detector may take the beats up to its end.
    if (onlineBlockOpen && onlineAnalysis && channelInBlock_ && onlineBlockAnalysed_)
        StepOnline(samplesInBlock_);
    waterfallPaused = false;
    onlineBlockOpen = false;
    if (onlineAnalysis && channelInBlock_ && onlineBlockAnalysed_) {
        StopOnlineBlock();
        analyser_->CheckGroupEnd(samplesInBlock_);
        RefreshViews();
        if (samplesInBlock_ > 0) {
            analysedRange.lastPosition = samplesInBlock_;
            analysedRange.lastBlock = currentBlock;
        }
    }
    StopOnlineBlock();
    return S_OK;
}

STDMETHODIMP ECGDoc::SamplingStopped(LONG)
{
    const size_t listed = CompletedAverageCount();
    sampling = false;
    onlineBlockOpen = false;
    StopOnlineBlock();
    // While sampling, an open last average is held back from the views that list averages; once sampling
    // has stopped it is listed as after an offline run. Those views show it now, as they would a new
    // average, and not only at their next refresh (the table would keep a row fewer than it copies).
    if (CompletedAverageCount() != listed) {
        const TableViewData::AppendedAverages appended(GetTableViewData());
        for (ViewKind kind : {QTRRViewKind, QTViewKind, RRViewKind, TableViewKind})
            UpdateView(kind);
        if (!waterfallPaused)
            UpdateView(WaterfallViewKind);
    }
    return S_OK;
}

STDMETHODIMP ECGDoc::SamplingStatus(HRESULT status)
{
    if (status == OnlineData::StatusDisplayPaused) {
        waterfallPaused = true;
    } else if (status == OnlineData::StatusAnalysisStopped) {
        BlockEnded(0, 0);
        onlineAnalysis = false;
    }
    return S_OK;
}

STDMETHODIMP ECGDoc::ResetAddedCount(LONG)
{
    samplesSinceReset_ = 0;
    return S_OK;
}

STDMETHODIMP ECGDoc::GetUpdateInterval(LONG* milliseconds)
{
    if (milliseconds == nullptr)
        return E_POINTER;
    *milliseconds = 200;
    return S_OK;
}

STDMETHODIMP ECGDoc::GetSinkChannelMask(LONG, LONG, LONG, LONG* mask)
{
    if (mask == nullptr)
        return E_POINTER;
    *mask = static_cast<LONG>(0x80000000u);
    return S_OK;
}
