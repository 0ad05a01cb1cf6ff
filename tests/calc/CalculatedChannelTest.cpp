// A computed channel of the stand-in host's data document made by the module's channel calculation:
// the host object, eventinterp over the "ECGEvents" enumeration and the data document's Recompute.
#include "analysis/ParameterKinds.h"
#include "document/ECGChannelCalculation.h"
#include "host/calc/CalcError.h"
#include "host/calc/CalculatedChannel.h"
#include "host/calc/EventFunction.h"
#include "host/recording/WfdbRecord.h"

#include "../document/DocumentHost.h"
#include "tests/common/RecordingData.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using doctest::DocumentTest;

// Runs the calculation the way a host does: a channel is added through the registered classes, and
// its samples are then compared with the averages it was computed from.
class CalculatedChannelTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The host finds the enumeration and the calculation through this registry, so both must
        // be registered before a test adds a channel. SetUp runs for each test, and the
        // registration has to answer S_OK every time.
        IClassRegistry* registry = GetClassRegistry();
        ASSERT_NE(registry, nullptr);
        ASSERT_EQ(registry->RegisterClassObject(GetECGEventEnumClass()), S_OK);
        ASSERT_EQ(registry->RegisterClassObject(GetECGChannelCalculationClass()), S_OK);
    }

    hostrec::DataDocument& Host() { return *data->host.Get(); }

    // The computed channel of block 0 against the averages of block 0: NaN before the first, then each
    // average's value from its position to the next one's.
    void ExpectSteps(LONG channel, double (*value)(const AveragedBeat&))
    {
        const std::vector<float>& samples = Host().GetRecording()->blocks[0].channels[std::size_t(channel)].samples;
        // A computed channel has one sample for each sample of the first channel, so an average's
        // position can be used directly as an index below.
        ASSERT_EQ(samples.size(), Host().GetRecording()->blocks[0].channels[0].samples.size());
        std::vector<const AveragedBeat*> averages;
        for (const AveragedBeat& a : document->Analyser().Averages())
            if (a.block == 0)
                averages.push_back(&a);
        ASSERT_GE(averages.size(), 3u);
        const auto at = [](const AveragedBeat* a) { return std::size_t(std::trunc(a->firstPosition)); };
        // Checking every 97th sample is enough to notice values before the first average without a
        // separate expectation for each sample.
        for (std::size_t k = 0; k < at(averages[0]); k += 97)
            EXPECT_TRUE(std::isnan(samples[k])) << k;
        for (std::size_t i = 0; i < averages.size(); ++i) {
            const std::size_t from = at(averages[i]);
            // The last average has no successor, so its value holds to the end of the block.
            const std::size_t to = i + 1 < averages.size() ? at(averages[i + 1]) : samples.size();
            // The samples are stored as float, so the expected value is narrowed in the same way
            // before the exact comparison.
            const float expected = static_cast<float>(value(*averages[i]));
            // The first, middle and last sample of a step are checked. For a step from 400 to 900
            // these are 400, 650 and 899, which catches an edge that is off by one.
            for (std::size_t k : {from, (from + to) / 2, to - 1}) {
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(samples[k])) << "average " << i << " sample " << k;
                else
                    EXPECT_EQ(samples[k], expected) << "average " << i << " sample " << k;
            }
        }
    }
};

TEST_F(CalculatedChannelTest, HeartRateOfRecord100IsSixtyOverTheAveragesRR)
{
    CARDIVUE_NEED_RECORDINGS("100.hea", "100.dat");
    const std::filesystem::path header = testdata::File("100.hea");
    // The limit is the smaller of the channel's length and two minutes, because resize would
    // otherwise pad a shorter channel with zeros.
    auto recording = std::make_shared<hostrec::Recording>(hostrec::ReadWfdbRecord(header));
    // The first two minutes keep the test fast under the sanitizers.
    for (hostrec::Channel& c : recording->blocks[0].channels)
        c.samples.resize(std::min<std::size_t>(c.samples.size(), std::size_t(120.0 / recording->blocks[0].sampleInterval)));
    Open(recording).RunAnalysis(false);

    const HostId calcClass = hostcalc::CalculatedChannel::FindClass();
    const LONG channel = hostcalc::CalculatedChannel::Add(Host(), calcClass, 11);
    // The record brings two signals, at 0 and 1, so the added channel gets index 2.
    EXPECT_EQ(channel, 2);
    const hostrec::Channel& made = Host().GetRecording()->blocks[0].channels[2];
    EXPECT_EQ(made.title, L"Cardivue, Heart rate");
    EXPECT_EQ(made.units, L"BPM");
    ExpectSteps(channel, ParameterKinds::HeartRate);
    for (const AveragedBeat& a : document->Analyser().Averages()) {
        // An RR interval of 0.8 s gives 60 / 0.8 = 75 BPM. Averages without a finite interval have
        // no rate to compare and are passed over.
        const double rr = ParameterKinds::RRInterval(a);
        if (std::isfinite(rr)) {
            EXPECT_NEAR(ParameterKinds::HeartRate(a), 60.0 / rr, 1e-9);
        }
    }

    // The channel's holder keeps the expression; Recompute of the channel computes the same samples.
    IUnknown* holder = nullptr;
    ASSERT_EQ(Host().GetChannel(0, channel, &holder), S_OK);
    KVT::IKVTString* expression = nullptr;
    ASSERT_EQ(static_cast<IChannelCalcHolder*>(holder)->GetExpression(&expression), S_OK);
    EXPECT_EQ(doctest::Wide(expression), L"eventinterp(ECGEvents(11))");
    expression->Release();
    holder->Release();
    // This has to be a copy, because Recompute writes into the same channel that made refers to.
    const std::vector<float> before = made.samples;
    ASSERT_EQ(Host().Recompute(channel, 0, 0, nullptr), S_OK);
    EXPECT_EQ(made.samples.size(), before.size());
    // Comparing bytes instead of floats lets the NaN samples before the first average count as
    // equal.
    EXPECT_EQ(std::memcmp(made.samples.data(), before.data(), before.size() * sizeof(float)), 0);
}

// Adds two channels of different kinds to the same document. The steps are checked in block 0,
// while for block 1 the length of the computed channel is compared with that of its first channel.
TEST_F(CalculatedChannelTest, EveryBlockGetsItsAveragesAndTheKindsTheirOwnValues)
{
    Open(doctest::GeneratedRecording({10.0, 6.0})).RunAnalysis(false);
    const LONG rr = hostcalc::CalculatedChannel::Add(Host(), hostcalc::CalculatedChannel::FindClass(), 1);
    ExpectSteps(rr, ParameterKinds::RRInterval);
    EXPECT_EQ(Host().GetRecording()->blocks[0].channels[std::size_t(rr)].units, L"s");
    const auto& block1 = Host().GetRecording()->blocks[1];
    EXPECT_EQ(block1.channels[std::size_t(rr)].samples.size(), block1.channels[0].samples.size());
    const LONG qt = hostcalc::CalculatedChannel::Add(Host(), hostcalc::CalculatedChannel::FindClass(), 4);
    // Channels are appended, so the second one follows directly after the first.
    EXPECT_EQ(qt, rr + 1);
    ExpectSteps(qt, ParameterKinds::QTInterval);
}

TEST_F(CalculatedChannelTest, EventFunctionsAreFoundByNameAndCheckTheirParameters)
{
    // The lookup ignores case, and Name returns the spelling of the class rather than the one
    // asked for.
    const hostcalc::EventFunction events = hostcalc::EventFunction::Find(L"ecgevents");
    EXPECT_EQ(events.Name(), L"ECGEvents");
    ASSERT_EQ(events.Parameters().size(), 1u);
    EXPECT_EQ(events.Parameters()[0].upper, 20.0);
    // The exception is caught by hand because its text matters: it must name the function asked
    // for and also mention one that exists.
    try {
        hostcalc::EventFunction::Find(L"NoSuchEvents");
        ADD_FAILURE() << "an unknown function was found";
    } catch (const hostcalc::CalcError& e) {
        EXPECT_NE(std::string(e.what()).find("'NoSuchEvents'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("ECGEvents"), std::string::npos) << e.what();
    }
}

TEST_F(CalculatedChannelTest, AnUnknownCalculationClassIsAClearError)
{
    Open();
    // Covers both ways to miss a class, by an id that is not registered and by a name that is not
    // found.
    EXPECT_THROW(hostcalc::CalculatedChannel::Add(Host(), 0x7FFF0000u, 1), hostcalc::CalcError);
    EXPECT_THROW(hostcalc::CalculatedChannel::FindClass(L"No such class"), hostcalc::CalcError);
}

// The document recomputes its calculated channels whenever its views refresh: a clear leaves the heart-rate
// channel without values, except while an online block is open, when the channel is left as it is.
TEST_F(CalculatedChannelTest, ViewRefreshesRecomputeTheModulesChannels)
{
    Open(doctest::GeneratedRecording({20.0})).RunAnalysis(false);
    const LONG channel = hostcalc::CalculatedChannel::Add(Host(), hostcalc::CalculatedChannel::FindClass(), 11);
    // The reference stays in use across the refreshes below, so values() sees the channel's
    // current samples each time it is called.
    const std::vector<float>& samples = Host().GetRecording()->blocks[0].channels[std::size_t(channel)].samples;
    const auto values = [&samples] {
        return std::count_if(samples.begin(), samples.end(), [](float v) { return !std::isnan(v); });
    };
    ASSERT_GT(values(), 0);

    document->onlineBlockOpen = true;
    document->ClearAnalysis();
    EXPECT_GT(values(), 0) << "left alone during an online block";
    // The averages are already gone at this point. The refresh with the flag down recomputes the
    // channel from nothing, which leaves every sample NaN.
    document->onlineBlockOpen = false;
    document->RefreshViews();
    EXPECT_EQ(values(), 0) << "recomputed without averages";
    // The run refreshes the views itself, so the values return without another call to
    // RefreshViews.
    document->RunAnalysis(false);
    EXPECT_GT(values(), 0) << "recomputed after the run";
}

} // namespace
