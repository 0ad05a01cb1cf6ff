// The document's record in the host document, through the stream record format.
#include "document/DocumentStream.h"
#include "document/ECGDoc.h"

#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

HRESULT ECGDoc::SaveState(IStream* stream, bool clearDirty)
{
    // A save during an online block keeps the range up to the samples delivered so far.
    if (onlineBlockOpen && onlineAnalysis) {
        analysedRange.lastPosition = samplesInBlock_;
        analysedRange.lastBlock = currentBlock;
    }
    DocumentStreamState state;
    state.settings = settings;
    state.onlineAnalysis = onlineAnalysis;
    state.showBeatMarkers = showBeatMarkers;
    state.analysedRange = {analysedRange.firstPosition, analysedRange.firstBlock, analysedRange.lastPosition,
                           analysedRange.lastBlock};
    if (StoredAnalysisPending()) {
        state.beatCount = storedBeatCount;
        state.edits = manualEdits;
    } else {
        state.beatCount = static_cast<int32_t>(beatList_->Count());
        for (const auto& [index, flags] : analyser_->EditMap()) {
            const auto at = static_cast<size_t>(index);
            if (index >= 0 && at < analyser_->AverageCount())
                state.edits.push_back(ManualEditRecord::FromAverage(index, analyser_->GetAverage(at)));
        }
    }
    // The layout block is always written: an empty one while the document has no table view manager.
    KVT::COMPtr<ITableViewManager> manager;
    GetTableViewManager(manager.ReleaseAndGetAddressOf());
    DocumentLayoutWriter layout;
    if (manager)
        layout = [&manager](IBinOutStream& out) { return manager->SaveLayout(0, &out); };
    const HRESULT hr = WriteDocumentRecord(stream, state, layout);
    settings.keepAveragingRanges = state.settings.keepAveragingRanges;
    // A failed save leaves the document modified.
    if (hr == S_OK && clearDirty)
        dirty = false;
    return hr;
}

HRESULT ECGDoc::LoadState(IStream* stream)
{
    // A field that the record's version lacks keeps the document's value.
    DocumentStreamState current;
    current.settings = settings;
    current.onlineAnalysis = onlineAnalysis;
    current.showBeatMarkers = showBeatMarkers;
    current.beatCount = storedBeatCount;
    current.analysedRange = {analysedRange.firstPosition, analysedRange.firstBlock, analysedRange.lastPosition,
                             analysedRange.lastBlock};
    current.edits = manualEdits;
    // The manager reads its layout only from a record that was read whole and accepted.
    DocumentLayoutReader layout = [this](IBinInStream& in) {
        KVT::COMPtr<ITableViewManager> manager;
        GetTableViewManager(manager.ReleaseAndGetAddressOf());
        return manager ? manager->LoadLayout(0, &in) : S_OK;
    };
    const DocumentRecordResult result = ReadDocumentRecord(stream, current, layout);
    if (result.outcome == DocumentRecordOutcome::NewerVersion) {
        static const KVT::String text(platform::ThisModuleHandle(), 195, false);
        static const KVT::String caption(platform::ThisModuleHandle(), 119, false);
        MessageBoxW(GetMainWindow(), text.c_str(), caption.c_str(), NoticeStyle);
        return S_OK;
    }
    // A damaged record changes nothing; the host goes on loading the rest of its document.
    if (result.outcome != DocumentRecordOutcome::Loaded)
        return S_OK;
    const DocumentStreamState& state = result.state;
    settings = state.settings;
    onlineAnalysis = state.onlineAnalysis;
    showBeatMarkers = state.showBeatMarkers;
    storedBeatCount = state.beatCount;
    analysedRange = {state.analysedRange.firstPosition, state.analysedRange.firstBlock,
                     state.analysedRange.lastPosition, state.analysedRange.lastBlock};
    manualEdits = state.edits;
    // A record without a stored range leaves the document's re-run as it was.
    if (result.version >= DocumentStream::FirstVersionWithRange)
        useStoredRange = result.useStoredRange;
    return S_OK;
}
