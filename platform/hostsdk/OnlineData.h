// Online data: while the host samples it hands new data to every sink registered with the data
// document's IOnlineDataService (DataDocument.h).
//
// IOnlineDataSink {C4AEA2A0-0F3D-11D4-80F2-00A0C9E26433}, slot order after IUnknown:
//   3  QueryStartSampling (out message, out may start)   before sampling starts; a sink that answers
//                                                        false keeps the host from starting and the
//                                                        host shows the message
//   4  SamplingStarted (value)
//   5  BlockStarted (two values, sample interval, seven block values, channel in block)
//   6  DataAdded (count)                                 count new samples of the open block
//   7  BlockEnded (two values)
//   8  SamplingStopped (value)
//   9  SamplingStatus (status)                           0x80070003 the display paused, 0x80070004
//                                                        sampling can no longer be analysed
//   10, 11                                               not called by this host
//   12 ResetAddedCount (value)
//   13 GetUpdateInterval (out milliseconds)
//   14 GetSinkChannelMask (three values, out mask)
#pragma once

#include "platform/hostsdk/HostTypes.h"

inline constexpr IID IID_IOnlineDataSink = "{C4AEA2A0-0F3D-11D4-80F2-00A0C9E26433}"_guid;

namespace OnlineData {
inline constexpr HRESULT StatusDisplayPaused = HResultValue(0x80070003u);
inline constexpr HRESULT StatusAnalysisStopped = HResultValue(0x80070004u);
} // namespace OnlineData

struct IOnlineDataSinkBase : public IUnknown {
    STDMETHOD(QueryStartSampling)(KVT::IKVTString** message, VARIANT_BOOL* mayStart) PURE;
    STDMETHOD(SamplingStarted)(LONG value) PURE;
    STDMETHOD(BlockStarted)(LONG value1, LONG value2, double sampleInterval, LONG block1, LONG block2, LONG block3,
                            LONG block4, LONG block5, LONG block6, LONG block7, SHORT channelInBlock) PURE;
    STDMETHOD(DataAdded)(LONG count) PURE;
    STDMETHOD(BlockEnded)(LONG value1, LONG value2) PURE;
    STDMETHOD(SamplingStopped)(LONG value) PURE;
    STDMETHOD(SamplingStatus)(HRESULT status) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    STDMETHOD(ResetAddedCount)(LONG value) PURE;
    STDMETHOD(GetUpdateInterval)(LONG* milliseconds) PURE;
    STDMETHOD(GetSinkChannelMask)(LONG value1, LONG value2, LONG value3, LONG* mask) PURE;
};

struct IOnlineDataSink : public IOnlineDataSinkBase {};
