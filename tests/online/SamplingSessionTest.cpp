// The host's sampling session: what a sink is told, in which order, and what the recording holds at each
// call; refusals and failing sinks.
#include "OnlineHost.h"

#include <chrono>
#include <sstream>
#include <thread>
#include <stdexcept>

namespace onlinetest {
namespace {

// A sink that writes down every call with what the host's document holds at that moment.
class LoggingSink final : public IOnlineDataSink {
public:
    explicit LoggingSink(hostrec::DataDocument& data) : data_(data) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // Only the two interfaces this object implements are handed out; for others the out
        // pointer is nulled, as COM requires on failure.
        if (iid != IID_IUnknown && iid != IID_IOnlineDataSink) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IOnlineDataSink*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // The count never deletes the object: the sink is a member of the fixture, which owns it.
    STDMETHODIMP_(ULONG) Release() override { return --references; } // lives on the test's stack

    // The call itself succeeds even when the sink refuses; the refusal travels in mayStart. The
    // message is handed over as a new reference, which the caller then owns.
    STDMETHODIMP QueryStartSampling(KVT::IKVTString** message, VARIANT_BOOL* mayStart) override
    {
        log.push_back(L"query");
        *mayStart = refuse ? VARIANT_FALSE : VARIANT_TRUE;
        *message = refuse ? KVT::String(L"not now").NewReference() : nullptr;
        return S_OK;
    }
    STDMETHODIMP SamplingStarted(LONG) override { return Log(L"started"); }
    // Of the many arguments only the sample interval and the last flag are logged, the flag as a
    // VARIANT_BOOL: -1 is true, 0 is false.
    STDMETHODIMP BlockStarted(LONG, LONG, double dt, LONG, LONG, LONG, LONG, LONG, LONG, LONG, SHORT in) override
    {
        std::wostringstream line;
        line << L"block dt=" << dt << L" in=" << in << L" blocks=" << Count();
        return Log(line.str());
    }
    STDMETHODIMP DataAdded(LONG n) override
    {
        // Thrown before anything is logged, so a failing delivery leaves no data line.
        if (throwOnData)
            throw std::runtime_error("sink failed");
        // The recording is read during the call, so the line proves that the samples are already
        // stored when the sink hears of them. Both channels are read, so the block must have at
        // least two.
        const hostrec::Block& block = data_.GetRecording()->blocks.back();
        std::wostringstream line;
        line << L"data " << n << L" has=" << block.SampleCount(0) << L"," << block.SampleCount(1)
             << (block.open ? L" open" : L" closed");
        return Log(line.str());
    }
    STDMETHODIMP BlockEnded(LONG, LONG) override
    {
        // Logs whether the block is still open at this call; the tests expect it to be closed
        // already.
        return Log(data_.GetRecording()->blocks.back().open ? L"end open" : L"end closed");
    }
    STDMETHODIMP SamplingStopped(LONG) override { return Log(L"stopped"); }
    STDMETHODIMP SamplingStatus(HRESULT status) override
    {
        // The cast to unsigned keeps a failure code, negative as an HRESULT, from being logged
        // with a minus sign.
        return Log(L"status " + std::to_wstring(static_cast<uint32_t>(status)));
    }
    STDMETHODIMP ResetAddedCount(LONG) override { return S_OK; }
    STDMETHODIMP GetUpdateInterval(LONG* ms) override
    {
        *ms = interval;
        return S_OK;
    }
    STDMETHODIMP GetSinkChannelMask(LONG, LONG, LONG, LONG* mask) override
    {
        *mask = channelMask;
        return S_OK;
    }

    std::vector<std::wstring> log;
    bool refuse = false;
    bool throwOnData = false;
    // In milliseconds. At 100 Hz, 20 gives batches of two samples.
    LONG interval = 200;
    // With this default both blocks of SmallRecording are announced as sampled. A mask of 0x2 has
    // bit 1 set and so asks for channel 1 alone.
    LONG channelMask = static_cast<LONG>(0x80000000u);
    ULONG references = 0;

private:
    HRESULT Log(std::wstring line)
    {
        log.push_back(std::move(line));
        return S_OK;
    }
    LONG Count() const
    {
        // Asks the document through its interface instead of counting the recording's blocks;
        // during BlockStarted it does not yet include the block being announced.
        LONG n = 0;
        data_.GetBlockCount(&n);
        return n;
    }
    hostrec::DataDocument& data_;
};

// Two channels, blocks of 5 and 3 samples at 100 Hz; channel 1 is not sampled in the second block.
std::shared_ptr<hostrec::Recording> SmallRecording()
{
    auto recording = std::make_shared<hostrec::Recording>();
    auto block = [](size_t n0, size_t n1) {
        hostrec::Block b;
        b.sampleInterval = 0.01;
        b.channels.push_back({L"a", L"mV", {}, std::vector<float>(n0, 1.0f)});
        b.channels.push_back({L"b", L"mV", {}, std::vector<float>(n1, 2.0f)});
        return b;
    };
    // The second block keeps channel 1 as an entry with no samples, so both blocks have the same
    // two-channel layout.
    recording->blocks = {block(5, 5), block(3, 0)};
    return recording;
}

class SamplingSessionTest : public ::testing::Test {
protected:
    // Declared before the sink, which keeps a reference to the document: members are built in this
    // order and destroyed in reverse. The document starts with no blocks.
    KVT::COMPtr<hostrec::DataDocument> data = hostrec::DataDocument::Create(EmptyLike(*SmallRecording()));
    LoggingSink sink{*data};
    void SetUp() override { ASSERT_EQ(data->RegisterSink(&sink), S_OK); }
    // Unregistered while the sink still exists, since the document may outlive the call but must
    // not keep a pointer to a destroyed member.
    void TearDown() override { data->UnregisterSink(&sink); }
};

TEST_F(SamplingSessionTest, PlaysEachBlockIntoTheGrowingRecordingInBatchesOfTheSinksInterval)
{
    sink.interval = 20; // two samples at 100 Hz
    hostrec::SamplingSession session(*data, SmallRecording());
    ASSERT_TRUE(session.Run());
    // Five samples in batches of two arrive as 2, 2 and 1, and three as 2 and 1. The has= figures
    // are running totals per channel; channel 1 stays at 0 throughout the second block.
    const std::vector<std::wstring> expected = {
        L"query", L"started",
        // The new block is numbered by the count before it.
        L"block dt=0.01 in=-1 blocks=0", L"data 2 has=2,2 open", L"data 2 has=4,4 open", L"data 1 has=5,5 open",
        L"end closed",
        L"block dt=0.01 in=-1 blocks=1", L"data 2 has=2,0 open", L"data 1 has=3,0 open", L"end closed",
        L"stopped"};
    EXPECT_EQ(sink.log, expected);
    ASSERT_EQ(data->GetRecording()->blocks.size(), 2u);
    EXPECT_EQ(data->GetRecording()->blocks[1].channels[0].samples, SmallRecording()->blocks[1].channels[0].samples);
    LONG blocks = 0;
    data->GetBlockCount(&blocks);
    EXPECT_EQ(blocks, 2);
}

TEST_F(SamplingSessionTest, DeliveringWhatIsDueNeverWaitsAndEndsWithTheBlock)
{
    sink.interval = 20; // batches of two samples; the first block lasts 50 ms
    hostrec::SamplingSession session(*data, SmallRecording());
    ASSERT_TRUE(session.Start());
    // Taken before the block begins, so the time measured below is never shorter than the block's
    // own. The check for an early batch is made only if less than one batch interval has passed,
    // which keeps a slow machine from failing the test.
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.BeginBlock());
    const std::size_t early = session.DeliverDue();
    if (std::chrono::steady_clock::now() - begun < std::chrono::milliseconds(20)) {
        EXPECT_EQ(early, 0u) << "a batch was delivered before its samples' time";
    }
    // Longer than the 50 ms of the block, so all five samples are due afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // The sum is compared because a slow machine may have delivered some samples in the first
    // call.
    EXPECT_EQ(early + session.DeliverDue(), 5u);
    EXPECT_TRUE(session.BlockComplete());
    // Nothing is delivered twice once the block is complete.
    EXPECT_EQ(session.DeliverDue(), 0u);
    session.EndBlock();
    // Completeness belongs to the open block, so ending it resets the answer.
    EXPECT_FALSE(session.BlockComplete());
    // Whole batches, the last one short.
    const std::vector<std::wstring> data = {L"data 2 has=2,2 open", L"data 2 has=4,4 open", L"data 1 has=5,5 open"};
    std::vector<std::wstring> delivered;
    // Other calls are filtered out, leaving just the batches and their order.
    for (const std::wstring& line : sink.log)
        if (line.rfind(L"data ", 0) == 0)
            delivered.push_back(line);
    EXPECT_EQ(delivered, data);
}

TEST_F(SamplingSessionTest, ABlockWithoutTheSinksChannelsIsAnnouncedAsNotSampled)
{
    sink.channelMask = 0x2; // channel 1 only
    hostrec::SamplingSession session(*data, SmallRecording());
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.BeginBlock());
    session.EndBlock();
    ASSERT_TRUE(session.BeginBlock());
    // Entries 0 and 1 are the query and the start, so the first block is entry 2.
    EXPECT_EQ(sink.log[2], L"block dt=0.01 in=-1 blocks=0");
    // Channel 1 has no samples in the second block and is the only one asked for, so the flag is 0
    // although channel 0 is sampled.
    EXPECT_EQ(sink.log.back(), L"block dt=0.01 in=0 blocks=1");
}

TEST_F(SamplingSessionTest, ARefusingSinkKeepsSamplingFromStartingAndItsMessageIsShown)
{
    sink.refuse = true;
    // Must exist before Run, so that the message box is answered and recorded here.
    MessageBoxLog boxes;
    hostrec::SamplingSession session(*data, SmallRecording());
    EXPECT_FALSE(session.Run());
    EXPECT_EQ(session.Refusal(), L"not now");
    EXPECT_EQ(boxes.texts, std::vector<std::wstring>{L"not now"});
    // Neither a start nor a stop is reported to a sink that refused.
    EXPECT_EQ(sink.log, std::vector<std::wstring>{L"query"});
    EXPECT_TRUE(data->GetRecording()->blocks.empty());
}

TEST_F(SamplingSessionTest, AFailingSinkIsAFailedCallAndSamplingGoesOn)
{
    sink.throwOnData = true;
    hostrec::SamplingSession session(*data, SmallRecording());
    ASSERT_TRUE(session.Run());
    EXPECT_EQ(sink.log.back(), L"stopped");
    // Although every DataAdded call threw, the second block still received its three samples.
    EXPECT_EQ(data->GetRecording()->blocks.at(1).SampleCount(0), 3u);
}

TEST_F(SamplingSessionTest, StatusesReachTheSinksAndTheSessionEndsWhatItOpened)
{
    {
        // The inner scope destroys the session with its block still open; the destructor must then
        // end the block and stop sampling, in that order.
        hostrec::SamplingSession session(*data, SmallRecording());
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.BeginBlock());
        session.SendStatus(OnlineData::StatusAnalysisStopped);
    }
    const std::vector<std::wstring> tail(sink.log.end() - 3, sink.log.end());
    // 2147942404 is 0x80070004 as an unsigned number. The extra parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(tail, (std::vector<std::wstring>{L"status 2147942404", L"end closed", L"stopped"}));
    EXPECT_FALSE(data->GetRecording()->blocks.back().open);
}

TEST_F(SamplingSessionTest, ARecordingOfAnotherLayoutIsRefused)
{
    auto other = SmallRecording();
    // Only block 1 loses a channel, so checking the first block alone would miss it. The
    // constructor throws, before sampling can start.
    other->blocks[1].channels.pop_back();
    try {
        hostrec::SamplingSession session(*data, other);
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "sampling: block 1 of the recording has 1 channels, the document 2");
    }
}

} // namespace
} // namespace onlinetest
