// The host's data document over a recording: the IPlexaDataDocument the module reads its samples through,
// with the objects reached from it (channel container and child data, channel settings and titles, unit
// objects, channel-data objects, the selection, the comments, the online-data sinks) and the host-side API
// that the cardivue program, the online service and tests use.
//
// The document is also the ISubject of the documents that live in it: the host hands it to a document's
// IObserver::Subscribe, and its notifications go out through the framework's subject registry.
//
// The document holds the recording by shared pointer; every reader and channel-data object it hands out
// holds it too, so they stay valid after the document is gone. In this host every block is a record of its
// own: record numbers are block numbers.
#pragma once

#include "core/COMPtr.h"
#include "core/SimpleUnknownImp.h"
#include "host/recording/CommentStore.h"
#include "host/recording/Recording.h"
#include "platform/hostsdk/DataDocument.h"
#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/hostsdk/OnlineData.h"
#include "platform/hostsdk/Views.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostrec {

// A selected range of the recording: first and last point, each a (position, block) pair, on a channel
// (-1 for all channels).
struct SelectionRange {
    LONG channel = -1;
    LONG firstPosition = 0;
    LONG firstBlock = 0;
    LONG lastPosition = 0;
    LONG lastBlock = 0;

    friend bool operator==(const SelectionRange&, const SelectionRange&) = default;
};

// The data view's cursor, set through IPlexaSelectionControl.
struct CursorPoint {
    LONG position = 0;
    LONG block = 0;
    LONG flags = 0;

    friend bool operator==(const CursorPoint&, const CursorPoint&) = default;
};

// The channel the data view shows and its value range, set through IPlexaViewSelection::ShowChannel.
struct ShownChannel {
    LONG channel = -1;
    double top = 0.0;
    double bottom = 0.0;

    friend bool operator==(const ShownChannel&, const ShownChannel&) = default;
};

// The selection state shared by the document's selection objects.
struct SelectionState;

// What a raised notification came to.
struct RaiseResult {
    // The subject registry's answer (S_FALSE: no observer heard it); E_ABORT when an observer refused.
    HRESULT hr = S_OK;
    // The refusal's text (an observer's exception), empty otherwise.
    std::wstring refusal;
};

// A comment the document's data view was asked to show (the module's show-comment message).
struct ShownComment {
    std::wstring text;
    LONG channel = -1;
    LONG position = 0;
    LONG block = 0;
    LONG value = 0; // the message's value

    friend bool operator==(const ShownComment&, const ShownComment&) = default;
};

class DataDocument final : public SimpleUnknownImp2<IPlexaDataDocument, IPlexaChannelContainer>,
                           public IEventCommentContainer,
                           public IEventCommentReader,
                           public IOnlineDataService,
                           public ISubject,
                           public IHostDocument,
                           public IHostCommentView {
    using Base = SimpleUnknownImp2<IPlexaDataDocument, IPlexaChannelContainer>;

public:
    // A new document over recording, with one reference for the caller. Comment kinds are resolved
    // through kinds (by default the framework's id registry).
    static KVT::COMPtr<DataDocument> Create(std::shared_ptr<Recording> recording);
    static KVT::COMPtr<DataDocument> Create(std::shared_ptr<Recording> recording, KindRegistry kinds);

    DataDocument(const DataDocument&) = delete;
    DataDocument& operator=(const DataDocument&) = delete;

    // --- host-side API ---
    const std::shared_ptr<Recording>& GetRecording() const { return recording_; }

    // Selects a range. std::invalid_argument, naming the bad value, for a channel, block or position that
    // the recording does not have, or a last point before the first.
    void SetSelection(const SelectionRange& range);
    void ClearSelection();
    std::optional<SelectionRange> GetSelection() const;
    std::optional<CursorPoint> GetCursor() const;
    std::optional<ShownChannel> GetShownChannel() const;
    // The object the host hands out as its selection control (host class set + 2); no reference added.
    IPlexaSelectionControl* SelectionControl() const { return selectionControl_.Get(); }

    // Tells every child data of the recording about a channel (IPlexaDataChildData::OnChannelEvent).
    void NotifyChannelEvent(ULONG event, LONG channel);
    // Number of child data objects filed, over all scopes.
    std::size_t ChildDataCount() const { return childData_.size(); }
    // Files the document IHostDocument::GetChildDocument answers for classId (the host's Ledgerix under
    // host class set + 11), with a reference; null removes it.
    void SetChildDocument(HostId classId, IUnknown* document);

    // --- computed channels ---
    // Appends a channel (empty in every block) that calculation computes and keeps the calculation with a
    // reference; the new channel's index. Its samples come from the calculation's IOffLineData on
    // Recompute (which the calculation calls when its settings are applied). std::invalid_argument for a
    // null calculation.
    LONG AddComputedChannel(IUnknown* calculation);
    // The calculation of a computed channel (no reference added); null for a recorded channel.
    IUnknown* ComputedChannel(LONG channel) const;

    // The comments of the recording (the store of IEventCommentContainer and IEventCommentReader).
    CommentStore& Comments() noexcept { return comments_; }
    const CommentStore& Comments() const noexcept { return comments_; }
    // Files a comment that the user wrote at (position, block) of channel (-1: every channel), with the
    // flags EventComment::UserComment. std::invalid_argument naming the bad value for a point or channel
    // that the recording does not have.
    void AddUserComment(std::wstring text, LONG channel, LONG position, LONG block);

    // The comments shown so far, in order (IHostCommentView).
    const std::vector<ShownComment>& ShownComments() const noexcept { return shown_; }

    // --- channel display settings ---
    // The display property object of channel (no reference added), made on first use by the framework's
    // property-key factory with the host's defaults for the channel; null for a channel the recording does
    // not have, or without a framework. Every channel object the document hands out reads it.
    IHostPropertyObject* ChannelDisplayProperties(LONG channel);
    // Sets a display property of channel, as the user does in the host's display settings; the views hear
    // of it through DisplaySettingsChanged. std::invalid_argument naming the channel or property when the
    // document cannot set it.
    void SetChannelDisplayProperty(LONG channel, HostId propertyId, LONG value);
    // Data event 8: the display settings changed.
    RaiseResult DisplaySettingsChanged() { return RaiseDataEvent(DisplaySettingsChangedEvent); }
    // Renames channel in every block and raises data event 5 with the channel and the new title (the text
    // lives until the raise ends). std::invalid_argument naming the channel when no block has it.
    RaiseResult RenameChannel(LONG channel, std::wstring title);

    // The online-data sinks registered, in order of registration (no references added).
    std::vector<IOnlineDataSink*> OnlineSinks() const;
    // While the host announces a new last block to the sinks, the block and record counts leave it out:
    // a sink numbers the new block by the count before it, and may already open readers over it.
    void SetLastBlockAnnounced(bool announced) noexcept { lastBlockAnnounced_ = announced; }

    // Notifications to the observers attached to this document through the framework's subject registry.
    // Up to HFWParameterBlock::MaxWords payload words (std::invalid_argument for more). An observer's
    // exception (a veto) ends the raise and comes back as the refusal.
    RaiseResult RaiseEvent(HostId eventId, const std::vector<LONG_PTR>& words = {});
    // A data event: (registry id of the host data-event set << 16) | n.
    RaiseResult RaiseDataEvent(USHORT n, const std::vector<LONG_PTR>& words = {});
    // Document ready (0x80000000) with the two equal values the host passes.
    RaiseResult RaiseDocumentReady(LONG_PTR value = 1);
    // An analysis-manager request: (registry id of the host event set << 16) | n (5 clear, 6 analyse,
    // 7 report the range).
    RaiseResult RaiseManagerRequest(USHORT n, const std::vector<LONG_PTR>& words = {});
    // A click on the comment at index (in comment order): data event 31 with the comment in the sixth
    // payload word. std::out_of_range naming the index when there is no such comment.
    RaiseResult ClickComment(std::size_t index);

    // The host ids of the event sets (registry ids from the framework's id registry). std::runtime_error
    // when no framework is registered.
    static HostId DataEventId(USHORT n);
    static HostId HostEventId(USHORT n);
    static constexpr HostId DocumentReadyId = 0x80000000u;
    static constexpr USHORT CommentClicked = 31;
    static constexpr USHORT ChannelTitleChangedEvent = 5;
    static constexpr USHORT DisplaySettingsChangedEvent = 8;

    // --- IUnknown (one object over every interface) ---
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return Base::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Base::Release(); }

    // --- IEventCommentContainer ---
    STDMETHODIMP RemoveAll(LONG kind) override;
    STDMETHODIMP Find(LONG reserved, LONG channel, LONG position, LONG endPosition, LONG kind,
                      IEventCommentEnum** comments) override;
    STDMETHODIMP BeginBatch(LONG reserved) override;
    STDMETHODIMP EndBatch(LONG reserved) override;
    STDMETHODIMP Add(LONG reserved, LONG channel, LONG position, LONG block, LONG kind, LONG reserved2,
                     COLORREF colour, LPCOLESTR text) override;

    // --- IEventCommentReader ---
    STDMETHODIMP EnumFrom(LONG channel, LONG position, LONG block, IEventCommentEnum** comments) override;

    // --- IOnlineDataService ---
    // Keeps a reference to sink; S_FALSE when it is registered already.
    STDMETHODIMP RegisterSink(IOnlineDataSink* sink) override;
    // Releases sink; S_FALSE when it was not registered.
    STDMETHODIMP UnregisterSink(IOnlineDataSink* sink) override;

    // --- ISubject (through the framework's subject registry) ---
    STDMETHODIMP Raise(HostId eventId, const HFWParameterBlock* params) override;
    STDMETHODIMP SetValue1(LONG_PTR value) override;
    STDMETHODIMP SetValue2(LONG_PTR value) override;
    STDMETHODIMP Attach(IObserver* observer, HostId eventId, LONG_PTR value) override;

    // --- IHostCommentView ---
    // Files the comment in ShownComments; E_INVALIDARG for an object that is no comment of this host.
    STDMETHODIMP ShowComment(IUnknown* comment, LONG value) override;

    // --- IHostDocument ---
    // The host application's class object.
    STDMETHODIMP GetHostApplication(IHostApplication** application) override;
    // The document filed under classId (SetChildDocument); E_NOINTERFACE and null for any other id.
    STDMETHODIMP GetChildDocument(HostId classId, LONG reserved, IUnknown** document) override;

    // --- IPlexaDataDocument ---
    STDMETHODIMP GetViewSelection(IPlexaViewSelection** selection) override;
    STDMETHODIMP GetChannelCount(LONG reserved, LONG* count) override;
    STDMETHODIMP GetChannelSettings(IPlexaChannelSettings** settings) override;
    STDMETHODIMP GetPropertyObject(IUnknown** properties) override;
    STDMETHODIMP GetSelectionService(IPlexaSelectionService** selection) override;
    STDMETHODIMP FormatAddress(ULONGLONG address, ULONG format, BSTR* text) override;
    STDMETHODIMP GetHostObject50(IUnknown** object) override;
    STDMETHODIMP GetHostObject51(IUnknown** object) override;
    STDMETHODIMP GetHostObject52(IUnknown** object) override;
    STDMETHODIMP ResolvePosition(LONG position, LONG block, ULONGLONG* address) override;
    STDMETHODIMP OpenReader(ULONG format, ULONG addressLow, ULONG addressHigh, LONG length, ULONG options,
                            LONG channel, LONG reserved, ISampleStream** reader) override;
    STDMETHODIMP GetHostObject65(LONG reserved, IUnknown** object) override;
    STDMETHODIMP GetBlockCount(LONG* count) override;
    STDMETHODIMP GetRecordCount(LONG* count) override;
    STDMETHODIMP GetRecordOfBlock(LONG block, LONG* record) override;
    STDMETHODIMP GetSampleCount(LONG record, LONG channel, LONG* count) override;
    STDMETHODIMP GetSampleInterval(LONG record, double* seconds) override;
    STDMETHODIMP GetRecordStartTime(LONG record, double* seconds) override;
    STDMETHODIMP PositionToTime(LONG position, LONG block, double* seconds) override;
    STDMETHODIMP GetUnits(ULONG flags, LONG channel, LONG block, IPlexaUnits** units) override;
    STDMETHODIMP GetChannelData(LONG channel, LONG block, IPlexaChannelData** data) override;

    // --- IPlexaChannelContainer ---
    STDMETHODIMP GetChannelCount(LONG* count) override;
    STDMETHODIMP CreateUnits(const PlexaCalibrationRecord* calibration, LPCOLESTR unitText, LONG_PTR value1,
                             LONG_PTR value2, IPlexaUnits** units) override;
    STDMETHODIMP GetChannel(ULONG flags, LONG channel, IUnknown** object) override;
    STDMETHODIMP AddChildData(LONG scope, IPlexaDataChildData* childData) override;
    STDMETHODIMP RemoveChildData(LONG scope, IPlexaDataChildData* childData) override;
    STDMETHODIMP Recompute(LONG channel, LONG value, ULONG flags, IUnknown* object) override;
    STDMETHODIMP GetSource(IPlexaChannelSettings** source) override;
    STDMETHODIMP FindChildData(LONG scope, HostId typeId, IPlexaDataChildData** childData) override;

    // Slots without an operation in either interface.
#define HOSTREC_RESERVED(n)                                                                                   \
    STDMETHODIMP Reserved##n() override { return E_NOTIMPL; }
    HOSTREC_RESERVED(3) HOSTREC_RESERVED(4) HOSTREC_RESERVED(5) HOSTREC_RESERVED(6) HOSTREC_RESERVED(7)
    HOSTREC_RESERVED(8) HOSTREC_RESERVED(9) HOSTREC_RESERVED(10) HOSTREC_RESERVED(11) HOSTREC_RESERVED(13)
    HOSTREC_RESERVED(14) HOSTREC_RESERVED(15) HOSTREC_RESERVED(17) HOSTREC_RESERVED(19)
    HOSTREC_RESERVED(20) HOSTREC_RESERVED(22) HOSTREC_RESERVED(23) HOSTREC_RESERVED(24)
    HOSTREC_RESERVED(25) HOSTREC_RESERVED(26) HOSTREC_RESERVED(27) HOSTREC_RESERVED(28)
    HOSTREC_RESERVED(29) HOSTREC_RESERVED(30) HOSTREC_RESERVED(31) HOSTREC_RESERVED(32)
    HOSTREC_RESERVED(33) HOSTREC_RESERVED(34) HOSTREC_RESERVED(35) HOSTREC_RESERVED(36)
    HOSTREC_RESERVED(37) HOSTREC_RESERVED(38) HOSTREC_RESERVED(39) HOSTREC_RESERVED(40)
    HOSTREC_RESERVED(41) HOSTREC_RESERVED(42) HOSTREC_RESERVED(43) HOSTREC_RESERVED(44)
    HOSTREC_RESERVED(45) HOSTREC_RESERVED(46) HOSTREC_RESERVED(48) HOSTREC_RESERVED(49)
    HOSTREC_RESERVED(53) HOSTREC_RESERVED(54) HOSTREC_RESERVED(55) HOSTREC_RESERVED(56)
    HOSTREC_RESERVED(57) HOSTREC_RESERVED(58) HOSTREC_RESERVED(59) HOSTREC_RESERVED(61)
    HOSTREC_RESERVED(63) HOSTREC_RESERVED(64)
#undef HOSTREC_RESERVED

private:
    DataDocument(std::shared_ptr<Recording> recording, KindRegistry kinds);
    ~DataDocument() override;

    // Whether block is one of the recording's blocks; the block as an index.
    bool HasBlock(LONG block) const;
    // Whether channel is one of block's channels.
    bool HasChannel(LONG block, LONG channel) const;
    // Channel of block; for the block to come (the block count), the channel set-up's; null when neither has it.
    const Channel* ChannelOf(LONG block, LONG channel) const;
    // The longest channel of block: the end of its positions.
    std::size_t BlockLength(std::size_t block) const;

    using ChildKey = std::pair<LONG, HostId>; // scope, type id

    std::shared_ptr<Recording> recording_;
    std::shared_ptr<SelectionState> selection_;
    KVT::COMPtr<IPlexaSelectionService> selectionService_; // also answers IPlexaViewSelection
    KVT::COMPtr<IPlexaViewSelection> viewSelection_;
    KVT::COMPtr<IPlexaSelectionControl> selectionControl_;
    KVT::COMPtr<IPlexaChannelSettings> channelSettings_;
    std::map<ChildKey, KVT::COMPtr<IPlexaDataChildData>> childData_;
    std::map<HostId, KVT::COMPtr<IUnknown>> childDocuments_;
    CommentStore comments_;
    std::vector<KVT::COMPtr<IOnlineDataSink>> sinks_;
    std::map<LONG, KVT::COMPtr<IUnknown>> computed_; // computed channels: their calculations
    std::map<LONG, KVT::COMPtr<IHostPropertyObject>> displayProperties_; // by channel, made on first use
    std::vector<ShownComment> shown_;
    bool lastBlockAnnounced_ = false;
};

} // namespace hostrec
