// The ECG document: one per host recording in which the module is used. It owns the analysis state of the
// recording (settings, detector, beat list, class store, analyser, manual edits, analysed range), runs the
// analysis over the host's data block by block, writes beat markers into the recording, answers the host's
// commands, notifications and messages, takes part in the host's analysis manager and serves the views,
// which it tracks in a table of attached views.
//
// Member functions are grouped by theme: ECGDoc.cpp (life cycle, host links, views, event table),
// ECGDocRun.cpp (analysis run and passes), ECGDocMarkers.cpp (beat markers), ECGDocCommands.cpp (menu,
// commands and enablers), ECGDocResults.cpp (results text), ECGDocServices.cpp (host queries and the
// services the views call), ECGDocOnline.cpp (online-data sink), ECGDocStream.cpp (the stream record).
#pragma once

#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/BeatAnalyser.h"
#include "analysis/BeatClassStore.h"
#include "analysis/BeatDetector.h"
#include "analysis/BeatList.h"
#include "analysis/ManualEditRecord.h"
#include "core/COMPtr.h"
#include "core/String.h"
#include "document/AnalysisClientBase.h"
#include "document/ECGViewLink.h"
#include "document/IECGDocInterface.h"
#include "document/IMessageHook.h"
#include "document/PersistStreamSettings.h"
#include "hostframework/EventTable.h"
#include "hostframework/HFWDocumentClass.h"
#include "hostframework/PlexaChildDocument.h"
#include "platform/hostsdk/OnlineData.h"
#include "platform/hostsdk/Progress.h"
#include "platform/hostsdk/Views.h"
#include "platform/win32/MessageBox.h"
// Table view manager
#include "tableview/TableInterfaces.h"
// Table data
#include "document/TableViewData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A span of the recording: first and last point, each a sample position inside its block.
struct AnalysedRange {
    int32_t firstPosition = 0;
    int32_t firstBlock = 0;
    int32_t lastPosition = 0;
    int32_t lastBlock = 0;

    bool IsEmpty() const noexcept { return firstPosition == lastPosition && firstBlock == lastBlock; }
    friend bool operator==(const AnalysedRange&, const AnalysedRange&) = default;
};

// An attached view.
struct ViewSlot {
    bool attached = false;
    ECGViewLink* view = nullptr; // not counted: the view detaches before it goes
    int32_t reserved = 0;
};

// One host comment of the analysed range, as the interval plots show it.
struct PlotComment {
    double time = 0.0; // seconds in the recording
    std::wstring text;
};

class ECGDoc final : public AnalysisManager::AnalysisClientBase<ECGDoc>,
                     public PlexaChildDocument,
                     public IOnlineDataSink,
                     public IECGDocInterface,
                     public IMessageHook,
                     public AnalysisContext {
    HFW_DECLARE_EVENT_TABLE(ECGDoc)

public:
    // The beat window of a block: sample interval and samples before and from R.
    struct BeatWindow {
        double dt = 0.0;
        int32_t before = 0;
        int32_t after = 0;
        int32_t Length() const noexcept { return before + after; }
    };

    // Dialogs the document opens: empty runs the module's own dialog (tests put others in). Each answers
    // true for OK, having edited the value it is given.
    using SettingsDialogFunction = std::function<bool(ECGDoc& document, HWND parent, AnalysisSettings& edited)>;
    using TableViewOptionsDialogFunction =
        std::function<bool(ECGDoc& document, HWND parent, TableViewOptions& edited)>;
    static inline SettingsDialogFunction settingsDialog;
    static inline TableViewOptionsDialogFunction tableViewOptionsDialog;

    // Flags of the results-text save dialog: hide read-only, explorer style, resizable.
    static constexpr ULONG SaveResultsDialogFlags = 0x880004;

    // Styles of the document's message boxes.
    static constexpr UINT ConfirmDiscardStyle = MB_OKCANCEL | MB_ICONEXCLAMATION;
    static constexpr UINT NoticeStyle = MB_OK | MB_ICONEXCLAMATION;

    // The progress indicator's cancel check: any answer but S_OK is a cancel.
    static constexpr HRESULT ProgressGoOn = S_OK;

    // The host's creation of a document in its data document (hostObject).
    ECGDoc(IUnknown* hostObject, ICustomDocClass* documentClass, ULONG flags);

    // The menu under "Cardivue", appended to the document class's command list.
    static void RegisterCommands(IUnknown* commandOwner, HFWDocumentClassBase& documentClass);

    // --- IUnknown ---
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // --- ICustomDocument2 ---
    // Undoes the host registrations (online-data sink, child data, analysis manager), then detaches.
    STDMETHODIMP Detach() override;
    // Kind 0, format 2: the document's IPersistStreamInit and S_OK; anything else null and S_FALSE.
    STDMETHODIMP GetPersistObject(LONG kind, LONG format, LONG* value, IUnknown** object) override;

    // --- IOnlineDataSink ---
    STDMETHODIMP QueryStartSampling(KVT::IKVTString** message, VARIANT_BOOL* mayStart) override;
    STDMETHODIMP SamplingStarted(LONG value) override;
    STDMETHODIMP BlockStarted(LONG value1, LONG value2, double sampleInterval, LONG block1, LONG block2, LONG block3,
                              LONG block4, LONG block5, LONG block6, LONG block7, SHORT channelInBlock) override;
    STDMETHODIMP DataAdded(LONG count) override;
    STDMETHODIMP BlockEnded(LONG value1, LONG value2) override;
    STDMETHODIMP SamplingStopped(LONG value) override;
    STDMETHODIMP SamplingStatus(HRESULT status) override;
    STDMETHODIMP ResetAddedCount(LONG value) override;
    STDMETHODIMP GetUpdateInterval(LONG* milliseconds) override;
    STDMETHODIMP GetSinkChannelMask(LONG value1, LONG value2, LONG value3, LONG* mask) override;

    // --- IMessageHook: changes nothing ---
    STDMETHODIMP HookMessage(IMessage* message) override;

    // --- AnalysisContext ---
    const AnalysisSettings& GetSettings() const override { return settings; }
    BeatList& GetBeatList() override { return *beatList_; }
    double GetSampleInterval(int32_t block) const override;
    double GetBlockStartTime(int32_t block) const override;
    ChannelInfo GetChannelInfo(int32_t block) const override;
    IPlexaDataDocument* GetDataDocument() const override { return DataDocument(); }
    void RefreshTableView() override;

    // --- Views ---
    // Attaches a view to its slot and fills it: the view's answer; 0 for no view, -1 for a window that is
    // no module view.
    LONG AttachView(ECGViewLink* view);
    // Empties the view's slot when it holds that view.
    void DetachView(ECGViewLink* view);
    // The slot of a view by its class; NoViewKind for the QT/RR view (attached by its own rule) and for
    // windows that are no module view.
    static ViewKind ViewSlotOf(const ECGViewLink* view);
    // Redraws and refills every attached view, then the module's channel calculations.
    void RefreshViews();
    // Refills the view of kind when it is attached.
    void UpdateView(ViewKind kind);
    // The attached view of kind, or null.
    ECGViewLink* AttachedView(ViewKind kind) const;

    // --- Host links ---
    // Registers the document's host object with the inner document once something is saved.
    void AttachToHost();
    // The host application's main window; null when it has none.
    HWND GetMainWindow();

    // --- Analysis run and passes ---
    void RunAnalysis(bool notify);
    void AnalyseBlock(bool updateViews, bool notify);
    void ClearAnalysis() override;
    void Reclassify();
    void Reaverage();
    bool ReapplyManualEdits();
    void ReanalyseOrClear();
    void AnalyzeConfirmed();
    bool ConfirmDiscardEdits(HWND parent);
    // Online analysis: configures the detector from the settings and starts it on block at start.
    void BeginBlock(int32_t start, int32_t block, ISampleStream* reader, double dt, IUnknown* dataObject);
    void FitLimitsToRanges(bool notify);
    // The selection or the whole channel; false when there is none to take.
    bool GetAnalysisRange(bool wholeChannel, AnalysedRange& range);
    int64_t CountSamples(const AnalysedRange& range);
    BeatWindow GetBeatWindow(int32_t block) const;
    // The channel the document analyses: analysedChannel, or the settings' channel while that is -1.
    int32_t AnalysisChannel() const noexcept { return analysedChannel >= 0 ? analysedChannel : settings.channel; }
    // The host's samples of the channel in a block's record; 0 when unknown.
    int32_t BlockSampleCount(int32_t channel, int32_t block);
    // Fits a stored range to the recording as it is now, on the analysed channel. False, leaving the range
    // as it is, when the recording has no blocks to fit it to.
    bool FitToRecording(AnalysedRange& range);
    // A loaded analysis that no run has reproduced yet: storedBeatCount, analysedRange and manualEdits hold
    // it as loaded, and a save writes them instead of the (empty) live analysis.
    bool StoredAnalysisPending() const noexcept { return storedBeatCount != 0 && beatList_->IsEmpty(); }

    // --- Beat markers ---
    static HostId GetBeatMarkerKind();
    static std::wstring BeatMarkerText(const BeatMetrics& beat);
    static COLORREF BeatMarkerColour(int32_t beatClass);
    static LONG BeatMarkerPosition(double rPosition);
    void WriteBeatMarkers(size_t firstBeat);
    void RemoveBeatMarkers();
    void DeleteBeatMarkers();
    void OnCommentClicked(IEventComment* comment);

    // --- Services for the views ---
    bool SetCurrentAverage(int32_t index, bool selectInHost, bool showMarker);
    void SelectAverageContainingBeat(int32_t beatId);
    void SelectHostRange(LONG position, LONG block);
    void UpdateClassifierView();
    void UpdateAveragingTitle();
    void UpdateAveragingAxes();
    void RefreshChannelCalculations();
    // Units and value range of the analysed channel in a block (AnalysisContext::AnyBlock: block 0).
    void GetChannelUnits(int32_t block, double& unitScale, double& top, double& bottom, KVT::String& unit) const;
    double GetBlockTimeBase(int32_t block) const;
    KVT::String GetChannelTitle(int32_t block) const;
    // The data document's channels and the name of each, as the settings dialog lists them.
    int32_t ChannelCount() const;
    KVT::String ChannelName(int32_t channel) const;
    // Whether the module's own channel calculation computes channel; false for a channel without an
    // object or a calculation holder.
    bool IsModuleCalculationChannel(int32_t channel) const;

    // --- Table data and view services ---
    // One series of the Averaging View's plot.
    struct PlotSeries {
        int32_t count = 0;
        double xFirst = 0.0; // seconds relative to R
        double dt = 0.0;     // seconds
        const float* samples = nullptr;
        COLORREF colour = 0;
    };
    // Selects the class-store beat: its average becomes current, and the host shows the beat.
    void SelectBeat(size_t beatIndex);
    void SelectInHost(LONG position, LONG block);
    // Shows the first beat marker at or after the position on the settings channel (with markers shown).
    void ShowBeatMarker(LONG position, LONG block);
    void ShowCurrentAverageMarker();
    // Shows the host comment of rangeComments[commentIndex].
    void ShowComment(int32_t commentIndex);
    // Moves classifier limit lineId (1 RR min, 2 RR max, 3 form-factor min, 4 form-factor max, 5 noise min,
    // 6 noise max, 7 activity min, 8 activity max) to value, reclassifying and re-averaging.
    bool SetClassifierLimit(double value, int32_t lineId);
    bool MoveFiducialPoint(double time, int32_t pointId);
    bool ToggleFiducialPoint(int32_t pointId);
    void AcceptAllBeats();
    bool GetCurrentAverageInfo(bool& started, int32_t& firstBeat, int32_t& lastBeat, int32_t& beatsUsed,
                               double& time) const;
    // Index 0: the current average's waveform; k >= 1: the raw window of its k-th beat. False when the
    // series has no samples.
    bool GetTraceData(int32_t index, PlotSeries& series);
    // The host comments of the analysed range that the interval plots show; false without beats.
    bool GetRangeComments(int32_t& count, const PlotComment*& first, COLORREF& colour);
    // The Table View's data source, made on first use; no new reference.
    TableViewData* GetTableViewData();
    COLORREF GetChannelColour() const;
    // The host's display property object of the analysed channel (the one its channel object reads), with
    // a reference; null when the host gives none.
    KVT::COMPtr<IHostPropertyObject> GetChannelDisplayProperties() const;
    // Records a saved change: notifies the analysis manager, attaches to the host and sets dirty.
    void RecordChange();

    // --- Commands ---
    void CmSettings();
    void CmBeatClassifierView();
    void CmAveragingView();
    void CmTableView();
    void CmQTRRPlot();
    void CmQTTimePlot();
    void CmRRTimePlot();
    void CmWaterfallPlot();
    void CmSaveResultsAsText();
    void CmTableViewOptions();
    void CmShowBeatMarkers();
    void CmClassifyAllGood();
    void CmAnalyzeWhileSampling();
    void CmClearAnalysis();
    void CmReselectAnalyzedData();
    void CmAnalyzeChannel();
    void CmNothing() {}
    void InitPlotsPopup(LONG_PTR menu);
    void CmPlotsSubMenu(LONG_PTR item);
    void CeViewCommand(ICommandUI& state);
    void CeSettings(ICommandUI& state);
    void CeSaveResultsAsText(ICommandUI& state);
    void CeShowBeatMarkers(ICommandUI& state);
    void CeClassifyAllGood(ICommandUI& state);
    void CeAnalyzeWhileSampling(ICommandUI& state);
    void CeClearAnalysis(ICommandUI& state);
    void CeAnalyzeChannel(ICommandUI& state);
    LONG OnClearAnalysisMessage();
    LONG OnAnalyzeMessage();
    void ClearAnalysisConfirmed();
    // Sends the host's open-view message for the view class typeId.
    void OpenView(HostId viewTypeId);

    // --- Stream record (the document's IPersistStreamInit calls these) ---
    // Writes the document's record; a successful save with clearDirty clears `dirty`.
    HRESULT SaveState(IStream* stream, bool clearDirty);
    // Reads a record into the document; a damaged record keeps the document as it was.
    HRESULT LoadState(IStream* stream);

    // --- Table view manager ---
    // Makes the document's table view manager on first use (none while the document has no host
    // object); when out is given, hands it out with a reference (null when there is none).
    void GetTableViewManager(ITableViewManager** out);

    // --- Host notifications ---
    void OnDocumentReady(LONG first, LONG second);

    // Host notifications and edit vetoes (ECGDocNotifications.cpp). A veto throws XKVT out of the
    // notification to refuse the host's edit.
    // Whether (position, block) is at or before the last point of analysedRange.
    bool IsAtOrBeforeAnalysedEnd(LONG position, LONG block) const noexcept;
    void VetoDataEdit(LONG position, LONG block);
    void VetoDataChange(LONG position, LONG block);
    void VetoChannelClear(LONG channel);
    void VetoCalculationChange(LONG channel);
    void OnDataRemoved(LONG position, LONG block);
    void OnChannelCleared(LONG channel);
    void OnDataChanged(LONG position, LONG block);
    void OnDataModified();
    void OnChannelChanged(LONG channel);
    void OnCommentsReset();
    void OnRefreshNotification();
    void OnCommentsChanged();
    // The rows of notifications the document hears but does not act on.
    void IgnoreNotification() {}

    // The command id of command number n.
    static HostId CommandId(HostId n);

    // The engine objects.
    BeatDetector& Detector() noexcept { return *detector_; }
    BeatList& Beats() noexcept { return *beatList_; }
    const BeatList& Beats() const noexcept { return *beatList_; }
    BeatClassStore& ClassStore() noexcept { return *classStore_; }
    BeatAnalyser& Analyser() noexcept { return *analyser_; }
    const BeatAnalyser& Analyser() const noexcept { return *analyser_; }

    // --- State the views read ---
    bool settingsLoaded = false;
    bool dirty = false;
    bool attachedToHost = false;
    std::vector<ManualEditRecord> manualEdits;
    bool sampling = false;
    bool onlineBlockOpen = false;
    int32_t currentBlock = 0;
    int32_t currentRecord = -2;
    AnalysisSettings settings;
    int32_t nextBeatId = 0;
    int32_t analysedChannel = -1;
    int32_t currentAverage = 0;
    bool onlineAnalysis = false;
    bool showBeatMarkers = true;
    int32_t storedBeatCount = 0;
    AnalysedRange analysedRange;
    bool useStoredRange = false;
    bool waterfallPaused = false;
    std::vector<PlotComment> rangeComments;
    bool rangeCommentsValid = false;
    std::array<ViewSlot, ViewKindCount> views{};

private:
    ~ECGDoc() override;

    // Adds the analyser to the host's child data and the sink to the online-data service.
    void RegisterWithHost();
    // Undoes RegisterWithHost; safe to call again.
    void UnregisterFromHost() noexcept;
    // The host's comment container of the recording, or null.
    KVT::COMPtr<IEventCommentContainer> CommentContainer() const;
    // The number of averages that are complete (while sampling, an open last average is not).
    size_t CompletedAverageCount() const;
    // The group end of a block in a pass over the stored beats: the analysed end in the last block of
    // the range, the host's sample count elsewhere.
    int32_t BlockEndOf(int32_t block);
    // Out of memory during a run: the analysis is cleared and the user told.
    void ReportOutOfMemory(KVT::COMPtr<IProgressIndicator>& progress);

    // The host object the document lives in (the data document's object); not counted, it owns the
    // document.
    IUnknown* hostObject_ = nullptr;

    // Online block state.
    int32_t samplesSinceReset_ = 0;
    int32_t samplesInBlock_ = 0;
    bool channelInBlock_ = false;

    // Online analysis (ECGDocOnline.cpp).
    // The detector runs on the block being received; only such a block grows analysedRange.
    bool onlineBlockAnalysed_ = false;
    // Steps the detector up to end and analyses the beats it queued; out of memory clears the analysis
    // and switches online analysis off.
    void StepOnline(int32_t end);
    // Stops the detector of the block being received when it runs.
    void StopOnlineBlock() noexcept;

    std::unique_ptr<BeatList> beatList_;
    std::unique_ptr<BeatDetector> detector_;
    std::unique_ptr<BeatClassStore> classStore_;
    KVT::COMPtr<BeatAnalyser> analyser_;
    std::vector<float> traceBuffer_;
    PersistStreamSettings<ECGDoc> persist_{*this};
    // Table view manager: made on first use, kept with one reference.
    KVT::COMPtr<ITableViewManager> tableViewManager_;
    // Table data: made on first use; the host positions of rangeComments by index.
    struct CommentPosition {
        LONG position = 0;
        LONG block = 0;
    };
    KVT::COMPtr<TableViewData> tableViewData_;
    std::map<int32_t, CommentPosition> rangeCommentPositions_;

    // Host registrations, held until detach or destruction.
    KVT::COMPtr<IPlexaChannelContainer> childDataContainer_;
    KVT::COMPtr<IOnlineDataService> onlineDataService_;
};
