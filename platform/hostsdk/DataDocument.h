// The host's data document (the recording as the module sees it) and the objects reached from it.
//
// Positions are sample indices inside a block; a block holds, for each channel, the samples of one
// stretch of recording at one sample interval. Each block belongs to a record (its sampling set-up); in
// this host every block is a record of its own, so record numbers equal block numbers. Channels are
// numbered from 0. A data address is the 64-bit form of a (position, block) pair: the block in the high 32
// bits, the position in the low 32 bits.
//
// Operations marked "this host's" have no fixed slot in the host's contract; this host placed them where
// they stand (in IPlexaDataDocument from slot 66 on, after the last fixed slot). Interface ids marked
// "this host's" are likewise its own. Every out pointer is set (null or 0) on failure.
//
// IPlexaDataDocument {864B2DE1-3F7F-11D1-9981-00C0DF492697}
//   8   GetViewSelection (out view selection)        the view-selection object (kept by the host)
//   12  GetChannelCount (0, out count)               channels of the recording
//   16  GetChannelSettings (out channel settings)    the channel-settings object (kept by the host)
//   18  GetPropertyObject (out object)               the document's property object; none here (E_NOTIMPL)
//   21  GetSelectionService (out selection service)  the selection service (kept by the host)
//   47  FormatAddress (address, format, out text)    a text for the time of a data address: format
//                                                    0x200000 the time of day "hh:mm:ss.mmm" (elapsed time
//                                                    from the recording's start when its date is unknown),
//                                                    0xE00000 the date "yyyy-mm-dd" (E_FAIL when unknown)
//   50, 51, 52  (out object)                         host objects the module keeps but never calls; none
//   65  (0, out object)                              here: E_NOTIMPL and null
//   60  ResolvePosition (position, block, out address)  the data address of a position (0 .. the block's
//                                                    length; the length is its longest channel)
//   62  OpenReader (format, address low, address high, length, options, channel, 0, out reader)
//                                                    a new ISampleStream over one channel from the address:
//                                                    format 0xC0001000 (float samples in channel units),
//                                                    length -1 (no limit: the reader follows a growing
//                                                    block) or the most samples it may deliver, options
//                                                    0xFFFF (the only reading options this host has)
//   66  GetBlockCount (out count)                    this host's
//   67  GetRecordCount (out count)                   this host's
//   68  GetRecordOfBlock (block, out record)         this host's
//   69  GetSampleCount (record, channel, out count)  this host's: samples of the channel in the record now
//   70  GetSampleInterval (record, out seconds)      this host's
//   71  GetRecordStartTime (record, out seconds)     this host's: start from the recording's start
//   72  PositionToTime (position, block, out seconds)   this host's: seconds from the recording's start
//   73  GetUnits (flags, channel, block, out units)  this host's: a new unit object of the channel in the
//                                                    block; flags (the module passes 0x40000000) select
//                                                    nothing here
//   74  GetChannelData (channel, block, out data)    this host's: a new channel-data object
//   QueryInterface: IPlexaChannelContainer; IEventCommentContainer, IEventCommentReader and
//   IOnlineDataService are reached the same way once the host offers them.
//
// IPlexaChannelContainer {C2406F50-F163-11D2-8098-00A0C9E26433} (the data document's channel list; also
// the creation context of channel calculations)
//   3   GetChannelCount (out count)                  this host's
//   4   CreateUnits (calibration record, unit text, 0, 0, out units)   a new unit object
//   5   GetChannel (flags, channel, out object)      this host's: the channel's object (flags 0xC0000000);
//                                                    a computed channel answers the calculation holder
//   6   AddChildData (scope, child data)             this host's: files the child data under (scope, its
//                                                    type id) with a reference; replaces (and releases)
//                                                    earlier child data of that type. Scope 0 is the
//                                                    recording's own child data
//   7   RemoveChildData (scope, child data)          this host's: S_OK when it was filed and is released
//                                                    now, S_FALSE when it was not filed
//   9   Recompute (channel, value, flags, object)    recomputes a computed channel; E_NOTIMPL while this
//                                                    host has no computed channels
//   12  GetSource (out channel settings)             the channel-settings object
//   15  FindChildData (scope, type id, out child data)   the child data of that type, with a reference;
//                                                    S_FALSE and null when there is none
//   QueryInterface: IPlexaDataDocument.
//
// IPlexaDataChildData {D14754F8-65A9-4EF3-9D7B-1C7070A4FBE8} (implemented by whoever files child data)
//   3   GetTypeId (out type id)                      the key the child data is filed under
//   4   Clone (six values, out child data)           a copy with one reference
//   5, 6                                             not called by this host
//   7   OnChannelEvent (0, event, channel, 0)        the host tells the child data about a channel;
//                                                    event 0x10000000: the channel's data changed
//
// IPlexaChannelSettings {AD6CD303-7868-4A12-B4AE-97C02EE8F5E3}
//   9   QueryOutput (0, value, value)                answers S_OK
//   69  GetChannelTitle (flags, channel, record, out title)   the title of the channel in the record; a
//                                                    record with the top bit set (0xC0000000) asks for
//                                                    the channel's title in its first record; flags
//                                                    (0xC0000000, 0xC0001000) select nothing here
//
// IPlexaUnits (this host's) - calibration of a channel: value = (count + offset) x gain
//   3   GetCalibration (out gain, out offset)
//   4   GetUnitText (out text)
//   5   GetUnitScale (out scale)                     the factor from channel values to the unit text's
//                                                    units: 1 (samples are kept in units)
//
// IPlexaChannelData (this host's) - one channel of one block
//   3   GetChannel (out channel)      4 GetBlock (out block)      5 GetSampleCount (out count)
//   6   GetSampleInterval (out seconds)    7 GetUnits (out units)
//   8   OpenReader (position, length, out reader)   as IPlexaDataDocument's OpenReader
//
// IPlexaSelectionService {8C9C3423-CD9C-11D1-B2EA-00600894D72A} (the data document's slot 21)
//   3   GetSelection (out first position, out first block, out last position, out last block)
//                                                    S_OK with the selected range; S_FALSE and zeros
//                                                    when nothing is selected
//   4   GetSelectionChannel (out channel)            the selected channel; -1 for all (or none)
//
// IPlexaViewSelection {30720619-2F9C-4A61-AB1F-EBE679C9321F} (the data document's slot 8)
//   3   BeginSelection ()                            clears the selection before a new one
//   4   Select (0, first position, first block, last position, last block)   selects a range
//   5   ShowChannel (0, channel, top, bottom)        shows the channel with that value range; it becomes
//                                                    the selected channel
//
// IPlexaSelectionControl {E99E1950-6188-11D3-80B1-005004AD3C53} (host class set + 2)
//   3   SelectPosition (position, block, flags)      moves the data view's cursor there (flags 1: and
//                                                    scrolls to it); the selected range is unchanged
//
// IEventCommentContainer {F2A1CAB8-A683-410D-8307-9424303CFD13}
//   3   RemoveAll (kind)                             4 Find (0, channel, position, end position, kind, out
//   5   BeginBatch (0)                                 enumeration)
//   6   EndBatch (0)                                 7 Add (0, channel, position, block, kind, 0, colour,
//                                                      text)
//   IEventComment (this host's): 3 GetText (out text), 4 GetKind (out kind).
//   IEventCommentEnum (this host's): 3 Next (out comment): S_FALSE and null after the last.
//
// IEventCommentReader {1BDB49D0-273D-4FAE-809F-1CAE9093DF05} (the comments as the user sees them)
//   3   EnumFrom (channel, position, block, out enumeration)   the comments of the channel (-1: of any
//                                                    channel) at (position, block) and after, in order of
//                                                    block, then position; each comment also answers
//                                                    IEventCommentInfo
//   IEventCommentInfo (this host's): 3 GetPlace (out position, out block), 4 GetChannel (out channel),
//   5 GetFlags (out flags: EventComment::UserComment for a comment that the user wrote, 0 for one that a
//   module added).
//
// IOnlineDataService (this host's id): 3 RegisterSink (sink), 4 UnregisterSink (sink) (this host's).
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/hostsdk/HostTypes.h"
#include "platform/hostsdk/SampleStream.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>

inline constexpr IID IID_IPlexaDataDocument = "{864B2DE1-3F7F-11D1-9981-00C0DF492697}"_guid;
inline constexpr IID IID_IPlexaChannelContainer = "{C2406F50-F163-11D2-8098-00A0C9E26433}"_guid;
inline constexpr IID IID_IPlexaDataChildData = "{D14754F8-65A9-4EF3-9D7B-1C7070A4FBE8}"_guid;
inline constexpr IID IID_IPlexaChannelSettings = "{AD6CD303-7868-4A12-B4AE-97C02EE8F5E3}"_guid;
inline constexpr IID IID_IPlexaUnits = "{0AAB6AEA-113B-4E43-89A8-9FEE756436ED}"_guid;       // this host's
inline constexpr IID IID_IPlexaChannelData = "{660A21B3-13C7-493B-AF51-B7631D4B329F}"_guid; // this host's
inline constexpr IID IID_IPlexaSelectionService = "{8C9C3423-CD9C-11D1-B2EA-00600894D72A}"_guid;
inline constexpr IID IID_IPlexaViewSelection = "{30720619-2F9C-4A61-AB1F-EBE679C9321F}"_guid;
inline constexpr IID IID_IPlexaSelectionControl = "{E99E1950-6188-11D3-80B1-005004AD3C53}"_guid;
inline constexpr IID IID_IEventCommentContainer = "{F2A1CAB8-A683-410D-8307-9424303CFD13}"_guid;
inline constexpr IID IID_IEventComment = "{A2C34D9E-D59B-4599-9573-E986B4B3D3E3}"_guid;     // this host's
inline constexpr IID IID_IEventCommentEnum = "{8E8EE9B2-A017-4B09-BBE8-89651448E67C}"_guid; // this host's
inline constexpr IID IID_IEventCommentReader = "{1BDB49D0-273D-4FAE-809F-1CAE9093DF05}"_guid;
inline constexpr IID IID_IEventCommentInfo = "{5C0E7A41-93D2-4B8E-A6F1-2D7B9C03E418}"_guid; // this host's
inline constexpr IID IID_IHostCommentView = "{7A0C5E93-4B1F-4D26-9E8A-3F6D1B2C70A4}"_guid;   // this host's
inline constexpr IID IID_IOnlineDataService = "{390A86BF-B72E-4F82-B5B5-25E8905A7EAE}"_guid; // this host's

// Values of the data document's operations.
namespace PlexaData {
// OpenReader: float samples in channel units.
inline constexpr ULONG FormatFloatSamples = 0xC0001000;
// OpenReader: no length limit; the only reading options.
inline constexpr LONG NoLengthLimit = -1;
inline constexpr ULONG DefaultReadOptions = 0xFFFF;
// FormatAddress: time of day, date.
inline constexpr ULONG FormatTime = 0x200000;
inline constexpr ULONG FormatDate = 0xE00000;
// GetUnits: the flags the module passes.
inline constexpr ULONG UnitsOfChannel = 0x40000000;
// GetChannelTitle and GetChannel: the flags the module passes; a record with the top bit set.
inline constexpr ULONG TitleFlags = 0xC0000000;
inline constexpr ULONG TitleOfRecordFlags = 0xC0001000;
inline constexpr ULONG AnyRecord = 0xC0000000;
// IPlexaDataChildData::OnChannelEvent: the channel's data changed.
inline constexpr ULONG ChannelDataChanged = 0x10000000;

// The 64-bit data address of (position, block) and back.
constexpr ULONGLONG MakeAddress(LONG position, LONG block)
{
    return (static_cast<ULONGLONG>(static_cast<ULONG>(block)) << 32) | static_cast<ULONG>(position);
}
constexpr LONG AddressPosition(ULONGLONG address) { return static_cast<LONG>(address & 0xFFFFFFFFu); }
constexpr LONG AddressBlock(ULONGLONG address) { return static_cast<LONG>(address >> 32); }
} // namespace PlexaData

// The calibration record of a computed channel, handed to IPlexaChannelContainer::CreateUnits. A channel
// value is (count + offset) x gain.
struct PlexaCalibrationRecord {
    double gain;
    double offset;
    float upperLimit;
    float lowerLimit;
    int32_t rangeState;
    int32_t value;
    int16_t flag;
};

// Flags of a comment (IEventCommentInfo::GetFlags).
namespace EventComment {
// A comment that the user wrote.
inline constexpr ULONG UserComment = 0x1000000;
} // namespace EventComment

struct IPlexaSelectionService;
struct IPlexaViewSelection;
struct IPlexaChannelSettings;
struct IPlexaUnits;
struct IPlexaChannelData;
struct IPlexaDataChildData;
struct IEventCommentEnum;
struct IOnlineDataSink;

struct IPlexaDataDocument : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    STDMETHOD(GetViewSelection)(IPlexaViewSelection** selection) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    STDMETHOD(GetChannelCount)(LONG reserved, LONG* count) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    STDMETHOD(GetChannelSettings)(IPlexaChannelSettings** settings) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    STDMETHOD(GetPropertyObject)(IUnknown** properties) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved20() { return E_NOTIMPL; }
    STDMETHOD(GetSelectionService)(IPlexaSelectionService** selection) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved23() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved24() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved25() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved26() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved27() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved28() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved29() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved30() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved31() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved32() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved33() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved34() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved35() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved36() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved37() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved38() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved39() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved40() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved41() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved42() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved43() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved44() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved45() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved46() { return E_NOTIMPL; }
    STDMETHOD(FormatAddress)(ULONGLONG address, ULONG format, BSTR* text) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved48() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved49() { return E_NOTIMPL; }
    STDMETHOD(GetHostObject50)(IUnknown** object) PURE;
    STDMETHOD(GetHostObject51)(IUnknown** object) PURE;
    STDMETHOD(GetHostObject52)(IUnknown** object) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved53() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved54() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved55() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved56() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved57() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved58() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved59() { return E_NOTIMPL; }
    STDMETHOD(ResolvePosition)(LONG position, LONG block, ULONGLONG* address) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved61() { return E_NOTIMPL; }
    STDMETHOD(OpenReader)(ULONG format, ULONG addressLow, ULONG addressHigh, LONG length, ULONG options,
                          LONG channel, LONG reserved, ISampleStream** reader) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved63() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved64() { return E_NOTIMPL; }
    STDMETHOD(GetHostObject65)(LONG reserved, IUnknown** object) PURE;
    STDMETHOD(GetBlockCount)(LONG* count) PURE;
    STDMETHOD(GetRecordCount)(LONG* count) PURE;
    STDMETHOD(GetRecordOfBlock)(LONG block, LONG* record) PURE;
    STDMETHOD(GetSampleCount)(LONG record, LONG channel, LONG* count) PURE;
    STDMETHOD(GetSampleInterval)(LONG record, double* seconds) PURE;
    STDMETHOD(GetRecordStartTime)(LONG record, double* seconds) PURE;
    STDMETHOD(PositionToTime)(LONG position, LONG block, double* seconds) PURE;
    STDMETHOD(GetUnits)(ULONG flags, LONG channel, LONG block, IPlexaUnits** units) PURE;
    STDMETHOD(GetChannelData)(LONG channel, LONG block, IPlexaChannelData** data) PURE;
};

struct IPlexaDataChildData : public IUnknown {
    STDMETHOD(GetTypeId)(HostId* typeId) PURE;
    STDMETHOD(Clone)(LONG_PTR value1, LONG_PTR value2, LONG_PTR value3, LONG_PTR value4, LONG_PTR value5,
                     LONG_PTR value6, IPlexaDataChildData** clone) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    STDMETHOD(OnChannelEvent)(LONG_PTR reserved, ULONG event, LONG channel, LONG_PTR value) PURE;
};

struct IPlexaChannelContainer : public IUnknown {
    STDMETHOD(GetChannelCount)(LONG* count) PURE;
    STDMETHOD(CreateUnits)(const PlexaCalibrationRecord* calibration, LPCOLESTR unitText, LONG_PTR value1,
                           LONG_PTR value2, IPlexaUnits** units) PURE;
    STDMETHOD(GetChannel)(ULONG flags, LONG channel, IUnknown** object) PURE;
    STDMETHOD(AddChildData)(LONG scope, IPlexaDataChildData* childData) PURE;
    STDMETHOD(RemoveChildData)(LONG scope, IPlexaDataChildData* childData) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    STDMETHOD(Recompute)(LONG channel, LONG value, ULONG flags, IUnknown* object) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    STDMETHOD(GetSource)(IPlexaChannelSettings** source) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    STDMETHOD(FindChildData)(LONG scope, HostId typeId, IPlexaDataChildData** childData) PURE;
};

struct IPlexaChannelSettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    STDMETHOD(QueryOutput)(LONG reserved, LONG_PTR value1, LONG_PTR value2) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved20() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved21() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved22() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved23() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved24() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved25() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved26() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved27() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved28() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved29() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved30() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved31() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved32() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved33() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved34() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved35() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved36() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved37() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved38() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved39() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved40() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved41() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved42() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved43() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved44() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved45() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved46() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved47() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved48() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved49() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved50() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved51() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved52() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved53() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved54() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved55() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved56() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved57() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved58() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved59() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved60() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved61() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved62() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved63() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved64() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved65() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved66() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved67() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved68() { return E_NOTIMPL; }
    STDMETHOD(GetChannelTitle)(ULONG flags, LONG channel, ULONG record, BSTR* title) PURE;
};

struct IPlexaUnits : public IUnknown {
    STDMETHOD(GetCalibration)(double* gain, double* offset) PURE;
    STDMETHOD(GetUnitText)(BSTR* text) PURE;
    STDMETHOD(GetUnitScale)(double* scale) PURE;
};

struct IPlexaChannelData : public IUnknown {
    STDMETHOD(GetChannel)(LONG* channel) PURE;
    STDMETHOD(GetBlock)(LONG* block) PURE;
    STDMETHOD(GetSampleCount)(LONG* count) PURE;
    STDMETHOD(GetSampleInterval)(double* seconds) PURE;
    STDMETHOD(GetUnits)(IPlexaUnits** units) PURE;
    STDMETHOD(OpenReader)(LONG position, LONG length, ISampleStream** reader) PURE;
};

struct IPlexaSelectionService : public IUnknown {
    STDMETHOD(GetSelection)(LONG* firstPosition, LONG* firstBlock, LONG* lastPosition, LONG* lastBlock) PURE;
    STDMETHOD(GetSelectionChannel)(LONG* channel) PURE;
};

struct IPlexaViewSelection : public IUnknown {
    STDMETHOD(BeginSelection)() PURE;
    STDMETHOD(Select)(LONG reserved, LONG firstPosition, LONG firstBlock, LONG lastPosition, LONG lastBlock) PURE;
    STDMETHOD(ShowChannel)(LONG reserved, LONG channel, double top, double bottom) PURE;
};

struct IPlexaSelectionControl : public IUnknown {
    STDMETHOD(SelectPosition)(LONG position, LONG block, LONG flags) PURE;
};

struct IEventComment : public IUnknown {
    STDMETHOD(GetText)(BSTR* text) PURE;
    STDMETHOD(GetKind)(LONG* kind) PURE;
};

struct IEventCommentEnum : public IUnknown {
    STDMETHOD(Next)(IEventComment** comment) PURE;
};

struct IEventCommentContainer : public IUnknown {
    STDMETHOD(RemoveAll)(LONG kind) PURE;
    STDMETHOD(Find)(LONG reserved, LONG channel, LONG position, LONG endPosition, LONG kind,
                    IEventCommentEnum** comments) PURE;
    STDMETHOD(BeginBatch)(LONG reserved) PURE;
    STDMETHOD(EndBatch)(LONG reserved) PURE;
    STDMETHOD(Add)(LONG reserved, LONG channel, LONG position, LONG block, LONG kind, LONG reserved2,
                   COLORREF colour, LPCOLESTR text) PURE;
};

struct IEventCommentReader : public IUnknown {
    STDMETHOD(EnumFrom)(LONG channel, LONG position, LONG block, IEventCommentEnum** comments) PURE;
};

struct IEventCommentInfo : public IUnknown {
    STDMETHOD(GetPlace)(LONG* position, LONG* block) PURE;
    STDMETHOD(GetChannel)(LONG* channel) PURE;
    STDMETHOD(GetFlags)(ULONG* flags) PURE;
};

// The data document's view of its recording, told by the host's half of a module document to show a
// comment that the module asked for (the show-comment message).
struct IHostCommentView : public IUnknown {
    // comment is the message's host object (an IEventComment of the document); value the message's value.
    STDMETHOD(ShowComment)(IUnknown* comment, LONG value) PURE;
};

struct IOnlineDataService : public IUnknown {
    STDMETHOD(RegisterSink)(IOnlineDataSink* sink) PURE;
    STDMETHOD(UnregisterSink)(IOnlineDataSink* sink) PURE;
};

KVT_INTERFACE_ID(IPlexaDataDocument, IID_IPlexaDataDocument);
KVT_INTERFACE_ID(IPlexaChannelContainer, IID_IPlexaChannelContainer);
KVT_INTERFACE_ID(IPlexaDataChildData, IID_IPlexaDataChildData);
KVT_INTERFACE_ID(IPlexaChannelSettings, IID_IPlexaChannelSettings);
KVT_INTERFACE_ID(IPlexaUnits, IID_IPlexaUnits);
KVT_INTERFACE_ID(IPlexaChannelData, IID_IPlexaChannelData);
KVT_INTERFACE_ID(IPlexaSelectionService, IID_IPlexaSelectionService);
KVT_INTERFACE_ID(IPlexaViewSelection, IID_IPlexaViewSelection);
KVT_INTERFACE_ID(IPlexaSelectionControl, IID_IPlexaSelectionControl);
KVT_INTERFACE_ID(IEventComment, IID_IEventComment);
KVT_INTERFACE_ID(IEventCommentEnum, IID_IEventCommentEnum);
KVT_INTERFACE_ID(IEventCommentContainer, IID_IEventCommentContainer);
KVT_INTERFACE_ID(IEventCommentReader, IID_IEventCommentReader);
KVT_INTERFACE_ID(IEventCommentInfo, IID_IEventCommentInfo);
KVT_INTERFACE_ID(IOnlineDataService, IID_IOnlineDataService);
