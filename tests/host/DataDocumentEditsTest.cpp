// The host's edits of a recording: each asks its veto first, abandons the edit on a refusal with the
// recording untouched, and otherwise changes the recording and then tells the observers.
#include "HostFixture.h"
#include "RecordingObserver.h"
#include "host/recording/DataDocumentEdits.h"

#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

using hostrec::DataDocument;
using hostrec::DataDocumentEdits;
using hostrec::EditResult;

namespace {

// Two blocks of two channels, 10 samples each; sample value 100 x block + 10 x channel + index.
std::shared_ptr<hostrec::Recording> SmallRecording()
{
    auto recording = std::make_shared<hostrec::Recording>();
    for (int b = 0; b < 2; ++b) {
        // The reference stays good only until the next emplace_back on blocks, which may move them
        // all. Each round is done with its block before the next one is added.
        hostrec::Block& block = recording->blocks.emplace_back();
        block.sampleInterval = 0.01;
        for (int c = 0; c < 2; ++c) {
            auto& samples = block.channels.emplace_back().samples;
            samples.resize(10);
            // The channels get consecutive values: block 1, channel 1 starts at 100 + 10 and runs
            // from 110 to 119. Whole numbers this small are exact as float, so the tests may
            // compare samples with ==.
            std::iota(samples.begin(), samples.end(), static_cast<float>(100 * b + 10 * c));
        }
    }
    return recording;
}

// One edit with what it should raise. The numbers go through DataDocument::DataEventId, and the
// word lists are the payloads expected with each. Both parameterized tests run the same row, so
// its arguments must be valid and must really alter at least one sample, or Unchanged() could not
// tell a done edit from an abandoned one.
struct EditCase {
    const char* name;
    USHORT veto;
    USHORT change;
    std::vector<LONG_PTR> vetoWords;
    std::vector<LONG_PTR> changeWords;
    std::function<EditResult(DataDocumentEdits&)> edit;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Zero is the one value this leaves equal to itself, as -0 == 0. The rows that use it therefore
// cover non-zero samples too: the Transform row turns 105, 106 and 107 into their negatives.
float Negate(float v) { return -v; }

// The payloads name the place, not the extent: cutting 4 samples from sample 3 of block 1 gives
// {3, 1}, without the 4. Clearing and recalculating give the channel alone. The transform's change
// notification has no words although its veto has two, and the calculation's pair is 27 and 6, so
// a change number can't be derived from its veto number.
const EditCase kEdits[] = {
    {"Cut", 13, 14, {3, 1}, {3, 1}, [](DataDocumentEdits& e) { return e.CutSamples(3, 1, 4); }},
    {"Change", 15, 16, {2, 0}, {2, 0}, [](DataDocumentEdits& e) { return e.ChangeSamples(1, 2, 0, {7.f, 8.f}); }},
    {"Transform", 17, 18, {5, 1}, {}, [](DataDocumentEdits& e) { return e.TransformSamples(0, 5, 1, 3, Negate); }},
    {"Clear", 19, 20, {1}, {1}, [](DataDocumentEdits& e) { return e.ClearChannel(1); }},
    {"Calculation", 27, 6, {0}, {0}, [](DataDocumentEdits& e) { return e.ChangeCalculation(0, Negate); }},
};

class DataDocumentEditsTest : public HostFixture, public ::testing::WithParamInterface<EditCase> {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        document = DataDocument::Create(SmallRecording());
        // This copies the blocks with their samples, so an edit made in the recording does not
        // reach it. It has to be taken before a test runs its edit.
        before = document->GetRecording()->blocks;
    }
    void TearDown() override
    {
        // The document is let go while the host fixture is still up, the reverse of the order in
        // SetUp.
        document = nullptr;
        HostFixture::TearDown();
    }
    // The data event ids of every edit.
    static std::vector<HostId> AllEditEvents()
    {
        // The list holds both numbers of every row in kEdits. Each test listens to all of them, so
        // an edit that raises another edit's event is caught by the count of notifications. A new
        // row needs its two numbers here, or its notifications go unheard.
        std::vector<HostId> ids;
        for (USHORT n : {13, 14, 15, 16, 17, 18, 19, 20, 27, 6})
            ids.push_back(DataDocument::DataEventId(n));
        return ids;
    }
    // Compares each channel as a whole vector, so a different length counts as a change as well as
    // a different value: a cut from 10 to 6 samples or a cleared channel is noticed. The indices
    // come from the current recording and are used on the copy too, which requires that edits keep
    // the number of blocks and channels.
    bool Unchanged() const
    {
        const auto& blocks = document->GetRecording()->blocks;
        for (std::size_t b = 0; b < blocks.size(); ++b)
            for (std::size_t c = 0; c < blocks[b].channels.size(); ++c)
                if (blocks[b].channels[c].samples != before[b].channels[c].samples)
                    return false;
        return true;
    }

    KVT::COMPtr<DataDocument> document;
    std::vector<hostrec::Block> before;
};

TEST_P(DataDocumentEditsTest, AllowedEditAsksThenChangesThenTells)
{
    const EditCase& c = GetParam();
    RecordingObserver observer(AllEditEvents());
    ASSERT_EQ(observer.Subscribe(document.Get()), S_OK);
    // Starts as true so that the check below fails if the veto is never heard. Only the handler,
    // finding the data still as it was, sets it to false.
    bool changedWhenAsked = true;
    observer.onNotify = [&](const RecordingObserver::Heard& heard) {
        // The change notification is passed over here, because by then the samples are meant to
        // differ.
        if (heard.id == DataDocument::DataEventId(c.veto))
            changedWhenAsked = !Unchanged();
    };
    DataDocumentEdits edits(*document);
    const EditResult result = c.edit(edits);
    EXPECT_TRUE(result.done);
    EXPECT_TRUE(result.refusal.empty());
    EXPECT_FALSE(changedWhenAsked) << "the veto comes before the change";
    EXPECT_FALSE(Unchanged());
    const auto& heard = observer.HeardEvents();
    // Fatal on purpose: the lines after it index both entries.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].id, DataDocument::DataEventId(c.veto));
    EXPECT_EQ(heard[0].words, c.vetoWords);
    EXPECT_EQ(heard[1].id, DataDocument::DataEventId(c.change));
    EXPECT_EQ(heard[1].words, c.changeWords);
}

TEST_P(DataDocumentEditsTest, RefusedEditIsAbandonedAndTheDataStays)
{
    const EditCase& c = GetParam();
    RecordingObserver observer(AllEditEvents());
    ASSERT_EQ(observer.Subscribe(document.Get()), S_OK);
    observer.onNotify = [&](const RecordingObserver::Heard& heard) {
        // Only the veto is refused. The exception's text is expected back as a wide string in the
        // result's refusal, with done left false.
        if (heard.id == DataDocument::DataEventId(c.veto))
            throw std::runtime_error("Plexa data not modified.");
    };
    DataDocumentEdits edits(*document);
    const EditResult result = c.edit(edits);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.refusal, L"Plexa data not modified.");
    EXPECT_TRUE(Unchanged());
    // The one entry is the veto itself, recorded although its handler threw. A second entry would
    // be the change notification.
    ASSERT_EQ(observer.HeardEvents().size(), 1u) << "no change notification after a refusal";
}

// The lambda makes the row's name the end of the test's name, as in
// AllowedEditAsksThenChangesThenTells/Cut. GoogleTest requires these names to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Edits, DataDocumentEditsTest, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

class DataDocumentEditsResultTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        document = DataDocument::Create(SmallRecording());
    }
    void TearDown() override
    {
        document = nullptr;
        HostFixture::TearDown();
    }
    // Returns a reference into the live recording, so the tests fetch it anew after each edit. The
    // indices are not checked and must exist.
    const std::vector<float>& Samples(std::size_t block, std::size_t channel) const
    {
        return document->GetRecording()->blocks[block].channels[channel].samples;
    }
    KVT::COMPtr<DataDocument> document;
};

TEST_F(DataDocumentEditsResultTest, EditsChangeExactlyTheirSamples)
{
    DataDocumentEdits edits(*document);
    // Samples 3 to 6 go from both channels of block 1, leaving 10 - 4 = 6 in each. The edits below
    // build on one another in the same document, so their order matters to the expected values.
    ASSERT_TRUE(edits.CutSamples(3, 1, 4).done);
    EXPECT_EQ(Samples(1, 0), (std::vector<float>{100, 101, 102, 107, 108, 109}));
    EXPECT_EQ(Samples(1, 1), (std::vector<float>{110, 111, 112, 117, 118, 119}));
    EXPECT_EQ(Samples(0, 0).size(), 10u) << "other blocks keep their samples";

    // The two values land on samples 8 and 9. As 8 + 2 = 10, this is the last place where they
    // still fit.
    ASSERT_TRUE(edits.ChangeSamples(1, 8, 0, {-1.f, -2.f}).done);
    EXPECT_EQ(Samples(0, 1), (std::vector<float>{10, 11, 12, 13, 14, 15, 16, 17, -1, -2}));

    // The range covers samples 0 and 1. Sample 2 is the first one outside it and has to keep its
    // value.
    ASSERT_TRUE(edits.TransformSamples(0, 0, 0, 2, Negate).done);
    EXPECT_EQ(Samples(0, 0)[0], -0.f);
    EXPECT_EQ(Samples(0, 0)[1], -1.f);
    EXPECT_EQ(Samples(0, 0)[2], 2.f);

    // Clearing takes the channel's samples out of both blocks but leaves the channel in place, so
    // index 1 can still be used.
    ASSERT_TRUE(edits.ClearChannel(1).done);
    EXPECT_TRUE(Samples(0, 1).empty());
    EXPECT_TRUE(Samples(1, 1).empty());
    EXPECT_FALSE(Samples(0, 0).empty());

    // The calculation runs over the channel in the other block too: block 1 still ends in 109
    // after the cut, and 2 x 109 = 218.
    ASSERT_TRUE(edits.ChangeCalculation(0, [](float v) { return 2 * v; }).done);
    EXPECT_EQ(Samples(1, 0).back(), 218.f);
}

TEST_F(DataDocumentEditsResultTest, ArgumentsOutsideTheRecordingAreRefusedBeforeAnyNotification)
{
    // Only the veto numbers are needed, since the veto is the first notification of an edit.
    // Hearing none of them shows that the arguments were checked earlier still.
    RecordingObserver observer({DataDocument::DataEventId(13), DataDocument::DataEventId(15),
                                DataDocument::DataEventId(17), DataDocument::DataEventId(19),
                                DataDocument::DataEventId(27)});
    ASSERT_EQ(observer.Subscribe(document.Get()), S_OK);
    DataDocumentEdits edits(*document);
    struct Case {
        const char* what;
        std::function<void()> edit;
        const char* problem;
    };
    // The end in a message is first sample plus count: 8 + 3 gives 11, and 2 with a count of -1
    // gives 1. Each problem is only a part of the expected message, long enough to tell which
    // check refused the call.
    const Case cases[] = {
        {"cut in a missing block", [&] { edits.CutSamples(0, 2, 1); }, "cut samples: block 2"},
        {"cut past the end", [&] { edits.CutSamples(8, 0, 3); },
         "cut samples: samples 8 to 11 are not inside the 10 samples of block 0"},
        {"negative count", [&] { edits.CutSamples(2, 0, -1); }, "cut samples: samples 2 to 1"},
        {"change a missing channel", [&] { edits.ChangeSamples(2, 0, 0, {1.f}); }, "change samples: channel 2"},
        {"change past the end", [&] { edits.ChangeSamples(0, 9, 0, {1.f, 2.f}); },
         "change samples: samples 9 to 11 are not inside the 10 samples of the channel"},
        {"transform before the start", [&] { edits.TransformSamples(0, -1, 0, 1, Negate); },
         "transform samples: samples -1"},
        {"transform without calculation", [&] { edits.TransformSamples(0, 0, 0, 1, nullptr); }, "no calculation"},
        {"clear a missing channel", [&] { edits.ClearChannel(-1); }, "clear channel: channel -1"},
        {"calculation of a missing channel", [&] { edits.ChangeCalculation(5, Negate); },
         "change calculation: channel 5"},
    };
    for (const Case& c : cases) {
        try {
            c.edit();
            // Reached only if the edit returned normally. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << c.what << ": " << error.what();
        }
    }
    EXPECT_TRUE(observer.HeardEvents().empty());
    // The cuts aimed at block 0 would have shortened this channel had either gone through.
    EXPECT_EQ(Samples(0, 0).size(), 10u);
}

} // namespace
