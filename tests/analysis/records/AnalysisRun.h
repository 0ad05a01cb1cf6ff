// A whole analysis run over a real recording without the document, driven the way the document drives it
// block by block: detector settings as six-digit text, Start, Step in 1 % steps taking the queued beats after
// each, every beat but the block's first read from the host, classified and averaged, the group end checked
// at the block's end.
#pragma once

#include "DetectorHost.h"
#include "PipelineContext.h"

#include "analysis/BeatAnalyser.h"
#include "analysis/BeatClassStore.h"
#include "analysis/BeatDetector.h"
#include "analysis/DerivedCounts.h"
#include "analysis/PlexaBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

inline std::wstring SettingsText(const DetectionPreset& preset) { return preset.DetectorSettingsText(); }

struct AnalysisRun {
    explicit AnalysisRun(std::shared_ptr<hostrec::Recording> recording)
        : document(hostrec::DataDocument::Create(recording)), context(recording), store(context),
          analyser(&context)
    {
        context.dataDocument = document.Get();
    }

    // Numbers, classifies and averages the beats the detector has queued, oldest first.
    void AnalyseQueued(BeatDetector& detector, int32_t block)
    {
        const AnalysisSettings& settings = context.settings;
        const double dt = context.beats.GetSampleInterval(block);
        const int32_t before = DerivedCounts::SamplesBeforeR(settings.preset, dt);
        std::vector<float> window(static_cast<std::size_t>(DerivedCounts::BeatWindowLength(settings.preset, dt)));
        for (; detector.QueuedCount() > 0; detector.PopFront()) {
            BeatMetrics beat = detector.Front();
            beat.id = nextBeatId++;
            beat.block = block;
            if (beat.beatClass != BeatMetrics::FirstInBlock) {
                PlexaBuffer buffer(document.Get(), settings.channel);
                buffer.Read(static_cast<int32_t>(std::trunc(beat.position - before)), block, window);
                store.Classify(window, beat);
                analyser.AddBeat(beat, settings.averagingBeats, settings.averagingMode, window,
                                 settings.averagingTime);
            }
            context.beats.Append(beat);
        }
    }

    // One block from its start to its end in steps of 1 % of its samples.
    void Block(const hostrec::Recording& recording, int32_t block)
    {
        const AnalysisSettings& settings = context.settings;
        const hostrec::Block& data = recording.blocks.at(static_cast<std::size_t>(block));
        const double dt = data.sampleInterval;
        store.SetSampleInterval(block, dt);
        context.beats.SetSampleInterval(block, dt);
        KVT::COMPtr<ISampleStream> reader = OpenBlockReader(document.Get(), settings.channel, block);
        KVT::COMPtr<IPlexaChannelData> channelData;
        ASSERT_EQ(document->GetChannelData(settings.channel, block, channelData.ReleaseAndGetAddressOf()), S_OK);
        BeatDetector detector(document.Get());
        detector.ParseSettings(SettingsText(settings.preset).c_str());
        const auto end = static_cast<int32_t>(data.SampleCount(static_cast<std::size_t>(settings.channel)));
        const int32_t step = std::max(end / 100, 1);
        int32_t start = 0;
        detector.Start(reader.Get(), channelData.Get(), start, block, dt);
        AnalyseQueued(detector, block);
        while (start < end) {
            start = std::min(end, start + step);
            detector.Step(start);
            AnalyseQueued(detector, block);
        }
        detector.Stop();
        analyser.CheckGroupEnd(end);
    }

    KVT::COMPtr<hostrec::DataDocument> document;
    PipelineContext context;
    BeatClassStore store;
    BeatAnalyser analyser;
    int32_t nextBeatId = 0;
};
