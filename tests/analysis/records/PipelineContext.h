// The engine's owner for whole-record runs without the document: default settings (the "Human" preset),
// the beat list, and per block of the recording its start time and the units of the analysed channel.
// Sample intervals are answered from the beat list, where the run records them block by block, as the
// document does.
#pragma once

#include "analysis/AnalysisContext.h"
#include "analysis/AnalysisSettings.h"
#include "analysis/BeatList.h"
#include "host/recording/Recording.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

class PipelineContext : public AnalysisContext {
public:
    explicit PipelineContext(std::shared_ptr<const hostrec::Recording> recording)
        : recording_(std::move(recording))
    {
        settings.SetDefaults();
    }

    const AnalysisSettings& GetSettings() const override { return settings; }
    BeatList& GetBeatList() override { return beats; }
    double GetSampleInterval(int32_t block) const override { return beats.GetSampleInterval(block); }
    double GetBlockStartTime(int32_t block) const override
    {
        const hostrec::Block* found = Find(block);
        return found ? recording_->startDateTime + found->startTime : 0.0;
    }
    // Units of the settings channel; the value range is the extremes of its samples in the block.
    ChannelInfo GetChannelInfo(int32_t block) const override
    {
        ChannelInfo info;
        const hostrec::Block* found = Find(block == AnyBlock ? 0 : block);
        const auto channel = static_cast<std::size_t>(settings.channel);
        if (found == nullptr || channel >= found->channels.size())
            return info;
        const hostrec::Channel& data = found->channels[channel];
        info.units = KVT::String(data.units.c_str());
        if (!data.samples.empty()) {
            const auto [low, high] = std::ranges::minmax_element(data.samples);
            info.rangeMin = *low;
            info.rangeMax = *high;
        }
        return info;
    }

    IPlexaDataDocument* GetDataDocument() const override { return dataDocument; }

    AnalysisSettings settings;
    BeatList beats;
    IPlexaDataDocument* dataDocument = nullptr; // the host's data document, when the run has one

private:
    const hostrec::Block* Find(int32_t block) const
    {
        if (block < 0 || static_cast<std::size_t>(block) >= recording_->blocks.size())
            return nullptr;
        return &recording_->blocks[static_cast<std::size_t>(block)];
    }

    std::shared_ptr<const hostrec::Recording> recording_;
};
