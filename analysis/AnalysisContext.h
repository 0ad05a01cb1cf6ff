// What the analysis engine needs from its owner (the ECG document): the settings, the beat list, and per
// recording block its sample interval, its start time and the units of the analysed channel. Tests
// implement it with a fake; the engine never reaches the host in any other way for these.
#pragma once

#include "core/String.h"

#include <cstdint>

struct AnalysisSettings;
class BeatList;
struct IPlexaDataDocument;

// Units and value range of the analysed channel in one block.
struct ChannelInfo {
    KVT::String units;      // unit text; empty when unknown
    double scale = 1.0;     // display scale of the unit
    double rangeMax = 1.0;  // largest value the channel can show, in its units
    double rangeMin = -1.0; // smallest value
};

class AnalysisContext {
public:
    // Block number that asks for the channel info of no particular block; the owner answers from block 0
    // when it has nothing for it.
    static constexpr int32_t AnyBlock = 0x7FFFFFFE;

    virtual const AnalysisSettings& GetSettings() const = 0;
    virtual BeatList& GetBeatList() = 0;
    // Sample interval (seconds) recorded for the block; 0 when none was recorded.
    virtual double GetSampleInterval(int32_t block) const = 0;
    // Absolute start time (seconds) of the block; 0 when unknown.
    virtual double GetBlockStartTime(int32_t block) const = 0;
    virtual ChannelInfo GetChannelInfo(int32_t block) const = 0;

    // What the analyser's host-facing face needs; an owner without a host keeps the defaults.
    // The host's data document of the analysed recording (no reference added); null without a host.
    virtual IPlexaDataDocument* GetDataDocument() const { return nullptr; }
    // The analysed channel's data changed under the analysis: drop the analysis results.
    virtual void ClearAnalysis() {}
    // When a Table View is attached: its data source takes the current significant figures and the view
    // redraws. Nothing otherwise.
    virtual void RefreshTableView() {}

protected:
    AnalysisContext() = default;
    AnalysisContext(const AnalysisContext&) = default;
    AnalysisContext& operator=(const AnalysisContext&) = default;
    ~AnalysisContext() = default;
};
