// Documents over the stand-in host's own data document, sampled through its sampling session.
#pragma once

#include "../document/DocumentHost.h"

#include "host/recording/SamplingSession.h"
#include "host/recording/WfdbRecord.h"
#include "tests/common/RecordingData.h"

#include <filesystem>
#include <optional>

namespace onlinetest {

using doctest::GeneratedRecording;

// A recording of the same name and channel layout with no blocks: what the host samples into.
inline std::shared_ptr<hostrec::Recording> EmptyLike(const hostrec::Recording& recording)
{
    auto empty = std::make_shared<hostrec::Recording>();
    empty->name = recording.name;
    empty->startDateTime = recording.startDateTime;
    return empty;
}

// The first seconds of record 100 of the shared data, cut into blocks of the given lengths.
inline std::shared_ptr<hostrec::Recording> Record100(const std::vector<double>& blockSeconds)
{
    const hostrec::Recording whole = hostrec::ReadWfdbRecord(testdata::File("100.hea"));
    const hostrec::Block& from = whole.blocks.at(0);
    auto cut = std::make_shared<hostrec::Recording>();
    cut->name = whole.name;
    size_t first = 0;
    for (double seconds : blockSeconds) {
        const auto n = static_cast<size_t>(seconds / from.sampleInterval);
        hostrec::Block block;
        block.sampleInterval = from.sampleInterval;
        block.startTime = static_cast<double>(first) * from.sampleInterval;
        for (const hostrec::Channel& channel : from.channels) {
            hostrec::Channel part{channel.title, channel.units, channel.calibration, {}};
            part.samples.assign(channel.samples.begin() + static_cast<std::ptrdiff_t>(first),
                                channel.samples.begin() + static_cast<std::ptrdiff_t>(first + n));
            block.channels.push_back(std::move(part));
        }
        cut->blocks.push_back(std::move(block));
        first += n;
    }
    return cut;
}

// Message boxes answered with the default button and kept.
class MessageBoxLog {
public:
    MessageBoxLog()
        : previous_(platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& request) {
              texts.push_back(request.text);
              return IDOK;
          }))
    {
    }
    ~MessageBoxLog() { platform::SetMessageBoxResponder(previous_); }
    std::vector<std::wstring> texts;

private:
    platform::MessageBoxResponder previous_;
};

class OnlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doctest::Progress() = {};
        doctest::Manager() = {};
        documentClass = MakeECGDocClass();
    }
    void TearDown() override
    {
        // As the host closes a document: detached (which undoes its registrations), then released.
        for (ECGDoc* document : documents) {
            document->Detach();
            static_cast<ICustomDocument2*>(document)->Release();
        }
        documents.clear();
        hosts.clear();
        static_cast<ICustomDocClass*>(documentClass)->Release();
    }

    // A document over the host's data document of recording, whole channel analysed.
    ECGDoc& Open(std::shared_ptr<hostrec::Recording> recording)
    {
        hosts.push_back(hostrec::DataDocument::Create(std::move(recording)));
        return Create(static_cast<IPlexaDataDocument*>(hosts.back().Get()));
    }
    ECGDoc& Create(IPlexaDataDocument* data)
    {
        ICustomDocument2* created = nullptr;
        EXPECT_EQ(documentClass->CreateInstance(0, data, 0, &created, 0), S_OK);
        auto* document = static_cast<ECGDoc*>(created);
        document->settings.wholeChannel = true;
        documents.push_back(document);
        return *document;
    }
    hostrec::DataDocument& Host(size_t index = 0) { return *hosts.at(index); }

    // A document that analyses while sampling source into an empty recording of its layout.
    ECGDoc& OpenSampling(const hostrec::Recording& source)
    {
        ECGDoc& doc = Open(EmptyLike(source));
        doc.onlineAnalysis = true;
        return doc;
    }

    HFWDocumentClass<ECGDoc>* documentClass = nullptr;
    std::vector<KVT::COMPtr<hostrec::DataDocument>> hosts;
    std::vector<ECGDoc*> documents;
};

} // namespace onlinetest
