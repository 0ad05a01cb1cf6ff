// The host's data document over a recording: the IPlexaDataDocument the module reads its samples through,
// with the objects reached from it (channel container and child data, channel settings and titles, unit
// objects, channel-data objects, the selection) and the host-side API that the cardivue program, the
// online service and tests use.
//
// The document holds the recording by shared pointer; every reader and channel-data object it hands out
// holds it too, so they stay valid after the document is gone. In this host every block is a record of its
// own: record numbers are block numbers.
#pragma once

#include "core/COMPtr.h"
#include "core/SimpleUnknownImp.h"
#include "host/recording/Recording.h"
#include "platform/hostsdk/DataDocument.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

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

class DataDocument final : public SimpleUnknownImp2<IPlexaDataDocument, IPlexaChannelContainer> {
public:
    // A new document over recording, with one reference for the caller.
    static KVT::COMPtr<DataDocument> Create(std::shared_ptr<Recording> recording);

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
    explicit DataDocument(std::shared_ptr<Recording> recording);
    ~DataDocument() override;

    // Whether block is one of the recording's blocks; the block as an index.
    bool HasBlock(LONG block) const;
    // Whether channel is one of block's channels.
    bool HasChannel(LONG block, LONG channel) const;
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
};

} // namespace hostrec
