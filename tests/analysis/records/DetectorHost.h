// The stand-in host for the detector's tests: started once for the program, with recordings held by the
// host's data document. Each test files the calculation class it needs under the channel-calculation key
// (a later registration replaces the earlier one), so the tests do not depend on their order.
#pragma once

#include "host/app/HostStartup.h"
#include "host/recording/DataDocument.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class DetectorHostEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(StartHost(), S_OK); }
    void TearDown() override { StopHost(); }
};

inline ::testing::Environment* const detectorHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new DetectorHostEnvironment);

// Files classObject (its type id must be the channel-calculation key) in the host's class registry.
inline void FileCalcClass(IHFWClassObject* classObject)
{
    IClassRegistry* registry = GetClassRegistry();
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->RegisterClassObject(classObject), S_OK);
}

// A data document over a recording of one block with the given channels.
inline KVT::COMPtr<hostrec::DataDocument> MakeDocument(const std::vector<std::vector<float>>& channels, double dt)
{
    auto recording = std::make_shared<hostrec::Recording>();
    recording->name = L"test";
    hostrec::Block block;
    block.sampleInterval = dt;
    for (const auto& samples : channels) {
        hostrec::Channel channel;
        channel.title = L"Ch";
        channel.units = L"mV";
        channel.samples = samples;
        block.channels.push_back(std::move(channel));
    }
    recording->blocks.push_back(std::move(block));
    return hostrec::DataDocument::Create(recording);
}

// A block reader of channel of block from position, as the document hands it to the detector.
inline KVT::COMPtr<ISampleStream> OpenBlockReader(IPlexaDataDocument* document, LONG channel, LONG block,
                                                  LONG position = 0)
{
    KVT::COMPtr<ISampleStream> reader;
    ULONGLONG address = 0;
    EXPECT_EQ(document->ResolvePosition(position, block, &address), S_OK);
    EXPECT_EQ(document->OpenReader(PlexaData::FormatFloatSamples, static_cast<ULONG>(address & 0xFFFFFFFFu),
                                   static_cast<ULONG>(address >> 32), PlexaData::NoLengthLimit,
                                   PlexaData::DefaultReadOptions, channel, 0, reader.ReleaseAndGetAddressOf()),
              S_OK);
    return reader;
}
